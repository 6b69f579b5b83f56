// The list pickers: geometry, keys, type-ahead, the mouse with the frame
// rows, and the bounds of their arguments.
#include <cstdio>
#include <cstring>

#include "ui_harness.h"

namespace {

using namespace ui_test;

void fill_rows(int n)
{
    for (int i = 0; i < n; ++i) std::snprintf(list_lines[i], list_width, "ROW%03d", i);
}

void fill_rows(const std::vector<const char*>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i) std::snprintf(list_lines[i], list_width, "%s", rows[i]);
}

// Runs the keyboard picker at (40, 1), 40 x height, on the script; the screen
// as it stood at the script's first wait goes to the dump "first".
int16_t run_script(const std::string& script, int16_t count, int16_t start, char* out, text_dump* first = nullptr,
                   int16_t height = 21)
{
    last_choice = start;
    const std::string dump = scratch("picker.txt");
    std::remove(dump.c_str());
    int16_t r;
    {
        scripted s((first ? "dump " + dump + "\n" : std::string()) + script);
        r = pick_list_keys(40, 1, 40, height, nullptr, count, out);
    }
    if (first) *first = load_text_dump(dump);
    return r;
}

TEST(pickers, geometry_window_and_exit)
{
    text_screen();
    fill_rows(100);
    char out[list_width];
    text_dump d;
    // count 3, height 21: a frame of 5 rows (1..5), help two rows under it.
    ASSERT_EQ(run_script("key Esc\n", 3, 0, out, &d), -1);
    EXPECT_EQ(uint8_t(d.row(1, 40, 40)[0]), 201);
    EXPECT_EQ(uint8_t(d.row(5, 40, 40)[0]), 200);
    EXPECT_EQ(d.attr(40, 1), 113);
    EXPECT_EQ(d.row(2, 41, 46), "ROW000");
    EXPECT_EQ(d.attr(41, 2), 31);  // current row highlighted
    EXPECT_EQ(d.attr(41, 3), 112);
    EXPECT_EQ(d.row(7, 41, 74), "  'Esc'=Quit  'Enter'=Choose file ");
    EXPECT_EQ(d.attr(41, 7), 71);
    EXPECT_EQ(d.attr(39, 8), 7);  // shadow
    // On exit columns 40-79 of rows 0..7 are cleared to attribute 3.
    for (int r = 0; r <= 7; ++r) EXPECT_EQ(cell_attr(45, r), 3) << r;
    EXPECT_STREQ(out, "");

    // 100 rows, 19 list rows: start 95 shows 81-99, start 5 shows 0-18.
    for (const auto& [start, first] : {std::pair{95, 81}, std::pair{5, 0}}) {
        ASSERT_EQ(run_script("key Enter\n", 100, int16_t(start), out, &d), start);
        char want[list_width];
        std::snprintf(want, sizeof want, "ROW%03d", first);
        EXPECT_EQ(d.row(2, 41, 46), want) << start;
        std::snprintf(want, sizeof want, "ROW%03d", first + 18);
        EXPECT_EQ(d.row(20, 41, 46), want) << start;
        EXPECT_EQ(d.attr(41, 2 + start - first), 31) << start;
    }
}

struct key_case {
    int rows;
    int16_t start;
    const char* keys;
    int16_t expected;
};

TEST(pickers, keys_move_page_and_accept)
{
    const key_case cases[] = {
        {30, 0, "PgDn Enter", 18},
        {30, 0, "PgDn PgDn Enter", 29},
        {30, 0, "PgDn PgDn PgUp Enter", 11},
        {30, 0, "PgDn PgDn PgUp PgUp Enter", 0},
        {30, 0, "End Enter", 29},
        {30, 0, "End Home Enter", 0},
        {30, 0, "Down Down Down Up Enter", 2},
        {30, 0, "Up Enter", 0},
        {30, 0, "End Down Ins", 29},
        {30, 5, "Del", 5},
        {30, 0, "Esc", -1},
        {30, 500, "Enter", 29},  // the start is held within the list
        {30, -7, "Enter", 0},
        {3, 0, "Down Down Down Enter", 2},
        {30, 0, "Down Tab F1 Enter", 1},  // other keys are ignored
    };
    text_screen();
    for (const key_case& c : cases) {
        fill_rows(c.rows);
        char out[list_width] = "junk";
        last_choice = c.start;
        keys(c.keys);
        EXPECT_EQ(pick_list_keys(40, 1, 40, 21, nullptr, int16_t(c.rows), out), c.expected) << c.keys;
        if (c.expected >= 0)
            EXPECT_STREQ(out, list_lines[c.expected]) << c.keys;
        else
            EXPECT_STREQ(out, "") << c.keys;
    }
}

