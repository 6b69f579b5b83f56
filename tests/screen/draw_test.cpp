// Clipped pixels, spans and lines; hole filling and page clearing.
#include <algorithm>
#include <tuple>
#include <vector>

#include "screen_helpers.h"

using namespace screen_test;

namespace {

// A screen whose pixel (x, y) for x, y < 16 holds y * 16 + x, so saved
// bytes name the pixels they came from.
void code_corner()
{
    for (int16_t y = 0; y < 16; ++y)
        for (int16_t x = 0; x < 16; ++x) gfx_put_pixel(y, x, int16_t(y * 16 + x));
}

std::vector<std::pair<int, int>> decode(const std::vector<uint8_t>& save, int n)
{
    std::vector<std::pair<int, int>> v;
    for (int i = 0; i < n; ++i) v.push_back({save[size_t(i)] % 16, save[size_t(i)] / 16});
    return v;
}

}  // namespace

TEST(draw, pixel_and_span_clipping)
{
    REQUIRE_CARD();
    start(board::et4000, 480);
    struct plot_case {
        int16_t page, x, y, colour, result;
    };
    for (const plot_case& c : {plot_case{0, 640, 0, 5, -1}, plot_case{0, 639, 479, 5, 1}, plot_case{0, -1, 0, 5, -1},
                               plot_case{0, 0, 480, 5, -1}, plot_case{0, 0, -1, 5, -1}, plot_case{4, 1, 1, 5, -1},
                               plot_case{-1, 1, 1, 5, -1}, plot_case{3, 1, 1, 256, -1}, plot_case{3, 1, 1, -1, -1},
                               plot_case{3, 0, 0, 255, 1}})
        EXPECT_EQ(plot_pixel(c.page, c.x, c.y, c.colour), c.result) << c.x << "," << c.y;
    EXPECT_EQ(read_pixel(0, 639, 479), 5);
    EXPECT_EQ(read_pixel(0, 0, 0), 255);
    EXPECT_EQ(read_pixel(0, -1, 0), 0);
    EXPECT_EQ(read_pixel(0, 640, 0), 0);

    const uint8_t buf[3] = {7, 8, 9};
    struct span_case {
        int16_t x0, x1, y, result;
    };
    for (const span_case& c : {span_case{10, 10, 5, 1}, span_case{638, 640, 5, -1}, span_case{-1, 1, 5, -1},
                               span_case{5, 4, 5, -1}, span_case{0, 2, 480, -1}, span_case{0, 2, -1, -1}})
        EXPECT_EQ(write_span(0, c.x0, c.x1, c.y, buf), c.result) << c.x0 << ".." << c.x1 << " y " << c.y;
    const shown s;
    EXPECT_EQ(s.at(10, 5), 7);
    EXPECT_EQ(s.at(11, 5), 0);  // x0 = x1 writes one byte
    EXPECT_EQ(s.at(638, 5), 0);

    uint8_t back[3] = {1, 1, 1};
    read_span(0, 637, 640, 5, back);  // partly off: left alone
    EXPECT_EQ(back[0], 1);
    read_span(0, 9, 11, 5, back);
    EXPECT_EQ(back[1], 7);
}

TEST(draw, midpoint_line_order_and_save_erase)
{
    REQUIRE_CARD();
    start(board::et4000, 480);
    struct row {
        int16_t x0, y0, x1, y1;
        std::vector<std::pair<int, int>> visits;  // (x, y)
    };
    const row rows[] = {
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},  // the minor step is taken at m = 0
        {0, 0, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},  // y-major
        {3, 1, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {5, 5, 5, 5, {{5, 5}}},
        {9, 2, 8, 6, {{9, 2}, {9, 3}, {8, 4}, {8, 5}, {8, 6}}},
    };
    for (const row& r : rows) {
        code_corner();
        std::vector<uint8_t> save(32, 0);
        const int16_t n = draw_line_save(0, r.x0, r.y0, r.x1, r.y1, save.data(), 250);
        ASSERT_EQ(n, int16_t(r.visits.size()));
        EXPECT_EQ(decode(save, n), r.visits) << r.x0 << "," << r.y0 << " " << r.x1 << "," << r.y1;
        for (const auto& [x, y] : r.visits) EXPECT_EQ(read_pixel(0, int16_t(x), int16_t(y)), 250);
        erase_line(0, r.x0, r.y0, r.x1, r.y1, save.data());
        for (int16_t y = 0; y < 16; ++y)
            for (int16_t x = 0; x < 16; ++x) ASSERT_EQ(read_pixel(0, x, y), y * 16 + x);
    }
    // A line leaving the screen saves its on-screen pixels only.
    fill_pattern();
    const shown before;
    std::vector<uint8_t> save(64, 0);
    EXPECT_EQ(draw_line_save(0, -5, 3, 10, 3, save.data(), 250), 11);
    EXPECT_EQ(draw_line_save_contrast(0, 630, 470, 650, 470, save.data() + 11), 10);
    erase_line(0, 630, 470, 650, 470, save.data() + 11);
    erase_line(0, -5, 3, 10, 3, save.data());
    EXPECT_TRUE(shown() == before);
}

