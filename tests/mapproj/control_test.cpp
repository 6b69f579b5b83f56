// Window projection: set-up, conversions both ways, agreement with the
// standard forms of the six projections, the fold and the bounded cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "mapproj/mapproj.h"

namespace {

// Exact pi for the expected values, kept apart from the shortened degree factor 0.01745329251 that
// the set-up constants are checked against further down.
constexpr double pi = std::numbers::pi;
// Sphere radius in km. The standard forms work in km, so the comparison divides by the pixel size
// afterwards.
constexpr double R = 6367.4;

struct setup_case {
    const char* label;
    char type;
    // The braced lists fill pixel size in km, centre latitude, centre longitude, central meridian
    // and the two parallels, in that order. Swapping two of them still compiles.
    map_params p;
};

// Set-up results live in globals (cc, lon_min, lon_max, image_window), so state would leak from
// one test to the next without the reset before each.
class projection : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_mapproj_state();
        // The middle of this window is (320, 240), the pair written out as literals in many
        // expectations below. Changing the size means changing those too.
        image_window = {0, 0, 640, 480};
    }
};

// Takes the parameters by value so that callers can pass a braced list, then hands over the
// address of its copy. A failed ASSERT returns from this helper only; the calling test carries on
// with whatever set-up was in force.
void setup_or_fail(char type, map_params p) { ASSERT_EQ(set_map_control(type, &p), map_ok) << type; }

// The cases used for the standard forms and round trips: every letter, both
// hemispheres where it matters, pixel sizes from 0.1 to 10 km.
const std::vector<setup_case> cases = {
    {"polar north", 's', {1.0, 70.0, -40.0, -45.0, 0, 0}},
    {"polar south", 's', {2.5, -70.0, 100.0, 120.0, 0, 0}},
    {"plate carree", 'p', {1.0, 10.0, 20.0, 0, 0, 0}},
    {"plate carree south", 'p', {0.5, -55.0, -70.0, 0, 0, 0}},
    {"mercator", 'm', {1.0, 45.0, 10.0, 0, 0, 0}},
    {"mercator fine", 'm', {0.1, -30.0, 150.0, 0, 0, 0}},
    {"lambert north", 'l', {1.0, 45.0, -100.0, 0, 0, 0}},
    {"lambert south", 'l', {4.0, -35.0, 140.0, 0, 0, 0}},
    {"lambert across the equator", 'l', {2.0, 12.0, 60.0, 0, 0, 0}},
    {"albers north", 'a', {1.0, 40.0, -100.0, -96.0, 30.0, 50.0}},
    {"albers south", 'a', {2.0, -30.0, 25.0, 20.0, -20.0, -45.0}},
    {"sinusoidal", 'S', {10.0, 0.0, 0.0, 0.0, 0, 0}},
    {"sinusoidal off-centre", 'S', {5.0, 20.0, 30.0, 10.0, 0, 0}},
};

// The standard forms, x east and y down, in km from the origin of the
// projection (exact pi, no window).
void standard_xy(const setup_case& sc, double lat, double lon, double& x, double& y)
{
    const double d = pi / 180.0;
    const double phi = lat * d;
    const map_params& p = sc.p;
    switch (sc.type) {
    case 's': {
        const double k = 11888.382791479999;  // 2 R k0 of the polar view
        const double dl = (lon - p.lon0) * d;
        // The same strict test the set-up is held to: a centre exactly on the equator takes the
        // southern form.
        if (p.clat > 0) {
            // The tangent is 0 at the north pole and 1 at the equator, so rho runs from 0 to k
            // over the northern hemisphere and keeps growing south of it.
            const double rho = k * std::tan(pi / 4 - phi / 2);
            x = rho * std::sin(dl);
            y = rho * std::cos(dl);
        } else {
            const double rho = k * std::tan(pi / 4 + phi / 2);
            x = rho * std::sin(dl);
            // The sign turns the southern view over: its central meridian runs up the screen from
            // the pole, where the northern one runs down.
            y = -rho * std::cos(dl);
        }
        return;
    }
    case 'p':
        x = (lon - p.clon) * d * R * std::cos(p.clat * d);
        y = (p.clat - lat) * d * R;
        return;
    case 'm':
        x = lon * d * R;
        // The logarithm is 0 at the equator and positive to the north; the minus makes north
        // smaller in y, as on a screen.
        y = -R * std::log(std::tan(pi / 4 + phi / 2));
        return;
    case 'l': {
        const double p1 = p.clat * d;
        // n carries the sign of the latitude. In the south n, F and rho are all negative, so rho
        // sin(th) is still positive to the east and one formula serves both hemispheres. The
        // tested set-up stores mirrored, positive values instead, which makes this a separate
        // check on it. A centre on the equator would divide by zero here, so no Lambert row has
        // one.
        const double n = std::sin(p1);
        const double F = std::cos(p1) * std::pow(std::tan(pi / 4 + p1 / 2), n) / n;
        const double rho = R * F / std::pow(std::tan(pi / 4 + phi / 2), n);
        const double th = n * (lon - p.clon) * d;
        x = rho * std::sin(th);
        y = rho * std::cos(th);  // -(rho0 - rho cos th): rho0 drops out of differences
        return;
    }
    case 'a': {
        const double p1 = p.lat1 * d, p2 = p.lat2 * d;
        const double n = (std::sin(p1) + std::sin(p2)) / 2;
        // Equal to 1 + sin(p1) sin(p2), so the order of the parallels does not matter. For 30 and
        // 50 degrees n = 0.633022 and C = 0.75 + 0.633022 = 1.383022.
        const double C = std::cos(p1) * std::cos(p1) + 2 * n * std::sin(p1);
        // Dividing by the signed n makes rho negative for southern cones, which puts their apex
        // below the map without a separate branch.
        const double rho = R * std::sqrt(C - 2 * n * std::sin(phi)) / n;
        const double th = n * (lon - p.lon0) * d;
        x = rho * std::sin(th);
        y = rho * std::cos(th);
        return;
    }
    case 'S':
        x = R * (lon - p.lon0) * d * std::cos(phi);
        y = -R * phi;
        return;
    }
}

