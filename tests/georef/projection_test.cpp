// The sixteen projections: published values, geometry of the azimuthal
// family, round trips, domain limits and the set-up of the constants.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "georef/projection.h"

using namespace georef;

namespace {

constexpr double k = deg_to_rad;

// A record holding the typed values (degrees) in the dialogue's fields.
projection_constants typed(char key, double R, const std::vector<double>& v)
{
    projection_constants c;
    c.proj = key;
    c.R = R;
    auto at = [&](size_t i) { return i < v.size() ? v[i] : 0.0; };
    switch (key) {
    case 'm': c.lon[0] = at(0); break;
    case 'u':
        c.lat[0] = at(0);
        c.lon[0] = at(1);
        break;
    case 'o':
        c.lat[1] = at(0);
        c.lon[1] = at(1);
        c.lat[2] = at(2);
        c.lon[2] = at(3);
        break;
    case 'p':
        c.lat[0] = at(0);
        c.lon[0] = at(1);
        break;
    case 'a':
    case 'l':
        c.lat[0] = at(0);
        c.lon[0] = at(1);
        c.lat[1] = at(2);
        c.lat[2] = at(3);
        break;
    case 's':
        c.lat[1] = at(0);
        c.lon[0] = at(1);
        c.k0 = at(2);
        break;
    case 'V':
        c.lat[1] = at(0);
        c.lon[0] = at(1);
        c.h = at(2);
        break;
    case 'P':
        c.lat[1] = at(0);
        c.lon[0] = at(1);
        c.h = at(2);
        c.gamma = at(3);
        c.omega = at(4);
        break;
    case 'S': c.lon[0] = at(0); break;
    case 'y':
        c.lon[0] = at(0);
        c.lat[0] = at(1);
        break;
    default:
        c.lat[1] = at(0);
        c.lon[0] = at(1);
        break;
    }
    return c;
}

// A record as the dialogue leaves it for the typed values (degrees).
projection_constants set_up(char key, double R, std::vector<double> v)
{
    projection_constants c = typed(key, R, v);
    double R0 = c.R;
    setup_result r = derive_constants(c);
    EXPECT_GE(r.index, 0) << key << (r.reason ? r.reason : "");
    // The radius is a free scale: put back the one asked for (the
    // stereographic's scale factor and the view height stay as derived).
    if (key != 's') c.R = R0;
    return c;
}

}  // namespace

// Published worked examples for the sphere (radius 1 or 3); the degree factor
// of these projections differs from pi/180 by 1e-10, far below the tolerance.
TEST(projection_forward, published_examples)
{
    struct example {
        char key;
        double R;
        std::vector<double> params;
        double lat, lon, x, y;
        double k0;  // 0: as set up
    };
    const example examples[] = {
        {'m', 1, {-180}, 35, -75, 1.8325957, 0.6528366, 0},
        {'u', 1, {0, -75}, 40.5, -73.5, 0.0199077, 0.7070276, 1.0},
        {'a', 1, {23, -96, 29.5, 45.5}, 35, -75, 0.2952720, 0.2416774, 0},
        {'l', 1, {23, -96, 33, 45}, 35, -75, 0.2966785, 0.2462112, 0},
        {'t', 1, {40, -100}, 30, -110, -0.1503837, -0.1651911, 0},
        {'s', 1, {40, -100, 1}, 30, -75, 0.3807224, -0.1263802, 0},
        {'L', 3, {40, -100}, -20, 100, -4.2339303, 4.0257775, 0},
        {'z', 3, {40, -100}, -20, 100, -5.8311398, 5.5444634, 0},
        {'y', 1, {-96, 30}, 40, -75, 0.2781798, 0.2074541, 0},
    };
    for (const auto& e : examples) {
        projection_constants c = set_up(e.key, e.R, e.params);
        if (e.k0 != 0) c.k0 = e.k0;
        if (e.key == 'l') {
            // The conformal conic's set-up works the cone radius of the origin
            // out for the earth radius in km; the published example is for R = 1.
            c.rho0 /= earth_radius_km;
        }
        double x = 0, y = 0;
        ASSERT_EQ(ll2xy(e.lat, e.lon, x, y, c), projection_index(e.key)) << e.key;
        EXPECT_NEAR(x, e.x, 2e-7) << e.key;
        EXPECT_NEAR(y, e.y, 2e-7) << e.key;
    }
}

