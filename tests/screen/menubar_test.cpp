// The pull-down menu bar driven by keys and by the mouse; the screen under
// the bar and the drop-downs comes back exactly.
#include "screen/menubar.h"
#include "screen/state.h"

#include "screen_helpers.h"
#include "ui_harness.h"

namespace {

using namespace ui_test;
using screen_test::shown;

menu_item table[] = {
    {"File", 'f', 1, 3, {{"Open", 'o', 1}, {"Save", 's', 0}, {"Quit", 'q', 1}}},
    {"Zoom", 'z', 1, 0, {}},
    {"Hide", 'h', 0, 0, {}},
    {"View", 'v', 1, 2, {{"Grey", 'g', 1}, {"Colour", 'c', 1}}},
    {"*", 0, 0, 0, {}},
};

constexpr int16_t bar = 1, normal = 15, lit = 14, grey = 8;

struct result {
    int code;
    int16_t row, column;
};

result run(int16_t cross = 0, int16_t wait = 0, const menu_item* t = table)
{
    result r{0, 7, 40};
    r.code = menu_bar(t, bar, normal, lit, grey, 0, 639, 0, 479, 240, 320, &r.row, &r.column, 3, cross, wait);
    return r;
}

class menu : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_CARD();
        ASSERT_EQ(screen_test::start(vpc::dev::board::et4000, 480).rows, 480);
        vpc::fe::mouse_power_on();
        reset_screen_state();
        set_host_profile(tarnu_profile);
        screen_test::fill_pattern();
    }
};

struct key_case {
    const char* keys;
    int code;
};

TEST_F(menu, keys_open_move_choose_and_cancel)
{
    const key_case cases[] = {
        {"Esc", 27},
        {"Right Enter", 'z'},
        {"Down Down Enter", 'o'},                  // Down opens at row 15, Down again is row 31
        {"Down Down Down Enter Down Enter", 'q'},  // Save is disabled: Enter does nothing
        {"Down Down Esc Enter", 'o'},              // Esc in a drop-down does nothing
        {"Down Down Esc Up Esc", 27},              // Up to row 16 closes it, Esc cancels
        {"Right Right Enter Esc", 27},             // a disabled title without items: nothing
        {"Right Right Right Down Down Down Enter", 'c'},
        {"Right Right Right Right Right Down Down Enter", 'g'},  // held on the last title
        {"Left Left Enter Down Enter", 'o'},                     // Enter opens, Down goes to row 23
    };
    const shown before;
    for (const key_case& c : cases) {
        keys(c.keys);
        EXPECT_EQ(run().code, c.code) << c.keys;
        EXPECT_EQ(mouse_divisor, 3) << c.keys;
        EXPECT_TRUE(shown() == before) << c.keys << ": the screen changed";
    }
    keys("Down Down Enter");
    EXPECT_EQ(run(1).code, 'o');  // with the cross
    EXPECT_TRUE(shown() == before);
}

// Wider than 640 pixels the slots and the saves grow with the screen.
TEST_F(menu, wide_screen_keeps_what_lies_under)
{
    ASSERT_EQ(screen_test::start(vpc::dev::board::et4000, 0x30).rows, 600);  // 800 x 600 x 256
    ASSERT_EQ(screen_width, 800);
    screen_test::fill_pattern();
    const shown before;
    for (const char* k : {"Down Down Enter", "Right Right Right Down Down Down Enter", "Right Right Enter Esc"}) {
        keys(k);
        run();
        EXPECT_TRUE(shown() == before) << k;
    }
}

// The titles are drawn at text divisor 2, and at 4 in tarnu's 320 x 200
// display type S: the pixels of "View" inside its slot's frame are those
// of the text drawn alone at that divisor.
TEST_F(menu, title_text_divisor_follows_the_display_type)
{
    struct screen_case {
        int16_t request;
        const char* display_type;
        int columns;
        int16_t divisor;
    } cases[] = {{480, "X", 640, 2}, {0x13, "S", 320, 4}};
    for (const screen_case& c : cases) {
        SCOPED_TRACE(c.display_type);
        ASSERT_EQ(screen_test::start(vpc::dev::board::et4000, c.request).columns, c.columns);
        host.display_type = c.display_type;
        const int sw = c.columns / 8, x0 = 3 * sw;  // the slot of "View"
        const std::string bar_shot = scratch(std::string("bar_") + c.display_type + ".png");
        {
            scripted s("shot " + bar_shot + "\nkey Esc\n");
            EXPECT_EQ(run().code, 27);
            EXPECT_TRUE(s.used_up());
        }
        host.display_type = tarnu_profile.display_type;
        vpc::dev::screen_image img;
        std::string err;
        ASSERT_TRUE(vpc::fe::png_read(bar_shot, img, err)) << err;
        std::vector<std::pair<int, int>> drawn, alone;
        for (int y = 1; y < 14; ++y)
            for (int x = x0 + 1; x < x0 + sw - 1; ++x) {
                const size_t i = (size_t(y) * size_t(img.width) + size_t(x)) * 3;
                if (((img.rgb[i] >> 2) | ((img.rgb[i + 1] >> 2) << 6)) != bar) drawn.emplace_back(x, y);
            }
        fill_box(0, 0, nullptr, 0, 0, screen_width, screen_height);
        graph_text(99, int16_t(x0 + 2), 2, "View", c.divisor, graph_font);
        const shown text;
        for (int y = 1; y < 14; ++y)
            for (int x = x0 + 1; x < x0 + sw - 1; ++x)
                if (text.at(x, y) == 99) alone.emplace_back(x, y);
        EXPECT_FALSE(alone.empty());
        EXPECT_EQ(drawn, alone);
    }
}

