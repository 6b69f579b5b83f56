// Set scaling: stretch tables, histograms, percentiles and the key editors.
#include <gtest/gtest.h>

#include <cstring>

#include "imageview/scaling.h"
#include "imageview/sets.h"
#include "view_fixture.h"

namespace {

using namespace view_test;
using imageview_test::write_file;

class scaling : public image_set_fixture {
protected:
    void image(int k, const char* name, int16_t lines, int16_t samples, int32_t header = 0)
    {
        image_label& l = image_labels[k];
        l = image_label{};
        std::strcpy(l.image_pointer, name);
        l.image_lines = lines;
        l.line_samples = samples;
        l.header_bytes = header;
    }
    static void set_histogram(int c, std::initializer_list<std::pair<int, float>> counts)
    {
        std::fill(std::begin(channel_histogram[c]), std::end(channel_histogram[c]), 0.0f);
        channel_total[c] = 0;
        for (auto [v, n] : counts) {
            channel_histogram[c][v] = n;
            channel_total[c] += n;
        }
    }
};

TEST(stretch_table, built_from_min_mid_max)
{
    struct lut_case {
        int16_t min, mid, max, negative;
        std::vector<std::pair<int, int>> entries;  // value -> table entry
    };
    const lut_case cases[] = {
        // Identity but for 127, which the two halves never produce (128,
        // the upper half's first entry, stays 128).
        {0, 127, 255, 0, {{0, 0}, {1, 1}, {126, 126}, {127, 128}, {128, 128}, {129, 129}, {254, 254}, {255, 255}}},
        {10,
         100,
         200,
         0,
         {{0, 0}, {9, 0}, {10, 0}, {50, 56}, {99, 125}, {100, 128}, {150, 191}, {199, 253}, {200, 255}}},
        {0, 127, 255, 1, {{0, 255}, {127, 127}, {255, 0}}},
        // Values beyond 0..255 only shape the entries inside.
        {-50, 100, 400, 0, {{0, 42}, {99, 126}, {100, 128}, {255, 193}}},
    };
    for (const lut_case& c : cases) {
        for (int i = 0; i < 256; ++i) stretch_table[4][i] = int16_t(i);
        scale_params[4] = scale_param{c.min, c.mid, c.max};
        negative_flag[4] = c.negative;
        build_stretch_lut(4);
        for (auto [v, t] : c.entries)
            EXPECT_EQ(stretch_table[4][v], t) << c.min << " " << c.mid << " " << c.max << " @" << v;
    }
    // Degenerate values (mid within 1 of min or max within 1 of mid, or -1
    // left by a percentile) leave the table, inversion included, as it was.
    const scale_param degenerate[] = {{10, 11, 200}, {10, 100, 101}, {0, 127, -1}, {-1, -1, -1}};
    for (const scale_param& s : degenerate) {
        for (int i = 0; i < 256; ++i) stretch_table[4][i] = int16_t(i ^ 5);
        scale_params[4] = s;
        negative_flag[4] = 1;
        build_stretch_lut(4);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(stretch_table[4][i], i ^ 5) << s.min << " " << s.mid << " " << s.max;
    }
    negative_flag[4] = 0;
    scale_params[4] = scale_param{};
    build_stretch_lut(-1);  // no such set image: nothing happens
    build_stretch_lut(label_slot_count);
}

TEST_F(scaling, histograms_of_data_and_display_files)
{
    // Three lines of five samples after a 3-byte header; the blue file ends
    // after seven samples, which ends its counting.
    write_file(drives.c / "r.img", "HDR" + raw_image(3, 5, [](int c, int l) { return c + 10 * l; }));
    write_file(drives.c / "g.img", "HDR" + raw_image(3, 5, [](int, int) { return 200; }));
    write_file(drives.c / "b.img", "HDR" + raw_image(3, 5, [](int c, int) { return c; }).substr(0, 7));
    image(0, "r.img", 3, 5, 3);
    image(1, "g.img", 3, 5, 3);
    image(2, "b.img", 3, 5, 3);
    const int16_t channels[3] = {0, 1, 2};
    ASSERT_EQ(gather_histograms("FULL", channels), 1);
    EXPECT_EQ(channel_total[0], 15);
    for (int v : {0, 4, 10, 14, 20, 24}) EXPECT_EQ(channel_histogram[0][v], 1) << v;
    EXPECT_EQ(channel_histogram[0][5], 0);
    EXPECT_EQ(channel_histogram[1][200], 15);
    EXPECT_EQ(channel_total[2], 7);
    EXPECT_EQ(channel_histogram[2][0], 2);
    EXPECT_EQ(channel_histogram[2][4], 1);
    const std::string said = vpc::fe::transcript_take();
    EXPECT_NE(said.find("Processing 'r.img'\n       of 3 lines"), std::string::npos) << said;

    // "sub": the display files of the current type, their size from their
    // own header.
    write_file(drives.c / "r.xmg", std::string("\x02\x00\x03\x00", 4) + "\x07\x07\x07\x08\x08\x09");
    write_file(drives.c / "g.xmg", std::string("\x01\x00\x02\x00", 4) + "\x01\x02");
    write_file(drives.c / "b.xmg", std::string("\x01\x00\x01\x00", 4) + "\xFF");
    ASSERT_EQ(gather_histograms("sub", channels), 1);
    EXPECT_EQ(channel_total[0], 6);
    EXPECT_EQ(channel_histogram[0][7], 3);
    EXPECT_EQ(channel_histogram[0][9], 1);
    EXPECT_EQ(channel_total[1], 2);
    EXPECT_EQ(channel_histogram[2][255], 1);
}

// A 16-bit set is counted and previewed by the high byte of every sample
// over the whole row, as it is shown; the low bytes play no part.
TEST_F(scaling, sixteen_bit_sets_by_high_byte)
{
    auto value = [](int k) {
        return [k](int c, int l) { return ((c * 9 + l * 5 + 40 * k) & 0xFF) << 8 | ((c * 31 + l * 17 + 3) & 0xFF); };
    };
    const char* names[3] = {"r.img", "g.img", "b.img"};
    for (int k = 0; k < 3; ++k) {
        write_file(drives.c / names[k], "HD" + raw_image(40, 10, value(k), 2));
        image(k, names[k], 40, 10, 2);
        image_labels[k].sample_bits = 16;
    }
    const int16_t channels[3] = {0, 1, 2};
    ASSERT_EQ(gather_histograms("full", channels), 1);
    for (int c = 0; c < 3; ++c) {
        float want[256] = {};
        for (int l = 0; l < 40; ++l)
            for (int i = 0; i < 10; ++i) ++want[value(c)(i, l) >> 8];
        EXPECT_EQ(channel_total[c], 400) << c;
        for (int v = 0; v < 256; ++v) ASSERT_EQ(channel_histogram[c][v], want[v]) << c << " @" << v;
    }
    const float p[3] = {0.05f, 0.5f, 0.95f};
    percentiles_to_scale(p, channels);
    EXPECT_EQ(scale_params[0].min, 24);  // of the high bytes
    EXPECT_EQ(scale_params[0].mid, 134);
    EXPECT_EQ(scale_params[0].max, 232);

    ASSERT_EQ(show_channel_preview(1, 100, 50, 64, 7), 1);
    for (int j : {16, 19})
        for (int i : {0, 3, 4})
            EXPECT_EQ(read_pixel(0, int16_t(100 + i), int16_t(50 + j)), 64 + (value(1)(2 * i, 2 * j) >> 8) / 4)
                << i << "," << j;
    EXPECT_EQ(read_pixel(0, 100 + 5, 50 + 19), 0);  // five columns shown
    EXPECT_EQ(read_pixel(0, 100 + 4, 50 + 20), 0);  // twenty rows
}

TEST_F(scaling, histogram_failures_say_why)
{
    image(0, "r.img", 2, 2);
    image(1, "", 2, 2);
    image(2, "r.img", 2, 2);
    write_file(drives.c / "r.img", "abcd");
    const int16_t missing[3] = {0, 0, 0}, unnamed[3] = {0, 1, 2};
    struct failure {
        const char* kind;
        const int16_t* channels;
        const char* message;
    };
    std::filesystem::remove(drives.c / "r.img");
    const failure cases[] = {
        {"full", missing, "Could not find 'r.img'.\n"},
        {"sub", missing, "Could not find 'r.xmg'.  Try viewing image to create it\nor try full image option.\n\n"},
        {"half", missing, ""},
    };
    for (const failure& f : cases) {
        EXPECT_EQ(gather_histograms(f.kind, f.channels), -1) << f.kind;
        EXPECT_EQ(vpc::fe::transcript_take(), f.message) << f.kind;
    }
    write_file(drives.c / "r.img", "abcd");
    EXPECT_EQ(gather_histograms("full", unnamed), -1);
    EXPECT_NE(vpc::fe::transcript_take().find("Bad file name -- too short!\n\n"), std::string::npos);
}

// A display file that cannot be what the screen showed is not counted: the
// message of a missing one applies.
TEST_F(scaling, unusable_display_files_are_not_counted)
{
    for (int k = 0; k < 3; ++k) image(k, "r.img", 2000, 3);
    const int16_t channels[3] = {0, 0, 0};
    const std::string missing =
        "Could not find 'r.xmg'.  Try viewing image to create it\nor try full image option.\n\n";
    struct bad_file {
        const char* what;
        std::string bytes;
    };
    const bad_file cases[] = {
        {"negative columns", std::string("\xFF\x63\xBF\xFF", 4) + std::string(60, '\1')},  // 25599 x -65
        {"no rows", std::string("\x00\x00\x03\x00", 4)},
        {"shorter than its size", std::string("\x02\x00\x03\x00", 4) + "abcde"},
        {"longer than its size", std::string("\x02\x00\x03\x00", 4) + "abcdefg"},
        {"header cut short", std::string("\x02\x00\x03", 3)},
    };
    for (const bad_file& c : cases) {
        write_file(drives.c / "r.xmg", c.bytes);
        vpc::fe::transcript_take();
        EXPECT_EQ(gather_histograms("sub", channels), -1) << c.what;
        EXPECT_EQ(vpc::fe::transcript_take(), missing) << c.what;
        EXPECT_EQ(show_channel_preview(0, 0, 0, 64, 7), -1) << c.what;
    }
    write_file(drives.c / "r.xmg", std::string("\x02\x00\x03\x00", 4) + "abcdef");
    EXPECT_EQ(gather_histograms("sub", channels), 1);
    EXPECT_EQ(channel_total[0], 6);
}

TEST_F(scaling, percentiles_become_min_mid_max)
{
    const int16_t channels[3] = {3, 4, 5};
    const float p[3] = {0.05f, 0.45f, 0.95f};
    set_histogram(0, {{0, 10}, {100, 40}, {200, 50}});  // value 0 holds 10%
    set_histogram(1, {});                               // no samples at all
    set_histogram(2, {{7, 1}});
    percentiles_to_scale(p, channels);
    EXPECT_EQ(scale_params[3].min, 0);
    EXPECT_EQ(scale_params[3].mid, 100);
    EXPECT_EQ(scale_params[3].max, 200);
    EXPECT_EQ(scale_params[4].min, -1);
    EXPECT_EQ(scale_params[4].max, -1);
    EXPECT_EQ(scale_params[5].min, 7);
    EXPECT_EQ(scale_params[5].max, 7);

    // Twelve equal counts add up to just under 1.0 in float: a percentile of
    // 1.0 stays unreached and the table keeps its values.
    std::vector<std::pair<int, float>> flat;
    set_histogram(0, {});
    for (int v = 0; v < 12; ++v) channel_histogram[0][v * 20] = 1;
    channel_total[0] = 12;
    const float top[3] = {0.5f, 0.6f, 1.0f};
    percentiles_to_scale(top, channels);
    EXPECT_EQ(scale_params[3].max, -1);
    for (int i = 0; i < 256; ++i) stretch_table[3][i] = int16_t(i);
    build_stretch_lut(3);
    EXPECT_EQ(stretch_table[3][100], 100);
}

TEST_F(scaling, percentile_keys)
{
    float p[3] = {0.05f, 0.5f, 0.95f}, step = 0.05f;
    keys({ch('7'), home, ch('8'), {0, 0x51}, ch('3'), ch('3')});
    for (int i = 0; i < 6; ++i) edit_percentile_keys(p, &step);
    EXPECT_NEAR(p[0], 0.15f, 1e-6);
    EXPECT_NEAR(p[1], 0.55f, 1e-6);
    EXPECT_NEAR(p[2], 0.80f, 1e-6);
    // Held within 0.001 and 1.0, each by itself.
    keys({ch('1'), ch('1'), ch('1'), ch('1'), ch('9'), ch('9'), ch('9'), ch('9'), ch('9')});
    for (int i = 0; i < 9; ++i) edit_percentile_keys(p, &step);
    EXPECT_FLOAT_EQ(p[0], 0.001f);
    EXPECT_FLOAT_EQ(p[2], 1.0f);
    // The step: doubled while below 0.1, halved while above 0.01.
    keys({ch('+'), ch('+'), ch('-'), ch('-'), ch('-'), ch('-'), ch('-')});
    const float steps[] = {0.1f, 0.1f, 0.05f, 0.025f, 0.0125f, 0.00625f, 0.00625f};
    for (float want : steps) {
        edit_percentile_keys(p, &step);
        EXPECT_FLOAT_EQ(step, want);
    }
    keys({down});
    EXPECT_EQ(edit_percentile_keys(p, &step), 0x50);  // the scan code comes back
}

TEST_F(scaling, scale_keys)
{
    const int16_t channels[3] = {0, 1, 2};
    int16_t active = 0, step = 2;
    scale_params[0] = scale_param{10, 100, 250};
    keys({ch('7'), up, ch('9'), ch('9'), ch('9'), ch('9')});
    for (int i = 0; i < 6; ++i) edit_scale_keys(&active, channels, &step);
    EXPECT_EQ(scale_params[0].min, 12);
    EXPECT_EQ(scale_params[0].mid, 102);
    EXPECT_EQ(scale_params[0].max, 255);  // held at 255
    // Alt-N (scan code 31h, the code of '1') is no number-pad key.
    keys({{0, 0x31}, ch('n')});
    edit_scale_keys(&active, channels, &step);
    EXPECT_EQ(scale_params[0].min, 12);
    edit_scale_keys(&active, channels, &step);
    EXPECT_EQ(negative_flag[0], 1);
    // The step stays within 1 and 16.
    keys({ch('+'), ch('+'), ch('+'), ch('+'), ch('-'), ch('-'), ch('-'), ch('-'), ch('-'), ch('-')});
    const int16_t steps[] = {4, 8, 16, 16, 8, 4, 2, 1, 1, 1};
    for (int16_t want : steps) {
        edit_scale_keys(&active, channels, &step);
        EXPECT_EQ(step, want);
    }
    // Enter moves on (blue back to red), Backspace back (red to blue).
    keys({enter, enter, enter, {8, 0x0E}, ch('2')});
    const int16_t actives[] = {1, 2, 0, 2};
    for (int16_t want : actives) {
        edit_scale_keys(&active, channels, &step);
        EXPECT_EQ(active, want);
    }
    scale_params[2] = scale_param{0, 0, 0};
    edit_scale_keys(&active, channels, &step);
    EXPECT_EQ(scale_params[2].mid, 0);  // held at 0
}

TEST_F(scaling, printed_table)
{
    scale_params[0] = scale_param{1, 127, 255};
    scale_params[1] = scale_param{-1, 22, 333};
    const float p[3] = {0.05f, 0.5f, 0.95f};
    print_scale_table(0, 1, 2, p, 1);
    const std::string want =
        "\n\n"
        "--------------------------------------\n"
        "        Current Scaling Parameters    \n"
        "--------------------------------------\n"
        "       Minimum   Mid-Point   Maximum  \n"
        "----- ---------- ---------- ----------\n"
        "  red      1        127        255    \n"
        "green     -1         22        333    \n"
        " blue      0        127        255    \n"
        "\n\n"
        "------------ ---------- --------------\n"
        "Use 'Number Pad' to change percentiles\n"
        "------------ ---------- --------------\n"
        "up       7          8          9\n"
        "------------ ---------- --------------\n"
        "        0.05       0.50       0.95    percentile\n"
        "------------ ---------- --------------\n"
        "down     1          2          3\n"
        "------------ ---------- --------------\n";
    EXPECT_EQ(vpc::fe::transcript_take(), want);
}

TEST_F(scaling, preview_draws_half_size_in_its_ramp)
{
    write_file(drives.c / "r.img", raw_image(40, 10, [](int c, int l) { return c * 20 + l; }));
    image(0, "r.img", 40, 10);
    ASSERT_EQ(show_channel_preview(0, 100, 50, 64, 7), 1);
    // Row j of the preview is image line 2j, column i sample 2i, as 64 + v / 4.
    EXPECT_EQ(read_pixel(0, 100 + 4, 50 + 18), 64 + (8 * 20 + 36) / 4);
    EXPECT_EQ(read_pixel(0, 100 + 5, 50 + 18), 0);        // five columns shown
    EXPECT_EQ(read_pixel(0, 100 + 4, 50 + 20), 0);        // twenty rows
    EXPECT_EQ(read_pixel(0, 100 + 1, 50 + 0), 1);         // under the name box
    EXPECT_EQ(show_channel_preview(1, 0, 0, 64, 7), -1);  // no name
    image(1, "none.img", 8, 10);
    EXPECT_EQ(show_channel_preview(1, 0, 0, 64, 7), -1);
    EXPECT_NE(vpc::fe::transcript_take().find("Could not find 'none.img'\n"), std::string::npos);
}

// The whole scaling menu: histogram from the full files, then "Use as is".
TEST_F(scaling, menu_histogram_then_use_as_is)
{
    write_file(drives.c / "r.img", raw_image(10, 10, [](int c, int) { return c * 25; }));
    for (int k = 0; k < 3; ++k) image(k, "r.img", 10, 10);
    // Row 2 (Histogram from full image files), then "Use as is", then Exit.
    keys({down, enter, enter, down, down, enter});
    EXPECT_EQ(scale_set_menu(0, 1, 2), 1);
    EXPECT_EQ(scale_params[0].min, 0);    // 10% at value 0: the 5th percentile
    EXPECT_EQ(scale_params[0].mid, 100);  // value 100 reaches 50%
    EXPECT_EQ(scale_params[0].max, 225);
    EXPECT_EQ(stretch_table[0][100], 128);
    EXPECT_EQ(stretch_table[0][225], 255);
    // A missing file ends the menu with -1.
    std::filesystem::remove(drives.c / "r.img");
    keys({down, enter});
    EXPECT_EQ(scale_set_menu(0, 1, 2), -1);
}

// "Change table": the percentile keys recompute the values; Enter builds the
// tables from them, Esc keeps the tables (the values stay recomputed).
TEST_F(scaling, menu_change_table)
{
    write_file(drives.c / "r.img", raw_image(10, 10, [](int c, int) { return c * 25; }));
    for (int k = 0; k < 3; ++k) image(k, "r.img", 10, 10);
    // Histogram, "Change table", '9' (the max percentile up to 1.0, which
    // the ten tenths reach at the last value), Enter; then Exit.
    keys({down, enter, down, enter, ch('9'), enter, down, down, enter});
    EXPECT_EQ(scale_set_menu(0, 1, 2), 1);
    EXPECT_EQ(scale_params[0].max, 225);
    EXPECT_EQ(stretch_table[0][225], 255);
    // '8' three times: the mid percentile to 0.65; Esc: the table stays.
    scale_params[0] = scale_param{0, 127, 255};
    keys({down, enter, down, enter, ch('8'), ch('8'), ch('8'), esc, down, down, enter});
    EXPECT_EQ(scale_set_menu(0, 1, 2), 1);
    EXPECT_EQ(scale_params[0].mid, 150);    // 0.65: reached at the 7th of ten values
    EXPECT_EQ(stretch_table[0][100], 128);  // built from mid 100 before the keys
    EXPECT_NE(vpc::fe::transcript_take().find("        0.05       0.65       0.95    percentile\n"), std::string::npos);
}

// "Change image": the previews, then the scale editor over the palette.
TEST_F(scaling, menu_change_image)
{
    // Eight values of one eighth each: the cumulative fractions are exact.
    write_file(drives.c / "r.img", raw_image(100, 8, [](int c, int) { return c * 30; }));
    for (int k = 0; k < 3; ++k) image(k, "r.img", 100, 8);
    // Histogram, "Change image", a key, '7' (red min + 2), Enter (green
    // active), 'n' (green inverted), Esc; then Exit.
    keys({down, enter, down, down, enter, ch(' '), ch('7'), enter, ch('n'), esc, down, down, enter});
    EXPECT_EQ(scale_set_menu(0, 1, 2), 1);
    // The percentiles 0.01, 0.5, 0.99 over values 0, 30, ..., 210.
    EXPECT_EQ(scale_params[0].min, 2);
    EXPECT_EQ(scale_params[0].mid, 90);
    EXPECT_EQ(scale_params[0].max, 210);
    EXPECT_EQ(scale_params[1].min, 0);
    EXPECT_EQ(negative_flag[1], 1);
    EXPECT_EQ(stretch_table[1][0], 255);
    for (int c = 0; c < 3; ++c)
        for (int i : {0, 10, 40, 63})
            EXPECT_EQ(scratch_palette.colour[64 + 64 * c + i].red, stretch_table[c][4 * i] & 0xFF) << c << " " << i;
    EXPECT_EQ(scratch_palette.colour[7].red, 255);  // the preview colours
    EXPECT_EQ(scratch_palette.colour[13].blue, 200);
}

// The 16-colour display types offer no previews: the third option, which
// shows them in a 256-colour table, is not there.
TEST_F(scaling, previews_only_on_256_colour_screens)
{
    write_file(drives.c / "r.img", raw_image(10, 10, [](int c, int) { return c * 25; }));
    for (int k = 0; k < 3; ++k) image(k, "r.img", 10, 10);
    struct type_case {
        char type;
        bool previews;
    };
    for (const type_case c : {type_case{'X', true}, type_case{'E', false}, type_case{'V', false}}) {
        start(c.type);
        scratch_palette.colour[100] = rgb_colour{1, 2, 3};
        // Histogram, then the third option when there is one (the last one
        // otherwise); Esc from there on.
        keys({down, enter, down, down, enter});
        EXPECT_EQ(scale_set_menu(0, 1, 2), 1) << c.type;
        EXPECT_EQ(scratch_palette.colour[100].red != 1, c.previews) << c.type;
    }
}

}  // namespace
