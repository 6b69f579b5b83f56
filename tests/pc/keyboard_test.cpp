#include <gtest/gtest.h>

#include "pc/frontend.h"

using namespace vpc;

namespace {

// A machine with keys only from key_push and the transcript kept.
struct keyboard : ::testing::Test {
    void SetUp() override
    {
        fe::reset_state();
        fe::transcript_capture(true);
    }
    void TearDown() override { fe::transcript_capture(false); }
};

}  // namespace

// Keys come out in the order typed; an extended key is 0, then its scan code.
TEST_F(keyboard, queue_and_extended_keys)
{
    EXPECT_FALSE(kbhit());
    dev::key_push(0, 0x48);  // Up
    dev::key_push('a', 0x1E);
    dev::key_push(0, 0x44);  // F10
    EXPECT_TRUE(kbhit());
    const int expected[] = {0, 0x48, 'a', 0, 0x44};
    for (int e : expected) {
        EXPECT_TRUE(kbhit());
        EXPECT_EQ(getch(), e);
    }
    EXPECT_FALSE(kbhit());
    EXPECT_FALSE(dev::key_pending());

    // A full queue drops further keys, as the BIOS does: it holds 256 keys
    // typed ahead, and those kept are the first typed.
    constexpr size_t typed_ahead = 256;
    for (size_t i = 0; i < typed_ahead; ++i) dev::key_push('a', 0x1E);
    for (int i = 0; i < 44; ++i) dev::key_push('z', 0x2C);
    std::string got;
    while (dev::key_pending() && got.size() < 1000) got += char(getch());
    EXPECT_EQ(got.size(), typed_ahead);
    EXPECT_EQ(got.find_first_not_of('a'), std::string::npos) << got;
}

// With no input left a key read is Esc; getche echoes what it returns.
TEST_F(keyboard, end_of_input_and_echo)
{
    EXPECT_EQ(getch(), 27);
    dev::key_push('x', 0x2D);
    dev::key_push(0, 0x50);
    EXPECT_EQ(getche(), 'x');
    EXPECT_EQ(getche(), 0);
    EXPECT_EQ(getche(), 0x50);
    EXPECT_EQ(fe::transcript_take(), "x");
}

// The key names of the script and their ASCII and scan codes.
TEST(keyboard_names, table)
{
    struct row {
        const char* name;
        int ascii, scan;
    };
    const row rows[] = {
        {"Enter", 13, 0x1C}, {"esc", 27, 0x01},  {"Backspace", 8, 0x0E}, {"Tab", 9, 0x0F},     {"Up", 0, 0x48},
        {"Down", 0, 0x50},   {"Left", 0, 0x4B},  {"Right", 0, 0x4D},     {"Home", 0, 0x47},    {"End", 0, 0x4F},
        {"PgUp", 0, 0x49},   {"PgDn", 0, 0x51},  {"Ins", 0, 0x52},       {"Del", 0, 0x53},     {"F1", 0, 0x3B},
        {"F10", 0, 0x44},    {"Alt-A", 0, 0x1E}, {"Alt-z", 0, 0x2C},     {"Alt-Q", 0, 0x10},   {"a", 'a', 0x1E},
        {"A", 'A', 0x1E},    {"7", '7', 0x08},   {"/", '/', 0x35},       {"Space", ' ', 0x39},
    };
    for (const row& r : rows) {
        uint8_t a = 1, s = 1;
        ASSERT_TRUE(fe::key_from_name(r.name, a, s)) << r.name;
        EXPECT_EQ(a, r.ascii) << r.name;
        EXPECT_EQ(s, r.scan) << r.name;
    }
    uint8_t a, s;
    for (const char* bad : {"F11", "Alt-1", "Enterr", ""}) EXPECT_FALSE(fe::key_from_name(bad, a, s)) << bad;
}
