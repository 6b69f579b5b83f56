// The window projection record: its set-up and the two conversions.
#include <cmath>
#include <limits>

#include "mapproj/mapproj.h"
#include "mapproj/projection_math.h"

control cc;
window_rect image_window;
double lon_max = 0;
double lon_min = 0;

void reset_mapproj_state()
{
    cc = control{};
    image_window = window_rect{};
    lon_max = 0;
    lon_min = 0;
    albers_constants = albers_record{};
}

const map_type map_type_table[map_type_count] = {
    {"polar stereographic", 's', "at pole"},
    {"modified plate carree", 'p', "at image center"},
    {"Mercator", 'm', "at equator"},
    {"Lambert Conformal", 'l', "at image center"},
    {"Albers Equal-Area", 'a', "at image center"},
    {"sinusoidal", 'S', "at image center"},
};

int16_t map_type_row(char letter)
{
    for (int16_t i = 0; i < map_type_count; ++i)
        if (map_type_table[i].letter == letter) return i;
    return -1;
}

namespace mapproj_detail {

namespace {

// Half a degree in radians and a quarter turn, as held.
constexpr double half_rad = 0.008726646255;
constexpr double quarter_pi = 0.7853981;
constexpr double half_pi_held = 1.5707962;
// The polar stereographic scale numerator (6367.4 x 1.8670702).
constexpr double polar_scale_km = 11888.382791479999;
// The Mercator's y per unit of its ln tan, per pixel of scale.
constexpr double mercator_y_per_log = -57.29577954572424;
// A far-away radius, in pixels, for points whose image lies at infinity;
// bounded afterwards.
constexpr double far_radius = 1.0e15;
// How many units of the last place of the Albers inverse's terms still
// count as the pole.
constexpr double pole_ulps = 4.0;

double sign_of_clat(const control& c) { return c.clat < 0 ? -1.0 : 1.0; }

// A cone constant kept away from 0 with its sign (0 counts as positive).
double floor_cone(double n)
{
    if (std::fabs(n) >= map_min_cone) return n;
    return n < 0 ? -map_min_cone : map_min_cone;
}

// Clamps a latitude into [-90, 90]; true when it had to.
bool clamp_lat(double& lat)
{
    if (lat > 90.0) {
        lat = 90.0;
        return true;
    }
    if (lat < -90.0) {
        lat = -90.0;
        return true;
    }
    return false;
}

// Each projection below: its set-up of the record from the parameters, its
// forward form from the latitude and the longitude's difference dl from
// lon0 (degrees) to the projected position, and its inverse form from the
// position with the window offsets added. The forms return false for a
// point outside the projection's domain, with outputs bounded or finite.

// ---------------------------------------------------------------- 's' polar stereographic

void polar_setup(control& c, const map_params& p)
{
    c.lon0 = p.lon0;
    c.lat1 = c.clat > 0 ? 90.0 : -90.0;
    c.scale = polar_scale_km / c.pixsize;
    c.terms.sign = c.lat1 == 90.0 ? 1.0 : -1.0;
    c.terms.tan_per_lat = -c.terms.sign * half_rad;
}

bool polar_forward(const control& c, double lat, double dl, double& x, double& y)
{
    bool outside = clamp_lat(lat);
    // With the held quarter turn the tangent reaches 0 at 89.9999927
    // degrees; the last few metres to the pole stay on the pole.
    const double t = std::fmax(std::tan(lat * c.terms.tan_per_lat + quarter_pi), 0.0);
    const double a = dl * map_deg_to_rad;
    x = std::sin(a) * t * c.scale;
    y = c.terms.sign * std::cos(a) * t * c.scale;
    // The opposite pole has no image.
    if (lat == -90.0 * c.terms.sign) outside = true;
    return !outside;
}

bool polar_inverse(const control& c, double X, double Y, double& lat, double& lon)
{
    // The exact inverse of the forward tangent with the held quarter turn
    // (the textbook asin(cos(2 atan)) form would shift every latitude by
    // 7.3e-6 degrees against it).
    const double a = std::atan(std::sqrt(X * X + Y * Y) / c.scale);
    lat = c.terms.sign * (a > 0 ? (quarter_pi - a) / half_rad : 90.0);
    lon = c.lon0 + std::atan2(X, c.terms.sign * Y) * map_rad_to_deg;
    return true;
}

// ---------------------------------------------------------------- 'p' modified plate carree

void plate_setup(control& c, const map_params&)
{
    c.lon0 = c.clon;
    c.lat1 = c.clat;
    c.scale = map_km_per_degree / c.pixsize;
    c.scale2 = c.scale * std::cos(c.clat * map_deg_to_rad);
}

bool plate_forward(const control& c, double lat, double dl, double& x, double& y)
{
    x = dl * c.scale2;
    y = (c.lat1 - lat) * c.scale;
    return true;
}

bool plate_inverse(const control& c, double X, double Y, double& lat, double& lon)
{
    bool outside = false;
    lat = c.lat1 - Y / c.scale;
    lon = X / c.scale2 + c.lon0;
    if (!std::isfinite(lon)) {
        lon = c.lon0;
        outside = true;
    }
    if (lat > 90.0 || lat < -90.0) outside = true;
    return !outside;
}

// ---------------------------------------------------------------- 'm' Mercator

void mercator_setup(control& c, const map_params&)
{
    c.lon0 = 0;
    c.lat1 = 0;
    c.scale = map_km_per_degree / c.pixsize;
    c.terms.y_per_log = c.scale * mercator_y_per_log;
}

bool mercator_forward(const control& c, double lat, double dl, double& x, double& y)
{
    x = dl * c.scale;
    if (lat >= 90.0) {
        y = -map_coord_limit;
        return false;
    }
    if (lat <= -90.0) {
        y = map_coord_limit;
        return false;
    }
    // The held quarter turn leaves the tangent at or below 0 within 7.3e-6
    // degrees of the south pole: no image there.
    const double t = std::tan(lat * half_rad + quarter_pi);
    if (!(t > 0)) {
        y = map_coord_limit;
        return false;
    }
    y = std::log(t) * c.terms.y_per_log;
    return true;
}

bool mercator_inverse(const control& c, double X, double Y, double& lat, double& lon)
{
    // The exact inverse of the forward tangent, as for 's'.
    lat = (std::atan(std::exp(Y / c.terms.y_per_log)) - quarter_pi) / half_rad;
    lon = X / c.scale + c.lon0;
    return true;
}

// ---------------------------------------------------------------- the cones 'l' and 'a'

// Both cones work in the northern hemisphere: a southern view is mirrored
// by the sign s of the centre latitude.

void cone_terms(control& c)
{
    control_terms& t = c.terms;
    t.sign = sign_of_clat(c);
    t.cone_per_deg = c.n * map_deg_to_rad;
    t.deg_per_cone = map_rad_to_deg / c.n;
    t.cone_sign = c.n < 0 ? -1.0 : 1.0;
    t.sector = std::fabs(c.n) * 3.14159265358979 + 1e-12;
}

// The position of radius rho (pixels) on the cone angle of dl.
void cone_position(const control& c, double rho, double dl, double& x, double& y)
{
    const double th = dl * c.terms.cone_per_deg;
    x = rho * std::sin(th);
    y = -c.terms.sign * (c.rho0 - rho * std::cos(th));
}

// The radius (pixels) and cone angle of a position.
void cone_polar(const control& c, double X, double Y, double& rho, double& th)
{
    const double d = c.rho0 + c.terms.sign * Y;
    const double k = c.terms.cone_sign;
    rho = std::sqrt(d * d + X * X);
    th = std::atan2(k * X, k * d);
}

// The longitude of the cone angle th, and the latitude lat (degrees, the
// view's hemisphere) checked; false outside the cone.
bool cone_angles(const control& c, double th, double& lat, double& lon)
{
    bool outside = std::fabs(th) > c.terms.sector;  // past the ends of the cone's sector
    lon = c.lon0 + th * c.terms.deg_per_cone;
    if (std::isnan(lat)) {
        lat = 0;
        outside = true;
    }
    if (lat > 90.0 + 1e-5 || lat < -90.0 - 1e-5) outside = true;
    clamp_lat(lat);
    return !outside;
}

// ---------------------------------------------------------------- 'l' Lambert conformal

void lambert_setup(control& c, const map_params&)
{
    c.lon0 = c.clon;
    c.lat1 = sign_of_clat(c) * c.clat;
    c.scale = map_earth_radius / c.pixsize;
    c.n = floor_cone(std::sin(c.lat1 * map_deg_to_rad));
    const double tn = std::pow(std::tan(c.lat1 * half_rad + quarter_pi), c.n);
    c.F = std::cos(c.lat1 * map_deg_to_rad) / c.n * tn;
    c.rho0 = c.F / tn * map_earth_radius;
    cone_terms(c);
    c.terms.radius = c.F * c.scale;
    c.terms.inv_n = 1.0 / c.n;
}

bool lambert_forward(const control& c, double lat, double dl, double& x, double& y)
{
    bool outside = clamp_lat(lat);
    const double t = std::tan(c.terms.sign * lat * half_rad + quarter_pi);
    double rho = far_radius;  // the cone's apex side: at infinity
    if (t > 0 && std::isfinite(t))
        rho = c.terms.radius / std::pow(t, c.n);
    else
        outside = true;
    cone_position(c, rho, dl, x, y);
    return !outside;
}

bool lambert_inverse(const control& c, double X, double Y, double& lat, double& lon)
{
    double rho, th;
    cone_polar(c, X, Y, rho, th);
    const double t = std::pow(c.terms.radius / rho, c.terms.inv_n);
    lat = (2.0 * std::atan(t) - half_pi_held) * c.terms.sign * map_rad_to_deg;
    return cone_angles(c, th, lat, lon);
}

// ---------------------------------------------------------------- 'a' Albers equal-area

void spherical_albers_setup(control& c, const map_params& p)
{
    const double s = sign_of_clat(c);
    c.lon0 = p.lon0;
    c.lat1 = s * p.lat1;
    c.lat2 = s * p.lat2;
    c.scale = map_earth_radius / c.pixsize;
    const double s1 = std::sin(c.lat1 * map_deg_to_rad);
    const double s2 = std::sin(c.lat2 * map_deg_to_rad);
    c.n = floor_cone((s1 + s2) / 2.0);
    const double c1 = std::cos(c.lat1 * map_deg_to_rad);
    c.C = c1 * c1 + 2.0 * c.n * s1;
    // rho0 takes the centre latitude itself, not mirrored.
    const double q = std::fmax(c.C - 2.0 * c.n * std::sin(c.clat * map_deg_to_rad), 0.0);
    c.rho0 = map_earth_radius * std::sqrt(q) / c.n;
    cone_terms(c);
    c.terms.two_n = 2.0 * c.n;
    c.terms.pole_slack = pole_ulps * std::numeric_limits<double>::epsilon() / std::fabs(c.terms.two_n);
}

bool spherical_albers_forward(const control& c, double lat, double dl, double& x, double& y)
{
    const bool outside = clamp_lat(lat);
    // Rounding at the pole may take q a hair below 0.
    const double q = std::fmax(c.C - c.terms.two_n * std::sin(c.terms.sign * lat * map_deg_to_rad), 0.0);
    cone_position(c, std::sqrt(q) / c.n * c.scale, dl, x, y);
    return !outside;
}

bool spherical_albers_inverse(const control& c, double X, double Y, double& lat, double& lon)
{
    double rho, th;
    cone_polar(c, X, Y, rho, th);
    const double r = c.n * rho / c.scale;
    double arg = (c.C - r * r) / c.terms.two_n;  // the sine of the latitude
    // The image of a pole lands a few units of the last place of arg's
    // terms either side of +-1: that is the pole.
    const double slack = (std::fabs(c.C) + r * r) * c.terms.pole_slack;
    const bool beyond = arg > 1.0 + slack || arg < -1.0 - slack;
    if (arg >= 1.0 - slack) arg = 1.0;
    if (arg <= -1.0 + slack) arg = -1.0;
    lat = std::asin(arg) * c.terms.sign * map_rad_to_deg;
    return cone_angles(c, th, lat, lon) && !beyond;
}

// ---------------------------------------------------------------- 'S' sinusoidal

void sinusoid_setup(control& c, const map_params& p)
{
    c.lon0 = p.lon0;
    c.scale = map_km_per_degree / c.pixsize;
}

bool sinusoid_forward(const control& c, double lat, double dl, double& x, double& y)
{
    x = dl * std::cos(lat * map_deg_to_rad) * c.scale;
    y = (c.clat - lat) * c.scale;
    return !(lat > 90.0 || lat < -90.0 || dl > 180.0 || dl < -180.0);
}

bool sinusoid_inverse(const control& c, double X, double Y, double& lat, double& lon)
{
    lat = c.clat - Y / c.scale;
    lon = c.lon0;
    if (clamp_lat(lat)) return false;
    // The held degree factor keeps the cosine above 0 at the poles, where
    // only X = 0 lies inside the outline.
    const double dl = X / (std::cos(lat * map_deg_to_rad) * c.scale);
    if (!std::isfinite(dl)) return false;
    lon = dl + c.lon0;
    return !(dl > 180.0 || dl < -180.0);
}

// ---------------------------------------------------------------- by letter

using forward_form = bool (*)(const control&, double lat, double dl, double& x, double& y);

bool no_forward(const control&, double, double, double& x, double& y)
{
    x = y = 0;
    return false;
}

forward_form forward_of(char type)
{
    switch (type) {
    case 's': return polar_forward;
    case 'p': return plate_forward;
    case 'm': return mercator_forward;
    case 'l': return lambert_forward;
    case 'a': return spherical_albers_forward;
    case 'S': return sinusoid_forward;
    default: return no_forward;
    }
}

bool unproject(const control& c, double X, double Y, double& lat, double& lon)
{
    switch (c.type) {
    case 's': return polar_inverse(c, X, Y, lat, lon);
    case 'p': return plate_inverse(c, X, Y, lat, lon);
    case 'm': return mercator_inverse(c, X, Y, lat, lon);
    case 'l': return lambert_inverse(c, X, Y, lat, lon);
    case 'a': return spherical_albers_inverse(c, X, Y, lat, lon);
    case 'S': return sinusoid_inverse(c, X, Y, lat, lon);
    default: lat = lon = 0; return false;
    }
}

// NaN becomes 0 and a magnitude above map_coord_limit the limit; both set
// `outside`.
double bound_coord(double v, bool& outside)
{
    if (std::fabs(v) <= map_coord_limit) return v;
    outside = true;
    if (std::isnan(v)) return 0.0;
    return v > 0 ? map_coord_limit : -map_coord_limit;
}

// One fold: above hi minus 360, then below lo plus 360.
double fold_lon(double lon, double hi, double lo)
{
    if (lon > hi) lon -= 360.0;
    if (lon < lo) lon += 360.0;
    return lon;
}

}  // namespace

bool derive_constants(control& c, const map_params& p, double& hi, double& lo)
{
    c.terms = control_terms{};
    switch (c.type) {
    case 's': polar_setup(c, p); break;
    case 'p': plate_setup(c, p); break;
    case 'm': mercator_setup(c, p); break;
    case 'l': lambert_setup(c, p); break;
    case 'a': spherical_albers_setup(c, p); break;
    case 'S': sinusoid_setup(c, p); break;
    default: return false;
    }
    if (c.type == 's') {
        hi = 180.0;
        lo = -180.0;
    } else if (c.type == 'S') {
        // The sinusoid is cut at the back of its own central meridian.
        hi = c.lon0 + 180.0;
        lo = c.lon0 - 180.0;
    } else {
        hi = c.clon + 180.0;
        lo = c.clon - 180.0;
    }
    const control_terms& t = c.terms;
    const double fields[] = {
        c.scale,     c.scale2,       c.lon0,         c.F,     c.n,      c.rho0,      c.C, c.lat1, c.lat2, t.radius,
        t.y_per_log, t.cone_per_deg, t.deg_per_cone, t.inv_n, t.sector, t.pole_slack};
    for (double v : fields)
        if (!std::isfinite(v)) return false;
    return c.scale > 0;
}

bool centre(control& c, double hi, double lo, double cx, double cy)
{
    if (c.type == 'p') {
        c.x0 = -cx;
        c.y0 = -cy;
        return true;
    }
    double x = 0, y = 0;
    const bool ok = forward_of(c.type)(c, c.clat, fold_lon(c.clon, hi, lo) - c.lon0, x, y);
    if (!ok || !std::isfinite(x) || !std::isfinite(y)) return false;
    c.x0 = x - cx;
    c.y0 = y - cy;
    return true;
}

}  // namespace mapproj_detail