// Points of each case's domain to check.
std::vector<std::pair<double, double>> domain_points(const setup_case& sc)
{
    std::vector<std::pair<double, double>> pts;
    const map_params& p = sc.p;
    // 17 latitudes by 25 longitudes, 425 points for each case, with the centre row and column at i
    // = 0 and j = 0.
    for (int i = -8; i <= 8; ++i) {
        for (int j = -12; j <= 12; ++j) {
            double lat = 0, lon = 0;
            switch (sc.type) {
            case 's':  // the centre's hemisphere and 30 degrees past the equator
                // i = 8 gives 30 + 60 = 90, so the pole itself is among the points; i = -8 gives
                // -30, beyond the equator. A southern centre flips both signs.
                lat = (p.clat > 0 ? 1 : -1) * (30.0 + i * 7.5);
                // Reaches half a turn either side of the central meridian. With lon0 = -45 that is
                // -225 to 135, so some points lie outside -180 to 180 and exercise the fold.
                lon = p.lon0 + j * 15.0;
                break;
            case 'm':
                // Stops at 84 degrees either way, because y grows without bound towards the poles.
                lat = i * 10.5;
                lon = p.clon + j * 15.0;
                break;
            case 'S':
                lat = i * 11.0;
                // 12 x 14.9 = 178.8 degrees, just short of the half turn, so no point falls on the
                // edge where the outline is cut.
                lon = p.lon0 + j * 14.9;
                break;
            default:  // plate carree and cones: a continent around the centre
                lat = p.clat + i * 2.5;
                lon = p.clon + j * 3.0;
                break;
            }
            pts.emplace_back(lat, lon);
        }
    }
    return pts;
}

TEST_F(projection, agrees_with_the_standard_forms_to_well_under_a_pixel)
{
    for (const setup_case& sc : cases) {
        SCOPED_TRACE(sc.label);
        setup_or_fail(sc.type, sc.p);
        double cx = 0, cy = 0, sx = 0, sy = 0;
        // Both sides are compared as offsets from the centre point. That lets the standard forms
        // leave out constant terms such as rho0 and know nothing of the window.
        standard_xy(sc, sc.p.clat, sc.p.clon, sx, sy);
        ASSERT_EQ(cc_ll2xy(&cx, &cy, sc.p.clat, sc.p.clon), map_ok);
        // Kept for the report only; the two EXPECT_NEAR checks decide the result. fmax passes over
        // a NaN distance, but those checks still fail on one.
        double worst = 0;
        for (auto [lat, lon] : domain_points(sc)) {
            double x = 0, y = 0, ex = 0, ey = 0;
            ASSERT_EQ(cc_ll2xy(&x, &y, lat, lon), map_ok) << lat << " " << lon;
            standard_xy(sc, lat, lon, ex, ey);
            // Offset in km divided by km per pixel, then added to the centre's own pixel position.
            ex = cx + (ex - sx) / sc.p.pixsize;
            ey = cy + (ey - sy) / sc.p.pixsize;
            worst = std::fmax(worst, std::hypot(x - ex, y - ey));
            // The held quarter turn 0.7853981 and pi 3.1415927 of the km
            // per degree differ from the exact ones by parts in 1e7: the
            // error grows by 1e-6 of the distance from the centre, 0.001
            // pixel across a screen.
            const double tol = 0.01 + 1e-6 * std::hypot(x - cx, y - cy);
            EXPECT_NEAR(x, ex, tol) << lat << " " << lon;
            EXPECT_NEAR(y, ey, tol) << lat << " " << lon;
        }
        RecordProperty(sc.label, std::to_string(worst));
    }
}

TEST_F(projection, round_trips_return_the_point_in_both_hemispheres)
{
    for (const setup_case& sc : cases) {
        SCOPED_TRACE(sc.label);
        setup_or_fail(sc.type, sc.p);
        for (auto [lat, lon] : domain_points(sc)) {
            double x = 0, y = 0, blat = 0, blon = 0;
            ASSERT_EQ(cc_ll2xy(&x, &y, lat, lon), map_ok);
            ASSERT_EQ(cc_xy2ll(x, y, &blat, &blon), map_ok) << lat << " " << lon;
            // The degree factor 0.01745329251 and the exact 180/pi it is
            // undone with differ by 6e-10: 2e-7 degrees at half a turn.
            EXPECT_NEAR(blat, lat, 1e-6) << lon;
            // The inverse answers within the current bounds, so the expected longitude gets the
            // same single fold: -225 in the view centred on -45 becomes 135.
            double folded = lon;
            if (folded > lon_max) folded -= 360.0;
            if (folded < lon_min) folded += 360.0;
            // At a pole every longitude has the same image, so no particular one can be expected
            // back. The polar cases do include such points.
            if (std::fabs(lat) < 89.9) { EXPECT_NEAR(blon, folded, 1e-6) << lat; }
            EXPECT_GE(blon, lon_min);
            EXPECT_LE(blon, lon_max);
        }
    }
}