// A pen leaves out the pixels it has drawn, yet leaves the picture, the
// bank register and the write count moving as plot_pixel and draw_line in
// the same order: a wandering polyline that crosses itself and the edges.
TEST(draw, pen_draws_as_pixels_and_lines_do)
{
    REQUIRE_CARD();
    for (const auto& profile : {std::pair{board::et4000, int16_t(480)}, std::pair{board::vga, int16_t(0x12)}}) {
        start(profile.first, profile.second);
        std::vector<std::pair<int16_t, int16_t>> points;
        uint32_t seed = 12345;
        int16_t x = 320, y = 240;
        for (int k = 0; k < 3000; ++k) {
            seed = seed * 1103515245u + 12345u;
            const int step = k % 500 == 0 ? 400 : k % 2 ? 1 : 5;  // now and then far, off the screen and back
            x = int16_t(x + int((seed >> 8) % uint32_t(2 * step + 1)) - step);
            y = int16_t(y + int((seed >> 20) % uint32_t(2 * step + 1)) - step);
            x = std::clamp<int16_t>(x, -100, 740);
            y = std::clamp<int16_t>(y, -100, 580);
            points.push_back({x, y});
        }
        points.insert(points.end(), points.begin(), points.end());  // the second time all drawn already
        enum way { plain_calls, pen_calls, pen_polylines };
        const auto draw = [&](way w) {
            fill_pattern(profile.second == 480 ? 256 : 16);
            // After each stretch of 100 points: whether it wrote to the screen,
            // the bank register and the bit mask (the column of the last pixel).
            std::vector<std::tuple<bool, uint8_t, uint8_t>> after;
            uint64_t count = vpc::dev::video_generation();
            screen_pen pen(0, 9);
            for (size_t k = 0; k < points.size(); ++k) {
                const auto [px, py] = points[k];
                const auto [qx, qy] = points[k > 0 ? k - 1 : 0];
                if (w == plain_calls) {
                    plot_pixel(0, px, py, 9);
                    if (k > 0) draw_line(0, qx, qy, px, py, 9);
                } else if (w == pen_calls) {
                    pen.pixel(px, py);
                    if (k > 0) pen.line(qx, qy, px, py);
                } else if (k % 100 == 99) {
                    std::vector<int16_t> xy;
                    for (size_t j = k - 99; j <= k; ++j) xy.insert(xy.end(), {points[j].first, points[j].second});
                    const int16_t before[2] = {points[k > 99 ? k - 100 : 0].first, points[k > 99 ? k - 100 : 0].second};
                    pen.polyline(xy.data(), 100, k > 99 ? before : nullptr);
                }
                if (k % 100 == 99) {
                    pen.lift();
                    vpc::outp(0x3CE, 8);
                    after.push_back({vpc::dev::video_generation() != count, vpc::inp(0x3CD), vpc::inp(0x3CF)});
                    count = vpc::dev::video_generation();
                }
            }
            return std::pair{shown(), after};
        };
        const auto [plain, plain_after] = draw(plain_calls);
        for (way w : {pen_calls, pen_polylines}) {
            const auto [penned, pen_after] = draw(w);
            EXPECT_EQ(differences(plain, penned), 0) << profile.second << " way " << w;
            EXPECT_TRUE(plain_after == pen_after) << profile.second << " way " << w;
        }
    }
}