TEST(projection_set_up, derived_constants)
{
    // Albers in the south: parallels mirrored, the origin's sign kept.
    projection_constants a = set_up('a', earth_radius_km, {-30, 140, -20, -40});
    EXPECT_DOUBLE_EQ(a.lat[1], 20);
    EXPECT_DOUBLE_EQ(a.lat[2], 40);
    EXPECT_DOUBLE_EQ(a.lat[0], -30);
    EXPECT_NEAR(a.n, 0.49240, 1e-5);
    EXPECT_NEAR(a.C, 1.21985, 1e-5);
    EXPECT_NEAR(a.rho0 / earth_radius_km, 2.6574, 1e-4);

    EXPECT_NEAR(set_up('l', 1, {23, -96, 33, 45}).n, 0.630478, 1e-6);
    EXPECT_NEAR(set_up('l', 1, {10, 0, 40, 40}).n, std::sin(40 * k), 1e-12);

    projection_constants o = set_up('o', 1, {40, -100, 50, -80});
    EXPECT_NEAR(o.lat[3] / k, -34.645, 1e-3);
    EXPECT_NEAR(o.lon[3] / k, -45.439, 1e-3);
    EXPECT_NEAR(o.lon[0] / k, 44.561, 1e-3);
    EXPECT_DOUBLE_EQ(o.k0, 0.9996);

    projection_constants v;
    v.proj = 'V';
    v.R = earth_radius_km;
    v.h = 35786;
    ASSERT_EQ(derive_constants(v).index, 10);
    EXPECT_NEAR(v.P, 6.61997, 1e-5);

    projection_constants s;
    s.proj = 's';
    s.R = earth_radius_km;
    s.k0 = 0.994;
    ASSERT_EQ(derive_constants(s).index, 8);
    EXPECT_DOUBLE_EQ(s.R, earth_radius_km * 0.994);

    projection_constants p;
    p.proj = 'p';
    p.lat[0] = 90;
    EXPECT_EQ(derive_constants(p).index, -1);
    p.lat[0] = 89.999;
    EXPECT_EQ(derive_constants(p).index, 3);
    EXPECT_DOUBLE_EQ(p.lat_factor, 0.01745329277777778);
    EXPECT_DOUBLE_EQ(p.lon_factor, std::cos(89.999 * k) * 0.01745329277777778);

    // The unused set-up without dialogue: R is the size of one map unit.
    projection_constants w;
    w.proj = 'S';
    w.R = 0.5;
    w.lon[0] = 10;
    EXPECT_EQ(set_projection_constants(&w), 14);
    EXPECT_DOUBLE_EQ(w.R, earth_radius_km / 0.5);
    EXPECT_DOUBLE_EQ(w.lon[0], 10 * k);
    w.R = -1;
    EXPECT_EQ(set_projection_constants(&w), -1);

    // Without the dialogue the oblique pole's latitude is the two-argument
    // arc tangent: the dialogue's for a first point north of the equator,
    // the opposite pole for one south of it.
    for (double first_lat : {40.0, -40.0}) {
        projection_constants dialogue = set_up('o', 1, {first_lat, 100, first_lat + 10, 120});
        projection_constants q;
        q.proj = 'o';
        q.R = 1;
        q.lat[1] = first_lat;
        q.lon[1] = 100;
        q.lat[2] = first_lat + 10;
        q.lon[2] = 120;
        ASSERT_EQ(set_projection_constants(&q), 2);
        double expect = dialogue.lat[3];
        if (first_lat < 0) expect += expect < 0 ? std::acos(-1.0) : -std::acos(-1.0);
        EXPECT_NEAR(q.lat[3], expect, 1e-12) << first_lat;
        EXPECT_DOUBLE_EQ(q.lon[0], dialogue.lon[0]);
    }
}

// Set-up values that would make a constant infinite or undefined are refused.
TEST(projection_set_up, refuses_singular_constants)
{
    struct refused {
        char key;
        std::vector<double> params;
    };
    const refused cases[] = {
        {'o', {0, -100, 50, -80}},    // first point on the equator
        {'o', {40, -100, 40, -100}},  // identical points
        {'o', {40, -100, -40, 80}},   // antipodal points
        {'V', {40, -100, 0}},         // height 0
        {'V', {40, -100, -10}},       // below the surface
        {'P', {40, -100, 0, 0, 0}},
        {'b', {0, 10}},           // Bonne on the equator
        {'a', {10, 0, 20, -20}},  // parallels symmetric about the equator
        {'l', {10, 0, 20, -20}},
        {'l', {0, 0, 33, 45}},  // conformal conic origin on the equator
        {'p', {-90, 0}},
    };
    for (const auto& rc : cases) {
        projection_constants c = typed(rc.key, earth_radius_km, rc.params);
        setup_result r = derive_constants(c);
        EXPECT_EQ(r.index, -1) << rc.key << " " << ::testing::PrintToString(rc.params);
        EXPECT_NE(r.reason, nullptr);
    }
}

// The azimuthal and perspective projections against their geometric
// construction in space: the direction of the map point is the direction of
// the point seen from the centre, and its distance the projection's radial
// law of the angular distance c (the perspective ones by ray intersection).
TEST(projection_forward, azimuthal_geometry)
{
    const double R = 2.5, lat1 = 35, lon1 = 20;
    const double P = 3.0;
    const double p1 = lat1 * k, l1 = lon1 * k;
    const double C[3] = {std::cos(p1) * std::cos(l1), std::cos(p1) * std::sin(l1), std::sin(p1)};
    const double E[3] = {-std::sin(l1), std::cos(l1), 0};
    const double N[3] = {-std::sin(p1) * std::cos(l1), -std::sin(p1) * std::sin(l1), std::cos(p1)};
    auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const char keys[] = {'t', 's', 'g', 'V', 'L', 'z'};
    for (char key : keys) {
        projection_constants c = key == 's'   ? set_up('s', R, {lat1, lon1, 1})
                                 : key == 'V' ? set_up('V', R, {lat1, lon1, (P - 1) * R})
                                              : set_up(key, R, {lat1, lon1});
        for (double lat = -30; lat <= 80; lat += 22)
            for (double lon = -10; lon <= 60; lon += 14) {
                double Q[3] = {std::cos(lat * k) * std::cos(lon * k), std::cos(lat * k) * std::sin(lon * k),
                               std::sin(lat * k)};
                double cosc = dot(Q, C), cang = std::acos(cosc);
                double qe = dot(Q, E), qn = dot(Q, N);
                double dir = std::hypot(qe, qn);
                double rho = 0;
                switch (key) {
                case 't': rho = R * std::sin(cang); break;
                case 's': rho = 2 * R * std::tan(cang / 2); break;
                case 'g': rho = R * std::tan(cang); break;
                case 'V': rho = R * (P - 1) * std::sin(cang) / (P - cosc); break;
                case 'L': rho = 2 * R * std::sin(cang / 2); break;
                case 'z': rho = R * cang; break;
                }
                double x = 0, y = 0;
                int16_t res = ll2xy(lat, lon, x, y, c);
                bool visible = key == 'g' ? cosc > 0.00001 : key == 'V' ? cosc >= 1 / P : key == 't' ? cosc > 0 : true;
                if (!visible) {
                    EXPECT_LT(res, 0) << key << " " << lat << " " << lon;
                    continue;
                }
                ASSERT_EQ(res, projection_index(key)) << key << " " << lat << " " << lon;
                EXPECT_NEAR(x, rho * qe / dir, 1e-7 * R) << key << " " << lat << " " << lon;
                EXPECT_NEAR(y, rho * qn / dir, 1e-7 * R) << key << " " << lat << " " << lon;
            }
    }
}

