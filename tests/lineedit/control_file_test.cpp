// The control file reader: every section and keyword, and bad input.
#include <gtest/gtest.h>

#include <string>

#include "lineedit/control_file.h"
#include "tests/lineedit/editor_fixture.h"

using editor_fixture::scratch;

namespace {

// The reader looks colours up by position, so red is 0, grey 1 and white 2. These numbers reach
// the expected output: the symbol message in the case table ends in 2 because the symbol is white.
// Putting another colour in front would shift them.
const std::string colours = "begin_color\nred = 255 0 0\ngrey = 128 128 128\nwhite = 255 255 255\nend_color\n";

// Each header announces exactly as many entries as follow it. Entry names carry the group and
// entry index, so groups(24) ends with l23_0, which lets a test prove that the last group was
// stored in the right slot. The entry count is not checked here, so a case can ask for 26 and have
// the reader refuse it.
std::string groups(int n, int entries = 1)
{
    std::string s;
    for (int g = 0; g < n; ++g) {
        s += "G" + std::to_string(g) + " = " + std::to_string(entries) + " on\n";
        for (int e = 0; e < entries; ++e) s += "l" + std::to_string(g) + "_" + std::to_string(e) + " 10 0 red\n";
    }
    return s;
}

// Both parameters exist to be made wrong: `on` takes the ON/OFF word, and `row` is repeated for
// all 11 lines, so one row of 10 characters spoils the width while the height stays right.
std::string symbol(const std::string& on, const std::string& row = "xxxxxxxxxxx")
{
    std::string s = "begin_names\ncity = " + on + " label 1.5 2.5 white\n";
    for (int r = 0; r < 11; ++r) s += row + "\n";
    return s + "end_names\n";
}

// An empty text means that no file is written and a name that does not exist is read instead. An
// empty message skips the console check, so such a case pins down the return code alone.
struct control_case {
    const char* name;
    std::string text;
    int16_t result;
    const char* message;  // part of the console output, or empty
};

struct control_file : scratch {
    // Every call overwrites the same file in the scratch directory, so a test may read several
    // texts in turn and each result belongs to the latest one.
    int16_t read(const std::string& text)
    {
        write_text("t.map", text);
        return read_control("t.map");
    }
};

}  // namespace

TEST_F(control_file, table_of_cases)
{
    // A valid projection line and colour section, so that cases built on it fail only through what
    // they append. Cases that test the opening itself spell it out instead.
    const std::string head = "m 10 40 -115 5\n" + colours;
    // Several cases sit on either side of a limit. A group of 25 entries is accepted while 0 and
    // 26 give -4, and fill index 3 is accepted while 300 is outside 0 to 255. Colours alone at the
    // start give -2, but one more begin_color in front of them changes the answer to -8. The group
    // of 25 also ends without a newline after end_vector, so the last token must be complete at
    // the end of the file.
    const control_case cases[] = {
        {"minimal", head + "begin_vector\n" + groups(1) + "end_vector\n", 1, ""},
        {"no file", "", -1, ""},
        {"no begin_color", "m 10 40 -115 5\nred = 1 2 3\n", -2, ""},
        {"starts with begin_color", colours + "begin_vector\n" + groups(1), -2, ""},
        {"begin_color twice, no projection", "begin_color " + colours + "begin_vector\n" + groups(1), -8,
         "No projection letter"},
        {"upper-case M is no projection", "M 10 40 -115 5 " + colours + "begin_vector\n" + groups(1), -8, ""},
        {"three view numbers", "m 10 40 -115 begin_color " + colours + "begin_vector\n", -6, ""},
        {"pixel size 0", "m 0 40 -115 5\n" + colours + "begin_vector\n" + groups(1), -6, ""},
        {"no begin_vector", head + "text = red\n", -3, ""},
        {"keyword colour unknown", head + "text = blue\nbegin_vector\n", -5, "'text' = 'blue'\n"},
        {"highlight colour unknown", head + "HighLight = blue\nbegin_vector\n", -5, "'HighLight = 'blue'\n"},
        {"group of 0", head + "begin_vector\nG = 0 on\n", -4, "Bad M.Ns = 0\n"},
        {"group of 26", head + "begin_vector\n" + groups(1, 26), -4, "Bad M.Ns = 26\n"},
        {"group of 25", head + "begin_vector\n" + groups(1, 25) + "end_vector", 1, ""},
        {"entry colour unknown", head + "begin_vector\nG = 1 on\ncoast 100 0 blue\n", -5,
         "'coast' 100.000000 0.000000 'blue'\n"},
        {"entry scale unreadable", head + "begin_vector\nG = 1 on\ncoast big 0 red\n", -7, "Bad scale"},
        {"group cut short", head + "begin_vector\nG = 2 on\ncoast 1 0 red\n", -7, "ends before"},
        {"symbol", head + "begin_vector\n" + symbol("On") + groups(1), 1, ""},
        {"symbol neither on nor off", head + "begin_vector\n" + symbol("yes") + groups(1), -13,
         "'city' is not marked ON or OFF\n\n"},
        {"symbol row of 10", head + "begin_vector\n" + symbol("off", "xxxxxxxxxx"), -12,
         "Bad symbol -- must be 11 x 11\ncity label 1.500000 2.500000 2\n"},
        {"fill", head + "begin_vector\n" + groups(1) + "fillin_ihs = 1 f 9 1 3 0.5 0.25 1 sea end\n" + groups(1), 1,
         ""},
        {"fill of no ranges", head + "begin_vector\nfillin_ihs = 0\n", -13,
         "Could not find max min pixel sizes for fill file\n"},
        {"fill range unreadable", head + "begin_vector\nfillin_ihs = 1 f x\n", -13,
         "Bad max or min in fill group assignment 'f'\n"},
        {"fill index not a number", head + "begin_vector\nfillin_ihs = 1 f 9 1 3 1 1 1 a q 1 1 1 b\n", -13,
         "Error (2) reading fill color 4\n"},
        {"fill row short", head + "begin_vector\nfillin_ihs = 1 f 9 1 3 1 1 x\n", -13,
         "Error (1) reading fill color 1\n"},
        {"fill index out of range", head + "begin_vector\nfillin_ihs = 1 f 9 1 300 1 1 1 a end\n", -13,
         "outside 0 to 255"},
    };
    for (const auto& c : cases) {
        // Drops what earlier cases printed, so that an old message cannot satisfy the search
        // below.
        console();
        const int16_t r = c.text.empty() ? read_control("none.map") : read(c.text);
        EXPECT_EQ(r, c.result) << c.name;
        const std::string out = console();
        // The message is searched for anywhere in the output, since other text may surround it. On
        // failure the whole output is shown.
        if (*c.message) { EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out; }
    }
}

