// Display set-up: the graphics mode of the chosen display type, the screen
// size, the colour count and the extension of that type's display files.
#pragma once

#include <cstdint>

// 'X' (640 x 480 x 256, default), 'Y' (640 x 400 x 256), 'V' (BIOS 12h,
// 640 x 480 x 16), 'S' (BIOS 13h, 320 x 200 x 256), 'E' (BIOS 10h,
// 640 x 350 x 16). setup_display may change X to Y.
extern char display_type;
// Extension of the display files of the type, with its dot (".xmg").
extern char display_ext[5];
extern int16_t colour_count;  // 256 or 16
extern int16_t text_divisor;  // 2, or 3 in display type S

// Sets the mode of display_type and records its size; 1. A mode that cannot
// be set ends the program ("Could not boot video board").
int16_t setup_display();

// The same set-up with the outcome returned instead of ending the program:
// 1, or -1 when no mode could be set (the screen is then in text mode).
int16_t try_setup_display();
