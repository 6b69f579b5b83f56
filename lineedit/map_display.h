// The editor's map: graphics mode and screen geometry, the built-in
// palette, the view's projection and latitude/longitude window, and the
// plotting of line files and single segments.
//
// The entries are declared in editor.h; this header adds the helpers that
// the tests and the benchmark use.
#pragma once

#include <cstdint>

#include "lineedit/editor.h"

// A projected coordinate truncated toward zero into 16 bits (held within
// -32768..32767 so that far-off points never wrap).
int16_t to_pixel(double v);

// Draws the line from (x0, y0) to (x1, y1), both projected pixels, clipped
// in floating point first when an end lies far off the screen.
void plot_edge(double x0, double y0, double x1, double y1, int16_t colour);

// Sets the projection of a view (letter from the control file) over the
// map area, leaving the view window alone: map_ok or the projection's code.
int16_t set_projection(double pixsize, double clat, double clon);

// Sets the projection of a view (letter from the control file) and its
// window; the start of plot_map without the drawing. map_ok or the
// projection's code.
int16_t set_view(double pixsize, double clat, double clon);
