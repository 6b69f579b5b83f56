// The map projection library: the window projection record `cc` with its
// six spherical projections, the conversions between latitude/longitude and
// window pixels, the console dialogue that sets the record up, and the
// ellipsoidal Albers equal-area projection in metres.
//
// Angles are degrees at every interface (latitude before longitude); pixel
// positions are screen positions, x to the right and y downward.
//
// Every conversion writes finite outputs, whatever it is given: a point with
// no image (Mercator at a pole, the apex of a cone, the far pole of a polar
// view) is bounded to +-map_coord_limit and reported by the result code.
#pragma once

#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------- constants

// Degrees to radians, and back, as the library holds them.
inline constexpr double map_deg_to_rad = 0.01745329251;
inline constexpr double map_rad_to_deg = 57.29577954572424;
// Sphere radius in km and one degree of arc on it in km.
inline constexpr double map_earth_radius = 6367.4;
inline constexpr double map_km_per_degree = 111.13209643322222;

// Largest magnitude of any pixel coordinate a conversion hands back. Every
// real point of a map at a pixel size of 1 m lies far inside it, and it fits
// a 32-bit integer; hosts that narrow results to 16 bits must clip first.
inline constexpr double map_coord_limit = 1.0e9;
// Smallest magnitude of a cone constant: a cone flatter than this (Lambert
// centred on the equator, Albers with parallels symmetric about it) is set
// up with this constant, which draws its cylindrical limit to well under a
// pixel.
inline constexpr double map_min_cone = 1.0e-7;

// Result codes of the set-up and the conversions.
inline constexpr int16_t map_ok = 1;
// cc_ll2xy / cc_xy2ll: no projection was set and the dialogue was left; both
// outputs are 0. set_map_control: the letter names no projection ('x'), and
// nothing was changed.
inline constexpr int16_t map_unset = -1;
// The point lies outside the projection's domain (no finite image, beyond a
// pole, outside the cone or the sinusoid's outline): the outputs are bounded
// (finite, the nearest meaningful value).
inline constexpr int16_t map_outside = -2;
// A non-finite input: both outputs are 0.
inline constexpr int16_t map_bad_input = -3;
// set_map_control: a pixel size that is not greater than 0, or a parameter
// that is not finite; nothing was changed.
inline constexpr int16_t map_bad_params = -4;

// ---------------------------------------------------------------- the record

// What the conversions take from a set-up besides the record's own fields:
// values that depend only on those fields, worked out once by the set-up
// (set_map_control, enter_projection) so that no conversion works them out
// again. Hosts do not read them.
struct control_terms {
    double sign = 0;          // 's': +1 at the north pole, -1 at the south; 'l', 'a': -1 when clat < 0, else +1
    double tan_per_lat = 0;   // 's': the latitude's factor in the tangent's angle, -0.008726646255 north, + south
    double y_per_log = 0;     // 'm': scale x -57.29577954572424, pixels per unit of ln tan
    double radius = 0;        // 'l': F x scale
    double cone_per_deg = 0;  // 'l', 'a': n x 0.01745329251, cone angle per degree of longitude
    double deg_per_cone = 0;  // 'l', 'a': 57.29577954572424 / n
    double inv_n = 0;         // 'l': 1 / n
    double two_n = 0;         // 'a': 2 n
    double cone_sign = 0;     // 'l', 'a': -1 when n < 0, else +1
    double sector = 0;        // 'l', 'a': the cone's half sector |n| x 3.14159265358979, with 1e-12 to spare
    double pole_slack = 0;    // 'a': 4 units of the last place over |2 n|, times |C| + r^2 the pole's band
};

// The current window projection. All zero at program start (type 0: unset).
struct control {
    char type = 0;               // projection letter of map_type_table; 0 while unset
    int16_t tnum = 0;            // row of map_type_table holding the letter
    const char* name = nullptr;  // that row's name
    double clat = 0;             // image centre, degrees
    double clon = 0;
    double pixsize = 0;   // pixel size in km
    double scale = 0;     // 's': 6367.4 x 1.8670702 / pixsize; 'l','a': radius in pixels;
                          // 'p','m','S': pixels per degree
    double scale2 = 0;    // 'p': pixels per degree of longitude
    double lon0 = 0;      // central meridian, degrees
    double x0 = 0;        // subtracted from the projected x to give the window column
    double y0 = 0;        // subtracted from the projected y to give the window row
    double F = 0;         // 'l': cone constant F
    double n = 0;         // 'l', 'a': cone constant n
    double rho0 = 0;      // 'l', 'a': radius of the centre parallel, km
    double C = 0;         // 'a': constant C
    double lat1 = 0;      // 's': +-90; 'p': clat; 'l': standard parallel; 'a': first parallel; 'm': 0
    double lat2 = 0;      // 'a': second standard parallel
    control_terms terms;  // derived from the fields above by the same set-up
};
extern control cc;

// The six values a host hands to set_map_control. Each letter reads only
// the entries it needs: pixsize, clat, clon always; lon0 for 's', 'a', 'S';
// lat1, lat2 for 'a'.
struct map_params {
    double pixsize = 0;  // km
    double clat = 0;     // centre latitude
    double clon = 0;     // centre longitude
    double lon0 = 0;     // central meridian
    double lat1 = 0;     // first standard parallel
    double lat2 = 0;     // second standard parallel
};

