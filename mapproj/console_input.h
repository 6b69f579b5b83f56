// Internal: numbers and keys read from the console for the dialogues.
#pragma once

#include <cstdint>

namespace mapproj_detail {

enum class read_status { ok, bad, end };

// Next word as a finite number; `bad` (the rest of the line dropped) when it
// does not parse, `end` at the end of the input.
read_status read_number(double& v);
// Next word as a whole number.
read_status read_integer(long& v);
// One key without echo; -1 at the end of the input (the console gives Esc
// there, which every dialogue of the library takes as leaving).
int read_key();

}  // namespace mapproj_detail
