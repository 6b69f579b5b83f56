// Cursor read-outs over the shown view and the conversions between view
// pixels and latitude/longitude through the description's georeference
// (ellipsoidal Albers, a Mercator window on cc, or four polynomials).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "imageview/label.h"

// Polynomials of the description in full-image position (x sample, y line)
// and degrees; each adds only the terms below its count:
//   lat_poly: 1, y, y^2, x, x^2, xy     lon_poly: 1, x, x^2, y, y^2, xy
//   y_poly:   1, lat, lat^2, lon, lon^2, lat lon
//   x_poly:   1, lon, lon^2, lat, lat^2, lat lon
double lat_poly(double x, double y);
double lon_poly(double x, double y);
double y_poly(double lat, double lon);
double x_poly(double lat, double lon);

// Image position of a view pixel at factor f (the view rule of view_state).
double view_to_image(double v, int16_t pan, int16_t f);
// The same in whole pixels (division truncates), 32-bit so that positions in
// large images do not wrap.
int32_t view_to_image_int(int16_t v, int16_t pan, int16_t f);

// View pixel (column x, row y) to degrees at the view's factor. 1 for 'A',
// 'm' and 'P' (whatever the projection reported), -1 for any other
// projection_code; *lat and *lon are 0.0 first in every case.
int16_t screen_to_ll(double x, double y, double* lat, double* lon);
// Degrees to view pixel (not rounded). Without a georeference *x, *y are
// left unchanged.
void ll_to_screen(double* x, double* y, double lat, double lon);

// Palette index the cursor is drawn in over colour index v: the UI black on
// a bright colour of the current slot's table, else the UI white.
int16_t cursor_colour(uint8_t v);

// The two read-out lines for the cursor at view pixel (x, y): position and
// colour index, the channel values rgb[0..2] (when not null), the full-image
// position by the view rule at last_factor and, with a georeference,
// latitude and longitude.
void readout_lines(int16_t x, int16_t y, const int* rgb, std::string& line1, std::string& line2);

// The bytes of the three channel files (red, green, blue) for the
// full-image position: 8-bit images without a header, sample_rate times
// wider and higher than the shown image. 1 when read into rgb, 0 when the
// position lies outside the slot's image, -1 - k when file k has no such byte.
int16_t read_channels(std::FILE* const files[3], int32_t sample, int32_t line, const image_label& label, int rgb[3]);

// The pixel read-out: a cross-hair moved with the keypad ('+', '-' change
// *step) and a two-line read-out in the bottom 35 rows: position, colour
// index, the channel files' values when the description names them, the
// full-image position and, with a georeference, latitude and longitude.
// Ends on Enter or Esc with the screen restored; *x, *y, *step keep the
// final values. slot bounds the channel read-out.
void pixel_info(int16_t* x, int16_t* y, int16_t* step, int16_t slot);

// Cursor loop of calibrate_xy; at Enter or Esc the last image position
// (view_factor) goes to *sample and *line (unchanged without a movement).
void move_cursor(int16_t* x, int16_t* y, int16_t* step, int16_t* sample, int16_t* line);
// Two-point calibration read-out: asks the values of two points placed with
// the cursor, then reads out positions scaled by them. -1 when both points
// lie on one row, else 1.
int16_t calibrate_xy(int16_t* x, int16_t* y, int16_t* step);
