// The cylindrical, conic and pseudo-cylindrical projections, each with its
// set-up, forward and inverse side by side.
#include <cmath>

#include "georef/projection_forms.h"

namespace georef::forms {

// ---------------------------------------------------------------- m, Mercator
// lon[0] stays in degrees.

const char* setup_mercator(projection_constants&, bool) { return nullptr; }

int16_t fwd_mercator(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    if (lat == 90.0 || lat == -90.0) return -100;
    double dlon = reduce_degrees(lon - c.lon[0]);
    return store_xy(row_mercator, dlon * c.R * k, c.R * std::log(std::tan((lat / 2 + 45) * k)), x, y);
}

int16_t inv_mercator(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    return store_ll(row_mercator, 90 - 2 * std::atan(std::exp(-y / c.R)) / k, x / c.R / k + c.lon[0], lat, lon);
}

// ---------------------------------------------------------------- u, Transverse Mercator

const char* setup_transverse_mercator(projection_constants& cc, bool)
{
    cc.lat[0] *= k;
    cc.lon[0] *= k;
    cc.k0 = 0.9996;
    return nullptr;
}

int16_t fwd_transverse_mercator(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    auto [phi, dlam] = in_radians(lat, lon, c);
    if (dlam <= -1.5707963 || dlam >= 1.5707963) return -101;
    double cp = std::cos(phi);
    double B = cp * std::sin(dlam);
    if (B >= 1 || B <= -1) return -101;
    // ln((1 + B) / (1 - B)) / 2 is atanh B, which keeps its precision near 0;
    // atan2(tan phi, cos dlam) is atan2(sin phi, cos phi cos dlam), cos phi
    // being positive over the sphere.
    return store_xy(row_transverse_mercator, std::atanh(B) * c.R * c.k0,
                    (std::atan2(std::sin(phi), cp * std::cos(dlam)) - c.lat[0]) * c.R * c.k0, x, y);
}

int16_t inv_transverse_mercator(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double Rk = c.R * c.k0;
    double D = y / Rk + c.lat[0];
    double latv = std::asin(std::sin(D) / std::cosh(x / Rk)) / k;
    double lonv = (std::atan(std::sinh(x / Rk) / std::cos(D)) + c.lon[0]) / k;
    return store_ll(row_transverse_mercator, latv, lonv, lat, lon);
}

// ---------------------------------------------------------------- o, Oblique Mercator
// The central line through two points (kept in degrees); lat[3] and lon[3]
// its pole, lon[0] the pole's longitude plus a quarter turn, in radians.

const char* setup_oblique_mercator(projection_constants& cc, bool pole_by_atan2)
{
    double p1 = cc.lat[1] * k, l1 = cc.lon[1] * k, p2 = cc.lat[2] * k, l2 = cc.lon[2] * k;
    if (cc.lat[1] == 0) return "The first point may not lie on the equator.";
    // Two points that are the same or antipodal fix no central line.
    double ax = std::cos(p1) * std::cos(l1), ay = std::cos(p1) * std::sin(l1), az = std::sin(p1);
    double bx = std::cos(p2) * std::cos(l2), by = std::cos(p2) * std::sin(l2), bz = std::sin(p2);
    double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    if (std::sqrt(cx * cx + cy * cy + cz * cz) < 1e-6) return "The two points may not be the same or antipodal.";
    cc.lon[3] = std::atan2(std::cos(p1) * std::sin(p2) * std::cos(l1) - std::sin(p1) * std::cos(p2) * std::cos(l2),
                           std::sin(p1) * std::cos(p2) * std::sin(l2) - std::cos(p1) * std::sin(p2) * std::sin(l1));
    // The dialogue takes the pole's latitude with the one-argument arc
    // tangent, the set-up without dialogue with the two-argument one (the
    // same for a first point north of the equator; south of it the pole
    // opposite, which turns the map half a turn).
    cc.lat[3] = pole_by_atan2 ? std::atan2(-std::cos(cc.lon[3] - l1), std::tan(p1))
                              : std::atan(-std::cos(cc.lon[3] - l1) / std::tan(p1));
    cc.lon[0] = cc.lon[3] + 1.57079635;
    cc.k0 = 0.9996;
    cc.sin_pole = std::sin(cc.lat[3]);
    cc.cos_pole = std::cos(cc.lat[3]);
    return nullptr;
}

int16_t fwd_oblique_mercator(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    auto [phi, dlam] = in_radians(lat, lon, c);
    double sl = std::sin(dlam);
    double A = c.sin_pole * std::sin(phi) - c.cos_pole * std::cos(phi) * sl;
    // Both A = 1 and A = -1 are the poles of the central line, at infinity.
    if (A >= 1 || A <= -1) return -102;
    double xv = std::atan2(std::tan(phi) * c.cos_pole + c.sin_pole * sl, std::cos(dlam)) * c.R * c.k0;
    double yv = (c.R / 2) * std::log((1 + A) / (1 - A)) * c.k0;
    return store_xy(row_oblique_mercator, xv, yv, x, y);
}

int16_t inv_oblique_mercator(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double X = x / (c.R * c.k0), Y = y / (c.R * c.k0);
    double sX = std::sin(X), sh = std::sinh(Y), ch = std::cosh(Y);
    // tanh Y as sinh Y / cosh Y; past the range of cosh (a position beyond
    // any point's) the quotient is no number and the position is refused.
    double a = c.cos_pole * sX / ch + c.sin_pole * (sh / ch);
    if (!unit_arg(a)) return inverse_fail(row_oblique_mercator);
    double latv = std::asin(a) / k;
    double lonv = (std::atan2(c.sin_pole * sX - c.cos_pole * sh, std::cos(X)) + c.lon[0]) / k;
    return store_ll(row_oblique_mercator, latv, lonv, lat, lon);
}

// ---------------------------------------------------------------- p, Modified Plate Carree
// Origin in degrees; two factors of their own instead of k.

const char* setup_plate_carree(projection_constants& cc, bool)
{
    if (cc.lat[0] == 90 || cc.lat[0] == -90) return "The latitude of origin may not be 90 or -90.";
    cc.lat_factor = 0.01745329277777778;
    cc.lon_factor = std::cos(cc.lat[0] * k) * 0.01745329277777778;
    return nullptr;
}

int16_t fwd_plate_carree(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    double dlon = reduce_degrees(lon - c.lon[0]);
    return store_xy(row_plate_carree, dlon * c.lon_factor * c.R, (lat - c.lat[0]) * c.lat_factor * c.R, x, y);
}

int16_t inv_plate_carree(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    return store_ll(row_plate_carree, y / (c.lat_factor * c.R) + c.lat[0], x / (c.lon_factor * c.R) + c.lon[0], lat,
                    lon);
}

// ---------------------------------------------------------------- the two conics
// A southern origin is worked as its mirror image: the set-up mirrors the
// standard parallels, the forms mirror the point.

namespace {

double hemisphere(const projection_constants& c) { return c.lat[0] < 0 ? -1.0 : 1.0; }

// Radius and angle of a conic map position; the radius takes the sign of the
// cone constant, so that a cone opening south inverts as well.
void cone_polar(double x, double yp, const projection_constants& c, double& rho, double& theta)
{
    double sn = c.n < 0 ? -1.0 : 1.0;
    rho = sn * std::sqrt(x * x + (c.rho0 - yp) * (c.rho0 - yp));
    theta = std::atan2(sn * x, sn * (c.rho0 - yp));
}

}  // namespace

// ---------------------------------------------------------------- a, Albers Equal-Area Conic
// Origin and parallels in degrees.

const char* setup_albers(projection_constants& cc, bool)
{
    double s = cc.lat[0] < 0 ? -1.0 : 1.0;
    cc.lat[1] *= s;
    cc.lat[2] *= s;
    double s1 = std::sin(cc.lat[1] * k), c1 = std::cos(cc.lat[1] * k);
    cc.n = (s1 + std::sin(cc.lat[2] * k)) / 2;
    if (cc.n == 0) return "The standard parallels may not lie symmetric about the equator.";
    cc.C = c1 * c1 + 2 * cc.n * s1;
    double q = cc.C - 2 * cc.n * std::sin(cc.lat[0] * k);
    if (q < 0) return "The latitude of origin lies outside the cone of these standard parallels.";
    cc.rho0 = cc.R * std::sqrt(q) / cc.n;
    return nullptr;
}

int16_t fwd_albers(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    if (c.n == 0) return -104;
    double s = hemisphere(c);
    double q = c.C - 2 * c.n * std::sin(s * lat * k);
    if (!(q >= 0)) return -104;
    double rho = std::sqrt(q) * c.R / c.n;
    double theta = reduce_degrees(lon - c.lon[0]) * c.n * k;
    return store_xy(row_albers, rho * std::sin(theta), (c.rho0 - rho * std::cos(theta)) * s, x, y);
}

int16_t inv_albers(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    if (c.n == 0) return inverse_fail(row_albers);
    double s = hemisphere(c);
    double rho, theta;
    cone_polar(x, s * y, c, rho, theta);
    double q = c.n * rho / c.R;
    double a = (c.C - q * q) / (2 * c.n);
    if (!unit_arg(a)) return inverse_fail(row_albers);
    return store_ll(row_albers, std::asin(a) / (s * k), theta / c.n / k + c.lon[0], lat, lon);
}

// ---------------------------------------------------------------- l, Lambert Conformal Conic
// Origin and parallels in radians.

const char* setup_lambert_conformal(projection_constants& cc, bool)
{
    if (cc.lat[0] == 0) return "The latitude of origin may not be 0.";
    double typed0 = cc.lat[0] * k;
    cc.lat[0] *= k;
    cc.lon[0] *= k;
    double s = cc.lat[0] < 0 ? -1.0 : 1.0;
    cc.lat[1] = s * cc.lat[1] * k;
    cc.lat[2] = s * cc.lat[2] * k;
    auto q = [](double phi) { return std::tan(0.7853981 + phi / 2); };
    if (cc.lat[1] == cc.lat[2])
        cc.n = std::sin(cc.lat[1]);
    else
        cc.n = std::log(std::cos(cc.lat[1]) / std::cos(cc.lat[2])) / std::log(q(cc.lat[2]) / q(cc.lat[1]));
    const char* singular = "The standard parallels may not lie symmetric about the equator or at a pole.";
    if (cc.n == 0 || !std::isfinite(cc.n)) return singular;
    cc.F = std::cos(cc.lat[1]) * std::pow(q(cc.lat[1]), cc.n) / cc.n;
    cc.rho0 = cc.F * 6367.65 / std::pow(q(typed0), cc.n);
    if (!std::isfinite(cc.F) || !std::isfinite(cc.rho0) || cc.F == 0) return singular;
    return nullptr;
}

int16_t fwd_lambert_conformal(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    auto [phi, dlam] = in_radians(lat, lon, c);
    double s = hemisphere(c);
    double php = s * phi;
    if (php / 2 + 0.7853981 <= 0) return -105;
    double rho = c.R * c.F / std::pow(std::tan(php / 2 + 0.7853981), c.n);
    double theta = dlam * c.n;
    return store_xy(row_lambert_conformal, rho * std::sin(theta), (c.rho0 - rho * std::cos(theta)) * s, x, y);
}

int16_t inv_lambert_conformal(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    if (c.n == 0) return inverse_fail(row_lambert_conformal);
    double s = hemisphere(c);
    double rho, theta;
    cone_polar(x, s * y, c, rho, theta);
    double php = 2 * std::atan(std::pow(c.R * c.F / rho, 1 / c.n)) - 1.5707962;
    return store_ll(row_lambert_conformal, php / (s * k), (theta / c.n + c.lon[0]) / k, lat, lon);
}

// ---------------------------------------------------------------- b, Bonne
// Standard parallel lat[1] and lon[0] in radians; K = cot_lat1.

const char* setup_bonne(projection_constants& cc, bool)
{
    if (cc.lat[1] == 0) return "The standard parallel of the Bonne may not be 0.";
    cc.lat[1] *= k;
    cc.lon[0] *= k;
    cc.cot_lat1 = 1 / std::tan(cc.lat[1]);
    return nullptr;
}

int16_t fwd_bonne(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    auto [phi, dlam] = in_radians(lat, lon, c);
    if (c.lat[1] == 0) return -106;
    double K = c.cot_lat1;
    double rho = (K + c.lat[1] - phi) * c.R;
    if (rho == 0) return -106;
    double E = dlam * std::cos(phi) * c.R / rho;
    return store_xy(row_bonne, rho * std::sin(E), K * c.R - rho * std::cos(E), x, y);
}

int16_t inv_bonne(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    if (c.lat[1] == 0) return inverse_fail(row_bonne);
    double K = c.cot_lat1;
    // The cone radius takes the sign of the standard parallel.
    double s = c.lat[1] < 0 ? -1.0 : 1.0;
    double ky = K * c.R - y;
    double rho = s * std::sqrt(ky * ky + x * x);
    double phi = c.lat[1] - rho / c.R + K;
    if (!std::isfinite(phi) || std::fabs(phi) > half_pi_tolerance) return inverse_fail(row_bonne);
    // At a pole every longitude is the point: the central meridian's.
    double cphi = std::cos(phi);
    double lam = c.lon[0];
    if (std::fabs(cphi) > 1e-12) lam += std::atan2(s * x, s * ky) * rho / (cphi * c.R);
    return store_ll(row_bonne, phi / k, lam / k, lat, lon);
}

// ---------------------------------------------------------------- S, Sinusoidal
// lon[0] in radians.

const char* setup_sinusoidal(projection_constants& cc, bool)
{
    cc.lon[0] *= k;
    return nullptr;
}

int16_t fwd_sinusoidal(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    auto [phi, dlam] = in_radians(lat, lon, c);
    return store_xy(row_sinusoidal, dlam * std::cos(phi) * c.R, c.R * phi, x, y);
}

int16_t inv_sinusoidal(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double phi = y / c.R;
    double latv = phi / k;
    if (!std::isfinite(latv) || std::fabs(latv) > 90) return inverse_fail(row_sinusoidal);
    double lonv = 0;
    if (latv != 90 && latv != -90) lonv = (x / (c.R * std::cos(phi)) + c.lon[0]) / k;
    return store_ll(row_sinusoidal, latv, lonv, lat, lon);
}

// ---------------------------------------------------------------- y, Polyconic
// Origin in radians.

const char* setup_polyconic(projection_constants& cc, bool)
{
    cc.lon[0] *= k;
    cc.lat[0] *= k;
    return nullptr;
}

int16_t fwd_polyconic(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    auto [phi, dlam] = in_radians(lat, lon, c);
    if (phi == 0) return store_xy(row_polyconic, dlam * c.R, -c.R * c.lat[0], x, y);
    double E = dlam * std::sin(phi);
    double t = std::tan(phi);
    return store_xy(row_polyconic, std::sin(E) * c.R / t, ((1 - std::cos(E)) / t + phi - c.lat[0]) * c.R, x, y);
}

namespace {

// Newton's iteration stops here where it does not converge (far outside the
// projected area).
constexpr int polyconic_max_steps = 100;

}  // namespace

int16_t inv_polyconic(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double A = y / c.R + c.lat[0];
    if (y == -c.R * c.lat[0] || A == 0) return store_ll(row_polyconic, 0, (x / c.R + c.lon[0]) / k, lat, lon);
    double B = x * x / (c.R * c.R) + A * A;
    double phi = A;
    bool converged = false;
    for (int step = 0; step < polyconic_max_steps; ++step) {
        double T = std::tan(phi);
        if (T == 0 || !std::isfinite(T)) return inverse_fail(row_polyconic);
        double next = phi - (A * (phi * T + 1) - phi - 0.5 * (phi * phi + B) * T) / ((phi - A) / T - 1);
        double d = (phi - next) * (phi - next);
        phi = next;
        if (!std::isfinite(phi)) return inverse_fail(row_polyconic);
        if (d <= 3.046e-18) {
            converged = true;
            break;
        }
    }
    if (!converged || std::fabs(phi) > half_pi_tolerance || std::sin(phi) == 0) return inverse_fail(row_polyconic);
    double a = std::tan(phi) * x / c.R;
    if (!unit_arg(a)) return inverse_fail(row_polyconic);
    return store_ll(row_polyconic, phi / k, (std::asin(a) / std::sin(phi) + c.lon[0]) / k, lat, lon);
}

}  // namespace georef::forms