TEST_F(control_file, fills_the_record)
{
    // One valid file that strays from the plain form wherever it may: carriage returns, mixed case
    // in keywords and colour names, a colon in place of an equals sign, several assignments on one
    // line, and a trailing Ctrl-Z, the old DOS end-of-file mark.
    const std::string text =
        "l 12.5 45 -100 2.5\r\nBEGIN_COLOR\r\nred = 255 0 0\r\nGrey : 128 128 128\r\nend_color\r\n"
        "menu_background = RED text = grey highlight = red background = grey graticule = red "
        "lat/lon = grey black = red other = grey\r\n"
        "Begin_Vector\r\nCoasts = 2 oN\r\ncoast 100 0 Red\r\nisland 50 1 grey\r\nRivers = 1 yes\r\nriver 9 8 red\r\n"
        "end_vector\r\n\x1a";
    ASSERT_EQ(read(text), 1);
    EXPECT_EQ(ec.projection, 'l');
    EXPECT_FLOAT_EQ(ec.pixsize, 12.5f);
    EXPECT_FLOAT_EQ(ec.clat, 45.0f);
    EXPECT_FLOAT_EQ(ec.clon, -100.0f);
    EXPECT_FLOAT_EQ(ec.graticule, 2.5f);
    EXPECT_EQ(ec.colours[1].green, 128);
    // The closing keyword is itself stored as a name in the slot after the last colour, here slot
    // 2 after red and grey.
    EXPECT_STREQ(ec.colours[2].name, "end_color");
    // The slots do not follow the order of the text. Reading its assignments from left to right
    // would give 0 1 0 1 0 1 0 1, but the last three slots hold 0 1 0.
    const int16_t keywords[8] = {0, 1, 0, 1, 0, 0, 1, 0};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(ec.keyword_colour[k], keywords[k]) << k;
    ASSERT_EQ(ec.group_count, 2);
    EXPECT_EQ(ec.groups[0].on, 1);
    // A group marked "yes" is accepted and counts as off, whereas a symbol marked that way is
    // refused with -13 in the case table.
    EXPECT_EQ(ec.groups[1].on, 0);
    EXPECT_EQ(ec.groups[0].count, 2);
    EXPECT_STREQ(ec.groups[0].entries[1].name, "island");
    EXPECT_FLOAT_EQ(ec.groups[0].entries[1].upper, 50.0f);
    EXPECT_FLOAT_EQ(ec.groups[0].entries[1].lower, 1.0f);
    EXPECT_EQ(ec.groups[0].entries[1].colour, 1);
    EXPECT_STREQ(ec.labels[0].off, "Coasts OFF");
    EXPECT_STREQ(ec.labels[1].on, "Rivers ON");
    // The menu goes on after the groups: with 2 groups, label 2 is "all ON", label 3 "all OFF" and
    // label 4 "exit". Their positions therefore move with group_count.
    EXPECT_STREQ(ec.labels[2].on, "all ON");
    EXPECT_STREQ(ec.labels[3].off, "all OFF");
    EXPECT_STREQ(ec.labels[4].off, "exit");
    // The lookup ignores case, as the file wrote "Grey", and gives -1 for a name that was not
    // defined.
    EXPECT_EQ(color_index("GREY"), 1);
    EXPECT_EQ(color_index("blue"), -1);
}

