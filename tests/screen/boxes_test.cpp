// Boxes, outlines, crosses, the keyboard cursor and symbols.
#include <vector>

#include "screen_helpers.h"

using namespace screen_test;

namespace {

// Empties the queue before pushing, so a key left unread by an earlier case can't reach the next
// one. Each pair is the ASCII code, then the scan code.
void keys(std::initializer_list<std::pair<uint8_t, uint8_t>> list)
{
    vpc::dev::key_clear();
    for (auto [ascii, scan] : list) vpc::dev::key_push(ascii, scan);
}

// An ASCII code of 0 marks a key without a character, such as PgDn, which is told apart by its
// scan code alone.
constexpr std::pair<uint8_t, uint8_t> enter{13, 0x1C}, esc{27, 0x01}, pgdn{0, 0x51};

}  // namespace

// Save and restore leave the screen exactly as it was, for boxes on, across
// and off every edge and wider than 640 pixels; only the on-screen part is filled.
TEST(boxes, save_and_restore_box_leave_the_screen_as_it_was)
{
    REQUIRE_CARD();
    struct box {
        int16_t x, y, w, h;
    };
    for (const auto& profile : {std::pair{board::et4000, int16_t(480)}, std::pair{board::vga, int16_t(0x12)}}) {
        start(profile.first, profile.second);
        const int colours = mode_dims.colours;
        fill_pattern(colours);
        const shown before;
        // The list covers clipping at each edge: 630,470 leaves 10 by 10 pixels visible, the 700
        // wide box hangs over both sides, and the one at -50,-50 ends at column -41, so nothing of
        // it shows.
        for (const box& b : {box{-5, -5, 20, 20}, box{630, 470, 20, 20}, box{-10, 100, 700, 3}, box{100, 100, 1, 1},
                             box{-50, -50, 10, 10}, box{200, 475, 30, 30}, box{0, 0, 640, 480}}) {
            // The buffer is sized for the whole box, including the part off the screen.
            std::vector<uint8_t> buf(size_t(b.w) * size_t(b.h), 0xEE);
            save_box(0, 5, buf.data(), b.x, b.y, b.w, b.h);
            const shown filled;
            for (int y = 0; y < filled.height; ++y)
                for (int x = 0; x < filled.width; ++x) {
                    const bool inside = x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
                    ASSERT_EQ(filled.at(x, y), inside ? 5 : before.at(x, y)) << x << "," << y;
                    // Saved pixels sit at their place in the unclipped box, row by row. For the
                    // box at -5,-5 of width 20, screen pixel 0,0 is byte 5 * 20 + 5 = 105.
                    if (inside) { ASSERT_EQ(buf[size_t(y - b.y) * size_t(b.w) + size_t(x - b.x)], before.at(x, y)); }
                }
            // The result is the full height, even for a box that lies partly or wholly off the
            // screen.
            EXPECT_EQ(restore_box(0, 0, buf.data(), b.x, b.y, b.w, b.h), b.h);
            ASSERT_TRUE(shown() == before) << b.x << "," << b.y << " " << b.w << "x" << b.h;
        }
    }
}

TEST(boxes, fill_box_and_draw_box)
{
    REQUIRE_CARD();
    start(board::et4000, 480);
    // With a null buffer the box is filled and nothing is saved. Columns 630-639 and rows 475-479
    // are on the screen, hence the 10 * 5 below.
    fill_box(0, 7, nullptr, 630, 475, 20, 20);
    fill_box(0, 8, nullptr, 5, 5, 0, 4);  // no width: nothing
    // The last two arguments are distances to the far edges, -2 + 4 = 2 and 10 + 2 = 12, whereas
    // the 20 given to fill_box is a count of pixels.
    draw_box(0, -2, 10, 9, 4, 2);         // columns -2 and 2, rows 10 and 12
    const shown s;
    int sevens = 0, eights = 0, nines = 0;
    // The exact totals also need a screen that holds none of these three indices after start.
    for (int i : s.index) sevens += i == 7, eights += i == 8, nines += i == 9;
    EXPECT_EQ(sevens, 10 * 5);
    EXPECT_EQ(eights, 0);
    EXPECT_EQ(nines, 3 + 3 + 1);  // column 2 rows 10-12, rows 10 and 12 columns 0-2 (shared corners once)
    EXPECT_EQ(s.at(2, 11), 9);
    EXPECT_EQ(s.at(0, 11), 0);
}

