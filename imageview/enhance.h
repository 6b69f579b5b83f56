// Enhancements of what the screen shows: the histogram of a screen area, the
// interactive grey rescale, the 3 x 3 smoothing and the relief shading. They
// read and write screen rows through the screen library; the screen keeps
// their result until the image is drawn again.
#pragma once

#include <cstdint>

#include "imageview/palette_type.h"

// Counts of the last area histogram, one per screen value.
extern int32_t histogram_counts[256];

// Counts the screen values of the area (rows ay+1..ay+ah-1, columns
// ax+1..ax+aw-2) that lie within the slot's data range and draws them as a
// bar graph with count and value ticks in the graph box (gx, gy, gw, gh),
// which the caller has filled and outlined. Bars and ticks are drawn in
// `colour`, the labels in the UI white.
void histogram_graph(int16_t ax, int16_t ay, int16_t aw, int16_t ah, int16_t gx, int16_t gy, int16_t gw, int16_t gh,
                     int16_t colour, int16_t slot);

// Count step of the graph's ticks for the largest count m.
int32_t histogram_count_step(int32_t m);

// Interactive min/mid/max grey stretch of the shown image through the
// colour table (number pad keys; '+' and '-' change the step) until Enter.
// Leaves scale_params[0] and stretch_table[0] changed and the stretched grey
// table loaded; the image's own colour table is not touched.
void rescale_grey();

// 3 x 3 mean of the whole screen over the values within the slot's data
// range; values outside it are kept and not used by their neighbours; the
// border rows and columns stay.
void smooth_image(int16_t slot);

// The smoothing of one row (columns 1..w-2 of `out`) from the rows above,
// at and below it, values outside lo..hi left out. Exposed for tests.
void smooth_row(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out, int w, int lo, int hi);

// Relief from the difference of horizontal neighbours times `contrast`,
// with a grey ramp over the data range loaded into the slot's
// backup_palette (and the hardware).
void shade_image(int16_t slot, int16_t contrast);

// The shade ramp: `palette` copied to `out`, entries lo/4..hi/4 set to the
// grey rising from black at lo. Exposed for tests.
void shade_ramp(const rgb_palette& palette, rgb_palette& out, int lo, int hi);
