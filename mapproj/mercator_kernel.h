// Internal: the Mercator's log tan(lat/2 + 45 degrees), as the window
// projection holds its constants, for one latitude or eight at once. Both
// forms run the same operations in the same order on each value, so a value
// computed eight at a time is exactly the one computed alone.
#pragma once

#include <cstdint>
#include <cstring>

#include "pc/fast_math.h"

#define MERCATOR_INLINE inline __attribute__((always_inline))

// The vector helpers below are always inlined, so their values never pass
// through a call whose convention would depend on the processor built for.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace mapproj_detail {

using mercator_v8 = double __attribute__((vector_size(64)));
using mercator_u8 = uint64_t __attribute__((vector_size(64)));

namespace mercator_lanes {

// Bit views and masks of a double or a vector of eight.
using fast_math::fast_detail::bits_of;
using fast_math::fast_detail::from_bits;
MERCATOR_INLINE uint64_t mask(bool b) { return 0 - uint64_t(b); }
MERCATOR_INLINE mercator_u8 bits_of(mercator_v8 x) { return mercator_u8(x); }
MERCATOR_INLINE mercator_v8 from_bits(mercator_u8 b) { return mercator_v8(b); }
template <typename M>
MERCATOR_INLINE mercator_u8 mask(M m)
{
    return mercator_u8(m);
}

}  // namespace mercator_lanes

// log tan(lat half_rad + quarter_pi) for latitudes below 90 degrees in
// magnitude, NaN where the tangent is not positive and finite. The tangent
// is the sine over the cosine of the angle, or of its complement past 45
// degrees, from series truncated below 1e-19; the logarithm is
// e ln 2 + 2 atanh((m - 1) / (m + 1)) with m in [0.75, 1.5).
template <typename V>
MERCATOR_INLINE void mercator_log_tan(const V& lat, V& out)
{
    using namespace mercator_lanes;
    constexpr double half_rad = 0.008726646255, quarter_pi = 0.7853981;
    const V u = lat * half_rad + quarter_pi;
    const auto past = mask(u > 0.7853981633974483);
    const V w = from_bits((bits_of(u) & ~past) | (bits_of((1.5707963267948966 - u) + 6.123233995736766e-17) & past));
    const V w2 = w * w;
    const V s =
        w +
        w * (w2 * (-1.0 / 6 +
                   w2 * (1.0 / 120 + w2 * (-1.0 / 5040 +
                                           w2 * (1.0 / 362880 + w2 * (-1.0 / 39916800 +
                                                                      w2 * (1.0 / 6227020800 +
                                                                            w2 * (-1.0 / 1307674368000 +
                                                                                  w2 * (1.0 / 355687428096000)))))))));
    const V c =
        1.0 +
        w2 * (-0.5 + w2 * (1.0 / 24 +
                           w2 * (-1.0 / 720 +
                                 w2 * (1.0 / 40320 +
                                       w2 * (-1.0 / 3628800 +
                                             w2 * (1.0 / 479001600 + w2 * (-1.0 / 87178291200 +
                                                                           w2 * (1.0 / 20922789888000 +
                                                                                 w2 * (-1.0 / 6402373705728000)))))))));
    const V t =
        from_bits((bits_of(s) & ~past) | (bits_of(c) & past)) / from_bits((bits_of(c) & ~past) | (bits_of(s) & past));
    // t = 2^e m; the exponent as a double from its bits.
    const auto b = bits_of(t);
    const auto upper = (b >> 51) & 1;
    const V e = from_bits(((b >> 52) & 0x7FF) + upper + 0x4330000000000000ULL) - (4503599627370496.0 + 1023.0);
    const V m = from_bits((b & 0x000FFFFFFFFFFFFFULL) | ((1023 - upper) << 52));
    const V f = (m - 1.0) / (m + 1.0);
    const V f2 = f * f;
    const V p =
        f2 *
        (1.0 / 3 +
         f2 *
             (1.0 / 5 +
              f2 * (1.0 / 7 +
                    f2 * (1.0 / 9 + f2 * (1.0 / 11 +
                                          f2 * (1.0 / 13 +
                                                f2 * (1.0 / 15 +
                                                      f2 * (1.0 / 17 +
                                                            f2 * (1.0 / 19 + f2 * (1.0 / 21 + f2 * (1.0 / 23)))))))))));
    constexpr double ln2_hi = 0.6931471803691238, ln2_lo = 1.9082149292705877e-10;
    const V twof = f + f;
    const V log_t = e * ln2_hi + (twof + (e * ln2_lo + twof * p));
    // Not positive, not finite or not normal: NaN.
    const auto good = mask(t >= 2.2250738585072014e-308) & mask(t <= 1.7976931348623157e308);
    out = from_bits((bits_of(log_t) & good) | (bits_of(V{} + __builtin_nan("")) & ~good));
}

inline double mercator_log_tan(double lat)
{
    double v;
    mercator_log_tan<double>(lat, v);
    return v;
}

// mercator_log_tan of n latitudes.
void mercator_log_tan_block(const double* lat, int32_t n, double* out);

}  // namespace mapproj_detail

#pragma GCC diagnostic pop
#undef MERCATOR_INLINE