TEST(pickers, down_past_the_window_scrolls_one_row)
{
    text_screen();
    fill_rows(30);
    char out[list_width];
    text_dump d;
    std::string script;
    for (int i = 0; i < 20; ++i) script += "key Down\n";
    ASSERT_EQ(run_script(script + "dump " + scratch("scrolled.txt") + "\nkey Enter\n", 30, 0, out), 20);
    d = load_text_dump(scratch("scrolled.txt"));
    EXPECT_EQ(d.row(2, 41, 46), "ROW002");
    EXPECT_EQ(d.row(20, 41, 46), "ROW020");
    EXPECT_EQ(d.attr(41, 20), 31);
    EXPECT_EQ(d.attr(41, 19), 112);
}

struct typing_case {
    const char* keys;
    int16_t expected;
};

TEST(pickers, type_ahead)
{
    const typing_case cases[] = {
        {"c Enter Enter", 1},    // BETA: the last row before one that sorts after "c"
        {"d Enter Enter", 2},    // DELTA
        {"d x Enter Enter", 2},  // "dx" leaves DELTA current
        {"b Enter Enter", 1},    // Enter ends the typing, the next one accepts
        {"b Esc", -1},           // Esc ends the typing and cancels
        {"d Del", 2},            // Del accepts
        {"d e l t a Enter Down Enter", 3},
        {"e Backspace b Enter Enter", 1},
        {"e Backspace Enter Enter", 0},
        {"s r Enter Up Enter", 4},  // letters stay letters: "sr" finds SRI
        {"S Enter Enter", 4},       // a first "S" is a letter, not Del
        {"R Enter Enter", 3},       // nor is "R" Ins: ECHO, the last row before "R"
        {"r Down Enter", 3},        // an extended key ends the typing without acting
        {"_ Enter Enter", 6},       // "_" sorts after the letters
        {"Ins", 0},
    };
    text_screen();
    fill_rows({"ALPHA", "BETA", "DELTA", "ECHO", "SAND", "SRI", "zulu"});
    for (const typing_case& c : cases) {
        char out[list_width];
        last_choice = 0;
        keys(c.keys);
        EXPECT_EQ(pick_list_keys(40, 1, 40, 21, nullptr, 7, out), c.expected) << c.keys;
    }
}

TEST(pickers, typed_text_is_shown_and_bounded)
{
    text_screen();
    fill_rows({"ALPHA", "BETA", "DELTA"});
    char out[list_width];
    text_dump d;
    std::string script = "key b\n";
    for (int i = 0; i < 80; ++i) script += "key e\n";
    ASSERT_EQ(run_script(script + "dump " + scratch("typed.txt") + "\nkey Enter\nkey Enter\n", 3, 0, out), 1);
    d = load_text_dump(scratch("typed.txt"));
    EXPECT_EQ(d.row(6, 40, 79), "b" + std::string(38, 'e') + " ");  // typing row B + 1, 39 characters
    EXPECT_EQ(d.attr(40, 6), 12);
    EXPECT_EQ(d.row(7, 40, 79).substr(0, 3), "   ");  // not run into the help row's first cell
    EXPECT_EQ(cell_attr(40, 6), 3);                   // cleared when the typing ends
}

TEST(pickers, refuses_lists_it_cannot_show)
{
    text_screen();
    fill_rows(10);
    const struct {
        int16_t count, height, width;
    } cases[] = {{0, 21, 40}, {-3, 21, 40}, {201, 21, 40}, {10, 2, 40}, {10, 21, 2}};
    for (const auto& c : cases) {
        char out[list_width] = "junk";
        keys("Enter");
        vpc::dev::key_push('x', 0);
        text_put_string(40, 1, 0, 7, "untouched");
        EXPECT_EQ(pick_list(40, 1, c.width, c.height, nullptr, c.count, out), -1) << c.count;
        EXPECT_STREQ(out, "");
        EXPECT_EQ(text_row(1, 40, 48), "untouched");
        EXPECT_TRUE(vpc::dev::key_pending());  // nothing was read
    }
    keys("Enter");
    char out[list_width];
    EXPECT_EQ(pick_list_keys(40, 1, 40, 21, nullptr, 200, out), 0);  // 200 rows are fine
}

