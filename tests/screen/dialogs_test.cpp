// The graphics dialogs: the text entry with its hand-over to the file
// chooser, the pop-up menus with their save file, and the console name
// readers.
#include "screen/dialogs.h"

#include <cstring>

#include "screen_helpers.h"
#include "ui_harness.h"

namespace {

using namespace ui_test;
using screen_test::shown;

std::string palette_calls;
void record_palette(uint8_t command) { palette_calls += char(command); }

class dialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_CARD();
        ASSERT_EQ(screen_test::start(vpc::dev::board::et4000, 480).rows, 480);
        host_profile p = tarnu_profile;
        p.set_palette = record_palette;
        set_host_profile(p);
        palette_calls.clear();
        mouse_present = 0;
        last_choice = 0;
        last_pattern[0] = 0;
        screen_test::fill_pattern();
        program_mode_report = {480, 640, 256};
    }
    void TearDown() override { set_host_profile(tarnu_profile); }
};

// Characters, then Enter, for the console's line input.
void type_lines(const std::vector<std::string>& lines)
{
    keys("");
    for (const std::string& l : lines) {
        for (char c : l) vpc::dev::key_push(uint8_t(c), vpc::fe::scan_of_char(uint8_t(c)));
        vpc::dev::key_push(13, 0x1C);
    }
}

struct input_case {
    const char* keys;
    int16_t result;
    const char* text;
};

TEST_F(dialogs, graph_input_typing)
{
    const input_case cases[] = {
        {"a Backspace b Enter", 1, "b"},
        {"a Up b Enter", 3, "a b"},  // an extended key types a blank
        {"Esc", 0, ""},
        {"x y Esc", 0, ""},
        {"~ Tab a Enter", 1, "a"},  // 126 and control keys do nothing
        {"Backspace Enter", 0, ""},
        {"a b c d e f g h i Enter", 7, "abcdefg"},  // bounded by the buffer (8)
    };
    for (const input_case& c : cases) {
        char text[9];
        std::memset(text, 'Z', sizeof text);
        keys(c.keys);
        EXPECT_EQ(graph_input(text, 8, nullptr, "Name:", "", 100, 200, 300, 50, 0, 0, graph_font, 200), c.result)
            << c.keys;
        EXPECT_STREQ(text, c.text) << c.keys;
        EXPECT_EQ(text[8], 'Z');
    }
    // Bounded by the box: 35 pixels hold five cells.
    char text[40];
    keys("a b c d e f g h Enter");
    EXPECT_EQ(graph_input(text, sizeof text, nullptr, "", "", 100, 200, 35, 50, 0, 0, graph_font, 200), 5);
    EXPECT_STREQ(text, "abcde");
}

TEST_F(dialogs, graph_input_cells_and_restore)
{
    std::vector<uint8_t> save(300 * 50);
    const shown before;
    char text[40];
    keys("W W W Backspace Enter");
    EXPECT_EQ(graph_input(text, sizeof text, save.data(), "Name:", "two", 100, 200, 300, 50, 1, 0, graph_font, 200), 2);
    const shown after;
    const auto lit_in = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += after.at(x, y) == 200;
        return n;
    };
    EXPECT_GT(lit_in(100, 106, 232, 245), 5);  // the first character at (100, 232)
    EXPECT_GT(lit_in(107, 113, 232, 245), 5);
    EXPECT_EQ(lit_in(114, 120, 231, 245), 0);  // the third, rubbed out: its cell cleared
    EXPECT_EQ(after.at(116, 235), 0);
    EXPECT_GT(lit_in(102, 140, 201, 212), 10);  // prompt 1
    EXPECT_EQ(after.at(99, 230), before.at(99, 230));

    keys("a b Enter");
    graph_input(text, sizeof text, save.data(), "Name:", "two", 100, 200, 300, 50, 1, 1, graph_font, 200);
    EXPECT_TRUE(shown() == after);
    // A full box: the cursor cell past the last character lies partly
    // outside the box and is not cleared there.
    keys("a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k l m n o p q Enter");
    EXPECT_EQ(graph_input(text, sizeof text, save.data(), "", "", 100, 200, 33, 50, 1, 1, graph_font, 200), 4);
    EXPECT_TRUE(shown() == after);
    keys("a Esc");
    EXPECT_EQ(graph_input(text, sizeof text, save.data(), "Name:", "", 100, 200, 300, 50, 1, 1, graph_font, 300), 0);
    EXPECT_TRUE(shown() == after);
    // Restore 1 puts back what an earlier call saved, though this one saves nothing.
    keys("a Enter");
    graph_input(text, sizeof text, save.data(), "Name:", "", 100, 200, 300, 50, 1, 0, graph_font, 200);
    keys("b Enter");
    graph_input(text, sizeof text, save.data(), "Name:", "", 100, 200, 300, 50, 0, 1, graph_font, 200);
    EXPECT_TRUE(shown() == after);
}

