// The bitmap font and graphics text.
//
// graph_font: 128 glyphs of 25 rows x 10 columns, one 16-bit word a row, bit 9
// the leftmost column; glyph c starts at word 25 * c. Rows 0-18 hold the body,
// rows 19-24 the descenders. Text is drawn through plot_pixel, so it is cut
// at the screen edges and the background is left alone. Codes 128-255 draw
// nothing (but still advance); a divisor below 1 is taken as 1.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int font_glyphs = 128;
constexpr int font_rows = 25;
constexpr int font_words = font_glyphs * font_rows;  // 3200 words, 6400 bytes

// The built-in font (font_words words).
extern const uint16_t* const graph_font;

// Left to right from the top-left corner (x, y); each character advances x by 15 / d.
void graph_text(int16_t colour, int16_t x, int16_t y, const char* text, int16_t d, const uint16_t* font);
// Reading upwards from (x, y); each character moves y by -15 / d.
void graph_text_vertical(int16_t colour, int16_t x, int16_t y, const char* text, int16_t d, const uint16_t* font);
// Along the angle in degrees.
void graph_text_rotated(int16_t colour, int16_t x, int16_t y, const char* text, int16_t d, const uint16_t* font,
                        double angle);

// Scratch files of the pop-up menus ("image1.sav", "image2.sav"), opened
// "w+b" with a 512-byte buffer each; null until created.
extern std::FILE* save_file_1;
extern std::FILE* save_file_2;

// Reads "font.hex" (6400 bytes, words low byte first) into font[0..3199]
// and creates both save files (also when the font could not be read).
// Returns 1; -1 when the font file is missing or short (font left as it
// was) or a save file cannot be created.
int16_t init_graph_files(uint16_t* font);
// Creates both save files again (truncating them). 1, or -1 on failure.
int16_t reset_graph_files();