TEST_F(menu, refuses_tables_it_cannot_show)
{
    menu_item too_many[] = {{"Many", 'm', 1, 11, {}}, {"*", 0, 0, 0, {}}};
    menu_item negative[] = {{"Neg", 'n', 1, -1, {}}, {"*", 0, 0, 0, {}}};
    menu_item empty[] = {{"*", 0, 0, 0, {}}};
    menu_item nameless[] = {{"", 0, 0, 0, {}}};
    const shown before;
    for (const menu_item* t : {too_many, negative, empty, nameless}) {
        keys("Enter");
        EXPECT_EQ(run(0, 0, t).code, 27);
        EXPECT_TRUE(vpc::dev::key_pending());  // returned at once
        EXPECT_EQ(mouse_divisor, 3);
    }
    EXPECT_TRUE(shown() == before);
}

// The mouse: while the File drop-down is open, the bar, the highlighted
// title and the items are drawn; afterwards the screen is as before, the
// ranges and position are the caller's.
TEST_F(menu, mouse_opens_on_row_15_and_chooses)
{
    vpc::dev::mouse_set_installed(true);
    mouse_present = 1;
    const shown before;
    const std::string open_shot = scratch("menu_open.png");
    const struct {
        std::string script;
        int code;
    } cases[] = {
        {"mouse 40 7\nmouse 40 7\nmouse 40 15\nmouse 40 60\nshot " + open_shot +
             "\npress left\nmouse 41 60\nrelease left\n",
         'q'},
        // A click on a title opens it; the held button chooses nothing.
        {"mouse 40 7\nmouse 40 7\npress left\nmouse 40 26\nrelease left\nmouse 40 56\npress left\nrelease left\n", 'q'},
        // The release of the click that opened the drop-down does not end
        // the wait for the release of the press that chose.
        {"mouse 40 7\nmouse 40 7\npress left\nrelease left\nmouse 40 56\npress left\nmouse 41 56\nrelease left\n", 'q'},
        // Up to row 16 closes; then Zoom by a click.
        {"mouse 40 7\nmouse 40 7\nmouse 40 15\nmouse 40 16\nmouse 120 7\npress left\nrelease left\n", 'z'},
        // A disabled item is not chosen.
        {"mouse 40 7\nmouse 40 7\nmouse 40 15\nmouse 40 40\npress left\nrelease left\nmouse 40 24\npress left\n"
         "release left\n",
         'o'},
        {"mouse 40 7\nmouse 200 7\npress right\nrelease right\n", 27},
    };
    for (const auto& c : cases) {
        vpc::fe::mouse_power_on();
        result r{};
        {
            scripted s(c.script);
            r = run(0, 1);
            EXPECT_TRUE(s.used_up()) << c.script;
        }
        EXPECT_EQ(r.code, c.code) << c.script;
        EXPECT_TRUE(shown() == before) << c.script;
        vpc::regs q;
        q.ax = 3;
        vpc::int86(0x33, q);
        EXPECT_EQ(q.cx, 320 * 3);
        EXPECT_EQ(q.dx, 240 * 3);
        EXPECT_EQ(mouse_divisor, 3);
    }

    // The picture while open: bar colour over columns 0-319 of rows 0-15,
    // the File drop-down over rows 16-63 of columns 0-79, the pattern beyond.
    vpc::dev::screen_image img;
    std::string err;
    ASSERT_TRUE(vpc::fe::png_read(open_shot, img, err)) << err;
    const auto at = [&](int x, int y) {
        const size_t i = (size_t(y) * size_t(img.width) + size_t(x)) * 3;
        return (img.rgb[i] >> 2) | ((img.rgb[i + 1] >> 2) << 6);
    };
    EXPECT_EQ(at(300, 8), bar);
    EXPECT_EQ(at(0, 5), normal);    // the title's frame, normal while its drop-down is open
    EXPECT_EQ(at(40, 14), normal);  // the row-14 line, normal while open
    EXPECT_EQ(at(79, 30), normal);  // the drop-down's frame
    EXPECT_EQ(at(60, 50), bar);
    EXPECT_EQ(at(330, 8), before.at(330, 8));
    EXPECT_EQ(at(40, 70), before.at(40, 70));
    int lit_title = 0, lit_pixels = 0, grey_pixels = 0;
    for (int y = 1; y < 14; ++y)
        for (int x = 1; x < 79; ++x) lit_title += at(x, y) == lit;
    EXPECT_GT(lit_title, 20);  // "File" highlighted
    for (int y = 48; y < 64; ++y)
        for (int x = 1; x < 79; ++x) lit_pixels += at(x, y) == lit;
    for (int y = 32; y < 48; ++y)
        for (int x = 1; x < 79; ++x) grey_pixels += at(x, y) == grey;
    EXPECT_GT(lit_pixels, 20);   // "Quit" highlighted
    EXPECT_GT(grey_pixels, 20);  // "Save" disabled
    mouse_present = 0;
}

}  // namespace
