// Pop-up menus (keyboard and mouse) and screen rectangles in the row buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imageview/popup.h"
#include "screen/text.h"
#include "view_fixture.h"

namespace {

using namespace view_test;

// Checks the two menu functions and the rectangle save and restore beneath them by their effect on
// screen pixels. The usual pattern is to paint a known picture, copy it, queue keys or a script,
// call the menu, then compare its return value and the whole screen. Input must be queued before
// the call, because the menu reads it before returning. Keys still pending afterwards show whether
// the menu read input at all. The expected geometry comes from layout_menu, which is tested first
// against fixed numbers.
class popup : public view_fixture {};

TEST_F(popup, layout)
{
    struct layout_case {
        int16_t longest, n, x, d;
        int16_t item_w, item_h, x_out;
        int32_t bytes;
    };
    // The expected numbers fit item_w = (longest + 1) * 15 / d and item_h = 30 / d in whole
    // numbers, with one extra column and row for the closing border. For 20 characters, 3 items
    // and divisor 2 that is 21 * 15 / 2 = 157 and 15, so 158 * 46 bytes. Asked for x = 550, that
    // menu moves left to 640 - 159 = 481; the narrow menu in the last row keeps its x of 10.
    const layout_case cases[] = {
        {20, 3, 550, 2, 157, 15, 640 - 159, 158 * 46}, {20, 25, 550, 2, 157, 15, 481, 59408},
        {20, 25, 550, 3, 105, 10, 533, 26606},         {29, 25, 550, 3, 150, 10, 488, 151 * 251},
        {29, 25, 550, 4, 112, 7, 526, 19888},          {4, 2, 10, 2, 37, 15, 10, 38 * 31},
    };
    for (const layout_case& c : cases) {
        const menu_layout m = layout_menu(c.longest, c.n, c.x, 25, c.d);
        EXPECT_EQ(m.item_w, c.item_w) << c.longest << " " << c.d;
        EXPECT_EQ(m.item_h, c.item_h);
        EXPECT_EQ(m.x, std::min<int>(c.x, c.x_out));
        EXPECT_EQ(m.bytes(), c.bytes);
    }
}

struct choice_case {
    const char* what;
    std::vector<key> keys;
    int16_t initial, choice;
};

using menu_fn = int16_t (*)(const char* const*, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
                            const uint16_t*);

// Both menus with the keyboard: choices, and the screen put back exactly.
TEST_F(popup, keyboard_choices_restore_the_screen)
{
    const char* items[] = {"in", "out", "exit"};
    // A key that matches nothing is consumed without moving the selection, so 'O' followed by
    // Enter still gives the initial item. Three Downs among three items go 0, 1, 2, 0. After Alt-M
    // the next key only brings the menu back: 'z' is swallowed and the Down after it counts.
    const choice_case cases[] = {
        {"hot key", {ch('o')}, 0, 1},
        {"hot keys are case-sensitive", {ch('O'), enter}, 0, 0},
        {"Esc is the last item", {esc}, 0, 2},
        {"Up from the first wraps", {up, enter}, 0, 2},
        {"Down from the last wraps", {down, down, down, enter}, 0, 0},
        {"initial selection", {enter}, 1, 1},
        {"Alt-M hides until a key", {alt_m, ch('z'), down, enter}, 0, 1},
        {"other extended keys", {left, enter}, 2, 2},
    };
    fill_pattern();
    const screen_copy before;
    for (menu_fn menu : {&key_menu, &mouse_menu}) {
        for (const choice_case& c : cases) {
            SCOPED_TRACE(c.what);
            keys(c.keys);
            EXPECT_EQ(menu(items, 3, 550, 25, c.initial, 46, 191, 255, graph_font), c.choice);
            // A key left here would mean the menu returned early, and it could also feed the next
            // case.
            EXPECT_FALSE(vpc::dev::key_pending());
            EXPECT_TRUE(screen_copy() == before);
        }
    }
}

// What a menu draws: the item boxes and texts over its background, the
// frame, and the highlight, which follows Down.
TEST_F(popup, drawn_menu)
{
    const char* items[] = {"in", "out"};
    const menu_layout m = layout_menu(3, 2, 100, 50, 2);
    // Builds the expected picture with the drawing primitives and reads it back from the screen.
    // The order matters: the background goes first because it would cover the rest, and the
    // highlight last because it overlaps the frame and the item borders. The text pitch of 15 is
    // the item height at divisor 2.
    auto drawn = [&](int16_t frame, int16_t selection) {
        clear_page(0, 0);
        fill_box(0, 46, nullptr, m.x, m.y, int16_t(m.item_w + 1), int16_t(m.item_h * 2 + 1));
        for (int k = 0; k < 2; ++k) {
            draw_box(0, m.x, int16_t(m.y + k * m.item_h), 46, m.item_w, m.item_h);
            graph_text(191, int16_t(m.x + 7), int16_t(m.y + 15 * k + 2), items[k], 2, graph_font);
        }
        draw_box(0, m.x, m.y, frame, m.item_w, int16_t(m.item_h * 2));
        draw_box(0, m.x, int16_t(m.y + selection * m.item_h), 255, m.item_w, m.item_h);
        return screen_copy().px;
    };
    const std::string first = (drives.root / "first.dump").string(), second = (drives.root / "second.dump").string();
    for (menu_fn menu : {&key_menu, &mouse_menu}) {
        // The menus differ only in the frame colour: key_menu uses the interface grey, mouse_menu
        // the text colour passed to it.
        const int16_t frame = menu == &key_menu ? ui_colours.mid_grey : 191;
        const std::vector<uint8_t> at_first = drawn(frame, 0), at_second = drawn(frame, 1);
        // drawn() leaves its picture on the screen. Without this clearing, a menu that drew
        // nothing could still match, and the final check for an all-zero screen would fail.
        clear_page(0, 0);
        {
            scripted s("dump " + first + "\nkey Down\ndump " + second + "\nkey Enter\n");
            EXPECT_EQ(menu(items, 2, 100, 50, 0, 46, 191, 255, graph_font), 1);
            EXPECT_TRUE(s.used_up());
        }
        EXPECT_TRUE(dumped_pixels(first) == at_first);
        EXPECT_TRUE(dumped_pixels(second) == at_second);
        EXPECT_TRUE(screen_copy().px == std::vector<uint8_t>(640 * 480, 0));
    }
}

TEST_F(popup, empty_items_draw_nothing)
{
    const char* items[] = {"", ""};
    fill_pattern();
    const screen_copy before;
    for (menu_fn menu : {&key_menu, &mouse_menu}) {
        keys({enter});
        EXPECT_EQ(menu(items, 2, 550, 25, 0, 46, 191, 255, graph_font), -1);
        // The Enter is still queued, so the menu gave up before reading any input.
        EXPECT_TRUE(vpc::dev::key_pending());
        EXPECT_EQ(menu(items, 0, 550, 25, 0, 46, 191, 255, graph_font), -1);
        EXPECT_TRUE(screen_copy() == before);
    }
}

// Long menus: key_menu shrinks its text to fit the row buffer, or refuses.
TEST_F(popup, long_menus)
{
    std::vector<std::string> names;
    for (int k = 0; k < 60; ++k) names.push_back(std::string(29, char('a' + k % 26)));
    std::vector<const char*> items;
    // The pointers borrow from the strings in names, so they are taken only once that vector has
    // stopped growing.
    for (const std::string& s : names) items.push_back(s.c_str());
    fill_pattern();
    const screen_copy before;
    keys({esc});
    // Even at divisor 4, 60 items of 29 characters need 113 * 421 = 47573 bytes, more than the row
    // buffer takes. key_menu then returns -1 with the Esc unread, while mouse_menu below ends the
    // program for the same list.
    EXPECT_EQ(key_menu(items.data(), 60, 550, 25, 0, 46, 191, 255, graph_font), -1);
    EXPECT_TRUE(vpc::dev::key_pending());
    keys({esc});  // at divisor 4, where the texts must stay inside the menu
    EXPECT_EQ(key_menu(items.data(), 30, 550, 25, 0, 46, 191, 255, graph_font), 29);
    EXPECT_TRUE(screen_copy() == before);
    keys({esc});
    EXPECT_EQ(mouse_menu(items.data(), 25, 550, 25, 0, 46, 191, 255, graph_font), 24);
    EXPECT_TRUE(screen_copy() == before);
    EXPECT_FATAL(
        {
            keys({esc});
            mouse_menu(items.data(), 60, 550, 25, 0, 46, 191, 255, graph_font);
        },
        "Could not fit menu into buffer for 'save_box()'\n");
}

// The mouse: the item under the pointer, the right button for the last
// item; afterwards the divisor is 4.
TEST_F(popup, mouse_choices)
{
    const char* items[] = {"in", "out", "exit"};
    vpc::dev::mouse_set_installed(true);
    vpc::fe::mouse_power_on();
    mouse_reset(4);
    fill_pattern();
    const screen_copy before;
    // The items are 15 rows high from y = 25, so y = 30 is item 0, y = 40 is the first row of item
    // 1 and y = 60 is item 2. The right button gives item 2 although the pointer is over item 0.
    const struct {
        std::string script;
        int16_t choice;
    } cases[] = {
        // Two polls clear the release counts, then the pointer is read.
        {"mouse 560 40\nmouse 560 40\nmouse 560 40\npress left\nrelease left\n", 1},
        {"mouse 560 30\nmouse 560 30\nmouse 560 30\nmouse 560 60\npress left\nrelease left\n", 2},
        {"mouse 560 30\nmouse 560 30\nmouse 560 30\npress right\nrelease right\n", 2},
        {"mouse 560 30\nmouse 560 30\npress left\nrelease left\n", 0},
    };
    for (const auto& c : cases) {
        mouse_present = 4;
        mouse_divisor = 4;
        {
            scripted s(c.script);
            EXPECT_EQ(mouse_menu(items, 3, 550, 25, 0, 46, 191, 255, graph_font), c.choice) << c.script;
            EXPECT_TRUE(s.used_up()) << c.script;
        }
        EXPECT_EQ(mouse_divisor, 4);
        EXPECT_TRUE(screen_copy() == before);
    }
    // Keys reach the mouse menu too: Down, then Enter.
    mouse_present = 4;
    keys({down, enter});
    EXPECT_EQ(mouse_menu(items, 3, 550, 25, 0, 46, 191, 255, graph_font), 1);
    vpc::dev::mouse_set_installed(false);
    mouse_present = 0;
}

TEST_F(popup, save_and_restore_rectangles)
{
    struct rect_case {
        int16_t x, y, w, h, result;
    };
    // The size limit lies between 640 * 51 = 32640 bytes, which are accepted, and 640 * 52 =
    // 33280, which are refused. An empty rectangle is refused too, but one partly or wholly off
    // the screen succeeds.
    const rect_case cases[] = {
        {0, 445, 640, 35, 1}, {-5, -5, 20, 20, 1}, {630, 470, 20, 20, 1}, {100, 100, 1, 1, 1},
        {0, 0, 640, 51, 1},   {0, 0, 640, 52, -1}, {10, 10, 0, 5, -1},    {-700, 0, 20, 20, 1},
    };
    fill_pattern();
    const screen_copy before;
    for (const rect_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        // The filler keeps bytes left by the previous case from passing as saved pixels.
        std::memset(row_buffer, 0xEE, sizeof row_buffer);
        EXPECT_EQ(save_rect(c.x, c.y, c.w, c.h), c.result);
        // Only a rectangle wholly on the screen has a last pixel to compare. The buffer holds rows
        // of w bytes without gaps, so that pixel is at w * h - 1.
        if (c.result == 1 && c.x >= 0 && c.y >= 0 && c.x + c.w <= 640 && c.y + c.h <= 480) {
            EXPECT_EQ(row_buffer[(c.h - 1) * c.w + c.w - 1], before.at(c.x + c.w - 1, c.y + c.h - 1));
        }
        fill_box(0, 3, nullptr, c.x, c.y, c.w, c.h);
        EXPECT_EQ(restore_rect(c.x, c.y, c.w, c.h), c.result);
        if (c.result == 1) { EXPECT_TRUE(screen_copy() == before); }
        // A refused rectangle stays painted over by fill_box, so the pattern is redrawn for the
        // next case.
        fill_pattern();
    }
}

}  // namespace
