// Clipped drawing over the driver entries: pixels, spans, lines, boxes,
// outlines, crosses, the keyboard cursor and marker symbols.
//
// Positions are (x = column, y = row), origin top left. A pixel is on the
// screen when 0 <= x < screen_width and 0 <= y < screen_height. Pages are
// 0-3: pages 0-2 address the one screen; page 3 selects the page-3 rules and,
// for fill_holes and clear_page only, a mark plane of the library's own.
// Save buffers belong to the caller.
#pragma once

#include <cstdint>

#include "screen/driver.h"

// ---------------------------------------------------------------- globals

// Screen size in pixels that every clipped routine tests against; the host
// stores the mode report's columns and rows here after each mode set.
extern int16_t screen_width;
extern int16_t screen_height;

// Cross colours on bright [0] and on dark [1] pixels (16, 255).
extern int16_t cross_colours[2];
// Half-length of a plus drawn inside every cross when above 0 (0).
extern int16_t cross_plus;

// ---------------------------------------------------------------- pixels, spans, lines

// 1 after drawing; -1 when page is outside 0-3, colour outside 0-255 or the
// pixel is off the screen.
int16_t plot_pixel(int16_t page, int16_t x, int16_t y, int16_t colour);
// The pixel (0-255, 0-15 in 16-colour modes); 0 off the screen.
uint8_t read_pixel(int16_t page, int16_t x, int16_t y);
// Writes buf[0..x1-x0] to row y from x0; 1, or -1 without drawing when any
// part of the span is off the screen or x0 > x1.
int16_t write_span(int16_t page, int16_t x0, int16_t x1, int16_t y, const uint8_t* buf);
// Reads row y, x0..x1 into buf[0..x1-x0] when wholly on the screen; else
// leaves buf alone.
void read_span(int16_t page, int16_t x0, int16_t x1, int16_t y, uint8_t* buf);
// gfx_line from (y0, x) to (y1, x).
void vertical_line(int16_t page, int16_t x, int16_t y0, int16_t y1, int16_t colour);
void swap_ints(int16_t* a, int16_t* b);

// Midpoint lines through plot_pixel. The save variants save each on-screen
// pixel before drawing it and return the number saved (the buffer needs
// 1 + max(|dx|, |dy|) bytes at most); erase_line, given the same ends in the
// same order, puts them back.
void draw_line(int16_t page, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t colour);
int16_t draw_line_save(int16_t page, int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t* save, int16_t colour);
// Colour of each pixel: its old value when above 128, else 225.
int16_t draw_line_save_contrast(int16_t page, int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t* save);
void erase_line(int16_t page, int16_t x0, int16_t y0, int16_t x1, int16_t y1, const uint8_t* save);

