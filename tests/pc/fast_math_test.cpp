// The short forms against the standard library: a few units of the last
// place over the ranges the projections use, exact hand-overs outside
// them, and the signs and quadrants of atan2.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "pc/fast_math.h"

using namespace fast_math;

namespace {

// |a - b| in units of the last place of b (of the smallest normal near 0).
double ulps(double a, double b)
{
    if (a == b) return 0;
    const double m = std::fmax(std::fabs(b), std::numeric_limits<double>::min());
    return std::fabs(a - b) / (std::nextafter(m, INFINITY) - m);
}

TEST(fast_math, agrees_with_the_standard_library)
{
    double worst_sin = 0, worst_cos = 0, worst_tan = 0, worst_asin = 0;
    for (double x = -4000.0; x <= 4000.0; x += 0.0137) {
        double s = 0, c = 0;
        fast_sincos(x, s, c);
        worst_sin = std::fmax(worst_sin, ulps(s, std::sin(x)));
        worst_cos = std::fmax(worst_cos, ulps(c, std::cos(x)));
        if (std::fabs(x) < 1.5707) worst_tan = std::fmax(worst_tan, ulps(fast_tan(x), std::tan(x)));
        if (std::fabs(x) <= 1000.0)
            worst_asin = std::fmax(worst_asin, ulps(fast_asin(x / 1000.0), std::asin(x / 1000.0)));
    }
    EXPECT_LE(worst_sin, 4);
    EXPECT_LE(worst_cos, 4);
    EXPECT_LE(worst_tan, 4);
    EXPECT_LE(worst_asin, 4);
    // Every sector of atan2, at radii from tiny to huge.
    double worst_atan2 = 0;
    for (double r : {1e-300, 1e-6, 1.0, 6.4e6, 1e250})
        for (double t = -3.1415; t <= 3.1415; t += 0.00071)
            worst_atan2 = std::fmax(worst_atan2, ulps(fast_atan2(r * std::sin(t), r * std::cos(t)),
                                                      std::atan2(r * std::sin(t), r * std::cos(t))));
    EXPECT_LE(worst_atan2, 4);
    for (double x : {0.0, 1e-20, 0.1316, 0.1317, 0.5, 1.0, 7.59, 7.6, 1e10})
        EXPECT_LE(ulps(fast_atan(x), std::atan(x)), 4) << x;
}

TEST(fast_math, edges_match_the_standard_library)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double pairs[][2] = {{0.0, 0.0},   {-0.0, 0.0}, {0.0, -0.0},  {-0.0, -0.0},   {0.0, -1.0},
                               {-0.0, -1.0}, {1.0, 0.0},  {-1.0, 0.0},  {1.0, -0.0},    {inf, 1.0},
                               {1.0, inf},   {1.0, -inf}, {-inf, -inf}, {1e308, 1e308}, {-1e-310, -3.0}};
    for (const auto& p : pairs) {
        const double a = fast_atan2(p[0], p[1]), b = std::atan2(p[0], p[1]);
        EXPECT_LE(ulps(a, b), 4) << p[0] << " " << p[1];
        EXPECT_EQ(std::signbit(a), std::signbit(b)) << p[0] << " " << p[1];
    }
    EXPECT_TRUE(std::isnan(fast_atan2(nan, 1.0)));
    EXPECT_EQ(fast_asin(1.0), std::asin(1.0));
    EXPECT_EQ(fast_asin(-1.0), std::asin(-1.0));
    EXPECT_TRUE(std::isnan(fast_asin(1.0000001)));
    // Zero of either sign, past the reduced range and not finite: the
    // standard library's own values.
    for (double x : {-0.0, 0.0, 1e5, -3e9, 1e300, inf, nan}) {
        double s = 0, c = 0;
        fast_sincos(x, s, c);
        const double es = std::sin(x), ec = std::cos(x);
        EXPECT_TRUE(s == es || (std::isnan(s) && std::isnan(es))) << x;
        EXPECT_TRUE(c == ec || (std::isnan(c) && std::isnan(ec))) << x;
        EXPECT_EQ(std::signbit(s), std::signbit(es)) << x;
    }
}

