// The text screen services: frames, the string writer and its bounds, the
// equipment word.
#include "ui_harness.h"

namespace {

using namespace ui_test;

TEST(text_screen, box_of_two_by_two_writes_only_corners)
{
    text_screen();
    text_clear_screen(7);
    text_box(10, 11, 5, 6, 113);
    EXPECT_EQ(uint8_t(cell_char(10, 5)), 201);
    EXPECT_EQ(uint8_t(cell_char(11, 5)), 187);
    EXPECT_EQ(uint8_t(cell_char(10, 6)), 200);
    EXPECT_EQ(uint8_t(cell_char(11, 6)), 188);
    EXPECT_EQ(cell_attr(11, 6), 113);
    EXPECT_EQ(text_row(5, 9, 12), std::string(" ") + char(201) + char(187) + " ");

    text_box(0, 5, 0, 3, 112);
    EXPECT_EQ(uint8_t(cell_char(3, 0)), 205);
    EXPECT_EQ(uint8_t(cell_char(0, 2)), 186);
    EXPECT_EQ(cell_char(2, 2), ' ');  // inside untouched
    EXPECT_EQ(cell_attr(2, 2), 7);
}

struct put_case {
    const char* text;
    int16_t max;
    const char* shown;  // the first cells of the row afterwards
};

TEST(text_screen, put_string_counts_cells_and_skips_controls)
{
    const put_case cases[] = {
        {"a\tb", 3, "a     ...."},  // the tab is written whole, then the length is used up
        {"a\tb", 0, "a     b..."},   {"ab\r\ncd", 0, "abcd......"},  // CR and LF skipped without a cell
        {"abcdef", 4, "abcd......"}, {"ab\rcd", 3, "ab........"},    // a skipped character takes one from the length
    };
    text_screen();
    for (const put_case& c : cases) {
        for (int i = 0; i < 10; ++i) text_put_string(int16_t(i), 3, 1, 7, ".");
        text_put_string(0, 3, c.max, 31, c.text);
        EXPECT_EQ(text_row(3, 0, 9), c.shown) << c.text << " max " << c.max;
    }
    EXPECT_EQ(cell_attr(0, 3), 31);
}

TEST(text_screen, put_string_wraps_rows_and_stops_at_the_page_end)
{
    text_screen();
    const uint16_t past = 2 * text_cells;  // first byte after the page
    vpc::pokeb(0xB800, past, 'Z');
    vpc::pokeb(0xB800, past + 1, 0x55);
    text_put_string(78, 0, 0, 7, "wxyz");
    EXPECT_EQ(text_row(0, 78, 79), "wx");
    EXPECT_EQ(text_row(1, 0, 1), "yz");
    text_put_string(75, 24, 0, 7, "0123456789\t\t");
    EXPECT_EQ(text_row(24, 75, 79), "01234");
    EXPECT_EQ(vpc::peekb(0xB800, past), 'Z');
    EXPECT_EQ(vpc::peekb(0xB800, past + 1), 0x55);
}

TEST(text_screen, high_codes_follow_the_host_profile)
{
    text_screen();
    text_put_string(0, 0, 0, 7, "a\xB0z");
    EXPECT_EQ(text_row(0, 0, 1), "az");  // tarnu skips 128-255
    set_host_profile(quendle_profile);
    text_put_string(0, 1, 0, 7, "a\xB0z");
    EXPECT_EQ(text_row(1, 0, 2), "a\xB0z");
    EXPECT_EQ(text_colours.frame, 112);
    EXPECT_EQ(text_colours.title, 112);
    set_host_profile(tarnu_profile);
    EXPECT_EQ(text_colours.frame, 113);
    EXPECT_EQ(text_colours.title, 79);
}

TEST(text_screen, equipment_word_and_attributes)
{
    text_screen();
    const uint16_t w = vpc::peek(0x40, 0x10);
    equipment_info e{};
    EXPECT_EQ(read_equipment(&e), (w >> 4) & 3);
    EXPECT_EQ(e.video_mode, (w >> 4) & 3);
    EXPECT_EQ(e.floppy_drives, ((w >> 6) & 3) + 1);
    EXPECT_EQ(e.memory, int16_t(vpc::peek(0x40, 0x13)));
    EXPECT_EQ(text_attribute(15, 4, 0, 0), 79);
    EXPECT_EQ(text_attribute(15, 4, 1, 1), 8 + 128);
    EXPECT_EQ(text_screens[3], 0xB000);
}

}  // namespace