// After 16 colours the section ends and what follows is read as keyword
// tokens; 25 groups count as 24.
TEST_F(control_file, limits_of_colours_and_groups)
{
    std::string text = "s 10 90 0 5\nbegin_color\n";
    text += "red = 1 2 3\n";
    // Together with red this makes 17 colours, one too many. Red takes slot 0 and c1 to c15 fill
    // slots 1 to 15, so c16 is the one left over.
    for (int i = 1; i < 17; ++i) text += "c" + std::to_string(i) + " = 1 2 3\n";
    text += "text = c3\nend_color\nbegin_vector\n" + groups(25) + "end_vector\n";
    ASSERT_EQ(read(text), 1);
    EXPECT_STREQ(ec.colours[15].name, "c15");
    EXPECT_EQ(color_index("c16"), -1);
    // The leftover c16 line must not upset the keyword reading: the assignment after it still
    // takes effect, and c3 is colour 3.
    EXPECT_EQ(ec.keyword_colour[key_text], 3);
    EXPECT_EQ(ec.group_count, 24);
    EXPECT_STREQ(ec.labels[24].off, "all ON");

    // Exactly 24 groups fit, and the last one keeps its entry. The second read starts counting
    // afresh, otherwise the 24 groups of the first would still be there.
    ASSERT_EQ(read("s 10 90 0 5\n" + colours + "begin_vector\n" + groups(24) + "end_vector\n"), 1);
    EXPECT_EQ(ec.group_count, 24);
    EXPECT_STREQ(ec.groups[23].entries[0].name, "l23_0");
}

// Over-long tokens are cut to their fields, never written past them.
TEST_F(control_file, long_names_stay_in_their_fields)
{
    const std::string longname(300, 'n');
    // The entry names its colour by the 29 characters that the colour table keeps, so the lookup
    // matches the shortened name. Entry names have a wider field and keep 53 characters.
    ASSERT_EQ(read("m 10 40 -115 5\nbegin_color\n" + longname + " = 1 2 3\nend_color\nbegin_vector\n" + longname +
                   " = 1 on\n" + longname + " 1 0 " + longname.substr(0, 29) + "\n"),
              1);
    EXPECT_EQ(std::string(ec.colours[0].name), longname.substr(0, 29));
    EXPECT_EQ(std::string(ec.groups[0].name), longname.substr(0, 29));
    EXPECT_EQ(std::string(ec.groups[0].entries[0].name), longname.substr(0, 53));
}

// At most 24 symbols in all, however many symbol sections hold them.
TEST_F(control_file, symbols_count_over_every_section)
{
    // Names restart at s0 in every section, so a second section repeats names from the first.
    // Repeats still count as separate symbols: 20 + 4 gives 24.
    auto section = [](int n) {
        std::string s = "begin_names\n";
        for (int k = 0; k < n; ++k) {
            s += "s" + std::to_string(k) + " = on label 1 2 white\n";
            for (int r = 0; r < 11; ++r) s += "xxxxxxxxxxx\n";
        }
        return s + "end_names\n";
    };
    const std::string head = "m 10 40 -115 5\n" + colours + "begin_vector\n";
    ASSERT_EQ(read(head + section(20) + section(4) + groups(1) + "end_vector\n"), 1);
    EXPECT_EQ(ec.symbol_count, 24);
    console();
    // With 20 + 5 the last symbol is the 25th. The read fails, but the count stays at 24 and does
    // not run past the table.
    EXPECT_EQ(read(head + section(20) + section(5) + groups(1) + "end_vector\n"), control_fatal);
    EXPECT_NE(console().find("Too many symbols\n"), std::string::npos);
    EXPECT_EQ(ec.symbol_count, 24);
}
