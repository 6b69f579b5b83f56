// Graphics text: positions, divisors, clipping, the font's layout, and the
// font and save files.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "pc/frontend.h"
#include "screen_helpers.h"
#include "tests/support/scratch_drive.h"

using namespace screen_test;

namespace {

struct extent {
    int x0 = 10000, y0 = 10000, x1 = -1, y1 = -1, count = 0;
};

extent set_pixels(const shown& s, int colour)
{
    extent e;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.at(x, y) == colour) {
                e.x0 = std::min(e.x0, x), e.y0 = std::min(e.y0, y);
                e.x1 = std::max(e.x1, x), e.y1 = std::max(e.y1, y);
                ++e.count;
            }
    return e;
}

using pixel_set = std::set<std::pair<int, int>>;

pixel_set pixels_of(const shown& s, int colour)
{
    pixel_set p;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.at(x, y) == colour) p.insert({x, y});
    return p;
}

bool font_bit(char c, int r, int k) { return (graph_font[font_rows * c + r] >> (9 - k)) & 1; }

// Where text along an angle must land on a 640 x 480 screen: each set bit
// (column k, row r) at the pen plus ((c k + s r) / d, (c r - s k) / d),
// truncated, the pen moving 15 / d along the angle after each character.
pixel_set rotated_pixels(int x, int y, const char* text, int d, double angle)
{
    const double c = std::cos(angle * 0.01745329251), s = std::sin(angle * 0.01745329251);
    pixel_set p;
    double px = x, py = y;
    for (; *text; ++text) {
        for (int r = 0; r < font_rows; ++r)
            for (int k = 0; k < 10; ++k) {
                if (!font_bit(*text, r, k)) continue;
                const double sx = std::trunc(px + (c * k + s * r) / d), sy = std::trunc(py + (c * r - s * k) / d);
                if (sx >= 0 && sx < 640 && sy >= 0 && sy < 480) p.insert({int(sx), int(sy)});
            }
        px += (c / d) * 15.0;
        py += (-15.0 / d) * s;
    }
    return p;
}

int glyph_bits(char c)
{
    int n = 0;
    for (int r = 0; r < font_rows; ++r)
        for (int k = 0; k < 10; ++k) n += (graph_font[font_rows * c + r] >> k) & 1;
    return n;
}

}  // namespace

TEST(text, font_layout)
{
    const uint16_t A[] = {0x030, 0x078, 0x0CC, 0x186, 0x201 | 0x102, 0x303, 0x303, 0x303, 0x303, 0x3FF, 0x3FF};
    EXPECT_EQ(graph_font[font_rows * 'A' + 0], A[0]);
    EXPECT_EQ(graph_font[font_rows * 'A' + 3], A[3]);
    EXPECT_EQ(graph_font[font_rows * 'A' + 9], A[9]);
    EXPECT_EQ(graph_font[font_rows * 'g' + 8], 0x073);
    EXPECT_EQ(graph_font[font_rows * 'g' + 24], 0x078);
    EXPECT_EQ(graph_font[font_rows * 96 + 1], 0x0F8);
    for (int c = 0; c < font_glyphs; ++c) {
        const bool blank = c <= 32 || c == 127 || c == '@' || c == '_';
        if (blank) {
            EXPECT_EQ(glyph_bits(char(c)), 0) << c;
        } else {
            EXPECT_GT(glyph_bits(char(c)), 0) << c;
        }
        for (int r = 0; r < font_rows; ++r) EXPECT_EQ(graph_font[font_rows * c + r] & 0xFC00, 0) << c;
    }
    // Capitals and digits stand on row 18 and leave the descender rows empty.
    for (const char* p = "ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789"; *p; ++p) {
        EXPECT_NE(graph_font[font_rows * *p + 18], 0) << *p;
        for (int r = 19; r < font_rows; ++r) EXPECT_EQ(graph_font[font_rows * *p + r], 0) << *p << " row " << r;
    }
    for (const char* p = "gjpqy"; *p; ++p) EXPECT_NE(graph_font[font_rows * *p + 22], 0) << *p;
}

