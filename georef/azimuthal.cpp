// The azimuthal and perspective projections, each with its set-up, forward
// and inverse side by side. All seven look at the sphere from the centre
// lat[1], lon[0] (radians): the forward scales the two azimuthal terms by a
// radial factor of the angular distance c, the inverse turns the distance
// of the map position back into c.
#include <cmath>

#include "georef/projection_forms.h"

namespace georef::forms {

using namespace fast_math;

namespace {

void centre_to_radians(projection_constants& cc)
{
    cc.lat[1] *= k;
    cc.lon[0] *= k;
}

}  // namespace

// The set-up of the orthographic, gnomonic, Lambert azimuthal and azimuthal
// equidistant: the centre to radians.
const char* setup_centre(projection_constants& cc, bool)
{
    centre_to_radians(cc);
    return nullptr;
}

namespace {

struct azimuth_terms {
    double cosc, U, W;
};

// Inline in each forward: the terms stay in registers, not in a returned
// record.
__attribute__((always_inline)) inline azimuth_terms azimuth(double lat, double lon, const projection_constants& c)
{
    auto [phi, dlam] = in_radians(lat, lon, c);
    static thread_local constant_trig centre;
    double sp1, cp1;
    centre.of(c.lat[1], sp1, cp1);
    double sp, cp, sl, cl;
    fast_sincos2(phi, dlam, sp, cp, sl, cl);
    azimuth_terms t;
    t.cosc = cp1 * cp * cl + sp1 * sp;
    if (near_unit(t.cosc)) {
        sp = std::sin(phi);
        cp = std::cos(phi);
        sl = std::sin(dlam);
        cl = std::cos(dlam);
        t.cosc = cp1 * cp * cl + sp1 * sp;
    }
    // Rounding may carry the cosine just past +-1.
    if (t.cosc > 1) t.cosc = 1;
    if (t.cosc < -1) t.cosc = -1;
    t.U = cp * sl;
    t.W = cp1 * sp - sp1 * cp * cl;
    return t;
}

int16_t azimuth_store(int index, const azimuth_terms& t, double f, const projection_constants& c, double& x, double& y)
{
    return store_xy(index, t.U * c.R * f, t.W * c.R * f, x, y);
}

// Distance of a map position from the centre.
double radius(double x, double y)
{
    double r2 = x * x + y * y;
    // Far out or very near, where the squares leave the range of doubles.
    if (!(r2 > 1e-290) || !std::isfinite(r2)) return std::hypot(x, y);
    return std::sqrt(r2);
}

// Sine and cosine of an angle from its sine a (0 <= c <= 90 degrees).
void from_sine(double a, double& sc, double& cc)
{
    sc = a;
    cc = std::sqrt((1 - a) * (1 + a));
}

// The common inverse step from the distance rho and the sine and cosine of
// the angle c of the point.
int16_t azimuth_inverse(int index, double x, double y, double rho, double sc, double cc, double& lat, double& lon,
                        const projection_constants& c)
{
    if (rho == 0) return store_ll(index, c.lat[1] / k, c.lon[0] / k, lat, lon);
    if (!finite2(sc, cc)) return inverse_fail(index);
    static thread_local constant_trig centre;
    double sp1, cp1;
    centre.of(c.lat[1], sp1, cp1);
    double a = sc * cp1 * y / rho + cc * sp1;
    if (!unit_arg(a)) return inverse_fail(index);
    double phi = std::asin(a);
    double lam = std::atan2(x * sc, rho * cp1 * cc - y * sp1 * sc) + c.lon[0];
    return store_ll(index, phi / k, lam / k, lat, lon);
}

// The common inverse step from m = sin c / rho and cos c of the angle c of
// the point, without a division by rho: the latitude's sine is
// m y cos(lat1) + cos c sin(lat1), the longitude the angle of
// (m x, cos(lat1) cos c - m y sin(lat1)). False where the latitude's sine
// lies near +-1, the result near a pole or the date line, or where the sum
// of the latitude's sine or of the longitude cancels to a small part of its
// terms (their last places would show in the result): there the caller
// takes the form above.
__attribute__((always_inline)) inline bool azimuth_inverse_lean(int index, double x, double y, double m, double cc,
                                                                double& lat, double& lon, const projection_constants& c,
                                                                int16_t& code)
{
    static thread_local constant_trig centre;
    double sp1, cp1;
    centre.of(c.lat[1], sp1, cp1);
    double a1 = m * cp1 * y, a2 = cc * sp1;
    double a = a1 + a2;
    if (!(std::fabs(a) < 0.998) || !(100 * std::fabs(a) >= std::fabs(a1) + std::fabs(a2))) return false;
    double dlam = std::atan2(m * x, cp1 * cc - m * y * sp1);
    constexpr double per_k = 1 / k;
    double latv = std::asin(a) * per_k, lonv = (dlam + c.lon[0]) * per_k;
    if (near_pole_or_date_line(latv, lonv)) return false;
    double lonr = reduce_degrees(lonv);
    if (!(100 * k * std::fabs(lonr) >= std::fabs(dlam) + std::fabs(c.lon[0]) + k * std::fabs(lonv - lonr)))
        return false;
    code = store_ll(index, latv, lonv, lat, lon);
    return true;
}

// A map position of the short forms: far out, where the formulas of the
// record's terms and of R overflow in other places, the forms take their
// original steps.
inline bool moderate(double xv, double yv) { return std::fabs(xv) < 1e300 && std::fabs(yv) < 1e300; }

// The perspective's constants of R and P: 1/P, the height H = R (P - 1)
// of the view point over the surface and K H^2 with K = (P + 1) / ((P - 1) R^2).
struct perspective_terms {
    uint64_t keys[2] = {~uint64_t(0), ~uint64_t(0)};
    double inv_P = 0, H = 0, KHH = 0;
};

__attribute__((always_inline)) inline const perspective_terms& perspective(const projection_constants& c)
{
    static thread_local perspective_terms t;
    if (!same_bits(t.keys, {c.R, c.P})) {
        t.inv_P = 1 / c.P;
        t.H = c.R * (c.P - 1);
        t.KHH = (c.P + 1) / ((c.P - 1) * c.R * c.R) * t.H * t.H;
        keep_bits(t.keys, {c.R, c.P});
    }
    return t;
}

// The vertical perspective's forward and inverse, shared with the tilted one.
int16_t vertical_store(int index, const azimuth_terms& t, double& x, double& y, const projection_constants& c)
{
    if (t.cosc < 1 / c.P) return -110;
    return azimuth_store(index, t, (c.P - 1) / (c.P - t.cosc), c, x, y);
}

int16_t vertical_forward(int index, double lat, double lon, double& x, double& y, const projection_constants& c)
{
    return vertical_store(index, azimuth(lat, lon, c), x, y, c);
}

// The same with R (P - 1) / (P - cos c) as one quotient of H; the steps
// above where that goes past the moderate range.
int16_t vertical_forward_lean(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    azimuth_terms t = azimuth(lat, lon, c);
    const perspective_terms& v = perspective(c);
    if (t.cosc < v.inv_P) return -110;
    double g = v.H / (c.P - t.cosc);
    double xv = t.U * g, yv = t.W * g;
    if (!moderate(xv, yv)) return vertical_store(row_vertical_perspective, t, x, y, c);
    return store_xy(row_vertical_perspective, xv, yv, x, y);
}

int16_t vertical_inverse(int index, double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double rho = radius(x, y);
    if (rho == 0) return azimuth_inverse(index, x, y, 0, 0, 1, lat, lon, c);
    double Q = (c.P - 1) * c.R;
    double r = 1 - (c.P + 1) * rho * rho / ((c.P - 1) * c.R * c.R);
    if (!(r >= 0)) return inverse_fail(index);
    double a = (c.P - std::sqrt(r)) / (Q / rho + rho / Q);
    if (!unit_arg(a)) return inverse_fail(index);
    double sc, cc;
    from_sine(a, sc, cc);
    return azimuth_inverse(index, x, y, rho, sc, cc, lat, lon, c);
}

// The same for the position (u, w) H / d (d = H for the vertical
// perspective), without the root of rho or a division by it: with
// n2 = u^2 + w^2, r = (d^2 - K H^2 n2) / d^2 and
// sin c / rho = (P d - sqrt(d^2 - K H^2 n2)) / (d^2 + n2) d / H, and
// cos c = P - H sin c / rho (from rho (P - cos c) = H sin c) where that
// difference keeps its last places, its root from sin c elsewhere. False
// where r or sin c lies near its end of the range, or n2 outside the
// moderate range.
bool perspective_inverse_lean(int index, double u, double w, double d, double& lat, double& lon,
                              const projection_constants& c, int16_t& code)
{
    double n2 = u * u + w * w;
    if (!(n2 > 1e-290 && n2 < 1e290)) return false;
    const perspective_terms& v = perspective(c);
    double dd = d * d, rd = dd - v.KHH * n2;
    if (!(rd > 0.01 * dd)) return false;
    // sin c / rho times the scale H / d of (u, w).
    double M = (c.P * d - std::sqrt(rd)) / (dd + n2);
    double s2 = M * M * n2;
    if (!(s2 < 0.9)) return false;
    double cc = c.P - M * d;
    if (!(9 * cc >= 2 * c.P)) cc = std::sqrt(1 - s2);
    return azimuth_inverse_lean(index, u, w, M, cc, lat, lon, c, code);
}

// The view point's distance from the centre of the sphere, in radii.
const char* setup_view(projection_constants& cc)
{
    if (!(cc.h > 0)) return "The altitude of view must be greater than 0.";
    cc.P = cc.h / cc.R + 1;
    centre_to_radians(cc);
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- t, Orthographic

// The see-through position is written even past the horizon.
int16_t fwd_orthographic(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    azimuth_terms t = azimuth(lat, lon, c);
    int16_t r = azimuth_store(row_orthographic, t, 1, c, x, y);
    if (r < 0) return r;
    return t.cosc > 0 ? row_orthographic : -7;
}

namespace {

// 1/R of the record, kept for a run of conversions with one radius.
double reciprocal_radius(const projection_constants& c)
{
    static thread_local uint64_t key = ~uint64_t(0);
    static thread_local double inv_R = 0;
    if (!same_bits(&key, {c.R})) {
        inv_R = 1 / c.R;
        keep_bits(&key, {c.R});
    }
    return inv_R;
}

}  // namespace

int16_t inv_orthographic(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    // sin c / rho is 1/R and cos c comes from rho^2 / R^2, away from the rim.
    double n2 = x * x + y * y, m = reciprocal_radius(c);
    if (n2 > 1e-290 && n2 < 1e290 && m > 0 && m < 1e290) {
        double s2 = n2 * m * m;
        int16_t code;
        if (s2 < 0.9 && azimuth_inverse_lean(row_orthographic, x, y, m, std::sqrt(1 - s2), lat, lon, c, code))
            return code;
    }
    if (x * x + y * y == 0) return azimuth_inverse(row_orthographic, x, y, 0, 0, 1, lat, lon, c);
    double rho = radius(x, y);
    double a = rho / c.R;
    if (!unit_arg(a)) return inverse_fail(row_orthographic);
    double sc, cc;
    from_sine(a, sc, cc);
    return azimuth_inverse(row_orthographic, x, y, rho, sc, cc, lat, lon, c);
}

// ---------------------------------------------------------------- s, Stereographic
// The scale factor goes into R.

const char* setup_stereographic(projection_constants& cc, bool)
{
    cc.R *= cc.k0;
    centre_to_radians(cc);
    return nullptr;
}

int16_t fwd_stereographic(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    azimuth_terms t = azimuth(lat, lon, c);
    double D = 1 + t.cosc;
    if (D == 0) return -108;
    return azimuth_store(row_stereographic, t, 2 / D, c, x, y);
}

int16_t inv_stereographic(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double rho = radius(x, y);
    double t = rho / (2 * c.R), d = 1 + t * t;
    double sc = 2 * t / d, cc = (1 - t * t) / d;
    if (!std::isfinite(d)) {
        double cang = 2 * std::atan(t);
        sc = std::sin(cang);
        cc = std::cos(cang);
    }
    return azimuth_inverse(row_stereographic, x, y, rho, sc, cc, lat, lon, c);
}

// ---------------------------------------------------------------- g, Gnomonic

int16_t fwd_gnomonic(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    azimuth_terms t = azimuth(lat, lon, c);
    if (t.cosc <= 0.00001) return -109;
    return azimuth_store(row_gnomonic, t, 1 / t.cosc, c, x, y);
}

int16_t inv_gnomonic(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double rho = radius(x, y);
    double u = rho / c.R, d = std::sqrt(1 + u * u);
    double sc = u / d, cc = 1 / d;
    if (!std::isfinite(d)) {
        double cang = std::atan(u);
        sc = std::sin(cang);
        cc = std::cos(cang);
    }
    return azimuth_inverse(row_gnomonic, x, y, rho, sc, cc, lat, lon, c);
}

// ---------------------------------------------------------------- V, Vertical Perspective

const char* setup_vertical_perspective(projection_constants& cc, bool) { return setup_view(cc); }

int16_t fwd_vertical_perspective(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    return vertical_forward_lean(lat, lon, x, y, c);
}

int16_t inv_vertical_perspective(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    int16_t code;
    if (perspective_inverse_lean(row_vertical_perspective, x, y, perspective(c).H, lat, lon, c, code)) return code;
    return vertical_inverse(row_vertical_perspective, x, y, lat, lon, c);
}

// ---------------------------------------------------------------- P, Tilted Perspective
// The vertical perspective's picture on an image plane turned by the azimuth
// gamma and tilted by omega (radians); H = R (P - 1) follows the current R.

namespace {

void view_trig(const projection_constants& c, double& sg, double& cg, double& so, double& co)
{
    static thread_local constant_trig azimuth_of_view, tilt;
    azimuth_of_view.of(c.gamma, sg, cg);
    tilt.of(c.omega, so, co);
}

}  // namespace

const char* setup_tilted_perspective(projection_constants& cc, bool)
{
    if (const char* refused = setup_view(cc)) return refused;
    cc.gamma *= k;
    cc.omega *= k;
    return nullptr;
}

namespace {

// The picture on the tilted plane in the vertical perspective's terms:
// with the turned azimuthal terms X = U cos gamma - W sin gamma and
// Y = W cos gamma + U sin gamma, and D = Y sin omega + cos omega (P - cos c),
// the position is H (X cos omega, Y) / D, one quotient in place of the
// vertical position's and the plane's. D has the sign of the plane's
// denominator; where its terms cancel to near 0 (the vanishing line) or the
// position goes past the moderate range, false: the caller takes the
// original steps.
bool tilted_forward_lean(double lat, double lon, double& x, double& y, const projection_constants& c, int16_t& code)
{
    azimuth_terms t = azimuth(lat, lon, c);
    const perspective_terms& v = perspective(c);
    if (t.cosc < v.inv_P) {
        code = -110;
        return true;
    }
    double sg, cg, so, co;
    view_trig(c, sg, cg, so, co);
    double X = t.U * cg - t.W * sg;
    double Y = t.W * cg + t.U * sg;
    double B = Y * so, C = co * (c.P - t.cosc);
    double D = B + C;
    if (!(std::fabs(D) > 0.01 * (std::fabs(B) + std::fabs(C)))) return false;
    if (!(D > 0)) {
        code = err_tilt_vanishing;
        return true;
    }
    double q = v.H / D;
    double xv = X * co * q, yv = Y * q;
    if (!moderate(xv, yv)) return false;
    code = store_xy(row_tilted_perspective, xv, yv, x, y);
    return true;
}

}  // namespace

int16_t fwd_tilted_perspective(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    int16_t code;
    if (tilted_forward_lean(lat, lon, x, y, c, code)) return code;
    double xv = 0, yv = 0;
    int16_t r = vertical_forward(row_tilted_perspective, lat, lon, xv, yv, c);
    if (r < 0) return r;
    double H = c.R * (c.P - 1);
    double sg, cg, so, co;
    view_trig(c, sg, cg, so, co);
    double xt = xv * cg - yv * sg;
    double yt = yv * cg + xv * sg;
    double A = yt * so / H + co;
    // At or beyond the vanishing line of the tilted image plane.
    if (!(A > 0)) return err_tilt_vanishing;
    return store_xy(row_tilted_perspective, xt * co / A, yt / A, x, y);
}

int16_t inv_tilted_perspective(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double H = c.R * (c.P - 1);
    double sg, cg, so, co;
    view_trig(c, sg, cg, so, co);
    double den = H - y * so;
    if (!(den > 0)) return inverse_fail(row_tilted_perspective);
    // The vertical perspective's position is (u, w) H / den.
    double yc = y * co;
    int16_t code;
    if (perspective_inverse_lean(row_tilted_perspective, x * cg + yc * sg, yc * cg - x * sg, den, lat, lon, c, code))
        return code;
    double xt = H * x / den;
    double yt = H * y * co / den;
    double xp = xt * cg + yt * sg;
    double yp = yt * cg - xt * sg;
    return vertical_inverse(row_tilted_perspective, xp, yp, lat, lon, c);
}

// ---------------------------------------------------------------- L, Lambert Azimuthal Equal-Area

int16_t fwd_lambert_azimuthal(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    azimuth_terms t = azimuth(lat, lon, c);
    double D = 1 + t.cosc;
    if (D <= 0) return -12;
    return azimuth_store(row_lambert_azimuthal, t, std::sqrt(2 / D), c, x, y);
}

int16_t inv_lambert_azimuthal(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double rho = radius(x, y);
    double a = rho / (2 * c.R);
    if (!unit_arg(a)) return inverse_fail(row_lambert_azimuthal);
    double sc = 2 * a * std::sqrt((1 - a) * (1 + a)), cc = 1 - 2 * a * a;
    return azimuth_inverse(row_lambert_azimuthal, x, y, rho, sc, cc, lat, lon, c);
}

// ---------------------------------------------------------------- z, Azimuthal Equidistant

int16_t fwd_azimuthal_equidistant(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    azimuth_terms t = azimuth(lat, lon, c);
    if (t.cosc == -1) return -113;
    if (t.cosc == 1) return store_xy(row_azimuthal_equidistant, 0, 0, x, y);
    double cang = std::acos(t.cosc);
    return azimuth_store(row_azimuthal_equidistant, t, cang / std::sqrt((1 - t.cosc) * (1 + t.cosc)), c, x, y);
}

int16_t inv_azimuthal_equidistant(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    // Within half a radian of the centre, sin c / rho and cos c from their
    // series in c^2 = rho^2 / R^2 (the first omitted terms below 1e-18 of
    // them), without the root of rho, the quotient or the sine and cosine.
    double n2 = x * x + y * y, m = reciprocal_radius(c);
    if (n2 > 1e-290 && n2 < 1e290 && m > 0 && m < 1e290) {
        double t = n2 * m * m;
        if (t < 0.25) {
            // Coefficients (-1)^j / (2j + 1)! and (-1)^j / (2j)!, worked out when compiled.
            constexpr double s1 = -1.0 / 6, s2 = 1.0 / 120, s3 = -1.0 / 5040, s4 = 1.0 / 362880, s5 = -1.0 / 39916800,
                             s6 = 1.0 / 6227020800.0, s7 = -1.0 / 1307674368000.0;
            constexpr double c1 = -1.0 / 2, c2 = 1.0 / 24, c3 = -1.0 / 720, c4 = 1.0 / 40320, c5 = -1.0 / 3628800,
                             c6 = 1.0 / 479001600, c7 = -1.0 / 87178291200.0;
            double sinc = 1 + t * (s1 + t * (s2 + t * (s3 + t * (s4 + t * (s5 + t * (s6 + t * s7))))));
            double cosc = 1 + t * (c1 + t * (c2 + t * (c3 + t * (c4 + t * (c5 + t * (c6 + t * c7))))));
            int16_t code;
            if (azimuth_inverse_lean(row_azimuthal_equidistant, x, y, sinc * m, cosc, lat, lon, c, code)) return code;
        }
    }
    double rho = radius(x, y);
    double cang = rho / c.R;
    return azimuth_inverse(row_azimuthal_equidistant, x, y, rho, std::sin(cang), std::cos(cang), lat, lon, c);
}

}  // namespace georef::forms