using namespace mapproj_detail;

int16_t set_map_control(char type, const map_params* params)
{
    // The window centre in 16-bit arithmetic, the halves truncated.
    const int16_t cxi = int16_t(image_window.x + image_window.w / 2);
    const int16_t cyi = int16_t(image_window.y + image_window.h / 2);
    const int16_t row = map_type_row(type);
    if (row < 0 || params == nullptr) return map_unset;
    const map_params& p = *params;
    if (!(p.pixsize > 0) || !std::isfinite(p.pixsize) || !std::isfinite(p.clat) || !std::isfinite(p.clon) ||
        !std::isfinite(p.lon0) || !std::isfinite(p.lat1) || !std::isfinite(p.lat2))
        return map_bad_params;

    control c = cc;  // fields the letter does not use keep their values
    c.type = type;
    c.tnum = row;
    c.name = map_type_table[row].name;
    c.pixsize = p.pixsize;
    c.clat = p.clat;
    c.clon = p.clon;
    double hi = 0, lo = 0;
    if (!derive_constants(c, p, hi, lo)) return map_bad_params;
    if (!centre(c, hi, lo, double(cxi), double(cyi))) return map_bad_params;
    cc = c;
    lon_max = hi;
    lon_min = lo;
    return map_ok;
}

namespace {

// One point of cc_ll2xy once the projection has been asked for, on the
// record c with its fold bounds and its letter's forward form.
template <forward_form Forward>
int16_t ll2xy_on(const control& c, double hi, double lo, double* x, double* y, double lat, double lon)
{
    if (c.type == 0) {
        *x = *y = 0;
        return map_unset;
    }
    if (!std::isfinite(lat) || !std::isfinite(lon)) {
        *x = *y = 0;
        return map_bad_input;
    }
    double px = 0, py = 0;
    bool outside = !Forward(c, lat, fold_lon(lon, hi, lo) - c.lon0, px, py);
    *x = bound_coord(px - c.x0, outside);
    *y = bound_coord(py - c.y0, outside);
    return outside ? map_outside : map_ok;
}

// The letter's forward form chosen for each point.
bool any_forward(const control& c, double lat, double dl, double& x, double& y)
{
    return forward_of(c.type)(c, lat, dl, x, y);
}

// The points of a block one by one, the letter's forward form taken inline.
template <forward_form Forward>
void ll2xy_run(const control& c, double hi, double lo, const double* lat, const double* lon, int32_t n, double* x,
               double* y, int16_t* codes)
{
    for (int32_t i = 0; i < n; ++i) {
        const int16_t code = ll2xy_on<Forward>(c, hi, lo, &x[i], &y[i], lat[i], lon[i]);
        if (codes) codes[i] = code;
    }
}

}  // namespace

