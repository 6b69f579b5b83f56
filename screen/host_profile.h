// What differs between the programs that host the screen library: one record
// that each host defines and sets once at start (set_host_profile), read by
// the dialogs, the menu bar, the text screen and the pickers.
#pragma once

#include <cstdint>

struct host_profile {
    const char* name;
    int16_t frame_attribute;  // frame of the keyboard and mouse pickers
    int16_t title_attribute;  // title row of the file chooser
    bool skip_high_codes;     // the text string writer skips codes 128-255
    bool pointer_reads_keys;  // the pointer reader takes waiting keys
    bool menu_keys;           // the menu bar moves by the arrow keys
    // The host's display type letter; 'S' (320 x 200) makes the menu bar
    // draw its text with divisor 4. Null: none.
    const char* display_type;
    // Called with 'G' after the file chooser of the text entry has set the
    // 640 x 480 256-colour mode: must load the host's palette. Null: nothing.
    void (*set_palette)(uint8_t command);
};

// The library's own profile, in force until a host sets its own: frame 113,
// title 79, codes 128-255 skipped, keys read by the pointer and the menu bar.
extern const host_profile default_host_profile;

// The profile in force.
extern host_profile host;

// Makes the profile current and sets the picker attributes of text_colours
// that depend on it.
void set_host_profile(const host_profile& profile);