// The pole of a cone's own hemisphere is a point of the Albers map; its
// image converts back to the pole, though rounding puts it a hair either side.
TEST_F(projection, albers_pole_images_convert_back)
{
    const map_params views[] = {{1.0, 40.0, -100.0, -96.0, 30.0, 50.0},
                                {1.0, -30.0, 100.0, 96.0, -20.0, -40.0},
                                {5.0, 60.0, 10.0, 10.0, 50.0, 70.0}};
    for (const map_params& p : views) {
        setup_or_fail('a', p);
        // Only the pole on the cone's own side shrinks to a point; the opposite one is drawn as an
        // arc.
        const double pole = p.clat > 0 ? 90.0 : -90.0;
        for (double dl = -170.0; dl <= 170.0; dl += 3.7) {
            double x = 0, y = 0, lat = 0, lon = 0;
            ASSERT_EQ(cc_ll2xy(&x, &y, pole, p.lon0 + dl), map_ok);
            ASSERT_EQ(cc_xy2ll(x, y, &lat, &lon), map_ok) << p.clat << " " << dl;
            // Exact equality: a result a few units in the last place short of 90 fails, so the
            // inverse has to settle on the pole value itself.
            EXPECT_EQ(lat, pole) << p.clat << " " << dl;
        }
    }
}

TEST_F(projection, every_letter_but_plate_carree_puts_the_centre_on_the_window_centre)
{
    image_window = {10, 20, 101, 0};  // cx = 10 + 50, cy = 20
    // This runs through all the cases, the plate carree rows included, and they too must land on
    // (60, 20).
    for (const setup_case& sc : cases) {
        SCOPED_TRACE(sc.label);
        setup_or_fail(sc.type, sc.p);
        double x = 0, y = 0;
        cc_ll2xy(&x, &y, sc.p.clat, sc.p.clon);
        EXPECT_NEAR(x, 60.0, 1e-6);
        EXPECT_NEAR(y, 20.0, 1e-6);
    }
    image_window = {0, 0, -7, 7};  // 16-bit halves truncate toward zero
    setup_or_fail('m', {1.0, 0, 0, 0, 0, 0});
    double x = 0, y = 0;
    cc_ll2xy(&x, &y, 0, 0);
    // -7 / 2 truncates to -3; rounding down would give -4.
    EXPECT_DOUBLE_EQ(x, -3.0);
    EXPECT_DOUBLE_EQ(y, 3.0);
}

TEST_F(projection, set_up_constants_follow_the_letter)
{
    // A centre at 0 is the boundary of the hemisphere choice; 0.001 below shows the smallest step
    // north already switching to the north pole.
    setup_or_fail('s', {1.0, 0.0, 0, 30.0, 0, 0});
    EXPECT_EQ(cc.lat1, -90.0);  // the equator takes the south pole
    EXPECT_EQ(cc.lon0, 30.0);
    EXPECT_DOUBLE_EQ(cc.scale, 11888.382791479999);
    // The bounds stay at half a turn around Greenwich although the central meridian is 30, unlike
    // the sinusoidal set-up, which moves them.
    EXPECT_EQ(lon_max, 180.0);
    EXPECT_EQ(lon_min, -180.0);
    setup_or_fail('s', {2.0, 0.001, 0, 0, 0, 0});
    EXPECT_EQ(cc.lat1, 90.0);

    setup_or_fail('l', {1.0, 30.0, 5.0, 0, 0, 0});
    // A copy, because the next set-up overwrites the global cc.
    const control north = cc;
    setup_or_fail('l', {1.0, -30.0, 5.0, 0, 0, 0});
    EXPECT_EQ(cc.lat1, 30.0);
    // Compared exactly: the southern cone is set up from the mirrored latitude, so its constants
    // must be the same numbers, not merely close ones.
    EXPECT_EQ(cc.n, north.n);
    EXPECT_EQ(cc.F, north.F);
    EXPECT_EQ(cc.rho0, north.rho0);
    // The shortened degree factor is needed here. EXPECT_DOUBLE_EQ allows 4 units in the last
    // place, and the exact pi / 180 differs by parts in 1e10.
    EXPECT_DOUBLE_EQ(cc.n, std::sin(30 * 0.01745329251));
    // Lambert takes its central meridian from the centre longitude, 5, and not from the lon0
    // parameter, which is 0 here. The Albers set-up below uses lon0.
    EXPECT_EQ(cc.lon0, 5.0);
    EXPECT_DOUBLE_EQ(cc.scale, 6367.4);

    // Centre and parallels are southern, yet the stored parallels come out positive. The pixel
    // size of 2 does not enter n, C or rho0.
    setup_or_fail('a', {2.0, -40.0, 0, 10.0, -20.0, -50.0});
    EXPECT_EQ(cc.lat1, 20.0);
    EXPECT_EQ(cc.lat2, 50.0);
    EXPECT_EQ(cc.lon0, 10.0);
    const double n = (std::sin(20 * 0.01745329251) + std::sin(50 * 0.01745329251)) / 2;
    EXPECT_DOUBLE_EQ(cc.n, n);
    const double c1 = std::cos(20 * 0.01745329251);
    EXPECT_DOUBLE_EQ(cc.C, c1 * c1 + 2 * n * std::sin(20 * 0.01745329251));
    // rho0 takes the centre latitude itself, not mirrored.
    EXPECT_DOUBLE_EQ(cc.rho0, 6367.4 * std::sqrt(cc.C - 2 * n * std::sin(-40 * 0.01745329251)) / n);

    // A sinusoidal set-up after it keeps the Albers fields.
    const control albers = cc;
    setup_or_fail('S', {1.0, 10.0, 20.0, 20.0, 0, 0});
    EXPECT_EQ(cc.type, 'S');
    EXPECT_EQ(cc.tnum, 5);
    EXPECT_EQ(cc.n, albers.n);
    EXPECT_EQ(cc.C, albers.C);
    EXPECT_EQ(cc.rho0, albers.rho0);
    EXPECT_EQ(cc.lat1, albers.lat1);
    EXPECT_EQ(cc.lat2, albers.lat2);
    // Pixels per degree at 1 km per pixel: 6367.4 x 3.1415927 / 180, with the seven-decimal pi.
    EXPECT_DOUBLE_EQ(cc.scale, 111.13209643322222);

    image_window = {0, 0, 640, 480};
    // The last three parameters are deliberately non-zero: Mercator must store 0 for the central
    // meridian and first parallel whatever the caller passes.
    setup_or_fail('m', {1.0, 45.0, 10.0, 77.0, 1, 2});
    EXPECT_EQ(cc.lon0, 0.0);
    EXPECT_EQ(cc.lat1, 0.0);
    EXPECT_STREQ(cc.name, "Mercator");
    double x = 0, y = 0;
    cc_ll2xy(&x, &y, 45.0, 10.0);
    EXPECT_NEAR(x, 320.0, 1e-9);
    EXPECT_NEAR(y, 240.0, 1e-9);
    double north_y = 0;
    cc_ll2xy(&x, &north_y, 46.0, 10.0);
    EXPECT_LT(north_y, y);
}

