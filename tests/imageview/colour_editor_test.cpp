// The colour table editor: tone table and component stretch by value, and
// the editor driven by keys down to the DAC and the colour table file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <cstring>
#include <vector>

#include "imageview/colour_editor.h"
#include "view_fixture.h"

namespace {

using namespace view_test;

std::array<int, 3> rgb(const rgb_colour& c) { return {c.red, c.green, c.blue}; }
std::array<int, 3> rgb6(const rgb_colour& c) { return {c.red >> 2, c.green >> 2, c.blue >> 2}; }

bool same(const rgb_palette& a, const rgb_palette& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A colourful table: entry i = (i, 255 - i, 3i mod 256), entry 0 black and
// 255 white.
rgb_palette colourful()
{
    rgb_palette p{};
    for (int i = 0; i < 256; ++i) p.colour[i] = rgb_colour{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3 % 256)};
    p.colour[0] = rgb_colour{0, 0, 0};
    p.colour[255] = rgb_colour{255, 255, 255};
    return p;
}

// Keys that choose menu item n from the previous choice `from`.
std::vector<key> pick(int from, int n)
{
    std::vector<key> k;
    for (int i = from; i < n; ++i) k.push_back(down);
    for (int i = n; i < from; ++i) k.push_back(up);
    k.push_back(enter);
    return k;
}

std::vector<key> operator+(std::vector<key> a, const std::vector<key>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<key> repeat(key k, int n) { return std::vector<key>(size_t(n), k); }

class colour_editor : public view_fixture {
protected:
    image_label& label() { return image_labels[0]; }
    void show(const rgb_palette& p)
    {
        label().palette = p;
        gfx_set_palette(&label().palette);
    }
    int16_t run(const std::vector<key>& k)
    {
        keys(k);
        return edit_lut();
    }
};

// ---------------------------------------------------------------- by value

TEST_F(colour_editor, tone_table)
{
    struct tone_case {
        const char* what;
        tone_params t;
        rgb_colour in;
        std::array<int, 3> out;
    };
    const tone_case cases[] = {
        {"all at 1.0", {}, {100, 150, 200}, {100, 150, 200}},
        {"saturation 0", {1, 1, 1, 0.0f, 1}, {200, 100, 50}, {200, 200, 200}},
        {"saturation 2", {1, 1, 1, 2.0f, 1}, {200, 100, 50}, {200, 67, 0}},
        {"brightness 2", {1, 1, 1, 1, 2.0f}, {100, 150, 200}, {201, 255, 255}},
        {"red gain 0", {0.0f, 1, 1, 1, 1}, {200, 100, 50}, {0, 100, 50}},
        {"a grey keeps its value", {0.5f, 1, 1, 0.0f, 1}, {80, 80, 80}, {40, 80, 80}},
        {"brightness 0", {1, 1, 1, 1, 0.0f}, {9, 8, 7}, {0, 0, 0}},
    };
    for (const tone_case& c : cases) {
        rgb_palette in{}, out{};
        in.colour[7] = c.in;
        tone_table(in, out, c.t);
        EXPECT_EQ(rgb(out.colour[7]), c.out) << c.what;
    }
}

TEST_F(colour_editor, stretch_rgb)
{
    rgb_palette p{};
    for (auto& c : p.colour) c = rgb_colour{120, 7, 60};
    p.colour[1] = rgb_colour{20, 7, 10};
    p.colour[2] = rgb_colour{220, 7, 90};
    p.colour[3] = rgb_colour{0, 0, 0};
    p.colour[4] = rgb_colour{255, 255, 255};
    stretch_rgb(p);
    EXPECT_EQ(rgb(p.colour[1]), (std::array<int, 3>{0, 7, 0}));      // green has no range: kept
    EXPECT_EQ(rgb(p.colour[5]), (std::array<int, 3>{127, 7, 159}));  // blue 10..90: 60 -> 50 / 80 x 255
    EXPECT_EQ(rgb(p.colour[2]), (std::array<int, 3>{255, 7, 255}));
    EXPECT_EQ(rgb(p.colour[3]), (std::array<int, 3>{0, 0, 0}));        // black stays black
    EXPECT_EQ(rgb(p.colour[4]), (std::array<int, 3>{255, 255, 255}));  // and white white

    rgb_palette only_black_and_white{};
    only_black_and_white.colour[9] = rgb_colour{255, 255, 255};
    const rgb_palette before = only_black_and_white;
    stretch_rgb(only_black_and_white);
    EXPECT_TRUE(same(only_black_and_white, before));
}

// ---------------------------------------------------------------- by keys

TEST_F(colour_editor, leaving_at_once_keeps_the_table)
{
    const rgb_palette p = colourful();
    for (const std::vector<key>& k : {std::vector<key>{esc}, pick(0, 5), pick(0, 0) + std::vector<key>{enter, esc}}) {
        show(p);
        EXPECT_EQ(run(k), 1);
        EXPECT_TRUE(same(label().palette, p));
        EXPECT_EQ(dac(100), rgb6(p.colour[100]));
    }
}

TEST_F(colour_editor, tone_editor_keys_reach_the_dac)
{
    const rgb_palette p = colourful();
    show(p);
    // Red gain to 0, then saturation to 0 (greys of the largest component):
    // the red component is taken out after the saturation step.
    EXPECT_EQ(run(pick(0, 0) + repeat(end_key, 25) + repeat(ch('-'), 25) + std::vector<key>{ch('x'), enter, esc}), 1);
    for (int i : {0, 1, 60, 100, 254, 255}) {
        const rgb_colour c = p.colour[i];
        const int top = std::max({c.red, c.green, c.blue});
        EXPECT_EQ(rgb(label().palette.colour[i]), (std::array<int, 3>{0, top, top})) << i;
        EXPECT_EQ(dac(i), (std::array<int, 3>{0, top >> 2, top >> 2})) << i;
    }
    EXPECT_TRUE(same(label().backup_palette, p));

    // Brightness up by 20 steps in a second use: the parameters start again
    // from 1.0 on the table left by the first use.
    show(p);
    const rgb_palette before = p;
    EXPECT_EQ(run(pick(0, 0) + repeat(ch('b'), 20) + std::vector<key>{esc, esc}), 1);
    EXPECT_GE(label().palette.colour[100].red, 199);  // 100 doubled (with float steps of 0.05)
    EXPECT_LE(label().palette.colour[100].red, 201);
    EXPECT_EQ(label().palette.colour[200].red, 255);
    // 'd' below 0 holds brightness at 0 and 'r' keeps it: all black.
    show(before);
    EXPECT_EQ(run(pick(0, 0) + repeat(ch('d'), 30) + std::vector<key>{ch('r'), enter, esc}), 1);
    for (int i : {0, 100, 255}) EXPECT_EQ(rgb(label().palette.colour[i]), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(colour_editor, r_brings_back_the_table_of_the_entry)
{
    const rgb_palette p = colourful();
    show(p);
    fill_box(0, 77, nullptr, 0, 0, screen_width, screen_height);
    const std::vector<key> k = pick(0, 1)                                             // stretch RGB
                               + pick(1, 3) + std::vector<key>{enter, home, up, esc}  // change one colour
                               + pick(3, 0) + std::vector<key>{ch('r'), enter}        // tone editor: 'r'
                               + std::vector<key>{esc};
    EXPECT_EQ(run(k), 1);
    EXPECT_TRUE(same(label().palette, p));
    EXPECT_EQ(dac(77), rgb6(p.colour[77]));

    // "reset" does the same from the menu.
    show(p);
    EXPECT_EQ(run(pick(0, 1) + pick(1, 2) + std::vector<key>{esc}), 1);
    EXPECT_TRUE(same(label().palette, p));
}

TEST_F(colour_editor, change_one_colour_under_the_cursor)
{
    rgb_palette p = colourful();
    p.colour[77] = rgb_colour{250, 251, 3};
    p.colour[78] = rgb_colour{10, 20, 30};
    show(p);
    fill_box(0, 77, nullptr, 0, 0, screen_width, screen_height);
    fill_box(0, 78, nullptr, 336, 240, 1, 1);  // one step right of the centre
    // First use at the centre: red +4 (250 -> 254, then held), green stays
    // at 251, blue at 3; plain keys are ignored. The second use starts where the
    // cursor was left and moves one step right.
    std::vector<key> k = pick(0, 3) + std::vector<key>{enter, home, up, pgdn, ch('7'), home, esc};
    k = k + pick(3, 3) + std::vector<key>{right, enter, pgup, esc} + std::vector<key>{esc};
    EXPECT_EQ(run(k), 1);
    EXPECT_EQ(rgb(label().palette.colour[77]), (std::array<int, 3>{254, 251, 3}));
    EXPECT_EQ(dac(77), (std::array<int, 3>{254 >> 2, 251 >> 2, 0}));
    EXPECT_EQ(rgb(label().palette.colour[78]), (std::array<int, 3>{10, 20, 34}));
}

TEST_F(colour_editor, saved_table_reads_back_the_same)
{
    rgb_palette p = colourful();
    show(p);
    std::strcpy(label().pal_pointer, "scene.pal");
    imageview_test::write_file(drives.c / "scene.pal", "old\n");
    // Stretch, then save and answer 'y'.
    EXPECT_EQ(run(pick(0, 1) + pick(1, 4) + std::vector<key>{ch('y')}), 0);
    stretch_rgb(p);
    std::string want;
    for (int i = 0; i < 256; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "%3d %3d %3d %3d\n", i, p.colour[i].red, p.colour[i].green, p.colour[i].blue);
        want += line;
    }
    EXPECT_EQ(imageview_test::read_file(drives.c / "scene.pal"), want);
    ASSERT_EQ(set_palette('P', "scene.pal"), 1);
    EXPECT_TRUE(same(label().palette, p));
    EXPECT_EQ(screen_width, 640);  // the display is set up again
}

TEST_F(colour_editor, save_refused_or_impossible_writes_nothing)
{
    struct save_case {
        const char* what;
        const char* pal_pointer;
        key answer;
    };
    const save_case cases[] = {
        {"answer n", "scene.pal", ch('n')},
        {"answer Y", "scene.pal", ch('Y')},
        {"no colour table file", "", ch('y')},
    };
    for (const save_case& c : cases) {
        imageview_test::write_file(drives.c / "scene.pal", "old\n");
        show(colourful());
        std::strcpy(label().pal_pointer, c.pal_pointer);
        EXPECT_EQ(run(pick(0, 4) + std::vector<key>{c.answer}), 0) << c.what;
        EXPECT_EQ(imageview_test::read_file(drives.c / "scene.pal"), "old\n") << c.what;
    }
}

// A table file that cannot be opened for writing is named, and the editor
// comes back over the image with the edits.
TEST_F(colour_editor, save_that_cannot_be_made_keeps_the_edits)
{
    imageview_test::write_file(drives.c / "img.raw", std::string(16 * 8, '\x21'));
    describe("img.raw", 8, 16);
    image_fp.fp = open_in_dirs_rb("img.raw");
    ASSERT_NE(image_fp.fp, nullptr);
    view.reduction = 1;
    last_factor = 1;
    view.view_lines = 8;
    view.view_samples = 16;
    rgb_palette p = colourful();
    show(p);
    std::strcpy(label().pal_pointer, "nodir\\scene.pal");
    vpc::fe::console_reset();
    vpc::fe::transcript_capture(true);
    // Stretch, save ('y', then a key after the message), then exit color.
    EXPECT_EQ(run(pick(0, 1) + pick(1, 4) + std::vector<key>{ch('y'), ch(' ')} + pick(4, 5)), 1);
    stretch_rgb(p);
    EXPECT_TRUE(same(label().palette, p));
    EXPECT_EQ(dac(100), rgb6(p.colour[100]));
    EXPECT_NE(vpc::fe::transcript_take().find("Could not open 'nodir\\scene.pal' for writing"), std::string::npos);
    vpc::fe::transcript_capture(false);
    EXPECT_EQ(read_pixel(0, 15, 7), 0x21);  // the image is drawn again
    EXPECT_EQ(read_pixel(0, 16, 7), 0);
}

// The 16-colour display types show the table through 16 greys of their own:
// a save would replace the file's colours by them, so none is made, and the
// editor goes on over the same screen.
TEST_F(colour_editor, no_save_in_sixteen_colour_types)
{
    std::string table;
    for (int i = 0; i < 256; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "%3d %3d %3d %3d\n", i, i == 5 ? 200 : i, i == 5 ? 100 : 255 - i,
                      i == 5 ? 50 : i / 2);
        table += line;
    }
    for (char type : {'E', 'V'}) {
        start(type);
        imageview_test::write_file(drives.c / "e.pal", table);
        ASSERT_EQ(set_palette('P', "e.pal"), 1);
        std::strcpy(label().pal_pointer, "e.pal");
        fill_pattern(16);
        const screen_copy before;
        EXPECT_EQ(run(pick(0, 4) + std::vector<key>{ch('y'), esc}), 1) << type;
        EXPECT_EQ(imageview_test::read_file(drives.c / "e.pal"), table) << type;
        EXPECT_TRUE(screen_copy() == before) << type;
    }
}

}  // namespace
