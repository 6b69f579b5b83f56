// The window projection record: its set-up and the two conversions.
#include <emmintrin.h>

#include <cmath>
#include <limits>

#include "mapproj/mapproj.h"
#include "pc/fast_math.h"
#include "mapproj/mercator_kernel.h"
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

using namespace fast_math;

namespace {

// Half a degree in radians and a quarter turn, as held.
constexpr double half_rad = 0.008726646255;
constexpr double quarter_pi = 0.7853981;
constexpr double half_pi_held = 1.5707962;
// What that quarter turn falls short of pi/2 by.
constexpr double half_pi_held_short = 1.5707963267948966 - half_pi_held;
// The polar stereographic scale numerator (6367.4 x 1.8670702).
constexpr double polar_scale_km = 11888.382791479999;
// A far-away radius, in pixels, for points whose image lies at infinity;
// bounded afterwards.
constexpr double far_radius = 1.0e15;
// How many units of the last place of a conic inverse's terms still count
// as the pole.
constexpr double pole_ulps = 4.0;
// Below this magnitude of the cone constant the conic inverses keep the
// standard functions.
constexpr double flat_cone = 1e-2;
// Beyond this magnitude the sine of an Albers inverse's latitude counts as
// near the pole (within 0.08 degrees).
constexpr double pole_band = 1.0 - 1e-6;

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

}  // namespace

double bound_coord(double v, bool& outside)
{
    if (std::fabs(v) <= map_coord_limit) return v;  // the common case in one test
    if (std::isnan(v)) {
        outside = true;
        return 0.0;
    }
    if (v > map_coord_limit) {
        outside = true;
        return map_coord_limit;
    }
    if (v < -map_coord_limit) {
        outside = true;
        return -map_coord_limit;
    }
    return v;
}

double fold_lon(double lon, double hi, double lo)
{
    if (lon > hi) lon -= 360.0;
    if (lon < lo) lon += 360.0;
    return lon;
}

// The Mercator's position from the latitude's log tangent (NaN: it has
// none); true when the point lies outside.
inline bool mercator_position(const control& c, double lat, double dl, double log_t, double& x, double& y)
{
    x = dl * c.scale;
    if (lat >= 90.0) {
        y = -map_coord_limit;
        return true;
    }
    if (lat <= -90.0) {
        y = map_coord_limit;
        return true;
    }
    if (std::isfinite(log_t)) {
        y = log_t * c.scale * -57.29577954572424;
        return false;
    }
    y = lat > 0 ? -map_coord_limit : map_coord_limit;
    return true;
}

// project() and unproject() for the letter T, or for the record's letter
// when T is 0: a caller that knows the letter gets only its code.
template <char T>
inline bool project_as(const control& c, double lat, double lon, double& x, double& y)
{
    bool outside = false;
    const double dl = lon - c.lon0;
    const char type = T ? T : c.type;
    switch (type) {
    case 's': {
        outside = clamp_lat(lat);
        const bool north = c.lat1 == 90.0;
        double t =
            north ? fast_tan_quarter(lat * -half_rad + quarter_pi) : fast_tan_quarter(lat * half_rad + quarter_pi);
        // With the held quarter turn the tangent reaches 0 at 89.9999927
        // degrees; the last few metres to the pole stay on the pole.
        if (t < 0) t = 0;
        double sa, ca;
        fast_sincos(dl * map_deg_to_rad, sa, ca);
        x = sa * t * c.scale;
        y = (north ? 1.0 : -1.0) * ca * t * c.scale;
        // The opposite pole has no image.
        if (lat == (north ? -90.0 : 90.0)) outside = true;
        break;
    }
    case 'p':
        x = dl * c.scale2;
        y = (c.lat1 - lat) * c.scale;
        break;
    case 'm': outside = mercator_position(c, lat, dl, mercator_log_tan(lat), x, y); break;
    case 'l':
    case 'a': {
        const double s = sign_of_clat(c);
        outside = clamp_lat(lat);
        const double latp = s * lat;
        const double th = dl * c.n * map_deg_to_rad;
        // Both sines and cosines at once, bit for bit the single forms: the
        // latitude's (its tangent for 'l') and the cone angle's.
        double sa, ca, st, ct;
        fast_sincos2(type == 'l' ? latp * half_rad + quarter_pi : latp * map_deg_to_rad, th, sa, ca, st, ct);
        double rho;
        if (type == 'l') {
            const double t = sa / ca;
            if (t > 0 && std::isfinite(t)) {
                rho = c.F * c.scale * std::exp(-c.n * std::log(t));  // F scale / t^n
            } else {
                rho = far_radius;  // the cone's apex side: at infinity
                outside = true;
            }
        } else {
            double q = c.C - 2.0 * c.n * sa;
            if (q < 0) q = 0;  // rounding at the pole
            rho = std::sqrt(q) / c.n * c.scale;
        }
        x = rho * st;
        y = -s * (c.rho0 - rho * ct);
        break;
    }
    case 'S':
        x = dl * fast_cos_even(lat * map_deg_to_rad) * c.scale;
        y = (c.clat - lat) * c.scale;
        if (lat > 90.0 || lat < -90.0 || dl > 180.0 || dl < -180.0) outside = true;
        break;
    default: x = y = 0; return false;
    }
    return !outside;
}

