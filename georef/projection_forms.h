// What the projection files share: the rows of the table by name, the checks
// that every form makes before it stores a result, and each projection's
// set-up, forward and inverse.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "georef/projection.h"
#include "pc/fast_math.h"

namespace georef::forms {

// Rows of projection_table; a row is also the projection's result code.
enum row : int {
    row_mercator,
    row_transverse_mercator,
    row_oblique_mercator,
    row_plate_carree,
    row_albers,
    row_lambert_conformal,
    row_bonne,
    row_orthographic,
    row_stereographic,
    row_gnomonic,
    row_vertical_perspective,
    row_tilted_perspective,
    row_lambert_azimuthal,
    row_azimuthal_equidistant,
    row_sinusoidal,
    row_polyconic,
};

inline constexpr double k = deg_to_rad;
inline constexpr double half_pi_tolerance = 1.5707963268 + 1e-9;

// Code of a forward failure by row (also given when a formula would yield a
// value that is not finite).
inline constexpr int16_t forward_fail[projection_count] = {-100, -101, -102, -103, -104, -105, -106, -7,
                                                           -108, -109, -110, -110, -12,  -113, -114, -115};

// Where a cosine lies within this of 1 or -1 (near a centre's antipode, a
// pole of a central line) its value decides a result code, and the short
// forms of pc/fast_math.h could move it by a unit of the last place: there
// the forms work with the standard library's sine and cosine.
inline constexpr double near_unit_margin = 1e-6;

inline bool near_unit(double a) { return !(std::fabs(a) < 1 - near_unit_margin); }

inline int16_t inverse_fail(int index) { return int16_t(inverse_domain_base - index); }

inline bool finite2(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// asin/acos argument that rounding may have pushed just past 1; false when
// it lies truly outside.
inline bool unit_arg(double& a)
{
    if (!std::isfinite(a) || std::fabs(a) > 1.0 + 1e-12) return false;
    if (a > 1.0) a = 1.0;
    if (a < -1.0) a = -1.0;
    return true;
}

inline int16_t store_xy(int index, double xv, double yv, double& x, double& y)
{
    if (!finite2(xv, yv)) return forward_fail[index];
    x = xv;
    y = yv;
    return int16_t(index);
}

// A longitude or longitude difference taken into -half_turn..half_turn (a
// turn is 360 degrees, or 360 k in the projections' radians), so that a map
// across the date line works as one beside it. A value already inside is
// kept as it is.
inline double within_half_turn(double d, double half_turn)
{
    if (d > half_turn) d -= 2 * half_turn;
    if (d < -half_turn) d += 2 * half_turn;
    if (d > half_turn || d < -half_turn) d = std::remainder(d, 2 * half_turn);
    return d;
}

inline double reduce_degrees(double d) { return within_half_turn(d, 180.0); }
inline double reduce_radians(double d) { return within_half_turn(d, 180.0 * k); }

// Where an inverse's result lies this near a pole or the date line, the
// last place of its terms decides the longitude (its side of the date line,
// or its value at a pole): there the forms work with the standard library's
// functions, whose results they then give.
inline bool near_pole_or_date_line(double latv, double lonv)
{
    return !(std::fabs(latv) < 90 - 1e-3) || !(std::fabs(reduce_degrees(lonv)) < 180 - 1e-7);
}

// Stores an inverse's result, its longitude in -180..180.
inline int16_t store_ll(int index, double latv, double lonv, double& lat, double& lon)
{
    if (!finite2(latv, lonv) || std::fabs(latv) > 90.0 + 1e-7) return inverse_fail(index);
    lat = latv;
    lon = reduce_degrees(lonv);
    return int16_t(index);
}

// Whether `values` have the bits of `keys`, those of the values a cache of
// derived constants was made from. Keys start as ~0, a NaN pattern that no
// value gives, so a new cache is always worked out first.
inline bool same_bits(const uint64_t* keys, std::initializer_list<double> values)
{
    for (double v : values) {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        if (b != *keys++) return false;
    }
    return true;
}

// Stores the bits of `values` as the keys of a cache.
inline void keep_bits(uint64_t* keys, std::initializer_list<double> values)
{
    for (double v : values) std::memcpy(keys++, &v, sizeof *keys);
}

// Sine and cosine of a constant of the record (a centre latitude, a view
// angle): a use site keeps the last argument's pair, so a run of conversions
// with one record works them out once. The same values as sin and cos.
struct constant_trig {
    uint64_t bits = ~uint64_t(0);
    double s = 0, c = 0;
    void of(double a, double& sa, double& ca)
    {
        if (!same_bits(&bits, {a})) {
            s = std::sin(a);
            c = std::cos(a);
            keep_bits(&bits, {a});
        }
        sa = s;
        ca = c;
    }
};

// The point in radians and its longitude difference from lon[0] (radians,
// in -180..180 degrees), for the forms that work in radians.
struct radian_point {
    double phi, dlam;
};

inline radian_point in_radians(double lat, double lon, const projection_constants& c)
{
    double phi = lat * k, lam = lon * k;
    return {phi, reduce_radians(lam - c.lon[0])};
}

// Each projection's set-up, forward and inverse (projection_entry).
#define GEOREF_FORMS(name)                                                                           \
    int16_t fwd_##name(double lat, double lon, double& x, double& y, const projection_constants& c); \
    int16_t inv_##name(double x, double y, double& lat, double& lon, const projection_constants& c);
#define GEOREF_PROJECTION(name)                                             \
    const char* setup_##name(projection_constants& cc, bool pole_by_atan2); \
    GEOREF_FORMS(name)

// cylindrical_conic.cpp
GEOREF_PROJECTION(mercator)
GEOREF_PROJECTION(transverse_mercator)
GEOREF_PROJECTION(oblique_mercator)
GEOREF_PROJECTION(plate_carree)
GEOREF_PROJECTION(albers)
GEOREF_PROJECTION(lambert_conformal)
GEOREF_PROJECTION(bonne)
GEOREF_PROJECTION(sinusoidal)
GEOREF_PROJECTION(polyconic)
// azimuthal.cpp; the orthographic, gnomonic, Lambert azimuthal and
// azimuthal equidistant share setup_centre.
const char* setup_centre(projection_constants& cc, bool pole_by_atan2);
GEOREF_FORMS(orthographic)
GEOREF_PROJECTION(stereographic)
GEOREF_FORMS(gnomonic)
GEOREF_PROJECTION(vertical_perspective)
GEOREF_PROJECTION(tilted_perspective)
GEOREF_FORMS(lambert_azimuthal)
GEOREF_FORMS(azimuthal_equidistant)

#undef GEOREF_PROJECTION
#undef GEOREF_FORMS

// near_pole_or_date_line, and also wherever the longitude has yet to be
// taken into -180..180: for an inverse whose longitude may run to many turns
// near a pole, where the reduction would leave only the last places of it.
inline bool near_pole_or_past_date_line(double latv, double lonv)
{
    return !(std::fabs(latv) < 90 - 1e-3) || !(std::fabs(lonv) < 180 - 1e-7);
}

// Where a value came out of a sum whose parts cancel to below 1/64 of the
// part given (a longitude and its central meridian), the last places of the
// parts weigh in its leading digits: there, too, an inverse works the value
// out as the standard form does.
inline bool cancels(double sum, double part) { return !(std::fabs(sum) * 64 >= std::fabs(part)); }

}  // namespace georef::forms
