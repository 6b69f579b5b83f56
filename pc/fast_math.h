// Short forms of the trigonometric functions and the exponential for the
// projections' inner loops (header only, shared
// by the map library and the georeferencer).
// Each agrees with the standard library to a few units of the last place
// over the ranges the projections use (small tables of exact values and
// series truncated far below rounding) and hands anything outside those
// ranges, or not finite, to the standard library.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// The inner loops call these once or twice a point; they are always inlined.
#define FAST_MATH_INLINE inline __attribute__((always_inline))

namespace fast_math {

namespace fast_detail {

// pi/128 in three parts; the first two hold 30 bits each, so k times them
// is exact for |k| below 2^23.
constexpr double pi128_1 = 0.024543692590668797;
constexpr double pi128_2 = 1.5501462174430033e-11;
constexpr double pi128_3 = 8.07841090905329e-21;
constexpr double inv_pi128 = 40.74366543152521;
// Below this magnitude the three-part reduction is exact enough.
constexpr double reduce_limit = 1.0e5;
constexpr double round_shift = 6755399441055744.0;  // 1.5 x 2^52
constexpr double half_pi_hi = 1.5707963267948966;
constexpr double half_pi_lo = 6.123233995736766e-17;
constexpr double pi_hi = 3.141592653589793;
constexpr double pi_lo = 1.2246467991473532e-16;

// Series in long double for the tables, summed far past double precision:
// sin x for |x| <= pi/2, and atan x for 0 <= x <= 1 in the form
// sum (2n)!! / (2n + 1)!! x^(2n+1) / (1 + x^2)^(n+1), whose ratio is at most 1/2.
constexpr long double sin_series(long double x)
{
    long double term = x, sum = x;
    for (int n = 1; n < 30; ++n) {
        term *= -x * x / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

constexpr long double atan_series(long double x)
{
    const long double y = x * x / (1 + x * x);
    long double term = x / (1 + x * x), sum = term;
    for (int n = 1; n < 200; ++n) {
        term *= y * (2 * n) / (2 * n + 1);
        sum += term;
    }
    return sum;
}

// Tables of the reductions, each entry the exact value rounded once:
// sin(j pi / 128) and atan(j / 64) for j = 0..64. Built by the compiler, so
// that they hold their values before any code runs, static initialisers of
// other files included.
struct tables {
    double sin128[65];
    double atan64[65];
    // 2^(j/128), j = 0..127.
    double exp2_128[128];
};

// exp x for |x| <= 1, in long double.
constexpr long double exp_series(long double x)
{
    long double term = 1, sum = 1;
    for (int n = 1; n < 40; ++n) {
        term *= x / n;
        sum += term;
    }
    return sum;
}

constexpr tables make_tables()
{
    tables t{};
    const long double pi = 3.14159265358979323846264338327950288L;
    for (int j = 0; j <= 64; ++j) t.sin128[j] = double(sin_series(pi * j / 128.0L));
    t.sin128[64] = 1.0;
    for (int j = 0; j <= 64; ++j) t.atan64[j] = double(atan_series(j / 64.0L));
    const long double ln2 = 0.693147180559945309417232121458176568L;
    for (int j = 0; j < 128; ++j) t.exp2_128[j] = double(exp_series(ln2 * j / 128.0L));
    return t;
}
inline constexpr tables table = make_tables();

FAST_MATH_INLINE uint64_t bits_of(double x)
{
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

FAST_MATH_INLINE double from_bits(uint64_t b)
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// atan r for |r| <= 1/128: Taylor series, first omitted term below 1e-18 of r.
FAST_MATH_INLINE double atan_small(double r)
{
    const double t = r * r;
    return r + r * (t * (-0.3333333333333333 + t * (0.2 - t * 0.14285714285714285)));
}

}  // namespace fast_detail

namespace fast_detail {

// The sine and cosine of x within its quadrant: x = k pi/128 + r, and (a, b)
// the sine and cosine of (k mod 64) pi/128 + r; the low bits of k come back
// (bit 6 and up: the quadrant).
FAST_MATH_INLINE uint64_t sincos_in_quadrant(double x, double& a, double& b)
{
    // k = x 128/pi rounded to the nearest integer, by adding 1.5 x 2^52: its
    // low bits then hold k itself. x = k pi/128 + r, |r| <= pi/256.
    const double shifted = x * inv_pi128 + round_shift;
    const uint64_t bits = bits_of(shifted);
    const double k = shifted - round_shift;
    const double r = ((x - k * pi128_1) - k * pi128_2) - k * pi128_3;
    const double t = r * r;
    // sin r - r and cos r - 1; the first omitted terms are below 1e-21.
    const double sr = r * (t * (-0.16666666666666666 + t * (0.008333333333333333 - t * 0.0001984126984126984)));
    const double cr = t * (-0.5 + t * (0.041666666666666664 - t * 0.001388888888888889));
    // The angle k mod 64 of the quadrant from the table.
    const unsigned i = unsigned(bits) & 63u;
    const double si = table.sin128[i], ci = table.sin128[64 - i];
    a = si + (si * cr + ci * (r + sr));
    b = ci + (ci * cr - si * (r + sr));
    return bits;
}

}  // namespace fast_detail

// sin x and cos x.
FAST_MATH_INLINE void fast_sincos(double x, double& s, double& c)
{
    using namespace fast_detail;
    // Zero too, so that the sine keeps the sign of a zero argument.
    if (!(std::fabs(x) < reduce_limit) || x == 0) {
        s = std::sin(x);
        c = std::cos(x);
        return;
    }
    double a, b;
    const uint64_t bits = sincos_in_quadrant(x, a, b);
    // The quadrant k / 64 mod 4: (sin, cos) = (a, b), (b, -a), (-a, -b), (-b, a).
    // Chosen by masks, not branches: the quadrant of a stream of points
    // is not predictable.
    const uint64_t odd = 0 - ((bits >> 6) & 1);
    const uint64_t ab = bits_of(a), bb = bits_of(b);
    s = from_bits(((ab & ~odd) | (bb & odd)) ^ ((bits & 128) << 56));
    c = from_bits(((bb & ~odd) | (ab & odd)) ^ (((bits + 64) & 128) << 56));
}

FAST_MATH_INLINE double fast_sin(double x)
{
    double s, c;
    fast_sincos(x, s, c);
    return s;
}

FAST_MATH_INLINE double fast_cos(double x)
{
    double s, c;
    fast_sincos(x, s, c);
    return c;
}

FAST_MATH_INLINE double fast_tan(double x)
{
    double s, c;
    fast_sincos(x, s, c);
    return s / c;
}

// atan2(y, x), signs and quadrants as the standard library gives them.
FAST_MATH_INLINE double fast_atan2(double y, double x)
{
    using namespace fast_detail;
    const double ax = std::fabs(x), ay = std::fabs(y);
    // Both zero, either not finite, or large enough to overflow the sums.
    if (!(ax < 1e300 && ay < 1e300) || (ax == 0 && ay == 0)) return std::atan2(y, x);
    // The angle of (big, small) below pi/4 from the nearest j / 64 of the
    // table: r = tan(angle - atan(j / 64)), |r| <= 1/128.
    // Chosen by masks, not branches, as above.
    const uint64_t steep = 0 - uint64_t(ay > ax);
    const uint64_t xb = bits_of(ax), yb = bits_of(ay);
    const double big = from_bits((yb & steep) | (xb & ~steep)), small = from_bits((xb & steep) | (yb & ~steep));
    const double z = small / big;
    const double shifted = z * 64.0 + round_shift;
    const unsigned j = unsigned(bits_of(shifted));
    const double cj = (shifted - round_shift) * (1.0 / 64.0);
    const double r = (small - cj * big) / (big + cj * small);
    const double a0 = table.atan64[j] + atan_small(r);
    // Past pi/4 the angle is pi/2 - a0, for x < 0 pi minus that; sign of y.
    const double a1 = from_bits((bits_of((half_pi_hi - a0) + half_pi_lo) & steep) | (bits_of(a0) & ~steep));
    const uint64_t left = 0 - (bits_of(x) >> 63);
    const double a2 = from_bits((bits_of((pi_hi - a1) + pi_lo) & left) | (bits_of(a1) & ~left));
    return from_bits(bits_of(a2) | (bits_of(y) & 0x8000000000000000ULL));
}

FAST_MATH_INLINE double fast_atan(double x) { return fast_atan2(x, 1.0); }

// asin x for |x| <= 1, as the angle whose cosine is sqrt((1 - x)(1 + x)).
FAST_MATH_INLINE double fast_asin(double x)
{
    if (!(std::fabs(x) <= 1.0)) return std::asin(x);
    return fast_atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

// exp x. Past the range where the result is a normal number, and for x not
// finite, the standard library's value.
FAST_MATH_INLINE double fast_exp(double x)
{
    using namespace fast_detail;
    if (!(std::fabs(x) < 708.0)) return std::exp(x);
    // x = k ln2/128 + r, k the nearest integer, |r| <= ln2/256; ln2/128 in
    // two parts, the first of 32 bits so that k times it is exact.
    constexpr double ln2_128_hi = 0.00541521234663378;
    constexpr double ln2_128_lo = 1.4907929134926466e-12;
    constexpr double inv_ln2_128 = 184.6649652337873;
    const double kd = (x * inv_ln2_128 + round_shift) - round_shift;
    const int64_t k = int64_t(kd);
    const double r = (x - kd * ln2_128_hi) - kd * ln2_128_lo;
    // exp r - 1; the first omitted term is below 2e-19 of the result.
    const double p =
        r * (1.0 + r * (0.5 + r * (0.16666666666666666 + r * (0.041666666666666664 + r * 0.008333333333333333))));
    const double t = table.exp2_128[k & 127];
    const double m = t + t * p;
    // 2^(k / 128 rounded down) into the exponent field; m lies in [1, 2].
    return from_bits(bits_of(m) + (uint64_t(k >> 7) << 52));
}

// sin and cos of two arguments at once, the two lanes of a vector doing
// the same operations as fast_sincos: bit for bit its results, in fewer
// instructions where a conversion needs both pairs.
FAST_MATH_INLINE void fast_sincos2(double x0, double x1, double& s0, double& c0, double& s1, double& c1)
{
    using namespace fast_detail;
    typedef double v2d __attribute__((vector_size(16)));
    typedef uint64_t v2u __attribute__((vector_size(16)));
    if (!(std::fabs(x0) < reduce_limit) || x0 == 0 || !(std::fabs(x1) < reduce_limit) || x1 == 0) {
        fast_sincos(x0, s0, c0);
        fast_sincos(x1, s1, c1);
        return;
    }
    const v2d x = {x0, x1};
    const v2d shifted = x * inv_pi128 + round_shift;
    v2u bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    const v2d k = shifted - round_shift;
    const v2d r = ((x - k * pi128_1) - k * pi128_2) - k * pi128_3;
    const v2d t = r * r;
    const v2d sr = r * (t * (-0.16666666666666666 + t * (0.008333333333333333 - t * 0.0001984126984126984)));
    const v2d cr = t * (-0.5 + t * (0.041666666666666664 - t * 0.001388888888888889));
    const unsigned i0 = unsigned(bits[0]) & 63u, i1 = unsigned(bits[1]) & 63u;
    const v2d si = {table.sin128[i0], table.sin128[i1]}, ci = {table.sin128[64 - i0], table.sin128[64 - i1]};
    const v2d rs = r + sr;
    const v2d a = si + (si * cr + ci * rs);
    const v2d b = ci + (ci * cr - si * rs);
    const v2u odd = 0 - ((bits >> 6) & 1);
    v2u ab, bb;
    std::memcpy(&ab, &a, sizeof ab);
    std::memcpy(&bb, &b, sizeof bb);
    const v2u sv = ((ab & ~odd) | (bb & odd)) ^ ((bits & 128) << 56);
    const v2u cv = ((bb & ~odd) | (ab & odd)) ^ (((bits + 64) & 128) << 56);
    s0 = from_bits(sv[0]);
    s1 = from_bits(sv[1]);
    c0 = from_bits(cv[0]);
    c1 = from_bits(cv[1]);
}

// atan2(y0, x0) and atan2(y1, x1) at once, the two lanes of a vector doing
// the same operations as fast_atan2: bit for bit its results.
FAST_MATH_INLINE void fast_atan2_2(double y0, double x0, double y1, double x1, double& a0, double& a1)
{
    using namespace fast_detail;
    typedef double v2d __attribute__((vector_size(16)));
    typedef uint64_t v2u __attribute__((vector_size(16)));
    auto inside = [](double y, double x) {
        const double ax = std::fabs(x), ay = std::fabs(y);
        return ax < 1e300 && ay < 1e300 && !(ax == 0 && ay == 0);
    };
    if (!inside(y0, x0) || !inside(y1, x1)) {
        a0 = fast_atan2(y0, x0);
        a1 = fast_atan2(y1, x1);
        return;
    }
    const v2u sign = {0x8000000000000000ULL, 0x8000000000000000ULL};
    const v2u xs = {bits_of(x0), bits_of(x1)}, ys = {bits_of(y0), bits_of(y1)};
    const v2u xb = xs & ~sign, yb = ys & ~sign;
    v2d ax, ay;
    std::memcpy(&ax, &xb, sizeof ax);
    std::memcpy(&ay, &yb, sizeof ay);
    const v2u steep = (v2u)(ay > ax);
    const v2u bigb = (yb & steep) | (xb & ~steep), smallb = (xb & steep) | (yb & ~steep);
    v2d big, small;
    std::memcpy(&big, &bigb, sizeof big);
    std::memcpy(&small, &smallb, sizeof small);
    const v2d z = small / big;
    const v2d shifted = z * 64.0 + round_shift;
    v2u sb;
    std::memcpy(&sb, &shifted, sizeof sb);
    const v2d cj = (shifted - round_shift) * (1.0 / 64.0);
    const v2d r = (small - cj * big) / (big + cj * small);
    const v2d t = r * r;
    const v2d tj = {table.atan64[unsigned(sb[0])], table.atan64[unsigned(sb[1])]};
    const v2d q0 = tj + (r + r * (t * (-0.3333333333333333 + t * (0.2 - t * 0.14285714285714285))));
    const v2d q1p = (half_pi_hi - q0) + half_pi_lo;
    v2u q0b, q1pb;
    std::memcpy(&q0b, &q0, sizeof q0b);
    std::memcpy(&q1pb, &q1p, sizeof q1pb);
    const v2u q1b = (q1pb & steep) | (q0b & ~steep);
    v2d q1;
    std::memcpy(&q1, &q1b, sizeof q1);
    const v2d q2p = (pi_hi - q1) + pi_lo;
    v2u q2pb;
    std::memcpy(&q2pb, &q2p, sizeof q2pb);
    const v2u left = 0 - (xs >> 63);
    const v2u q2b = ((q2pb & left) | (q1b & ~left)) | (ys & sign);
    a0 = from_bits(q2b[0]);
    a1 = from_bits(q2b[1]);
}

// atan x, bit for bit fast_atan(x), without a division for |x| <= 1 (the
// quotient of x over 1 is x itself): for a stream of arguments that keep to
// one side of 1, the branch is taken the same way each time.
FAST_MATH_INLINE double fast_atan_lean(double x)
{
    using namespace fast_detail;
    const double ay = std::fabs(x);
    if (!(ay < 1e300)) return std::atan2(x, 1.0);
    double a;
    if (ay <= 1.0) {
        const double shifted = ay * 64.0 + round_shift;
        const unsigned j = unsigned(bits_of(shifted));
        const double cj = (shifted - round_shift) * (1.0 / 64.0);
        a = table.atan64[j] + atan_small((ay - cj) / (1.0 + cj * ay));
    } else {
        const double shifted = (1.0 / ay) * 64.0 + round_shift;
        const unsigned j = unsigned(bits_of(shifted));
        const double cj = (shifted - round_shift) * (1.0 / 64.0);
        a = (half_pi_hi - (table.atan64[j] + atan_small((1.0 - cj * ay) / (ay + cj)))) + half_pi_lo;
    }
    return from_bits(bits_of(a) | (bits_of(x) & 0x8000000000000000ULL));
}

namespace fast_detail {

// sqrt x for 0 < x <= 1 by Newton's iteration, for the tables below.
constexpr long double sqrt_series(long double x)
{
    long double r = 1;
    for (int n = 0; n < 60; ++n) r = (r + x / r) / 2;
    return r;
}

// For j = 0..46: cos(asin(j / 64)) and asin(j / 64), each rounded once.
struct asin_tables {
    double cos64[47];
    double asin64[47];
};

constexpr asin_tables make_asin_tables()
{
    asin_tables t{};
    for (int j = 0; j <= 46; ++j) {
        const long double s = j / 64.0L, c = sqrt_series(1 - s * s);
        t.cos64[j] = double(c);
        t.asin64[j] = double(atan_series(s / c));
    }
    return t;
}
inline constexpr asin_tables asin_table = make_asin_tables();

}  // namespace fast_detail

namespace fast_detail {

// The steps of fast_asin_short for |x| <= 1, ax = |x| and c = sqrt(1 - x^2).
FAST_MATH_INLINE double asin_of_pair(double x, double ax, double c)
{
    // Past 45 degrees the cosine is the smaller one; chosen by masks.
    const uint64_t steep = 0 - uint64_t(ax > c);
    const uint64_t xb = bits_of(ax), cb = bits_of(c);
    const double small = from_bits((cb & steep) | (xb & ~steep)), big = from_bits((xb & steep) | (cb & ~steep));
    const double shifted = small * 64.0 + round_shift;
    const unsigned j = unsigned(bits_of(shifted));
    const double sj = (shifted - round_shift) * (1.0 / 64.0);
    const double d = small * asin_table.cos64[j] - big * sj;
    const double d2 = d * d;
    const double a0 = asin_table.asin64[j] + (d + d * (d2 * ((1.0 / 6.0) + d2 * ((3.0 / 40.0) + d2 * (5.0 / 112.0)))));
    const double a1 = from_bits((bits_of((half_pi_hi - a0) + half_pi_lo) & steep) | (bits_of(a0) & ~steep));
    return from_bits(bits_of(a1) | (bits_of(x) & 0x8000000000000000ULL));
}

}  // namespace fast_detail

// asin x for |x| <= 1 without a division: the angle's sine or cosine,
// whichever is below sqrt(1/2), is taken to the nearest j / 64 of the
// table, and the rest of the angle comes from the sine of the difference,
// x cos(a_j) - sqrt(1 - x^2) sin(a_j), which stays below 0.0111, by its
// series. Within 1e-15 of the angle relative and 5e-16 absolute, not
// always to the last place: for values that go only into results, not into
// decisions taken on them.
FAST_MATH_INLINE double fast_asin_short(double x)
{
    if (!(std::fabs(x) <= 1.0)) return std::asin(x);
    const double ax = std::fabs(x);
    return fast_detail::asin_of_pair(x, ax, std::sqrt((1.0 - ax) * (1.0 + ax)));
}

namespace fast_detail {

// fast_sincos for 0 <= x <= 1.55, where the nearest multiple k pi/128 has k
// at most 63: the first quadrant, so no quadrant to choose.
FAST_MATH_INLINE void sincos_quarter(double x, double& s, double& c) { sincos_in_quadrant(x, s, c); }

}  // namespace fast_detail

// sin x and cos x, bit for bit fast_sincos, in fewer operations for
// 0 < x <= 1.55 (angles of the first quadrant short of its last 0.7
// degree).
FAST_MATH_INLINE void fast_sincos_quarter(double x, double& s, double& c)
{
    if (x > 0 && x <= 1.55) {
        fast_detail::sincos_quarter(x, s, c);
        return;
    }
    fast_sincos(x, s, c);
}

FAST_MATH_INLINE double fast_tan_quarter(double x)
{
    double s, c;
    fast_sincos_quarter(x, s, c);
    return s / c;
}

// cos x, bit for bit fast_cos, in fewer operations for |x| <= 1.55: the
// reduction of -x is that of x negated, and its cosine the same.
FAST_MATH_INLINE double fast_cos_even(double x)
{
    const double ax = std::fabs(x);
    if (!(ax <= 1.55)) return fast_cos(x);
    double s, c;
    fast_detail::sincos_quarter(ax, s, c);
    return c;
}

// log((1 + b) / (1 - b)), twice the inverse hyperbolic tangent of b: for
// |b| < 1/8 from its series (the first omitted term below 3e-18 of the
// result), which also keeps the value's precision near 0; elsewhere the
// standard library's logarithm of the quotient.
FAST_MATH_INLINE double fast_log_ratio(double b)
{
    if (!(std::fabs(b) < 0.125)) return std::log((1.0 + b) / (1.0 - b));
    const double t = b * b;
    const double tail =
        t * (2.0 / 3 +
             t * (2.0 / 5 +
                  t * (2.0 / 7 + t * (2.0 / 9 + t * (2.0 / 11 + t * (2.0 / 13 + t * (2.0 / 15 + t * (2.0 / 17))))))));
    return 2.0 * b + b * tail;
}

// fast_asin_short(x) given also c = sqrt(1 - x^2) >= 0, the cosine of the
// angle, where the caller has it without the cancellation of 1 - x^2: the
// same steps on the given pair, and the same bound.
FAST_MATH_INLINE double fast_asin_of_sin_cos(double x, double c)
{
    const double ax = std::fabs(x);
    if (!(ax <= 1.0) || !(c <= 1.0) || !(c >= 0.0)) return std::asin(x);
    return fast_detail::asin_of_pair(x, ax, c);
}

// sin x and cos x, bit for bit fast_sincos, in fewer operations for
// |x| <= 1.55: the reduction of -x is that of x negated, its sine negated
// and its cosine the same.
FAST_MATH_INLINE void fast_sincos_symmetric(double x, double& s, double& c)
{
    const double ax = std::fabs(x);
    if (!(ax <= 1.55) || x == 0) {
        fast_sincos(x, s, c);
        return;
    }
    fast_detail::sincos_quarter(ax, s, c);
    s = std::copysign(s, x);
}

namespace fast_detail {

// For u_j = j / 32, j = 0..256: half the Gudermannian gd u_j / 2 = atan(tanh(u_j / 2)),
// cosh u_j and sinh u_j, each rounded once; one entry to a half cache line.
struct gd_entry {
    double half_gd;
    double cosh_u;
    double sinh_u;
    double unused;
};
struct gd_tables {
    gd_entry at[257];
};

constexpr gd_tables make_gd_tables()
{
    gd_tables t{};
    for (int j = 0; j <= 256; ++j) {
        // e^u from e^(u / 8), u / 8 <= 1, by three squarings.
        long double e = exp_series(j / 256.0L);
        e *= e;
        e *= e;
        e *= e;
        t.at[j].half_gd = double(atan_series((e - 1) / (e + 1)));
        t.at[j].cosh_u = double((e + 1 / e) / 2);
        t.at[j].sinh_u = double((e - 1 / e) / 2);
    }
    return t;
}
alignas(64) inline constexpr gd_tables gd_table = make_gd_tables();

}  // namespace fast_detail

// The Gudermannian gd x = 2 atan(e^x) - pi/2 = atan(sinh x), within 1e-15 of
// its value relative, not always to the last place. For |x| < 8 from the nearest u_j = j / 32 of the
// table, x = u_j + d: tan(gd x / 2 - gd u_j / 2) = sinh(d / 2) / cosh(u_j + d / 2),
// which stays within 1/128. Beyond, and not finite: pi/2 - 2 atan(e^-|x|)
// with the sign of x from the standard library.
FAST_MATH_INLINE double fast_gd(double x)
{
    using namespace fast_detail;
    const double ax = std::fabs(x);
    double g;
    if (ax < 8.0) {
        const double shifted = ax * 32.0 + round_shift;
        const gd_entry& e = gd_table.at[unsigned(bits_of(shifted))];
        // d is exact: u_j lies within 1/64 of ax (and is 0 below 1/64).
        const double h = (ax - (shifted - round_shift) * (1.0 / 32.0)) * 0.5;
        const double t = h * h;
        // sinh h and cosh h for |h| <= 1/128; the first omitted terms are
        // below 1e-17 of them.
        const double sh = h + h * (t * ((1.0 / 6.0) + t * (1.0 / 120.0)));
        const double ch = 1.0 + t * (0.5 + t * ((1.0 / 24.0) + t * (1.0 / 720.0)));
        const double r = sh / (e.cosh_u * ch + e.sinh_u * sh);
        g = 2.0 * (e.half_gd + atan_small(r));
    } else {
        g = (half_pi_hi - 2.0 * std::atan(std::exp(-ax))) + half_pi_lo;
    }
    return from_bits(bits_of(g) | (bits_of(x) & 0x8000000000000000ULL));
}

// atan x for |x| <= 0.15 (within 8.6 degrees of 0) from its series, the
// polynomial in x^2 by powers of x^2 side by side rather than one after the
// other (the first omitted term below 2e-18 of the result), so that it waits
// on no quotient; elsewhere, and at a signed 0, fast_atan_lean.
FAST_MATH_INLINE double fast_atan_near_zero(double x)
{
    if (!(std::fabs(x) <= 0.15) || x == 0) return fast_atan_lean(x);
    const double t = x * x, t2 = t * t, t4 = t2 * t2;
    const double p01 = -1.0 / 3 + t * (1.0 / 5), p23 = -1.0 / 7 + t * (1.0 / 9);
    const double p45 = -1.0 / 11 + t * (1.0 / 13), p67 = -1.0 / 15 + t * (1.0 / 17);
    const double q = (p01 + t2 * p23) + t4 * ((p45 + t2 * p67) + t4 * (-1.0 / 19));
    return x + (x * t) * q;
}

}  // namespace fast_math

#undef FAST_MATH_INLINE
