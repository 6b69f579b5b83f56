// The Esc tests between drawing steps: one drops other keys, one keeps them
// for the next read.
#include "screen/keys.h"
#include "ui_harness.h"

namespace {

using namespace ui_test;

const std::pair<uint8_t, uint8_t> key_a{'a', 0x1E}, key_right{0, 0x4D}, key_escape{27, 0x01};

TEST(keys, esc_dropping_others_drops_a_whole_extended_key)
{
    ui_keys_clear();
    keys({key_a, key_right, key_escape});
    EXPECT_FALSE(esc_dropping_others());  // a
    EXPECT_FALSE(esc_dropping_others());  // Right, both halves
    EXPECT_TRUE(esc_dropping_others());
    EXPECT_FALSE(ui_kbhit());
    EXPECT_FALSE(esc_dropping_others());
}

TEST(keys, esc_keeping_others_keeps_keys_in_order_and_looks_past_them)
{
    ui_keys_clear();
    keys({key_a, key_right, key_escape});
    EXPECT_FALSE(esc_keeping_others());
    EXPECT_FALSE(esc_keeping_others());
    EXPECT_TRUE(esc_keeping_others());  // past the kept a and Right
    EXPECT_FALSE(esc_keeping_others());
    ASSERT_TRUE(ui_kbhit());
    EXPECT_EQ(ui_getch(), 'a');
    EXPECT_EQ(ui_getch(), 0);
    EXPECT_EQ(ui_getch(), 0x4D);
    EXPECT_FALSE(ui_kbhit());

    // The dropping test takes a kept key before the console's.
    keys({key_a});
    EXPECT_FALSE(esc_keeping_others());
    keys({key_escape});
    EXPECT_FALSE(esc_dropping_others());
    EXPECT_TRUE(esc_dropping_others());
    EXPECT_FALSE(ui_kbhit());
}

}  // namespace
