// Area histogram, grey rescale, smoothing and shading, checked on the screen
// and the DAC of the virtual card.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "imageview/enhance.h"
#include "imageview/scaling.h"
#include "view_fixture.h"

namespace {

using namespace view_test;

void fill_screen(uint8_t v) { fill_box(0, v, nullptr, 0, 0, screen_width, screen_height); }

void paint(int x0, int y0, int w, int h, uint8_t v)
{
    fill_box(0, v, nullptr, int16_t(x0), int16_t(y0), int16_t(w), int16_t(h));
}

class enhance : public view_fixture {
protected:
    void range(int16_t lo, int16_t hi)
    {
        image_labels[0].data_min = lo;
        image_labels[0].data_max = hi;
    }
};

// ---------------------------------------------------------------- area histogram

TEST_F(enhance, count_steps)
{
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 1},       {8, 1},       {9, 2},          {36, 10},        {2343, 500},      {2344, 2000},
        {9374, 2000}, {9375, 2500}, {149999, 25000}, {150000, 50000}, {1000000, 50000},
    };
    for (auto [m, s] : cases) EXPECT_EQ(histogram_count_step(m), s) << m;
}

// Area (10, 20, 12, 7): columns 11..20 of rows 21..26 are counted; a frame of
// 99 around them is not.
TEST_F(enhance, histogram_counts_the_inside_of_the_area_and_draws_bars)
{
    fill_screen(0);
    paint(10, 20, 12, 8, 99);
    paint(11, 21, 5, 6, 5);
    paint(16, 21, 5, 6, 200);
    range(0, 255);
    const int16_t gx = 300, gy = 200, gw = 271, gh = 142;
    histogram_graph(10, 20, 12, 7, gx, gy, gw, gh, 255, 0);

    EXPECT_EQ(histogram_counts[5], 30);
    EXPECT_EQ(histogram_counts[200], 30);
    EXPECT_EQ(histogram_counts[99], 0);

    // d = 3: plot area from x 315, 256 wide, 128 high, base line at row 328.
    const screen_copy s;
    const int px = 315, base = 328;
    for (int y = gy; y <= base; ++y) {
        EXPECT_EQ(s.at(px + 5, y), 255) << "bar of 5, row " << y;  // 5 / 256 of the width
        EXPECT_EQ(s.at(px + 200, y), 255) << "bar of 200, row " << y;
    }
    EXPECT_EQ(s.at(px + 6, base), 255);  // an empty bar is its base pixel
    EXPECT_EQ(s.at(px + 6, base - 1), 0);
    EXPECT_EQ(s.at(px + 100, base - 60), 0);
    // m = 30 gives the step 5: ticks at 0, 5, ..., 25, t = 5 at 128 / 30 x 5 = 21.
    for (int x = px - 2; x <= px + 2; ++x) {
        EXPECT_EQ(s.at(x, base - 21), 255);
        EXPECT_EQ(s.at(x, base - 106), 255);  // t = 25
    }
    EXPECT_EQ(s.at(px - 2, base - 128), 0);  // no tick at m itself
    // Value ticks below the base line at 0, 50, ..., 250.
    for (int v : {0, 50, 100, 150, 200, 250}) EXPECT_EQ(s.at(px + v, base + 2), 255) << v;
    // Labels in the UI white, left of the ticks and under the base line.
    bool count_label = false, value_label = false;
    for (int y = base - 40; y < base; ++y)
        for (int x = gx; x < px - 4; ++x) count_label = count_label || s.at(x, y) == ui_colours.white;
    for (int y = base + 4; y < base + 13; ++y)
        for (int x = px + 40; x < px + 60; ++x) value_label = value_label || s.at(x, y) == ui_colours.white;
    EXPECT_TRUE(count_label);
    EXPECT_TRUE(value_label);
    // Nothing outside the graph box.
    EXPECT_EQ(s.at(gx - 1, base), 0);
    EXPECT_EQ(s.at(gx + gw, base), 0);
}