TEST(draw, contrast_colours_and_dashes)
{
    REQUIRE_CARD();
    start(board::et4000, 480);
    gfx_put_pixel(0, 0, 128);
    gfx_put_pixel(0, 1, 129);
    uint8_t save[2];
    EXPECT_EQ(draw_line_save_contrast(0, 0, 0, 1, 0, save), 2);
    EXPECT_EQ(read_pixel(0, 0, 0), 225);
    EXPECT_EQ(read_pixel(0, 1, 0), 129);

    fill_pattern();
    dash_line(0, 0, 10, 10, 14, 10, 40);  // pattern 1 0 over five points
    for (int16_t x = 10; x <= 14; ++x) EXPECT_EQ(read_pixel(0, x, 10), (x - 10) % 2 == 0 ? 40 : 0) << x;
    const shown before;
    dash_line(0, 3, 5, 5, 5, 5, 40);     // ends coincide: nothing
    dash_line(7, 3, 0, 20, 9, 20, 40);   // bad page: nothing
    dash_line(0, 3, 0, 20, 9, 20, 256);  // bad colour: nothing
    EXPECT_TRUE(shown() == before);

    // contrast_line: from point 2 on, below the threshold -> colour_b
    for (int16_t x = 0; x < 6; ++x) gfx_put_pixel(30, x, x < 3 ? 10 : 200);
    contrast_line(0, 0, 30, 5, 30, 111, 222, 100, 2);
    const int want[6] = {10, 10, 222, 111, 111, 111};
    for (int16_t x = 0; x < 6; ++x) EXPECT_EQ(read_pixel(0, x, 30), want[x]) << x;
}

// Off-screen points of the dashed line write nothing in either family.
TEST(draw, dashed_lines_never_write_outside_the_frame)
{
    REQUIRE_CARD();
    for (const auto& profile : {std::pair{board::vga, int16_t(0x12)}, std::pair{board::et4000, int16_t(480)}}) {
        start(profile.first, profile.second);
        const shown before;
        dash_line(0, 6, -20, 5, 3, 5, 15);
        dash_line(0, 6, 630, 7, 660, 7, 15);
        dash_line(0, 6, 100, -30, 100, 2, 15);
        const shown after;
        int changed = 0;
        for (int y = 0; y < after.height; ++y)
            for (int x = 0; x < after.width; ++x)
                if (after.at(x, y) != before.at(x, y)) {
                    ++changed;
                    EXPECT_TRUE((y == 5 && x <= 3) || (y == 7 && x >= 630) || (x == 100 && y <= 2)) << x << "," << y;
                }
        EXPECT_GT(changed, 0);
    }
}

// Page 3 is a plane of the library's own: clearing it or marking holes never
// touches the screen beyond the filled holes.
TEST(draw, fill_holes_and_clear_page)
{
    REQUIRE_CARD();
    start(board::et4000, 480);
    for (int16_t y = 0; y < 480; ++y) {
        std::vector<uint8_t> row(640, 10);
        gfx_put_line_buffer(y, 0, y, 639, row.data());
    }
    gfx_put_pixel(50, 50, 0);                            // a hole among eight 10s
    gfx_put_pixel(60, 60, 0), gfx_put_pixel(60, 61, 0);  // two holes side by side
    gfx_put_pixel(61, 62, 200);
    const shown before;
    EXPECT_EQ(clear_page(3, 99), 1);
    EXPECT_TRUE(shown() == before);
    EXPECT_EQ(clear_page(4, 1), -1);
    EXPECT_EQ(clear_page(-1, 1), -1);

    EXPECT_EQ(fill_holes(0, 8, 40, 70, 40, 70), 1);  // only the lone hole has 8 neighbours
    EXPECT_EQ(read_pixel(0, 50, 50), 10);
    EXPECT_EQ(read_pixel(0, 60, 60), 0);
    // With n = 3 the first twin is filled from seven 10s (its twin, 0, is no
    // neighbour); the second skips the marked first: six 10s and the 200.
    EXPECT_EQ(fill_holes(0, 3, 40, 70, 40, 70), 2);
    EXPECT_EQ(read_pixel(0, 60, 60), 10);
    EXPECT_EQ(read_pixel(0, 61, 60), (6 * 10 + 200) / 7);
    // A rectangle reaching off the screen finds holes on it only.
    gfx_put_pixel(0, 0, 0);
    EXPECT_EQ(fill_holes(0, 1, -5, 3, -5, 3), 1);
    EXPECT_EQ(read_pixel(0, 0, 0), 10);

    EXPECT_EQ(clear_page(0, 33), 1);
    const shown cleared;
    for (int i : cleared.index) ASSERT_EQ(i, 33);
}