// A pen of one colour for many pixels and lines drawn in a row, as by
// plot_pixel and draw_line in the same order, that leaves out every pixel it
// has drawn already (the pixel holds its colour still, so the screen is the
// same). Nothing else may draw while a pen is in use. lift() draws the last
// pixel again when it was left out, so that the video state and the count
// of memory writes since the last non-empty lift move as the plain calls
// would leave them; call it where the program may look at the screen or the
// keyboard. The destructor lifts the pen.
class screen_pen {
public:
    screen_pen(int16_t page, int16_t colour);
    ~screen_pen();
    screen_pen(const screen_pen&) = delete;
    screen_pen& operator=(const screen_pen&) = delete;
    void pixel(int16_t x, int16_t y);
    void line(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
    // For each of n points (x, y pairs in xy): its pixel, then the line to it
    // from the point before; from the first point only when `before` (x, y)
    // is given.
    void polyline(const int16_t* xy, int32_t n, const int16_t* before = nullptr);
    void lift();

private:
    uint32_t number_ = 0;  // 0: the pen draws nothing
    int32_t width_ = 0, height_ = 0;
    int16_t colour_;
    int16_t last_x_ = 0, last_y_ = 0;
    bool last_left_out_ = false;
};

// Dashed line (patterns 0-6); a 0 in the pattern draws colour 0. Clipped.
void dash_line(int16_t page, int16_t dash, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t colour);
// From point `from` on, each pixel becomes colour_b where below threshold,
// else colour_a.
void contrast_line(int16_t page, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t colour_a, int16_t colour_b,
                   int16_t threshold, int16_t from);

// Fills zero pixels of the rectangle that have at least n non-zero
// neighbours with their mean (n 0: read from the console); marks go to the
// library's page-3 plane. Returns the number filled.
int32_t fill_holes(int16_t page, int16_t n, int16_t x0, int16_t x1, int16_t y0, int16_t y1);
// Pages 0-2: fills the screen with the colour; page 3: the library's mark
// plane. -1 for a page outside 0-3, else 1.
int16_t clear_page(int16_t page, int16_t colour);

// ---------------------------------------------------------------- boxes and outlines

// Box saves hold w bytes for each of h rows. Only the part of the box that is
// on the screen is read, filled and restored; the bytes of off-screen pixels
// keep their place in the buffer (so it always needs w * h bytes) but are
// neither read nor written back.
void save_box(int16_t page, int16_t colour, uint8_t* buf, int16_t x, int16_t y, int16_t w, int16_t h);
int16_t restore_box(int16_t page, int16_t unused, const uint8_t* buf, int16_t x, int16_t y, int16_t w,
                    int16_t h);  // returns h
// One gfx_line a row, columns x..x+w-1, rows y..y+h-1.
void fill_box(int16_t page, int16_t colour, const uint8_t* unused, int16_t x, int16_t y, int16_t w, int16_t h);
// Outline from (x, y) to (x + w, y + h) inclusive, clipped.
void draw_box(int16_t page, int16_t x, int16_t y, int16_t colour, int16_t w, int16_t h);
// Plus of half-length `half` around (x, y), the centre left alone, clipped.
void draw_plus(int16_t page, int16_t x, int16_t y, int16_t colour, int16_t half);

// Outline of columns x..x+w-1, rows y..y+h-1: top row, right column, bottom
// row, left column. The save holds one byte per outline pixel (2w + 2h - 4
// for a box of at least 2 x 2); off-screen pixels keep their slot but are
// never written.
void restore_outline(int16_t page, int16_t x, int16_t y, int16_t w, int16_t h, const uint8_t* save);
void draw_outline_contrast(int16_t page, int16_t x, int16_t y, int16_t w, int16_t h, uint8_t* save,
                           int16_t colour_above, int16_t colour_else, int16_t threshold);
// Colour 243 where the pixel is below 127, else 3.
void draw_outline_xor(int16_t page, int16_t x, int16_t y, int16_t w, int16_t h, uint8_t* save);

// Cursor cross of the given arm: the vertical arm, then the horizontal one,
// the centre skipped, and rows (columns) off the screen skipped on the
// vertical (horizontal) arm; a pixel whose other coordinate is off the
// screen is saved as 0 and never written. The save needs 4 * arm bytes.
// Returns the number of pixels saved.
int16_t draw_cross(int16_t page, int16_t x, int16_t y, int16_t arm, uint8_t* save);
int16_t draw_cross_contrast(int16_t page, int16_t x, int16_t y, int16_t arm, uint8_t* save, int16_t colour_a,
                            int16_t colour_b, int16_t threshold);
void erase_cross(int16_t page, int16_t x, int16_t y, int16_t arm, const uint8_t* save);

// ---------------------------------------------------------------- keyboard cursor and boxes

// Reads one key: arrows and keypad corners move (*x, *y) by *step within the
// screen and give 0; F1 gives 59; other keys are returned ("+" doubles and
// "-" halves the step first).
int16_t cursor_key(const void* unused, int16_t* x, int16_t* y, int16_t* step, int16_t flag);
// Moves (and with resize 1 resizes) a contrast outline until Enter or Esc;
// returns that key. save needs 2 * (max_w + max_h) bytes.
int16_t move_box(int16_t* x, int16_t* y, int16_t* w, int16_t* h, int16_t* step, int16_t max_w, int16_t max_h,
                 int16_t resize, uint8_t* save, int16_t colour_above, int16_t colour_else, int16_t threshold);
// The same with the xor outline; ends on "S", Enter or Esc and returns it.
int16_t move_box_xor(int16_t* x, int16_t* y, int16_t* w, int16_t* h, int16_t* step, int16_t max, int16_t resize,
                     uint8_t* save);
// Moves a cross of arm 5 with cursor_key until "S".
void move_cross(int16_t x, int16_t y);

// Marker symbols 0-6 (square, diamond, triangle, octagon, plus outline,
// star, inverted triangle) through gfx_line; returns 7, or 0 for a symbol
// outside 0-6.
int16_t plot_symbol(int16_t page, int16_t symbol, int16_t x, int16_t y, int16_t size, int16_t colour);