// Values outside the data range count for nothing: an empty graph with only
// its value ticks; the first label of 100..199 sits at the left end.
TEST_F(enhance, histogram_of_values_outside_the_range_is_empty)
{
    fill_screen(0);
    paint(0, 0, 50, 50, 50);
    paint(0, 25, 50, 25, 250);
    range(100, 199);
    histogram_graph(0, 0, 50, 50, 300, 200, 271, 142, 255, 0);
    const screen_copy s;
    const int px = 315, base = 328;
    for (int y = 200; y < base; ++y)
        for (int x = px - 2; x < px + 256; ++x) ASSERT_EQ(s.at(x, y), 0) << x << "," << y;
    EXPECT_EQ(s.at(px, base + 1), 255);                   // tick of 100 at the left end
    EXPECT_EQ(s.at(px + 50 * 256 / 100, base + 1), 255);  // tick of 150
}

TEST_F(enhance, histogram_area_off_the_screen_is_cut)
{
    fill_screen(7);
    range(0, 255);
    histogram_graph(600, 470, 100, 100, 0, 0, 271, 142, 255, 0);
    EXPECT_EQ(histogram_counts[7], (639 - 601 + 1) * (479 - 471 + 1));
}

// A 16-bit description's data range is held to the screen values 0..255.
TEST_F(enhance, wide_data_ranges_are_held_to_screen_values)
{
    auto drawn = [&](auto draw, int16_t lo, int16_t hi) {
        fill_pattern();
        range(lo, hi);
        draw();
        return screen_copy();
    };
    auto histogram = [] { histogram_graph(10, 10, 200, 200, 300, 200, 271, 142, 255, 0); };
    auto shade = [] { shade_image(0, 2); };
    auto smooth = [] { smooth_image(0); };
    EXPECT_TRUE(drawn(histogram, -10, 4095) == drawn(histogram, 0, 255));
    EXPECT_TRUE(drawn(shade, -10, 4095) == drawn(shade, 0, 255));
    EXPECT_TRUE(drawn(smooth, -10, 4095) == drawn(smooth, 0, 255));
    range(-10, 4095);
    shade_image(0, 2);
    EXPECT_EQ(image_labels[0].backup_palette.colour[63].red, 252);
    EXPECT_EQ(image_labels[0].backup_palette.colour[64].red, 64);
}

// ---------------------------------------------------------------- grey rescale

struct rescale_case {
    const char* what;
    std::vector<key> keys;
    int16_t min, mid, max;
};

TEST_F(enhance, rescale_keys)
{
    std::vector<key> min_above_mid{ch('+')};
    for (int i = 0; i < 9; ++i) min_above_mid.push_back(home);
    std::vector<key> max_below_mid{ch('+')};
    for (int i = 0; i < 9; ++i) max_below_mid.push_back(ch('3'));
    const rescale_case cases[] = {
        {"Enter at once", {}, 0, 127, 255},
        {"digits and keypad", {ch('7'), up, ch('9'), pgdn}, 8, 135, 247},
        {"Esc does not end", {esc, ch('1'), end_key, ch('2')}, 0, 119, 255},
        {"step 1 after three halvings, and not below", {ch('-'), ch('-'), ch('-'), ch('-'), ch('7')}, 1, 127, 255},
        {"step 16 at most", {ch('+'), ch('+'), ch('+'), ch('8')}, 0, 143, 255},
        {"min above mid pushes mid", min_above_mid, 144, 144, 255},
        {"mid above max pushes max", max_below_mid, 0, 127, 127},
        {"held within 0 to 255", {ch('1'), pgup, ch('+'), ch('+')}, 0, 127, 255},
    };
    for (const rescale_case& c : cases) {
        std::vector<key> k = c.keys;
        k.push_back(enter);
        keys(k);
        rescale_grey();
        EXPECT_EQ(scale_params[0].min, c.min) << c.what;
        EXPECT_EQ(scale_params[0].mid, c.mid) << c.what;
        EXPECT_EQ(scale_params[0].max, c.max) << c.what;
    }
}