TEST(projection_forward, gnomonic_maps_great_circles_to_lines)
{
    projection_constants c = set_up('g', 1, {50, 10});
    // Points along the great circle through (40, 0) and (60, 30).
    auto unit = [](double lat, double lon, double* v) {
        v[0] = std::cos(lat * k) * std::cos(lon * k);
        v[1] = std::cos(lat * k) * std::sin(lon * k);
        v[2] = std::sin(lat * k);
    };
    double a[3], b[3];
    unit(40, 0, a);
    unit(60, 30, b);
    std::vector<std::pair<double, double>> pts;
    for (double t = -0.5; t <= 1.5; t += 0.25) {
        double v[3];
        for (int i = 0; i < 3; ++i) v[i] = (1 - t) * a[i] + t * b[i];
        double lat = std::atan2(v[2], std::hypot(v[0], v[1])) / k, lon = std::atan2(v[1], v[0]) / k;
        double x, y;
        ASSERT_EQ(ll2xy(lat, lon, x, y, c), 9);
        pts.push_back({x, y});
    }
    for (size_t i = 2; i < pts.size(); ++i) {
        double cross = (pts[1].first - pts[0].first) * (pts[i].second - pts[0].second) -
                       (pts[1].second - pts[0].second) * (pts[i].first - pts[0].first);
        EXPECT_NEAR(cross, 0, 1e-9);
    }
}

// Values and codes that the projections' own definitions fix.
TEST(projection_forward, special_points_and_codes)
{
    double x = 7, y = 7;
    projection_constants m = set_up('m', 1, {10});
    projection_constants zero = m;
    zero.R = 0;
    EXPECT_EQ(ll2xy(0, 0, x, y, zero), -99);
    EXPECT_EQ(xy2ll(0, 0, x, y, zero), -99);
    EXPECT_EQ(ll2xy(90.0001, 0, x, y, m), -1);
    EXPECT_EQ(ll2xy(90, 0, x, y, m), -100);
    projection_constants bad = m;
    bad.proj = 'M';
    EXPECT_EQ(ll2xy(0, 0, x, y, bad), -1);
    EXPECT_EQ(xy2ll(0, 0, x, y, bad), -1);
    EXPECT_EQ(x, 7);

    ASSERT_EQ(ll2xy(45, 11, x, y, m), 0);
    EXPECT_NEAR(x, 0.01745329251, 1e-15);
    EXPECT_NEAR(y, std::log(std::tan(67.5 * k)), 1e-15);
    double lat, lon;
    ASSERT_EQ(xy2ll(x, y, lat, lon, m), 0);
    EXPECT_NEAR(lat, 44.999999897, 1e-9);
    EXPECT_NEAR(lon, 11, 1e-12);

    projection_constants u = set_up('u', 1, {0, 0});
    x = y = 7;
    EXPECT_EQ(ll2xy(10, 90, x, y, u), -101);
    EXPECT_EQ(ll2xy(10, -95, x, y, u), -101);
    EXPECT_EQ(x, 7);

    projection_constants t = set_up('t', 1, {0, 0});
    EXPECT_EQ(ll2xy(0, 90, x, y, t), 7);
    EXPECT_EQ(ll2xy(0, 120, x, y, t), -7);
    EXPECT_NEAR(x, std::sin(120 * k), 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);

    projection_constants s = set_up('s', 1, {40, -100, 1});
    EXPECT_EQ(ll2xy(-39, 80, x, y, s), 8);
    EXPECT_EQ(ll2xy(-40, 80, x, y, s), -108);
    projection_constants g = set_up('g', 1, {0, 0});
    EXPECT_EQ(ll2xy(0, 89.999, x, y, g), 9);
    EXPECT_EQ(ll2xy(0, 89.9995, x, y, g), -109);
    projection_constants v = set_up('V', 1, {0, 0, 1});  // P = 2
    EXPECT_EQ(ll2xy(0, 59.9, x, y, v), 10);
    EXPECT_EQ(ll2xy(0, 60.1, x, y, v), -110);
    projection_constants L = set_up('L', 1, {40, -100});
    EXPECT_EQ(ll2xy(-40, 80, x, y, L), -12);
    projection_constants z = set_up('z', 1, {40, -100});
    EXPECT_EQ(ll2xy(-40, 80, x, y, z), -113);
    EXPECT_EQ(ll2xy(40, -100, x, y, z), 13);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    projection_constants b = set_up('b', 1, {40, 10});
    ASSERT_EQ(ll2xy(40, 10, x, y, b), 6);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);

    projection_constants p = set_up('p', 2, {20, 30});
    ASSERT_EQ(ll2xy(21, 30, x, y, p), 3);
    EXPECT_NEAR(y, p.lat_factor * 2, 1e-15);

    projection_constants sin_ = set_up('S', 1, {10});
    ASSERT_EQ(xy2ll(0.3, 0, lat, lon, sin_), 14);
    EXPECT_EQ(lat, 0);
    EXPECT_NEAR(lon, 0.3 / k + 10, 1e-9);

    projection_constants y_ = set_up('y', 1, {-96, 30});
    ASSERT_EQ(ll2xy(0, -90, x, y, y_), 15);
    EXPECT_DOUBLE_EQ(y, -30 * k);
    ASSERT_EQ(xy2ll(x, y, lat, lon, y_), 15);
    EXPECT_EQ(lat, 0);
    EXPECT_NEAR(lon, -90, 1e-9);
}

