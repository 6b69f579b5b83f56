// Palette commands and colour table files, down to the DAC of the card.
#include <gtest/gtest.h>

#include <string>

#include "imageview/display.h"
#include "imageview/palette.h"
#include "imageview/search_dirs.h"
#include "imageview/state.h"
#include "imageview_fixture.h"
#include "pc/vpc.h"

namespace {

using namespace imageview_test;

// Builds table text of count lines, each holding an entry number, red, green and blue. The colours
// follow the row i and not the printed number, so a reader that goes by the number gives other
// results than one that goes by file order. Row 3 of the default table reads 3, 3, 252, 21.
std::string table_lines(int count, int first_number = 0, int step = 1)
{
    std::string s;
    for (int i = 0; i < count; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%3d %3d %3d %3d\n", first_number + i * step, i, 255 - i, (i * 7) % 256);
        s += line;
    }
    return s;
}

// Display type and colour count are globals that outlive a test, so they are set before and put
// back after each one. GoogleTest runs TearDown even when an ASSERT has ended the test body early.
struct palette_env : ::testing::Test {
    dos_drives drives;
    void SetUp() override
    {
        reset_imageview_state();
        display_type = 'X';
        colour_count = 256;
    }
    void TearDown() override
    {
        display_type = 'X';
        colour_count = 256;
    }
    // Returns a reference, so each use sees what the latest set_palette call left in image 0.
    const rgb_palette& pal() { return image_labels[0].palette; }
};

TEST_F(palette_env, tables_with_and_without_a_header)
{
    struct table_case {
        const char* title;
        std::string text;
        int first_entry_red;  // red of entry 0 as read
    };
    // All cases must load the same colours. The second header holds the number 4, which must not
    // be taken as table data, and its closing word is in capitals.
    const table_case cases[] = {
        {"plain 256 lines", table_lines(256), 0},
        {"header ended by end", "Colour table of scene 4\nmade by hand END\n" + table_lines(256), 0},
        {"CR LF and a Ctrl-Z",
         [] {
             std::string s;
             // Puts a CR before each LF; the byte 1A added at the end is the DOS end-of-file mark.
             for (char c : table_lines(256)) {
                 if (c == '\n') s += '\r';
                 s += c;
             }
             return s + "\x1a";
         }(),
         0},
        {"numbers running down are taken in file order", table_lines(256, 255, -1), 0},
    };
    for (const table_case& c : cases) {
        write_file(drives.c / "t.pal", c.text);
        ASSERT_EQ(set_palette('P', "t.pal"), 1) << c.title;
        EXPECT_EQ(palette_kind, 'P');
        for (int i = 0; i < 256; ++i) {
            // With numbers running down, the first line is "255 0 255 0", yet entry 0 must have
            // red 0: the printed number does not choose the entry.
            ASSERT_EQ(pal().colour[i].red, i) << c.title << " entry " << i;
            ASSERT_EQ(pal().colour[i].green, 255 - i) << c.title << " entry " << i;
            ASSERT_EQ(pal().colour[i].blue, (i * 7) % 256) << c.title << " entry " << i;
        }
    }
}

TEST_F(palette_env, header_words_beyond_fifty_are_no_header)
{
    std::string words;
    for (int i = 0; i < 50; ++i) words += "w ";
    // Here "end" is word 51, one past the limit.
    write_file(drives.c / "t.pal", words + "end\n" + table_lines(256));
    ASSERT_EQ(set_palette('P', "t.pal"), 1);
    // No "end" among the first 50 words: the table starts at the top, where
    // no number stands, so no entry is read and all stay grey.
    EXPECT_EQ(pal().colour[0].red, 0);
    // This check tells the two outcomes apart: the table would give green 55 here, the grey ramp
    // gives 200.
    EXPECT_EQ(pal().colour[200].green, 200);
}

TEST_F(palette_env, short_table_keeps_the_grey_ramp_and_low_bytes)
{
    // Only the low byte of a value counts: 300 gives 44, -1 gives 255 and 256 gives 0. The last
    // line lacks its blue value, so entry 2 must stay grey as a whole and not take 40 and 50.
    write_file(drives.c / "short.pal", "0 300 -1 256\n1 10 20 30\n2 40 50\n");
    ASSERT_EQ(set_palette('P', "short.pal"), 1);
    EXPECT_EQ(pal().colour[0].red, 44);
    EXPECT_EQ(pal().colour[0].green, 255);
    EXPECT_EQ(pal().colour[0].blue, 0);
    EXPECT_EQ(pal().colour[1].blue, 30);
    for (int i = 2; i < 256; ++i) {
        ASSERT_EQ(pal().colour[i].red, i);
        ASSERT_EQ(pal().colour[i].green, i);
        ASSERT_EQ(pal().colour[i].blue, i);
    }
}

TEST_F(palette_env, missing_file_leaves_the_grey_ramp)
{
    EXPECT_EQ(set_palette('P', "none.pal"), -1);
    EXPECT_EQ(palette_kind, 'G');
    EXPECT_EQ(pal().colour[77].red, 77);
}

TEST_F(palette_env, table_found_through_the_search_directories)
{
    // The table lies on drive D and is asked for by its bare name, so only the added directory
    // leads to it. Green 252 in entry 3 proves the load, as the grey ramp has 3 there.
    write_file(drives.d / "pals" / "far.pal", table_lines(256));
    add_search_dir("d:\\pals");
    build_search_dirs();
    ASSERT_EQ(set_palette('P', "far.pal"), 1);
    EXPECT_EQ(pal().colour[3].green, 252);
    EXPECT_STREQ(last_file_name, "far.pal");
}

TEST_F(palette_env, ui_colours_of_the_grey_ramp)
{
    ASSERT_EQ(set_palette('G', "any"), 1);
    // These are palette indexes; in the grey ramp an index equals its grey level.
    EXPECT_EQ(ui_colours.black, 0);
    EXPECT_EQ(ui_colours.dark_grey, 46);
    EXPECT_EQ(ui_colours.mid_grey, 127);
    EXPECT_EQ(ui_colours.light_grey, 191);
    EXPECT_EQ(ui_colours.white, 255);
    EXPECT_EQ(ui_colours.red, 85);
    EXPECT_EQ(ui_colours.cyan, 133);
}

TEST_F(palette_env, signal_colours_and_restore)
{
    ASSERT_EQ(set_palette('i', ""), 1);
    EXPECT_EQ(palette_kind, 'i');
    EXPECT_EQ(pal().colour[191].red, 255);
    EXPECT_EQ(pal().colour[191].green, 0);
    EXPECT_EQ(pal().colour[196].red, 20);
    EXPECT_EQ(pal().colour[196].blue, 255);
    EXPECT_EQ(pal().colour[100].red, 100);
    // Entry 191 now holds pure red, so the interface red moves there from 85, its place in the
    // plain ramp.
    EXPECT_EQ(ui_colours.red, 191);
    ASSERT_EQ(set_palette('r', ""), 1);
    EXPECT_EQ(palette_kind, 'r');
    EXPECT_EQ(pal().colour[191].red, 191);  // the backup holds no signal colours
    EXPECT_EQ(pal().colour[191].green, 191);
    // An unknown kind still returns 1, but falls back to the grey ramp.
    ASSERT_EQ(set_palette('?', ""), 1);
    EXPECT_EQ(palette_kind, 'G');
}

TEST_F(palette_env, sixteen_colour_display_maps_the_table)
{
    display_type = 'E';
    colour_count = 16;
    std::string t = "0 255 255 255\n1 0 0 255\n2 255 0 0\n";
    // Three chosen colours come first, then 253 lines numbered 3 to 255 fill the table to 256
    // entries.
    write_file(drives.c / "e.pal", t + table_lines(253, 3));
    ASSERT_EQ(set_palette('P', "e.pal"), 1);
    const image_label& s = image_labels[0];
    EXPECT_EQ(s.colour16[0], 15);
    EXPECT_EQ(s.colour16[1], 1);
    EXPECT_EQ(s.colour16[2], 7);
    for (int k = 0; k < 256; ++k) {
        ASSERT_GE(s.colour16[k], 0);
        ASSERT_LE(s.colour16[k], 15);
    }
    // The palette ends as a ramp of 16 greys, 15 * 17 being 255, while colour16 maps each of the
    // 256 table entries to one of them.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pal().colour[i].red, i * 17);
}

TEST_F(palette_env, table_reaches_the_dac)
{
    ASSERT_EQ(setup_display(), 1);
    write_file(drives.c / "t.pal", table_lines(256));
    ASSERT_EQ(set_palette('P', "t.pal"), 1);
    for (int i : {0, 1, 100, 255}) {
        // Writing an index to port 3C7 selects the DAC entry to read. Three reads of 3C9 then
        // return red, green and blue in that order, so the reads must stay in sequence.
        vpc::outp(0x3C7, uint8_t(i));
        uint8_t r = vpc::inp(0x3C9), g = vpc::inp(0x3C9), b = vpc::inp(0x3C9);
        // The DAC keeps six bits per colour, hence the shift by 2: entry 100 with 100, 155, 188
        // reads back as 25, 38, 47.
        EXPECT_EQ(r, i >> 2) << i;
        EXPECT_EQ(g, (255 - i) >> 2) << i;
        EXPECT_EQ(b, ((i * 7) % 256) >> 2) << i;
    }
    text_mode();
}

}  // namespace
