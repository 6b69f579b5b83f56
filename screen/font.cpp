// The built-in font: 128 glyphs of 25 rows x 10 columns, drawn below as
// pictures ('#' = set) and packed into one 16-bit word a row at compile time.
// Capitals and digits fill rows 0-18; rows 19-24 hold descenders. Strokes are
// two pixels wide and start on even columns, so that at half size (every
// other row, neighbouring columns merged) each stroke stays one pixel wide.
#include <array>

#include "screen/text.h"

namespace {

struct glyph_art {
    int code;
    const char* rows;  // up to 25 rows of 10 characters, the rest blank
};

// clang-format off
constexpr glyph_art art[] = {
{'A',
 "....##...."
 "...####..."
 "..##..##.."
 ".##....##."
 "##......##"
 "##......##"
 "##......##"
 "##......##"
 "##......##"
 "##########"
 "##########"
 "##......##"
 "##......##"
 "##......##"
 "##......##"
 "##......##"
 "##......##"
 "##......##"
 "##......##"},
{'g',
 ".........."
 ".........."
 ".........."
 ".........."
 ".........."
 ".........."
 ".........."
 ".........."
 "...###..##"
 ".######.##"
 "##....####"
 "##......##"
 "##......##"
 "##......##"
 "##......##"
 "##......##"
 "###...####"
 ".######.##"
 "...###..##"
 "........##"
 "........##"
 "##......##"
 ".##....##."
 "..######.."
 "...####..."},
{96,
 ".........."
 "..#####..."
 ".#######.."
 "###...###."
 "##.....##."
 "##.....##."
 "##.....##."
 "###...###."
 ".#######.."
 "..#####..."},
};
// clang-format on

constexpr int length(const char* s)
{
    int n = 0;
    while (s[n]) ++n;
    return n;
}

constexpr std::array<uint16_t, font_words> build()
{
    std::array<uint16_t, font_words> words{};
    for (const glyph_art& g : art) {
        const int n = length(g.rows);
        if (n % 10 != 0 || n > 250 || g.code < 0 || g.code >= font_glyphs) throw "bad glyph picture";
        for (int r = 0; r < n / 10; ++r) {
            uint16_t w = 0;
            for (int k = 0; k < 10; ++k) {
                const char c = g.rows[r * 10 + k];
                if (c != '#' && c != '.') throw "bad glyph picture";
                if (c == '#') w = uint16_t(w | (1 << (9 - k)));
            }
            words[size_t(g.code * font_rows + r)] = w;
        }
    }
    return words;
}

constexpr std::array<uint16_t, font_words> font_table = build();

}  // namespace

const uint16_t* const graph_font = font_table.data();