// Every projection's centre or origin, the point tested, forward and back.
TEST(projection_round_trip, every_projection)
{
    struct trip {
        char key;
        std::vector<double> params;
        double lat0, lon0;  // a point near which the grid lies
        double span;        // half width of the grid, degrees
    };
    const trip trips[] = {
        {'m', {10}, 20, 15, 50},
        {'u', {30, -75}, 35, -70, 40},
        {'o', {40, -100, 50, -80}, 45, -90, 30},
        {'o', {-40, 100, -20, 150}, -30, 125, 30},  // first point south of the equator
        {'p', {45, 5}, 45, 5, 40},
        {'a', {23, -96, 29.5, 45.5}, 35, -96, 40},
        {'a', {-30, 140, -20, -40}, -30, 140, 40},
        {'l', {23, -96, 33, 45}, 35, -96, 40},
        {'l', {-30, 140, -20, -40}, -30, 140, 40},
        {'b', {40, 10}, 30, 10, 50},
        {'b', {-40, 10}, -30, 10, 50},  // southern standard parallel
        {'t', {40, -100}, 40, -100, 60},
        {'s', {-60, 30, 0.994}, -60, 30, 80},
        {'g', {40, -100}, 40, -100, 60},
        {'V', {40, -100, 35786}, 40, -100, 60},
        {'P', {40, -100, 2000, 210, 30}, 40, -100, 12},
        {'L', {90, 0}, 60, 0, 30},
        {'z', {-90, 45}, -50, 45, 39},
        {'S', {-20}, 10, -20, 70},
        {'y', {-96, 30}, 30, -96, 40},
        {'y', {20, -25}, -25, 20, 40},
    };
    for (const auto& tr : trips) {
        projection_constants c = set_up(tr.key, earth_radius_km, tr.params);
        int index = projection_index(tr.key);
        int tested = 0;
        for (double dlat = -tr.span; dlat <= tr.span; dlat += tr.span / 5)
            for (double dlon = -tr.span; dlon <= tr.span; dlon += tr.span / 5) {
                double lat = tr.lat0 + dlat, lon = tr.lon0 + dlon;
                if (lat > 89.9 || lat < -89.9) continue;
                double x, y, lat2 = 1e9, lon2 = 1e9;
                if (ll2xy(lat, lon, x, y, c) != index) continue;
                ++tested;
                ASSERT_EQ(xy2ll(x, y, lat2, lon2, c), index) << tr.key << " " << lat << " " << lon;
                EXPECT_NEAR(lat2, lat, 1e-6) << tr.key << " " << lat << " " << lon;
                double dl = std::remainder(lon2 - lon, 360.0);
                EXPECT_NEAR(dl * std::cos(lat * k), 0, 1e-6) << tr.key << " " << lat << " " << lon;
            }
        EXPECT_GT(tested, 40) << tr.key;
    }
}