TEST_F(projection, plate_carree_places_the_centre_without_projecting)
{
    setup_or_fail('p', {1.0, 10.0, 20.0, 0, 0, 0});
    // x0 and y0 are subtracted from the scaled offset, so minus half the window puts the centre at
    // (320, 240) with no forward conversion needed.
    EXPECT_EQ(cc.x0, -320.0);
    EXPECT_EQ(cc.y0, -240.0);
    EXPECT_DOUBLE_EQ(cc.scale2, cc.scale * std::cos(10 * 0.01745329251));
    double x = 0, y = 0;
    cc_ll2xy(&x, &y, 10.0, 21.0);
    // One degree east moves by scale2, here 111.132 x cos 10 = about 109.44 pixels.
    EXPECT_DOUBLE_EQ(x, 320.0 + cc.scale2);
    EXPECT_DOUBLE_EQ(y, 240.0);
}

TEST_F(projection, a_letter_without_a_row_or_bad_parameters_change_nothing)
{
    map_params p{1.0, 10.0, 20.0, 0, 0, 0};
    // After the reset the type is 0, and an unknown letter has to leave it so rather than store
    // the letter.
    EXPECT_EQ(set_map_control('x', &p), map_unset);
    EXPECT_EQ(cc.type, 0);
    EXPECT_EQ(set_map_control('q', &p), map_unset);
    EXPECT_EQ(cc.type, 0);
    setup_or_fail('m', p);
    // From here on a valid Mercator set-up is in force, so any partial write by a refused call
    // shows up against this copy.
    const control before = cc;
    const double hi = lon_max, lo = lon_min;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Covers zero, negative, NaN and infinite pixel sizes; 1e-320, which is positive but whose
    // reciprocal overflows; a NaN centre and an infinite parallel; Mercator centred on a pole,
    // where y has no finite value; and a latitude beyond 90.
    const std::vector<std::pair<char, map_params>> refused = {
        {'m', {0.0, 0, 0, 0, 0, 0}},     {'s', {-1.0, 50, 0, 0, 0, 0}},  {'a', {nan, 40, 0, 0, 30, 50}},
        {'l', {inf, 40, 0, 0, 0, 0}},    {'p', {1e-320, 0, 0, 0, 0, 0}}, {'S', {1.0, nan, 0, 0, 0, 0}},
        {'a', {1.0, 40, 0, 0, inf, 50}}, {'m', {1.0, 90.0, 0, 0, 0, 0}}, {'m', {1.0, -90.0, 0, 0, 0, 0}},
        {'s', {1.0, 95.0, 0, 0, 0, 0}},
    };
    for (const auto& [type, bad] : refused) {
        EXPECT_EQ(set_map_control(type, &bad), map_bad_params) << type << " " << bad.pixsize << " " << bad.clat;
        EXPECT_EQ(cc.type, before.type);
        EXPECT_EQ(cc.scale, before.scale);
        EXPECT_EQ(cc.x0, before.x0);
        EXPECT_EQ(lon_max, hi);
        EXPECT_EQ(lon_min, lo);
    }
}

TEST_F(projection, longitudes_fold_once_into_the_bounds)
{
    // On the equator plate carree is linear in longitude, so x shows directly which longitude was
    // used after folding.
    setup_or_fail('p', {1.0, 0.0, 0.0, 0, 0, 0});
    auto x_of = [](double lon) {
        double x = 0, y = 0;
        cc_ll2xy(&x, &y, 0.0, lon);
        return x;
    };
    const double s2 = cc.scale2;
    // 190 - 360 = -170, and on the next line -200 + 360 = 160. The two bounds themselves, 180 and
    // -180, are left alone, so the date line keeps the side it was given on.
    EXPECT_DOUBLE_EQ(x_of(190.0), 320.0 - 170.0 * s2);
    EXPECT_DOUBLE_EQ(x_of(-200.0), 320.0 + 160.0 * s2);
    EXPECT_DOUBLE_EQ(x_of(180.0), 320.0 + 180.0 * s2);
    EXPECT_DOUBLE_EQ(x_of(-180.0), 320.0 - 180.0 * s2);
    // 600 - 360 = 240 is still out of range and is used as it is. Callers with longitudes several
    // turns away must reduce them first.
    EXPECT_DOUBLE_EQ(x_of(600.0), 320.0 + 240.0 * s2);  // one turn only
    // The inverse folds its result the same way.
    double lat = 0, lon = 0;
    cc_xy2ll(320.0 + 200.0 * s2, 240.0, &lat, &lon);
    EXPECT_NEAR(lon, -160.0, 1e-9);
}

