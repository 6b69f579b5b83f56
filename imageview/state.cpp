#include "imageview/state.h"

image_label image_labels[label_slot_count];
int16_t current_slot = 0;
int16_t mouse_found = 0;
int16_t last_factor = -1;