// Map positions outside a projection's domain give a negative code and leave
// the outputs alone; no inverse ever hands out a value that is not a number.
TEST(projection_inverse, outside_the_domain)
{
    struct outside {
        char key;
        std::vector<double> params;
        double x, y;  // in radii
    };
    const outside cases[] = {
        {'t', {40, -100}, 1.01, 0},
        {'L', {40, -100}, 0, 2.01},
        {'V', {40, -100, 6367.65}, 0.9, 0},  // P = 2: horizon at 0.577
        {'P', {40, -100, 6367.65, 0, 0}, 0.9, 0},
        {'a', {23, -96, 29.5, 45.5}, 0, -5},
        {'S', {0}, 0, 1.6},
        {'p', {0, 0}, 0, 2},
        {'y', {0, 0}, 3, 0.3},
    };
    for (const auto& oc : cases) {
        projection_constants c = set_up(oc.key, earth_radius_km, oc.params);
        double lat = 1234, lon = 1234;
        int16_t r = xy2ll(oc.x * c.R, oc.y * c.R, lat, lon, c);
        EXPECT_LT(r, 0) << oc.key;
        EXPECT_EQ(lat, 1234) << oc.key;
    }
    // A sweep over a wide square for every projection.
    const char keys[] = "muopalbtsgVPLzSy";
    for (int i = 0; i < 16; ++i) {
        char key = keys[i];
        std::vector<double> params = {30, 10, 20, 40, 15};
        if (key == 'o') params = {40, -100, 50, -80};
        if (key == 's') params = {30, 10, 1};
        if (key == 'V' || key == 'P') params = {30, 10, 3000, 45, 40};
        projection_constants c = set_up(key, 1, params);
        for (double x = -12; x <= 12; x += 0.37)
            for (double y = -12; y <= 12; y += 0.41) {
                double lat = 0, lon = 0;
                int16_t r = xy2ll(x, y, lat, lon, c);
                if (r < 0) continue;
                EXPECT_TRUE(std::isfinite(lat) && std::isfinite(lon)) << key << " " << x << " " << y;
                EXPECT_LE(std::fabs(lat), 90.0 + 1e-7) << key << " " << x << " " << y;
            }
        double lat = 0, lon = 0;
        if (xy2ll(1e308, -1e308, lat, lon, c) >= 0) { EXPECT_TRUE(std::isfinite(lat) && std::isfinite(lon)) << key; }
        EXPECT_LT(xy2ll(NAN, 0, lat, lon, c), 0) << key;
    }
}

TEST(projection_inverse, polyconic_stops_when_it_cannot_converge)
{
    projection_constants c = set_up('y', 1, {0, 0});
    int refused = 0;
    for (double x = -40; x <= 40; x += 0.9)
        for (double y = -40; y <= 40; y += 1.1) {
            double lat = 0, lon = 0;
            if (xy2ll(x, y, lat, lon, c) < 0) ++refused;
        }
    EXPECT_GT(refused, 0);
}

// The tilted perspective refuses points at or beyond the vanishing line of
// its image plane; with no tilt and no turn it is the vertical perspective.
TEST(projection_forward, tilted_perspective)
{
    projection_constants v = set_up('V', earth_radius_km, {40, -100, 2000});
    projection_constants p = set_up('P', earth_radius_km, {40, -100, 2000, 0, 0});
    double xv, yv, xp, yp;
    ASSERT_EQ(ll2xy(45, -95, xv, yv, v), 10);
    ASSERT_EQ(ll2xy(45, -95, xp, yp, p), 11);
    EXPECT_NEAR(xv, xp, 1e-9);
    EXPECT_NEAR(yv, yp, 1e-9);

    projection_constants east = set_up('P', earth_radius_km, {0, 0, 2000, 90, 0});
    ASSERT_EQ(ll2xy(0, 5, xp, yp, east), 11);
    EXPECT_NEAR(xp, 0, 1e-9 * earth_radius_km);
    EXPECT_GT(yp, 0);

    // Tilted 80 degrees up from straight down: points a few degrees to the
    // south lie beyond the vanishing line.
    projection_constants tilt = set_up('P', earth_radius_km, {0, 0, 2000, 0, 80});
    int refused = 0;
    for (double lat = -40; lat <= 0; lat += 1) {
        double x = 0, y = 0;
        int16_t r = ll2xy(lat, 0, x, y, tilt);
        if (r == err_tilt_vanishing) ++refused;
        if (r >= 0) { EXPECT_TRUE(std::isfinite(y)); }
    }
    EXPECT_GT(refused, 0);
}

// Along a great circle from the centre out to the horizon (or, tilted, to
// the vanishing line), every point the forward accepts comes back from the
// inverse, and the map distance from the centre grows without a jump: the
// far steps near the limits meet the near ones.
TEST(projection_round_trip, azimuthal_out_to_the_limits)
{
    struct ray {
        char key;
        std::vector<double> params;
        double azimuth;  // direction from the centre, degrees from north
    };
    const ray rays[] = {
        {'t', {40, -100}, 35},
        {'V', {40, -100, 35786}, 200},
        {'V', {-60, 30, 300}, 80},
        {'P', {40, -100, 3000, 30, 60}, 180},
        {'P', {0, 0, 2000, 0, 80}, 190},
        {'z', {-50, 45}, 300},
    };
    for (const auto& ry : rays) {
        projection_constants c = set_up(ry.key, earth_radius_km, ry.params);
        int index = projection_index(ry.key);
        double p1 = ry.params[0] * k, az = ry.azimuth * k;
        double last = -1;
        int tested = 0;
        for (double d = 0.05; d < 179.9; d += 0.05) {
            double dk = d * k;
            double lat = std::asin(std::sin(p1) * std::cos(dk) + std::cos(p1) * std::sin(dk) * std::cos(az)) / k;
            double lon = ry.params[1] + std::atan2(std::sin(az) * std::sin(dk) * std::cos(p1),
                                                   std::cos(dk) - std::sin(p1) * std::sin(lat * k)) / k;
            double x, y, lat2 = 1e9, lon2 = 1e9;
            if (ll2xy(lat, lon, x, y, c) != index) break;
            ++tested;
            double dist = std::hypot(x, y);
            if (ry.key != 'P') {
                EXPECT_GT(dist, last) << ry.key << " " << d;
                // The forward's step never jumps by more than the projection's
                // own stretch allows.
                if (last > 0) {
                    EXPECT_LT(dist - last, 0.02 * earth_radius_km) << ry.key << " " << d;
                }
            }
            last = dist;
            ASSERT_EQ(xy2ll(x, y, lat2, lon2, c), index) << ry.key << " " << d;
            EXPECT_NEAR(lat2, lat, 1e-6) << ry.key << " " << d;
            EXPECT_NEAR(std::remainder(lon2 - lon, 360.0) * std::cos(lat * k), 0, 1e-6) << ry.key << " " << d;
        }
        EXPECT_GT(tested, 50) << ry.key;
    }
}

