// tarnu run as a program, headless with a script: the /O, menu file,
// chooser and slide show modes, their fatal messages, the screen dump
// compared with the image and colour table it shows, and the files it
// writes from its menus cut short by a full disk.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::run_result;
using test_support::write_file;

// The program beside this test program; empty when it is not built.
std::string tarnu_path() { return test_support::program_beside_test("tarnu"); }

// Runs tarnu in dir (drive C:) headless with the script, no mouse, killed
// after timeout_s seconds; no file it writes may pass size_limit bytes (a
// full disk there; -1 none).
run_result run_tarnu(const std::vector<std::string>& args, const fs::path& dir, const std::string& script,
                     int timeout_s = 30, long long size_limit = -1)
{
    const fs::path script_file = dir / "steps.txt";
    {
        std::ofstream f(script_file, std::ios::binary);
        f << script;
    }
    test_support::run_options o;
    o.dir = dir;
    o.clear_vpc = true;
    o.env = {"VPC_SCRIPT=" + script_file.string(), "VPC_MOUSE=off", "VPC_DRIVE_C=" + dir.string()};
    o.timeout_ms = timeout_s * 1000;
    o.file_size_limit = size_limit;
    return test_support::run_program(tarnu_path(), args, o);
}

constexpr int lines = 120, samples = 160;
int pixel(int x, int y) { return (x + 2 * y) & 0xFF; }
// Entry i of the colour table: distinct in each component.
int red(int i) { return i; }
int green(int i) { return 255 - i; }
int blue(int i) { return (i * 5) & 0xFF; }

const char* const quit = "key Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Enter\n";
const char* const targa = "key Down\nkey Down\nkey Down\nkey Enter\n";
const char* const colour = "key Down\nkey Down\nkey Enter\n";
// The colour table editor's "save new table" and "exit color" (from it).
const char* const save_table = "key Down\nkey Down\nkey Down\nkey Down\nkey Enter\n";
const char* const exit_colour = "key Down\nkey Enter\n";

class tarnu_run : public ::testing::Test {
protected:
    std::unique_ptr<test_support::scratch_dir> scratch;
    fs::path dir;
    void SetUp() override
    {
        if (tarnu_path().empty()) GTEST_SKIP() << "tarnu is not built beside this test program";
        scratch = std::make_unique<test_support::scratch_dir>("tarnu_run");
        dir = scratch->path;
        std::string img;
        for (int y = 0; y < lines; ++y)
            for (int x = 0; x < samples; ++x) img.push_back(char(pixel(x, y)));
        write_file(dir / "scene.img", img);
        std::string pal = "test table\nend\n";
        for (int i = 0; i < 256; ++i)
            pal += std::to_string(i) + " " + std::to_string(red(i)) + " " + std::to_string(green(i)) + " " +
                   std::to_string(blue(i)) + "\r\n";
        write_file(dir / "scene.pal", pal);
        write_file(dir / "scene.lbl",
                   "image_lines = 120\r\nline_samples = 160\r\nimage_pointer = 'scene.img'\r\n"
                   "pal_pointer = 'scene.pal'\r\nend\r\n");
    }
    // The names in dir once a run has written its script there.
    std::vector<std::string> names_with_script()
    {
        write_file(dir / "steps.txt", "");
        return test_support::dir_names(dir);
    }
    // The dump holds the image's pixels in the table's colours, bottom row
    // first, and black (entry 0) beyond the image.
    void expect_dump_of_scene(const fs::path& file)
    {
        const std::string t = read_file(file);
        ASSERT_EQ(t.size(), 18u + 4u * 640u * 480u) << file;
        EXPECT_EQ(uint8_t(t[2]), 2);
        EXPECT_EQ(uint8_t(t[16]), 32);
        auto at = [&](int x, int y) { return 18 + 4 * (size_t(479 - y) * 640 + size_t(x)); };
        for (int y : {20, 21, 77, 119})
            for (int x : {0, 1, 90, 159}) {
                const size_t a = at(x, y);
                const int v = pixel(x, y);
                EXPECT_EQ(uint8_t(t[a]), blue(v)) << x << "," << y;
                EXPECT_EQ(uint8_t(t[a + 1]), green(v)) << x << "," << y;
                EXPECT_EQ(uint8_t(t[a + 2]), red(v)) << x << "," << y;
                EXPECT_EQ(uint8_t(t[a + 3]), 0);
            }
        const size_t beyond = at(400, 300);
        EXPECT_EQ(uint8_t(t[beyond + 1]), green(0));
    }
};

