// What the projection files share: the rows of the table by name, the checks
// that every form makes before it stores a result, and each projection's
// set-up, forward and inverse.
#pragma once

#include <cmath>
#include <cstdint>

#include "georef/projection.h"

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

// Stores an inverse's result, its longitude in -180..180.
inline int16_t store_ll(int index, double latv, double lonv, double& lat, double& lon)
{
    if (!finite2(latv, lonv) || std::fabs(latv) > 90.0 + 1e-7) return inverse_fail(index);
    lat = latv;
    lon = reduce_degrees(lonv);
    return int16_t(index);
}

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

}  // namespace georef::forms
