// The pointer from keys and from the mouse driver, and the pointer tools.
#include <vector>

#include "screen/host_profile.h"
#include "ui_harness.h"
#include "screen_helpers.h"

using namespace screen_test;

namespace {

struct pointer {
    int16_t right = 9, left = 9, row = 11, column = 22;
    int32_t read() { return read_pointer(&right, &left, &row, &column); }
};

void keys(std::initializer_list<std::pair<uint8_t, uint8_t>> list)
{
    vpc::dev::key_clear();
    for (auto [ascii, scan] : list) vpc::dev::key_push(ascii, scan);
}

constexpr std::pair<uint8_t, uint8_t> enter{13, 0x1C}, esc{27, 0x01}, up{0, 0x48}, letter_x{'x', 0x2D};

// A mouse driver that answers, the pointer at (cx, cy) with the buttons given.
bool mouse_at(int cx, int cy, bool left, bool right, uint16_t div)
{
    vpc::dev::mouse_set_installed(true);
    if (mouse_reset(div) == 0) return false;
    mouse_set_x_range(0, int16_t(639 / (div ? div : 1)));
    mouse_set_y_range(0, int16_t(479 / (div ? div : 1)));
    vpc::dev::mouse_host_move(cx, cy);
    vpc::dev::mouse_host_button(0, left);
    vpc::dev::mouse_host_button(1, right);
    return true;
}

}  // namespace

TEST(mouse, read_pointer_from_the_mouse_and_the_divisor)
{
    REQUIRE_CARD();
    start(board::et4000, 480);
    vpc::dev::key_clear();
    if (!mouse_at(200, 100, true, true, 4)) GTEST_SKIP() << "no mouse driver";
    mouse_present = 4;
    pointer p;
    EXPECT_EQ(p.read(), 0);
    EXPECT_EQ(p.right, 1);
    EXPECT_EQ(p.left, 1);
    EXPECT_EQ(p.row, 25);
    EXPECT_EQ(p.column, 50);

    mouse_divisor = 0;  // counts as 1
    EXPECT_EQ(p.read(), 0);
    EXPECT_EQ(p.row, 100);
    EXPECT_EQ(p.column, 200);
    mouse_divisor = 4;

    mouse_present = -1;  // reports nothing
    p = pointer{};
    EXPECT_EQ(p.read(), 0);
    EXPECT_EQ(p.right, 0);
    EXPECT_EQ(p.left, 0);
    EXPECT_EQ(p.row, 11);
    vpc::dev::mouse_host_button(0, false);
    vpc::dev::mouse_host_button(1, false);
    mouse_present = 0;
}

TEST(mouse, read_pointer_from_keys)
{
    REQUIRE_CARD();
    vpc::dev::mouse_set_installed(true);
    mouse_reset(4);
    struct row {
        int16_t present;
        std::pair<uint8_t, uint8_t> key;
        int32_t result;
        int16_t right, left;
    };
    for (const row& r : {row{4, up, 18432, 0, 0}, row{0, up, 18432, 0, 0}, row{4, enter, 13, 0, 1},
                         row{0, esc, 27, 1, 0}, row{0, letter_x, 'x', 0, 0}}) {
        mouse_present = r.present;
        keys({r.key});
        pointer p;
        EXPECT_EQ(p.read(), r.result);
        EXPECT_EQ(p.right, r.right);
        EXPECT_EQ(p.left, r.left);
        EXPECT_EQ(p.row, 11);  // keys leave the position alone
        EXPECT_EQ(p.column, 22);
    }
    mouse_present = 0;
}

// The line editor's pointer reads only the mouse: a waiting key stays in the
// queue and mouse_present is not consulted.
TEST(mouse, read_pointer_of_a_host_without_keys)
{
    REQUIRE_CARD();
    start(board::et4000, 480);
    if (!mouse_at(120, 60, true, false, 1)) GTEST_SKIP() << "no mouse driver";
    set_host_profile(skarvel_profile);
    mouse_present = 0;
    keys({enter});
    pointer p;
    EXPECT_EQ(p.read(), 0);
    EXPECT_EQ(p.left, 1);
    EXPECT_EQ(p.right, 0);
    EXPECT_EQ(p.row, 60);
    EXPECT_EQ(p.column, 120);
    EXPECT_TRUE(vpc::kbhit());
    set_host_profile(tarnu_profile);
    vpc::dev::key_clear();
    vpc::dev::mouse_host_button(0, false);
}