// Across the date line: a point written west of 180 projects where the same
// point written east of it does (every forward reduces the longitude
// difference into -180..180), and every inverse gives it back in -180..180.
TEST(projection_round_trip, across_the_date_line)
{
    struct across {
        char key;
        std::vector<double> params;
        double lat;  // of the points
    };
    const across cases[] = {
        {'m', {178}, 20},
        {'u', {30, 178}, 35},
        {'o', {40, 170, 50, -170}, 45},
        {'p', {45, 178}, 45},
        {'a', {23, 178, 29.5, 45.5}, 35},
        {'a', {-30, 178, -20, -40}, -30},
        {'l', {23, 178, 33, 45}, 35},
        {'b', {40, 178}, 30},
        {'t', {40, 178}, 40},
        {'s', {-60, 178, 1}, -60},
        {'g', {40, 178}, 40},
        {'V', {40, 178, 35786}, 40},
        {'P', {40, 178, 2000, 210, 30}, 40},
        {'L', {60, 178}, 60},
        {'z', {-50, 178}, -50},
        {'S', {178}, 10},
        {'y', {178, 30}, 30},
    };
    for (const auto& ac : cases) {
        projection_constants c = set_up(ac.key, earth_radius_km, ac.params);
        int index = projection_index(ac.key);
        for (double lon : {176.5, 179.5, 181.5, 184.0}) {
            SCOPED_TRACE(testing::Message() << ac.key << " " << lon);
            double written = lon > 180 ? lon - 360 : lon;
            double x, y, xw, yw;
            ASSERT_EQ(ll2xy(ac.lat, lon, x, y, c), index);
            ASSERT_EQ(ll2xy(ac.lat, written, xw, yw, c), index);
            EXPECT_NEAR(xw, x, 1e-9 * earth_radius_km);
            EXPECT_NEAR(yw, y, 1e-9 * earth_radius_km);
            double lat2 = 0, lon2 = 0;
            ASSERT_EQ(xy2ll(xw, yw, lat2, lon2, c), index);
            EXPECT_NEAR(lat2, ac.lat, 1e-6);
            EXPECT_NEAR(lon2, written, 1e-6);
        }
    }
}

namespace {

// Angular distance (radians) and azimuth from the centre (lat1, lon0) to
// (lat, lon), all in degrees of the projections' own factor (the longitude
// difference taken into -180..180 degrees first, as the projections take
// it), worked out in long double from the unit vectors: atan2 of the cross
// and dot products.
struct great_circle {
    long double c, azimuth;
};

great_circle from_centre(double lat1, double lon0, double lat, double lon)
{
    const long double kl = k;
    long double p1 = lat1 * kl, p = lat * kl, dl = std::remainder((long double)lon - lon0, 360.0L) * kl;
    long double e = std::cos(p) * std::sin(dl);  // east
    long double n = std::cos(p1) * std::sin(p) - std::sin(p1) * std::cos(p) * std::cos(dl);
    long double d = std::sin(p1) * std::sin(p) + std::cos(p1) * std::cos(p) * std::cos(dl);
    return {std::atan2(std::sqrt(e * e + n * n), d), std::atan2(e, n)};
}

// The point at distance d (degrees) and azimuth az (degrees) from the centre.
std::pair<double, double> point_at(double lat1, double lon0, long double d, long double az)
{
    const long double kl = k;
    long double p1 = lat1 * kl, dk = d * kl, a = az * kl;
    long double sp = std::sin(p1) * std::cos(dk) + std::cos(p1) * std::sin(dk) * std::cos(a);
    long double lat = std::asin(sp);
    long double dl = std::atan2(std::sin(a) * std::sin(dk) * std::cos(p1), std::cos(dk) - std::sin(p1) * sp);
    return {double(lat / kl), double(lon0 + dl / kl)};
}

}  // namespace