TEST_F(dialogs, alt_f_runs_the_chooser_and_comes_back_in_480_lines)
{
    fixture_dir f;
    f.file("A.LBL", 10);
    f.file("B.LBL", 10);
    f.file("ALONGNAME.LBL", 10);
    vpc::fe::transcript_capture(true);
    char text[40];
    std::memset(text, 'Z', sizeof text);  // no NUL until the dialog ends the text
    {
        scripted s("type D:\\*.LBL\nkey Alt-F\nkey Down\nkey Enter\n");
        EXPECT_EQ(graph_input(text, sizeof text, nullptr, "File:", "", 10, 10, 400, 50, 0, 0, graph_font, 15), 1);
    }
    EXPECT_STREQ(text, "D:\\ALONGNAME.LBL");
    EXPECT_EQ(palette_calls, "G");
    EXPECT_EQ(program_mode_report.rows, 480);
    EXPECT_EQ(mode_dims.rows, 480);

    // Esc in the chooser: the notice, a key, then back in 480 lines.
    palette_calls.clear();
    {
        scripted s("type D:\\*.LBL\nkey Alt-F\nkey Esc\nkey x\n");
        EXPECT_EQ(graph_input(text, sizeof text, nullptr, "File:", "", 10, 10, 400, 50, 0, 0, graph_font, 15), 0);
    }
    EXPECT_NE(vpc::fe::transcript_take().find("No file chosen.  HIT ANY KEY TO CONTINUE!\n\n"), std::string::npos);
    EXPECT_EQ(palette_calls, "G");
    EXPECT_EQ(mode_dims.rows, 480);

    // A path longer than the caller's buffer is not copied.
    char small[12];
    std::memset(small, 'Z', sizeof small);
    keys("D : \\ * . L B L Alt-F Down Enter x");
    EXPECT_EQ(graph_input(small, 11, nullptr, "", "", 10, 10, 400, 50, 0, 0, graph_font, 15), 0);
    EXPECT_EQ(small[11], 'Z');
    EXPECT_EQ(std::strlen(small), 8u);
    const std::string t = vpc::fe::transcript_take();
    EXPECT_NE(t.find("The name D:\\ALONGNAME.LBL is too long for the entry.\n"), std::string::npos) << t;

    // An empty text lists "*.*" of the current directory (nothing there).
    keys("Alt-F x");
    EXPECT_EQ(graph_input(text, sizeof text, nullptr, "", "", 10, 10, 400, 50, 0, 0, graph_font, 15), 0);
    // An extended key answers the notice whole: no scan code is left over
    // as a typed character (the queue is dry, so the next read gets Esc).
    keys("Alt-F F10");
    EXPECT_EQ(graph_input(text, sizeof text, nullptr, "", "", 10, 10, 400, 50, 0, 0, graph_font, 15), 0);
    EXPECT_EQ(vpc::getch(), 27);
    vpc::fe::transcript_capture(false);
}

