// The editor's command loop, legends, prompt field, pointer input, zoom box
// and zoom stack, and the live latitude/longitude read-out. The entries are
// declared in editor.h; this header adds what the tests reach.
#pragma once

#include <cstdint>

#include "lineedit/editor.h"

// The legend texts of a mode (1 to 7): line 1 and line 2.
const char* menu_line(int16_t mode, int16_t line);

// Top row of the menu area and the height of one band of it.
int16_t menu_top();
int16_t menu_band();

// One key of the main prompt: an extended key (0 and its scan code) gives 0,
// so that no scan code is taken as a command letter.
int16_t read_command_key();

// The zoom box's size factor and step of the last zoom_box call (for tests).
extern float zoom_factor_last;
extern int16_t zoom_step_last;
