// Display set-up on the virtual card, and tarnu's description reader with the
// search directories, the projection library and its fatal messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imageview/display.h"
#include "imageview/label_tarnu.h"
#include "imageview/search_dirs.h"
#include "imageview/state.h"
#include "imageview_fixture.h"
#include "mapproj/mapproj.h"
#include "pc/devices.h"
#include "screen/draw.h"
#include "screen/driver.h"

namespace {

using namespace imageview_test;

uint8_t bios_mode()
{
    vpc::regs r;
    r.ax = 0x0F00;
    vpc::int86(0x10, r);
    return r.al();
}

struct display_case {
    char type;
    int16_t width, height, colours, divisor;
    const char* ext;
};

TEST(setup_display, each_display_type)
{
    vpc::dev::video_reset(vpc::dev::board::et4000);
    const display_case cases[] = {
        {'X', 640, 480, 256, 2, ".xmg"},
        {'V', 640, 480, 16, 2, ".vmg"},
        {'S', 320, 200, 256, 3, ".smg"},
        {'E', 640, 350, 16, 2, ".emg"},
    };
    for (const display_case& c : cases) {
        display_type = c.type;  // the divisor of S must not stay for E
        last_factor = 4;
        ASSERT_EQ(setup_display(), 1) << c.type;
        EXPECT_EQ(display_type, c.type);
        EXPECT_EQ(screen_width, c.width) << c.type;
        EXPECT_EQ(screen_height, c.height) << c.type;
        EXPECT_EQ(colour_count, c.colours) << c.type;
        EXPECT_EQ(text_divisor, c.divisor) << c.type;
        EXPECT_STREQ(display_ext, c.ext);
        EXPECT_EQ(last_factor, -1);
    }
    text_mode();
    display_type = 'X';
    text_divisor = 2;
}

TEST(setup_display, x_without_480_rows_runs_as_y)
{
    vpc::dev::video_reset(vpc::dev::board::paradise256);
    display_type = 'X';
    ASSERT_EQ(setup_display(), 1);
    EXPECT_EQ(display_type, 'Y');
    EXPECT_STREQ(display_ext, ".ymg");
    EXPECT_EQ(screen_height, 400);
    reset_search_dirs();
    build_search_dirs();
    std::string first = search_dirs[0];
    EXPECT_EQ(first.substr(first.size() - 4), "ymg\\");
    text_mode();
    vpc::dev::video_reset(vpc::dev::board::et4000);
    display_type = 'X';
}

TEST(setup_display, board_without_the_mode)
{
    vpc::dev::video_reset(vpc::dev::board::vga);
    display_type = 'X';
    EXPECT_EQ(try_setup_display(), -1);
    EXPECT_EQ(bios_mode() & 0x7F, 3);
    vpc::dev::video_reset(vpc::dev::board::et4000);
    display_type = 'X';
    EXPECT_FATAL(
        {
            vpc::dev::video_reset(vpc::dev::board::vga);
            setup_display();
        },
        "Could not boot video board\n\n");
}

TEST(read_label_file, fatal_messages_leave_graphics_first)
{
    vpc::dev::video_reset(vpc::dev::board::et4000);
    display_type = 'X';
    ASSERT_EQ(setup_display(), 1);
    EXPECT_NE(bios_mode() & 0x7F, 3);
    text_mode_for_message();
    EXPECT_EQ(bios_mode() & 0x7F, 3);
    text_mode_for_message();  // in text mode nothing is set again
    EXPECT_EQ(bios_mode() & 0x7F, 3);

    dos_drives drives;
    reset_search_dirs();
    write_file(drives.c / "bad.lbl", "SAMPLE_RATE = 40\n");
    EXPECT_FATAL(read_label_file("bad.lbl", 0), "Invalid SAMPLE_RATE = 40\n");
}

TEST(read_label_file, through_the_search_directories)
{
    dos_drives drives;
    reset_search_dirs();
    display_type = 'X';
    std::strcpy(display_ext, ".xmg");
    build_search_dirs();
    write_file(drives.c / "scene.lbl", "image_lines = 1\n");
    write_file(drives.c / "xmg" / "scene.lbl", "image_lines = 2\nline_samples = 3\n");
    std::strcpy(image_labels[0].label_name, "scene.lbl");
    // The name may be the slot's own field, which the reader empties.
    EXPECT_EQ(read_label_file(image_labels[0].label_name, 0), 1);
    EXPECT_EQ(image_labels[0].image_lines, 2);
    EXPECT_EQ(image_labels[0].line_samples, 3);
    EXPECT_STREQ(image_labels[0].label_name, "");
    EXPECT_EQ(read_label_file("nothing.lbl", 0), -1);
    EXPECT_EQ(image_labels[0].image_lines, 2);  // nothing changed
}

TEST(read_label_file, albers_and_mercator_set_up_the_projection)
{
    dos_drives drives;
    reset_search_dirs();
    write_file(drives.c / "alb.lbl",
               "Projection = A\n23\n29.5\n45.5\n-96\n-2356000\n3172000\n1000\n7\nimage_lines = 5\n");
    ASSERT_EQ(read_label_file("alb.lbl", 0), 1);
    EXPECT_EQ(projection_code, 'A');
    EXPECT_EQ(ellipsoid_index, 7);
    EXPECT_DOUBLE_EQ(albers_constants.a, 6378206.4);
    EXPECT_NEAR(albers_constants.lon0, -96 * 0.01745329251, 1e-12);
    EXPECT_DOUBLE_EQ(map_origin.X0, -2356000);

    write_file(drives.c / "merc.lbl", "Projection = m\n40.0\n-105.0\n1.1\nline_samples = 9\n");
    ASSERT_EQ(read_label_file("merc.lbl", 0), 1);
    EXPECT_EQ(projection_code, 'm');
    EXPECT_EQ(cc.type, 'm');
    EXPECT_DOUBLE_EQ(cc.pixsize, 1.1);
    double x = 0, y = 0;
    cc_ll2xy(&x, &y, 40.0, -105.0);
    EXPECT_DOUBLE_EQ(map_origin.X0, x);
    EXPECT_DOUBLE_EQ(map_origin.Y0, y);
    EXPECT_DOUBLE_EQ(map_origin.pixel_size, 1.1);
    EXPECT_EQ(image_labels[0].line_samples, 9);
}

TEST(read_label_file, image_set_fills_the_slots)
{
    dos_drives drives;
    reset_search_dirs();
    write_file(drives.c / "set.lbl",
               "image_lines = 10\nline_samples = 20\nscan_rate = 4\nset_pointer = 3\nr.img 1 2 3\ng.img\nb.img\n");
    image_labels[2].scan_rate = 99;
    ASSERT_EQ(read_label_file("set.lbl", 0), 3);
    EXPECT_STREQ(image_labels[1].image_pointer, "g.img");
    EXPECT_STREQ(image_labels[2].image_pointer, "b.img");
    EXPECT_EQ(image_labels[2].line_samples, 20);
    EXPECT_EQ(image_labels[2].scan_rate, 99);
    copy_image_record(5, 1);
    EXPECT_STREQ(image_labels[5].image_pointer, "g.img");
}

}  // namespace

