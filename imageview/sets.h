// The image set menu: what can be done with an image set as a whole (quick
// colour, composites, scaling, showing every set image whole or as the same
// sub-area), the choice of the red, green and blue images, and a text-mode
// chooser over a list of strings.
#pragma once

#include <cstdint>
#include <cstdio>

// Runs the set menu on set images 0 to set_size - 1. -1 when set image 0
// has no size (nothing shown); 0 when the user leaves the menu.
int16_t image_set_menu();

// Fills list_lines with the set menu's rows for the display type and the
// size of set image 0; returns their count.
int16_t fill_set_menu_rows();

// Lets the user choose the red, green and blue images and confirm them:
// 1 confirmed (channels filled), 0 not confirmed, -1 Esc in a chooser.
// quick: the title row is cleared with attribute 7 instead of 3.
int16_t choose_channels(int16_t* channels, bool quick);

// Text-mode chooser over the strings of entries (the keyboard picker with
// the caller's colours). Returns the index chosen and copies the string
// into out (which holds name_field bytes), or -1 with out emptied.
int16_t choose_from_list(int16_t x, int16_t y, int16_t width, int16_t height, const char* const* entries, int16_t count,
                         char* out, int16_t list_attribute, int16_t highlight_attribute, int16_t frame_attribute,
                         int16_t help_attribute, int16_t exit_attribute);

// Shows set image k whole, reduced to fit, with its colour table: the
// result of plot_full_image, or -1 when the image has no size or its file
// cannot be opened.
int16_t display_set_image(int16_t k);

// Opens the data file of set image k into set_image_stream (closing the one
// held before): 1 when it opened, -1 when not.
int16_t open_set_image(int16_t k);
extern std::FILE* set_image_stream;

// Splits path at its last '\' and its last '.': dir gets everything up to
// and including the '\', name the rest up to the dot, ext what follows the
// dot. Each part holds name_field bytes (longer parts are cut). Returns the
// number of non-empty parts among name and ext.
int16_t split_path_parts(const char* path, char* dir, char* name, char* ext);

// The pause after each image of a scan: the slide show's wait.
void set_scan_pause();