TEST_F(tarnu_run, direct_description_dump_and_quit)
{
    write_file(dir / "tarnu0.tga", "taken");
    const run_result r = run_tarnu({"/O", "scene.lbl"}, dir, std::string("key Esc\n") + targa + targa + quit);
    ASSERT_FALSE(r.timed_out) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(read_file(dir / "tarnu0.tga"), "taken");
    expect_dump_of_scene(dir / "tarnu1.tga");
    expect_dump_of_scene(dir / "tarnu2.tga");
    EXPECT_FALSE(fs::exists(dir / "tarnu3.tga"));
}

TEST_F(tarnu_run, fatal_start_messages)
{
    struct fatal_case {
        std::vector<std::string> args;
        std::string script;
        std::string message;
    };
    const fatal_case cases[] = {
        {{"/O", "none.lbl"}, "key a\n", "Could not open 'none.lbl'.\n\nHit any key to continue.\n\n"},
        {{"/m", "none.txt"}, "", "Could not open menu file 'none.txt' to read.\n"},
        {{"/m", "scene.lbl", "/m"}, "", "No menu file named after /m.\n"},
        {{"/m", "title.txt"}, "", "No menu entries\n\n"},
    };
    write_file(dir / "title.txt", "Only a title\n");
    for (const fatal_case& c : cases) {
        const run_result r = run_tarnu(c.args, dir, c.script);
        ASSERT_FALSE(r.timed_out) << r.output;
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args[1] << ": " << r.output;
    }
}

// /O on an image that cannot be shown says what is wrong, then ends.
TEST_F(tarnu_run, direct_image_refused_with_its_reason)
{
    struct refused_case {
        const char* description;
        const char* message;
        int status;  // the one description asked for cannot be shown: the run failed
    };
    const refused_case cases[] = {
        {"image_lines = 120\nline_samples = 40000\nimage_pointer = 'scene.img'\n",
         "Invalid line_samples = 40000 (the value must lie within -32768 to 32767)", 1},
        {"image_lines = -5\nline_samples = 160\nimage_pointer = 'scene.img'\n",
         "Image 'scene.img': -5 lines of 160 samples cannot be shown", 1},
        {"image_lines = 120\nline_samples = 160\nimage_pointer = 'adir'\n",
         "Image 'adir': the image file cannot be read", 1},
    };
    fs::create_directories(dir / "adir");
    for (const refused_case& c : cases) {
        write_file(dir / "bad.lbl", c.description);
        const run_result r = run_tarnu({"/O", "bad.lbl"}, dir, "");
        ASSERT_FALSE(r.timed_out) << r.output;
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

TEST_F(tarnu_run, menu_file_mode_until_esc)
{
    write_file(dir / "menu.txt", "The scenes\nscene.lbl  The scene\nnone.lbl Missing\n");
    const run_result r = run_tarnu(
        {"/m", "menu.txt"}, dir, std::string("key Down\nkey Enter\nkey Enter\nkey Esc\n") + targa + quit + "key Esc\n");
    ASSERT_FALSE(r.timed_out) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    expect_dump_of_scene(dir / "tarnu0.tga");
}

TEST_F(tarnu_run, chooser_mode_shows_the_chosen_description)
{
    // The per-type subdirectory is the first search directory.
    fs::create_directories(dir / "xmg");
    const run_result r = run_tarnu(
        {}, dir, std::string("key Esc\nkey Enter\nkey Enter\nkey Esc\n") + targa + quit + "key Esc\nkey Esc\n");
    ASSERT_FALSE(r.timed_out) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("     Use up and down arrow keys, PgUp or\n"), std::string::npos);
    EXPECT_NE(r.output.find("Hit 'Esc' to quit\n"), std::string::npos);
    // The dump goes to the first search directory that takes it.
    expect_dump_of_scene(dir / "xmg" / "tarnu0.tga");
}

TEST_F(tarnu_run, slide_show_ends_by_itself)
{
    fs::path empty = dir / "empty";
    fs::create_directories(empty);
    run_result r = run_tarnu({"scan"}, empty, "");
    ASSERT_FALSE(r.timed_out) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;

    write_file(dir / "chart.grf", "TYPE = PIE_CHART\n");
    r = run_tarnu({"SCAN"}, dir, "");
    ASSERT_FALSE(r.timed_out) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;

    // Headless, the 3 s on each image pass on the virtual clock: a show of
    // many images ends at once.
    for (int k = 0; k < 30; ++k) fs::copy_file(dir / "scene.lbl", dir / ("s" + std::to_string(k) + ".lbl"));
    r = run_tarnu({"scan"}, dir, "", 20);
    ASSERT_FALSE(r.timed_out) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
}

// The three places a full disk can stop a file: at its first byte, half way
// and at its last byte.
std::vector<long long> cuts(long long size) { return {0, size / 2, size - 1}; }

// "save new table" on a full disk: the colour table file stays as it was,
// that is said, and the editor comes back with the edits; without a fault
// the table replaces the file (which the editor then ends).
TEST_F(tarnu_run, colour_table_save_cut_short_keeps_the_file)
{
    const std::string old_table = read_file(dir / "scene.pal");
    const std::vector<std::string> names = names_with_script();
    const std::string script =
        std::string("key Esc\n") + colour + save_table + "key y\nkey a\n" + exit_colour + quit;
    constexpr long long table_size = 256 * 16;  // "%3d %3d %3d %3d\n"
    for (long long limit : cuts(table_size)) {
        const run_result r = run_tarnu({"/O", "scene.lbl"}, dir, script, 30, limit);
        ASSERT_FALSE(r.timed_out) << r.output;
        EXPECT_EQ(r.status, 0) << limit << ": " << r.output;  // the user quits after the notice
        EXPECT_NE(r.output.find("Could not write 'scene.pal': the table is not saved, and the file is as it was.\n"),
                  std::string::npos)
            << limit << ": " << r.output;
        EXPECT_EQ(read_file(dir / "scene.pal"), old_table) << limit;
        EXPECT_EQ(test_support::dir_names(dir), names) << limit;
    }
    const run_result r = run_tarnu({"/O", "scene.lbl"}, dir, std::string("key Esc\n") + colour + save_table + "key y\n");
    ASSERT_FALSE(r.timed_out) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    std::string table;
    for (int i = 0; i < 256; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "%3d %3d %3d %3d\n", i, red(i), green(i), blue(i));
        table += line;
    }
    EXPECT_EQ(read_file(dir / "scene.pal"), table);
}