template <char T>
inline bool unproject_as(const control& c, double X, double Y, double& lat, double& lon)
{
    bool outside = false;
    const char type = T ? T : c.type;
    switch (type) {
    case 's': {
        const bool north = c.lat1 == 90.0;
        // The exact inverse of the forward tangent with the held quarter
        // turn (the textbook asin(cos(2 atan)) form would shift every
        // latitude by 7.3e-6 degrees against it).
        const double a = fast_atan_lean(std::sqrt(X * X + Y * Y) / c.scale);
        lat = a > 0 ? (quarter_pi - a) / half_rad : 90.0;
        if (!north) lat = -lat;
        lon = c.lon0 + (north ? fast_atan2(X, Y) : fast_atan2(X, -Y)) * map_rad_to_deg;
        break;
    }
    case 'p':
        lat = c.lat1 - Y / c.scale;
        if (c.scale2 != 0 && std::isfinite(X / c.scale2)) {
            lon = X / c.scale2 + c.lon0;
        } else {
            lon = c.lon0;
            outside = true;
        }
        if (lat > 90.0 || lat < -90.0) outside = true;
        break;
    case 'm':
        // The exact inverse of the forward tangent, as for 's'.
        lat = (std::atan(std::exp(Y / (c.scale * -57.29577954572424))) - quarter_pi) / half_rad;
        lon = X / c.scale + c.lon0;
        break;
    case 'l':
    case 'a': {
        const double s = sign_of_clat(c);
        const double d = c.rho0 + s * Y;
        const double k = c.n < 0 ? -1.0 : 1.0;
        const double rho2 = d * d + X * X;
        // Within 45 degrees of the central meridian's line (the common case)
        // the angle is the arc tangent of X / d, without an octant to choose,
        // where the cone is wide enough that such an angle lies far inside
        // the cone's sector and its longitude far from the fold.
        const double kd = k * d;
        const bool wide = std::fabs(c.n) * (180.0 - std::fabs(c.lon0 - c.clon)) > 60.0;
        const double th = wide && kd > 0 && std::fabs(X) <= kd ? fast_atan_lean(X / d) : fast_atan2(k * X, kd);
        if (type == 'l') {
            // t = (F scale / rho)^(1/n), from rho^2 without its root. The
            // logarithm is divided by n: for a cone close to flat that
            // magnifies every rounding, and the original order keeps the
            // last places (as it does where (F scale)^2 could overflow).
            const double fs = c.F * c.scale;
            if (std::fabs(c.n) >= flat_cone && fs < 1e150) {
                // The latitude 2 atan t - pi/2 with the held quarter turn is
                // the Gudermannian of log t, without t itself.
                const double log_t = std::log(fs * fs / rho2) * (0.5 / c.n);
                lat = (fast_gd(log_t) + half_pi_held_short) * s * map_rad_to_deg;
            } else {
                const double t = std::exp(std::log(fs / std::sqrt(rho2)) / c.n);
                lat = (2.0 * fast_atan_lean(t) - half_pi_held) * s * map_rad_to_deg;
            }
        } else {
            // arg = (C - (n rho / scale)^2) / 2n, the sine of the latitude,
            // straight from rho^2 with the constants' quotients.
            double arg = c.C / (2.0 * c.n) - rho2 * (c.n / (2.0 * c.scale * c.scale));
            if (std::fabs(arg) < pole_band && std::fabs(c.n) >= flat_cone && c.scale < 1e150) {
                // Away from the poles the latitude (below 89.92 degrees)
                // only goes into the result: the short arc sine serves.
                lat = fast_asin_short(arg) * s * map_rad_to_deg;
            } else {
                // Near the poles, on a flat cone and where scale^2 could
                // overflow arg in the original order of operations, which
                // decides the pole.
                const double r = c.n * std::sqrt(rho2) / c.scale;
                arg = (c.C - r * r) / (2.0 * c.n);
                // The image of a pole lands a few units of the last place of
                // arg's terms either side of +-1: that is the pole.
                const double slack = pole_ulps * std::numeric_limits<double>::epsilon() * (std::fabs(c.C) + r * r) /
                                     std::fabs(2.0 * c.n);
                if (arg > 1.0 + slack || arg < -1.0 - slack) outside = true;
                if (arg >= 1.0 - slack) arg = 1.0;
                if (arg <= -1.0 + slack) arg = -1.0;
                lat = fast_asin(arg) * s * map_rad_to_deg;  // s is +-1: the same as dividing
            }
        }
        // Past the ends of the cone's sector.
        if (std::fabs(th) > std::fabs(c.n) * 3.14159265358979 + 1e-12) outside = true;
        lon = c.lon0 + th * map_rad_to_deg / c.n;
        if (std::isnan(lat)) {
            lat = 0;
            outside = true;
        }
        if (lat > 90.0 + 1e-5 || lat < -90.0 - 1e-5) outside = true;
        clamp_lat(lat);
        break;
    }
    case 'S': {
        lat = c.clat - Y / c.scale;
        if (clamp_lat(lat)) {
            lon = c.lon0;
            outside = true;
            break;
        }
        const double cl = fast_cos_even(lat * map_deg_to_rad) * c.scale;
        const double dl = X / cl;
        if (cl > 0 && std::isfinite(dl)) {
            lon = dl + c.lon0;
            if (dl > 180.0 || dl < -180.0) outside = true;
        } else {
            lon = c.lon0;  // at a pole every longitude is the same point
        }
        break;
    }
    default: lat = lon = 0; return false;
    }
    return !outside;
}

