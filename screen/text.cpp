// Graphics text with the bitmap font, and the pop-up menus' scratch files.
#include <cmath>
#include <cstdio>
#include <limits>

#include "pc/binio.h"
#include "pc/vpc.h"
#include "screen/draw.h"
#include "screen/text.h"

// Draws text from the bitmap font level, upwards or at an angle, and keeps two scratch streams.
// The three drawing routines look up each character with glyph, test its bits with set and pass
// the lit ones to plot, which clips them. init_graph_files loads the font, then has
// reset_graph_files open the streams held in these two globals.
std::FILE* save_file_1 = nullptr;
std::FILE* save_file_2 = nullptr;

namespace {

constexpr double degree = 0.01745329251;
constexpr int glyph_advance = 15;

// The glyph of a character, or null for codes outside the table (128-255).
const uint16_t* glyph(const uint16_t* font, char ch)
{
    // The signed cast makes codes 128-255 negative whether or not plain char is signed: 200
    // becomes -56 and gets no glyph.
    const int code = static_cast<signed char>(ch);
    if (code < 0) return nullptr;
    return font + font_rows * code;
}

inline bool set(uint16_t row_word, int k) { return (row_word >> (9 - k)) & 1; }

inline void plot(int32_t x, int32_t y, int16_t colour)
{
    // Checked while still 32 bits wide; narrowed first, a position of 65536 would wrap to 0 and
    // show.
    if (x >= 0 && x < screen_width && y >= 0 && y < screen_height) plot_pixel(0, int16_t(x), int16_t(y), colour);
}

// Truncation towards zero of a pen position, kept inside the 32-bit range.
inline int32_t trunc_position(double v)
{
    // NaN fails this test too. The value returned is negative, so plot drops the point.
    if (!(v > -1e9 && v < 1e9)) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// Static because a stream goes on using its setvbuf buffer until it is closed; two open files
// cannot share one.
char stream_buffer_1[512];
char stream_buffer_2[512];

std::FILE* create_save_file(std::FILE*& f, const char* name, char* buffer)
{
    if (f) vpc::dos_fclose(f);
    f = vpc::dos_fopen(name, "w+b");
    if (f) std::setvbuf(f, buffer, _IOFBF, 512);
    return f;
}

}  // namespace

void graph_text(int16_t colour, int16_t x, int16_t y, const char* text, int16_t d, const uint16_t* font)
{
    if (!text || !font) return;
    if (d < 1) d = 1;
    int32_t pen = x;
    // With d = 2 the pen moves 7; with d above 15 it stands still and the characters land on each
    // other.
    for (const char* p = text; *p; ++p, pen += glyph_advance / d) {
        if (pen >= screen_width) break;  // every later glyph lies further right
        const uint16_t* g = glyph(font, *p);
        if (!g) continue;
        // Shrinking skips rows but folds columns together: with d = 2, rows 0, 2 up to 24 become 0
        // to 12, while columns 0 and 1 both fall on 0.
        for (int r = 0; r < font_rows; r += d)
            for (int k = 0; k < 10; ++k)
                if (set(g[r], k)) plot(pen + k / d, int32_t(y) + r / d, colour);
    }
}

void graph_text_vertical(int16_t colour, int16_t x, int16_t y, const char* text, int16_t d, const uint16_t* font)
{
    if (!text || !font) return;
    if (d < 1) d = 1;
    int32_t pen = y;
    for (const char* p = text; *p; ++p, pen += -glyph_advance / d) {
        if (pen < 0) break;  // every later glyph lies further up
        const uint16_t* g = glyph(font, *p);
        if (!g) continue;
        for (int r = 0; r < font_rows; r += d)
            for (int k = 0; k < 10; ++k)
                if (set(g[r], k)) plot(int32_t(x) + r / d, pen - k / d, colour);
    }
}

void graph_text_rotated(int16_t colour, int16_t x, int16_t y, const char* text, int16_t d, const uint16_t* font,
                        double angle)
{
    if (!text || !font) return;
    if (d < 1) d = 1;
    const double c = std::cos(angle * degree), s = std::sin(angle * degree);
    // The pen stays in floating point so that fractions add up: with d = 2 a level step is 7.5,
    // not 7.
    double px = x, py = y;
    for (const char* p = text; *p; ++p) {
        if (const uint16_t* g = glyph(font, *p)) {
            for (int r = 0; r < font_rows; ++r)
                for (int k = 0; k < 10; ++k)
                    if (set(g[r], k))
                        plot(trunc_position(px + (c * k + s * r) / d), trunc_position(py + (c * r - s * k) / d),
                             colour);
        }
        px += (c / d) * 15.0;
        py += (-15.0 / d) * s;
    }
}

namespace {

// font.hex into font[0..3199]; false (font left as it was) when the file is
// missing or short.
bool read_font_file(uint16_t* font)
{
    if (!font) return false;
    vpc::dos_file f("font.hex", "rb");
    if (!f) return false;
    unsigned char bytes[2 * font_words];
    const size_t got = std::fread(bytes, 1, sizeof bytes, f.get());
    f.close();
    if (got != sizeof bytes) return false;
    for (int i = 0; i < font_words; ++i) font[i] = binio::get_uint16(bytes + 2 * i);
    return true;
}

}  // namespace

int16_t init_graph_files(uint16_t* font)
{
    const bool font_ok = read_font_file(font);
    // The save files are created whatever became of the font.
    const bool files_ok = reset_graph_files() == 1;
    return font_ok && files_ok ? 1 : -1;
}

int16_t reset_graph_files()
{
    // Both calls run before their results are combined, so a failure of the first file does not
    // keep the second from being created.
    const bool ok1 = create_save_file(save_file_1, "image1.sav", stream_buffer_1) != nullptr;
    const bool ok2 = create_save_file(save_file_2, "image2.sav", stream_buffer_2) != nullptr;
    return ok1 && ok2 ? 1 : -1;
}
