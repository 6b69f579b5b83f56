// The shown view of an image: display of an image file or its display file
// reduced to fit the screen, the zoom box, zoomed drawing and the view's
// latitude/longitude extent.
//
// Raw image file: optional leading bytes (header_bytes of any content, or
// with row_col_header 1 two little-endian int16, lines then samples, that
// replace the description's size), then image_lines lines of line_samples
// samples, 1 byte each or 2 bytes little-endian (shown by the high byte).
//
// Display file (display_ext): int16 rows, int16 columns, then rows x
// columns palette indices as shown, row after row from the top. Its name is
// the image name cut at the last '.' of its file part, with display_ext; it
// is found and created through the search directories. It is drawn only
// when it is at least as new as the image (and, in the 16-colour types, as
// the colour table), and it is never written over a file the program reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct image_label;

// The view on the screen. The factor f of a view maps a view pixel to image
// pixels: f >= 1 shows every f-th sample of every f-th line, f <= 0 repeats
// each sample and line 2 - f times. The image position of view pixel (x, y)
// is pan_x * reduction + x * f for f > 0 and pan_x * reduction + x / (2 - f)
// for f <= 0 (lines likewise with pan_y). The factor of the view drawn last
// is last_factor (imageview/state.h).
struct view_state {
    int16_t reduction = 1;  // integer reduction of the full view
    int16_t pan_x = 0;      // top-left of the zoomed part, pixels of the full view
    int16_t pan_y = 0;
    int16_t zoom_step = 16;   // step of the zoom box arrows (8 in display type S)
    int16_t view_factor = 1;  // zoom factor of the view
    int16_t view_lines = 0;   // lines and samples of the image part as shown
    int16_t view_samples = 0;
};
extern view_state view;

// Latitude/longitude extent of the shown view, degrees.
struct view_limits {
    float max_lon = 360;
    float max_lat = 360;
    float min_lon = -360;
    float min_lat = -360;
};
extern view_limits view_extent;

// The open image stream of the shown image, with the factor and slot of its
// last zoomed drawing (for redraws).
struct image_stream {
    std::FILE* fp = nullptr;
    int16_t factor = 1;
    int16_t slot = 0;
};
extern image_stream image_fp;

// The zoom box outline is dark over pixels above this value.
constexpr int16_t outline_threshold = 32;
// Bytes of the stream buffer of an image file.
constexpr int image_stream_buffer = 32768;

// Shows image_labels[slot]: opens its image, sets the display up, draws the
// whole image reduced to fit (from its display file when there is one) with
// its colour table, then runs the zoom box and draws the chosen part. 1 when
// shown (also after Esc in a drawing); -1 when the image file cannot be
// opened, no size is known, the header's size is below 1, the samples are
// neither 8 nor 16 bits. The image
// stays open in image_fp until the next display_image.
int16_t display_image(int16_t slot);

// Opens the image file of a description through the search directories,
// with buffer as its stream buffer when given, past its header (a size
// header's lines and samples go into the label). Null when the file cannot
// be read or its header is short or gives no size; why then says so.
std::FILE* open_image(image_label& label, char* buffer, size_t buffer_size, std::string* why);

// Sets the view to the whole image reduced to fit the screen: the
// reduction (also the label's) and the view's lines and samples. Returns the
// reduction.
int16_t fit_full_view(image_label& label);

// Smallest integer reduction g with samples / g <= screen_width and
// lines / g <= screen_height.
int16_t full_view_reduction(int16_t lines, int16_t samples);

// Name of the display file of an image for the current display type.
std::string display_file_name(const char* image_pointer);

// Draws the full view at reduction g: the display file when a usable one
// exists (its size must be the image's at g), else the image from fp (and
// then, when g > 1, writes the display file). 0 when drawn, -1 when the
// image ends early (or g is refused), -2 after Esc. Without a display file
// and without fp the program ends ("In plot_full_image() fp = (null)").
int16_t plot_full_image(std::FILE* fp, int16_t g, int16_t slot);

// Draws the part of the image at (pan_x, pan_y) at factor f over the
// screen. 1 when drawn, -1 when the image ends early, -2 after Esc.
int16_t plot_zoom_image(std::FILE* fp, int16_t f, int16_t slot);

// Lowest zoom factor: one image sample, repeated 2 - f times, still fits on
// the screen (2 - the smaller of its width and height).
int16_t lowest_zoom_factor();

// The zoom box: moves a box over the full view with the keypad ('+', '-'
// change the step, 'l' and 's' the factor, 's' not below
// lowest_zoom_factor) until 'S', 'x', Enter (or an extended key of those
// codes) or Esc; returns that key (27 for Esc). x, y are pan_x, pan_y; f is
// the factor in and out; w, h receive the box size.
int16_t select_zoom_box(int16_t* x, int16_t* y, int16_t* w, int16_t* h, int16_t* step, int16_t* f);

// Draws the shown view again from the open image: the full view (from its
// display file or the image), else the zoomed part. Nothing when no image is
// open.
void redraw_view();

// Back from a detour through text mode (a message, a question): the display
// set up again with the current slot's colour table as it was (and the
// interface colours taken from it), and the view drawn again.
void show_view_again();

// Sets view_extent from the border of the screen through the description's
// georeference (-360 to 360 when there is none).
void find_view_limits();