// The host's on-screen window rectangle: top-left pixel, width, height.
struct window_rect {
    int16_t x = 0;
    int16_t y = 0;
    int16_t w = 0;
    int16_t h = 0;
};
// Written by the host before a set-up; read to centre and, by the overlays, to clip.
extern window_rect image_window;

// Longitude fold bounds that both conversions apply.
extern double lon_max;
extern double lon_min;

// The library's records back to their start values: the control record, the
// window, the fold bounds and the Albers constants (no set-up made).
void reset_mapproj_state();

struct map_type {
    char name[40];
    char letter;
    char where[40];  // completes the pixel-size prompt ("at pole", ...)
};
inline constexpr int map_type_count = 6;
// 's' polar stereographic, 'p' modified plate carree, 'm' Mercator,
// 'l' Lambert Conformal, 'a' Albers Equal-Area, 'S' sinusoidal (case matters).
extern const map_type map_type_table[map_type_count];

// Row of map_type_table holding the letter, or -1.
int16_t map_type_row(char letter);

// ---------------------------------------------------------------- set-up and conversions

// Sets cc up for the letter from the parameters and centres the image centre
// (clat, clon) on the centre of image_window (halves truncated in 16 bits).
// Also sets lon_max and lon_min. map_ok, or map_unset ('x' or an unknown
// letter) / map_bad_params, both of which leave cc and the bounds unchanged.
int16_t set_map_control(char type, const map_params* params);

// Latitude/longitude (degrees) to window pixels. Runs enter_projection when
// cc is unset. map_ok, map_unset, map_outside or map_bad_input; the outputs
// are always written and always finite.
int16_t cc_ll2xy(double* x, double* y, double lat, double lon);
// cc_ll2xy for n points at once, each result exactly cc_ll2xy's; `codes`
// (may be null) receives each point's code.
void cc_ll2xy_block(const double* lat, const double* lon, int32_t n, double* x, double* y, int16_t* codes);
// Window pixels to latitude/longitude (degrees); the same codes.
int16_t cc_xy2ll(double x, double y, double* lat, double* lon);

// ---------------------------------------------------------------- console

// The projection dialogue: asks the letter and its parameters on the
// console and sets cc up like set_map_control (the centre at x + 0.5 w,
// y + 0.5 h of image_window). map_ok, or map_unset when the user leaves with
// 'x' or Esc, or the input ends; cc then stays as it was. Bad numbers are
// asked again.
int16_t enter_projection();

// Prints cc on the console (running the dialogue first when it is unset)
// and, when file_flag is 1 and `file` is not null, writes it to `file`;
// then waits for a key.
void print_map_control(std::FILE* file, int16_t file_flag);

// ---------------------------------------------------------------- ellipsoidal Albers

struct ellipsoid {
    char name[20];
    int16_t year;
    double a;  // equatorial radius, m
    double b;  // polar radius, m
    char where[100];
};
inline constexpr int ellipsoid_count = 10;
extern const ellipsoid ellipsoid_table[ellipsoid_count];

// Constants of the ellipsoidal Albers projection, written by albers_setup
// and read by its conversions; all zero before the first set-up (a == 0).
struct albers_record {
    double lat0 = 0;  // origin latitude, radians
    double lat1 = 0;  // standard parallels, radians
    double lat2 = 0;
    double lon0 = 0;  // central meridian, radians
    double a = 0;     // equatorial radius, m
    double e2 = 0;    // eccentricity squared
    double e = 0;
    double n = 0;  // cone constant
    double C = 0;
    double rho0 = 0;  // m
    double qp = 0;    // q at the pole
    // Derived from the above by the same set-up for the conversions.
    double one_minus_e2 = 0;  // 1 - e^2
    double two_e = 0;         // 2 e
    double cone_sign = 0;     // -1 when n < 0, else +1
    double pole_slack = 0;    // 4 units of the last place over |n|, times |C| + (rho n / a)^2 the pole's band
};
extern albers_record albers_constants;

// Result codes of the Albers conversions besides 1 (albers_ok).
inline constexpr int16_t albers_ok = 1;
// Latitude beyond +-90 or a non-finite input (forward); a position outside
// the projection or non-finite (inverse). Outputs are not written.
inline constexpr int16_t albers_refused = -1;
// No set-up has been made yet. Outputs are not written.
inline constexpr int16_t albers_not_set = -2;

// Sets the projection up on ellipsoid row 0-9 with the origin latitude, the
// two standard parallels and the central meridian (degrees). A row outside
// 0-9 or a non-finite angle changes nothing.
void albers_setup(int16_t row, double lat0, double lat1, double lat2, double lon0);
// Degrees to metres (x east of the central meridian, y north of the origin).
int16_t albers_ll2xy(double* x, double* y, double lat, double lon);
// Metres to degrees.
int16_t albers_xy2ll(double x, double y, double* lat, double* lon);

// Console chooser of the ellipsoid: the row 0-9, or -1 when the input ends.
int16_t choose_ellipsoid();
// Console test of the Albers conversions on Clarke 1866.
void albers_test();