TEST(pickers, colour_picker_uses_the_callers_attributes)
{
    text_screen();
    fill_rows({"ALPHA", "BETA", "DELTA"});
    last_choice = 2;  // not read: this picker starts at row 0
    char out[list_width];
    const std::string dump = scratch("colours.txt");
    int16_t r;
    {
        scripted s("dump " + dump + "\nkey 1\nkey d\nkey Enter\nkey Enter\n");
        r = pick_list_colours(10, 3, 30, 10, nullptr, 3, out, 0x17, 0x70, 0x1E, 0x4F, 0x02);
    }
    EXPECT_EQ(r, 2);  // a digit does not start the search here; "d" does
    const text_dump d = load_text_dump(dump);
    EXPECT_EQ(d.attr(10, 3), 0x1E);
    EXPECT_EQ(d.attr(11, 4), 0x70);
    EXPECT_EQ(d.attr(11, 5), 0x17);
    EXPECT_EQ(d.row(9, 10, 40), "'Esc'=Quit  'Enter'=Choose fil ");  // help at B + 2, width cells
    EXPECT_EQ(d.attr(10, 9), 0x4F);
    EXPECT_EQ(cell_attr(10, 3), 0x02);
    EXPECT_EQ(cell_attr(10, 2), 0x02);
}

// The mouse picker in text cells (divisor 8): the pointer on the frame's
// bottom row scrolls the list one row a read, on its top row back up.
TEST(pickers, mouse_scrolls_by_the_frame_rows)
{
    text_screen();
    vpc::dev::mouse_set_installed(true);
    mouse_present = 1;
    mouse_divisor = 3;
    fill_rows(50);
    const int bottom = 1 + 19 + 1;  // frame rows 1..21
    const std::string at_bottom = "mouse 480 " + std::to_string(bottom * 8) + "\n";
    const std::string dump = scratch("mouse.txt");
    std::string script = "mouse 480 16\n";            // the first read: row 2, entry 0
    script += "mouse 480 40\n";                       // row 5: entry 3
    for (int i = 0; i < 5; ++i) script += at_bottom;  // five rows down past the window
    script += "dump " + dump + "\n";
    script += "mouse 480 8\nmouse 480 8\n";  // the top frame row: two rows back up
    script += "key Down\n";                  // an arrow moves the pointer a row
    script += "press left\n";
    char out[list_width];
    last_choice = 0;
    int16_t r;
    {
        scripted s(script);
        r = pick_list(40, 1, 40, 21, nullptr, 50, out);
    }
    // Entry 19 + 5 - 1 = 23 at the bottom; back up two rows on the top frame
    // row shows first row 3 with entry 3 current; Down makes it 4.
    EXPECT_EQ(r, 4);
    EXPECT_STREQ(out, "ROW004");
    const text_dump d = load_text_dump(dump);
    EXPECT_EQ(d.row(2, 41, 46), "ROW005");
    EXPECT_EQ(d.row(20, 41, 46), "ROW023");
    EXPECT_EQ(d.attr(41, 20), 31);
    EXPECT_EQ(d.row(23, 40, 71), " 'Esc'=Quit  'Enter'=Choose file");
    EXPECT_EQ(mouse_divisor, 3);

    // Esc and the right button cancel, the divisor comes back.
    for (const char* cancel : {"mouse 480 16\nkey Esc\n", "mouse 480 16\npress right\n"}) {
        vpc::fe::mouse_power_on();
        scripted s(cancel);
        EXPECT_EQ(pick_list(40, 1, 40, 21, nullptr, 50, out), -1);
        EXPECT_STREQ(out, "");
        EXPECT_EQ(mouse_divisor, 3);
    }
    mouse_present = 0;
}

}  // namespace