TEST(fast_math, exp_agrees_with_the_standard_library)
{
    double worst = 0;
    // Every table entry and both ends of each, and near 0 from both sides.
    for (double x = -707.9; x <= 707.9; x += 0.0013) worst = std::fmax(worst, ulps(fast_exp(x), std::exp(x)));
    for (double d = 1e-16; d < 0.1; d *= 1.37) {
        worst = std::fmax(worst, ulps(fast_exp(d), std::exp(d)));
        worst = std::fmax(worst, ulps(fast_exp(-d), std::exp(-d)));
    }
    EXPECT_LE(worst, 2);
    EXPECT_EQ(fast_exp(0.0), 1.0);
    // Past the range of normal results and not finite: the standard
    // library's own values.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double x : {708.0, 709.7, 710.0, -708.0, -745.0, -800.0, inf, -inf, nan}) {
        const double a = fast_exp(x), b = std::exp(x);
        EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << x;
    }
}

}  // namespace

TEST(fast_math, paired_sine_and_cosine_are_the_single_ones_bit_for_bit)
{
    // Across quadrants and table sectors, with either lane handing over
    // (zero, huge, not finite) while the other does not.
    const double specials[] = {0.0,
                               -0.0,
                               1e-300,
                               2e5,
                               -1e9,
                               std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    auto check = [&](double x0, double x1) {
        double s0, c0, s1, c1, e0, d0, e1, d1;
        fast_sincos2(x0, x1, s0, c0, s1, c1);
        fast_sincos(x0, e0, d0);
        fast_sincos(x1, e1, d1);
        EXPECT_TRUE(same(s0, e0) && same(c0, d0) && same(s1, e1) && same(c1, d1)) << x0 << " " << x1;
    };
    for (double x = -700.0; x <= 700.0; x += 0.0731) check(x, -0.37 * x + 0.001);
    for (double x : specials)
        for (double y : {0.5, -2.9, 1e4}) {
            check(x, y);
            check(y, x);
        }
}

TEST(fast_math, paired_atan2_is_the_single_one_bit_for_bit)
{
    // Every sector, tiny to huge radii, and lanes that hand over (zeros,
    // huge, not finite) beside lanes that do not.
    const double inf = std::numeric_limits<double>::infinity();
    const double specials[][2] = {{0.0, 0.0},
                                  {-0.0, -1.0},
                                  {1.0, -0.0},
                                  {inf, 1.0},
                                  {1.0, -inf},
                                  {1e301, 2.0},
                                  {std::numeric_limits<double>::quiet_NaN(), 1.0}};
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    auto check = [&](double y0, double x0, double y1, double x1) {
        double a0, a1;
        fast_atan2_2(y0, x0, y1, x1, a0, a1);
        EXPECT_TRUE(same(a0, fast_atan2(y0, x0)) && same(a1, fast_atan2(y1, x1)))
            << y0 << " " << x0 << " " << y1 << " " << x1;
    };
    for (double r : {1e-300, 1e-6, 1.0, 6.4e6, 1e250})
        for (double t = -3.1415; t <= 3.1415; t += 0.0013)
            check(r * std::sin(t), r * std::cos(t), -r * std::cos(1.7 * t), 0.3 * r * std::sin(1.7 * t));
    for (const auto& p : specials) {
        check(p[0], p[1], 0.25, -3.0);
        check(-3.0, 0.5, p[0], p[1]);
    }
}

TEST(fast_math, lean_atan_is_fast_atan_bit_for_bit)
{
    // Both sides of 1, tiny to huge, the table's sectors, and the hand-overs.
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const double specials[] = {0.0,
                               -0.0,
                               1.0,
                               -1.0,
                               std::nextafter(1.0, 2.0),
                               std::nextafter(1.0, 0.0),
                               1e-300,
                               1e299,
                               1e300,
                               -1e301,
                               std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    for (double x : specials) EXPECT_TRUE(same(fast_atan_lean(x), fast_atan(x))) << x;
    for (double x = 1e-12; x < 1e12; x *= 1.0003) {
        EXPECT_TRUE(same(fast_atan_lean(x), fast_atan(x))) << x;
        EXPECT_TRUE(same(fast_atan_lean(-x), fast_atan(-x))) << x;
    }
}

TEST(fast_math, short_asin_keeps_its_bound)
{
    // Relative error at most 1e-15, absolute at most 5e-16; exact at 0 and
    // +-1, and the sign of the argument.
    double worst_abs = 0, worst_rel = 0;
    auto check = [&](double x) {
        const double a = fast_asin_short(x), e = std::asin(x);
        worst_abs = std::fmax(worst_abs, std::fabs(a - e));
        worst_rel = std::fmax(worst_rel, std::fabs(a - e) / std::fabs(e));
        EXPECT_EQ(std::signbit(a), std::signbit(x)) << x;
    };
    for (double x = -1.0; x <= 1.0; x += 1.3e-6) check(x);
    // Near the ends, near sqrt(1/2) where the sine and cosine swap, at and
    // between the table's points, and tiny arguments.
    for (double h = 1e-16; h < 0.1; h *= 1.01) {
        check(1.0 - h);
        check(-1.0 + h);
        check(std::sqrt(0.5) + h);
        check(std::sqrt(0.5) - h);
    }
    for (int j = 0; j <= 46; ++j)
        for (double f : {-1e-9, 0.0, 1e-9, 0.5}) check((j + f) / 64.0);
    for (double x = 1e-300; x < 1e-3; x *= 1.1) check(x);
    EXPECT_LE(worst_abs, 5e-16);
    EXPECT_LE(worst_rel, 1e-15);
    EXPECT_EQ(fast_asin_short(0.0), 0.0);
    EXPECT_TRUE(std::signbit(fast_asin_short(-0.0)));
    EXPECT_EQ(fast_asin_short(1.0), std::asin(1.0));
    EXPECT_EQ(fast_asin_short(-1.0), std::asin(-1.0));
    EXPECT_TRUE(std::isnan(fast_asin_short(1.5)));
    EXPECT_TRUE(std::isnan(fast_asin_short(std::numeric_limits<double>::quiet_NaN())));
}

TEST(fast_math, quarter_forms_are_the_general_ones_bit_for_bit)
{
    // Through the first quadrant, its ends, either side of the forms' range
    // and the hand-overs.
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    auto check = [&](double x) {
        double s, c, e, d;
        fast_sincos_quarter(x, s, c);
        fast_sincos(x, e, d);
        EXPECT_TRUE(same(s, e) && same(c, d)) << x;
        EXPECT_TRUE(same(fast_tan_quarter(x), fast_tan(x))) << x;
        EXPECT_TRUE(same(fast_cos_even(x), fast_cos(x))) << x;
        fast_sincos_symmetric(x, s, c);
        EXPECT_TRUE(same(s, e) && same(c, d)) << x;
    };
    for (double x = -3.2; x <= 3.2; x += 1.7e-5) check(x);
    const double specials[] = {0.0,
                               -0.0,
                               1e-300,
                               -1e-300,
                               1.55,
                               -1.55,
                               std::nextafter(1.55, 2.0),
                               1.5707963267948966,
                               -1.5707963267948966,
                               1e6,
                               std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    for (double x : specials) check(x);
    for (int k = 0; k <= 64; ++k)
        for (double f : {-0.5, 0.0, 0.5}) {
            const double x = (k + f) * 3.141592653589793 / 128.0;
            check(x);
            check(std::nextafter(x, 0.0));
            check(std::nextafter(x, 4.0));
            check(-x);
        }
}

TEST(fast_math, log_ratio_is_twice_the_inverse_hyperbolic_tangent)
{
    // The series within a unit of the last place of 2 atanh b; past 1/8 the
    // library's logarithm of the quotient bit for bit.
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    double worst = 0;
    for (double b = -0.13; b <= 0.13; b += 1.1e-6) {
        const double v = fast_log_ratio(b);
        if (std::fabs(b) < 0.125)
            worst = std::fmax(worst, ulps(v, double(2 * std::atanh((long double)b))));
        else
            EXPECT_TRUE(same(v, std::log((1 + b) / (1 - b)))) << b;
    }
    for (double b = 1e-300; b < 0.125; b *= 1.05) {
        worst = std::fmax(worst, ulps(fast_log_ratio(b), double(2 * std::atanh((long double)b))));
        EXPECT_TRUE(same(fast_log_ratio(-b), -fast_log_ratio(b))) << b;
    }
    EXPECT_LE(worst, 1);
    for (double b : {0.125, -0.125, 0.9, -0.999999, 1.0, -1.0, 2.0})
        EXPECT_TRUE(same(fast_log_ratio(b), std::log((1 + b) / (1 - b)))) << b;
    EXPECT_TRUE(std::signbit(fast_log_ratio(-0.0)));
    EXPECT_TRUE(std::isnan(fast_log_ratio(std::numeric_limits<double>::quiet_NaN())));
}

TEST(fast_math, asin_of_sine_and_cosine_keeps_the_short_form)
{
    // With the root of 1 - x^2 it is fast_asin_short bit for bit; with a
    // cosine known apart, as close to the angle near a quarter turn too.
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (double x = -1.0; x <= 1.0; x += 3.7e-6)
        EXPECT_TRUE(
            same(fast_asin_of_sin_cos(x, std::sqrt((1.0 - std::fabs(x)) * (1.0 + std::fabs(x)))), fast_asin_short(x)))
            << x;
    double worst = 0;
    for (double a = -1.5707963267948966; a <= 1.5707963267948966; a += 1.9e-5) {
        const double x = double(std::sin((long double)a)), c = double(std::cos((long double)a));
        worst = std::fmax(worst, std::fabs(fast_asin_of_sin_cos(x, c) - a) / std::fmax(std::fabs(a), 1e-300));
    }
    EXPECT_LE(worst, 1e-15);
    for (double c : {-1e-300, 1.5, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(same(fast_asin_of_sin_cos(0.5, c), std::asin(0.5))) << c;
    EXPECT_TRUE(std::isnan(fast_asin_of_sin_cos(1.5, 0.0)));
}

TEST(fast_math, gudermannian_keeps_its_bound)
{
    // Within 1e-15 of atan(sinh x) in long double, relative: through the table's range, at and
    // either side of its points and their midpoints, past its end, and tiny
    // arguments; odd, with the sign of a zero.
    double worst = 0;
    auto check = [&](double x) {
        const long double lx = x;
        const double e = double(std::atan(std::sinh(lx)));
        const double g = fast_gd(x);
        // Subnormal arguments may lose their last bit in the halving.
        if (std::fabs(x) >= std::numeric_limits<double>::min())
            worst = std::fmax(worst, std::fabs(g - e) / std::fabs(e));
        else
            EXPECT_LE(std::fabs(g - e), 5e-324) << x;
        EXPECT_EQ(std::signbit(g), std::signbit(x)) << x;
        EXPECT_EQ(fast_gd(-x), -g) << x;
    };
    for (double x = -12.0; x <= 12.0; x += 3.1e-5) check(x);
    for (int j = 0; j <= 257; ++j)
        for (double f : {-0.5, 0.0, 0.5}) {
            const double x = (j + f) / 32.0;
            check(x);
            check(std::nextafter(x, 0.0));
            check(std::nextafter(x, 20.0));
        }
    for (double x = 1e-300; x < 1e-2; x *= 1.07) check(x);
    for (double x = 0.015; x < 0.05; x += 1.1e-7) check(x);  // the first entries' cancellation
    for (double x = 8.0; x < 40.0; x *= 1.001) check(x);
    EXPECT_LE(worst, 1e-15);
    EXPECT_TRUE(std::signbit(fast_gd(-0.0)));
    EXPECT_EQ(fast_gd(std::numeric_limits<double>::infinity()), 1.5707963267948966);
    EXPECT_EQ(fast_gd(-std::numeric_limits<double>::infinity()), -1.5707963267948966);
    EXPECT_TRUE(std::isnan(fast_gd(std::numeric_limits<double>::quiet_NaN())));
}

TEST(fast_math, atan_near_zero_keeps_to_the_last_place)
{
    // Within a unit of the last place on its series' range, bit for bit the
    // lean form beyond it, and odd.
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    double worst = 0;
    for (double x = 1e-300; x <= 0.15; x *= 1.0007) {
        worst = std::fmax(worst, ulps(fast_atan_near_zero(x), double(std::atan((long double)x))));
        EXPECT_TRUE(same(fast_atan_near_zero(-x), -fast_atan_near_zero(x))) << x;
    }
    for (double x = 0.1; x <= 0.15; x += 1e-6)
        worst = std::fmax(worst, ulps(fast_atan_near_zero(x), double(std::atan((long double)x))));
    EXPECT_LE(worst, 1);
    for (double x : {0.15000000000000002, -0.15000000000000002, 0.5, -2.0, 1e300, -1e300, double(INFINITY)})
        EXPECT_TRUE(same(fast_atan_near_zero(x), fast_atan_lean(x))) << x;
    EXPECT_TRUE(std::signbit(fast_atan_near_zero(-0.0)));
    EXPECT_TRUE(std::isnan(fast_atan_near_zero(std::numeric_limits<double>::quiet_NaN())));
}
