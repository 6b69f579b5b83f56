// The chooser, the menu bar, the text entry and the pickers driven by
// scripts as a user drives them: headless, and the same
// scripts in the window (skipped where no display is reachable). Screenshots
// go to ui_shots/ in the test's scratch directory.
#include <cstring>

#include "screen/dialogs.h"
#include "screen/menubar.h"
#include "screen_helpers.h"
#include "ui_harness.h"

namespace {

using namespace ui_test;

enum class where { headless, window };

std::string shot_path(where w, const std::string& name)
{
    const std::filesystem::path shots = scratch("ui_shots");
    std::filesystem::create_directories(shots);
    return (shots / ((w == where::window ? "window_" : "headless_") + name + ".png")).string();
}

// The graphics screen in 640 x 480 x 256 with the BIOS palette and a
// picture of grey and colour bands to draw over.
void graphics_screen()
{
    vpc::dev::video_reset(vpc::dev::board::et4000);
    vpc::fe::mouse_power_on();
    chipset_id = chipset_unknown;
    detect_video_board();
    set_video_mode(480, &program_mode_report);
    screen_width = program_mode_report.columns;
    screen_height = program_mode_report.rows;
    std::vector<uint8_t> row(static_cast<size_t>(screen_width));
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) row[size_t(x)] = uint8_t(y < 240 ? 16 + x / 40 : 32 + (x + y) / 24 % 72);
        write_span(0, 0, int16_t(screen_width - 1), int16_t(y), row.data());
    }
}

// Every pixel index of the screen.
std::vector<uint8_t> pixels()
{
    std::vector<uint8_t> all(size_t(screen_width) * size_t(screen_height));
    for (int y = 0; y < screen_height; ++y)
        read_span(0, 0, int16_t(screen_width - 1), int16_t(y), all.data() + size_t(y) * size_t(screen_width));
    return all;
}

void chooser_fixture(const fixture_dir& f)
{
    f.file("Alpha.lbl", 100);
    f.file("beta.LBL", 2000, 2003, 5, 1, 8, 30);
    f.file("my file.lbl", 30);
    f.file("README", 40);
    f.file("zero.lbl", 0);
    for (int i = 0; i < 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "SCENE%02d.LBL", i);
        f.file(name, 1000 + 37 * i, 1990 + i, 1 + i % 12, 1 + i % 28, i % 24, i);
    }
}

class scripted_run : public ::testing::TestWithParam<where> {
protected:
    void SetUp() override
    {
        text_screen();
        palette_calls.clear();
    }
    // Runs body with the script as input; false when the window cannot open.
    template <typename fn>
    void run(const std::string& script, fn body)
    {
        scripted s(script, GetParam() == where::window);
        if (!s.ok()) GTEST_SKIP() << "no window: " << s.why();
        body();
        EXPECT_TRUE(s.used_up()) << "the script was not used up";
    }
    static inline std::string palette_calls;
    static void record(uint8_t c) { palette_calls += char(c); }
};

TEST_P(scripted_run, chooser_with_type_ahead_and_pages)
{
    fixture_dir f;
    chooser_fixture(f);
    char path[100];
    int16_t index = -2;
    // Rows: Alpha, beta, my file, SCENE00..SCENE39 (43); 19 list rows.
    run("key PgDn\nkey PgDn\nshot " + shot_path(GetParam(), "chooser_paged") + "\ntype scene2\nshot " +
            shot_path(GetParam(), "chooser_typed") + "\nkey 5\nkey Enter\nkey Enter\n",
        [&] { index = choose_file("D:\\*.LBL", path, sizeof path); });
    EXPECT_EQ(index, 28);
    EXPECT_STREQ(path, "D:\\SCENE25.LBL");
    // Opened again on the same pattern, the list starts on the last choice.
    run("key Up\nkey Enter\n", [&] { index = choose_file("D:\\*.lbl", path, sizeof path); });
    EXPECT_EQ(index, 27);
    EXPECT_STREQ(path, "D:\\SCENE24.LBL");
    run("key End\nkey Ins\n", [&] { index = choose_file("D:\\*.LBL", path, sizeof path); });
    EXPECT_EQ(index, 42);

    vpc::dev::screen_image img;
    std::string err;
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(vpc::fe::png_read(shot_path(GetParam(), "chooser_paged"), img, err)) << err;
    EXPECT_EQ(img.width, 640);  // text mode 3 at 8 x 16 dots a cell
    EXPECT_EQ(img.height, 400);
}

