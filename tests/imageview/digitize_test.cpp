// Digitizing of lines and control points: the view rule, the segment file,
// the digitizing file both ways, scripted runs of the command, and the line
// editor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "imageview/digitize.h"
#include "imageview/digitize_edit.h"
#include "script_steps.h"
#include "view_fixture.h"

namespace {

using namespace view_test;
using imageview_test::read_file;
using imageview_test::write_file;

using namespace script_steps;

// ---------------------------------------------------------------- records

void put16(std::string& s, int v)
{
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}
void putd(std::string& s, double d)
{
    uint64_t v;
    std::memcpy(&v, &d, 8);
    for (int i = 0; i < 8; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
std::string record(int attr, const std::vector<std::pair<double, double>>& pts)
{
    std::string s;
    put16(s, attr);
    put16(s, int(pts.size()));
    for (auto p : pts) putd(s, p.first);
    for (auto p : pts) putd(s, p.second);
    return s;
}

class digitize : public view_fixture {
protected:
    void SetUp() override
    {
        view_fixture::SetUp();
        vpc::dev::mouse_set_installed(true);
        mouse_reset(4);
        mouse_found = 4;
        mouse_present = 4;
        mouse_set_x_range(0, int16_t(screen_width - 1));
        mouse_set_y_range(0, int16_t(screen_height - 1));
        view = view_state{};
        image_fp.factor = 1;
        image_labels[0].scan_rate = 300;
        clear_page(0, 0);
    }
    void TearDown() override
    {
        vpc::dev::mouse_set_installed(false);
        view_fixture::TearDown();
    }
    std::string c_file(const char* name) { return read_file(drives.c / name); }
    // A segment file on C: holding the bytes.
    std::FILE* segment_file(const std::string& bytes)
    {
        write_file(drives.c / "seg.xyd", bytes);
        return vpc::dos_fopen("seg.xyd", "r+b");
    }
    void set_line(const std::vector<std::pair<double, double>>& pts)
    {
        for (size_t k = 0; k < pts.size(); ++k) {
            current_line.X[k] = pts[k].first;
            current_line.Y[k] = pts[k].second;
        }
        line_to_screen(int16_t(pts.size()));
    }
    static std::vector<std::pair<double, double>> line_of(int16_t n)
    {
        std::vector<std::pair<double, double>> v;
        for (int16_t k = 0; k < n; ++k) v.push_back({current_line.X[k], current_line.Y[k]});
        return v;
    }
};

using pts = std::vector<std::pair<double, double>>;

TEST_F(digitize, view_rule_both_ways)
{
    struct rule_case {
        int16_t reduction, pan, f;
        double screen, image;
    };
    const rule_case cases[] = {
        {1, 0, 1, 10, 10}, {2, 5, 3, 10, 40}, {1, 0, 0, 201, 100.5}, {2, 10, -1, 9, 23}, {3, 4, -2, 8, 14},
    };
    for (const rule_case& c : cases) {
        view.reduction = c.reduction;
        view.pan_x = view.pan_y = c.pan;
        view.view_factor = c.f;
        EXPECT_DOUBLE_EQ(screen_x_to_image(c.screen), c.image) << c.f;
        EXPECT_DOUBLE_EQ(screen_y_to_image(c.screen), c.image) << c.f;
        EXPECT_DOUBLE_EQ(image_x_to_screen(c.image), c.screen) << c.f;
        EXPECT_DOUBLE_EQ(image_y_to_screen(c.image), c.screen) << c.f;
    }
    // Screen positions are truncated towards zero, held in 16 bits.
    view = view_state{};
    view.view_factor = -1;
    set_line({{-0.5, 1.9}, {1e9, -1e9}});
    EXPECT_EQ(current_line.column[0], -1);
    EXPECT_EQ(current_line.row[0], 5);
    EXPECT_EQ(current_line.column[1], 32767);
    EXPECT_EQ(current_line.row[1], -32768);
}

TEST_F(digitize, digitizing_file_load_and_rewrite)
{
    const std::string xyc =
        "45.25 -122.5\r\n 100.0000  200.5000\r\n*300 rest of the star line\r\n"
        "    3\r\n  10.0000   10.0000    50.0000   10.0000\r\n  50.0000   50.0000//\r\n"
        "0 1 2 3.5 4//\n"
        "\x1a trailing bytes";
    write_file(drives.c / "survey.xyc", xyc);
    std::FILE* in = vpc::dos_fopen("survey.xyc", "rb");
    std::FILE* header = vpc::dos_fopen(header_file_name, "w+t");
    std::FILE* segments = vpc::dos_fopen(segment_file_name, "w+b");
    ASSERT_TRUE(in && header && segments);
    EXPECT_EQ(load_xyc(in, "survey.xyc", header, segments), 1);
    vpc::dos_fclose(in);

    // Nearest record and reading back.
    int32_t offset = -1;
    find_nearest_segment(segments, 48, 52, &offset);
    EXPECT_EQ(offset, 0);
    int16_t n = 0, attr = 0;
    ASSERT_EQ(read_segment_at(segments, 0, &n, &attr), 1);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(attr, 3);
    EXPECT_EQ(line_of(n), (pts{{10, 10}, {50, 10}, {50, 50}}));
    // A live record draws in its attribute's colour; the deleted one (attr
    // 0) not.
    EXPECT_EQ(plot_all_segments(segments), 2);
    EXPECT_EQ(read_pixel(0, 30, 10), 3);
    EXPECT_EQ(read_pixel(0, 50, 30), 3);
    // Esc between points stops the drawing; another key is dropped.
    keys({ch('q'), esc});
    EXPECT_EQ(plot_all_segments(segments), -2);
    EXPECT_FALSE(ui_kbhit());
    vpc::dos_fclose(header);
    vpc::dos_fclose(segments);

    EXPECT_EQ(c_file("tarnu.xyh"), "45.25 -122.5\n 100.0000  200.5000\n");
    EXPECT_EQ(c_file("tarnu.xyd"), record(3, {{10, 10}, {50, 10}, {50, 50}}) + record(0, {{1, 2}, {3.5, 4}}));

    // Rewritten: only live records; the same text written back.
    ASSERT_EQ(write_xyc("out.xyc", "tarnu.xyc"), 1);
    const std::string expected =
        "45.25 -122.5\n 100.0000  200.5000\n*300\n"
        "    3\n  10.0000   10.0000    50.0000   10.0000    50.0000   50.0000//\n";
    EXPECT_EQ(c_file("out.xyc"), expected);

    // The georeferencer's reading: tokens up to the one that begins with
    // '*', four numbers a control point, the scan rate glued to the star,
    // then records of an attribute and pairs up to the one ending in '/'.
    std::istringstream r(c_file("out.xyc"));
    std::string tok;
    std::vector<double> point;
    while (r >> tok && tok[0] != '*') {
        point.push_back(std::stod(tok));
        for (int i = 0; i < 3; ++i) {
            double v;
            r >> v;
            point.push_back(v);
        }
    }
    EXPECT_EQ(point, (std::vector<double>{45.25, -122.5, 100, 200.5}));
    EXPECT_EQ(tok, "*300");
    int a = 0;
    r >> a;
    EXPECT_EQ(a, 3);
    std::string x, y;
    int pairs = 0;
    while (r >> x >> y) {
        ++pairs;
        if (y.back() == '/') break;
    }
    EXPECT_EQ(pairs, 3);

    // Scan rate 0: a bare star.
    image_labels[0].scan_rate = 0;
    ASSERT_EQ(write_xyc("out.xyc", "tarnu"), 1);
    EXPECT_NE(c_file("out.xyc").find("\n*\n    3\n"), std::string::npos);

    // A missing work file leaves the destination as it was.
    write_file(drives.c / "keep.xyc", "kept");
    EXPECT_EQ(write_xyc("keep.xyc", "nothing.xyc"), -1);
    EXPECT_EQ(c_file("keep.xyc"), "kept");
    // A truncated segment file likewise.
    write_file(drives.c / "cut.xyh", "");
    write_file(drives.c / "cut.xyd", record(5, {{1, 1}, {2, 2}}).substr(0, 20));
    EXPECT_EQ(write_xyc("keep.xyc", "cut"), -1);
    EXPECT_EQ(c_file("keep.xyc"), "kept");
}

TEST_F(digitize, bad_digitizing_files_end_the_program)
{
    struct bad_case {
        std::string text, message;
    };
    std::string big = "*\n1";
    for (int i = 0; i < 1001; ++i) big += " 1 1";
    big += "//\n";
    const bad_case cases[] = {
        {"45 -122\n 1 2\n", "Hit EOF looking for '*' in file 'bad.xyc'\n\n"},
        {"*\n 7\n 1.0 2.0 3.0\n", "Hit EOF reading data in file 'bad.xyc'\n\n"},  // a pair left open
        {big, "Bad segment size at 1\n"},
    };
    for (const bad_case& c : cases) {
        write_file(drives.c / "bad.xyc", c.text);
        EXPECT_FATAL(
            {
                std::FILE* in = vpc::dos_fopen("bad.xyc", "rb");
                std::FILE* header = vpc::dos_fopen("h.xyh", "w+b");
                std::FILE* segments = vpc::dos_fopen("s.xyd", "w+b");
                load_xyc(in, "bad.xyc", header, segments);
                std::exit(5);
            },
            c.message)
            << c.text.substr(0, 30);
    }
    // The star line as the last line loads with no records.
    write_file(drives.c / "empty.xyc", "1 2\n3 4\n*");
    std::FILE* in = vpc::dos_fopen("empty.xyc", "rb");
    std::FILE* header = vpc::dos_fopen("h.xyh", "w+b");
    std::FILE* segments = vpc::dos_fopen("s.xyd", "w+b");
    EXPECT_EQ(load_xyc(in, "empty.xyc", header, segments), 1);
    vpc::dos_close_all();
    EXPECT_EQ(c_file("h.xyh"), "1 2\n3 4\n");
    EXPECT_EQ(c_file("s.xyd"), "");
    // A final Ctrl-Z glued to the last record's "//" ends the text cleanly.
    write_file(drives.c / "z.xyc", "*\r\n    4\r\n 1 2  3 4//\x1a");
    in = vpc::dos_fopen("z.xyc", "rb");
    header = vpc::dos_fopen("h.xyh", "w+b");
    segments = vpc::dos_fopen("s.xyd", "w+b");
    EXPECT_EQ(load_xyc(in, "z.xyc", header, segments), 1);
    vpc::dos_close_all();
    EXPECT_EQ(c_file("s.xyd"), record(4, {{1, 2}, {3, 4}}));
}

// A work file that cannot take a record or the control points ends the
// program rather than leave a part written.
TEST_F(digitize, unwritable_work_files_end_the_program)
{
    write_file(drives.c / "ro.xyd", "");
    write_file(drives.c / "ro.xyh", "");
    write_file(drives.c / "ok.xyc", "1 2\n3 4\n*\n");
    set_line({{1, 2}, {3, 4}});
    EXPECT_FATAL(
        {
            append_segment(vpc::dos_fopen("ro.xyd", "rb"), 5, 2);
            std::exit(5);
        },
        "Could not write 'tarnu.xyd'.\n");
    EXPECT_FATAL(
        {
            load_xyc(vpc::dos_fopen("ok.xyc", "rb"), "ok.xyc", vpc::dos_fopen("ro.xyh", "rb"),
                     vpc::dos_fopen("s.xyd", "w+b"));
            std::exit(5);
        },
        "Could not write 'tarnu.xyh'.\n");
}

// Empty entries and zooms change nothing: back to the loop.
TEST_F(digitize, empty_entries_and_zoom_return_without_saving)
{
    view.view_factor = 0;  // shown twice as large
    image_fp.factor = 0;
    const std::string steps = answer("survey.new") + menu(1) + answer("7") + close_pick(10, 10) + menu(1) +
                              close_pick(10, 10) + sub(3, 0) + sub(3, 0) + sub(3, 1) + menu(6);
    scripted run(steps);
    EXPECT_EQ(digitize_lines(), 0);
    EXPECT_TRUE(run.used_up());
    // The header is closed once.
    EXPECT_EQ(c_file("tarnu.xyh"), "*\n");
    EXPECT_EQ(c_file("tarnu.xyd"), "");
    EXPECT_TRUE(imageview_test::fs::exists(drives.c / "tarnu.err"));
    EXPECT_EQ(c_file("tarnu.err"), "");
    EXPECT_FALSE(imageview_test::fs::exists(drives.c / "survey.xyc"));
    EXPECT_FALSE(imageview_test::fs::exists(drives.c / "tarnu.xyc"));
    // In from 0 to -1 and -2, then out to -1; each corner the image position
    // under the quarter point.
    EXPECT_EQ(view.view_factor, -1);
    EXPECT_EQ(image_fp.factor, -1);
    EXPECT_EQ(view.pan_x, 133 - 40);
    EXPECT_EQ(view.pan_y, 100 - 30);
    EXPECT_EQ(cross_colours[0], 240);
    EXPECT_EQ(cross_colours[1], 245);
    EXPECT_EQ(cross_plus, 0);
}

// Control points and a deletion are changes: the rewrite question comes;
// 'y' rewrites the digitizing file, any other key writes the whole updated
// file to tarnu.xyc and leaves the original alone. Every control point goes
// before the star, in the order entered, also those entered after an empty
// entry closed the header.
TEST_F(digitize, control_points_and_deletions_are_written)
{
    const std::string point1 = pick(200, 401) + close_pick(200, 401) + answer("45.25") + answer("-122.5");
    const std::string point2 = pick(120, 140) + close_pick(120, 140) + answer("61.5") + answer("7.25");
    const std::string empty = menu(1) + close_pick(10, 10);
    const std::string two_points = "45.25 -122.5\n 200.0000  401.0000\n61.5 7.25\n 120.0000  140.0000\n";
    const std::string loaded = "*\n 3\n 10 10  50 10//\n";
    // Get Line, Delete Pt. on both points, Save: the line is gone.
    const std::string deletion = menu(2) + pick(48, 10) + sub(4, 3) + pick(11, 10) + "click left\n" + sub(4, 3) +
                                 pick(49, 10) + "click left\n" + menu(0);
    struct change_case {
        const char* what;
        std::string original;  // survey.xyc before the run; empty: none
        std::string steps;
        char key;
        const char* written;  // the file that takes the changes
        std::string xyc;
        std::string header;  // tarnu.xyh afterwards
    };
    const change_case cases[] = {
        {"one point, y", "", menu(1) + answer("7") + point1, 'y', "survey.xyc",
         "45.25 -122.5\n 200.0000  401.0000\n*300\n", "45.25 -122.5\n 200.0000  401.0000\n"},
        {"points around a closing entry, y", "", empty + menu(1) + answer("7") + point1 + empty + menu(1) + point2, 'y',
         "survey.xyc", two_points + "*300\n", two_points + "*\n"},
        {"two points after a closing entry, y", "",
         menu(1) + answer("7") + close_pick(10, 10) + menu(1) + point1 + menu(1) + point2, 'y', "survey.xyc",
         two_points + "*300\n", two_points + "*\n"},
        {"points around a closing entry, n", loaded, empty + menu(1) + answer("7") + point1 + empty + menu(1) + point2,
         'n', "tarnu.xyc", two_points + "*300\n    3\n  10.0000   10.0000    50.0000   10.0000//\n",
         two_points + "*\n"},
        {"a deletion alone, y", loaded, deletion, 'y', "survey.xyc", "*300\n", ""},
    };
    for (const change_case& c : cases) {
        for (const char* f : {"survey.xyc", "tarnu.xyc"}) imageview_test::fs::remove(drives.c / f);
        if (!c.original.empty()) write_file(drives.c / "survey.xyc", c.original);
        {
            scripted run(answer("survey") + c.steps + menu(6) + "key " + c.key + "\n");
            EXPECT_EXIT(digitize_lines(), ::testing::ExitedWithCode(0), "") << c.what;
        }
        EXPECT_EQ(c_file(c.written), c.xyc) << c.what;
        EXPECT_EQ(c_file("tarnu.xyh"), c.header) << c.what;
        if (c.key == 'y') {
            EXPECT_FALSE(imageview_test::fs::exists(drives.c / "tarnu.xyc")) << c.what;
        } else {
            EXPECT_EQ(c_file("survey.xyc"), c.original) << c.what;
        }
    }
    // An original named tarnu.xyc is not overwritten by 'n': the changes
    // go to the next free name.
    write_file(drives.c / "tarnu.xyc", loaded);
    {
        scripted run(answer("TARNU") + menu(1) + answer("7") + point1 + menu(6) + "key n\n");
        EXPECT_EXIT(digitize_lines(), ::testing::ExitedWithCode(0), "");
    }
    EXPECT_EQ(c_file("tarnu.xyc"), loaded);
    EXPECT_EQ(c_file("tarnu.xyh"), "45.25 -122.5\n 200.0000  401.0000\n");
}

// A control point left with Esc or a blank answer at either prompt is not
// written, nor is an answer that is not one number: that is asked again. A
// missing or extra word would shift every later field of the file.
TEST_F(digitize, control_point_answers_are_single_numbers)
{
    const std::string point = pick(200, 401) + close_pick(200, 401);
    const std::string dropped = answer("survey.new") + menu(1) + answer("7") + point + "key Esc\n" + menu(1) + point +
                                answer("45.25") + "key Esc\n" + menu(1) + point + answer(" ") + menu(1) + point +
                                answer("45N") + "key Enter\n" + menu(6);
    {
        scripted run(dropped);
        EXPECT_EQ(digitize_lines(), 0);
        EXPECT_TRUE(run.used_up());
    }
    EXPECT_EQ(c_file("tarnu.xyh"), "");

    std::string refused;
    for (const char* t : {"45 30", "45N", "*", ".", "1e", "--1", "nan", "4.5.1", "1e5x"}) refused += answer(t);
    const std::string kept = answer("survey.new") + menu(1) + answer("7") + point + refused + answer(" +45.5 ") +
                             answer("-7.5e1") + menu(1) + point + answer("1.") + answer("1e-2") + menu(6) + "key y\n";
    {
        scripted run(kept);
        EXPECT_EXIT(digitize_lines(), ::testing::ExitedWithCode(0), "");
    }
    EXPECT_EQ(c_file("survey.xyc"), "+45.5 -7.5e1\n 200.0000  401.0000\n1. 1e-2\n 200.0000  401.0000\n*300\n");
}

// Esc in the zoom box after a box zoom leaves the full view's factor for
// the later commands: Digitize's Zoom in goes from it to twice as large.
TEST_F(digitize, zoom_after_the_full_view_again)
{
    write_file(drives.c / "scene.img", raw_image(480, 640, [](int c, int l) { return (c + l) & 0xFF; }));
    describe("scene.img", 480, 640);
    keys({enter});
    ASSERT_EQ(display_image(0), 1);
    EXPECT_EQ(image_fp.factor, 0);
    keys({esc});
    ASSERT_EQ(display_image(0), 1);
    EXPECT_EQ(view.view_factor, 1);
    EXPECT_EQ(image_fp.factor, 1);
    const std::string steps = answer("survey") + sub(3, 0) + menu(1) + answer("7") + pick(100, 100) +
                              close_pick(100, 100) + answer("45") + answer("7") + menu(6) + "key y\n";
    {
        scripted run(steps);
        EXPECT_EXIT(digitize_lines(), ::testing::ExitedWithCode(0), "");
    }
    EXPECT_EQ(c_file("survey.xyc"), "45 7\n 210.0000  170.0000\n*\n");
}

// A loaded file, a new closed line, a fetched and edited line, and the
// rewrite at Quit, which ends the program.
TEST_F(digitize, lines_saved_and_file_rewritten)
{
    write_file(drives.c / "survey.xyc",
               "45.25 -122.5\r\n 100.0000  200.5000\r\n*300\r\n"
               "    3\r\n  10.0000   10.0000    50.0000   10.0000\r\n  50.0000   50.0000//\r\n\x1a");
    const std::string steps = answer("survey") + menu(1) + answer("7") + pick(100, 100) + pick(200, 100) +
                              pick(200, 200) + pick(100, 200) + close_pick(100, 200) + menu(1) + menu(2) +
                              pick(52, 48) + menu(5) + pick(50, 12) + pick(60, 20) + menu(0) + menu(6) + "key y\n";
    {
        scripted run(steps);
        EXPECT_EXIT(digitize_lines(), ::testing::ExitedWithCode(0), "");
    }
    EXPECT_EQ(c_file("tarnu.xyh"), "45.25 -122.5\n 100.0000  200.5000\n");
    EXPECT_EQ(c_file("tarnu.xyd"), record(-3, {{10, 10}, {50, 10}, {50, 50}}) +
                                       record(7, {{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 100}}) +
                                       record(3, {{10, 10}, {60, 20}, {50, 50}}));
    EXPECT_EQ(c_file("survey.xyc"),
              "45.25 -122.5\n 100.0000  200.5000\n*300\n"
              "    7\n"
              " 100.0000  100.0000   200.0000  100.0000   200.0000  200.0000\n"
              " 100.0000  200.0000   100.0000  100.0000//\n"
              "    3\n"
              "  10.0000   10.0000    60.0000   20.0000    50.0000   50.0000//\n");
}

// Get Line, then Discard: the stored line is kept.
TEST_F(digitize, discarded_edit_keeps_the_fetched_line)
{
    write_file(drives.c / "survey.xyc", "*\n 3\n 10 10  50 10//\n");
    const std::string steps = answer("survey") + menu(2) + pick(48, 10) + sub(3, 1) + menu(6);
    scripted run(steps);
    EXPECT_EQ(digitize_lines(), 0);
    EXPECT_TRUE(run.used_up());
    EXPECT_EQ(c_file("tarnu.xyd"), record(3, {{10, 10}, {50, 10}}));
    EXPECT_EQ(read_pixel(0, 30, 10), 3);
}

// A fetched line is marked deleted in the segment file at once, before any
// later write: a run that ends while the line is being edited holds the
// mark when the file is read from outside before the run's streams are
// flushed at its end.
TEST_F(digitize, deletion_reaches_the_work_file_at_once)
{
    write_file(drives.c / "survey.xyc", "*\n 3\n 10 10  50 10//\n");
    static std::string segment_file;
    segment_file = (drives.c / "tarnu.xyd").string();
    constexpr int marked = 10, not_marked = 11;
    EXPECT_EXIT(
        {
            // Taken at the end of the run, before the streams are flushed.
            std::atexit([] {
                const std::string bytes = read_file(segment_file);
                ::_exit(bytes.size() > 2 && bytes.substr(0, 2) == std::string("\xFD\xFF", 2) ? marked : not_marked);
            });
            // Get Line picks the line; the script ends in its editor.
            scripted run(answer("survey") + menu(2) + pick(48, 10));
            digitize_lines();
        },
        ::testing::ExitedWithCode(marked), "");
}

TEST_F(digitize, point_commands)
{
    struct command_case {
        const char* what;
        pts before;
        int16_t (*run)(int16_t n);
        pts after;
    };
    const command_case cases[] = {
        {"close", {{1, 2}, {3, 4}}, [](int16_t n) { return close_points(n); }, {{1, 2}, {3, 4}, {1, 2}}},
        {"add on the first",
         {{0, 0}, {10, 0}, {20, 0}},
         [](int16_t n) { return add_points(0, n); },
         {{0, 0}, {5, 0}, {10, 0}, {20, 0}}},
        {"add on the middle",
         {{0, 0}, {10, 0}, {20, 0}},
         [](int16_t n) { return add_points(1, n); },
         {{0, 0}, {5, 0}, {10, 0}, {15, 0}, {20, 0}}},
        {"add on the last", {{0, 0}, {10, 0}}, [](int16_t n) { return add_points(1, n); }, {{0, 0}, {5, 0}, {10, 0}}},
        {"add on one point", {{7, 7}}, [](int16_t n) { return add_points(0, n); }, {{7, 7}}},
        {"double",
         {{0, 0}, {10, 0}, {20, 4}},
         [](int16_t n) { return double_points(n); },
         {{0, 0}, {5, 0}, {10, 0}, {15, 2}, {20, 4}}},
        {"half of 5",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}},
         [](int16_t n) { return half_points(n); },
         {{0, 0}, {2, 0}, {4, 0}}},
        {"half of 6",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}},
         [](int16_t n) { return half_points(n); },
         {{0, 0}, {2, 0}, {4, 0}, {5, 0}}},
        {"half of 2", {{0, 0}, {1, 0}}, [](int16_t n) { return half_points(n); }, {{0, 0}, {1, 0}}},
        {"delete", {{0, 0}, {1, 0}, {2, 0}}, [](int16_t n) { return delete_point(1, n); }, {{0, 0}, {2, 0}}},
    };
    for (const command_case& c : cases) {
        set_line(c.before);
        const int16_t n = c.run(int16_t(c.before.size()));
        EXPECT_EQ(line_of(n), c.after) << c.what;
        // Screen positions follow the image positions.
        for (int16_t k = 0; k < n; ++k) EXPECT_EQ(current_line.column[k], int16_t(current_line.X[k])) << c.what;
    }
    // The line never grows past 1000 points.
    pts full(1000, {1, 1});
    set_line(full);
    EXPECT_EQ(close_points(1000), 1000);
    EXPECT_EQ(add_points(500, 1000), 1000);
    set_line(pts(500, {1, 1}));
    EXPECT_EQ(double_points(500), 999);
    set_line(pts(501, {1, 1}));
    EXPECT_EQ(double_points(501), 501);

    // Nearest: the lower index on a tie; nothing beyond the bound.
    set_line({{10, 10}, {20, 10}, {15, 30}});
    EXPECT_EQ(nearest_point(15, 10, 3), 0);
    EXPECT_EQ(nearest_point(16, 28, 3), 2);
    set_line({{30000, 30000}});
    EXPECT_EQ(nearest_point(-30000, -30000, 1), -1);
}

