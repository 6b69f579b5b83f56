// The sixteen spherical projections of halvorn: the projection record, the
// letter table, the forward and inverse conversions and the set-up of the
// derived constants.
#pragma once

#include <cstdint>
#include <cstdio>

namespace georef {

// Radians a degree, as the projections hold it.
inline constexpr double deg_to_rad = 0.01745329251;
// Earth radius in kilometres that the dialogue stores in R.
inline constexpr double earth_radius_km = 6367.65;
inline constexpr int projection_count = 16;

struct projection_constants {
    char proj = 0;       // projection key as typed
    double lon[4] = {};  // see the set-up for the meaning of each entry
    double lat[4] = {};
    double R = 0;           // sphere radius (km after set-up; image units after the fit)
    double C = 0;           // Albers
    double F = 0;           // Lambert conformal conic
    double h = 0;           // altitude of the view point, km, as typed
    double k0 = 0;          // scale factor
    double lat_factor = 0;  // modified plate carree
    double lon_factor = 0;
    double n = 0;      // cone constant
    double P = 0;      // distance of the view point from the centre, in radii
    double rho0 = 0;   // radius of the parallel of origin
    double omega = 0;  // tilt of the view, radians
    double gamma = 0;  // azimuth of the view, radians

    // Worked out by the set-up from the angles and P above, so that no
    // conversion works them out again. None depends on R, which the fit
    // rescales freely.
    double sin_lat1 = 0, cos_lat1 = 0;  // of lat[1]: the azimuthal projections' centre
    double cot_lat1 = 0;                // 1 / tan(lat[1]): the Bonne's K
    double sin_pole = 0, cos_pole = 0;  // of lat[3]: the oblique Mercator's pole
    double inv_P = 0;                   // 1 / P: the perspective's horizon
    double sin_gamma = 0, cos_gamma = 0;
    double sin_omega = 0, cos_omega = 0;
};

// The program's one record.
extern projection_constants Constant;

// A projection's three functions. The set-up converts the typed angles of
// the record and derives its constants, and gives the reason when it refuses
// them (nullptr otherwise); pole_by_atan2 marks the set-up without dialogue.
// The forward and inverse take and give degrees and return the row or a
// negative code, as ll2xy and xy2ll do once the common tests have passed.
using setup_fn = const char* (*)(projection_constants& cc, bool pole_by_atan2);
using forward_fn = int16_t (*)(double lat, double lon, double& x, double& y, const projection_constants& c);
using inverse_fn = int16_t (*)(double x, double y, double& lat, double& lon, const projection_constants& c);

struct projection_entry {
    const char* name;
    char key;
    setup_fn setup;
    forward_fn forward;
    inverse_fn inverse;
};

// Rows in index order; the row index is the projection's number.
extern const projection_entry projection_table[projection_count];

// Common result codes of ll2xy and xy2ll besides the projection index.
inline constexpr int16_t err_no_projection = -1;  // unknown letter (or latitude past a pole)
inline constexpr int16_t err_zero_radius = -99;
// The tilted perspective refuses points at or beyond the vanishing line.
inline constexpr int16_t err_tilt_vanishing = -111;
// xy2ll returns -(200 + index) for a map position outside the projection's
// domain (where the formulas would give no number).
inline constexpr int16_t inverse_domain_base = -200;

// Row of the key, or -1.
int projection_index(char key);

// The conversions read the record and never change it (the caller's record
// stays as it was, as with a copy); every output is written after the last
// read of the record.
// Latitude/longitude (degrees) to map x, y in the units of R. Result: the
// projection index, or a negative code (outputs written only on success,
// except the orthographic's -7, which writes the see-through position).
int16_t ll2xy(double lat, double lon, double& x, double& y, const projection_constants& cc);
// Map x, y to latitude/longitude (degrees); the index or a negative code.
// Outputs are written only on success, and then are finite.
int16_t xy2ll(double x, double y, double& lat, double& lon, const projection_constants& cc);

// Why a set of parameters was refused (nullptr when accepted).
struct setup_result {
    int index = -1;  // row, or -1 when refused
    const char* reason = nullptr;
};

// Converts the angles typed for the record's key and derives its constants,
// as the dialogue does once it has read the values (R must hold the radius).
setup_result derive_constants(projection_constants& cc);

// The same from a record filled in degrees whose R holds the size of one map
// unit in km: R becomes the earth radius in map units. Row or -1.
int set_projection_constants(projection_constants* cc);

// Console menu: shows the table, reads one key with echo, stores it in proj.
// Row or -1; writes the projection line to the report when it is open.
int choose_projection(projection_constants* cc, std::FILE* report);

// Console dialogue of the chosen key's parameters; echoes them into the
// report. Row, or -1 when the values are refused (a message says why).
int get_projection_parameters(projection_constants* cc, std::FILE* report);

}  // namespace georef
