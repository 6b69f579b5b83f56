// DOS wildcard matching of file names, shared by find first/next and tests.
#pragma once

#include <string_view>

namespace vpc::dev {

// Matches a name against a DOS wildcard pattern, without regard to case.
// Both are split at their last dot into a base and an extension field (no
// dot: an empty extension). In each field '?' matches one character or the
// blank padding after the end of the name's field, '*' matches the rest of
// the field (pattern characters after it in the same field are ignored), and
// any other character matches itself. So "*.*" matches every name, "*" and
// "*." only names without an extension, "*.LBL" matches "a.lbl". Fields are
// not cut to 8 and 3 characters: "????????.lbl" does not match a longer base,
// "*.tif" does not match "a.tiff".
bool dos_wild_match(std::string_view pattern, std::string_view name);

}  // namespace vpc::dev
