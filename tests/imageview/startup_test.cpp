// Start-up: the command line, the menu file and the run modes driven by keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "imageview/command_loop.h"
#include "imageview/startup.h"
#include "pc/frontend.h"
#include "screen/chooser.h"
#include "screen/pickers.h"
#include "view_fixture.h"

namespace {

using namespace view_test;
using imageview_test::write_file;

class startup : public view_fixture {
protected:
    void SetUp() override
    {
        view_fixture::SetUp();
        reset_startup();
        mouse_found = 0;
        last_choice = 0;
        last_pattern[0] = 0;
        vpc::dos_chdir("C:\\");
        vpc::fe::transcript_capture(true);
        vpc::fe::transcript_take();
    }
    void TearDown() override
    {
        vpc::fe::transcript_take();
        vpc::fe::transcript_capture(false);
        reset_startup();
        mouse_found = 0;
        view_fixture::TearDown();
    }
    start_options scan(const std::vector<std::string>& args)
    {
        std::vector<const char*> argv{"tarnu"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        return scan_arguments(int(argv.size()), argv.data());
    }
    std::vector<std::string> dirs() const
    {
        return std::vector<std::string>(search_dirs, search_dirs + search_dir_count);
    }
};

TEST(menu_line, name_then_text_after_one_separator)
{
    struct line_case {
        const char* line;
        bool ok;
        const char* name;
        const char* text;
    };
    const line_case cases[] = {
        {"scene.lbl  Coast in July", true, "scene.lbl", " Coast in July"},
        {"scene.lbl Coast", true, "scene.lbl", "Coast"},
        {"scene.lbl", true, "scene.lbl", ""},
        {"scene.lbl ", true, "scene.lbl", ""},
        {"", true, "", ""},
        {"  d:\\a\\b.lbl\tTab text", true, "d:\\a\\b.lbl", "Tab text"},
        {"a.lbl 123456789012345678901234567890123456789012345", true, "a.lbl",
         "123456789012345678901234567890123456789"},
        {"abcdefghijklmnopqrst.lbl text", true, "abcdefghijklmnopqrst.lbl", "text"},  // 24 characters
        {"abcdefghijklmnopqrstu.lbl text", false, "", ""},                            // 25
    };
    for (const line_case& c : cases) {
        char name[menu_name_field], text[menu_text_field];
        EXPECT_EQ(split_menu_line(c.line, name, text), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_STREQ(name, c.name) << c.line;
        EXPECT_STREQ(text, c.text) << c.line;
    }
}

TEST_F(startup, menu_file_title_entries_and_failures)
{
    write_file(drives.c / "menu.txt", "Scenes of the north\r\none.lbl First\r\n\r\ntwo.lbl  Second\r\n\x1A");
    std::string error;
    ASSERT_EQ(read_menu_file("menu.txt", error), 1) << error;
    EXPECT_STREQ(menu_entries.title, "Scenes of the north");
    ASSERT_EQ(menu_entries.count, 3);  // the blank line is an entry
    EXPECT_STREQ(menu_entries.names[0], "one.lbl");
    EXPECT_STREQ(menu_entries.texts[0], "First");
    EXPECT_STREQ(menu_entries.names[1], "");
    EXPECT_STREQ(menu_entries.names[2], "two.lbl");
    EXPECT_STREQ(menu_entries.texts[2], " Second");

    write_file(drives.c / "title.txt", "Only a title\n");
    EXPECT_EQ(read_menu_file("title.txt", error), -1);
    EXPECT_EQ(error, "No menu entries\n\n");
    EXPECT_EQ(read_menu_file("none.txt", error), -1);
    EXPECT_EQ(error, "Could not open menu file 'none.txt' to read.\n");
    write_file(drives.c / "long.txt", "T\nok.lbl fine\nthisnameistoolongforthemenu.lbl x\n");
    EXPECT_EQ(read_menu_file("long.txt", error), -1);
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;

    std::string many = "Many\n";
    for (int i = 0; i < 205; ++i) many += "e" + std::to_string(i) + ".lbl\n";
    write_file(drives.c / "many.txt", many);
    ASSERT_EQ(read_menu_file("many.txt", error), 1);
    EXPECT_EQ(menu_entries.count, menu_entry_max);
    EXPECT_STREQ(menu_entries.names[199], "e199.lbl");
    EXPECT_NE(vpc::fe::transcript_take().find("only the first 200 entries"), std::string::npos);
}

TEST_F(startup, every_argument_is_tested_against_every_option)
{
    write_file(drives.c / "menu.txt", "Title\na.lbl A\n");
    start_options o = scan({"d:\\imgs", "/m", "c:menu.txt", "/O", "x.lbl", "/s", "SCAN"});
    EXPECT_TRUE(o.error.empty()) << o.error;
    EXPECT_TRUE(o.menu_file);
    EXPECT_EQ(menu_entries.count, 1);
    // d:\imgs\ and c: (the menu file's drive) both became search directories.
    EXPECT_EQ(dirs(), (std::vector<std::string>{"", "d:\\imgs\\", "c:"}));
    EXPECT_EQ(direct_open, 1);
    EXPECT_STREQ(direct_name, "x.lbl");
    EXPECT_EQ(display_type, 'S');
    EXPECT_EQ(text_divisor, 3);
    EXPECT_TRUE(slide_show);

    // /M is not the menu option; the display letters in either case.
    reset_startup();
    reset_search_dirs();
    o = scan({"/M", "menu.txt", "/e", "/V", "/y"});
    EXPECT_TRUE(o.error.empty());
    EXPECT_FALSE(o.menu_file);
    EXPECT_EQ(display_type, 'Y');
    EXPECT_FALSE(slide_show);
    EXPECT_EQ(direct_open, 0);

    // The menu file is looked for only in the directories given before /m.
    reset_startup();
    reset_search_dirs();
    write_file(drives.d / "m" / "late.txt", "T\nb.lbl\n");
    o = scan({"/m", "late.txt", "d:\\m\\"});
    EXPECT_EQ(o.error, "Could not open menu file 'late.txt' to read.\n");
    reset_startup();
    reset_search_dirs();
    o = scan({"d:\\m\\", "/m", "late.txt"});
    EXPECT_TRUE(o.error.empty()) << o.error;

    // Options without their name.
    for (const char* last : {"/m", "/O", "/o"}) {
        reset_startup();
        o = scan({"x", last});
        EXPECT_FALSE(o.error.empty()) << last;
        EXPECT_EQ(direct_open, 0);
    }
    reset_startup();
    o = scan({"/O", std::string(120, 'n')});
    EXPECT_NE(o.error.find("too long"), std::string::npos);
    EXPECT_EQ(direct_open, 0);
    display_type = 'X';
    text_divisor = 2;
}

TEST_F(startup, mouse_on_resets_the_mouse_again)
{
    vpc::dev::mouse_set_installed(true);
    keys({ch(' ')});
    start_options o = scan({"mouse", "On"});
    EXPECT_TRUE(o.error.empty());
    EXPECT_EQ(mouse_found, 4);
    EXPECT_EQ(vpc::fe::transcript_take(), "Mouse initialized.\n\n\n\nHIT ANY KEY TO CONTINUE\n\n");
    EXPECT_FALSE(ui_kbhit());

    mouse_found = 0;
    o = scan({"ON", "MOUSE"});  // the wrong order
    EXPECT_EQ(mouse_found, 0);
    vpc::dev::mouse_set_installed(false);
    o = scan({"MOUSE", "ON"});  // no driver answers
    EXPECT_EQ(mouse_found, 0);
    EXPECT_EQ(vpc::fe::transcript_take(), "");
}

TEST_F(startup, chooser_help_text)
{
    print_chooser_help();
    const std::string t = vpc::fe::transcript_take();
    EXPECT_EQ(t.rfind("     Use up and down arrow keys, PgUp or\nPgDn, or type", 0), 0u) << t;
    EXPECT_NE(t.find("     (N)arrower\n\n          to change shape.\n"), std::string::npos);
    EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 22);
}

// The slide show waits 3 s by the clock; headless, the clock moves on by
// that time instead of the run waiting.
TEST_F(startup, slide_show_pause_moves_the_clock_on)
{
    EXPECT_EQ(wait_count, 3000);
    ASSERT_EQ(vpc::current_front_end(), vpc::front_end::headless);
    const int64_t day = 24LL * 3600 * 1000;
    const int64_t before = vpc::time_of_day_ms();
    slide_show_pause();
    slide_show_pause();
    const int64_t moved = (int64_t(vpc::time_of_day_ms()) - before + day) % day;
    EXPECT_GE(moved, 6000);
    EXPECT_EQ(empty_stub(), 0);
}

// Menu file mode: Enter shows the first entry, whose image goes to the
// command loop (Esc in the zoom box, then Quit); Esc on the list ends.
TEST_F(startup, menu_mode_shows_an_entry_and_ends_on_esc)
{
    write_file(drives.c / "scene.img", raw_image(100, 100, [](int c, int l) { return c + l; }));
    write_file(drives.c / "scene.lbl", "image_lines = 100\nline_samples = 100\nimage_pointer = scene.img\n");
    std::string error;
    write_file(drives.c / "menu.txt", "Title\nscene.lbl The scene\nnone.lbl Missing\n");
    ASSERT_EQ(read_menu_file("menu.txt", error), 1);
    text_mode();
    {
        scripted run("key Down\nkey Enter\nkey Esc\n");  // the missing description: nothing shown
        run_menu_mode();
        EXPECT_TRUE(run.used_up());
    }
    {
        scripted run(
            "key Enter\nkey Esc\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Enter\n"
            "key Esc\n");
        run_menu_mode();
        EXPECT_TRUE(run.used_up());
    }
    EXPECT_EQ(screen_width, 640);  // the image was shown
    EXPECT_STREQ(image_labels[0].image_pointer, "scene.img");
}

// Chooser: Esc at the last directory asks; a key starts again at the first;
// the chosen description is shown; Esc at the question ends.
TEST_F(startup, chooser_mode_lists_each_directory_in_turn)
{
    write_file(drives.c / "scene.img", raw_image(100, 100, [](int c, int l) { return c ^ l; }));
    write_file(drives.c / "scene.lbl", "image_lines = 100\nline_samples = 100\nimage_pointer = scene.img\n");
    build_search_dirs();  // C:\xmg\ (absent) and the current directory
    ASSERT_EQ(search_dir_count, 2);
    text_mode();
    // Dir 0 has no list (nothing to pick); dir 1: Esc; the question: a key;
    // dir 0 again nothing; dir 1: Enter picks scene.lbl; zoom Esc; Quit;
    // then dir 0 nothing; dir 1 Esc; the question: Esc.
    scripted run(
        "key Esc\nkey a\nkey Enter\nkey Esc\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\n"
        "key Enter\nkey Esc\nkey Esc\n");
    run_chooser_mode();
    EXPECT_TRUE(run.used_up());
    const std::string t = vpc::fe::transcript_take();
    EXPECT_NE(t.find("\n\nHit 'Esc' to quit\nAny other key to continue\n\n"), std::string::npos);
    EXPECT_STREQ(image_labels[0].image_pointer, "scene.img");
}

}  // namespace
