// Three set images as colour: quick colour through a 7 x 7 x 5 colour cube
// on the 256-colour screen, the 24-bit composite files, and the hand-over
// of a composite to the outside program welgrun.
//
// Composite image file (.cmg), little-endian: int16 lines L, int16 samples
// S, then L line records of the red, green and blue rows (S bytes each),
// each byte the stretched sample (a 16-bit sample by its high byte, as it
// is shown; quick colour reads the data the same way). Composite
// information file (.chn), text: "SAMPLE_RATE = n", "CHANNEL_INPUT:", then
// one line per channel naming its file from the fourteenth character with
// its min, mid and max.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/driver.h"

// Loads the colour cube into entries 0 to 244: entry 35i + 5j + k is
// (42i, 42j, 42k); the other entries are kept.
void load_colour_cube(rgb_palette& p);
// Cube entry of three stretched values with the given level counts.
int16_t cube_entry(int t_red, int t_green, int t_blue, int16_t levels_red = 7, int16_t levels_green = 7,
                   int16_t levels_blue = 5);

// Shows the quick colour view of three set images; -1 when a channel's data
// file cannot be opened or set image 0 has no size, -2 after Esc.
int16_t quick_color_display(int16_t red, int16_t green, int16_t blue);

// Draws the view at reduction g from the display files when all three exist,
// else from the data files; -2 after Esc, -1 when nothing could be drawn,
// else 1.
int16_t quick_color_plot(int16_t reduction, int16_t red, int16_t green, int16_t blue, int16_t levels_red,
                         int16_t levels_green, int16_t levels_blue);

// Writes name.chn and name.cmg from the three set images at sample rate
// `rate`: 1 when written, 0 when rate is below 1 (nothing written), -1 when
// a channel file cannot be opened or is short, or the .cmg (or a .chn that
// could be created) cannot be written. Both replace earlier files of the
// name only once both are written; an earlier pair stays as it was on -1.
int16_t write_composite(int16_t red, int16_t green, int16_t blue, int16_t rate, const char* name);

// The size argument of welgrun: lines x samples / 25000, at least 10.
int32_t colour_image_size(int16_t lines, int16_t samples);

// The command line that hands the composite "tarnu" to welgrun.
std::vector<std::string> welgrun_arguments(const char* typed_name, int32_t n);

// The composite dialogue of the set menu after the channels were chosen and
// scaled: asks for the output name and the sample rate, then writes the
// composite (eight_bit false) or writes "tarnu" and starts welgrun (true).
// Returns when the menu should come back (welgrun could not be started, or
// the input ended).
void composite_dialogue(int16_t red, int16_t green, int16_t blue, bool eight_bit);