TEST(boxes, outline_order_and_restore)
{
    REQUIRE_CARD();
    start(board::et4000, 480);
    // Gives each pixel of a 16 by 16 patch its own value, so a saved byte names its source: 0x23
    // is row 2, column 3. gfx_put_pixel takes the row first, read_pixel the column first.
    for (int16_t y = 0; y < 16; ++y)
        for (int16_t x = 0; x < 16; ++x) gfx_put_pixel(y, x, int16_t(y * 16 + x));
    const shown before;
    struct row {
        int16_t x, y, w, h;
        std::vector<int> codes;  // y * 16 + x of each saved pixel
    };
    // The save order is the top row left to right, the right side downwards, the bottom row left
    // to right, then the left side. Corners are saved once, so 3 by 3 gives 8 bytes, and an
    // outline one pixel wide or high gives each pixel once.
    const row rows[] = {
        {1, 1, 3, 3, {0x11, 0x12, 0x13, 0x23, 0x31, 0x32, 0x33, 0x21}},
        {4, 2, 1, 4, {0x24, 0x34, 0x44, 0x54}},
        {2, 9, 3, 1, {0x92, 0x93, 0x94}},
        {7, 7, 1, 1, {0x77}},
    };
    for (const row& r : rows) {
        std::vector<uint8_t> save(16, 0);
        // The last argument is the threshold: a pixel above 0x50 is drawn in colour 1, others in
        // colour 2. In the 1 by 4 outline 0x44 turns to 2 and 0x54 to 1.
        draw_outline_contrast(0, r.x, r.y, r.w, r.h, save.data(), 1, 2, 0x50);
        for (size_t i = 0; i < r.codes.size(); ++i) {
            EXPECT_EQ(save[i], r.codes[i]) << i;
            EXPECT_EQ(read_pixel(0, int16_t(r.codes[i] % 16), int16_t(r.codes[i] / 16)), r.codes[i] > 0x50 ? 1 : 2);
        }
        restore_outline(0, r.x, r.y, r.w, r.h, save.data());
        EXPECT_TRUE(shown() == before);
    }
    std::vector<uint8_t> save(16, 0);
    // The two corners read back held 7 * 16 + 0 = 112 and 9 * 16 + 2 = 146, one on each side of
    // 127.
    draw_outline_xor(0, 0, 7, 3, 3, save.data());
    EXPECT_EQ(read_pixel(0, 0, 7), 243);  // 112 is below 127
    EXPECT_EQ(read_pixel(0, 2, 9), 3);    // 146
    restore_outline(0, 0, 7, 3, 3, save.data());
    EXPECT_TRUE(shown() == before);
}

// Outlines, crosses and symbols in a 16-colour mode never write outside the
// frame (an unclipped write would wrap onto the neighbouring row).
TEST(boxes, outlines_crosses_symbols_stay_inside_the_frame)
{
    REQUIRE_CARD();
    for (const auto& profile : {std::pair{board::vga, int16_t(0x12)}, std::pair{board::et4000, int16_t(480)}}) {
        start(profile.first, profile.second);
        fill_pattern(mode_dims.colours);
        const shown before;
        std::vector<uint8_t> save(200, 0);
        draw_outline_xor(0, -3, 10, 10, 5, save.data());
        const shown after;
        for (int y = 0; y < after.height; ++y)
            for (int x = 0; x < after.width; ++x) {
                // The outline spans columns -3 to 6, so its left side is off the screen and only
                // the top, bottom and right sides may change.
                const bool outline = x >= 0 && x <= 6 && y >= 10 && y <= 14 && (y == 10 || y == 14 || x == 6);
                if (!outline) { ASSERT_EQ(after.at(x, y), before.at(x, y)) << x << "," << y; }
            }
        // Takes the same position and size as the draw, since the buffer holds only pixel values
        // in outline order. The symbols below are compared with the same snapshot, so the outline
        // must be gone first.
        restore_outline(0, -3, 10, 10, 5, save.data());
        EXPECT_TRUE(shown() == before);

        plot_symbol(0, 3, 1, 100, 8, 4);
        plot_symbol(0, 0, 638, 200, 5, 4);
        plot_symbol(0, 5, 320, 478, 9, 4);
        const shown sym;
        for (int y = 0; y < sym.height; ++y)
            for (int x = 0; x < sym.width; ++x)
                if (sym.at(x, y) != before.at(x, y)) {
                    // Each area is the symbol's centre plus or minus its size: 1 + 8 = 9, 638 - 5
                    // = 633, 478 - 9 = 469.
                    const bool near = (x <= 9 && y >= 92 && y <= 108) || (x >= 633 && y >= 195 && y <= 205) ||
                                      (x >= 311 && x <= 329 && y >= 469);
                    ASSERT_TRUE(near) << x << "," << y;
                }
    }
}