TEST_F(dialogs, alt_f_reports_a_refused_480_line_mode)
{
    ASSERT_EQ(screen_test::start(vpc::dev::board::vga, 0x12).rows, 480);
    fixture_dir f;
    f.file("A.LBL", 10);
    vpc::fe::transcript_capture(true);
    char text[40];
    keys("D : \\ * . L B L Alt-F Enter");
    EXPECT_EQ(graph_input(text, sizeof text, nullptr, "", "", 10, 10, 400, 50, 0, 0, graph_font, 15), -1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(palette_calls, "");
    EXPECT_NE(vpc::fe::transcript_take().find("The 640 x 480 256-colour mode cannot be set.\n"), std::string::npos);
    vpc::fe::transcript_capture(false);
}

TEST_F(dialogs, graph_message_waits_for_a_key)
{
    std::vector<uint8_t> save(200 * 40);
    const shown before;
    keys("q");
    EXPECT_EQ(graph_message(save.data(), "one", "two", 50, 60, 200, 40, 1, 1, graph_font, 15), 'q');
    EXPECT_TRUE(shown() == before);
}

TEST_F(dialogs, save_file_records)
{
    fixture_dir f;
    std::FILE* s = vpc::dos_fopen("box.sav", "w+b");
    ASSERT_NE(s, nullptr);
    const shown before;
    ASSERT_EQ(save_box_file(10, 10, 100, 50, s), 1);
    EXPECT_EQ(std::filesystem::file_size(f.c() / "box.sav"), 4u + 100u * 50u);
    // A record of 100 x 50 restored at (600, 10) lands at (540, 10).
    EXPECT_EQ(restore_box_file(600, 10, 0, 0, s), 50);
    const shown after;
    EXPECT_EQ(after.at(540, 10), before.at(10, 10));
    EXPECT_EQ(after.at(639, 59), before.at(109, 59));
    EXPECT_EQ(after.at(539, 10), before.at(539, 10));
    EXPECT_EQ(save_box_file(600, 10, 100, 50, s), -1);  // not on the screen

    // Sizes beyond the screen or the row buffer, and short records, are refused.
    const auto record = [&](int16_t h, int16_t w, size_t bytes) {
        std::rewind(s);
        const unsigned char head[4] = {uint8_t(h), uint8_t(h >> 8), uint8_t(w), uint8_t(w >> 8)};
        std::fwrite(head, 1, 4, s);
        for (size_t i = 0; i < bytes; ++i) std::fputc(7, s);
        std::fflush(s);
    };
    record(30000, 5, 0);
    EXPECT_EQ(restore_box_file(0, 0, 0, 0, s), -1);
    record(2, 20000, 0);
    EXPECT_EQ(restore_box_file(0, 0, 0, 0, s), -1);
    record(-4, 5, 0);
    EXPECT_EQ(restore_box_file(0, 0, 0, 0, s), -1);
    vpc::dos_fclose(s);
    s = vpc::dos_fopen("short.sav", "w+b");
    record(10, 10, 55);  // half a record
    EXPECT_EQ(restore_box_file(0, 0, 0, 0, s), -1);
    vpc::dos_fclose(s);
    EXPECT_EQ(restore_box_file(0, 0, 0, 0, nullptr), -1);
}

struct popup_case {
    const char* keys;
    int16_t row;
};

TEST_F(dialogs, popup_menu_keys_and_the_screen_under_it)
{
    fixture_dir f;
    if (save_file_1) {
        vpc::dos_fclose(save_file_1);
        save_file_1 = nullptr;
    }
    const char* texts[] = {"Alpha", "Beta", "Gamma", "Bravo"};
    const popup_case cases[] = {
        {"Down Enter", 1},    {"B", 3},  // the last row beginning with the key
        {"Up Enter", 3},      {"Down Down Down Down Enter", 0},
        {"Alt-M x Enter", 0}, {"z Enter", 0},  // a key no row begins with does nothing
    };
    const shown before;
    for (const popup_case& c : cases) {
        keys(c.keys);
        EXPECT_EQ(popup_menu(texts, 4, 630, 100, 0, 3, 15, 14, graph_font), c.row) << c.keys;
        EXPECT_TRUE(shown() == before) << c.keys;
    }
    EXPECT_TRUE(std::filesystem::exists(f.c() / "image1.sav"));  // opened when first needed

    const char* empty[] = {"", ""};
    const std::string wide(100, 'w');
    const char* too_wide[] = {wide.c_str()};
    keys("Enter");
    EXPECT_EQ(popup_menu(empty, 2, 10, 10, 0, 3, 15, 14, graph_font), -1);
    EXPECT_EQ(popup_menu(too_wide, 1, 10, 10, 0, 3, 15, 14, graph_font), -1);
    EXPECT_TRUE(vpc::dev::key_pending());
    EXPECT_TRUE(shown() == before);
    vpc::dos_fclose(save_file_1);
    save_file_1 = nullptr;
}

TEST_F(dialogs, popup_check_menu_toggles)
{
    fixture_dir f;
    const char rows[][2][check_text_size] = {
        {"Grid off", "Grid on"}, {"Axes off", "Axes on"}, {"All on", ""}, {"All off", ""}, {"Done", ""}};
    const struct {
        const char* keys;
        int16_t row;
        int16_t a, b;
    } cases[] = {
        {"Enter Down Down Down Down Enter", 4, 1, 1},
        {"Down Down Down Enter Down Enter", 4, 0, 0},
        {"Down Down Enter Up Enter Up Up Enter", 4, 1, 0},  // wraps from the top to Done
        {"A", 3, 0, 1},                                     // the last row whose text begins with "A"
    };
    const shown before;
    for (const auto& c : cases) {
        int16_t states[2] = {0, 1};
        keys(c.keys);
        EXPECT_EQ(popup_check_menu(rows, states, 5, 100, 100, 0, 3, 15, 14, graph_font), c.row) << c.keys;
        EXPECT_EQ(states[0], c.a) << c.keys;
        EXPECT_EQ(states[1], c.b) << c.keys;
        EXPECT_TRUE(shown() == before) << c.keys;
    }
    int16_t states[2] = {0, 0};
    EXPECT_EQ(popup_check_menu(rows, states, 2, 100, 100, 0, 3, 15, 14, graph_font), -1);
    vpc::dos_fclose(save_file_1);
    save_file_1 = nullptr;
}

TEST_F(dialogs, console_name_readers)
{
    fixture_dir f;
    vpc::fe::transcript_capture(true);
    char name[8];
    type_lines({"waytoolongname", "new.dat"});
    std::FILE* c = create_named_file(name, sizeof name);
    ASSERT_NE(c, nullptr);
    vpc::dos_fclose(c);
    EXPECT_STREQ(name, "new.dat");
    EXPECT_TRUE(std::filesystem::exists(f.c() / "new.dat"));
    const auto perms = std::filesystem::status(f.c() / "new.dat").permissions();
    EXPECT_EQ(perms & std::filesystem::perms::others_exec, std::filesystem::perms::none);
    EXPECT_NE(vpc::fe::transcript_take().find("The name is longer than 7 characters.  Please try again.\n"),
              std::string::npos);

    type_lines({"no.dat", "new.dat"});
    std::FILE* o = open_named_file(name, sizeof name);
    ASSERT_NE(o, nullptr);
    vpc::dos_fclose(o);
    const std::string t = vpc::fe::transcript_take();
    EXPECT_NE(t.find("File or path name not found. \nno.dat is not a valid file name.  "
                     "Please try again.\n\n\nGive name of input file.\n"),
              std::string::npos)
        << t;

    type_lines({"E:x"});  // no disk in E: and then the input ends
    EXPECT_EQ(create_named_file(name, sizeof name), nullptr);
    EXPECT_EQ(open_named_file(name, sizeof name), nullptr);
    vpc::fe::transcript_capture(false);
}

}  // namespace