int16_t cc_ll2xy(double* x, double* y, double lat, double lon)
{
    if (cc.type == 0) enter_projection();
    return ll2xy_on<any_forward>(cc, lon_max, lon_min, x, y, lat, lon);
}

void cc_ll2xy_block(const double* lat, const double* lon, int32_t n, double* x, double* y, int16_t* codes)
{
    if (cc.type == 0) enter_projection();
    // Copies, so that the stores of the results cannot be taken to change them.
    const control c = cc;
    const double hi = lon_max, lo = lon_min;
    switch (c.type) {
    case 's': ll2xy_run<polar_forward>(c, hi, lo, lat, lon, n, x, y, codes); return;
    case 'p': ll2xy_run<plate_forward>(c, hi, lo, lat, lon, n, x, y, codes); return;
    case 'm': ll2xy_run<mercator_forward>(c, hi, lo, lat, lon, n, x, y, codes); return;
    case 'l': ll2xy_run<lambert_forward>(c, hi, lo, lat, lon, n, x, y, codes); return;
    case 'a': ll2xy_run<spherical_albers_forward>(c, hi, lo, lat, lon, n, x, y, codes); return;
    case 'S': ll2xy_run<sinusoid_forward>(c, hi, lo, lat, lon, n, x, y, codes); return;
    default: ll2xy_run<no_forward>(c, hi, lo, lat, lon, n, x, y, codes); return;
    }
}

int16_t cc_xy2ll(double x, double y, double* lat, double* lon)
{
    if (cc.type == 0) enter_projection();
    if (cc.type == 0) {
        *lat = *lon = 0;
        return map_unset;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) {
        *lat = *lon = 0;
        return map_bad_input;
    }
    double la = 0, lo = 0;
    bool outside = !unproject(cc, x + cc.x0, y + cc.y0, la, lo);
    la = bound_coord(la, outside);
    lo = bound_coord(fold_lon(lo, lon_max, lon_min), outside);
    *lat = la;
    *lon = lo;
    return outside ? map_outside : map_ok;
}
