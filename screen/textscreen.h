// Services of the 80 x 25 text screen on which the pickers and the file
// chooser run: frames, BIOS scrolling and clearing, the cursor, a string
// writer into text memory, the equipment word and the pickers' attributes.
//
// Positions are (column, row), column 0-79, row 0-24; an attribute is the
// BIOS attribute byte.
#pragma once

#include <cstdint>

constexpr int text_columns = 80;
constexpr int text_rows = 25;
constexpr int text_cells = text_columns * text_rows;  // one text page

// The BIOS equipment word (0040:0010) and memory size (0040:0013), decoded.
struct equipment_info {
    int16_t printers;        // bits 15-14
    int16_t bit13;           // 0 or 2000h
    int16_t game_port;       // 0 or 1000h
    int16_t serial_ports;    // bits 11-9
    int16_t bit8;            // 0 or 100h
    int16_t floppy_drives;   // bits 7-6, plus 1
    int16_t video_mode;      // bits 5-4 (3 = 80 x 25 monochrome)
    int16_t floppy_present;  // bit 0
    int16_t memory;          // kilobytes
};

// Attributes of the pickers; frame and title follow the host profile.
struct text_colour_table {
    int16_t title;      // 79 (white on red)
    int16_t frame;      // 113 (blue on grey)
    int16_t list;       // 112 (black on grey)
    int16_t highlight;  // 31 (white on blue)
    int16_t help;       // 71 (white on red)
    int16_t shadow;     // 7 (grey on black)
    int16_t typed;      // 12 (light red on black)
};

extern text_colour_table text_colours;
// Initial-video-mode bits of the equipment word; 0 until choose_file reads it.
extern int16_t text_screen_index;
// Segments of text memory by text_screen_index: B800h for 0-2, B000h for 3.
extern const uint16_t text_screens[4];
// Blanks written for a tab (5).
extern int16_t tab_width;

// Double-line frame (corners 201 187 200 188, sides 205 and 186), every
// frame cell in the attribute; the inside is left alone.
void text_box(int16_t left, int16_t right, int16_t top, int16_t bottom, int16_t attribute);
// INT 10h 06h / 07h: scrolls the window by `lines`, new rows blank in the attribute.
void text_scroll_up(int16_t lines, int16_t left, int16_t right, int16_t top, int16_t bottom, int16_t attribute);
void text_scroll_down(int16_t lines, int16_t left, int16_t right, int16_t top, int16_t bottom, int16_t attribute);
// INT 10h 02h on page 0.
void text_set_cursor(int16_t column, int16_t row);
void text_clear_window(int16_t left, int16_t right, int16_t top, int16_t bottom, int16_t attribute);
void text_clear_screen(int16_t attribute);
// Writes the text from (column, row) on into text memory, running on into
// the next rows and stopping at the end of the page. Codes of 32 and above
// are written (128-255 skipped when the host profile says so), a tab writes
// tab_width blanks, other codes are skipped. max_length 0: the whole text;
// else at most that many cells, each character counting one and a tab
// tab_width (a tab is written whole).
void text_put_string(int16_t column, int16_t row, int16_t max_length, int16_t attribute, const char* text);
// Fills info and returns the initial-video-mode bits.
int16_t read_equipment(equipment_info* info);
// foreground & 8 when mono is 1, else foreground + 16 * background; + 128 with blink.
int16_t text_attribute(int16_t foreground, int16_t background, int16_t mono, int16_t blink);