TEST_P(scripted_run, menu_bar_with_the_mouse)
{
    graphics_screen();
    vpc::dev::mouse_set_installed(true);
    mouse_present = 1;
    static menu_item table[] = {
        {"File", 'f', 1, 3, {{"Open", 'o', 1}, {"Save", 's', 0}, {"Quit", 'q', 1}}},
        {"Zoom", 'z', 1, 0, {}},
        {"Hide", 'h', 0, 0, {}},
        {"View", 'v', 1, 2, {{"Grey", 'g', 1}, {"Colour", 'c', 1}}},
        {"*", 0, 0, 0, {}},
    };
    const std::vector<uint8_t> before = pixels();
    int code = 0;
    int16_t row = 7, column = 40;
    run("mouse 40 7\nmouse 280 7\nmouse 280 15\nmouse 280 40\nshot " + shot_path(GetParam(), "menu_open") +
            "\npress left\nrelease left\n",
        [&] { code = menu_bar(table, 1, 15, 14, 8, 0, 639, 0, 479, 240, 320, &row, &column, 1, 1, 1); });
    EXPECT_EQ(code, 'c');
    EXPECT_TRUE(pixels() == before) << "the screen under the menu changed";
    mouse_present = 0;
}

TEST_P(scripted_run, graph_input_typing_and_alt_f)
{
    fixture_dir f;
    chooser_fixture(f);
    graphics_screen();
    host_profile p = tarnu_profile;
    p.set_palette = record;
    set_host_profile(p);
    const std::vector<uint8_t> before = pixels();
    std::vector<uint8_t> save(400 * 50);
    char text[60];
    int16_t r = -2;
    run("type abc\nkey Backspace\nkey Left\ntype x\nshot " + shot_path(GetParam(), "entry") + "\nkey Enter\n", [&] {
        r = graph_input(text, sizeof text, save.data(), "Give a name:", "(Alt-F: list files)", 120, 200, 400, 50, 1, 1,
                        graph_font, 15);
    });
    EXPECT_EQ(r, 4);
    EXPECT_STREQ(text, "ab x");
    EXPECT_TRUE(pixels() == before);

    run("type D:\\*.LBL\nkey Alt-F\nshot " + shot_path(GetParam(), "entry_chooser") + "\nkey Down\nkey Enter\n", [&] {
        r = graph_input(text, sizeof text, save.data(), "Give a name:", "", 120, 200, 400, 50, 1, 1, graph_font, 15);
    });
    EXPECT_EQ(r, 1);
    EXPECT_STREQ(text, "D:\\beta.LBL");
    EXPECT_EQ(palette_calls, "G");
    EXPECT_EQ(mode_dims.rows, 480);
    set_host_profile(tarnu_profile);
}

TEST_P(scripted_run, mouse_picker_scrolls_by_the_frame_rows)
{
    vpc::dev::mouse_set_installed(true);
    mouse_present = 1;
    for (int i = 0; i < 60; ++i) std::snprintf(list_lines[i], list_width, "Line %02d of the list", i);
    char out[list_width];
    int16_t r = -2;
    std::string script = "mouse 100 16\n";
    for (int i = 0; i < 10; ++i) script += "mouse 100 168\n";  // row 21, the bottom frame row
    script += "shot " + shot_path(GetParam(), "picker_scrolled") + "\nmouse 100 8\nmouse 100 8\nmouse 100 80\n";
    script += "press left\n";
    run(script, [&] { r = pick_list(10, 1, 30, 21, nullptr, 60, out); });
    // Ten rows down past the window (current 28, first 10), two back up
    // (first 8), then row 10 of the screen: entry 8 + 10 - 2 = 16.
    EXPECT_EQ(r, 16);
    EXPECT_STREQ(out, "Line 16 of the list");
    mouse_present = 0;
}

INSTANTIATE_TEST_SUITE_P(front_ends, scripted_run, ::testing::Values(where::headless, where::window),
                         [](const auto& i) { return i.param == where::window ? "window" : "headless"; });

}  // namespace
