// Overlays on the current projection of cc, clipped to image_window:
// graticules with degree labels, coastline and boundary map files, and a
// console print-out of the window's corner coordinates. Drawing goes through
// plot_pixel on page 3.
//
// Map files ("coast.dat" ...): records of int16 latitude, int16 longitude in
// hundredths of a degree, little-endian, no header.
#pragma once

#include <cstdint>

inline constexpr int map_file_count = 10;
// By map number: coast, North America, South America, Europe, ...
extern const char* const map_file_names[map_file_count];

// Result codes of the overlays besides 1.
inline constexpr int16_t overlay_no_file = -1;       // a map file is missing or unreadable
inline constexpr int16_t overlay_bad_args = -3;      // unusable spacing, map number out of range
inline constexpr int16_t overlay_write_failed = -4;  // "graticul.out" or "submap.dat" not written

// 1 when the position lies in the window (both edges included), else 0.
int16_t in_window_d(double x, double y);
int16_t in_window(int16_t x, int16_t y);
// 1 outside, 0 inside.
int16_t out_window_d(double x, double y);
int16_t out_window(int16_t x, int16_t y);

// Line between the ends, plotted only inside the window; nothing unless
// 0 <= colour <= 255 and the ends differ.
void draw_window_line(int16_t page, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
// Text in the bitmap font at reduction d (every d-th row, 15 / d pixels a
// character), top-left at (x, y).
void draw_label(int16_t colour, int16_t x, int16_t y, const char* text, int16_t d, const uint16_t* font);

// Latitude/longitude extent of the window: maximum and minimum latitude,
// maximum and minimum longitude. 1 when the pole of the centre's hemisphere
// lies in the window, else 0.
int16_t window_latlon_extent(double* lat_max, double* lat_min, double* lon_max, double* lon_min);

// Meridians and parallels every `spacing` degrees in line_colour, labels in
// label_colour (none when it is 0 or less); file_flag 1 writes the labels'
// positions to "graticul.out". A spacing below 1 draws the fine graticule.
// Runs the projection dialogue first when cc is unset. 1, overlay_bad_args
// (cc still unset, a spacing not above 0 or not finite, or one so fine that
// the window would take more than 1000 lines a direction; nothing drawn or
// written) or overlay_write_failed (the drawing is done, "graticul.out" is
// not written and an old file of that name is kept as it was). The file is
// written beside the old one and put in its place before the call returns.
int16_t draw_graticule(const uint16_t* font, int16_t line_colour, int16_t label_colour, double spacing,
                       int16_t file_flag);
// Graticule finer than a degree, whole degrees drawn over it.
int16_t draw_fine_graticule(const uint16_t* font, int16_t line_colour, int16_t label_colour, double spacing);

// Draws map file `map` (0-9) in the colour, joining kept points closer than
// `step` pixels in x and in y (any step: its square is taken in 64 bits);
// copy 1 copies the kept records to "submap.dat", which replaces an old one
// only when written whole. 1, overlay_no_file, overlay_bad_args (map outside
// 0-9) or overlay_write_failed ("submap.dat" not written, the old one kept).
int16_t draw_map_file(int16_t map, int16_t colour, int16_t copy, int16_t step);

// Prints the latitude/longitude of nine window points and waits for a key.
void print_corner_latlon();