// The azimuthal equidistant, Lambert azimuthal and stereographic put every
// point at its true distance from the centre up to 1e-6 degree of the
// antipode; only points nearer than that may be refused.
TEST(projection_forward, distance_near_the_antipode)
{
    // Map distance of the angular distance c, and how far its computed value
    // may lie off, relative. Near the antipode the longitude difference lies
    // near a half turn, where a double holds it to 4e-16 radians: the
    // direction from the centre, and the stereographic's distance 4 R / (pi - c),
    // are only as precise as that leaves pi - c.
    auto law = [](char key, long double c) -> long double {
        switch (key) {
        case 'z': return c;
        case 'L': return 2 * std::sin(c / 2);
        default: return 2 * std::tan(c / 2);
        }
    };
    auto tolerance = [](char key, long double c) -> double {
        return key == 's' ? double(1e-12 + 1.5e-15 / (3.14159265358979323846L - c)) : 1e-12;
    };

    // Centred at (0, 180): 1e-5 and 1e-6 degree from the antipode.
    projection_constants z = set_up('z', earth_radius_km, {0, 180});
    for (double d : {1e-5, 1e-6}) {
        double x = 0, y = 0;
        ASSERT_EQ(ll2xy(d, 0, x, y, z), 13) << d;
        great_circle g = from_centre(0, 180, d, 0);
        EXPECT_NEAR(std::hypot(x, y), double(earth_radius_km * g.c), 1e-12 * earth_radius_km * 4) << d;
    }
    double x = 0, y = 0;
    ASSERT_EQ(ll2xy(1e-5, 0, x, y, z), 13);
    EXPECT_NEAR(std::hypot(x, y), 20004.6, 0.05);

    // Centred at (45, 10): points that lost thousands of kilometres.
    struct quoted {
        char key;
        double lat, lon;
    };
    for (const quoted& q : {quoted{'z', -44.999999713065762, -170.00000064201984},
                            quoted{'L', -45.000000279085889, -170.00000067947869}}) {
        projection_constants c = set_up(q.key, earth_radius_km, {45, 10});
        ASSERT_EQ(ll2xy(q.lat, q.lon, x, y, c), projection_index(q.key)) << q.key;
        great_circle g = from_centre(45, 10, q.lat, q.lon);
        EXPECT_NEAR(std::hypot(x, y) / (earth_radius_km * law(q.key, g.c)), 1, 1e-12) << q.key;
    }

    // A sweep of distances from the antipode, directions and centres.
    const double centres[][2] = {{0, 180}, {45, 10}, {40, -100}, {-60, 30}, {90, 0}, {-89, -45}};
    for (char key : {'z', 'L', 's'}) {
        for (const auto& ct : centres) {
            projection_constants c = key == 's' ? set_up('s', earth_radius_km, {ct[0], ct[1], 1})
                                                : set_up(key, earth_radius_km, {ct[0], ct[1]});
            for (long double d : {1e-6L, 1.5e-6L, 3e-6L, 1e-5L, 1e-4L, 1e-2L, 1.0L, 30.0L})
                for (int a = 0; a < 12; ++a) {
                    auto [lat, lon] = point_at(ct[0], ct[1], 180 - d, a * 30 + 7.5L);
                    SCOPED_TRACE(testing::Message() << key << " centre " << ct[0] << " " << ct[1] << " d " << double(d)
                                                    << " azimuth " << a * 30 + 7.5);
                    great_circle g = from_centre(ct[0], ct[1], lat, lon);
                    ASSERT_EQ(ll2xy(lat, lon, x, y, c), projection_index(key));
                    long double rho = earth_radius_km * law(key, g.c);
                    double tol = tolerance(key, g.c);
                    EXPECT_NEAR(std::hypot(x, y) / double(rho), 1, tol);
                    // The direction, to the precision the antipode leaves it.
                    double dir_tol = 1e-12 + 1.5e-15 / double(3.14159265358979323846L - g.c);
                    EXPECT_NEAR(x / double(rho), double(std::sin(g.azimuth)), dir_tol);
                    EXPECT_NEAR(y / double(rho), double(std::cos(g.azimuth)), dir_tol);
                }
        }
    }

    // Each side of the antipode's own branch: the typed antipode is refused
    // with the row's code, a point 1e-6 degree from it is not.
    for (char key : {'z', 'L', 's'}) {
        projection_constants c = key == 's' ? set_up('s', 1, {40, -100, 1}) : set_up(key, 1, {40, -100});
        EXPECT_EQ(ll2xy(-40, 80, x, y, c), key == 'z' ? -113 : key == 'L' ? -12 : -108) << key;
        EXPECT_EQ(ll2xy(-40 + 1e-6, 80, x, y, c), projection_index(key)) << key;
    }

    // And of the equidistant's centre: the centre itself at (0, 0), a point
    // 1e-7 degree from it at its distance (not at the centre).
    ASSERT_EQ(ll2xy(0, 180, x, y, z), 13);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    ASSERT_EQ(ll2xy(1e-7, 180, x, y, z), 13);
    EXPECT_NEAR(x, 0, 1e-15);
    EXPECT_NEAR(y / (earth_radius_km * 1e-7 * k), 1, 1e-6);
}

// The special branches of the cylindrical and conic forms, each with a point
// on either side of it.
TEST(projection_forward, either_side_of_the_special_cases)
{
    struct side {
        char key;
        std::vector<double> params;
        double lat, lon;
        int16_t code;
    };
    const side sides[] = {
        {'m', {10}, 90, 0, -100},          {'m', {10}, 89.9999999, 0, 0},      // the pole
        {'u', {0, 0}, 10, 90, -101},       {'u', {0, 0}, 10, 89.99999, 1},     // the quarter turn
        {'l', {23, -96, 33, 45}, -90, 0, -105}, {'l', {23, -96, 33, 45}, -89.9999, 0, 5},  // the far pole
        {'l', {-23, -96, -33, -45}, 90, 0, -105}, {'l', {-23, -96, -33, -45}, 89.9999, 0, 5},
    };
    for (const side& sd : sides) {
        projection_constants c = set_up(sd.key, earth_radius_km, sd.params);
        double x = 7, y = 7;
        EXPECT_EQ(ll2xy(sd.lat, sd.lon, x, y, c), sd.code) << sd.key << " " << sd.lat << " " << sd.lon;
        if (sd.code < 0) {
            EXPECT_EQ(x, 7) << sd.key;
        }
    }
    // A longitude two turns out is the longitude itself, as one a turn out is.
    projection_constants m = set_up('m', earth_radius_km, {10});
    double x0, y0, x1, y1, x2, y2;
    ASSERT_EQ(ll2xy(20, 15, x0, y0, m), 0);
    ASSERT_EQ(ll2xy(20, 15 + 360, x1, y1, m), 0);
    ASSERT_EQ(ll2xy(20, 15 - 720, x2, y2, m), 0);
    EXPECT_NEAR(x1, x0, 1e-9);
    EXPECT_NEAR(x2, x0, 1e-9);
}

