// Boundary overlay: the lines of the line files of a vector set, drawn over
// the shown view through the description's georeference.
//
// A line file is a dataset of binary files (little-endian): <name>.hdr holds
// an int16 segment count, then per segment an int32 byte offset into the
// .bin and a float32 box (min lon, max lon, min lat, max lat); <name>.bin
// holds at that offset an int16 point count, a float32 box and the points as
// float32 latitude, float32 longitude.
#pragma once

#include <cstdint>
#include <cstdio>

// The "boundary" command: a menu of the description's vector sets (and
// "exit vector plot"); each choice draws the line files of that set whose
// scale band holds the view's scale. -2 when the user stopped a drawing with
// Esc, else 1 when the exit item was chosen.
int16_t vector_overlay_plot();

// Scale of the current view: pixel size x view factor x 0.001, negated when
// the view is magnified (last_factor < 1). Single precision.
float vector_view_scale();

// Draws the line file `name` (through the search directories) in `colour`,
// culling segments against view_extent. 1 when drawn, 0 when either file
// cannot be opened, -2 when Esc was pressed after a segment.
int16_t plot_line_file(const char* name, int16_t colour);

// A line between two view positions given in doubles (columns and rows):
// drawn pixel by pixel clipped to the screen like draw_line; ends far off
// the screen (beyond what 16-bit positions hold) are first cut back along
// the line, so the pixels on the screen stay those of the whole line.
void draw_view_line(double x0, double y0, double x1, double y1, int16_t colour);

// A view position truncated towards zero into 16 bits (held at the 16-bit
// bounds; not-a-number gives the lower bound).
int16_t view_pixel(double v);
