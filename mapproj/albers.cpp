// The Albers equal-area conic projection on a reference ellipsoid, in metres.
#include <cmath>
#include <limits>

#include "mapproj/console_input.h"
#include "mapproj/mapproj.h"
#include "pc/vpc.h"

const ellipsoid ellipsoid_table[ellipsoid_count] = {
    {"GRS 80", 1980, 6378137.0, 6356752.3, "Newly adopted"},
    {"WGS 72", 1972, 6378135.0, 6356750.5, "NASA, DoD, oil Co."},
    {"Australian", 1965, 6378160.0, 6356774.7, "Australia"},
    {"Krasovsky", 1940, 6378245.0, 6356863.0, "Soviet Union"},
    {"International", 1924, 6378388.0, 6356911.9, "Remainer of the World"},
    {"Hayford", 1924, 6378388.0, 6356911.9, "Remainer of the World"},
    {"Clarke", 1880, 6378249.1, 6356514.9, "Most of Africa; France"},
    {"Clarke", 1866, 6378206.4, 6356583.8, "North America; Philippines"},
    {"Airy", 1830, 6377563.4, 6356256.9, "Great Britain"},
    {"Everest", 1830, 6377276.3, 6356075.4, "India;Burma;Pak.;Afgan.;Thailand;etc."},
};

albers_record albers_constants;

namespace {

constexpr double pole_rad = 1.5707963259;
constexpr double converge_sq = 1e-09;
constexpr int max_updates = 101;
// How many units of the last place of q's terms still count as the pole.
constexpr double pole_ulps = 4.0;

// The authalic-latitude function q of an angle whose sine is s, on the
// ellipsoid of r.
double q_of(double s, const albers_record& r)
{
    return r.one_minus_e2 * (s / (1.0 - r.e2 * s * s) - std::log((1.0 - r.e * s) / (1.0 + r.e * s)) / r.two_e);
}

double m_of(double phi, double e2)
{
    const double s = std::sin(phi);
    return std::cos(phi) / std::sqrt(1.0 - e2 * s * s);
}

}  // namespace

void albers_setup(int16_t row, double lat0, double lat1, double lat2, double lon0)
{
    if (row < 0 || row >= ellipsoid_count) return;
    if (!std::isfinite(lat0) || !std::isfinite(lat1) || !std::isfinite(lat2) || !std::isfinite(lon0)) return;
    albers_record r;
    r.lat0 = lat0 * map_deg_to_rad;
    r.lat1 = lat1 * map_deg_to_rad;
    r.lat2 = lat2 * map_deg_to_rad;
    r.lon0 = lon0 * map_deg_to_rad;
    const double a = ellipsoid_table[row].a;
    const double b = ellipsoid_table[row].b;
    r.a = a;
    r.e2 = 1.0 - b * b / (a * a);
    r.e = std::sqrt(r.e2);
    r.one_minus_e2 = 1.0 - r.e2;
    r.two_e = 2.0 * r.e;
    const double q0 = q_of(std::sin(r.lat0), r);
    const double q1 = q_of(std::sin(r.lat1), r);
    const double q2 = q_of(std::sin(r.lat2), r);
    const double m1 = m_of(r.lat1, r.e2);
    const double m2 = m_of(r.lat2, r.e2);
    double n = r.lat1 == r.lat2 ? std::sin(r.lat1) : (m1 * m1 - m2 * m2) / (q2 - q1);
    // Parallels symmetric about the equator make a flat cone: keep it just
    // off zero, which draws the cylindrical limit.
    if (!(std::fabs(n) >= map_min_cone)) n = n < 0 ? -map_min_cone : map_min_cone;
    r.n = n;
    r.C = m1 * m1 + n * q1;
    r.rho0 = a * std::sqrt(std::fmax(0.0, r.C - n * q0)) / n;
    r.qp = 1.0 - (1.0 - r.e2) / (2.0 * r.e) * std::log((1.0 - r.e) / (1.0 + r.e));
    r.cone_sign = n < 0 ? -1.0 : 1.0;
    r.pole_slack = pole_ulps * std::numeric_limits<double>::epsilon() / std::fabs(n);
    const double fields[] = {r.lat0, r.lat1, r.lat2, r.lon0, r.e2, r.e, r.n, r.C, r.rho0, r.qp, r.pole_slack};
    for (double v : fields)
        if (!std::isfinite(v)) return;
    albers_constants = r;
}

int16_t albers_ll2xy(double* x, double* y, double lat, double lon)
{
    const albers_record& r = albers_constants;
    if (r.a == 0) return albers_not_set;
    if (!std::isfinite(lat) || !std::isfinite(lon) || lat > 90.0 || lat < -90.0) return albers_refused;
    const double q = q_of(std::sin(lat * map_deg_to_rad), r);
    const double rho = r.a * std::sqrt(std::fmax(0.0, r.C - r.n * q)) / r.n;
    const double theta = r.n * (lon * map_deg_to_rad - r.lon0);
    const double px = rho * std::sin(theta);
    const double py = r.rho0 - rho * std::cos(theta);
    if (!std::isfinite(px) || !std::isfinite(py)) return albers_refused;
    *x = px;
    *y = py;
    return albers_ok;
}