TEST_F(projection, polar_views_point_the_central_meridian_down_or_up)
{
    setup_or_fail('s', {1.0, 90.0, 0.0, -45.0, 0, 0});
    double px = 0, py = 0, x = 0, y = 0;
    cc_ll2xy(&px, &py, 90.0, 0.0);
    // (The held quarter turn puts the pole's own pixel 0.0005 off.)
    cc_ll2xy(&x, &y, 80.0, -45.0);
    EXPECT_NEAR(x, px, 1e-3);
    EXPECT_GT(y, py);
    cc_ll2xy(&x, &y, 80.0, 45.0);
    // Longitude 45 is a quarter turn east of the central meridian -45, so it lies to the right of
    // the pole and level with it.
    EXPECT_GT(x, px);
    EXPECT_NEAR(y, py, 1e-3);

    setup_or_fail('s', {1.0, -60.0, 0.0, 10.0, 0, 0});
    cc_ll2xy(&px, &py, -90.0, 0.0);
    cc_ll2xy(&x, &y, -80.0, 10.0);
    EXPECT_NEAR(x, px, 1e-3);
    EXPECT_LT(y, py);
}

TEST_F(projection, southern_cones_mirror_the_northern_ones_top_to_bottom)
{
    for (char type : {'l', 'a'}) {
        SCOPED_TRACE(type);
        // The parallels shape only the Albers cone; Lambert takes its single parallel from the
        // centre latitude.
        setup_or_fail(type, {1.0, 40.0, 0.0, 0.0, 30.0, 50.0});
        double nx = 0, ny = 0, ncx = 0, ncy = 0;
        cc_ll2xy(&ncx, &ncy, 40.0, 0.0);
        cc_ll2xy(&nx, &ny, 30.0, 10.0);
        setup_or_fail(type, {1.0, -40.0, 0.0, 0.0, -30.0, -50.0});
        double sx = 0, sy = 0, scx = 0, scy = 0;
        cc_ll2xy(&scx, &scy, -40.0, 0.0);
        cc_ll2xy(&sx, &sy, -30.0, 10.0);
        EXPECT_NEAR(sx - scx, nx - ncx, 1e-6);  // east stays right
        // Offsets from each view's own centre are compared, since the mirror holds about the
        // centre row and not about the top of the window.
        EXPECT_NEAR(sy - scy, -(ny - ncy), 1e-6);
        EXPECT_GT(sx, scx);
        EXPECT_LT(sy, scy);  // north stays up
        double ax = 0, ay = 0;
        cc_ll2xy(&ax, &ay, -60.0, 0.0);
        EXPECT_GT(ay, scy);  // towards the apex: downward
    }
}

TEST_F(projection, sinusoidal_uses_one_meridian_both_ways)
{
    setup_or_fail('S', {5.0, 20.0, 30.0, 10.0, 0, 0});
    // The bounds follow the central meridian: 10 + 180 and 10 - 180.
    EXPECT_EQ(lon_max, 190.0);
    EXPECT_EQ(lon_min, -170.0);
    double x0 = 0, y0 = 0, x = 0, y = 0;
    cc_ll2xy(&x0, &y0, 0.0, 10.0);
    cc_ll2xy(&x, &y, 60.0, 10.0);
    EXPECT_NEAR(x, x0, 1e-9);  // the meridian 10 is straight
    // 189 and -169 sit one degree inside the bounds. With bounds fixed at 180 the first would fold
    // to -171 and come out at the opposite edge.
    for (double lon : {-169.0, -100.0, 10.0, 100.0, 189.0}) {
        double lat = 0, back = 0;
        cc_ll2xy(&x, &y, 45.0, lon);
        ASSERT_EQ(cc_xy2ll(x, y, &lat, &back), map_ok);
        EXPECT_NEAR(back, lon, 1e-9);
        EXPECT_NEAR(lat, 45.0, 1e-9);
    }
}

