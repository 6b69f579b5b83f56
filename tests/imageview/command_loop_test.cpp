// The per-image command loop: its starting values, the caption, the Targa
// screen dump, the histogram boxes and the menu bar's dispatch.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "imageview/command_loop.h"
#include "imageview/label_tarnu.h"
#include "imageview/popup.h"
#include "screen/menubar.h"
#include "screen/text.h"
#include "view_fixture.h"

namespace {

using namespace view_test;
using imageview_test::read_file;
using imageview_test::write_file;

// Script steps of the menu bar from its first title: Down opens a
// drop-down on its first item, each further Down is the next item.
const std::string menu_quit = "key Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Enter\n";
// Both arguments count from 0 and match menu_bar_table[title].sub[item], so menu_item_steps(0, 1)
// picks "Targa File". Title 0 sends no Right at all.
std::string menu_item_steps(int title, int item)
{
    std::string k;
    for (int i = 0; i < title; ++i) k += "key Right\n";
    for (int i = 0; i <= item + 1; ++i) k += "key Down\n";
    return k + "key Enter\n";
}

class command_loop : public view_fixture {
protected:
    void SetUp() override
    {
        view_fixture::SetUp();
        vpc::dos_chdir("C:\\");
    }
    // A 600 x 400 image with a palette that tells the entries apart.
    void sample_image()
    {
        write_file(drives.c / "scene.img", raw_image(400, 600, [](int c, int l) { return (c / 3 + l) & 0xFF; }));
        image_label& l = describe("scene.img", 400, 600);
        l.pal_type = 'g';
        current_slot = 0;
    }
};

TEST_F(command_loop, starting_values_follow_screen_and_data_range)
{
    struct value_case {
        char type;
        int16_t data_min, data_max;
        command_loop_values want;
    };
    // The wanted values stand in the order cursor x, y, step, graph x, y, w, h, area x, y, w, h.
    // On the 640-wide screen the graph is data_max - data_min + 16 wide: 73 - 10 + 16 = 79. An
    // inverted range counts as 0 and leaves 16, and 4095 + 16 is cut to 638.
    const value_case cases[] = {
        // graph box 271 x 142 ending at (638, 478); area H / 6
        {'X', 0, 255, {320, 240, 16, 368, 337, 271, 142, 80, 80, 80, 80}},
        {'S', 0, 255, {160, 100, 8, 180, 124, 139, 75, 33, 33, 33, 33}},
        {'X', 10, 73, {320, 240, 16, 560, 337, 79, 142, 80, 80, 80, 80}},
        // a range wider than the screen: the box is held on it
        {'X', 0, 4095, {320, 240, 16, 1, 337, 638, 142, 80, 80, 80, 80}},
        {'X', 200, 100, {320, 240, 16, 623, 337, 16, 142, 80, 80, 80, 80}},
    };
    for (const value_case& c : cases) {
        // Neighbouring cases of one display type share a screen mode, so the mode is started again
        // only when the type changes.
        if (display_type != c.type) start(c.type);
        image_labels[3].data_min = c.data_min;
        image_labels[3].data_max = c.data_max;
        const command_loop_values v = start_loop_values(3);
        const command_loop_values& w = c.want;
        EXPECT_EQ(v.cursor_x, w.cursor_x) << c.type;
        EXPECT_EQ(v.cursor_y, w.cursor_y) << c.type;
        EXPECT_EQ(v.step, w.step) << c.type;
        EXPECT_EQ(v.graph_x, w.graph_x) << c.type << " " << c.data_max;
        EXPECT_EQ(v.graph_y, w.graph_y) << c.type;
        EXPECT_EQ(v.graph_w, w.graph_w) << c.type << " " << c.data_max;
        EXPECT_EQ(v.graph_h, w.graph_h) << c.type;
        EXPECT_EQ(v.area_x, w.area_x);
        EXPECT_EQ(v.area_w, w.area_w);
        EXPECT_EQ(v.area_h, w.area_h);
        // The outline is drawn on column graph_x + graph_w, one past the interior, so that column
        // must itself be on the screen: 368 + 271 = 639 is the last one allowed.
        EXPECT_LE(v.graph_x + v.graph_w, screen_width - 1);
        EXPECT_LE(v.graph_y + v.graph_h, screen_height - 1);
    }
}

TEST_F(command_loop, caption_ends_at_the_right_and_bottom_edges)
{
    clear_page(0, 0);
    caption_record& c = image_labels[2].caption_block;
    c.caption_count = 2;
    c.caption_colour = 200;
    c.caption_size = 2;
    // The width is the length of the longest line, here ten characters. It fixes the starting
    // column for both lines.
    c.caption_width = 10;
    std::strcpy(c.caption_lines[0], "HHHHHHHHHH");
    std::strcpy(c.caption_lines[1], "HHHH");
    draw_caption(2);
    const screen_copy s;
    // If nothing is drawn, the minimums stay at 9999 and fail their upper bounds below. The
    // maximums of -1 alone would pass.
    int min_x = 9999, min_y = 9999, max_x = -1, max_y = -1, second_row = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const uint8_t v = s.at(x, y);
            if (v == 0) continue;
            ASSERT_EQ(v, 200);
            min_x = std::min(min_x, x);
            min_y = std::min(min_y, y);
            max_x = std::max(max_x, x);
            max_y = std::max(max_y, y);
            // Row 465 is 450 + 15, where the second text line begins, so this keeps the rightmost
            // lit column of "HHHH" only.
            if (y >= 465) second_row = std::max(second_row, x);
        }
    // 640 - 7 x 10 = 570, 480 - 15 x 2 = 450; the second line starts in the
    // same column and is shorter.
    EXPECT_GE(min_x, 570);
    // A few columns of slack allow for blank space at the left of a character cell.
    EXPECT_LT(min_x, 574);
    EXPECT_GE(min_y, 450);
    EXPECT_LT(min_y, 456);
    EXPECT_LE(max_x, 639);
    EXPECT_LE(max_y, 479);
    // Four characters from column 570 end before 570 + 28 = 598. A second line aligned to the
    // right edge would reach the 630s and fail here.
    EXPECT_LT(second_row, 570 + 4 * 7 + 1);

