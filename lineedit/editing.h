// Segment editing: the 'e' command picks one segment of the edited line and
// edits it point by point in the segment buffer; only save ('s') and delete
// line ('D') change the line's state, and the attribute ('A') goes straight
// into the line's .atr file.
#pragma once

#include <cstdint>

#include "lineedit/editor.h"

// The 'e' command: 1 after 's' or 'D', else 0. The cursor is handed back
// after 's', 'D' and a failed pick.
int16_t edit_segment(int16_t* x, int16_t* y);

// The buffer operations behind the commands (the buffer holds at most 1000
// points; an operation that would pass that changes nothing).
//
// Closes the segment: the first point appended when the last differs from
// it. 1 when a point was added, 0 when the ends coincide (or the buffer is
// empty), -1 when the buffer is full.
int16_t close_points(working_segment& buf);
// Points halfway to the neighbours of point p: one at an end point, two at
// an inner one. The number of points added, 0 when the buffer holds fewer
// than two points, -1 when they do not fit.
int16_t add_points_around(working_segment& buf, int16_t p);
// Removes point p: 1, or 0 when p is not a point of the buffer.
int16_t delete_point(working_segment& buf, int16_t p);
// The buffer's box from its points, the record appended to "skarvel.tmp"
// and the segment's state set to it: the record number, or the negative
// code of append_temp_record (nothing changed).
int16_t save_edited_segment(working_segment& buf, int16_t segment);
// Reads an attribute typed as a long integer and writes it into the line's
// .atr: 0 when written, -1 when the text holds no integer or the write was
// refused (nothing changed).
int16_t set_attribute_from_text(working_segment& buf, int16_t segment, const char* text);
