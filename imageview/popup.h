// Pop-up menus over the graphics screen and the screen-rectangle save of
// tarnu, both kept in the program's shared row buffer.
#pragma once

#include <cstdint>

// The program's shared row buffer: saved screen rectangles, the read-outs'
// text-entry save areas and the zoom box outline. What one user leaves in it
// lasts only until the next user writes it.
constexpr int32_t row_buffer_size = 32768;
extern uint8_t row_buffer[row_buffer_size];

// Buffer that mouse_menu takes for the screen under it (bytes).
constexpr int32_t mouse_menu_buffer_size = 30720;

// Copies rows y..y+h-1, columns x..x+w-1 into row_buffer, row i at byte
// i * w. Only the on-screen part is read. A rectangle of more than
// row_buffer_size bytes (or empty) is not saved: 1 when saved, else -1.
int16_t save_rect(int16_t x, int16_t y, int16_t w, int16_t h);
// Writes the rectangle saved last back (same place and width); the
// on-screen part only. 1, or -1 for a rectangle that save_rect refuses.
int16_t restore_rect(int16_t x, int16_t y, int16_t w, int16_t h);

// Geometry of a pop-up menu of n items whose longest is `longest`
// characters, at text divisor d, placed at (x, y).
struct menu_layout {
    int16_t d = 2;        // text divisor
    int16_t item_h = 15;  // hr = 30 / d
    int16_t item_w = 0;   // wi = (longest + 1) * 15 / d
    int16_t x = 0;        // left column, moved left to end before the right edge
    int16_t y = 0;
    int16_t n = 0;
    int32_t bytes() const { return int32_t(item_w + 1) * (int32_t(item_h) * n + 1); }
};
menu_layout layout_menu(int16_t longest, int16_t n, int16_t x, int16_t y, int16_t d);

// Vertical menu of n texts at (x, y): the mouse drives it when
// mouse_present is above 0, else the keyboard. Up and Down move, Enter or
// the left button chooses the highlighted item, Esc or the right button the
// last one, a key equal to an item's first character (case-sensitive) that
// item. The screen under it is saved in a buffer of its own; the text
// shrinks (divisor up to 4) until it fits. Returns the index chosen, or -1
// when every text is empty (nothing drawn). Leaves the mouse divisor at 4
// and the pointer free over the whole screen.
int16_t mouse_menu(const char* const* items, int16_t n, int16_t x, int16_t y, int16_t initial, int16_t background,
                   int16_t text_colour, int16_t highlight, const uint16_t* font);
// The same menu with the keyboard only, its screen saved in row_buffer (the
// text shrinks until it fits there). -1 when every text is empty or the
// menu fits row_buffer at no divisor up to 4 (nothing drawn).
int16_t key_menu(const char* const* items, int16_t n, int16_t x, int16_t y, int16_t initial, int16_t background,
                 int16_t text_colour, int16_t highlight, const uint16_t* font);
