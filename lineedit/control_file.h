// The control file (.map): projection and start view, colour names,
// keyword colours and the groups of line files, read into editor_control.
#pragma once

#include <cstdint>

#include "lineedit/editor.h"

// Results of read_control besides 1.
constexpr int16_t control_no_file = -1;
constexpr int16_t control_no_colours = -2;     // no "begin_color"
constexpr int16_t control_no_vectors = -3;     // no "begin_vector"
constexpr int16_t control_bad_count = -4;      // a group of 0 or more than 25 entries
constexpr int16_t control_bad_colour = -5;     // a colour name not in the table
constexpr int16_t control_bad_view = -6;       // projection letter without its four numbers
constexpr int16_t control_bad_entry = -7;      // a group entry cut short or with a bad scale
constexpr int16_t control_no_projection = -8;  // no projection letter at the start
constexpr int16_t control_bad_symbol = -12;    // a symbol row of the wrong length
constexpr int16_t control_fatal = -13;         // a symbol or fill error: message printed, the run ends

// Reads the control file into ec: 1, or one of the codes above, which leave
// ec as it was. Messages for codes -4, -5, -7, -8, -12 and -13 are printed
// here; the caller prints those of -1, -2, -3 and -6.
int16_t read_control(const char* path);

// The first colour slot whose name equals name without regard to case, or -1.
int16_t color_index(const char* name);
