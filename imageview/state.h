// State of tarnu shared by its parts.
#pragma once

#include <cstdint>

#include "imageview/label.h"

// The image records and the slot that commands work on.
extern image_label image_labels[label_slot_count];
extern int16_t current_slot;

// 4 when the mouse driver answered at start, else 0.
extern int16_t mouse_found;
// Magnifying or reduction factor of the view last drawn; -1 when nothing is
// shown.
extern int16_t last_factor;

// tarnu's records back to their start values: the image records and the
// slot, the view, the values of the description read last and the search
// directories.
void reset_imageview_state();
