// Mouse services (INT 33h) and the pointer tools built on them.
//
// Positions reach the caller divided by mouse_divisor and are set multiplied
// by it; a divisor of 0 counts as 1. Services take the row before the column.
// The pointer report is four 16-bit values: right, left, row, column; a
// button is 1 when pressed (Enter counts as left, Esc as right).
#pragma once

#include <cstdint>

// Above 0: a mouse drives the pointer; 0: the keyboard alone; below 0: the
// pointer reader reports nothing.
extern int16_t mouse_present;
// Factor between mouse driver coordinates and the caller's.
extern uint16_t mouse_divisor;

// Function 0; mouse_divisor := divisor; returns the driver's AX (0 without a driver).
int16_t mouse_reset(uint16_t divisor);
void mouse_show();
void mouse_hide();

// Reads the pointer: a waiting key (or any key when mouse_present is 0,
// waiting for one) gives 13 for Enter (left := 1), 27 for Esc (right := 1),
// scan * 256 for an extended key, else its code, with row and column left
// alone; otherwise the mouse's buttons and position, and 0.
int32_t read_pointer(int16_t* right, int16_t* left, int16_t* row, int16_t* column);
void mouse_set_position(int16_t row, int16_t column);
void mouse_set_x_range(int16_t a, int16_t b);  // column held between a and b
void mouse_set_y_range(int16_t a, int16_t b);  // row held between a and b
// Functions 5 and 6 (button 0 left, 1 right): count since the last call and
// the position of the last press or release.
void mouse_press_info(int16_t button, int16_t* count, int16_t* row, int16_t* column);
void mouse_release_info(int16_t button, int16_t* count, int16_t* row, int16_t* column);

// Waits for a button and its release; every button seen is reported.
void wait_click(int16_t* right, int16_t* left);
// A cross follows the pointer until a button (wait 1: and its release);
// returns the pixel under the final position.
int16_t pick_point(int16_t* right, int16_t* left, int16_t* row, int16_t* column, int16_t wait);
// The pointer drags an xor outline; 1 when placed with the left button, 27
// when cancelled with the right one or Esc. save needs 2 * (w + h) bytes.
int16_t drag_box(int16_t* x, int16_t* y, int16_t* w, int16_t* h, int16_t* step, int16_t unused1, int16_t unused2,
                 uint8_t* save);
