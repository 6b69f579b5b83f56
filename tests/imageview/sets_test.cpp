// The image set menu, the channel choice, set image display and path parts.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <optional>

#include "imageview/composite.h"
#include "imageview/scaling.h"
#include "imageview/sets.h"
#include "screen/pickers.h"
#include "tests/support/path_env.h"
#include "view_fixture.h"

namespace {

using namespace view_test;
using imageview_test::read_file;
using imageview_test::write_file;

int band(int k, int c, int l) { return (c * (k + 1) + l * 5 + k * 40) & 0xFF; }

class set_menu : public console_fixture {
protected:
    void TearDown() override
    {
        set_size = 0;
        console_fixture::TearDown();
    }
    // n set images bandK.img of lines x samples.
    void image_set(int n, int16_t lines, int16_t samples)
    {
        set_size = int16_t(n);
        for (int k = 0; k < n; ++k) {
            const std::string name = "band" + std::to_string(k) + ".img";
            write_file(drives.c / name, raw_image(lines, samples, [k](int c, int l) { return band(k, c, l); }));
            image_label& l = image_labels[k];
            l = image_label{};
            std::strcpy(l.image_pointer, name.c_str());
            l.image_lines = lines;
            l.line_samples = samples;
        }
    }
    static std::vector<std::string> menu_rows()
    {
        const int16_t n = fill_set_menu_rows();
        return std::vector<std::string>(list_lines, list_lines + n);
    }
};

void type(const std::string& text)
{
    for (char c : text) vpc::dev::key_push(uint8_t(c), vpc::fe::scan_of_char(uint8_t(c)));
}

TEST_F(set_menu, rows_follow_display_type_and_image_size)
{
    const std::vector<std::string> all = {"display quick color", "make 8-bit color image", "make RGB composit file",
                                          "scale image set",     "scan set -- full image", "scan set -- sub image",
                                          "x -- exit set"};
    struct rows_case {
        char type;
        int16_t lines, samples;
        std::vector<int> rows;  // indices into all
    };
    const rows_case cases[] = {
        {'X', 480, 640, {0, 1, 2, 3, 4, 6}},    {'X', 481, 640, {0, 1, 2, 3, 4, 5, 6}},
        {'X', 480, 641, {0, 1, 2, 3, 4, 5, 6}}, {'V', 480, 640, {1, 2, 4, 6}},
        {'E', 351, 640, {1, 2, 4, 5, 6}},       {'S', 200, 320, {0, 1, 2, 3, 4, 6}},
    };
    for (const rows_case& c : cases) {
        start(c.type);
        image_labels[0].image_lines = c.lines;
        image_labels[0].line_samples = c.samples;
        std::vector<std::string> want;
        for (int i : c.rows) want.push_back(all[size_t(i)]);
        EXPECT_EQ(menu_rows(), want) << c.type << " " << c.lines << "x" << c.samples;
    }
}

TEST(path_parts, split_at_last_backslash_and_dot)
{
    struct parts_case {
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
        int16_t result;
    };
    const parts_case cases[] = {
        {"c:\\img\\band1.dat", "c:\\img\\", "band1", "dat", 2},
        {"band1", "", "band1", "", 1},
        {"a.b\\c.d.e", "a.b\\", "c.d", "e", 2},
        {"c:\\img\\", "c:\\img\\", "", "", 0},
        {".lbl", "", "", "lbl", 1},
        {"", "", "", "", 0},
    };
    for (const parts_case& c : cases) {
        char dir[name_field], name[name_field], ext[name_field];
        EXPECT_EQ(split_path_parts(c.path, dir, name, ext), c.result) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    // Parts longer than a name are cut, never written past the end.
    const std::string long_path = std::string(150, 'd') + "\\" + std::string(150, 'n') + ".x";
    char dir[name_field], name[name_field], ext[name_field];
    EXPECT_EQ(split_path_parts(long_path.c_str(), dir, name, ext), 2);
    EXPECT_EQ(std::strlen(dir), size_t(name_field - 1));
    EXPECT_EQ(std::strlen(name), size_t(name_field - 1));
}

TEST_F(set_menu, chooser_over_strings_keeps_list_lines)
{
    std::snprintf(list_lines[0], list_width, "menu row");
    const std::string long_name = "a_name_longer_than_the_forty_characters_of_a_list_row.img";
    const char* entries[] = {"first.img", long_name.c_str(), "third.img"};
    char out[name_field] = "x";
    keys({down, enter});
    EXPECT_EQ(choose_from_list(40, 1, 40, 21, entries, 3, out, 71, 4, 14, 63, 7), 1);
    EXPECT_EQ(std::string(out), long_name);  // the whole string
    EXPECT_STREQ(list_lines[0], "menu row");
    keys({esc});
    EXPECT_EQ(choose_from_list(40, 1, 40, 21, entries, 3, out, 71, 4, 14, 63, 7), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(choose_from_list(40, 1, 40, 21, entries, 0, out, 71, 4, 14, 63, 7), -1);
    // Letters search the strings (case ignored); Del takes the row found.
    keys({ch('T'), ch('h'), key{0, 0x53}});
    EXPECT_EQ(choose_from_list(40, 1, 40, 21, entries, 3, out, 71, 4, 14, 63, 7), 2);
    EXPECT_STREQ(out, "third.img");
}

TEST_F(set_menu, channel_choice_and_confirmation)
{
    image_set(3, 4, 4);
    int16_t ch3[3] = {-1, -1, -1};
    keys({enter, down, enter, down, down, enter, ch('y')});
    EXPECT_EQ(choose_channels(ch3, false), 1);
    EXPECT_EQ(ch3[0], 0);
    EXPECT_EQ(ch3[1], 1);
    EXPECT_EQ(ch3[2], 2);
    EXPECT_NE(vpc::fe::transcript_take().find("Your choices are:\n\n     RED -- 'band0.img'\n   GREEN -- 'band1.img'\n"
                                              "    BLUE -- 'band2.img'\n\nIs this what you want?  (y or n)\n\n"),
              std::string::npos);
    // The same image may serve several channels; upper-case 'Y' is no.
    keys({down, enter, down, enter, down, enter, ch('Y')});
    EXPECT_EQ(choose_channels(ch3, true), 0);
    EXPECT_EQ(ch3[0], 1);
    EXPECT_EQ(ch3[2], 1);
    // Esc in the green chooser ends the choice altogether.
    keys({enter, esc});
    EXPECT_EQ(choose_channels(ch3, false), -1);
}

TEST_F(set_menu, set_image_shown_whole)
{
    image_set(2, 960, 1280);
    ASSERT_EQ(display_set_image(1), 0);
    EXPECT_EQ(view.reduction, 2);
    EXPECT_EQ(image_labels[1].reduction, 2);
    EXPECT_EQ(last_factor, 2);
    EXPECT_EQ(read_pixel(0, 10, 20), band(1, 20, 40));
    EXPECT_TRUE(std::filesystem::exists(drives.c / "band1.xmg"));  // kept for the next time

    // A row/column header gives the size.
    write_file(drives.c / "hdr.img", std::string("\x02\x00\x03\x00", 4) + "\x09\x08\x07\x06\x05\x04");
    image_label& l = image_labels[0];
    std::strcpy(l.image_pointer, "hdr.img");
    l.image_lines = l.line_samples = 0;
    l.row_col_header = 1;
    l.header_bytes = 4;
    ASSERT_EQ(display_set_image(0), 0);
    EXPECT_EQ(l.image_lines, 2);
    EXPECT_EQ(l.line_samples, 3);
    EXPECT_EQ(read_pixel(0, 2, 1), 4);

    l.row_col_header = 0;
    l.image_lines = 0;
    EXPECT_EQ(display_set_image(0), -1);  // no size
    std::strcpy(image_labels[1].image_pointer, "gone.img");
    EXPECT_EQ(display_set_image(1), -1);
    EXPECT_EQ(display_set_image(-1), -1);
}

TEST_F(set_menu, no_size_shows_nothing)
{
    image_set(3, 0, 10);
    EXPECT_EQ(image_set_menu(), -1);
}

TEST_F(set_menu, scale_image_set_right_after_entering)
{
    image_set(4, 10, 10);
    scale_params[0] = scale_param{20, 30, 40};  // replaced by 0, 127, 255
    scale_params[3] = scale_param{10, 100, 200};
    // Row 4 is "scale image set"; then Esc leaves the menu.
    keys({down, down, down, enter, esc});
    EXPECT_EQ(image_set_menu(), 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(scale_params[k].mid, 127);
        EXPECT_EQ(stretch_table[k][126], 126);
        EXPECT_EQ(stretch_table[k][127], 128);
        EXPECT_EQ(stretch_table[k][200], 200);
    }
    EXPECT_EQ(stretch_table[3][10], 0);
    EXPECT_EQ(stretch_table[3][150], 191);
    EXPECT_EQ(stretch_table[3][200], 255);
    EXPECT_EQ(image_labels[3].reduction, 1);
}

TEST_F(set_menu, esc_in_a_channel_chooser_leaves_the_menu)
{
    image_set(3, 10, 10);
    // "make RGB composit file", red chosen, Esc in green: the menu ends
    // without asking anything more (no further key is read).
    keys({down, down, enter, enter, esc});
    EXPECT_EQ(image_set_menu(), 0);
    EXPECT_FALSE(vpc::dev::key_pending());
}

// The full scan shows every set image reduced (keeping their display
// files); a set image that cannot be opened ends the scan there.
TEST_F(set_menu, full_and_sub_image_scans)
{
    image_set(3, 960, 1280);
    std::filesystem::remove(drives.c / "band1.img");
    keys({down, down, down, down, enter});  // then the input ends: Esc
    EXPECT_EQ(image_set_menu(), 0);
    EXPECT_TRUE(std::filesystem::exists(drives.c / "band0.xmg"));
    EXPECT_FALSE(std::filesystem::exists(drives.c / "band2.xmg"));
    EXPECT_FALSE(vpc::dev::key_pending());

    // The sub-image scan: the zoom box on set image 0 (Enter takes it), then
    // the same view of each image that opens; the input then ends (Esc).
    keys({down, down, down, down, down, enter, enter});
    EXPECT_EQ(image_set_menu(), 0);
    EXPECT_FALSE(vpc::dev::key_pending());
    EXPECT_EQ(last_factor, view.view_factor);
}

// "make 8-bit color image" through to the hand-over: without welgrun on
// the path the set menu comes back, and the composite has been written.
TEST_F(set_menu, eight_bit_hand_over_returns_to_the_menu)
{
    image_set(3, 6, 8);
    test_support::path_only path(drives.root / "bin");
    keys({down, enter,                                     // make 8-bit color image
          enter, down, enter, down, down, enter, ch('y'),  // red, green, blue, confirmed
          enter});                                         // Use Current Parameters
    type("scene\r1\r");
    vpc::dev::key_push(27, 1);  // the set menu again: Esc
    EXPECT_EQ(image_set_menu(), 0);
    EXPECT_FALSE(vpc::dev::key_pending());
    const std::string cmg = read_file(drives.c / "tarnu.cmg");
    ASSERT_EQ(cmg.size(), size_t(4 + 3 * 6 * 8));
    EXPECT_EQ(uint8_t(cmg[4 + 8 + 3]), band(1, 3, 0));  // line 0, green, sample 3
    EXPECT_NE(read_file(drives.c / "tarnu.chn").find("     GREEN = band1.img Range =   0 127 255\n"),
              std::string::npos);
}

}  // namespace
