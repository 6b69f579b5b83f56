// Palette commands and colour table files (.pal).
//
// A colour table file is text: an optional header of words ended by the word
// "end" among its first 50 words, then 256 entries of four integers (entry
// number, red, green, blue), taken in file order; each component keeps its
// low byte.
#pragma once

#include <cstdint>
#include <cstdio>

#include "imageview/palette_type.h"

// The seven palette indices that the user interface draws with, each the
// entry of the loaded table nearest to a fixed colour.
struct ui_colour_set {
    int16_t black = 0;
    int16_t dark_grey = 0;
    int16_t mid_grey = 0;
    int16_t light_grey = 0;
    int16_t white = 0;
    int16_t red = 0;
    int16_t cyan = 0;
};
extern ui_colour_set ui_colours;

// The last command carried out: 'G', 'P', 'g', 'i' or 'r'.
extern char palette_kind;

// Loads the current slot's colour table by command and puts it into the
// hardware: 'P' reads the file `name` through the search directories, 'g'
// and 'G' the grey ramp ('g' also into the backup), 'i' the grey ramp with
// signal colours, 'r' the backup. 1 when loaded; -1 when 'P' cannot open
// the file (hardware palette unchanged). Also the screen library's host hook.
int16_t set_palette(char command, const char* name);

// The screen library's host hook (host_profile.set_palette): the command
// with the name of the file opened last through the search directories.
void palette_host_hook(uint8_t command);

// The grey ramp over entries 0 to colours - 1 (step 1 for 256 colours, 17
// for 16); the other entries are not touched.
void grey_ramp(rgb_palette& p, int16_t colours);

// Reads a colour table from an open file: skips a header ended by "end" when
// skip_header is set, then up to 256 entries into p in file order. Entries
// after the last complete one keep the grey value of their index. Returns
// the number of entries read.
int read_colour_table(std::FILE* f, rgb_palette& p, bool skip_header);

// Index of the entry of p[0..colours-1] nearest to (r, g, b); the lowest
// index wins a tie.
int16_t nearest_colour(const rgb_palette& p, int16_t colours, int r, int g, int b);
