// The fit of scale, rotation, x stretch and offsets.
#include <gtest/gtest.h>

#include <cmath>

#include "georef/fit.h"
#include "georef/projection.h"

using namespace georef;

namespace {

constexpr double k = deg_to_rad;

struct truth {
    double R, theta_deg, xcor, X0, Y0;
};

// Control points on a grid around (lat, lon), positioned by the true
// transform, plus a small deterministic scatter when noise > 0.
control_table make_points(const projection_constants& cc0, const truth& t, double lat, double lon, double span,
                          int count, double noise = 0)
{
    projection_constants cc = cc0;
    cc.R = t.R;
    rotation r = set_rotation(t.theta_deg * k);
    control_table pts;
    for (int i = 0; i < count; ++i) {
        double la = lat + span * (((i * 7) % 11) / 5.0 - 1.0);
        double lo = lon + span * (((i * 5) % 13) / 6.0 - 1.0);
        double x, y;
        if (ll2xy(la, lo, x, y, cc) < 0) continue;
        int n = pts.n++;
        pts.lat[n] = la;
        pts.lon[n] = lo;
        pts.X[n] = map2img_x(x, y, t.X0, r.s, r.c, t.xcor) + noise * std::sin(i * 1.7);
        pts.Y[n] = map2img_y(x, y, t.Y0, r.s, r.c) + noise * std::cos(i * 2.3);
    }
    return pts;
}

projection_constants record(char key)
{
    projection_constants c;
    c.proj = key;
    c.R = earth_radius_km;
    switch (key) {
    case 'm': c.lon[0] = 10; break;
    case 'o':
        c.lat[1] = 40;
        c.lon[1] = -100;
        c.lat[2] = 50;
        c.lon[2] = -80;
        break;
    case 'l':
        c.lat[0] = 35;
        c.lon[0] = -96;
        c.lat[1] = 33;
        c.lat[2] = 45;
        break;
    case 'P':
        c.lat[1] = 45;
        c.lon[0] = -90;
        c.h = 3000;
        c.gamma = 30;
        c.omega = 20;
        break;
    default:
        c.lat[1] = 45;
        c.lon[0] = -90;
        break;
    }
    EXPECT_GE(derive_constants(c).index, 0);
    return c;
}

double angle_diff_deg(double a, double b) { return std::remainder(a - b, 360.0); }

}  // namespace

TEST(fit_transforms, image_and_map_are_inverse)
{
    rotation r0 = set_rotation(0);
    EXPECT_EQ(r0.s, 0.0);
    EXPECT_EQ(r0.c, 1.0);
    EXPECT_EQ(img2map_x(3, 4, 10, 20, r0.s, r0.c, 1), 13);
    EXPECT_EQ(img2map_y(3, 4, 10, 20, r0.s, r0.c, 1), -24);
    rotation r = set_rotation(1.1);
    double x = img2map_x(123, -45, 7, 9, r.s, r.c, 1.07), y = img2map_y(123, -45, 7, 9, r.s, r.c, 1.07);
    EXPECT_NEAR(map2img_x(x, y, 7, r.s, r.c, 1.07), 123, 1e-9);
    EXPECT_NEAR(map2img_y(x, y, 9, r.s, r.c), -45, 1e-9);
}

// Exact control points made from a known transform come back with that
// transform, at any rotation, for projections of every family.
TEST(fit_recovery, known_transform_at_any_rotation)
{
    const truth truths[] = {
        {6367.65, 0, 1, 0, 0},        {25000, 30, 1.0, -512, 300},   {25000, 100, 1.04, 800, -1200},
        {9000, 179, 0.95, 40, 40},    {40000, -135, 1.1, -3000, 0},  {3000, -60, 0.9, 100, 2000},
        {120000, 45, 1.0, 0, -20000}, {25000, -179.5, 1.02, 10, 10},
    };
    const char keys[] = {'m', 'o', 'l', 'g', 'P'};
    for (char key : keys) {
        projection_constants base = record(key);
        double lat = key == 'm' ? 20 : 45, lon = key == 'm' ? 15 : -90;
        for (const auto& t : truths) {
            control_table pts = make_points(base, t, lat, lon, 4, 12);
            ASSERT_GE(pts.n, 10);
            projection_constants cc = base;
            predicted_table pred;
            fit_parameters fp = fit_transform(pts, pred, cc, false);
            SCOPED_TRACE(testing::Message() << key << " theta " << t.theta_deg << " xcor " << t.xcor);
            EXPECT_NEAR(cc.R / t.R, 1, 1e-6);
            EXPECT_NEAR(angle_diff_deg(fp.theta / k, t.theta_deg), 0, 1e-5);
            EXPECT_NEAR(fp.xcor, t.xcor, 1e-6);
            EXPECT_NEAR(fp.X0, t.X0, 1e-3 * std::max(1.0, std::fabs(t.X0)));
            EXPECT_NEAR(fp.Y0, t.Y0, 1e-3 * std::max(1.0, std::fabs(t.Y0)));
            EXPECT_LT(fp.error, 1e-3);
        }
    }
}