bool project(const control& c, double lat, double lon, double& x, double& y)
{
    return project_as<0>(c, lat, lon, x, y);
}

bool unproject(const control& c, double X, double Y, double& lat, double& lon)
{
    return unproject_as<0>(c, X, Y, lat, lon);
}

bool derive_constants(control& c, const map_params& p, double& hi, double& lo)
{
    const double s = sign_of_clat(c);
    const double clat_rad = c.clat * map_deg_to_rad;
    switch (c.type) {
    case 's':
        c.lon0 = p.lon0;
        c.lat1 = c.clat > 0 ? 90.0 : -90.0;
        c.scale = polar_scale_km / c.pixsize;
        break;
    case 'p':
        c.lon0 = c.clon;
        c.lat1 = c.clat;
        c.scale = map_km_per_degree / c.pixsize;
        c.scale2 = c.scale * std::cos(clat_rad);
        break;
    case 'm':
        c.lon0 = 0;
        c.lat1 = 0;
        c.scale = map_km_per_degree / c.pixsize;
        break;
    case 'l': {
        c.lon0 = c.clon;
        c.lat1 = s * c.clat;
        c.scale = map_earth_radius / c.pixsize;
        c.n = floor_cone(std::sin(c.lat1 * map_deg_to_rad));
        const double t = std::pow(std::tan(c.lat1 * half_rad + quarter_pi), c.n);
        c.F = std::cos(c.lat1 * map_deg_to_rad) / c.n * t;
        c.rho0 = c.F / t * map_earth_radius;
        break;
    }
    case 'a': {
        c.lon0 = p.lon0;
        c.lat1 = s * p.lat1;
        c.lat2 = s * p.lat2;
        c.scale = map_earth_radius / c.pixsize;
        const double s1 = std::sin(c.lat1 * map_deg_to_rad);
        const double s2 = std::sin(c.lat2 * map_deg_to_rad);
        c.n = floor_cone((s1 + s2) / 2.0);
        const double c1 = std::cos(c.lat1 * map_deg_to_rad);
        c.C = c1 * c1 + 2.0 * c.n * s1;
        double q = c.C - 2.0 * c.n * std::sin(clat_rad);
        if (q < 0) q = 0;
        c.rho0 = map_earth_radius * std::sqrt(q) / c.n;
        break;
    }
    case 'S':
        c.lon0 = p.lon0;
        c.scale = map_km_per_degree / c.pixsize;
        break;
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
    const double fields[] = {c.scale, c.scale2, c.lon0, c.F, c.n, c.rho0, c.C, c.lat1, c.lat2};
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
    const bool ok = project(c, c.clat, fold_lon(c.clon, hi, lo), x, y);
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

// One point of cc_ll2xy once the projection has been asked for, with the
// record c and its fold bounds; `to_map` projects a finite, folded point
// like project().
template <typename Project>
inline int16_t ll2xy_set(const control& c, double hi, double lo, double* x, double* y, double lat, double lon,
                         Project to_map)
{
    if (c.type == 0) {
        *x = *y = 0;
        return map_unset;
    }
    if (!std::isfinite(lat) | !std::isfinite(lon)) {  // one test for both
        *x = *y = 0;
        return map_bad_input;
    }
    double px = 0, py = 0;
    bool outside = !to_map(lat, fold_lon(lon, hi, lo), px, py);
    *x = bound_coord(px - c.x0, outside);
    *y = bound_coord(py - c.y0, outside);
    return outside ? map_outside : map_ok;
}

// The points of a block one by one for the letter T (0: any letter).
template <char T>
__attribute__((noinline, flatten)) void ll2xy_run(const control& c, double hi, double lo, const double* lat,
                                                  const double* lon, int32_t n, double* x, double* y, int16_t* codes)
{
    for (int32_t i = 0; i < n; ++i) {
        const int16_t code =
            ll2xy_set(c, hi, lo, &x[i], &y[i], lat[i], lon[i],
                      [&](double la, double lg, double& px, double& py) { return project_as<T>(c, la, lg, px, py); });
        if (codes) codes[i] = code;
    }
}

// The Mercator's block: the log tangents a block at a time, then each
// point as project() takes it. Common points (the latitude inside +-90,
// the position finite and inside the bounds) go two at a time, then one at
// a time, with the record's constants held; the same operations in the same
// order give the same values.
__attribute__((noinline, flatten)) void mercator_run(const control& c, double hi, double lo, const double* lat,
                                                     const double* lon, int32_t n, double* x, double* y, int16_t* codes)
{
    const double scale = c.scale, lon0 = c.lon0, x0 = c.x0, y0 = c.y0;
    constexpr double to_y = -57.29577954572424;
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128d hi2 = _mm_set1_pd(hi), lo2 = _mm_set1_pd(lo), turn = _mm_set1_pd(360.0);
    const __m128d lon02 = _mm_set1_pd(lon0), scale2 = _mm_set1_pd(scale), to_y2 = _mm_set1_pd(to_y);
    const __m128d x02 = _mm_set1_pd(x0), y02 = _mm_set1_pd(y0);
    const __m128d pole = _mm_set1_pd(90.0), limit = _mm_set1_pd(map_coord_limit);
    const auto select = [](__m128d mask, __m128d a, __m128d b) {
        return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
    };
    constexpr int32_t chunk = 256;
    double log_t[chunk];
    for (int32_t first = 0; first < n; first += chunk) {
        const int32_t m = n - first < chunk ? n - first : chunk;
        mercator_log_tan_block(lat + first, m, log_t);
        for (int32_t k = 0; k < m;) {
            const int32_t i = first + k;
            if (k + 2 <= m) {
                // fold_lon, then the position, on two points.
                __m128d lg = _mm_loadu_pd(lon + i);
                lg = select(_mm_cmpgt_pd(lg, hi2), _mm_sub_pd(lg, turn), lg);
                lg = select(_mm_cmplt_pd(lg, lo2), _mm_add_pd(lg, turn), lg);
                const __m128d px = _mm_sub_pd(_mm_mul_pd(_mm_sub_pd(lg, lon02), scale2), x02);
                const __m128d py =
                    _mm_sub_pd(_mm_mul_pd(_mm_mul_pd(_mm_loadu_pd(log_t + k), scale2), to_y2), y02);
                const __m128d common =
                    _mm_and_pd(_mm_cmplt_pd(_mm_and_pd(_mm_loadu_pd(lat + i), magnitude), pole),
                               _mm_and_pd(_mm_cmple_pd(_mm_and_pd(px, magnitude), limit),
                                          _mm_cmple_pd(_mm_and_pd(py, magnitude), limit)));
                if (_mm_movemask_pd(common) == 3) {
                    _mm_storeu_pd(x + i, px);
                    _mm_storeu_pd(y + i, py);
                    if (codes) codes[i] = codes[i + 1] = map_ok;
                    k += 2;
                    continue;
                }
            }
            // A longitude that is not finite leaves px not finite.
            const double px = (fold_lon(lon[i], hi, lo) - lon0) * scale - x0;
            const double py = log_t[k] * scale * to_y - y0;
            if ((std::fabs(lat[i]) < 90.0) & (std::fabs(px) <= map_coord_limit) & (std::fabs(py) <= map_coord_limit)) {
                x[i] = px;
                y[i] = py;
                if (codes) codes[i] = map_ok;
            } else {
                const int16_t code = ll2xy_set(c, hi, lo, &x[i], &y[i], lat[i], lon[i],
                                               [&](double la, double lg, double& qx, double& qy) {
                                                   return !mercator_position(c, la, lg - c.lon0, log_t[k], qx, qy);
                                               });
                if (codes) codes[i] = code;
            }
            ++k;
        }
    }
}

// cc_xy2ll for the letter T (0: any letter, or none).
template <char T>
__attribute__((noinline, flatten)) int16_t xy2ll_as(double x, double y, double* lat, double* lon)
{
    if (cc.type == 0) {
        *lat = *lon = 0;
        return map_unset;
    }
    if (!std::isfinite(x) | !std::isfinite(y)) {  // one test for both
        *lat = *lon = 0;
        return map_bad_input;
    }
    double la = 0, lo = 0;
    bool outside = !unproject_as<T>(cc, x + cc.x0, y + cc.y0, la, lo);
    la = bound_coord(la, outside);
    lo = bound_coord(fold_lon(lo, lon_max, lon_min), outside);
    *lat = la;
    *lon = lo;
    return outside ? map_outside : map_ok;
}

}  // namespace

// Both conversions take the projection maths inline: a stream of points
// pays no calls.
__attribute__((flatten)) int16_t cc_ll2xy(double* x, double* y, double lat, double lon)
{
    if (cc.type == 0) enter_projection();
    return ll2xy_set(cc, lon_max, lon_min, x, y, lat, lon,
                     [](double la, double lo, double& px, double& py) { return project(cc, la, lo, px, py); });
}

__attribute__((flatten)) void cc_ll2xy_block(const double* lat, const double* lon, int32_t n, double* x, double* y,
                                             int16_t* codes)
{
    if (cc.type == 0) enter_projection();
    // Copies, so that the stores of the results cannot be taken to change them.
    const control c = cc;
    const double hi = lon_max, lo = lon_min;
    // Each letter's loop holds only its own code.
    switch (c.type) {
    case 'm': mercator_run(c, hi, lo, lat, lon, n, x, y, codes); return;
    case 's': ll2xy_run<'s'>(c, hi, lo, lat, lon, n, x, y, codes); return;
    case 'p': ll2xy_run<'p'>(c, hi, lo, lat, lon, n, x, y, codes); return;
    case 'l': ll2xy_run<'l'>(c, hi, lo, lat, lon, n, x, y, codes); return;
    case 'a': ll2xy_run<'a'>(c, hi, lo, lat, lon, n, x, y, codes); return;
    case 'S': ll2xy_run<'S'>(c, hi, lo, lat, lon, n, x, y, codes); return;
    default: ll2xy_run<0>(c, hi, lo, lat, lon, n, x, y, codes); return;
    }
}

// Each letter's inverse is a function of its own, which saves and restores
// only the registers that letter uses.
int16_t cc_xy2ll(double x, double y, double* lat, double* lon)
{
    if (cc.type == 0) enter_projection();
    switch (cc.type) {
    case 's': return xy2ll_as<'s'>(x, y, lat, lon);
    case 'p': return xy2ll_as<'p'>(x, y, lat, lon);
    case 'm': return xy2ll_as<'m'>(x, y, lat, lon);
    case 'l': return xy2ll_as<'l'>(x, y, lat, lon);
    case 'a': return xy2ll_as<'a'>(x, y, lat, lon);
    case 'S': return xy2ll_as<'S'>(x, y, lat, lon);
    default: return xy2ll_as<0>(x, y, lat, lon);
    }
}
