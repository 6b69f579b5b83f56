// The azimuthal and perspective projections, each with its set-up, forward
// and inverse side by side. All seven look at the sphere from the centre
// lat[1], lon[0] (radians), whose sine and cosine the set-up keeps: the
// forward scales the two azimuthal terms by a radial factor of the angular
// distance c, the inverse turns the distance of the map position back into c.
#include <cmath>

#include "georef/projection_forms.h"

namespace georef::forms {

namespace {

void centre_to_radians(projection_constants& cc)
{
    cc.lat[1] *= k;
    cc.lon[0] *= k;
    cc.sin_lat1 = std::sin(cc.lat[1]);
    cc.cos_lat1 = std::cos(cc.lat[1]);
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

// cos c, and the azimuthal terms U and W, whose hypotenuse is sin c.
struct azimuth_terms {
    double cosc, U, W;
};

azimuth_terms azimuth(double lat, double lon, const projection_constants& c)
{
    auto [phi, dlam] = in_radians(lat, lon, c);
    double sp = std::sin(phi), cp = std::cos(phi), sl = std::sin(dlam), cl = std::cos(dlam);
    azimuth_terms t;
    t.cosc = c.cos_lat1 * cp * cl + c.sin_lat1 * sp;
    // Rounding may carry the cosine just past +-1.
    if (t.cosc > 1) t.cosc = 1;
    if (t.cosc < -1) t.cosc = -1;
    t.U = cp * sl;
    t.W = c.cos_lat1 * sp - c.sin_lat1 * cp * cl;
    return t;
}

int16_t azimuth_store(int index, const azimuth_terms& t, double f, const projection_constants& c, double& x, double& y)
{
    return store_xy(index, t.U * c.R * f, t.W * c.R * f, x, y);
}

// 1 + cos c as ((1 + cos c)^2 + sin^2 c) / 2, with sin^2 c = U^2 + W^2 from
// the azimuthal terms themselves: precise near the antipode, where 1 + cos c
// itself would keep none of its digits, as near the centre.
double one_plus_cos(const azimuth_terms& t)
{
    double d = 1 + t.cosc;
    return (d * d + t.U * t.U + t.W * t.W) / 2;
}

// Distance of a map position from the centre. Past the range of the
// squares (10^154 units and more) it is infinite and the inverse refuses
// the position; below it, it is 0, the centre.
double radius(double x, double y) { return std::sqrt(x * x + y * y); }

// The common inverse step from the distance rho and the sine and cosine of
// the angle c of the point.
int16_t azimuth_inverse(int index, double x, double y, double rho, double sc, double cc, double& lat, double& lon,
                        const projection_constants& c)
{
    if (rho == 0) return store_ll(index, c.lat[1] / k, c.lon[0] / k, lat, lon);
    if (!finite2(sc, cc)) return inverse_fail(index);
    double a = sc * c.cos_lat1 * y / rho + cc * c.sin_lat1;
    if (!unit_arg(a)) return inverse_fail(index);
    double phi = std::asin(a);
    double lam = std::atan2(x * sc, rho * c.cos_lat1 * cc - y * c.sin_lat1 * sc) + c.lon[0];
    return store_ll(index, phi / k, lam / k, lat, lon);
}

// The same where c lies within a quarter turn and a = sin c.
int16_t azimuth_inverse_of_sine(int index, double x, double y, double rho, double a, double& lat, double& lon,
                                const projection_constants& c)
{
    return azimuth_inverse(index, x, y, rho, a, std::sqrt((1 - a) * (1 + a)), lat, lon, c);
}

// The view point's distance from the centre of the sphere, in radii, and
// the perspective's constants of it.
const char* setup_view(projection_constants& cc)
{
    if (!(cc.h > 0)) return "The altitude of view must be greater than 0.";
    cc.P = cc.h / cc.R + 1;
    cc.inv_P = 1 / cc.P;
    centre_to_radians(cc);
    return nullptr;
}

// The vertical perspective's forward and inverse, shared with the tilted one.
int16_t vertical_forward(int index, double lat, double lon, double& x, double& y, const projection_constants& c)
{
    azimuth_terms t = azimuth(lat, lon, c);
    if (t.cosc < c.inv_P) return -110;
    return azimuth_store(index, t, (c.P - 1) / (c.P - t.cosc), c, x, y);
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
    return azimuth_inverse_of_sine(index, x, y, rho, a, lat, lon, c);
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

int16_t inv_orthographic(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    if (x * x + y * y == 0) return azimuth_inverse(row_orthographic, x, y, 0, 0, 1, lat, lon, c);
    double rho = radius(x, y);
    double a = rho / c.R;
    if (!unit_arg(a)) return inverse_fail(row_orthographic);
    return azimuth_inverse_of_sine(row_orthographic, x, y, rho, a, lat, lon, c);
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
    if (1 + t.cosc == 0) return -108;
    return azimuth_store(row_stereographic, t, 2 / one_plus_cos(t), c, x, y);
}

int16_t inv_stereographic(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    // With t = tan(c / 2): sin c = 2 t / (1 + t^2), cos c = (1 - t^2) / (1 + t^2).
    double rho = radius(x, y);
    double t = rho / (2 * c.R), d = 1 + t * t;
    return azimuth_inverse(row_stereographic, x, y, rho, 2 * t / d, (1 - t * t) / d, lat, lon, c);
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
    // With u = tan c: sin c = u / sqrt(1 + u^2), cos c = 1 / sqrt(1 + u^2).
    double rho = radius(x, y);
    double u = rho / c.R, d = std::hypot(1.0, u);
    return azimuth_inverse(row_gnomonic, x, y, rho, u / d, 1 / d, lat, lon, c);
}

// ---------------------------------------------------------------- V, Vertical Perspective

const char* setup_vertical_perspective(projection_constants& cc, bool) { return setup_view(cc); }

int16_t fwd_vertical_perspective(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    return vertical_forward(row_vertical_perspective, lat, lon, x, y, c);
}

int16_t inv_vertical_perspective(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    return vertical_inverse(row_vertical_perspective, x, y, lat, lon, c);
}

// ---------------------------------------------------------------- P, Tilted Perspective
// The vertical perspective's picture on an image plane turned by the azimuth
// gamma and tilted by omega (radians); H = R (P - 1) follows the current R.

const char* setup_tilted_perspective(projection_constants& cc, bool)
{
    if (const char* refused = setup_view(cc)) return refused;
    cc.gamma *= k;
    cc.omega *= k;
    cc.sin_gamma = std::sin(cc.gamma);
    cc.cos_gamma = std::cos(cc.gamma);
    cc.sin_omega = std::sin(cc.omega);
    cc.cos_omega = std::cos(cc.omega);
    return nullptr;
}

int16_t fwd_tilted_perspective(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    double xv = 0, yv = 0;
    int16_t r = vertical_forward(row_tilted_perspective, lat, lon, xv, yv, c);
    if (r < 0) return r;
    double H = c.R * (c.P - 1);
    double xt = xv * c.cos_gamma - yv * c.sin_gamma;
    double yt = yv * c.cos_gamma + xv * c.sin_gamma;
    double A = yt * c.sin_omega / H + c.cos_omega;
    // At or beyond the vanishing line of the tilted image plane.
    if (!(A > 0)) return err_tilt_vanishing;
    return store_xy(row_tilted_perspective, xt * c.cos_omega / A, yt / A, x, y);
}

int16_t inv_tilted_perspective(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double H = c.R * (c.P - 1);
    double den = H - y * c.sin_omega;
    if (!(den > 0)) return inverse_fail(row_tilted_perspective);
    double xt = H * x / den;
    double yt = H * y * c.cos_omega / den;
    double xp = xt * c.cos_gamma + yt * c.sin_gamma;
    double yp = yt * c.cos_gamma - xt * c.sin_gamma;
    return vertical_inverse(row_tilted_perspective, xp, yp, lat, lon, c);
}

// ---------------------------------------------------------------- L, Lambert Azimuthal Equal-Area

int16_t fwd_lambert_azimuthal(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    azimuth_terms t = azimuth(lat, lon, c);
    if (1 + t.cosc <= 0) return -12;
    return azimuth_store(row_lambert_azimuthal, t, std::sqrt(2 / one_plus_cos(t)), c, x, y);
}

int16_t inv_lambert_azimuthal(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    // With a = sin(c / 2): sin c = 2 a sqrt(1 - a^2), cos c = 1 - 2 a^2.
    double rho = radius(x, y);
    double a = rho / (2 * c.R);
    if (!unit_arg(a)) return inverse_fail(row_lambert_azimuthal);
    return azimuth_inverse(row_lambert_azimuthal, x, y, rho, 2 * a * std::sqrt((1 - a) * (1 + a)), 1 - 2 * a * a, lat,
                           lon, c);
}

// ---------------------------------------------------------------- z, Azimuthal Equidistant

int16_t fwd_azimuthal_equidistant(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    azimuth_terms t = azimuth(lat, lon, c);
    if (t.cosc == -1) return -113;
    // sin c from U and W themselves and c as the angle of sin c and cos c,
    // both precise near the antipode as near the centre. U and W lie within
    // -1..1, so their squares neither overflow nor lose a sine of note; both
    // are 0 only at the centre.
    double sinc = std::sqrt(t.U * t.U + t.W * t.W);
    if (sinc == 0) return t.cosc > 0 ? store_xy(row_azimuthal_equidistant, 0, 0, x, y) : -113;
    return azimuth_store(row_azimuthal_equidistant, t, std::atan2(sinc, t.cosc) / sinc, c, x, y);
}

int16_t inv_azimuthal_equidistant(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double rho = radius(x, y);
    double cang = rho / c.R;
    return azimuth_inverse(row_azimuthal_equidistant, x, y, rho, std::sin(cang), std::cos(cang), lat, lon, c);
}

}  // namespace georef::forms
