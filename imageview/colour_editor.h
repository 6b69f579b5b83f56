// The colour table editor of the shown image: a tone editor (per-channel
// gains, saturation and brightness), a stretch of the three components, a
// reset, the change of the single colour under a cursor, and the save of the
// table into the description's colour table file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "imageview/palette_type.h"

// Runs the editor on image_labels[current_slot] while the image stays on the
// screen: 1 when left with "exit color", 0 after "save new table" wrote the
// file or was declined (the display is then set up again). A file that
// cannot be written is named and the editor goes on with the edits; the
// 16-colour display types do not save (a notice says so).
int16_t edit_lut();

// Parameters of the tone editor.
struct tone_params {
    float gain_r = 1.0f, gain_g = 1.0f, gain_b = 1.0f;  // 0.0 to 1.0
    float saturation = 1.0f;                            // 0.0 to 2.0
    float brightness = 1.0f;                            // 0.0 or more
};

// Every entry of `out` recomputed from the same entry of `in` by the tone
// parameters.
void tone_table(const rgb_palette& in, rgb_palette& out, const tone_params& t);

// Stretches each component of every entry over 0..255 by the range of that
// component among the entries that are neither black nor white; a component
// with no range stays as it is.
void stretch_rgb(rgb_palette& p);

// Writes entries 0..count-1 of p as "%3d %3d %3d %3d\n" lines to f (no
// header). False when a write fails.
bool write_colour_table(std::FILE* f, const rgb_palette& p, int count);