// The azimuthal inverses: the centre's own position gives the centre, one
// a hair beside it the point a hair from the centre.
TEST(projection_inverse, either_side_of_the_centre)
{
    for (char key : {'t', 's', 'g', 'V', 'P', 'L', 'z'}) {
        std::vector<double> params = {40, -100};
        if (key == 's') params = {40, -100, 1};
        if (key == 'V' || key == 'P') params = {40, -100, 3000, 30, 20};
        projection_constants c = set_up(key, earth_radius_km, params);
        double lat = 0, lon = 0;
        ASSERT_EQ(xy2ll(0, 0, lat, lon, c), projection_index(key)) << key;
        EXPECT_NEAR(lat, 40, 1e-9) << key;
        EXPECT_NEAR(lon, -100, 1e-9) << key;
        // 1 m east of the centre (before the tilt).
        double x = 0, y = 0;
        ASSERT_EQ(ll2xy(40, -100 + 1e-3 / (earth_radius_km * k * std::cos(40 * k)), x, y, c), projection_index(key));
        ASSERT_EQ(xy2ll(x, y, lat, lon, c), projection_index(key)) << key;
        EXPECT_NEAR(lat, 40, 1e-9) << key;
        EXPECT_NEAR((lon + 100) * earth_radius_km * k * std::cos(40 * k), 1e-3, 1e-9) << key;
    }
}

TEST(projection_inverse, either_side_of_the_poles)
{
    double lat = 0, lon = 0;
    // Sinusoidal: at a pole every longitude is the point, given as 0.
    projection_constants s = set_up('S', 1, {10});
    ASSERT_EQ(xy2ll(0.3, 90 * k, lat, lon, s), 14);
    EXPECT_EQ(lat, 90);
    EXPECT_EQ(lon, 0);
    ASSERT_EQ(xy2ll(1e-9, 89.9999 * k, lat, lon, s), 14);
    EXPECT_NEAR(lon, 1e-9 / std::cos(89.9999 * k) / k + 10, 1e-9);

    // Bonne: the pole lies on the central meridian, at the apex distance
    // (K + lat1 - pi/2) R from the cone's apex; beside it the longitude comes
    // from the apex angle.
    projection_constants b = set_up('b', 1, {40, 10});
    double K = 1 / std::tan(40 * k), pole_y = K - (K + 40 * k - std::acos(-1.0) / 2);
    ASSERT_EQ(xy2ll(1e-13, pole_y, lat, lon, b), 6);
    EXPECT_NEAR(lat, 90, 1e-6);
    EXPECT_EQ(lon, 10);
    double x = 0, y = 0;
    ASSERT_EQ(ll2xy(89.9, 40, x, y, b), 6);
    ASSERT_EQ(xy2ll(x, y, lat, lon, b), 6);
    EXPECT_NEAR(lat, 89.9, 1e-9);
    EXPECT_NEAR(lon, 40, 1e-6);
}

// The constants that the set-up derives depend on the angles alone: when the
// fit rescales R, every map position scales with it (the conics' rho0 is
// the cone radius of the origin in the set-up's kilometres, an offset).
TEST(projection_set_up, constants_follow_the_rescaled_radius)
{
    const char keys[] = "muopbtsgVPLzSy";
    for (const char* p = keys; *p; ++p) {
        char key = *p;
        std::vector<double> params = {30, 10, 20, 40, 15};
        if (key == 'o') params = {40, -100, 50, -80};
        if (key == 's') params = {30, 10, 0.994};
        if (key == 'V' || key == 'P') params = {30, 10, 3000, 45, 40};
        projection_constants c = set_up(key, earth_radius_km, params);
        projection_constants scaled = c;
        scaled.R = c.R * 3.75;
        for (double lat : {25.0, 35.0})
            for (double lon : {5.0, 18.0}) {
                double x = 0, y = 0, xs = 0, ys = 0, lat2 = 0, lon2 = 0;
                ASSERT_EQ(ll2xy(lat, lon, x, y, c), projection_index(key)) << key;
                ASSERT_EQ(ll2xy(lat, lon, xs, ys, scaled), projection_index(key)) << key;
                EXPECT_NEAR(xs, 3.75 * x, 1e-12 * scaled.R) << key;
                EXPECT_NEAR(ys, 3.75 * y, 1e-12 * scaled.R) << key;
                ASSERT_EQ(xy2ll(xs, ys, lat2, lon2, scaled), projection_index(key)) << key;
                // (The Mercator's inverse gives every latitude 1.025e-7 degree south.)
                EXPECT_NEAR(lat2, lat, 2e-7) << key;
                EXPECT_NEAR(lon2, lon, 1e-9) << key;
            }
    }
}
