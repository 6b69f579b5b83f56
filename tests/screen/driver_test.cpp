// Board detection, mode setting, the driver's walk and banks, 16-colour
// pixels, palettes, and the entries before any mode set.
#include <array>
#include <tuple>
#include <vector>

#include "screen_helpers.h"

using namespace screen_test;

namespace {

// The switch board as the program starts, before any mode set.
const driver_vectors initial_driver = driver;

}  // namespace

TEST(driver, entries_before_any_mode_set_draw_nothing_and_read_zero)
{
    const driver_vectors saved = driver;
    driver = initial_driver;
    uint8_t out[2] = {0x77, 0x66};
    gfx_get_pixel(10, 10, out);
    EXPECT_EQ(out[0], 0);
    std::array<uint8_t, 6> buf;
    buf.fill(0x55);
    gfx_get_line_buffer(0, 0, 0, 4, buf.data());
    EXPECT_EQ(buf, (std::array<uint8_t, 6>{0, 0, 0, 0, 0, 0x55}));
    gfx_put_pixel(1, 1, 5);
    gfx_line(0, 0, 100, 100, 3);
    gfx_put_line_buffer(0, 0, 0, 4, buf.data());
    const rgb_palette p = coding_palette();
    gfx_set_palette(&p);
    driver = saved;
}

TEST(driver, detection_by_rom_text_and_tseng_probe)
{
    REQUIRE_CARD();
    struct row {
        board b;
        uint8_t id;
        uint8_t shift;
    };
    const row rows[] = {
        {board::vga, chipset_vga, 3},
        {board::paradise, chipset_paradise, 3},
        {board::paradise256, chipset_paradise, 3},
        {board::ati, chipset_ati, 3},
        {board::et3000, chipset_tseng, 3},
        {board::et4000, chipset_tseng, 4},  // ROM holds "VGA" as well
        {board::trident, chipset_trident, 3},
        {board::everex, chipset_everex, 3},
        {board::mono, chipset_none, 3},
    };
    for (const row& r : rows) {
        vpc::dev::video_reset(r.b);
        chipset_id = chipset_unknown;
        EXPECT_EQ(detect_video_board(), 3);
        EXPECT_EQ(chipset_id, r.id) << int(r.b);
        EXPECT_EQ(driver.tseng_read_shift, r.shift) << int(r.b);
    }
}

TEST(driver, mode_requests_per_board)
{
    REQUIRE_CARD();
    struct row {
        board b;
        int16_t request;
        int16_t rows, columns, colours;
    };
    const row rows[] = {
        {board::et4000, 480, 480, 640, 256},      {board::et4000, 400, -1, 0, 0},  // Tseng refuses 5Eh
        {board::et4000, 800, -1, 0, 0},  // no memory answer: not enough, 5Eh refused
        {board::ati, 400, 480, 640, 256},         {board::trident, 400, 480, 640, 256},
        {board::everex, 400, 480, 640, 256},      {board::paradise, 480, 480, 640, 256},
        {board::paradise256, 480, 400, 640, 256}, {board::paradise256, 800, 400, 640, 256},
        {board::paradise, 800, 600, 800, 16},     {board::vga, 480, -1, 0, 0},
        {board::vga, 0x12, 480, 640, 16},         {board::vga, 0x10, 350, 640, 16},
        {board::vga, 0x13, 200, 320, 256},        {board::vga, 3, -1, 0, 0},
    };
    for (const row& r : rows) {
        const mode_report rep = start(r.b, r.request);
        EXPECT_EQ(rep.rows, r.rows) << int(r.b) << " " << r.request;
        if (r.rows > 0) {
            EXPECT_EQ(rep.columns, r.columns) << int(r.b) << " " << r.request;
            EXPECT_EQ(rep.colours, r.colours) << int(r.b) << " " << r.request;
        }
    }
}

