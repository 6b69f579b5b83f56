#include "georef/projection.h"

#include <cmath>

namespace georef {

const projection_entry projection_table[projection_count] = {
    {"Mercator", 'm'},
    {"Transverse Mercator", 'u'},
    {"Oblique Mercator", 'o'},
    {"Modified Plate Carree", 'p'},
    {"Albers Equal-Area Conic", 'a'},
    {"Lambert Conformal Conic", 'l'},
    {"Bonne", 'b'},
    {"Orthographic", 't'},
    {"Stereographic", 's'},
    {"Gnomonic", 'g'},
    {"Vertical Perspective", 'V'},
    {"Tilted Perspective", 'P'},
    {"Lambert Azimuthal Equal-Area", 'L'},
    {"Azimuthal Equidistant", 'z'},
    {"Sinusoidal", 'S'},
    {"Polyconic", 'y'},
};

projection_constants Constant;

namespace {

constexpr double k = deg_to_rad;
constexpr double half_pi_tolerance = 1.5707963268 + 1e-9;

// Code of a forward failure by index (also used when a formula would give a
// value that is not finite).
constexpr int16_t forward_fail[projection_count] = {
    -100, -101, -102, -103, -104, -105, -106, -7, -108, -109, -110, -110, -12, -113, -114, -115};

int16_t inverse_fail(int index) { return int16_t(inverse_domain_base - index); }

bool finite2(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// asin/acos argument that rounding may have pushed just past 1; false when
// it lies truly outside.
bool unit_arg(double& a)
{
    if (!std::isfinite(a) || std::fabs(a) > 1.0 + 1e-12) return false;
    if (a > 1.0) a = 1.0;
    if (a < -1.0) a = -1.0;
    return true;
}

int16_t store_xy(int index, double xv, double yv, double& x, double& y)
{
    if (!finite2(xv, yv)) return forward_fail[index];
    x = xv;
    y = yv;
    return int16_t(index);
}

int16_t store_ll(int index, double latv, double lonv, double& lat, double& lon)
{
    if (!finite2(latv, lonv) || std::fabs(latv) > 90.0 + 1e-7) return inverse_fail(index);
    lat = latv;
    lon = lonv;
    return int16_t(index);
}

// ---------------------------------------------------------------- cylindrical, conic

int16_t fwd_mercator(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    if (lat == 90.0 || lat == -90.0) return -100;
    return store_xy(0, (lon - c.lon[0]) * c.R * k, c.R * std::log(std::tan((lat / 2 + 45) * k)), x, y);
}

int16_t inv_mercator(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    return store_ll(0, 90 - 2 * std::atan(std::exp(-y / c.R)) / k, x / c.R / k + c.lon[0], lat, lon);
}

int16_t fwd_transverse(double phi, double dlam, double& x, double& y, const projection_constants& c)
{
    if (dlam <= -1.5707963 || dlam >= 1.5707963) return -101;
    double B = std::cos(phi) * std::sin(dlam);
    if (B >= 1 || B <= -1) return -101;
    return store_xy(1, std::log((1 + B) / (1 - B)) * c.R * c.k0 * 0.5,
                    (std::atan2(std::tan(phi), std::cos(dlam)) - c.lat[0]) * c.R * c.k0, x, y);
}

int16_t inv_transverse(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double Rk = c.R * c.k0;
    double D = y / Rk + c.lat[0];
    double latv = std::asin(std::sin(D) / std::cosh(x / Rk)) / k;
    double lonv = (std::atan(std::sinh(x / Rk) / std::cos(D)) + c.lon[0]) / k;
    return store_ll(1, latv, lonv, lat, lon);
}

int16_t fwd_oblique(double phi, double dlam, double& x, double& y, const projection_constants& c)
{
    double pp = c.lat[3];
    double A = std::sin(pp) * std::sin(phi) - std::cos(pp) * std::cos(phi) * std::sin(dlam);
    // Both A = 1 and A = -1 are the poles of the central line, at infinity.
    if (A >= 1 || A <= -1) return -102;
    double xv = std::atan2(std::tan(phi) * std::cos(pp) + std::sin(pp) * std::sin(dlam), std::cos(dlam)) *
                c.R * c.k0;
    double yv = (c.R / 2) * std::log((1 + A) / (1 - A)) * c.k0;
    return store_xy(2, xv, yv, x, y);
}

int16_t inv_oblique(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double pp = c.lat[3];
    double X = x / (c.R * c.k0), Y = y / (c.R * c.k0);
    double a = std::cos(pp) * std::sin(X) / std::cosh(Y) + std::sin(pp) * std::tanh(Y);
    if (!unit_arg(a)) return inverse_fail(2);
    double latv = std::asin(a) / k;
    double lonv = (std::atan2(std::sin(pp) * std::sin(X) - std::cos(pp) * std::sinh(Y), std::cos(X)) + c.lon[0]) / k;
    if (lonv > 180) lonv -= 360;
    if (lonv < -180) lonv += 360;
    return store_ll(2, latv, lonv, lat, lon);
}

int16_t fwd_plate(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    return store_xy(3, (lon - c.lon[0]) * c.lon_factor * c.R, (lat - c.lat[0]) * c.lat_factor * c.R, x, y);
}

int16_t inv_plate(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    return store_ll(3, y / (c.lat_factor * c.R) + c.lat[0], x / (c.lon_factor * c.R) + c.lon[0], lat, lon);
}

double hemisphere(const projection_constants& c) { return c.lat[0] < 0 ? -1.0 : 1.0; }

int16_t fwd_albers(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    if (c.n == 0) return -104;
    double s = hemisphere(c);
    double q = c.C - 2 * c.n * std::sin(s * lat * k);
    if (!(q >= 0)) return -104;
    double rho = std::sqrt(q) * c.R / c.n;
    double theta = (lon - c.lon[0]) * c.n * k;
    return store_xy(4, rho * std::sin(theta), (c.rho0 - rho * std::cos(theta)) * s, x, y);
}

// Radius and angle of a conic map position; the radius takes the sign of the
// cone constant, so that a cone opening south inverts as well.
void cone_polar(double x, double yp, const projection_constants& c, double& rho, double& theta)
{
    double sn = c.n < 0 ? -1.0 : 1.0;
    rho = sn * std::sqrt(x * x + (c.rho0 - yp) * (c.rho0 - yp));
    theta = std::atan2(sn * x, sn * (c.rho0 - yp));
}

int16_t inv_albers(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    if (c.n == 0) return inverse_fail(4);
    double s = hemisphere(c);
    double rho, theta;
    cone_polar(x, s * y, c, rho, theta);
    double q = c.n * rho / c.R;
    double a = (c.C - q * q) / (2 * c.n);
    if (!unit_arg(a)) return inverse_fail(4);
    return store_ll(4, std::asin(a) / (s * k), theta / c.n / k + c.lon[0], lat, lon);
}

int16_t fwd_lambert(double phi, double dlam, double& x, double& y, const projection_constants& c)
{
    double s = hemisphere(c);
    double php = s * phi;
    if (php / 2 + 0.7853981 <= 0) return -105;
    double rho = c.R * c.F / std::pow(std::tan(php / 2 + 0.7853981), c.n);
    double theta = dlam * c.n;
    return store_xy(5, rho * std::sin(theta), (c.rho0 - rho * std::cos(theta)) * s, x, y);
}

int16_t inv_lambert(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    if (c.n == 0) return inverse_fail(5);
    double s = hemisphere(c);
    double rho, theta;
    cone_polar(x, s * y, c, rho, theta);
    double php = 2 * std::atan(std::pow(c.R * c.F / rho, 1 / c.n)) - 1.5707962;
    return store_ll(5, php / (s * k), (theta / c.n + c.lon[0]) / k, lat, lon);
}

int16_t fwd_bonne(double phi, double dlam, double& x, double& y, const projection_constants& c)
{
    if (c.lat[1] == 0) return -106;
    double K = 1 / std::tan(c.lat[1]);
    double rho = (K + c.lat[1] - phi) * c.R;
    if (rho == 0) return -106;
    double E = dlam * std::cos(phi) * c.R / rho;
    return store_xy(6, rho * std::sin(E), K * c.R - rho * std::cos(E), x, y);
}

int16_t inv_bonne(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    if (c.lat[1] == 0) return inverse_fail(6);
    double K = 1 / std::tan(c.lat[1]);
    // The cone radius takes the sign of the standard parallel.
    double s = c.lat[1] < 0 ? -1.0 : 1.0;
    double ky = K * c.R - y;
    double rho = s * std::sqrt(ky * ky + x * x);
    double phi = c.lat[1] - rho / c.R + K;
    if (!std::isfinite(phi) || std::fabs(phi) > half_pi_tolerance) return inverse_fail(6);
    double cphi = std::cos(phi);
    double lam = c.lon[0];
    if (std::fabs(cphi) > 1e-12) lam += std::atan2(s * x, s * ky) * rho / (cphi * c.R);
    return store_ll(6, phi / k, lam / k, lat, lon);
}

int16_t fwd_sinusoidal(double phi, double dlam, double& x, double& y, const projection_constants& c)
{
    return store_xy(14, dlam * std::cos(phi) * c.R, c.R * phi, x, y);
}

int16_t inv_sinusoidal(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double phi = y / c.R;
    double latv = phi / k;
    if (!std::isfinite(latv) || std::fabs(latv) > 90) return inverse_fail(14);
    double lonv = 0;
    if (latv != 90 && latv != -90) lonv = (x / (c.R * std::cos(phi)) + c.lon[0]) / k;
    return store_ll(14, latv, lonv, lat, lon);
}

int16_t fwd_polyconic(double phi, double dlam, double& x, double& y, const projection_constants& c)
{
    if (phi == 0) return store_xy(15, dlam * c.R, -c.R * c.lat[0], x, y);
    double E = dlam * std::sin(phi);
    double t = std::tan(phi);
    return store_xy(15, std::sin(E) * c.R / t, ((1 - std::cos(E)) / t + phi - c.lat[0]) * c.R, x, y);
}

constexpr int polyconic_max_steps = 100;

int16_t inv_polyconic(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double A = y / c.R + c.lat[0];
    if (y == -c.R * c.lat[0] || A == 0) return store_ll(15, 0, (x / c.R + c.lon[0]) / k, lat, lon);
    double B = x * x / (c.R * c.R) + A * A;
    double phi = A;
    bool converged = false;
    for (int step = 0; step < polyconic_max_steps; ++step) {
        double T = std::tan(phi);
        if (T == 0 || !std::isfinite(T)) return inverse_fail(15);
        double next = phi - (A * (phi * T + 1) - phi - 0.5 * (phi * phi + B) * T) / ((phi - A) / T - 1);
        double d = (phi - next) * (phi - next);
        phi = next;
        if (!std::isfinite(phi)) return inverse_fail(15);
        if (d <= 3.046e-18) {
            converged = true;
            break;
        }
    }
    if (!converged || std::fabs(phi) > half_pi_tolerance || std::sin(phi) == 0) return inverse_fail(15);
    double a = std::tan(phi) * x / c.R;
    if (!unit_arg(a)) return inverse_fail(15);
    return store_ll(15, phi / k, (std::asin(a) / std::sin(phi) + c.lon[0]) / k, lat, lon);
}

// ---------------------------------------------------------------- azimuthal, perspective

struct azimuth_terms {
    double cosc, U, W;
};

azimuth_terms azimuth(double phi, double dlam, const projection_constants& c)
{
    double sp1 = std::sin(c.lat[1]), cp1 = std::cos(c.lat[1]);
    double cp = std::cos(phi), sp = std::sin(phi), cl = std::cos(dlam);
    azimuth_terms t;
    t.cosc = cp1 * cp * cl + sp1 * sp;
    // Rounding may carry the cosine just past +-1.
    if (t.cosc > 1) t.cosc = 1;
    if (t.cosc < -1) t.cosc = -1;
    t.U = cp * std::sin(dlam);
    t.W = cp1 * sp - sp1 * cp * cl;
    return t;
}

int16_t azimuth_store(int index, const azimuth_terms& t, double f, const projection_constants& c, double& x,
                      double& y)
{
    return store_xy(index, t.U * c.R * f, t.W * c.R * f, x, y);
}

// The common inverse step from the distance rho and the angle c of the point.
int16_t azimuth_inverse(int index, double x, double y, double rho, double cang, double& lat, double& lon,
                        const projection_constants& c)
{
    if (rho == 0) return store_ll(index, c.lat[1] / k, c.lon[0] / k, lat, lon);
    if (!std::isfinite(cang)) return inverse_fail(index);
    double sp1 = std::sin(c.lat[1]), cp1 = std::cos(c.lat[1]);
    double sc = std::sin(cang), cc = std::cos(cang);
    double a = sc * cp1 * y / rho + cc * sp1;
    if (!unit_arg(a)) return inverse_fail(index);
    double phi = std::asin(a);
    double lam = std::atan2(x * sc, rho * cp1 * cc - y * sp1 * sc) + c.lon[0];
    return store_ll(index, phi / k, lam / k, lat, lon);
}

int16_t fwd_vertical_xy(int index, double phi, double dlam, double& x, double& y, const projection_constants& c)
{
    azimuth_terms t = azimuth(phi, dlam, c);
    if (t.cosc < 1 / c.P) return -110;
    return azimuth_store(index, t, (c.P - 1) / (c.P - t.cosc), c, x, y);
}

int16_t inv_vertical_xy(int index, double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double rho = std::hypot(x, y);
    if (rho == 0) return azimuth_inverse(index, x, y, 0, 0, lat, lon, c);
    double Q = (c.P - 1) * c.R;
    double r = 1 - (c.P + 1) * rho * rho / ((c.P - 1) * c.R * c.R);
    if (!(r >= 0)) return inverse_fail(index);
    double a = (c.P - std::sqrt(r)) / (Q / rho + rho / Q);
    if (!unit_arg(a)) return inverse_fail(index);
    return azimuth_inverse(index, x, y, rho, std::asin(a), lat, lon, c);
}

int16_t fwd_azimuthal(int index, double phi, double dlam, double& x, double& y, const projection_constants& c)
{
    switch (index) {
    case 7: {  // orthographic: the see-through position is written even past the horizon
        azimuth_terms t = azimuth(phi, dlam, c);
        int16_t r = azimuth_store(7, t, 1, c, x, y);
        if (r < 0) return r;
        return t.cosc > 0 ? 7 : -7;
    }
    case 8: {
        azimuth_terms t = azimuth(phi, dlam, c);
        double D = 1 + t.cosc;
        if (D == 0) return -108;
        return azimuth_store(8, t, 2 / D, c, x, y);
    }
    case 9: {
        azimuth_terms t = azimuth(phi, dlam, c);
        if (t.cosc <= 0.00001) return -109;
        return azimuth_store(9, t, 1 / t.cosc, c, x, y);
    }
    case 10: return fwd_vertical_xy(10, phi, dlam, x, y, c);
    case 11: {
        double xv = 0, yv = 0;
        int16_t r = fwd_vertical_xy(11, phi, dlam, xv, yv, c);
        if (r < 0) return r;
        double H = c.R * (c.P - 1);
        double xt = xv * std::cos(c.gamma) - yv * std::sin(c.gamma);
        double yt = yv * std::cos(c.gamma) + xv * std::sin(c.gamma);
        double A = yt * std::sin(c.omega) / H + std::cos(c.omega);
        // At or beyond the vanishing line of the tilted image plane.
        if (!(A > 0)) return err_tilt_vanishing;
        return store_xy(11, xt * std::cos(c.omega) / A, yt / A, x, y);
    }
    case 12: {
        azimuth_terms t = azimuth(phi, dlam, c);
        double D = 1 + t.cosc;
        if (D <= 0) return -12;
        return azimuth_store(12, t, std::sqrt(2 / D), c, x, y);
    }
    default: {  // 13, azimuthal equidistant
        azimuth_terms t = azimuth(phi, dlam, c);
        if (t.cosc == -1) return -113;
        if (t.cosc == 1) return store_xy(13, 0, 0, x, y);
        double cang = std::acos(t.cosc);
        return azimuth_store(13, t, cang / std::sin(cang), c, x, y);
    }
    }
}

int16_t inv_azimuthal(int index, double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double rho = std::hypot(x, y);
    switch (index) {
    case 7: {
        if (x * x + y * y == 0) return azimuth_inverse(7, x, y, 0, 0, lat, lon, c);
        double a = rho / c.R;
        if (!unit_arg(a)) return inverse_fail(7);
        return azimuth_inverse(7, x, y, rho, std::asin(a), lat, lon, c);
    }
    case 8: return azimuth_inverse(8, x, y, rho, 2 * std::atan(rho / (2 * c.R)), lat, lon, c);
    case 9: return azimuth_inverse(9, x, y, rho, std::atan(rho / c.R), lat, lon, c);
    case 10: return inv_vertical_xy(10, x, y, lat, lon, c);
    case 11: {
        double H = c.R * (c.P - 1);
        double den = H - y * std::sin(c.omega);
        if (!(den > 0)) return inverse_fail(11);
        double xt = H * x / den;
        double yt = H * y * std::cos(c.omega) / den;
        double xp = xt * std::cos(c.gamma) + yt * std::sin(c.gamma);
        double yp = yt * std::cos(c.gamma) - xt * std::sin(c.gamma);
        return inv_vertical_xy(11, xp, yp, lat, lon, c);
    }
    case 12: {
        double a = rho / (2 * c.R);
        if (!unit_arg(a)) return inverse_fail(12);
        return azimuth_inverse(12, x, y, rho, 2 * std::asin(a), lat, lon, c);
    }
    default: return azimuth_inverse(13, x, y, rho, rho / c.R, lat, lon, c);
    }
}

}  // namespace

int projection_index(char key)
{
    for (int i = 0; i < projection_count; ++i)
        if (projection_table[i].key == key) return i;
    return -1;
}

int16_t ll2xy(double lat, double lon, double& x, double& y, projection_constants cc)
{
    if (cc.R == 0) return err_zero_radius;
    if (lat > 90 || lat < -90 || !std::isfinite(lat) || !std::isfinite(lon)) return err_no_projection;
    int index = projection_index(cc.proj);
    if (index < 0) return err_no_projection;
    double phi = lat * k, lam = lon * k, dlam = lam - cc.lon[0];
    switch (index) {
    case 0: return fwd_mercator(lat, lon, x, y, cc);
    case 1: return fwd_transverse(phi, dlam, x, y, cc);
    case 2: return fwd_oblique(phi, dlam, x, y, cc);
    case 3: return fwd_plate(lat, lon, x, y, cc);
    case 4: return fwd_albers(lat, lon, x, y, cc);
    case 5: return fwd_lambert(phi, dlam, x, y, cc);
    case 6: return fwd_bonne(phi, dlam, x, y, cc);
    case 14: return fwd_sinusoidal(phi, dlam, x, y, cc);
    case 15: return fwd_polyconic(phi, dlam, x, y, cc);
    default: return fwd_azimuthal(index, phi, dlam, x, y, cc);
    }
}

int16_t xy2ll(double x, double y, double& lat, double& lon, projection_constants cc)
{
    if (cc.R == 0) return err_zero_radius;
    int index = projection_index(cc.proj);
    if (index < 0) return err_no_projection;
    if (!std::isfinite(x) || !std::isfinite(y)) return inverse_fail(index);
    switch (index) {
    case 0: return inv_mercator(x, y, lat, lon, cc);
    case 1: return inv_transverse(x, y, lat, lon, cc);
    case 2: return inv_oblique(x, y, lat, lon, cc);
    case 3: return inv_plate(x, y, lat, lon, cc);
    case 4: return inv_albers(x, y, lat, lon, cc);
    case 5: return inv_lambert(x, y, lat, lon, cc);
    case 6: return inv_bonne(x, y, lat, lon, cc);
    case 14: return inv_sinusoidal(x, y, lat, lon, cc);
    case 15: return inv_polyconic(x, y, lat, lon, cc);
    default: return inv_azimuthal(index, x, y, lat, lon, cc);
    }
}

// ---------------------------------------------------------------- set-up

namespace {

// The derivations of both set-ups. The dialogue takes the oblique pole's
// latitude with the one-argument arc tangent, the set-up without dialogue
// with the two-argument one (the same for a first point north of the
// equator; south of it the pole opposite, which turns the map half a turn).
setup_result derive(projection_constants& cc, bool pole_by_atan2)
{
    setup_result res;
    int index = projection_index(cc.proj);
    if (index < 0) {
        res.reason = "No projection has that key.";
        return res;
    }
    switch (cc.proj) {
    case 'm': break;
    case 'u':
        cc.lat[0] *= k;
        cc.lon[0] *= k;
        cc.k0 = 0.9996;
        break;
    case 'o': {
        double p1 = cc.lat[1] * k, l1 = cc.lon[1] * k, p2 = cc.lat[2] * k, l2 = cc.lon[2] * k;
        if (cc.lat[1] == 0) {
            res.reason = "The first point may not lie on the equator.";
            return res;
        }
        // Two points that are the same or antipodal fix no central line.
        double ax = std::cos(p1) * std::cos(l1), ay = std::cos(p1) * std::sin(l1), az = std::sin(p1);
        double bx = std::cos(p2) * std::cos(l2), by = std::cos(p2) * std::sin(l2), bz = std::sin(p2);
        double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
        if (std::sqrt(cx * cx + cy * cy + cz * cz) < 1e-6) {
            res.reason = "The two points may not be the same or antipodal.";
            return res;
        }
        cc.lon[3] = std::atan2(std::cos(p1) * std::sin(p2) * std::cos(l1) - std::sin(p1) * std::cos(p2) * std::cos(l2),
                               std::sin(p1) * std::cos(p2) * std::sin(l2) - std::cos(p1) * std::sin(p2) * std::sin(l1));
        cc.lat[3] = pole_by_atan2 ? std::atan2(-std::cos(cc.lon[3] - l1), std::tan(p1))
                                  : std::atan(-std::cos(cc.lon[3] - l1) / std::tan(p1));
        cc.lon[0] = cc.lon[3] + 1.57079635;
        cc.k0 = 0.9996;
        break;
    }
    case 'p':
        if (cc.lat[0] == 90 || cc.lat[0] == -90) {
            res.reason = "The latitude of origin may not be 90 or -90.";
            return res;
        }
        cc.lat_factor = 0.01745329277777778;
        cc.lon_factor = std::cos(cc.lat[0] * k) * 0.01745329277777778;
        break;
    case 'a': {
        double s = cc.lat[0] < 0 ? -1.0 : 1.0;
        cc.lat[1] *= s;
        cc.lat[2] *= s;
        double s1 = std::sin(cc.lat[1] * k), c1 = std::cos(cc.lat[1] * k);
        cc.n = (s1 + std::sin(cc.lat[2] * k)) / 2;
        if (cc.n == 0) {
            res.reason = "The standard parallels may not lie symmetric about the equator.";
            return res;
        }
        cc.C = c1 * c1 + 2 * cc.n * s1;
        double q = cc.C - 2 * cc.n * std::sin(cc.lat[0] * k);
        if (q < 0) {
            res.reason = "The latitude of origin lies outside the cone of these standard parallels.";
            return res;
        }
        cc.rho0 = cc.R * std::sqrt(q) / cc.n;
        break;
    }
    case 'l': {
        if (cc.lat[0] == 0) {
            res.reason = "The latitude of origin may not be 0.";
            return res;
        }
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
        if (cc.n == 0 || !std::isfinite(cc.n)) {
            res.reason = "The standard parallels may not lie symmetric about the equator or at a pole.";
            return res;
        }
        cc.F = std::cos(cc.lat[1]) * std::pow(q(cc.lat[1]), cc.n) / cc.n;
        cc.rho0 = cc.F * 6367.65 / std::pow(q(typed0), cc.n);
        if (!std::isfinite(cc.F) || !std::isfinite(cc.rho0) || cc.F == 0) {
            res.reason = "The standard parallels may not lie symmetric about the equator or at a pole.";
            return res;
        }
        break;
    }
    case 'b':
        if (cc.lat[1] == 0) {
            res.reason = "The standard parallel of the Bonne may not be 0.";
            return res;
        }
        cc.lat[1] *= k;
        cc.lon[0] *= k;
        break;
    case 't':
    case 'g':
    case 'L':
    case 'z':
        cc.lat[1] *= k;
        cc.lon[0] *= k;
        break;
    case 's':
        cc.R *= cc.k0;
        cc.lat[1] *= k;
        cc.lon[0] *= k;
        break;
    case 'V':
    case 'P':
        if (!(cc.h > 0)) {
            res.reason = "The altitude of view must be greater than 0.";
            return res;
        }
        cc.P = cc.h / cc.R + 1;
        cc.lat[1] *= k;
        cc.lon[0] *= k;
        if (cc.proj == 'P') {
            cc.gamma *= k;
            cc.omega *= k;
        }
        break;
    case 'S': cc.lon[0] *= k; break;
    case 'y':
        cc.lon[0] *= k;
        cc.lat[0] *= k;
        break;
    default: break;
    }
    res.index = index;
    return res;
}

}  // namespace

setup_result derive_constants(projection_constants& cc) { return derive(cc, false); }

int set_projection_constants(projection_constants* cc)
{
    cc->R = earth_radius_km / cc->R;
    if (!(cc->R > 0) || !std::isfinite(cc->R)) return -1;
    return derive(*cc, true).index;
}

}  // namespace georef