TEST_F(projection, flat_cones_draw_their_cylindrical_limit)
{
    // Lambert on the equator becomes Mercator.
    setup_or_fail('m', {1.0, 0.0, 0.0, 0, 0, 0});
    std::vector<std::pair<double, double>> mercator;
    for (double lat = -70; lat <= 70; lat += 20)
        for (double lon = -90; lon <= 90; lon += 30) {
            double x = 0, y = 0;
            cc_ll2xy(&x, &y, lat, lon);
            mercator.emplace_back(x, y);
        }
    setup_or_fail('l', {1.0, 0.0, 0.0, 0, 0, 0});
    // sin 0 would make the cone constant 0 and the radius a division by zero, so the set-up puts
    // this minimum in its place. The cone is then almost flat, hence the 0.05 pixel allowance
    // against true Mercator.
    EXPECT_EQ(cc.n, map_min_cone);
    // k walks the stored Mercator points in step with these loops, so both pairs of loops must
    // keep the same limits, steps and nesting.
    size_t k = 0;
    for (double lat = -70; lat <= 70; lat += 20)
        for (double lon = -90; lon <= 90; lon += 30, ++k) {
            double x = 0, y = 0, blat = 0, blon = 0;
            EXPECT_EQ(cc_ll2xy(&x, &y, lat, lon), map_ok);
            EXPECT_NEAR(x, mercator[k].first, 0.05) << lat << " " << lon;
            EXPECT_NEAR(y, mercator[k].second, 0.05) << lat << " " << lon;
            EXPECT_EQ(cc_xy2ll(x, y, &blat, &blon), map_ok);
            EXPECT_NEAR(blat, lat, 1e-6);
            EXPECT_NEAR(blon, lon, 1e-6);
        }
    // Albers with parallels symmetric about the equator becomes the
    // cylindrical equal-area projection with standard parallel 30.
    setup_or_fail('a', {1.0, 0.0, 0.0, 0.0, 30.0, -30.0});
    const double c30 = std::cos(30 * pi / 180);
    for (double lat = -80; lat <= 80; lat += 20)
        for (double lon = -150; lon <= 150; lon += 50) {
            double x = 0, y = 0, blat = 0, blon = 0;
            EXPECT_EQ(cc_ll2xy(&x, &y, lat, lon), map_ok);
            // At longitude 50 this is 320 + 6367.4 x 0.866025 x 0.872665, about 5132.
            EXPECT_NEAR(x, 320 + R * c30 * lon * pi / 180, 0.05) << lat << " " << lon;
            EXPECT_NEAR(y, 240 - R * std::sin(lat * pi / 180) / c30, 0.05) << lat << " " << lon;
            EXPECT_EQ(cc_xy2ll(x, y, &blat, &blon), map_ok);
            EXPECT_NEAR(blat, lat, 1e-6);
            EXPECT_NEAR(blon, lon, 1e-6);
        }
}

// Points with no image and positions outside a projection: bounded, finite,
// reported.
TEST_F(projection, no_conversion_hands_back_a_value_that_is_not_finite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct forward_case {
        char type;
        map_params p;
        double lat, lon;
        int16_t code;
    };
    // The pole opposite the centre is infinitely far away for the polar view and Lambert, but
    // Albers draws it at a finite radius, so that row expects map_ok. A NaN or infinite input has
    // its own code, distinct from a finite point that has no image.
    const std::vector<forward_case> forward = {
        {'m', {1.0, 0, 0, 0, 0, 0}, 90.0, 0.0, map_outside},
        {'m', {1.0, 0, 0, 0, 0, 0}, -90.0, 0.0, map_outside},
        {'m', {1.0, 0, 0, 0, 0, 0}, -91.0, 0.0, map_outside},
        {'m', {1.0, 0, 0, 0, 0, 0}, 89.9999999, 0.0, map_ok},
        {'s', {1.0, 60, 0, 0, 0, 0}, -90.0, 10.0, map_outside},
        {'s', {0.001, -60, 0, 0, 0, 0}, 90.0, 10.0, map_outside},
        {'s', {1.0, 60, 0, 0, 0, 0}, -89.0, 10.0, map_ok},
        {'l', {1.0, 45, 0, 0, 0, 0}, -90.0, 30.0, map_outside},
        {'l', {1.0, -45, 0, 0, 0, 0}, 90.0, 30.0, map_outside},
        {'l', {1.0, 45, 0, 0, 0, 0}, 90.0, 30.0, map_ok},
        {'a', {1.0, 40, 0, 0, 30, 50}, -90.0, 179.0, map_ok},
        {'a', {1.0, 40, 0, 0, 30, 50}, 120.0, 0.0, map_outside},
        {'p', {1.0, 90, 0, 0, 0, 0}, 80.0, 1e300, map_outside},
        {'S', {1.0, 0, 0, 0, 0, 0}, 0.0, 1e300, map_outside},
        {'S', {1.0, 0, 0, 0, 0, 0}, nan, 0.0, map_bad_input},
        {'l', {1.0, 45, 0, 0, 0, 0}, 10.0, inf, map_bad_input},
    };
    for (const forward_case& f : forward) {
        SCOPED_TRACE(testing::Message() << f.type << " " << f.p.clat << " " << f.lat << " " << f.lon);
        setup_or_fail(f.type, f.p);
        // Starting from NaN catches a call that reports a code without writing its outputs.
        double x = nan, y = nan;
        EXPECT_EQ(cc_ll2xy(&x, &y, f.lat, f.lon), f.code);
        EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
        EXPECT_LE(std::fabs(x), map_coord_limit);
        EXPECT_LE(std::fabs(y), map_coord_limit);
    }
    // Mercator at the poles goes off the right edge of the map.
    setup_or_fail('m', {1.0, 0, 0, 0, 0, 0});
    double x = 0, y = 0;
    cc_ll2xy(&x, &y, -90.0, 0.0);
    // y grows downward, so the south pole is held at the positive limit and the north pole close
    // to the negative one.
    EXPECT_EQ(y, map_coord_limit);
    cc_ll2xy(&x, &y, 90.0, 0.0);
    EXPECT_LT(y, -0.99 * map_coord_limit);

    struct inverse_case {
        char type;
        map_params p;
        double x, y;
        int16_t code;
    };
    // The sinusoidal equator ends 180 x 111.132 = about 20004 pixels from the centre, so 30000 is
    // beside the outline. The row at 90 x 111.132 pixels up and 5 across sits on the pole's row,
    // where the parallel has shrunk to a point.
    const std::vector<inverse_case> inverse = {
        {'a', {1.0, 40, 0, 0, 30, 50}, 320.0, 1e7, map_outside},  // outside the cone's disc
        {'a', {1.0, 40, 0, 0, 30, 50}, 320.0, -1e7, map_outside},
        {'S', {1.0, 0, 0, 0, 0, 0}, 320.0, 240.0 - 1e5, map_outside},      // past the pole
        {'S', {1.0, 0, 0, 0, 0, 0}, 320.0 + 30000.0, 240.0, map_outside},  // beside the outline
        {'S', {1.0, 0, 0, 0, 0, 0}, 320.0 + 5.0, 240.0 - 90.0 * 111.13209643322222, map_ok},
        {'s', {1.0, 60, 0, 0, 0, 0}, 1e300, 1e300, map_ok},
        {'m', {1.0, 0, 0, 0, 0, 0}, 0.0, 1e300, map_ok},
        {'m', {1.0, 0, 0, 0, 0, 0}, 0.0, -1e300, map_ok},
        {'l', {1.0, 45, 0, 0, 0, 0}, 1e300, 1e300, map_ok},
        {'l', {1.0, 0, 0, 0, 0, 0}, 320.0, 1e300, map_ok},
        {'p', {1.0, 90.0, 0, 0, 0, 0}, 1e300, 240.0, map_outside},
        {'p', {1.0, 0, 0, 0, 0, 0}, nan, 240.0, map_bad_input},
    };
    for (const inverse_case& v : inverse) {
        SCOPED_TRACE(testing::Message() << v.type << " " << v.p.clat << " " << v.x << " " << v.y);
        setup_or_fail(v.type, v.p);
        double lat = nan, lon = nan;
        const int16_t r = cc_xy2ll(v.x, v.y, &lat, &lon);
        // Rows marked map_ok check no code, only that the results are finite and bounded; the
        // other rows must match exactly.
        if (v.code != map_ok) { EXPECT_EQ(r, v.code); }
        EXPECT_TRUE(std::isfinite(lat) && std::isfinite(lon));
        EXPECT_LE(std::fabs(lat), map_coord_limit);
        EXPECT_LE(std::fabs(lon), map_coord_limit);
    }
}

