/*
 * Holds state the display code shares; one call resets it, except mouse_found, which keeps its
 * value.
 */
#include "imageview/state.h"

#include "imageview/search_dirs.h"
#include "imageview/view.h"

image_label image_labels[label_slot_count];
int16_t current_slot = 0;
int16_t mouse_found = 0;
int16_t last_factor = -1;

void reset_imageview_state()
{
    for (image_label& l : image_labels) l = image_label{};
    current_slot = 0;
    // Equals no reduction (these start at 1), so display_image draws the full view again.
    last_factor = -1;
    view = view_state{};
    reset_description_values();
    // images_read clamps 0 to 1, so slot 0 still counts.
    set_size = 0;
    vector_set_table = vector_set_record{};
    for (int k = 0; k < label_slot_count; ++k) {
        scale_params[k] = scale_param{};
        negative_flag[k] = 0;
    }
    reset_search_dirs();
}
