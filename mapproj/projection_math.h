// Internal: the projection maths shared by the set-up, the dialogue and the
// overlays. Not part of the library's interface.
#pragma once

#include "mapproj/mapproj.h"

namespace mapproj_detail {

// NaN becomes 0 and a magnitude above map_coord_limit the limit; both set
// `outside`.
double bound_coord(double v, bool& outside);
// One fold: above hi minus 360, then below lo plus 360.
double fold_lon(double lon, double hi, double lo);
// Projected position of a (folded) point before the window offsets; false
// when the point lies outside the projection's domain (outputs bounded).
bool project(const control& c, double lat, double lon, double& x, double& y);
// The inverse, from a position with the offsets added; false outside the
// domain (outputs finite, the nearest meaningful value).
bool unproject(const control& c, double X, double Y, double& lat, double& lon);
// Derives the letter's constants of c (type, pixsize, clat, clon set) from
// the parameters and gives the fold bounds; false when they are not finite.
bool derive_constants(control& c, const map_params& p, double& hi, double& lo);
// Puts (clat, clon) on (cx, cy); false when the centre has no image.
bool centre(control& c, double hi, double lo, double cx, double cy);

}  // namespace mapproj_detail