TEST_F(digitize, edit_line_session)
{
    std::FILE* segments = segment_file(record(5, {{300, 300}, {400, 300}}) + record(-6, {{102, 100}}));
    ASSERT_TRUE(segments);
    set_line({{100, 100}, {200, 100}, {200, 200}});
    const std::string steps = sub(4, 3) + pick(201, 101) + "key Esc\n" +
                              at(201, 101) +                                 // Delete Pt. declined at the mark
                              sub(4, 3) + pick(199, 199) + "click left\n" +  // Delete Pt. of the last point
                              menu(6) + pick(101, 101) + pick(310, 290) +    // Snap Point 0 onto (300, 300)
                              menu(5) + pick(199, 99) + close_pick(5, 5) +   // Move Point declined
                              sub(4, 0) + pick(300, 300) +                   // Add Points after point 0
                              menu(1) +                                      // Close
                              sub(3, 0) +                                    // Discard: No
                              menu(0);                                       // Save
    scripted run(steps);
    int16_t n = 3;
    EXPECT_EQ(edit_line(segments, &n, 0, 255, 46, 9), 'S');
    EXPECT_TRUE(run.used_up());
    EXPECT_EQ(line_of(n), (pts{{300, 300}, {250, 200}, {200, 100}, {300, 300}}));
    // Saved lines are drawn in the attribute colour.
    EXPECT_EQ(read_pixel(0, 225, 150), 9);
    EXPECT_EQ(read_pixel(0, 250, 200), 9);
    EXPECT_EQ(read_pixel(0, 300, 300), 9);
    vpc::dos_fclose(segments);
}

}  // namespace
