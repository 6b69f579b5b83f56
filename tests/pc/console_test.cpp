#include <gtest/gtest.h>

#include "pc/frontend.h"
#include "tests/pc/tools/run_probe.h"

using namespace vpc;

namespace {

struct console : ::testing::Test {
    void SetUp() override
    {
        fe::reset_state();
        fe::transcript_capture(true);
    }
    void TearDown() override { fe::transcript_capture(false); }

    static void type(const std::string& keys)
    {
        for (char c : keys) dev::key_push(uint8_t(c), fe::scan_of_char(uint8_t(c)));
    }
};

}  // namespace

// Words are taken across lines; a key read takes the key typed after the
// line, never the rest of the line, which the next word read still gets.
TEST_F(console, words_across_lines_and_keys_after_a_line)
{
    type(
        "  \r"
        "one\r"
        "two three\r"
        "y");
    std::string w;
    ASSERT_TRUE(con_read_word(w));
    EXPECT_EQ(w, "one");
    ASSERT_TRUE(con_read_word(w));
    EXPECT_EQ(w, "two");
    EXPECT_EQ(getch(), 'y');
    ASSERT_TRUE(con_read_word(w));
    EXPECT_EQ(w, "three");
    EXPECT_FALSE(con_read_word(w));  // the input has ended
    EXPECT_EQ(fe::transcript_take(), "  \none\ntwo three\n");
}

// Backspace takes back a character, Esc the whole line, extended keys stay
// out of a line; the echo shows the line as it ends up.
TEST_F(console, line_editing)
{
    type("abx\bc\r");
    type("zz\x1bok");
    dev::key_push(0, 0x48);
    type("!\r");
    type("\b\bq\r");
    std::string w;
    ASSERT_TRUE(con_read_word(w));
    EXPECT_EQ(w, "abc");
    ASSERT_TRUE(con_read_word(w));
    EXPECT_EQ(w, "ok!");
    ASSERT_TRUE(con_read_word(w));
    EXPECT_EQ(w, "q");
    EXPECT_EQ(fe::transcript_take(), "abc\nok!\nq\n");
}

// A line read gives the rest of the current line, or a whole new line; a
// discarded line leaves nothing behind.
TEST_F(console, lines_and_discard)
{
    type(
        "12 and more\r"
        "7 junk\r"
        "next line\r");
    std::string w, l;
    ASSERT_TRUE(con_read_word(w));
    ASSERT_TRUE(con_read_line(l));
    EXPECT_EQ(l, " and more");
    ASSERT_TRUE(con_read_word(w));
    EXPECT_EQ(w, "7");
    con_discard_line();
    ASSERT_TRUE(con_read_line(l));
    EXPECT_EQ(l, "next line");
    EXPECT_FALSE(con_read_line(l));
}

// Output goes through the teletype into text memory and into the
// transcript; long formatted output is not cut.
TEST_F(console, teletype_and_transcript)
{
    regs r;
    r.ax = 0x0003;
    int86(0x10, r);
    con_puts("Hi\nthere");
    EXPECT_EQ(peekb(0xB800, 0), 'H');
    EXPECT_EQ(peekb(0xB800, 2), 'i');
    EXPECT_EQ(peekb(0xB800, 160), 't');
    const std::string long_text(2000, 'x');
    EXPECT_EQ(con_printf("%s|%d\n", long_text.c_str(), 42), 2004);
    EXPECT_EQ(fe::transcript_take(), "Hi\nthere" + long_text + "|42\n");
}

// A console program reading a pipe: one key a line, a line end alone is
// Enter, lines are not echoed (getche still echoes its key), Esc and false
// at the end, and a run that keeps reading at the end stops with a message
// and status 3.
TEST(console_pipe, keys_lines_and_end_of_input)
{
    if (probe::path().empty()) GTEST_SKIP() << "vpc_probe is not built";
    struct row {
        const char* input;
        std::vector<std::string> steps;
        const char* out;
    };
    const row rows[] = {
        {"y\n\nabc def\nq", {"k", "k", "w", "w", "k", "k", "w"}, "k:121\nk:13\nw:abc\nw:def\nk:113\nk:27\nw:EOF\n"},
        {"y\r\n\r\nword\r\n", {"k", "k", "w", "l"}, "k:121\nk:13\nw:word\nl:EOF\n"},
        {"yes\n\r", {"k", "k", "k", "k", "k"}, "k:121\nk:101\nk:115\nk:13\nk:27\n"},
        {"ab\x7f"
         "c",
         {"w", "e"},
         "w:ac\n\ne:27\n"},
        {"n\x1a"
         "more",
         {"e", "k"},
         "n\ne:110\nk:27\n"},
    };
    for (const row& r : rows) {
        std::vector<std::string> args{"console"};
        args.insert(args.end(), r.steps.begin(), r.steps.end());
        const probe::result res = probe::run(args, {}, r.input);
        EXPECT_EQ(res.status, 0) << r.input << res.err;
        EXPECT_EQ(res.out, r.out) << r.input;
    }
    const probe::result guard = probe::run({"console", "K"}, {}, "a\n");
    EXPECT_EQ(guard.status, 3);
    EXPECT_FALSE(guard.timed_out);
    EXPECT_NE(guard.err.find("input has ended"), std::string::npos) << guard.err;
}