// A screen dump on a full disk leaves no file, says so, and the image comes
// back for the next command.
TEST_F(tarnu_run, screen_dump_cut_short_leaves_no_file)
{
    const std::vector<std::string> names = names_with_script();
    for (long long limit : cuts(18 + 4 * 640 * 480)) {
        const run_result r =
            run_tarnu({"/O", "scene.lbl"}, dir, std::string("key Esc\n") + targa + "key a\n" + quit, 30, limit);
        ASSERT_FALSE(r.timed_out) << r.output;
        EXPECT_EQ(r.status, 0) << limit << ": " << r.output;
        EXPECT_NE(r.output.find("Could not write output file tarnu0.tga.\n\nNo screen dump is written."),
                  std::string::npos)
            << limit << ": " << r.output;
        EXPECT_EQ(test_support::dir_names(dir), names) << limit;
    }
}

// The display file of a reduced image on a full disk: the earlier one (out
// of date here, so it is written again) stays as it was, without a word, as
// any display file that cannot be written; without a fault it is replaced.
TEST_F(tarnu_run, display_file_cut_short_keeps_the_old_one)
{
    constexpr int wide = 642, rows = 4;  // shown at reduction 2: 321 x 2
    std::string img;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < wide; ++x) img.push_back(char(pixel(x, y)));
    write_file(dir / "wide.img", img);
    write_file(dir / "wide.lbl", "image_lines = 4\nline_samples = 642\nimage_pointer = 'wide.img'\n"
                                 "pal_pointer = 'scene.pal'\nend\n");
    write_file(dir / "wide.xmg", "old");
    fs::last_write_time(dir / "wide.xmg", fs::last_write_time(dir / "wide.img") - std::chrono::hours(24));
    const std::vector<std::string> names = names_with_script();
    std::string shown = {2, 0, char(321 & 0xFF), char(321 >> 8)};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 321; ++c) shown.push_back(char(pixel(2 * c, 2 * r)));
    for (long long limit : cuts(static_cast<long long>(shown.size()))) {
        const run_result r = run_tarnu({"/O", "wide.lbl"}, dir, std::string("key Esc\n") + quit, 30, limit);
        ASSERT_FALSE(r.timed_out) << r.output;
        EXPECT_EQ(r.status, 0) << limit << ": " << r.output;
        EXPECT_EQ(read_file(dir / "wide.xmg"), "old") << limit;
        EXPECT_EQ(test_support::dir_names(dir), names) << limit;
    }
    const run_result r = run_tarnu({"/O", "wide.lbl"}, dir, std::string("key Esc\n") + quit);
    ASSERT_FALSE(r.timed_out) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(read_file(dir / "wide.xmg"), shown);
}

}  // namespace
