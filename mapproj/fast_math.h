// Internal: short forms of the trigonometric functions for the projections'
// inner loops. Each agrees with the standard library to a few units of the
// last place over the ranges the projections use (the series are truncated
// far below rounding) and hands anything outside those ranges, or not
// finite, to the standard library.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// The inner loops call these once or twice a point; they are always inlined.
#define MAPPROJ_FAST inline __attribute__((always_inline))

namespace mapproj_detail {

namespace fast_detail {

// pi/2 in three parts; the first two hold 33 bits each, so k times them is
// exact for |k| below 2^20.
constexpr double pio2_1 = 1.5707963267341256;
constexpr double pio2_2 = 6.077100506303966e-11;
constexpr double pio2_3 = 2.0222662487959506e-21;
constexpr double two_over_pi = 0.6366197723675814;
// Below this magnitude the three-part reduction is exact enough.
constexpr double reduce_limit = 1.0e5;
constexpr double round_shift = 6755399441055744.0;  // 1.5 x 2^52

// Taylor series of sin r / r - 1 and cos r - 1 in t = r^2, |r| <= pi/4; the
// first omitted terms are below 1e-19.
MAPPROJ_FAST double sin_tail(double t)
{
    return t * (-0.16666666666666666 +
                t * (0.008333333333333333 +
                     t * (-0.0001984126984126984 +
                          t * (2.7557319223985893e-06 +
                               t * (-2.505210838544172e-08 +
                                    t * (1.6059043836821613e-10 +
                                         t * (-7.647163731819816e-13 + t * 2.8114572543455206e-15)))))));
}

MAPPROJ_FAST double cos_tail(double t)
{
    return t * (-0.5 +
                t * (0.041666666666666664 +
                     t * (-0.001388888888888889 +
                          t * (2.48015873015873e-05 +
                               t * (-2.755731922398589e-07 +
                                    t * (2.08767569878681e-09 +
                                         t * (-1.1470745597729725e-11 +
                                              t * (4.779477332387385e-14 - t * 1.5619206968586225e-16))))))));
}

// atan of the tangents tan(j pi / 12), j = 0..5, and the bounds between
// them, tan((2j + 1) pi / 24); past the last bound the angle is taken from
// pi/2.
constexpr double atan_c[7] = {0.0, 0.2679491924311227, 0.5773502691896257, 1.0, 1.7320508075688767,
                              3.7320508075688776, 0.0};
constexpr double atan_of_c[7] = {0.0, 0.2617993877991494, 0.5235987755982988, 0.7853981633974483,
                                 1.0471975511965976, 1.3089969389957472, 1.5707963267948966};
constexpr double atan_bound[6] = {0.13165249758739583, 0.41421356237309503, 0.7673269879789604,
                                  1.3032253728412055, 2.414213562373095, 7.5957541127251424};
constexpr double pi_hi = 3.141592653589793;
constexpr double pi_lo = 1.2246467991473532e-16;

// atan r for |r| <= tan(pi / 24): Taylor series in t = r^2, first omitted
// term below 1e-17 of r.
MAPPROJ_FAST double atan_small(double r)
{
    const double t = r * r;
    const double p =
        t * (-0.3333333333333333 +
             t * (0.2 +
                  t * (-0.14285714285714285 +
                       t * (0.1111111111111111 +
                            t * (-0.09090909090909091 +
                                 t * (0.07692307692307693 + t * (-0.06666666666666667 + t * 0.058823529411764705)))))));
    return r + r * p;
}

}  // namespace fast_detail

// sin x and cos x.
MAPPROJ_FAST void fast_sincos(double x, double& s, double& c)
{
    using namespace fast_detail;
    if (!(std::fabs(x) < reduce_limit)) {
        s = std::sin(x);
        c = std::cos(x);
        return;
    }
    // k = x 2/pi rounded to the nearest integer, by adding 1.5 x 2^52: its
    // low bits then hold k itself.
    const double shifted = x * two_over_pi + round_shift;
    uint64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    const double k = shifted - round_shift;
    const double r = ((x - k * pio2_1) - k * pio2_2) - k * pio2_3;
    const double t = r * r;
    const double sr = r + r * sin_tail(t);
    const double cr = 1.0 + cos_tail(t);
    // Quadrant k mod 4: (sin, cos) = (sr, cr), (cr, -sr), (-sr, -cr), (-cr, sr).
    const bool odd = (bits & 1) != 0;
    const double a = odd ? cr : sr, b = odd ? sr : cr;
    s = (bits & 2) != 0 ? -a : a;
    c = ((bits + 1) & 2) != 0 ? -b : b;
}

MAPPROJ_FAST double fast_sin(double x)
{
    double s, c;
    fast_sincos(x, s, c);
    return s;
}

MAPPROJ_FAST double fast_cos(double x)
{
    double s, c;
    fast_sincos(x, s, c);
    return c;
}

MAPPROJ_FAST double fast_tan(double x)
{
    double s, c;
    fast_sincos(x, s, c);
    return s / c;
}

// atan2(y, x), signs and quadrants as the standard library gives them.
MAPPROJ_FAST double fast_atan2(double y, double x)
{
    using namespace fast_detail;
    const double ax = std::fabs(x), ay = std::fabs(y);
    // Both zero, either not finite, or large enough to overflow the sums.
    if (!(ax < 1e300 && ay < 1e300) || (ax == 0 && ay == 0)) return std::atan2(y, x);
    const int j = int(ay > atan_bound[0] * ax) + int(ay > atan_bound[1] * ax) + int(ay > atan_bound[2] * ax) +
                  int(ay > atan_bound[3] * ax) + int(ay > atan_bound[4] * ax) + int(ay > atan_bound[5] * ax);
    // r = tan(angle - atan c_j); for the last sector c is infinite.
    const double r = j == 6 ? -ax / ay : (ay - atan_c[j] * ax) / (ax + atan_c[j] * ay);
    double a = atan_of_c[j] + atan_small(r);
    if (std::signbit(x)) a = (pi_hi - a) + pi_lo;
    return std::signbit(y) ? -a : a;
}

MAPPROJ_FAST double fast_atan(double x) { return fast_atan2(x, 1.0); }

// asin x for |x| <= 1, as the angle whose cosine is sqrt((1 - x)(1 + x)).
MAPPROJ_FAST double fast_asin(double x)
{
    if (!(std::fabs(x) <= 1.0)) return std::asin(x);
    return fast_atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

}  // namespace mapproj_detail

#undef MAPPROJ_FAST