TEST(text, positions_divisors_and_clipping)
{
    REQUIRE_CARD();
    start(board::et4000, 480);
    graph_text(50, 10, 20, "A", 2, graph_font);
    extent a = set_pixels(shown(), 50);
    EXPECT_EQ(a.x0, 10);
    EXPECT_EQ(a.x1, 14);
    EXPECT_EQ(a.y0, 20);
    EXPECT_EQ(a.y1, 29);
    graph_text(51, 10, 20, "AB", 2, graph_font);
    EXPECT_EQ(set_pixels(shown(), 51).x0, 10);
    // "B" of "AB" starts at x = 17: the same picture as the two drawn apart.
    fill_box(0, 0, nullptr, 0, 0, 640, 480);
    graph_text(52, 10, 40, "A", 2, graph_font);
    graph_text(52, 17, 40, "B", 2, graph_font);
    const shown apart;
    fill_box(0, 0, nullptr, 0, 0, 640, 480);
    graph_text(52, 10, 40, "AB", 2, graph_font);
    EXPECT_TRUE(shown() == apart);
    fill_box(0, 0, nullptr, 0, 0, 640, 480);
    graph_text(54, 100, 100, "g", 1, graph_font);
    const extent g = set_pixels(shown(), 54);
    EXPECT_EQ(g.y0, 108);
    EXPECT_EQ(g.y1, 124);

    // Cut at the right edge: nothing beyond column 639 and nothing wraps.
    fill_box(0, 0, nullptr, 0, 0, 640, 480);
    graph_text(55, 635, 200, "MW", 1, graph_font);
    const extent cut = set_pixels(shown(), 55);
    EXPECT_EQ(cut.x0, 635);
    EXPECT_EQ(cut.x1, 639);
    EXPECT_EQ(cut.y0, 200);
    graph_text(56, -4, -6, "H", 1, graph_font);  // top-left corner
    EXPECT_EQ(set_pixels(shown(), 56).x0, 0);

    // The at sign draws nothing but advances; codes above 127 likewise; a
    // divisor of 0 counts as 1.
    fill_box(0, 0, nullptr, 0, 0, 640, 480);
    graph_text(57, 300, 300,
               "@\x80"
               "A",
               3, graph_font);
    const extent at = set_pixels(shown(), 57);
    EXPECT_EQ(at.x0, 300 + 2 * 5);
    graph_text(58, 300, 350, "A", 0, graph_font);
    EXPECT_EQ(set_pixels(shown(), 58).x1, 309);
}

TEST(text, vertical_and_rotated_text_agree_with_graph_text)
{
    REQUIRE_CARD();
    start(board::et4000, 480);
    graph_text(60, 100, 100, "Ag", 1, graph_font);
    graph_text_rotated(61, 100, 100, "Ag", 1, graph_font, 0.0);
    EXPECT_EQ(set_pixels(shown(), 60).count, 0);  // every pixel redrawn by the rotated text
    fill_box(0, 0, nullptr, 0, 0, 640, 480);
    graph_text_vertical(62, 200, 300, "Ag", 2, graph_font);
    const extent v = set_pixels(shown(), 62);
    EXPECT_EQ(v.x0, 200);
    EXPECT_LE(v.y1, 300);
    EXPECT_GE(v.y0, 300 - 7 - 4);
    // An absurd angle still draws by the rule, nowhere else.
    fill_box(0, 0, nullptr, 0, 0, 640, 480);
    graph_text_rotated(63, 200, 300, "Ag", 2, graph_font, 1e300);
    const pixel_set want = rotated_pixels(200, 300, "Ag", 2, 1e300);
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(pixels_of(shown(), 63), want);
}

TEST(text, init_graph_files_checks_its_opens)
{
    test_support::drive_layout layout;
    layout.enter = true;
    layout.prefix = "screen_text";
    auto drive = std::make_unique<test_support::scratch_drive>(layout);
    const auto dir = drive->root;  // C: and the working directory
    std::vector<uint16_t> font(font_words, 0x1234);
    EXPECT_EQ(init_graph_files(font.data()), -1);  // no font.hex
    EXPECT_EQ(font[0], 0x1234);
    EXPECT_TRUE(std::filesystem::exists(dir / "image1.sav"));  // created all the same
    EXPECT_TRUE(std::filesystem::exists(dir / "image2.sav"));
    {
        std::ofstream short_file(dir / "font.hex", std::ios::binary);
        short_file << "abc";
    }
    EXPECT_EQ(init_graph_files(font.data()), -1);
    EXPECT_EQ(font[0], 0x1234);
    {
        std::ofstream f(dir / "font.hex", std::ios::binary);
        for (int i = 0; i < font_words; ++i) f.put(char(graph_font[i] & 0xFF)).put(char(graph_font[i] >> 8));
    }
    const int16_t result = init_graph_files(font.data());
    drive.reset();
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(std::equal(font.begin(), font.end(), graph_font));
    EXPECT_NE(save_file_1, nullptr);
    EXPECT_NE(save_file_2, nullptr);
}

