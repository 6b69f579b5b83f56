// Scaling of an image set: the stretch of each set image's 8-bit values onto
// 0 to 255 (min, mid, max and an inversion), its 256-entry stretch table,
// the histograms and percentiles that give the values, the interactive
// editors over half-size previews, and the scaling menu.
#pragma once

#include <cstdint>

#include "imageview/label.h"
#include "screen/driver.h"

// Stretch table of each set image, indexed by an 8-bit sample: 0 to 255.
// (scale_params and negative_flag, the values it is built from, belong to
// the description reader's program-wide values, label.h.)
extern int16_t stretch_table[label_slot_count][256];

// The palette that the previews, quick colour and the grey rescale load
// instead of the image's own.
extern rgb_palette scratch_palette;

// Entries 0 to 15 of scratch_palette on the preview screen.
extern const rgb_colour preview_colours[16];

// Histograms of the three channels of the last gathering (0 red, 1 green,
// 2 blue): counts per 8-bit value and the sample total.
extern float channel_histogram[3][256];
extern float channel_total[3];

// Rebuilds stretch_table[k] from scale_params[k] and negative_flag[k]. When
// mid - min < 2 or max - mid < 2 the table stays as it is.
void build_stretch_lut(int16_t k);

// Counts the 8-bit values of the three channel images (set image indices):
// kind "full" reads their data files (16-bit samples by their high byte, as
// they are shown), "sub" their display files (case does not matter). 1, or -1 with a message (a file that cannot be
// found, an empty name; any other kind, without one).
int16_t gather_histograms(const char* kind, const int16_t* channels);

// Sets min, mid and max of each channel image to the first value whose
// cumulative fraction reaches percentiles[0], [1], [2]; -1 for one never
// reached (or a channel without samples).
void percentiles_to_scale(const float* percentiles, const int16_t* channels);

// Reads one key and applies it to the percentiles or the step; returns the
// key (the scan code of an extended key).
int edit_percentile_keys(float* percentiles, float* step);

// Reads one key and applies it to the active channel's stretch values or
// inversion, the active channel or the step; returns the key (the scan code
// of an extended key).
int edit_scale_keys(int16_t* active, const int16_t* channels, int16_t* step);

// Draws min, mid and max of the three channels at (x, y) on the graphics
// screen, the active one boxed.
void draw_scale_panel(int16_t x, int16_t y, const int16_t* channels, int16_t active);

// Draws set image k at half size from (x, y) in palette entries base + v / 4,
// with its name in `colour`; -1 when its file cannot be opened.
int16_t show_channel_preview(int16_t k, int16_t x, int16_t y, int16_t base, int16_t colour);

// Prints the scaling table of the three images on the console, and the
// percentile table when flag is 1.
void print_scale_table(int16_t red, int16_t green, int16_t blue, const float* percentiles, int16_t flag);

// The scaling menu for three set images: 1 when the user leaves it (also
// with Esc), -1 when a histogram cannot be gathered.
int16_t scale_set_menu(int16_t red, int16_t green, int16_t blue);
