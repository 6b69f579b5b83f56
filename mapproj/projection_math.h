// Internal: the set-up steps that set_map_control and the console dialogue
// share. Not part of the library's interface.
#pragma once

#include "mapproj/mapproj.h"

namespace mapproj_detail {

// Derives the letter's constants of c (type, pixsize, clat, clon set) from
// the parameters, with the terms its conversions take, and gives the fold
// bounds; false when they are not finite.
bool derive_constants(control& c, const map_params& p, double& hi, double& lo);
// Puts (clat, clon) on (cx, cy); false when the centre has no image.
bool centre(control& c, double hi, double lo, double cx, double cy);

}  // namespace mapproj_detail