// A sheet of every glyph at full and half size and a few captions: each
// glyph's cell holds the font's set bits and nothing else (at half size
// every second row, two columns to a pixel), and the sheet written as PNG
// files into a scratch directory reads back as shown.
TEST(text, sample_sheet)
{
    REQUIRE_CARD();
    start(board::et4000, 480);
    char line[17] = {};
    for (int c = 32; c < 128; c += 16) {
        for (int i = 0; i < 16; ++i) line[i] = char(c + i);
        graph_text(255, 10, int16_t(10 + (c - 32) / 16 * 30), line, 1, graph_font);
        graph_text(255, 300, int16_t(10 + (c - 32) / 16 * 15), line, 2, graph_font);
    }
    const shown glyphs;
    for (int c = 32; c < 128; ++c) {
        const int x = 10 + (c % 16) * 15, y = 10 + (c - 32) / 16 * 30;    // full size: 15 x 30 cells
        const int hx = 300 + (c % 16) * 7, hy = 10 + (c - 32) / 16 * 15;  // half size: 7 x 15 cells
        for (int r = 0; r < 30; ++r)
            for (int k = 0; k < 15; ++k)
                ASSERT_EQ(glyphs.at(x + k, y + r) == 255, r < font_rows && k < 10 && font_bit(char(c), r, k))
                    << "glyph " << c << " row " << r << " column " << k;
        for (int r = 0; r < 15; ++r)
            for (int k = 0; k < 7; ++k) {
                const bool set = 2 * r < font_rows && k < 5 &&
                                 (font_bit(char(c), 2 * r, 2 * k) || font_bit(char(c), 2 * r, 2 * k + 1));
                ASSERT_EQ(glyphs.at(hx + k, hy + r) == 255, set)
                    << "half-size glyph " << c << " row " << r << " column " << k;
            }
    }

    rgb_palette p;
    for (auto& c : p.colour) c = {255, 255, 255};
    p.colour[0] = {0, 0, 0};
    p.colour[1] = {46, 46, 46};
    p.colour[2] = {0, 199, 199};
    gfx_set_palette(&p);
    fill_box(0, 1, nullptr, 0, 200, 640, 16);
    graph_text(2, 4, 202, "File  Zoom  Palette  Info  Histogram  Quit", 2, graph_font);
    graph_text(255, 10, 230, "Enter file name: C:\\IMAGES\\coast_01.lbl", 2, graph_font);
    graph_text(255, 10, 250, "x=123 y=456  lat 45.25` lon -63.50`  (96%)", 2, graph_font);
    graph_text(255, 10, 270, "The quick brown fox jumps over the lazy dog.", 1, graph_font);
    graph_text(255, 10, 300, "Pack my box with five dozen liquor jugs! 0123456789", 2, graph_font);
    graph_text(255, 10, 320, "Hit any key to continue; [a-z] {A-Z} <#$%&*+/=?^|~>", 2, graph_font);
    graph_text(255, 10, 340, "small text at divisor 3: Menu Quit Zoom 1:4", 3, graph_font);
    vpc::dev::screen_image img;
    vpc::dev::video_render(img);
    // The half-size lines three times enlarged.
    vpc::dev::screen_image zoom;
    zoom.width = 3 * 420;
    zoom.height = 3 * 140;
    zoom.rgb.resize(size_t(zoom.width) * size_t(zoom.height) * 3);
    for (int y = 0; y < zoom.height; ++y)
        for (int x = 0; x < zoom.width; ++x)
            for (int k = 0; k < 3; ++k)
                zoom.rgb[(size_t(y) * size_t(zoom.width) + size_t(x)) * 3 + size_t(k)] =
                    img.rgb[(size_t(200 + y / 3) * size_t(img.width) + size_t(x / 3)) * 3 + size_t(k)];

    const test_support::scratch_dir dir("font_sheet");
    for (const auto& [name, picture] : {std::pair{"font_sheet.png", &img}, std::pair{"font_zoom.png", &zoom}}) {
        const std::string path = (dir / name).string();
        std::string err;
        EXPECT_TRUE(vpc::fe::png_write(path, *picture, err)) << err;
        vpc::dev::screen_image back;
        EXPECT_TRUE(vpc::fe::png_read(path, back, err)) << err;
        EXPECT_EQ(back.width, picture->width) << name;
        EXPECT_EQ(back.height, picture->height) << name;
        EXPECT_TRUE(back.rgb == picture->rgb) << name;
    }
}
