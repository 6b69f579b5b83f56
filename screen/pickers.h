// Framed text-mode lists from which the user picks one row: a mouse picker
// and a keyboard picker with type-ahead search behind pick_list, and a
// keyboard picker with the caller's colours. All of them show the rows of
// list_lines, whatever list the caller passes; the coloured picker can be
// given rows of its own instead (colour_picker_options).
//
// Geometry: the frame runs from column x to x + width - 1 and from row y to
// the bottom row B; it holds height - 2 list rows, or count rows (the frame
// shrinking to count + 2 rows) when there are fewer. Row B + 1 is the typing
// row, B + 2 the help row.
#pragma once

#include <cstdint>

constexpr int list_capacity = 200;  // rows of list_lines
constexpr int list_width = 40;      // bytes of a row, its NUL included

extern char list_lines[list_capacity][list_width];

// Each returns the index of the chosen row and copies it into out (at most
// list_width bytes with its NUL), or -1 with out empty when the user cancels,
// the list is empty, it has more rows than list_lines, or the frame has no
// room for a row (height below 3, width below 3). The start row is
// last_choice, held within the list. `lines` is not read.
int16_t pick_list(int16_t x, int16_t y, int16_t width, int16_t height, const char* lines, int16_t count, char* out);
int16_t pick_list_mouse(int16_t x, int16_t y, int16_t width, int16_t height, const char* lines, int16_t count,
                        char* out);
int16_t pick_list_keys(int16_t x, int16_t y, int16_t width, int16_t height, const char* lines, int16_t count,
                       char* out);
// The keyboard picker starting at row 0, with the caller's attributes and
// exit_attribute for the cleared area at the end.
int16_t pick_list_colours(int16_t x, int16_t y, int16_t width, int16_t height, const char* lines, int16_t count,
                          char* out, int16_t list_attribute, int16_t highlight_attribute, int16_t frame_attribute,
                          int16_t help_attribute, int16_t exit_attribute);

// What a caller may change in the coloured keyboard picker beyond its
// attributes. The defaults give pick_list_colours above.
struct colour_picker_options {
    // The rows shown and searched, count of them, instead of list_lines (a
    // null row shows empty); out then gets the row cut to list_width bytes
    // with its NUL. list_lines is neither read nor written.
    const char* const* rows = nullptr;
    // On opening, clear only columns x + 1 to x + width - 2 (not x to
    // x + width - 1); the frame is drawn over its own columns.
    bool clear_inside_only = false;
    // Attribute the typing row is cleared to; below 0: the list attribute.
    int16_t typing_row_attribute = -1;
};
int16_t pick_list_colours(int16_t x, int16_t y, int16_t width, int16_t height, const char* lines, int16_t count,
                          char* out, int16_t list_attribute, int16_t highlight_attribute, int16_t frame_attribute,
                          int16_t help_attribute, int16_t exit_attribute, const colour_picker_options& options);
