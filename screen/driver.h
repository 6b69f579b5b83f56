// Video driver: board detection, mode setting, palettes, and the six drawing
// entries with the bank switching of each super-VGA chipset.
//
// Positions at this level are (row, column), 16-bit signed. The entries do
// not clip (except the line, see gfx_line); callers keep their pixels on the
// screen or use the clipped layer of draw.h. Before the first graphics mode
// set the entries draw nothing and read 0.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------- records

// Geometry of the mode last set, as reported to the caller. rows is -1 for a
// request that no mode serves; columns and colours then carry no meaning.
struct mode_report {
    int16_t rows = 0;
    int16_t columns = 0;
    int16_t colours = 0;
};

// The driver's own copy of the current graphics mode's geometry: columns is
// the number of bytes in a 256-colour pixel row; rows and columns clip the line.
struct mode_dimensions {
    int16_t columns = 0;
    int16_t rows = 0;
    int16_t colours = 0;
};

// One colour of a palette, 8 bits a component (the DAC takes the top six).
struct rgb_colour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// 256 colours (768 bytes); the 16-colour modes use entries 0-15.
struct rgb_palette {
    rgb_colour colour[256];
};

// Targets of the driver entries and the bank state, chosen by the mode set.
using line_routine = void (*)(int16_t row1, int16_t col1, int16_t row2, int16_t col2, int16_t colour);
using put_buffer_routine = void (*)(int16_t row1, int16_t col1, int16_t row2, int16_t col2, const uint8_t* buf);
using get_buffer_routine = void (*)(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t* buf);
using put_pixel_routine = void (*)(int16_t row, int16_t col, int16_t colour);
using get_pixel_routine = void (*)(int16_t row, int16_t col, uint8_t* out);
using palette_routine = void (*)(const rgb_palette* palette);
using bank_routine = void (*)(int16_t bank);

struct driver_vectors {
    line_routine line;
    put_buffer_routine put_line_buffer;
    get_buffer_routine get_line_buffer;
    put_pixel_routine put_pixel;
    get_pixel_routine get_pixel;
    palette_routine set_palette;
    bank_routine write_bank;
    bank_routine read_bank;
    int16_t bank;              // the bank last selected
    int16_t row, col;          // position of the line walk
    uint8_t tseng_read_shift;  // 3 on an ET3000, 4 on an ET4000
};

// ---------------------------------------------------------------- chipsets

enum : uint8_t {
    chipset_none = 0,  // no name found in the ROM
    chipset_vga = 1,
    chipset_paradise = 2,  // Paradise and Western Digital
    chipset_tseng = 3,     // Tseng and the boards built on it
    chipset_ati = 5,
    chipset_trident = 6,
    chipset_everex = 8,
    chipset_unknown = 0xFF,  // before detect_video_board
};

// ---------------------------------------------------------------- globals

extern uint8_t chipset_id;               // FFh until detect_video_board runs
extern bool chipset_is_et4000;           // set by the Tseng probe
extern driver_vectors driver;            // the driver's switch board
extern mode_dimensions mode_dims;        // geometry of the current graphics mode
extern mode_report program_mode_report;  // the program's report, used by text_mode

// ---------------------------------------------------------------- board and mode

// Finds the chipset from the video ROM (C000:0000-00FF) and probes Tseng
// boards for ET4000; sets chipset_id and the Tseng read-bank shift. Returns 3.
int16_t detect_video_board();

// Request 0: text mode 3 (report untouched). 1-200: BIOS mode number.
// Above 200: 256-colour super-VGA mode by lines (400, 480, 800; 255 = the
// board's default). Returns rows, also stored in *report; -1 when no mode
// serves the request (mode_dims then keeps its previous values).
int16_t set_video_mode(int16_t request, mode_report* report);

// Text mode through set_video_mode(0, &program_mode_report).
void text_mode();

// Switches to text mode when a graphics mode is showing (a text mode stays,
// with what the console shows): the way out before a closing message.
void text_mode_for_message();

// ---------------------------------------------------------------- palettes

// Entry 6: loads the palette through the current mode's palette routine.
void gfx_set_palette(const rgb_palette* palette);
void palette_dac256(const rgb_palette* palette);  // 256-colour modes, DAC ports
void palette_vga16(const rgb_palette* palette);   // mode 12h, INT 10h AX=1010h
void palette_ega16(const rgb_palette* palette);   // mode 10h, INT 10h AX=1000h
// Loads DAC entry `index` from rgb[0..2] (each >> 2).
void set_dac_entry(const uint8_t* rgb, int16_t index);

// ---------------------------------------------------------------- entries

// Entry 1: the line in one colour. 256-colour modes clip each pixel to
// mode_dims; 16-colour modes clip each pixel to the 640-column frame of the
// mode's rows, so no line writes outside the screen.
void gfx_line(int16_t row1, int16_t col1, int16_t row2, int16_t col2, int16_t colour);
// Entries 2 and 3: the pixels of the line from or into buf[0..n], n being the
// number of steps (1 + max(|drow|, |dcol|) bytes). buf[0] is the left end
// (the second end given when the columns are equal). No clipping.
void gfx_put_line_buffer(int16_t row1, int16_t col1, int16_t row2, int16_t col2, const uint8_t* buf);
void gfx_get_line_buffer(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t* buf);
// Entries 4 and 5: one pixel, no clipping. get writes out[0]; the
// 256-colour routine also writes 0 to out[1] (out must hold 2 bytes).
void gfx_put_pixel(int16_t row, int16_t col, int16_t colour);
void gfx_get_pixel(int16_t row, int16_t col, uint8_t* out);

// The routines behind the entries.
void line_256(int16_t row1, int16_t col1, int16_t row2, int16_t col2, int16_t colour);
void put_line_buffer_256(int16_t row1, int16_t col1, int16_t row2, int16_t col2, const uint8_t* buf);
void get_line_buffer_256(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t* buf);
void put_pixel_256(int16_t row, int16_t col, int16_t colour);
void get_pixel_256(int16_t row, int16_t col, uint8_t* out);
void line_16(int16_t row1, int16_t col1, int16_t row2, int16_t col2, int16_t colour);
void put_line_buffer_16(int16_t row1, int16_t col1, int16_t row2, int16_t col2, const uint8_t* buf);
void get_line_buffer_16(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t* buf);
void put_pixel_16(int16_t row, int16_t col, int16_t colour);
void get_pixel_16(int16_t row, int16_t col, uint8_t* out);

// ---------------------------------------------------------------- banks

// Each selects the 64 KB bank of the A000h window and records it in driver.bank.
void bank_paradise(int16_t bank);
void bank_ati(int16_t bank);
void bank_tseng_write(int16_t bank);
void bank_tseng_read(int16_t bank);
void bank_trident_write(int16_t bank);
void bank_trident_read(int16_t bank);
void bank_everex(int16_t bank);