TEST(mouse, wait_click)
{
    REQUIRE_CARD();
    mouse_present = 0;
    struct row {
        std::vector<std::pair<uint8_t, uint8_t>> keys;
        int16_t right, left;
    };
    const row rows[] = {
        {{enter, letter_x}, 0, 1},
        {{enter, enter, esc, letter_x}, 1, 1},  // the release loop adds every button seen
        {{letter_x, esc, {'y', 0x15}}, 1, 0},   // keys without a button are passed over
    };
    for (const row& r : rows) {
        vpc::dev::key_clear();
        for (auto [a, s] : r.keys) vpc::dev::key_push(a, s);
        int16_t right = 7, left = 7;
        wait_click(&right, &left);
        EXPECT_EQ(right, r.right);
        EXPECT_EQ(left, r.left);
        EXPECT_FALSE(vpc::dev::key_pending());
    }
    // With a mouse: Enter typed ahead is the click, the released mouse ends it.
    vpc::dev::key_clear();
    if (!mouse_at(300, 200, false, false, 1)) GTEST_SKIP() << "no mouse driver";
    mouse_present = 4;
    keys({enter});
    int16_t right = 7, left = 7;
    wait_click(&right, &left);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 0);
    mouse_present = 0;
}

// A scripted click whose press lands on the first read and whose release on
// the next still ends the pick.
TEST(mouse, pick_point_keeps_a_click_on_its_first_read)
{
    REQUIRE_CARD();
    start(board::et4000, 480);
    vpc::dev::key_clear();
    if (!mouse_at(100, 50, false, false, 1)) GTEST_SKIP() << "no mouse driver";
    mouse_present = 4;
    ui_test::scripted s("click right\n");
    ASSERT_TRUE(s.ok());
    pointer p;
    pick_point(&p.right, &p.left, &p.row, &p.column, 1);
    EXPECT_EQ(p.right, 1);
    EXPECT_EQ(p.left, 0);
    EXPECT_TRUE(s.used_up());
    mouse_present = 0;
}

TEST(mouse, pick_point_and_drag_box_leave_the_screen_as_it_was)
{
    REQUIRE_CARD();
    start(board::et4000, 480);
    fill_pattern();
    const shown before;
    // The mouse: the cross follows the pointer; the held left button ends it.
    vpc::dev::key_clear();
    if (!mouse_at(120, 70, true, false, 1)) GTEST_SKIP() << "no mouse driver";
    mouse_present = 4;
    pointer p;
    int16_t value = pick_point(&p.right, &p.left, &p.row, &p.column, 0);
    EXPECT_EQ(p.row, 70);
    EXPECT_EQ(p.column, 120);
    EXPECT_EQ(p.left, 1);
    EXPECT_EQ(value, before.at(120, 70));
    EXPECT_TRUE(shown() == before);
    vpc::dev::mouse_host_button(0, false);

    // The keyboard: a key, Enter picks, and a further key ends the release wait.
    mouse_present = 0;
    keys({letter_x, enter, {'y', 0x15}});
    p = pointer{};
    value = pick_point(&p.right, &p.left, &p.row, &p.column, 1);
    EXPECT_EQ(p.left, 1);
    EXPECT_EQ(p.row, 11);
    EXPECT_EQ(value, before.at(22, 11));
    EXPECT_FALSE(vpc::dev::key_pending());
    EXPECT_TRUE(shown() == before);

    std::vector<uint8_t> save(2000, 0);
    int16_t x = 10, y = 10, w = 50, h = 40, step = 1;
    keys({esc});
    EXPECT_EQ(drag_box(&x, &y, &w, &h, &step, 0, 0, save.data()), 27);
    EXPECT_TRUE(shown() == before);
    mouse_present = 0;
}
