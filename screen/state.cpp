// The screen library's records back to their start values.
#include "screen/state.h"

#include "screen/chooser.h"
#include "screen/host_profile.h"
#include "screen/mouse.h"
#include "screen/textscreen.h"

void reset_screen_state()
{
    set_host_profile(default_host_profile);
    text_screen_index = 0;
    mouse_present = 0;
    mouse_divisor = 1;
    last_choice = 0;
    last_pattern[0] = 0;
}