// Each special case of a projection is one branch of its formula; the
// points on either side of it.
TEST_F(projection, special_cases_hold_on_each_side_of_their_branch)
{
    // The held quarter turn takes the polar tangent to 0 at 89.9999927
    // degrees: nearer the pole every point is the pole's pixel, farther off
    // a pixel of its own; the inverse gives 90 only at the pole's pixel.
    for (double pole : {90.0, -90.0}) {
        SCOPED_TRACE(pole);
        setup_or_fail('s', {1.0, pole / 2, 0.0, 0.0, 0, 0});
        const double h = pole / 90.0;
        double px = 0, py = 0, x = 0, y = 0, lat = 0, lon = 0;
        ASSERT_EQ(cc_ll2xy(&px, &py, pole, 0.0), map_ok);
        ASSERT_EQ(cc_ll2xy(&x, &y, h * 89.999995, 30.0), map_ok);
        EXPECT_EQ(x, px);
        EXPECT_EQ(y, py);
        ASSERT_EQ(cc_ll2xy(&x, &y, h * 89.99999, 30.0), map_ok);
        EXPECT_GT(std::hypot(x - px, y - py), 1e-4);
        ASSERT_EQ(cc_xy2ll(px, py, &lat, &lon), map_ok);
        EXPECT_EQ(lat, pole);
        ASSERT_EQ(cc_xy2ll(px + 0.5, py, &lat, &lon), map_ok);
        EXPECT_LT(std::fabs(lat), 90.0);
        EXPECT_GT(std::fabs(lat), 89.99);
    }

    // Mercator and the apex side of the conformal cone: the tangent reaches
    // 0 within 7.3e-6 degrees of the pole, where the point has no image.
    struct edge_case {
        char type;
        map_params p;
        double lat;
        int16_t code;
    };
    const std::vector<edge_case> edges = {
        {'m', {1.0, 0, 0, 0, 0, 0}, -89.999995, map_outside},  {'m', {1.0, 0, 0, 0, 0, 0}, -89.99999, map_ok},
        {'l', {1.0, 45, 0, 0, 0, 0}, -89.999995, map_outside}, {'l', {1.0, 45, 0, 0, 0, 0}, -89.9999, map_ok},
        {'l', {1.0, -45, 0, 0, 0, 0}, 89.999995, map_outside}, {'l', {1.0, -45, 0, 0, 0, 0}, 89.9999, map_ok},
    };
    for (const edge_case& e : edges) {
        SCOPED_TRACE(testing::Message() << e.type << " " << e.p.clat << " " << e.lat);
        setup_or_fail(e.type, e.p);
        double x = 0, y = 0;
        EXPECT_EQ(cc_ll2xy(&x, &y, e.lat, 10.0), e.code);
        if (e.code == map_ok) {
            double lat = 0, lon = 0;
            ASSERT_EQ(cc_xy2ll(x, y, &lat, &lon), map_ok);
            EXPECT_NEAR(lat, e.lat, 1e-6);
        }
    }

    // A cone's sector ends n x 180 degrees of longitude either side of its
    // central meridian; the Albers pole of the cone's own hemisphere is a
    // circle about the apex, inside which no point lies.
    for (char type : {'l', 'a'}) {
        SCOPED_TRACE(type);
        setup_or_fail(type, {1.0, 40.0, 0.0, 0.0, 30.0, 50.0});
        // The window position of radius rho and cone angle th.
        const auto at = [](double rho, double th, double& x, double& y) {
            x = rho * std::sin(th) - cc.x0;
            y = rho * std::cos(th) - cc.rho0 - cc.y0;
        };
        const double end = cc.n * pi;
        double x = 0, y = 0, lat = 0, lon = 0;
        at(5000.0, end - 1e-6, x, y);
        EXPECT_EQ(cc_xy2ll(x, y, &lat, &lon), map_ok);
        EXPECT_NEAR(lon, 180.0, 1e-3);
        at(5000.0, end + 1e-6, x, y);
        EXPECT_EQ(cc_xy2ll(x, y, &lat, &lon), map_outside);
        if (type == 'a') {
            const double pole_rho = std::sqrt(cc.C - 2.0 * cc.n) / cc.n * cc.scale;
            at(pole_rho * (1 + 1e-12), 0.3, x, y);
            EXPECT_EQ(cc_xy2ll(x, y, &lat, &lon), map_ok);
            EXPECT_NEAR(lat, 90.0, 1e-3);
            at(pole_rho * (1 - 1e-6), 0.3, x, y);
            EXPECT_EQ(cc_xy2ll(x, y, &lat, &lon), map_outside);
            EXPECT_EQ(lat, 90.0);
        }
    }

    // The sinusoid's outline: inside at its back meridian, refused beyond it,
    // and at the pole only its centre line; a position no quotient can reach
    // is refused too.
    setup_or_fail('S', {1.0, 0.0, 0.0, 0.0, 0, 0});
    double x = 0, y = 0, lat = 0, lon = 0;
    ASSERT_EQ(cc_ll2xy(&x, &y, 30.0, 179.9999), map_ok);
    EXPECT_EQ(cc_xy2ll(x, y, &lat, &lon), map_ok);
    EXPECT_EQ(cc_xy2ll(x + 0.01, y, &lat, &lon), map_outside);
    const double pole_y = 240.0 - 90.0 * cc.scale;
    EXPECT_EQ(cc_xy2ll(320.0, pole_y, &lat, &lon), map_ok);
    EXPECT_EQ(lat, 90.0);
    EXPECT_EQ(cc_xy2ll(321.0, pole_y, &lat, &lon), map_outside);
    EXPECT_EQ(cc_xy2ll(1e308, pole_y, &lat, &lon), map_outside);
    EXPECT_TRUE(std::isfinite(lon));
}