TEST_F(enhance, rescale_loads_the_stretch_as_grey_and_shows_the_values)
{
    const rgb_palette own = image_labels[0].palette;
    keys({ch('7'), ch('7'), ch('9'), enter});  // min 16, max 255 (held)
    rescale_grey();
    EXPECT_EQ(stretch_table[0][15], 0);
    EXPECT_EQ(stretch_table[0][16], 0);
    EXPECT_EQ(stretch_table[0][127], 128);
    for (int i : {0, 16, 40, 127, 200, 255}) {
        const int g = (stretch_table[0][i] & 0xFF) >> 2;
        EXPECT_EQ(dac(i), (std::array<int, 3>{g, g, g})) << i;
        EXPECT_EQ(scratch_palette.colour[i].green, stretch_table[0][i]);
    }
    EXPECT_EQ(0, std::memcmp(&own, &image_labels[0].palette, sizeof own));  // the image's table stays
    // The status strip across the bottom 15 rows with the three values in white.
    const screen_copy s;
    EXPECT_EQ(s.at(639, 479), ui_colours.dark_grey);
    EXPECT_EQ(s.at(0, 465), ui_colours.dark_grey);
    bool text = false;
    for (int x = 0; x < 200; ++x)
        for (int y = 466; y < 480; ++y) text = text || s.at(x, y) == ui_colours.white;
    EXPECT_TRUE(text);
}

// Enter is a key like the others: the strip with the values is drawn before
// the rescale ends, also when it is the first key.
TEST_F(enhance, rescale_enter_at_once_still_shows_the_values)
{
    ASSERT_NE(ui_colours.dark_grey, 0);
    fill_screen(0);
    keys({enter});
    rescale_grey();
    const screen_copy s;
    EXPECT_EQ(s.at(639, 479), ui_colours.dark_grey);
    EXPECT_EQ(s.at(0, 465), ui_colours.dark_grey);
    EXPECT_EQ(s.at(0, 464), 0);
}

// ---------------------------------------------------------------- smoothing

// The mean of each inner pixel over the 3 x 3 of the screen before the pass,
// in the data range only.
std::vector<uint8_t> smoothed_model(const screen_copy& s, int lo, int hi)
{
    std::vector<uint8_t> out = s.px;
    for (int y = 1; y < s.height - 1; ++y)
        for (int x = 1; x < s.width - 1; ++x) {
            const int v = s.at(x, y);
            if (v < lo || v > hi) continue;
            int sum = 0, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int p = s.at(x + dx, y + dy);
                    if (p >= lo && p <= hi) sum += p, ++n;
                }
            if (n > 1) out[size_t(y) * size_t(s.width) + size_t(x)] = uint8_t(sum / n);
        }
    return out;
}

TEST_F(enhance, smoothing_hand_checked_pixels)
{
    fill_screen(100);
    plot_pixel(0, 50, 50, 145);
    plot_pixel(0, 200, 100, 10);  // alone in a field out of the range
    paint(199, 99, 3, 3, 200);
    plot_pixel(0, 200, 100, 10);
    plot_pixel(0, 0, 0, 3);  // border pixels stay
    plot_pixel(0, 639, 300, 4);
    range(0, 150);
    smooth_image(0);
    const screen_copy s;
    EXPECT_EQ(s.at(50, 50), 105);  // (145 + 8 x 100) / 9
    EXPECT_EQ(s.at(51, 51), 105);
    EXPECT_EQ(s.at(52, 50), 100);
    EXPECT_EQ(s.at(200, 100), 10);   // n = 1 keeps it
    EXPECT_EQ(s.at(199, 99), 200);   // out of the range: kept
    EXPECT_EQ(s.at(198, 100), 100);  // the three of 200 beside it are left out
    EXPECT_EQ(s.at(0, 0), 3);
    EXPECT_EQ(s.at(639, 300), 4);
    EXPECT_EQ(s.at(1, 1), 89);  // (3 + 8 x 100) / 9: border pixels are read
}

TEST_F(enhance, smoothing_the_whole_screen_uses_the_values_before_the_pass)
{
    for (auto [lo, hi] : {std::pair{0, 255}, std::pair{40, 180}}) {
        fill_pattern();
        range(int16_t(lo), int16_t(hi));
        const screen_copy before;
        const std::vector<uint8_t> expected = smoothed_model(before, lo, hi);
        smooth_image(0);
        const screen_copy after;
        ASSERT_EQ(after.px, expected) << lo << ".." << hi;
    }
}