    // No lines, or a size below 1: nothing drawn.
    clear_page(0, 0);
    c.caption_size = 0;
    draw_caption(2);
    c.caption_size = 2;
    c.caption_count = 0;
    draw_caption(2);
    // Slots -1 and label_slot_count lie just outside the table, and both must return without
    // drawing. The one blank copy below covers all four calls.
    draw_caption(-1);
    draw_caption(label_slot_count);
    const screen_copy blank;
    for (uint8_t v : blank.px) ASSERT_EQ(v, 0);
}

TEST_F(command_loop, dump_names_skip_every_name_in_the_search_directories)
{
    EXPECT_EQ(next_dump_name(), "tarnu0.tga");
    ASSERT_EQ(add_search_dir("D:\\pics"), 1);
    // The added directory must be in place before the list is built. The files come later, so
    // next_dump_name has to look at the disk on each call.
    build_search_dirs();
    write_file(drives.c / "tarnu0.tga", "x");
    write_file(drives.d / "pics" / "tarnu1.tga", "x");
    EXPECT_EQ(next_dump_name(), "tarnu2.tga");
    write_file(drives.c / "xmg" / "tarnu2.tga", "x");  // the per-type subdirectory
    EXPECT_EQ(next_dump_name(), "tarnu3.tga");
}

