// Editing of a digitized line (current_line): close, add, double, halve,
// delete, move and snap points, redraw.
#pragma once

#include <cstdint>
#include <cstdio>

// The line editor over current_line[0..*n-1]: 'S' when the user saved, 'D'
// when discarded. Never lets the line grow past 1000 points.
int16_t edit_line(std::FILE* segments, int16_t* n, int16_t edge_colour, int16_t point_colour, int16_t erase_colour,
                  int16_t attribute);

// Edges from each point to the one before it, then each point's pixel.
void draw_line_points(int16_t n, int16_t edge_colour, int16_t point_colour);

// Index of the point of current_line nearest to the screen position (the
// lower index on a tie); -1 when no point lies within the bound (squared
// distance below 10000000), as for an empty line.
int16_t nearest_point(int16_t x, int16_t y, int16_t n);

// Moves point k onto the nearest point of the live stored records when one
// lies within 10000 image pixels of the image position of (x, y).
void snap_point(std::FILE* segments, int16_t k, int16_t x, int16_t y);

// The point commands on current_line, without drawing: each returns the new
// count, or n unchanged when the result would pass 1000 points (or the
// command does not apply).
int16_t close_points(int16_t n);
int16_t add_points(int16_t k, int16_t n);
int16_t double_points(int16_t n);
int16_t half_points(int16_t n);
int16_t delete_point(int16_t k, int16_t n);