TEST(boxes, cross_walk_and_colours)
{
    REQUIRE_CARD();
    start(board::et4000, 480);
    fill_pattern();
    const shown before;
    std::vector<uint8_t> save(40, 0);
    // Arms of 5 without the centre make 20 pixels. Three columns are off the left edge, so 7 + 10
    // = 17 are counted.
    EXPECT_EQ(draw_cross(0, 2, 100, 5, save.data()), 17);  // columns -3..-1 skipped
    EXPECT_EQ(read_pixel(0, 2, 100), before.at(2, 100));   // the centre is left alone
    erase_cross(0, 2, 100, 5, save.data());
    EXPECT_TRUE(shown() == before);
    // Only the moving coordinate is tested: a centre right of the screen keeps
    // the ten rows of its vertical arm (saved as 0) but writes nothing.
    EXPECT_EQ(draw_cross(0, 700, 100, 5, save.data()), 10);
    EXPECT_EQ(save[0], 0);
    EXPECT_TRUE(shown() == before);
    EXPECT_EQ(draw_cross(0, 320, -3, 5, save.data()), 3 + 10);  // rows 0-2, then the arm of row -3
    erase_cross(0, 320, -3, 5, save.data());
    EXPECT_TRUE(shown() == before);

    // The arm colour depends on the pixel beneath. With first argument 0 the split lies between
    // 128 and 129, with 3 between 64 and 65.
    gfx_put_pixel(49, 50, 129);
    gfx_put_pixel(51, 50, 128);
    gfx_put_pixel(50, 49, 0xC1);  // page 3: bit 7 cleared gives 65
    gfx_put_pixel(50, 51, 0xC0);  // 64
    draw_cross(0, 50, 50, 1, save.data());
    EXPECT_EQ(read_pixel(0, 50, 49), cross_colours[0]);
    EXPECT_EQ(read_pixel(0, 50, 51), cross_colours[1]);
    // Puts the values under the arms back, because the next cross picks its colours from them.
    erase_cross(0, 50, 50, 1, save.data());
    draw_cross(3, 50, 50, 1, save.data());
    EXPECT_EQ(read_pixel(0, 49, 50), cross_colours[0]);
    EXPECT_EQ(read_pixel(0, 51, 50), cross_colours[1]);
    erase_cross(3, 50, 50, 1, save.data());

    EXPECT_EQ(plot_symbol(0, 7, 10, 10, 3, 1), 0);
    EXPECT_EQ(plot_symbol(0, -1, 10, 10, 3, 1), 0);
}

TEST(boxes, symbol_octagon_corners)
{
    REQUIRE_CARD();
    start(board::et4000, 480);
    EXPECT_EQ(plot_symbol(0, 3, 100, 100, 5, 6), 7);
    // corners at offsets +-2 and +-5
    for (auto [dx, dy] : {std::pair{-2, -5}, {2, -5}, {5, -2}, {5, 2}, {2, 5}, {-2, 5}, {-5, 2}, {-5, -2}})
        EXPECT_EQ(read_pixel(0, int16_t(100 + dx), int16_t(100 + dy)), 6) << dx << "," << dy;
    EXPECT_EQ(read_pixel(0, 100, 100), 0);
}