// With scattered positions the searches end at least as well as the true
// transform does, near it, and the reported offsets and error are those of
// the final values (a fresh evaluation gives the same).
TEST(fit_recovery, scattered_points_and_final_offsets)
{
    const truth truths[] = {{25000, 70, 1.03, -200, 150}, {8000, -150, 0.97, 50, -60}};
    for (const auto& t : truths) {
        projection_constants base = record('m');
        control_table pts = make_points(base, t, 20, 15, 3, 20, 1.5);
        projection_constants cc = base;
        predicted_table pred;
        fit_parameters fp = fit_transform(pts, pred, cc, false);

        projection_constants truth_cc = base;
        truth_cc.R = t.R;
        double tx0, ty0;
        double truth_error = eval_fit(pts, pred, truth_cc, t.theta_deg * k, t.xcor, tx0, ty0);
        EXPECT_LE(fp.error, truth_error + 1e-9);
        EXPECT_NEAR(angle_diff_deg(fp.theta / k, t.theta_deg), 0, 0.5);
        EXPECT_NEAR(cc.R / t.R, 1, 1e-2);
        // No small move of any of the three searched values does better.
        for (double d : {-1e-4, 1e-4}) {
            double X0, Y0;
            projection_constants moved = cc;
            moved.R = cc.R * (1 + d);
            EXPECT_GE(eval_fit(pts, pred, moved, fp.theta, fp.xcor, X0, Y0), fp.error - 1e-9);
            EXPECT_GE(eval_fit(pts, pred, cc, fp.theta + d, fp.xcor, X0, Y0), fp.error - 1e-9);
            EXPECT_GE(eval_fit(pts, pred, cc, fp.theta, fp.xcor * (1 + d), X0, Y0), fp.error - 1e-9);
        }

        double X0, Y0;
        double e = eval_fit(pts, pred, cc, fp.theta, fp.xcor, X0, Y0);
        EXPECT_EQ(e, fp.error);
        EXPECT_EQ(X0, fp.X0);
        EXPECT_EQ(Y0, fp.Y0);
    }
}

// The line search moves by whole steps and stops where neither move helps;
// a rotation step is in degrees.
TEST(fit_search, rotation_step_in_degrees)
{
    projection_constants base = record('m');
    truth t{25000, 27, 1, 0, 0};
    control_table pts = make_points(base, t, 20, 15, 4, 12);
    projection_constants cc = base;
    cc.R = t.R;
    predicted_table pred;
    double theta = 0, X0, Y0;
    set_theta(pts, pred, cc, 10.0, theta, 1.0, X0, Y0);
    EXPECT_NEAR(theta / k, 30, 1e-9);  // 0 -> 10 -> 20 -> 30, then 40 and 20 are worse
    double f = set_scale(pts, pred, cc, 2.0, theta, 1.0, X0, Y0);
    EXPECT_EQ(cc.R, 25000);  // doubling and halving both worse
    EXPECT_GT(f, 0);
}

// A point the projection refuses is left out of the means.
TEST(fit_evaluation, refused_points_are_left_out)
{
    projection_constants cc = record('t');  // orthographic centred at (45, -90)
    truth t{1000, 20, 1, 5, 5};
    control_table pts = make_points(cc, t, 45, -90, 5, 8);
    ASSERT_EQ(pts.n, 8);
    cc.R = t.R;
    predicted_table pred;
    double X0a, Y0a, X0b, Y0b;
    double ea = eval_fit(pts, pred, cc, t.theta_deg * k, 1, X0a, Y0a);
    control_table more = pts;
    more.lat[more.n] = -45;  // the antipode side: beyond the horizon
    more.lon[more.n] = 90;
    more.X[more.n] = 1e6;
    more.Y[more.n] = -1e6;
    ++more.n;
    double eb = eval_fit(more, pred, cc, t.theta_deg * k, 1, X0b, Y0b);
    EXPECT_NEAR(ea, eb, 1e-9);
    EXPECT_NEAR(X0a, X0b, 1e-9);
    EXPECT_NEAR(Y0a, Y0b, 1e-9);

    control_table none;
    none.n = 1;
    none.lat[0] = -45;
    none.lon[0] = 90;
    EXPECT_EQ(eval_fit(none, pred, cc, 0, 1, X0a, Y0a), HUGE_VAL);
}

// Control points of a map across the date line, their longitudes written
// in -180..180 as a digitizer gives them, fit as well as those of the same
// map beside it (the one turned by half a turn, central meridian -5): the
// longitude differences are reduced before they are used.
TEST(fit_recovery, map_across_the_date_line)
{
    auto conic_record = [](char key, double central) {
        projection_constants c;
        c.proj = key;
        c.R = earth_radius_km;
        c.lon[0] = central;
        c.lat[0] = 35;
        c.lat[1] = key == 'b' ? 35 : 29.5;
        c.lat[2] = 45.5;
        EXPECT_GE(derive_constants(c).index, 0) << key;
        return c;
    };
    // One kilometre a pixel turned by 10 degrees, then one stretched.
    const truth truths[] = {{earth_radius_km, 10, 1, 0, 0}, {25000, -35, 1.04, 300, -200}};
    const char keys[] = {'m', 'a', 'l', 'S', 'p', 'b', 'y'};
    for (char key : keys) {
        for (const auto& t : truths) {
            SCOPED_TRACE(testing::Message() << key << " theta " << t.theta_deg);
            double error[2];
            for (int across = 0; across < 2; ++across) {
                double central = across ? 175 : -5;
                projection_constants base = conic_record(key, central);
                control_table pts = make_points(base, t, 35, central + 5, 4, 12);
                ASSERT_GE(pts.n, 10);
                for (int i = 0; i < pts.n; ++i)
                    if (pts.lon[i] > 180) pts.lon[i] -= 360;
                projection_constants cc = base;
                predicted_table pred;
                fit_parameters fp = fit_transform(pts, pred, cc, false);
                EXPECT_NEAR(cc.R / t.R, 1, 1e-6);
                EXPECT_NEAR(angle_diff_deg(fp.theta / k, t.theta_deg), 0, 1e-5);
                EXPECT_NEAR(fp.xcor, t.xcor, 1e-6);
                error[across] = fp.error;
            }
            EXPECT_LT(error[0], 1e-3);
            EXPECT_LT(error[1], 1e-3);
        }
    }
}
