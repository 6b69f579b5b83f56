// The serial digitizer tablet: a puck with buttons on an 8250 UART, driven
// by polled port input and output at 9600 baud, 8 data bits, odd parity,
// 1 stop bit.
//
// The computer sends single command bytes: 00h; 'a', answered by one
// report; '@', 'b' and a resolution letter, after which the tablet sends
// reports while it tracks; 't' and 'w' of the self-test, 'w' answered by a
// status byte. A report is five bytes: byte 0 has bit 7 set and the button
// code in bits 0-2; bytes 1-2 and 3-4 hold X and Y, 7 bits a byte, low
// part first (14-bit raw counts).
//
// The active area is taken as 18 x 12 inches and mapped onto the 640 x 480
// screen with a moving cross-hair.
#pragma once

#include <cstdint>

// The UART base in use (defined with the editor's run state).
extern int16_t tablet_port;

// Candidate UART bases, tried in this order.
constexpr int tablet_base_count = 6;
extern const uint16_t tablet_bases[tablet_base_count];

// Polls of the line status before a byte transfer gives up.
constexpr int serial_polls = 1999;

// One decoded report: buttons 0-7, or FFh when no report arrived (X, Y 0).
struct tablet_report {
    uint8_t buttons;
    int16_t x;
    int16_t y;
};
constexpr uint8_t no_report = 0xFF;

// The latest report read by probe_tablet and the pick routines.
extern tablet_report last_report;

// Counts per inch of a resolution letter (d e g h j f i q l n p); 0 for any
// other letter, which every routine taking a letter refuses.
float counts_per_inch(char letter);

// How the tablet's 18 x 12 inches map to the 640 x 480 screen.
enum class tablet_fit {
    pick,   // tablet_pick: the middle of the tablet fills the screen
    round,  // tablet_pick_round, tablet_digitize: the whole tablet fits
    plain,  // tablet_pick_plain, tablet_pick_xy
    draw,   // tablet_draw: the whole tablet fits (larger ratio, no +1)
};

struct tablet_mapping {
    int16_t w;    // divisor (shrink) or factor (enlarge)
    bool shrink;  // the tablet counts more than the screen shows
    int16_t offset_x;
    int16_t offset_y;
};

// The mapping for counts per inch r; false when r is 0.
bool tablet_map_for(float r, tablet_fit fit, tablet_mapping& m);
// A raw position on the screen, clamped to 0..639 and 0..479.
void tablet_to_screen(const tablet_mapping& m, int16_t x, int16_t y, int16_t* sx, int16_t* sy);

// ---------------------------------------------------------------- bytes and reports

// The received byte (0-255), or -1 on time-out.
int16_t serial_get();
// Writes the byte and returns it, or returns 0 without writing on time-out.
int16_t serial_put(uint8_t byte);
// Line control 80h, divisor 000Ch (9600 baud), line control 0Bh, interrupt
// enable 00h, modem control 0Bh.
void setup_uart();
// The next report: hunts at most 100 bytes for one with bit 7 set.
tablet_report read_report();

// 1 when a tablet answers on tablet_port, else 0.
int16_t probe_tablet();
// Tries every candidate base. None answers: a message, a key, another
// message and the end of the program with status 1. Mode 0 or 1: sends 00h
// and returns 1. Mode 2 or more: says which port and ends with status 1.
// The two-argument form also stores the base in *port.
int16_t find_tablet(int16_t mode);
int16_t find_tablet(int16_t mode, int16_t* port);

// ---------------------------------------------------------------- pointing

// Tracks the puck with a cross-hair and a plus marker (half length 5) in
// the colour until a button is pressed and released: returns its code 1-7,
// with (*x, *y) the screen position of the last report before the release
// and (*raw_x, *raw_y) the latest raw counts. -1 on the Esc key (the screen
// position stays as last set, -1 before any press) or a refused letter.
int16_t tablet_pick(int16_t* x, int16_t* y, char letter, int16_t* raw_x, int16_t* raw_y, int16_t colour);
// Variants: the whole tablet fits the screen, cross-hair on page 3.
int16_t tablet_pick_round(int16_t* x, int16_t* y, char letter, int16_t* raw_x, int16_t* raw_y, int16_t colour);
// No plus marker, cross-hair on page 3.
int16_t tablet_pick_plain(int16_t* x, int16_t* y, char letter, int16_t* raw_x, int16_t* raw_y);
// As tablet_pick_plain, the screen position only.
int16_t tablet_pick_xy(int16_t* x, int16_t* y, char letter);

// Free-hand figures: button 1 adds a vertex, 2 closes the figure, 4 starts
// a new one. 1 on Esc, -1 for a refused letter.
int16_t tablet_draw(int16_t colour, char letter);
// Records raw counts into <base>.xyc under line numbers until Esc: 1; -1 for
// a refused letter or a file that cannot be written whole (any earlier file
// of the name is then as it was).
int16_t tablet_digitize(const char* base, int16_t colour, char letter);
// The tablet's self-test: 1 when it passes, else 0 (also when Esc is
// pressed while it waits for the cursor to come into proximity).
int16_t tablet_self_test();
// tablet_port from up to four lower-case hexadecimal digits: 1, or 0 with a
// message for any other text.
int16_t parse_port_hex(const char* text);