TEST_F(enhance, smoothing_in_a_16_colour_mode)
{
    start('E');
    fill_pattern(16);
    range(0, 255);
    const screen_copy before;
    const std::vector<uint8_t> expected = smoothed_model(before, 0, 255);
    smooth_image(0);
    const screen_copy after;
    EXPECT_EQ(after.px, expected);
}

// ---------------------------------------------------------------- shading

TEST_F(enhance, shade_ramp_over_the_data_range)
{
    rgb_palette own{};
    for (int i = 0; i < 256; ++i) own.colour[i] = rgb_colour{uint8_t(i), 0, uint8_t(255 - i)};
    rgb_palette out{};
    shade_ramp(own, out, 0, 255);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(out.colour[i].red, 4 * i) << i;
    EXPECT_EQ(out.colour[63].blue, 252);
    EXPECT_EQ(out.colour[64].red, 64);  // the others keep their colours
    EXPECT_EQ(out.colour[64].blue, 191);

    shade_ramp(own, out, 100, 199);
    EXPECT_EQ(out.colour[24].red, 24);     // below 100 / 4
    EXPECT_EQ(out.colour[25].green, 0);    // (100 - 100) x 255 / 99
    EXPECT_EQ(out.colour[26].green, 10);   // (104 - 100) x 255 / 99
    EXPECT_EQ(out.colour[49].green, 247);  // (196 - 100) x 255 / 99
    EXPECT_EQ(out.colour[50].green, 0);    // above 199 / 4: kept

    shade_ramp(own, out, 80, 80);  // no range: one white entry
    EXPECT_EQ(out.colour[20].green, 255);
    EXPECT_EQ(out.colour[21].green, 0);
}

TEST_F(enhance, shading_rows)
{
    fill_screen(120);
    range(50, 200);  // mid 125
    // Row 10: 120 then 130 from column 300 on, a value out of the range at 400.
    paint(300, 10, 340, 1, 130);
    plot_pixel(0, 400, 10, 20);
    image_labels[0].palette.colour[200] = rgb_colour{1, 2, 3};
    shade_image(0, 3);
    const screen_copy s;
    EXPECT_EQ(s.at(0, 0), 125 / 4);                // flat
    EXPECT_EQ(s.at(639, 0), 125 / 4);              // last column counts as flat
    EXPECT_EQ(s.at(299, 10), (125 + 3 * 10) / 4);  // the step up
    EXPECT_EQ(s.at(399, 10), 50 / 4);              // 125 + 3 x (0 - 130), held at 50
    EXPECT_EQ(s.at(400, 10), 200 / 4);             // 20 counts as 0: 125 + 3 x 130, held at 200
    // The ramp is in the backup table and the hardware; the image's table stays.
    const rgb_palette& b = image_labels[0].backup_palette;
    EXPECT_EQ(b.colour[50 / 4].red, 0);  // (48 - 50) held at 0
    EXPECT_EQ(b.colour[31].red, (124 - 50) * 255 / 150);
    EXPECT_EQ(b.colour[200].red, 1);
    EXPECT_EQ(dac(31), (std::array<int, 3>{125 >> 2, 125 >> 2, 125 >> 2}));
    EXPECT_EQ(image_labels[0].palette.colour[31].red, 31);
}

TEST_F(enhance, shading_contrasts)
{
    struct shade_case {
        int16_t contrast;
        int left, right;  // shaded value left of the step 100 -> 110 and on the flat
    };
    const shade_case cases[] = {
        {1, (127 + 10) / 4, 127 / 4}, {0, 127 / 4, 127 / 4}, {-2, (127 - 20) / 4, 127 / 4}, {20, 255 / 4, 127 / 4}};
    for (const shade_case& c : cases) {
        fill_screen(100);
        paint(320, 0, 320, 480, 110);
        range(0, 255);
        shade_image(0, c.contrast);
        const screen_copy s;
        EXPECT_EQ(s.at(319, 240), c.left) << c.contrast;
        EXPECT_EQ(s.at(100, 240), c.right) << c.contrast;
    }
}

}  // namespace