TEST_F(projection, a_sweep_of_every_pixel_and_point_stays_finite)
{
    for (const setup_case& sc : cases) {
        SCOPED_TRACE(sc.label);
        setup_or_fail(sc.type, sc.p);
        // Goes past both poles and more than one turn in longitude on purpose. The codes are
        // ignored, since many of these points are rightly refused; only finiteness counts.
        for (double lat = -100; lat <= 100; lat += 2.5)
            for (double lon = -400; lon <= 400; lon += 7.3) {
                double x = 0, y = 0;
                cc_ll2xy(&x, &y, lat, lon);
                ASSERT_TRUE(std::isfinite(x) && std::isfinite(y)) << lat << " " << lon;
            }
        // Two million pixels either way, far outside the window, so that the inverse also meets
        // positions no point maps to.
        for (double y = -2e6; y <= 2e6; y += 2e4)
            for (double x = -2e6; x <= 2e6; x += 3e4) {
                double lat = 0, lon = 0;
                cc_xy2ll(x, y, &lat, &lon);
                ASSERT_TRUE(std::isfinite(lat) && std::isfinite(lon)) << x << " " << y;
            }
    }
}

// The block form hands back exactly what point-by-point conversion does,
// codes included, over the same sweep with the poles, the date line and
// values that are not finite mixed in.
TEST_F(projection, block_conversion_is_point_by_point_conversion)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> lats, lons;
    for (double lat = -100; lat <= 100; lat += 2.5)
        for (double lon = -400; lon <= 400; lon += 7.3) {
            lats.push_back(lat);
            lons.push_back(lon);
        }
    // 35 extra pairs: exact and nearly exact poles, both ends of the date line, an enormous
    // longitude and NaN in either place.
    for (double lat : {-90.0, 90.0, 89.9999999, -89.9999999, 0.0, nan, 45.0})
        for (double lon : {-180.0, 180.0, 0.0, 1e300, nan}) {
            lats.push_back(lat);
            lons.push_back(lon);
        }
    const size_t n = lats.size();
    for (const setup_case& sc : cases) {
        SCOPED_TRACE(sc.label);
        setup_or_fail(sc.type, sc.p);
        std::vector<double> x(n), y(n);
        std::vector<int16_t> codes(n);
        // The block form takes its inputs first and its outputs last, while cc_ll2xy takes the
        // outputs first. All six are plain arrays or counts of n entries, so each output must
        // already have its full size.
        cc_ll2xy_block(lats.data(), lons.data(), int32_t(n), x.data(), y.data(), codes.data());
        for (size_t i = 0; i < n; ++i) {
            double px = nan, py = nan;
            ASSERT_EQ(cc_ll2xy(&px, &py, lats[i], lons[i]), codes[i]) << lats[i] << " " << lons[i];
            // Exact comparison, so a block version that reorders the arithmetic and rounds
            // differently fails here. As NaN equals nothing, px left unwritten or a NaN in x[i]
            // fails as well.
            ASSERT_EQ(px, x[i]) << lats[i] << " " << lons[i];
            ASSERT_EQ(py, y[i]) << lats[i] << " " << lons[i];
        }
    }
}

}  // namespace