namespace {

// read_label_file updates the menu bar that it is given, up to the "*" entry.
TEST(menu_update, reader_sets_the_sub_item_flags)
{
    dos_drives drives;
    reset_search_dirs();
    menu_item table[3] = {};
    table[0] = menu_item{
        "Image", 'I', 0, 4, {{"Caption", 'c', 0}, {"Labels", 'l', 1}, {"Boundary", 'b', 0}, {"Zoom", 'z', 0}}};
    table[1] = menu_item{"*", 0, 0, 1, {{"after the end", 'z', 0}}};
    label_menu_table = table;
    mouse_found = 4;
    write_file(drives.c / "m.lbl",
               "CAPTION = 1 lines colour is 1 size is 2\nTitle\nProjection = Q\n"
               "vector_sets = 1\nc = 1\nc 1 0 3\n");
    ASSERT_EQ(read_label_file("m.lbl", 0), 1);
    EXPECT_EQ(table[0].sub[0].enabled, 1);
    EXPECT_EQ(table[0].sub[1].enabled, 0);  // no graph file
    EXPECT_EQ(table[0].sub[2].enabled, 1);
    EXPECT_EQ(table[0].sub[3].enabled, 1);
    EXPECT_EQ(table[0].enabled, 0);         // the entry's own flag stays
    EXPECT_EQ(table[1].sub[0].enabled, 0);  // past the end of the table
    write_file(drives.c / "e.lbl", "");
    ASSERT_EQ(read_label_file("e.lbl", 0), 1);
    EXPECT_EQ(table[0].sub[0].enabled, 0);
    EXPECT_EQ(table[0].sub[2].enabled, 0);
    label_menu_table = nullptr;
    mouse_found = 0;
}

TEST(menu_update, items_follow_the_description)
{
    dos_drives drives;
    reset_search_dirs();
    write_file(drives.c / "m.lbl",
               "CAPTION = 1 lines colour is 1 size is 2\nTitle\nProjection = Q\n"
               "vector_sets = 1\nc = 1\nc 1 0 3\n");
    ASSERT_EQ(read_label_file("m.lbl", 0), 1);
    EXPECT_FALSE(graph_files_present());
    mouse_found = 4;
    EXPECT_TRUE(menu_code_enabled('c', 0, false));
    EXPECT_TRUE(menu_code_enabled('b', 0, false));
    EXPECT_FALSE(menu_code_enabled('l', 0, false));
    write_file(drives.c / "labels.GRF", "");
    EXPECT_TRUE(graph_files_present());
    EXPECT_TRUE(menu_code_enabled('l', 0, true));
    mouse_found = 0;
    EXPECT_FALSE(menu_code_enabled('l', 0, true));
    EXPECT_TRUE(menu_code_enabled('z', 0, false));

    write_file(drives.c / "e.lbl", "");
    ASSERT_EQ(read_label_file("e.lbl", 0), 1);
    EXPECT_FALSE(menu_code_enabled('c', 0, true));
    EXPECT_FALSE(menu_code_enabled('b', 0, true));
}

}  // namespace