// Request 0 leaves the report alone; an unserved request reports -1 and
// keeps the driver's geometry of the mode in use.
TEST(driver, text_mode_and_unserved_requests_keep_geometry)
{
    REQUIRE_CARD();
    mode_report rep = start(board::et4000, 480);
    ASSERT_EQ(rep.rows, 480);
    set_video_mode(0, &rep);
    EXPECT_EQ(rep.rows, 480);
    EXPECT_EQ(rep.columns, 640);
    EXPECT_EQ(set_video_mode(400, &rep), -1);
    EXPECT_EQ(rep.rows, -1);
    EXPECT_EQ(mode_dims.rows, 480);
    EXPECT_EQ(mode_dims.columns, 640);
    EXPECT_EQ(mode_dims.colours, 256);
    program_mode_report = {123, 456, 789};
    text_mode();
    EXPECT_EQ(program_mode_report.rows, 123);
}

// Walk order: buf[k] lands on the k-th pixel of the walk.
TEST(driver, walk_order_of_lines)
{
    REQUIRE_CARD();
    struct row {
        int16_t r1, c1, r2, c2;
        std::vector<std::pair<int, int>> visits;  // (row, col)
    };
    const row rows[] = {
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {0, 2}, {1, 3}}},
        {1, 3, 0, 0, {{0, 0}, {0, 1}, {0, 2}, {1, 3}}},        // right to left: buf[0] at the left end
        {10, 5, 13, 5, {{13, 5}, {12, 5}, {11, 5}, {10, 5}}},  // equal columns: from the second end
        {20, 20, 20, 20, {{20, 20}}},
        {30, 0, 33, 1, {{30, 0}, {31, 0}, {32, 0}, {33, 1}}},  // row-major: the column steps when e reaches 3
        {40, 0, 42, 2, {{40, 0}, {41, 1}, {42, 2}}},
        {50, 9, 50, 6, {{50, 6}, {50, 7}, {50, 8}, {50, 9}}},                                // a row, right to left
        {409, 386, 409, 382, {{409, 382}, {409, 383}, {409, 384}, {409, 385}, {409, 386}}},  // across a bank
    };
    for (const auto& profile : {std::pair{board::et4000, int16_t(480)}, std::pair{board::vga, int16_t(0x12)}}) {
        start(profile.first, profile.second);
        for (const row& r : rows) {
            std::vector<uint8_t> buf;
            for (size_t k = 0; k < r.visits.size(); ++k) buf.push_back(uint8_t(k + 1));
            gfx_put_line_buffer(r.r1, r.c1, r.r2, r.c2, buf.data());
            const shown s;
            for (size_t k = 0; k < r.visits.size(); ++k)
                EXPECT_EQ(s.at(r.visits[k].second, r.visits[k].first), int(k + 1))
                    << r.r1 << "," << r.c1 << " " << r.r2 << "," << r.c2 << " k=" << k;
            std::vector<uint8_t> back(buf.size(), 0);
            gfx_get_line_buffer(r.r1, r.c1, r.r2, r.c2, back.data());
            EXPECT_EQ(back, buf);
        }
    }
}

TEST(driver, line_256_clips_to_the_mode_and_line_16_too)
{
    REQUIRE_CARD();
    for (const auto& profile : {std::pair{board::et4000, int16_t(480)}, std::pair{board::vga, int16_t(0x12)}}) {
        start(profile.first, profile.second);
        gfx_line(-10, 5, 20, 5, 9);
        gfx_line(100, -30, 100, 3, 9);    // left edge: nothing wraps onto row 99
        gfx_line(200, 630, 200, 700, 9);  // right edge: nothing wraps onto row 201
        gfx_line(screen_height - 2, 50, screen_height + 40, 50, 9);
        const shown s;
        int set = 0;
        for (int i : s.index) set += i == 9;
        EXPECT_EQ(set, 21 + 4 + 10 + 2);
        EXPECT_EQ(s.at(5, 0), 9);
        EXPECT_EQ(s.at(5, 20), 9);
        EXPECT_EQ(s.at(0, 100), 9);
        EXPECT_EQ(s.at(639, 200), 9);
    }
}

