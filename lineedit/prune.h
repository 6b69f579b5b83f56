// Prune, shift and screen dump: the 'P' command deletes every segment that
// lies wholly inside a box drawn on the map, 'S' moves the whole edited line
// by a latitude/longitude offset, and 'I' writes the screen as an image with
// a description and a colour table that tarnu can show.
#pragma once

#include <cstdint>

#include "lineedit/editor.h"

// The 'P' command: the box is placed and sized (move_box) and every segment
// inside it deleted. The number deleted, or -1 when the line's .hdr cannot
// be opened. The box and step are handed back for the next prune.
int16_t prune_lines(int16_t* x, int16_t* y, int16_t* width, int16_t* height, int16_t* step);
// The deletion alone for the rectangle west..east, south..north (degrees):
// the number deleted, or -1 without the .hdr.
int16_t prune_inside(double west, double east, double south, double north);

// The 'S' command: a point on the edited line, then where it belongs; sets
// the shift. 1, or -1 when left with Esc (nothing changed).
int16_t shift_map(int16_t* x, int16_t* y);

// The 'I' command: "kv.pal" (when missing), the next free kvNN.lbl and its
// kvNN.dat with the whole screen, the prompt text shown in the prompt field
// so that it is part of the image. Each file replaces any of its name whole
// or not at all. 0, or -1 when a file cannot be written (said in the prompt
// field, a key awaited, and counted in failed_dumps).
int16_t save_screen_image(const char* prompt);
// Highest screen dump number; past it a dump is refused.
constexpr int max_screen_dumps = 999;
