// The command loop on one shown image: the pull-down menu bar, the caption,
// the histogram of screen areas and the Targa screen dump.
//
// Screen dump ("tarnu%d.tga", little-endian): an 18-byte header (no
// identification field, no colour map, type 2 uncompressed true colour,
// origin 0, 0, the screen's width and height, 32 bits a pixel, descriptor 0)
// then the screen rows from the bottom row up, each pixel blue, green, red
// of the current slot's palette entry, then 0.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "screen/menubar.h"

// The menu bar of the loop (ended by the "*" entry); the description reader
// updates its enabled flags after each description.
extern menu_item menu_bar_table[];

// Values that the loop keeps from one command to the next.
struct command_loop_values {
    int16_t cursor_x = 0;  // pixel read-out cursor
    int16_t cursor_y = 0;
    int16_t step = 16;    // cursor and box step
    int16_t graph_x = 0;  // histogram graph box
    int16_t graph_y = 0;
    int16_t graph_w = 0;
    int16_t graph_h = 0;
    int16_t area_x = 0;  // histogram area box
    int16_t area_y = 0;
    int16_t area_w = 0;
    int16_t area_h = 0;
};

// The loop values at the start of an image of `slot` on the current screen
// (screen_width, screen_height, text_divisor).
command_loop_values start_loop_values(int16_t slot);

// Shows the image of the slot and runs the menu bar until Quit: -1 when the
// image cannot be shown, 0 when the colour table editor ends the loop, 1
// after Quit. The caller switches to text mode afterwards.
int16_t image_command_loop(int16_t slot);

// Draws the slot's caption at the right and bottom edges of the screen;
// nothing without caption lines or with a caption size below 1.
void draw_caption(int16_t slot);

// The first name "tarnu%d.tga" that opens through no search directory;
// empty when every number up to the limit is taken.
std::string next_dump_name();

// Writes the screen as a 32-bit Targa file to the open stream, bottom row
// first, colours from the current slot's palette. False when a write fails.
bool write_screen_targa(std::FILE* f);

// The screen dump command: writes next_dump_name() through the search
// directories, in place only once written whole. A file that cannot be
// created or written is said in text mode; after a key the image comes back.
void screen_dump();

// The histogram command: the graph box placed and sized by the user, then
// areas drawn as histograms into it until Esc.
void histogram_command(int16_t slot, command_loop_values& v);