// Rows 408, 409 and 479 of 640 x 480 x 256 on every board that has the mode:
// row 409 crosses from bank 3 to bank 4 at column 384; row 479 lies in bank 4
// and must not land on the top of the screen.
TEST(driver, banks_of_rows_408_409_479_on_every_board)
{
    REQUIRE_CARD();
    for (board b : {board::paradise, board::ati, board::et3000, board::et4000, board::trident, board::everex}) {
        ASSERT_EQ(start(b, 480).rows, 480) << int(b);
        std::vector<uint8_t> ground(640, 1);
        for (int16_t row = 0; row < 480; ++row) gfx_put_line_buffer(row, 0, row, 639, ground.data());
        auto pattern = [](int x, int row) { return uint8_t((x + row) % 251 + 2); };
        for (int16_t row : {int16_t(408), int16_t(409), int16_t(479)}) {
            std::vector<uint8_t> line(640);
            for (int x = 0; x < 640; ++x) line[size_t(x)] = pattern(x, row);
            gfx_put_line_buffer(row, 0, row, 639, line.data());
            std::vector<uint8_t> back(640, 0);
            gfx_get_line_buffer(row, 0, row, 639, back.data());
            EXPECT_EQ(back, line) << int(b) << " row " << row;
            EXPECT_EQ(driver.bank, row == 408 ? 3 : 4) << int(b) << " row " << row;
        }
        const shown s;
        int wrong = 0;
        for (int y = 0; y < 480; ++y) {
            const bool written = y == 408 || y == 409 || y == 479;
            for (int x = 0; x < 640; ++x) wrong += s.at(x, y) != (written ? pattern(x, y) : 1);
        }
        EXPECT_EQ(wrong, 0) << int(b);
        gfx_put_pixel(479, 639, 77);
        EXPECT_EQ(driver.bank, 4);
        uint8_t out[2] = {0, 9};
        gfx_get_pixel(479, 639, out);
        EXPECT_EQ(out[0], 77);
        EXPECT_EQ(out[1], 0);
        gfx_get_pixel(409, 383, out);
        EXPECT_EQ(driver.bank, 3);
        gfx_get_pixel(409, 384, out);
        EXPECT_EQ(driver.bank, 4);
    }
}

// 16-colour pixels: eight pixels of one byte written and read back one by one.
TEST(driver, planar_pixels_within_one_byte)
{
    REQUIRE_CARD();
    for (int16_t mode : {int16_t(0x12), int16_t(0x10)}) {
        start(board::vga, mode);
        const uint8_t colours[8] = {15, 1, 8, 0, 7, 14, 2, 9};
        for (int16_t k = 0; k < 8; ++k) gfx_put_pixel(33, int16_t(80 + k), colours[k]);
        gfx_put_pixel(33, 82, 11);  // rewrite one: its neighbours keep theirs
        uint8_t expect[8];
        std::copy(colours, colours + 8, expect);
        expect[2] = 11;
        uint8_t out[2] = {0, 0x42};
        for (int16_t k = 0; k < 8; ++k) {
            gfx_get_pixel(33, int16_t(80 + k), out);
            EXPECT_EQ(out[0], expect[k]) << "mode " << mode << " col " << 80 + k;
        }
        EXPECT_EQ(out[1], 0x42);  // the 16-colour read leaves out[1] alone
        if (mode == 0x12) {
            const shown s;
            for (int k = 0; k < 8; ++k) EXPECT_EQ(s.at(80 + k, 33), expect[k]);
            EXPECT_EQ(s.at(79, 33), 0);
            EXPECT_EQ(s.at(88, 33), 0);
        }
    }
}

TEST(driver, palettes_reach_the_dac)
{
    REQUIRE_CARD();
    start(board::et4000, 480);
    gfx_put_pixel(0, 0, 200);
    const uint8_t rgb[3] = {255, 128, 4};
    set_dac_entry(rgb, 200);
    vpc::dev::screen_image img;
    vpc::dev::video_render(img);
    EXPECT_EQ(img.rgb[0], 255);
    EXPECT_EQ(img.rgb[1], (32 << 2) | (32 >> 4));
    EXPECT_EQ(img.rgb[2], 4);
}