TEST(boxes, cursor_key_steps_and_moves)
{
    REQUIRE_CARD();
    start(board::et4000, 480);
    struct row {
        std::pair<uint8_t, uint8_t> key;
        int16_t x, y, step;
        int16_t result, x_after, y_after, step_after;
    };
    // '+' doubles the step unless that goes too far (200 is taken, 320 is not), and '-' halves it
    // in whole numbers, 5 to 2, but not below 1. Moves return 0, F1 returns its scan code 59, and
    // a character key returns its character.
    const row rows[] = {
        {{'+', 0x0D}, 10, 10, 100, '+', 10, 10, 200}, {{'+', 0x0D}, 10, 10, 160, '+', 10, 10, 160},
        {{'-', 0x0C}, 10, 10, 5, '-', 10, 10, 2},     {{'-', 0x0C}, 10, 10, 1, '-', 10, 10, 1},
        {pgdn, 639, 479, 5, 0, 639, 479, 5},          {{0, 0x47}, 10, 10, 4, 0, 6, 6, 4},    // Home
        {{0, 0x49}, 10, 10, 4, 0, 14, 6, 4},          {{0, 0x4B}, 2, 10, 4, 0, 0, 10, 4},    // Left, held at 0
        {{0, 0x3B}, 10, 10, 4, 59, 10, 10, 4},        {{0, 0x52}, 10, 10, 4, 0, 10, 10, 4},  // F1; Ins: no move
        {{'q', 0x10}, 10, 10, 4, 'q', 10, 10, 4},
    };
    for (const row& r : rows) {
        keys({r.key});
        ASSERT_TRUE(vpc::dev::key_pending());
        int16_t x = r.x, y = r.y, step = r.step;
        EXPECT_EQ(cursor_key(nullptr, &x, &y, &step, 0), r.result);
        EXPECT_EQ(x, r.x_after);
        EXPECT_EQ(y, r.y_after);
        EXPECT_EQ(step, r.step_after);
    }
}

TEST(boxes, move_box_keeps_the_box_inside_and_restores)
{
    REQUIRE_CARD();
    start(board::et4000, 480);
    fill_pattern();
    const shown before;
    std::vector<uint8_t> save(4000, 0);
    int16_t x = 560, y = 10, w = 100, h = 50, step = 8;
    keys({{'a', 0x1E}, {'x', 0x2D}, {'c', 0x2E}, {'x', 0x2D}, {'x', 0x2D}, enter});
    // The result is the ASCII code of the key that ended the loop, here Enter.
    EXPECT_EQ(move_box(&x, &y, &w, &h, &step, 640, 480, 1, save.data(), 1, 2, 100), 13);
    // At its widest the box must start at 532 to end at the right edge. It stays there after
    // shrinking, although 640 - 92 = 548 would fit too.
    EXPECT_EQ(x, 640 - 108);  // pushed left while 108 wide, never pulled back
    EXPECT_EQ(w, 92);         // +8, then the sign changes: -8, -8
    EXPECT_TRUE(shown() == before);

    x = 560, w = 100;
    keys({{'a', 0x1E}, esc});
    move_box(&x, &y, &w, &h, &step, 640, 480, 0, save.data(), 1, 2, 100);
    // 560 + 100 overshoots the 640 columns by 20, so x comes back as 540 even when Esc ends the
    // loop.
    EXPECT_EQ(x, 540);

    x = 10, y = 10, w = 20, h = 20;
    keys({{'w', 0x11}, {'h', 0x23}, {'S', 0x1F}});
    // Both sizes grow by the step of 8, so the sign change made in the first run does not carry
    // over. 'S' ends this loop and is returned.
    EXPECT_EQ(move_box_xor(&x, &y, &w, &h, &step, 300, 1, save.data()), 'S');
    EXPECT_EQ(w, 28);
    EXPECT_EQ(h, 28);
    EXPECT_TRUE(shown() == before);
}
