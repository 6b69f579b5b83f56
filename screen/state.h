// The screen library's program-wide records as a whole.
#pragma once

// Back to their start values: the library's own host profile (and with it the
// pickers' frame and title), the text screen in use, the pointer's presence
// and divisor, and the file chooser's last choice and pattern.
void reset_screen_state();