TEST_F(command_loop, dump_is_the_screen_bottom_row_first_in_palette_colours)
{
    fill_pattern();
    rgb_palette& p = image_labels[current_slot].palette;
    // The three components run differently so that swapped channels show. Entry 40 is red 40,
    // green 215 and blue 280 - 256 = 24.
    for (int i = 0; i < 256; ++i) p.colour[i] = rgb_colour{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
    // Number 0 is taken, so the dump has to go to tarnu1.tga, and the last check proves that this
    // file was not overwritten.
    write_file(drives.c / "tarnu0.tga", "old");
    const screen_copy before;
    screen_dump();
    const std::string t = read_file(drives.c / "tarnu1.tga");
    ASSERT_EQ(t.size(), 18u + 4u * 640u * 480u);
    // Width and height are stored low byte first: 0x80, 2 is 640 and 0xE0, 1 is 480. The 32 is the
    // bits per pixel, which gives the four bytes counted in the size above.
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 2, 0xE0, 1, 32, 0};
    EXPECT_EQ(std::memcmp(t.data(), header, 18), 0);
    for (int y : {0, 1, 240, 479})
        for (int x : {0, 1, 333, 639}) {
            // Row 479 comes straight after the header at offset 18, and row 0 is last, starting at
            // 18 + 4 * 479 * 640 = 1226258.
            const size_t at = 18 + 4 * (size_t(479 - y) * 640 + size_t(x));
            const rgb_colour& c = p.colour[before.at(x, y)];
            EXPECT_EQ(uint8_t(t[at]), c.blue) << x << "," << y;
            EXPECT_EQ(uint8_t(t[at + 1]), c.green) << x << "," << y;
            EXPECT_EQ(uint8_t(t[at + 2]), c.red) << x << "," << y;
            EXPECT_EQ(uint8_t(t[at + 3]), 0);
        }
    EXPECT_TRUE(screen_copy() == before) << "the dump changed the screen";
    EXPECT_EQ(read_file(drives.c / "tarnu0.tga"), "old");
}

TEST_F(command_loop, image_that_cannot_be_shown_returns_at_once)
{
    describe("missing.img", 100, 100);
    keys({esc});
    // Slot 0 is described but its file does not exist. The two calls after it fail on the slot
    // number instead, with the same result.
    EXPECT_EQ(image_command_loop(0), -1);
    EXPECT_EQ(image_command_loop(-1), -1);
    EXPECT_EQ(image_command_loop(label_slot_count), -1);
}

TEST_F(command_loop, menu_bar_dispatches_until_quit)
{
    sample_image();
    // Zoom box Esc (full view); Esc on the bar comes back; Targa File; Hide
    // Menu waits for one key; Quit.
    scripted run("key Esc\nkey Esc\n" + menu_item_steps(0, 1) + menu_item_steps(0, 2) + "key q\n" + menu_quit);
    EXPECT_EQ(image_command_loop(0), 1);
    // A loop that ended early would leave steps unread, so this shows that the Quit at the end of
    // the script was what ended it.
    EXPECT_TRUE(run.used_up());
    const std::string t = read_file(drives.c / "tarnu0.tga");
    ASSERT_EQ(t.size(), 18u + 4u * 640u * 480u);
    // Image pixel (0, 0) holds 0: the grey ramp's black.
    const size_t top_left = 18 + 4 * (size_t(479) * 640);
    EXPECT_EQ(uint8_t(t[top_left]), 0);
    const size_t inside = 18 + 4 * (size_t(479 - 10) * 640 + 30);  // value 20
    // In the grey ramp each component equals the pixel value, so blue and red must both be 20.
    EXPECT_EQ(uint8_t(t[inside]), 20);
    EXPECT_EQ(uint8_t(t[inside + 2]), 20);
    EXPECT_EQ(label_menu_table, menu_bar_table);
}

