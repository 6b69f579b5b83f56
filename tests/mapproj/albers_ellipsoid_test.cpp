// The ellipsoidal Albers projection: table, set-up, the published worked
// example, round trips in both hemispheres, the iterative inverse and its
// refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "mapproj/mapproj.h"

namespace {

class albers : public ::testing::Test {
protected:
    void SetUp() override { reset_mapproj_state(); }
};

// The textbook example on Clarke 1866: origin 23 N, parallels 29.5 and 45.5,
// central meridian 96 W.
void setup_example() { albers_setup(7, 23.0, 29.5, 45.5, -96.0); }

TEST_F(albers, ellipsoid_table_rows)
{
    struct row {
        int index;
        const char* name;
        int year;
        double a, b;
        const char* where;
    };
    const std::vector<row> rows = {
        {0, "GRS 80", 1980, 6378137.0, 6356752.3, "Newly adopted"},
        {4, "International", 1924, 6378388.0, 6356911.9, "Remainer of the World"},
        {7, "Clarke", 1866, 6378206.4, 6356583.8, "North America; Philippines"},
        {9, "Everest", 1830, 6377276.3, 6356075.4, "India;Burma;Pak.;Afgan.;Thailand;etc."},
    };
    for (const row& r : rows) {
        const ellipsoid& e = ellipsoid_table[r.index];
        EXPECT_STREQ(e.name, r.name);
        EXPECT_EQ(e.year, r.year);
        EXPECT_EQ(e.a, r.a);
        EXPECT_EQ(e.b, r.b);
        EXPECT_STREQ(e.where, r.where);
    }
    setup_example();
    const double e2 = 1.0 - 6356583.8 * 6356583.8 / (6378206.4 * 6378206.4);
    EXPECT_DOUBLE_EQ(albers_constants.e2, e2);
    EXPECT_DOUBLE_EQ(albers_constants.e, std::sqrt(e2));
    EXPECT_EQ(albers_constants.a, 6378206.4);
    EXPECT_DOUBLE_EQ(albers_constants.lat0, 23.0 * 0.01745329251);
}

TEST_F(albers, worked_example_both_ways)
{
    setup_example();
    EXPECT_NEAR(albers_constants.n, 0.6029035, 5e-8);
    EXPECT_NEAR(albers_constants.C, 1.3491594, 5e-8);
    double x = 0, y = 0;
    ASSERT_EQ(albers_ll2xy(&x, &y, 35.0, -75.0), albers_ok);
    EXPECT_NEAR(x, 1885472.7258, 0.05);
    EXPECT_NEAR(y, 1535925.0050, 0.05);
    double lat = 0, lon = 0;
    ASSERT_EQ(albers_xy2ll(1885472.7258, 1535925.0050, &lat, &lon), albers_ok);
    EXPECT_NEAR(lat, 35.0, 1e-8);
    EXPECT_NEAR(lon, -75.0, 1e-8);
}

TEST_F(albers, origin_maps_to_zero_and_back)
{
    setup_example();
    double x = 1, y = 1;
    ASSERT_EQ(albers_ll2xy(&x, &y, 23.0, -96.0), albers_ok);
    EXPECT_NEAR(x, 0.0, 1e-6);
    EXPECT_NEAR(y, 0.0, 1e-6);
    double lat = 0, lon = 0;
    ASSERT_EQ(albers_xy2ll(0.0, 0.0, &lat, &lon), albers_ok);
    EXPECT_NEAR(lat, 23.0, 1e-9);
    EXPECT_NEAR(lon, -96.0, 1e-9);

    // 40 N 100 W: west of the central meridian, north of the origin.
    ASSERT_EQ(albers_ll2xy(&x, &y, 40.0, -100.0), albers_ok);
    EXPECT_LT(x, 0);
    EXPECT_GT(y, 0);
    ASSERT_EQ(albers_xy2ll(x, y, &lat, &lon), albers_ok);
    EXPECT_NEAR((lat - 40.0) * 111000.0, 0.0, 0.01);  // within a centimetre
    EXPECT_NEAR((lon + 100.0) * 85000.0, 0.0, 0.01);
}

// Set-ups over both hemispheres, several ellipsoids and the special cones.
struct albers_set {
    int16_t row;
    double lat0, lat1, lat2, lon0;
};
const std::vector<albers_set> albers_sets = {
    {7, 23.0, 29.5, 45.5, -96.0},    {0, 50.0, 40.0, 60.0, 10.0},
    {2, -24.0, -18.0, -36.0, 132.0},  // southern: a negative cone constant
    {9, 15.0, 30.0, 30.0, 80.0},      // one standard parallel
    {3, 0.0, 10.0, -10.0, 0.0},       // symmetric: the cylindrical limit
};

TEST_F(albers, round_trips_over_both_hemispheres_and_every_ellipsoid)
{
    const std::vector<albers_set>& sets = albers_sets;
    for (const albers_set& s : sets) {
        SCOPED_TRACE(testing::Message() << "row " << s.row << " lat0 " << s.lat0);
        albers_setup(s.row, s.lat0, s.lat1, s.lat2, s.lon0);
        for (double lat = -89.5; lat <= 89.5; lat += 4.5) {
            for (double dl = -170; dl <= 170; dl += 17) {
                double x = 0, y = 0, blat = 0, blon = 0;
                ASSERT_EQ(albers_ll2xy(&x, &y, lat, s.lon0 + dl), albers_ok);
                ASSERT_TRUE(std::isfinite(x) && std::isfinite(y));
                ASSERT_EQ(albers_xy2ll(x, y, &blat, &blon), albers_ok) << lat << " " << dl;
                // In the map, which is what pixels measure, the inverse is
                // good to 2 cm everywhere (the flat cone's huge
                // radius leaves it 5 cm). On the ground: the
                // iteration stops at a change of 3e-5 rad, below a
                // centimetre up to 60 degrees; nearer the poles a cone packs
                // kilometres of meridian into centimetres of map.
                double x2 = 0, y2 = 0;
                ASSERT_EQ(albers_ll2xy(&x2, &y2, blat, blon), albers_ok);
                EXPECT_NEAR(std::hypot(x2 - x, y2 - y), 0.0, s.lat1 == -s.lat2 ? 0.05 : 0.02) << lat << " " << dl;
                if (std::fabs(lat) <= 60 && s.lat1 != -s.lat2) {
                    EXPECT_NEAR((blat - lat) * 111000.0, 0.0, 0.01) << lat << " " << dl;
                    EXPECT_NEAR((blon - s.lon0 - dl) * 111000.0 * std::cos(lat * 0.0174533), 0.0, 0.01)
                        << lat << " " << dl;
                }
            }
        }
    }
}

TEST_F(albers, equal_parallels_use_their_sine)
{
    albers_setup(0, 20.0, 30.0, 30.0, 0.0);
    EXPECT_DOUBLE_EQ(albers_constants.n, std::sin(30.0 * 0.01745329251));
}

TEST_F(albers, poles_and_refusals)
{
    setup_example();
    const albers_record& r = albers_constants;
    // The north pole is a point: at every longitude it lies at the pole's
    // radius from the apex (0, rho0), on the bearing n (lon - lon0).
    const double e = std::sqrt(1.0 - 6356583.8 * 6356583.8 / (6378206.4 * 6378206.4));
    const double qp = 1.0 - (1.0 - e * e) / (2.0 * e) * std::log((1.0 - e) / (1.0 + e));
    const double rho_north = 6378206.4 * std::sqrt(r.C - r.n * qp) / r.n;
    for (double lon : {-96.0, 0.0, 84.0}) {
        double x = 0, y = 0;
        ASSERT_EQ(albers_ll2xy(&x, &y, 90.0, lon), albers_ok) << lon;
        const double theta = r.n * (lon + 96.0) * 0.01745329251;
        EXPECT_NEAR(x, rho_north * std::sin(theta), 1e-3) << lon;
        EXPECT_NEAR(y, r.rho0 - rho_north * std::cos(theta), 1e-3) << lon;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double refused[][2] = {{90.000001, 0.0}, {-90.000001, 0.0}, {nan, 0.0}, {40.0, nan}};
    for (const auto& ll : refused) {
        double x = 123, y = 123;
        EXPECT_EQ(albers_ll2xy(&x, &y, ll[0], ll[1]), albers_refused) << ll[0] << " " << ll[1];
        EXPECT_EQ(x, 123);  // outputs untouched
        EXPECT_EQ(y, 123);
    }

    // The pole's own position: q reaches the pole value; no iteration.
    const double rho_pole = r.a * std::sqrt(r.C - r.n * r.qp) / r.n;
    double lat = 0, lon = 0;
    ASSERT_EQ(albers_xy2ll(0.0, r.rho0 - rho_pole, &lat, &lon), albers_ok);
    EXPECT_NEAR(lat, 90.0, 1e-7);
    EXPECT_LE(lat, 90.0);
    // Just off the pole the iteration stays finite, below 90 and true to
    // the map.
    double last = 90.0;
    for (double off : {1e-4, 1e-2, 1.0, 100.0, 1e4}) {
        const double py = r.rho0 - rho_pole - off;
        ASSERT_EQ(albers_xy2ll(0.0, py, &lat, &lon), albers_ok) << off;
        EXPECT_TRUE(std::isfinite(lat) && lat < last) << off << " " << lat;
        last = lat;
        double x = 0, y = 0;
        ASSERT_EQ(albers_ll2xy(&x, &y, lat, lon), albers_ok);
        EXPECT_NEAR(y, py, 0.02) << off;
    }
    // The south pole of this cone is a circle; positions past it are refused.
    const double past[][2] = {{0.0, -3.0e7}, {0.0, 3.0e7}, {std::numeric_limits<double>::infinity(), 0.0}};
    for (const auto& xy : past) {
        lat = lon = 7;
        EXPECT_EQ(albers_xy2ll(xy[0], xy[1], &lat, &lon), albers_refused) << xy[0] << " " << xy[1];
        EXPECT_EQ(lat, 7);
        EXPECT_EQ(lon, 7);
    }
}

TEST_F(albers, longitudes_are_not_folded)
{
    setup_example();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_EQ(albers_ll2xy(&x1, &y1, 40.0, -96.0), albers_ok);
    ASSERT_EQ(albers_ll2xy(&x2, &y2, 40.0, 264.0), albers_ok);
    EXPECT_NEAR(x1, 0.0, 1e-6);
    // A full turn east of the central meridian turns the cone by n x 360
    // degrees: the same radius from the apex, on another bearing.
    const double rho0 = albers_constants.rho0;
    EXPECT_NEAR(std::hypot(x2, rho0 - y2), rho0 - y1, 1e-6);
    EXPECT_NEAR(std::atan2(x2, rho0 - y2), albers_constants.n * 6.283185307 - 6.283185307, 1e-6);
    EXPECT_GT(std::fabs(x2 - x1), 1000.0);
}

// The image of either pole converts back to that pole, though rounding puts
// its q a few units of the last place either side of the pole value.
TEST_F(albers, pole_images_convert_back)
{
    std::vector<albers_set> sets = albers_sets;
    sets.push_back({0, 0.0, 1.0, 2.0, 0.0});  // a nearly flat cone
    for (const albers_set& s : sets) {
        albers_setup(s.row, s.lat0, s.lat1, s.lat2, s.lon0);
        for (double pole : {90.0, -90.0}) {
            for (double dl = -180.0; dl <= 180.0; dl += 7.3) {
                double x = 0, y = 0, lat = 0, lon = 0;
                ASSERT_EQ(albers_ll2xy(&x, &y, pole, s.lon0 + dl), albers_ok);
                ASSERT_EQ(albers_xy2ll(x, y, &lat, &lon), albers_ok)
                    << "row " << s.row << " lat0 " << s.lat0 << " pole " << pole << " dl " << dl;
                EXPECT_NEAR(lat, pole, 1e-7) << "row " << s.row << " dl " << dl;
            }
        }
    }
}

TEST_F(albers, no_set_up_and_bad_set_ups_are_refused)
{
    double x = 5, y = 5, lat = 5, lon = 5;
    EXPECT_EQ(albers_ll2xy(&x, &y, 40.0, -100.0), albers_not_set);
    EXPECT_EQ(albers_xy2ll(0, 0, &lat, &lon), albers_not_set);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(lat, 5);
    albers_setup(10, 23.0, 29.5, 45.5, -96.0);
    albers_setup(-1, 23.0, 29.5, 45.5, -96.0);
    albers_setup(7, std::numeric_limits<double>::quiet_NaN(), 29.5, 45.5, -96.0);
    EXPECT_EQ(albers_constants.a, 0.0);
    // Parallels symmetric about the equator: finite and invertible.
    albers_setup(0, 0.0, 20.0, -20.0, 0.0);
    EXPECT_TRUE(std::isfinite(albers_constants.n) && albers_constants.n != 0);
    EXPECT_TRUE(std::isfinite(albers_constants.rho0));
    ASSERT_EQ(albers_ll2xy(&x, &y, 10.0, 5.0), albers_ok);
    ASSERT_EQ(albers_xy2ll(x, y, &lat, &lon), albers_ok);
    EXPECT_NEAR(lat, 10.0, 1e-6);
    EXPECT_NEAR(lon, 5.0, 1e-6);
}

}  // namespace