int16_t albers_xy2ll(double x, double y, double* lat, double* lon)
{
    const albers_record& r = albers_constants;
    if (r.a == 0) return albers_not_set;
    if (!std::isfinite(x) || !std::isfinite(y)) return albers_refused;
    const double d = r.rho0 - y;
    const double theta = std::atan2(r.cone_sign * x, r.cone_sign * d);
    const double rho = std::sqrt(x * x + d * d);
    const double rn = rho * r.n / r.a;
    const double q = (r.C - rn * rn) / r.n;
    if (!std::isfinite(q) || q > 2.0 || q < -2.0) return albers_refused;
    // q carries the rounding of its two terms, C / n and (rho n / a)^2 / n:
    // within a few units of their last place of the pole value it is the
    // pole (the image of a pole lands a hair either side of it).
    const double slack = (std::fabs(r.C) + rn * rn) * r.pole_slack;
    if (q < -r.qp - slack || q > r.qp + slack) return albers_refused;
    double phi;
    if (q >= r.qp - slack) {
        phi = pole_rad;
    } else if (q <= -r.qp + slack) {
        phi = -pole_rad;
    } else {
        const double qe = q / r.one_minus_e2;
        phi = std::asin(q / 2.0);
        for (int i = 0; i < max_updates; ++i) {
            const double s = std::sin(phi);
            const double c = std::cos(phi);
            if (c == 0) break;
            const double w = 1.0 - r.e2 * s * s;
            const double next =
                phi + w * w / (2.0 * c) * (qe - s / w + std::log((1.0 - r.e * s) / (1.0 + r.e * s)) / r.two_e);
            if (!std::isfinite(next)) break;
            const double change = next - phi;
            phi = next;
            if (change * change <= converge_sq) break;
        }
        // Right at a pole the update can overshoot; the latitude stays on the sphere.
        phi = std::fmin(std::fmax(phi, -pole_rad), pole_rad);
    }
    const double lam = theta / r.n + r.lon0;
    if (!std::isfinite(lam)) return albers_refused;
    *lat = phi * map_rad_to_deg;
    *lon = lam * map_rad_to_deg;
    return albers_ok;
}

using namespace mapproj_detail;

int16_t choose_ellipsoid()
{
    for (;;) {
        for (int i = 0; i < ellipsoid_count; ++i) {
            const ellipsoid& el = ellipsoid_table[i];
            vpc::con_printf("%2d%15s %4d %9.1lf %9.1lf %s\n", i + 1, el.name, int(el.year), el.a, el.b, el.where);
        }
        vpc::con_printf("\nEnter number of choice\n");
        long v = 0;
        const read_status st = read_integer(v);
        if (st == read_status::end) return -1;
        if (st == read_status::ok && v >= 1 && v <= ellipsoid_count) return int16_t(v - 1);
    }
}

namespace {

// Reads pairs after `prompt` until the first number is 9999; false at the
// end of the input.
template <typename Convert>
bool pair_loop(const char* prompt, Convert convert)
{
    for (;;) {
        vpc::con_printf("%s", prompt);
        double a = 0, b = 0;
        read_status st = read_number(a);
        if (st == read_status::ok && a == 9999) return true;
        if (st == read_status::ok) st = read_number(b);
        if (st == read_status::end) return false;
        if (st == read_status::bad) {
            vpc::con_printf("\n\nNUMBER INVALID !  TRY AGAIN !\n\n");
            continue;
        }
        convert(a, b);
    }
}

}  // namespace

void albers_test()
{
    const int16_t row = 7;
    albers_setup(row, 23.0, 29.5, 45.5, -96.0);
    vpc::con_printf("Proj = %d\n\n", int(row));
    vpc::con_printf("a = %lf e = %20.17lf e**2 = %20.17lf\n", albers_constants.a, albers_constants.e,
                    albers_constants.e2);
    // The last results are shown again after a refusal.
    double x = 0, y = 0, lat = 0, lon = 0;
    for (;;) {
        vpc::con_printf("   1 --  x/y - lat/lon\n");
        vpc::con_printf("   2 --  lat/lon to x/y\n");
        vpc::con_printf("\n   x -- exit program\n\n");
        const int key = read_key();
        if (key == 'x' || key == 27) return;
        if (key == '1') {
            if (!pair_loop("Give x and y (9999 to end)\n", [&](double a, double b) {
                    albers_xy2ll(a, b, &lat, &lon);
                    vpc::con_printf("lat = %10.6lf  lon = %11.6lf\n", lat, lon);
                }))
                return;
        } else if (key == '2') {
            if (!pair_loop("Give lat and lon (9999 to end)\n", [&](double a, double b) {
                    albers_ll2xy(&x, &y, a, b);
                    vpc::con_printf("x = %10.4lf  y = %10.4lf\n", x, y);
                }))
                return;
        }
    }
}