TEST_F(command_loop, menu_table_is_the_programs_own)
{
    struct item_case {
        int title, item;
        const char* label;
        char code;
    };
    const item_case cases[] = {
        {0, 0, "Color", 'C'},     {0, 1, "Targa File", 'T'},  {0, 2, "Hide Menu", 'H'}, {2, 0, "pixel info", 'p'},
        {2, 1, "histogram", 'h'}, {2, 2, "shade", 'S'},       {2, 3, "smooth", 's'},    {2, 4, "rescale", 'R'},
        {3, 0, "boundary", 'b'},  {3, 1, "labels .grf", 'l'}, {3, 2, "caption", 'c'},
    };
    for (const item_case& c : cases) {
        EXPECT_STREQ(menu_bar_table[c.title].sub[c.item].label, c.label);
        EXPECT_EQ(menu_bar_table[c.title].sub[c.item].code, uint8_t(c.code));
    }
    const char* titles[] = {"System", "Zoom", "Analyze", "Plot", "Digitize", "Quit", "*"};
    const char codes[] = {' ', 'z', ' ', ' ', 'v', 'x', 0};
    // A title with a drop-down has the code ' ' and a count above 0; the others have a count of 0.
    // The counts add up to the eleven items checked above.
    const int16_t counts[] = {3, 0, 5, 3, 0, 0, 0};
    for (int i = 0; i < 7; ++i) {
        EXPECT_STREQ(menu_bar_table[i].title, titles[i]);
        EXPECT_EQ(menu_bar_table[i].code, uint8_t(codes[i]));
        EXPECT_EQ(menu_bar_table[i].count, counts[i]);
    }
    // The reader's update: no caption lines, no caption item.
    image_labels[0].caption_block.caption_count = 0;
    // update_menus changes the shared table in place, so the item must be seen to go off and then
    // on again.
    update_menus(menu_bar_table, 0);
    EXPECT_EQ(menu_bar_table[3].sub[2].enabled, 0);
    image_labels[0].caption_block.caption_count = 1;
    update_menus(menu_bar_table, 0);
    EXPECT_EQ(menu_bar_table[3].sub[2].enabled, 1);
}

TEST_F(command_loop, histogram_boxes_and_the_black_box_left_behind)
{
    fill_pattern();
    set_palette('G', "");
    command_loop_values v = start_loop_values(0);
    const screen_copy before;
    // Graph box placed as it is; an area of 4 x 80 is not processed; an area
    // of 80 x 80 is; Esc ends.
    std::string steps = "key Enter\n";
    for (int i = 0; i < 9; ++i) steps += "key N\n";
    steps += "key Enter\n";
    for (int i = 0; i < 9; ++i) steps += "key W\n";
    steps += "key Enter\nkey Esc\n";
    {
        scripted run(steps);
        // The command changes v itself, so the boxes as the user left them can be read from it
        // afterwards.
        histogram_command(0, v);
        EXPECT_TRUE(run.used_up());
    }
    // Narrowing from 80 stops at 2 however many N keys follow. Nine W keys then add 16 each: 2 +
    // 144 = 146.
    EXPECT_EQ(v.area_w, 2 + 9 * 16);
    const screen_copy after;
    for (int y = 0; y < after.height; ++y) {
        for (int x = 0; x < after.width; ++x) {
            const bool in_graph =
                x >= v.graph_x && x < v.graph_x + v.graph_w && y >= v.graph_y && y < v.graph_y + v.graph_h;
            // The outline is the column just right of the interior and the row just below it. Its
            // pixels are left out of both checks.
            const bool on_outline =
                (x == v.graph_x + v.graph_w || y == v.graph_y + v.graph_h) && x >= v.graph_x && y >= v.graph_y;
            if (in_graph) {
                ASSERT_EQ(after.at(x, y), ui_colours.black) << x << "," << y;
            } else if (!on_outline) {
                // Everything outside the graph box and its outline must be as it was before the
                // command, including where the area box and the labels were drawn.
                ASSERT_EQ(after.at(x, y), before.at(x, y)) << x << "," << y << ": a label was not put back";
            }
        }
    }
}

}  // namespace
