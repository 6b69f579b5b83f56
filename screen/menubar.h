// The pull-down menu bar: up to eight titles across the top 16 pixel rows of
// the graphics screen, each with up to ten sub-items in a drop-down; driven
// by the mouse or the arrow keys (Enter for the left button, Esc for the
// right). Everything it draws over is put back before it returns.
#pragma once

#include <cstdint>

constexpr int menu_max_items = 8;
constexpr int menu_max_subitems = 10;

struct menu_subitem {
    const char* label;
    uint8_t code;     // returned when chosen
    uint8_t enabled;  // above 0: selectable, drawn in the normal colour
};

struct menu_item {
    const char* title;  // a table ends at a title beginning with '*', 0 or 128-255
    uint8_t code;       // returned when an item without sub-items is chosen
    uint8_t enabled;
    int16_t count;  // sub-items, 0-10
    menu_subitem sub[menu_max_subitems];
};

// Shows the bar and returns the code chosen, or 27 when the user cancels, the
// table is empty, an item has a sub-item count outside 0-10, or the screen
// cannot hold the bar and its drop-downs. row and column: in, where the
// pointer starts; out, where it was at the end (pixels). At the end
// mouse_divisor := divisor and, with a mouse, the ranges become x_min..x_max
// and y_min..y_max and the pointer goes to (exit_row, exit_column).
// cross 1: a cursor cross follows the pointer; wait 1: a menu ended by the
// mouse waits until the button that ended it has been released.
uint8_t menu_bar(const menu_item* table, int16_t bar_colour, int16_t normal_colour, int16_t highlight_colour,
                 int16_t disabled_colour, int16_t x_min, int16_t x_max, int16_t y_min, int16_t y_max, int16_t exit_row,
                 int16_t exit_column, int16_t* row, int16_t* column, int16_t divisor, int16_t cross, int16_t wait);
