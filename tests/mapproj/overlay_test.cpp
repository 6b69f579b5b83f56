// Overlays: window lines and labels, graticules with "graticul.out", map
// files with "submap.dat", on a 640 x 480 screen of the virtual card.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mapproj/mapproj.h"
#include "mapproj/overlay.h"
#include "pc/devices.h"
#include "pc/vpc.h"
#include "screen/screen.h"
#include "tests/support/scratch_drive.h"

namespace fs = std::filesystem;

namespace {

bool start_screen()
{
    vpc::dev::video_reset(vpc::dev::board::et4000);
    chipset_id = chipset_unknown;
    detect_video_board();
    mode_report rep;
    set_video_mode(480, &rep);
    if (rep.rows <= 0) return false;
    screen_width = rep.columns;
    screen_height = rep.rows;
    plot_pixel(0, 0, 0, 77);
    if (read_pixel(0, 0, 0) != 77) return false;
    clear_page(0, 0);
    return true;
}

int count_colour(int16_t colour, int x0 = 0, int y0 = 0, int x1 = 639, int y1 = 479)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += read_pixel(0, int16_t(x), int16_t(y)) == colour;
    return n;
}

// Runs body in a child process in which no file may pass limit bytes: a
// write past it fails, or with die kills the child. The child's wait status,
// its exit status the low byte of body's result.
int in_limited_child(long long limit, bool die, const std::function<int16_t()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit size{rlim_t(limit), rlim_t(limit)}, no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::signal(SIGXFSZ, die ? SIG_DFL : SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::_exit(uint8_t(body()));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// Runs each test in a fresh directory that is the DOS current directory.
class overlay : public ::testing::Test {
protected:
    std::unique_ptr<test_support::scratch_drive> drive;
    fs::path dir;
    void SetUp() override
    {
        if (!start_screen()) GTEST_SKIP() << "the video card does not answer";
        test_support::drive_layout layout;
        layout.enter = true;
        layout.prefix = "mapproj_overlay";
        drive = std::make_unique<test_support::scratch_drive>(layout);
        dir = drive->root;
        reset_mapproj_state();
        image_window = {100, 50, 400, 300};
        map_params p{10.0, 0.0, 0.0, 0, 0, 0};
        ASSERT_EQ(set_map_control('m', &p), map_ok);
    }
    void TearDown() override { drive.reset(); }
    void write_map(const char* name, const std::vector<std::pair<double, double>>& pts, bool odd_byte = false)
    {
        std::ofstream f(dir / name, std::ios::binary);
        for (auto [lat, lon] : pts) {
            const int16_t la = int16_t(std::lround(lat * 100)), lo = int16_t(std::lround(lon * 100));
            const unsigned char b[4] = {uint8_t(la & 0xFF), uint8_t(uint16_t(la) >> 8), uint8_t(lo & 0xFF),
                                        uint8_t(uint16_t(lo) >> 8)};
            f.write(reinterpret_cast<const char*>(b), 4);
        }
        if (odd_byte) f.put('\x01');
    }
    std::string read(const char* name)
    {
        std::ifstream f(dir / name, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

TEST_F(overlay, window_tests_include_both_edges)
{
    EXPECT_EQ(in_window(100, 50), 1);
    EXPECT_EQ(in_window(499, 349), 1);
    EXPECT_EQ(in_window(500, 349), 0);
    EXPECT_EQ(in_window(99, 100), 0);
    EXPECT_EQ(in_window_d(499.9, 349.0), 0);
    EXPECT_EQ(in_window_d(499.0, 50.0), 1);
    EXPECT_EQ(out_window(500, 100), 1);
    EXPECT_EQ(out_window_d(200.0, 200.0), 0);
}

TEST_F(overlay, window_lines_are_clipped_to_the_window)
{
    draw_window_line(0, 50, 100, 600, 100, 9);  // crosses the whole window
    EXPECT_EQ(count_colour(9), 400);
    EXPECT_EQ(count_colour(9, 100, 100, 499, 100), 400);
    draw_window_line(0, 200, 60, 210, 300, 11);  // steep: one pixel a row
    EXPECT_EQ(count_colour(11), 241);
    EXPECT_EQ(read_pixel(0, 200, 60), 11);
    EXPECT_EQ(read_pixel(0, 210, 300), 11);
    const int blank = count_colour(0);
    for (int16_t colour : {256, -1}) {
        draw_window_line(0, 150, 150, 300, 200, colour);
        EXPECT_EQ(count_colour(0), blank);
    }
    draw_window_line(0, 150, 150, 150, 150, 12);  // equal ends
    EXPECT_EQ(count_colour(12), 0);
    // Far ends do not overflow: a line across the 16-bit range.
    draw_window_line(0, -32768, 200, 32767, 201, 13);
    EXPECT_GT(count_colour(13), 390);
}

TEST_F(overlay, labels_scale_with_the_reduction)
{
    draw_label(20, 200, 100, "88", 1, graph_font);
    const int full = count_colour(20);
    ASSERT_GT(full, 0);
    // The second glyph is the first moved 15 pixels.
    EXPECT_EQ(count_colour(20, 200, 100, 214, 124), full / 2);
    for (int y = 100; y < 125; ++y)
        for (int x = 200; x < 210; ++x)
            EXPECT_EQ(read_pixel(0, int16_t(x), int16_t(y)), read_pixel(0, int16_t(x + 15), int16_t(y)));
    draw_label(21, 300, 200, "88", 3, graph_font);
    const int small = count_colour(21);
    EXPECT_GT(small, 0);
    EXPECT_LT(small, full);
    EXPECT_EQ(count_colour(21, 300, 200, 304, 208), small / 2);  // 5 pixels a character
    EXPECT_EQ(count_colour(21, 310, 200, 639, 479), 0);
}

TEST_F(overlay, graticule_draws_lines_and_writes_a_closed_graticul_out)
{
    ASSERT_EQ(draw_graticule(graph_font, 5, 7, 10.0, 1), 1);
    // The meridian 0 runs down the window's centre column, inside the window only.
    EXPECT_EQ(count_colour(5, 300, 50, 300, 349), 300);
    EXPECT_EQ(count_colour(5, 0, 0, 639, 49), 0);
    EXPECT_EQ(count_colour(5, 0, 350, 639, 479), 0);
    // The equator is a window-wide row (its label drawn over it).
    EXPECT_EQ(count_colour(5, 100, 200, 499, 200) + count_colour(7, 100, 200, 499, 200), 400);
    EXPECT_GT(count_colour(7), 0);  // labels
    const std::string out = read("graticul.out");
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), '\n');
    EXPECT_NE(out.find("   0  "), std::string::npos) << out;
    EXPECT_NE(out.find("\n0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n1\n 100 "), std::string::npos) << out;
    EXPECT_NE(out.find("//\n"), std::string::npos);
    // The file can be written again at once: it was closed.
    ASSERT_EQ(draw_graticule(graph_font, 5, 7, 10.0, 1), 1);
    EXPECT_EQ(read("graticul.out"), out);
}

TEST_F(overlay, bad_spacings_are_refused_without_drawing)
{
    const double nan = std::nan("");
    for (double spacing : {0.0, -1.0, nan, 1e-9, 1e-300}) {
        EXPECT_EQ(draw_graticule(graph_font, 5, 7, spacing, 1), overlay_bad_args) << spacing;
        EXPECT_EQ(draw_fine_graticule(graph_font, 5, 7, spacing), overlay_bad_args) << spacing;
    }
    EXPECT_EQ(count_colour(5) + count_colour(7), 0);
    EXPECT_FALSE(fs::exists(dir / "graticul.out"));
}

// A spacing below the precision of the window's longitudes cannot step past
// the maximum; the graticule still ends, in every projection (the
// sinusoid's full turn of longitudes refuses the finest spacing).
TEST_F(overlay, spacings_below_the_longitudes_precision_end)
{
    struct view {
        double pixsize, clat, clon, spacing;
    };
    const view views[] = {{7.7e-298, 10.0, 20.0, 2.75e-135}, {1.0, 10.0, 4.14e204, 0.25}, {1.0, 10.0, 4.14e204, 5.0}};
    for (char type : {'m', 'p', 's', 'l', 'a', 'S'}) {
        for (const view& v : views) {
            SCOPED_TRACE(testing::Message()
                         << type << " pixel " << v.pixsize << " centre " << v.clon << " spacing " << v.spacing);
            cc = control{};
            map_params p{v.pixsize, v.clat, v.clon, v.clon, 20.0, 40.0};
            ASSERT_EQ(set_map_control(type, &p), map_ok);
            const int16_t r = draw_graticule(graph_font, 5, 7, v.spacing, 1);
            EXPECT_TRUE(r == 1 || r == overlay_bad_args) << r;
        }
    }
}

TEST_F(overlay, fine_graticule_lies_under_whole_degrees)
{
    map_params p{1.0, 0.0, 0.0, 0, 0, 0};
    ASSERT_EQ(set_map_control('m', &p), map_ok);  // 400 km across: about 3.6 degrees
    ASSERT_EQ(draw_graticule(graph_font, 5, 7, 0.25, 1), 1);
    EXPECT_EQ(read("graticul.out"), "");  // the fine net writes nothing
    double x = 0, y = 0;
    cc_ll2xy(&x, &y, 0.0, 0.25);
    EXPECT_GT(count_colour(7, int(x), 50, int(x), 349), 250);  // fine meridian in the label colour
    cc_ll2xy(&x, &y, 0.0, 1.0);
    EXPECT_EQ(count_colour(5, int(x), 50, int(x), 349), 300);  // whole degree on top
}

// Fine meridian labels are folded into -180..180 like whole-degree ones: a
// view east of the date line shows the same meridian labels whichever side
// its centre is given on.
TEST_F(overlay, fine_labels_fold_longitudes_across_the_date_line)
{
    auto label_rows = [&](double clon) {
        clear_page(0, 0);
        map_params p{1.0, 0.0, clon, 0, 0, 0};
        EXPECT_EQ(set_map_control('m', &p), map_ok);
        EXPECT_EQ(draw_graticule(graph_font, 5, 7, 0.5, 0), 1);
        // The meridian labels stand at latitude 0.25, clear of the parallels
        // and their labels.
        double x = 0, y = 0;
        cc_ll2xy(&x, &y, 0.25, clon);
        std::vector<uint8_t> px;
        for (int r = int(y) - 2; r < int(y) + 12; ++r)
            for (int c = 100; c < 500; ++c) px.push_back(read_pixel(0, int16_t(c), int16_t(r)));
        return px;
    };
    const std::vector<uint8_t> east = label_rows(182.0);
    EXPECT_GT(std::count(east.begin(), east.end(), 7), 100);
    EXPECT_TRUE(east == label_rows(-178.0));
}

TEST_F(overlay, polar_graticule_reaches_the_pole)
{
    map_params p{20.0, 80.0, 0.0, 0.0, 0, 0};
    ASSERT_EQ(set_map_control('s', &p), map_ok);
    double la_max = 0, la_min = 0, lo_max = 0, lo_min = 0;
    EXPECT_EQ(window_latlon_extent(&la_max, &la_min, &lo_max, &lo_min), 1);
    EXPECT_EQ(la_max, 90.0);
    EXPECT_EQ(lo_min, -180.0);
    EXPECT_EQ(lo_max, 180.0);
    EXPECT_EQ(draw_graticule(graph_font, 5, 7, 10.0, 0), 1);
    EXPECT_GT(count_colour(5), 1000);
    EXPECT_EQ(count_colour(5, 0, 0, 99, 479) + count_colour(5, 500, 0, 639, 479), 0);
}

TEST_F(overlay, map_files_join_near_points_and_copy_what_they_keep)
{
    EXPECT_EQ(draw_map_file(0, 9, 0, 10), overlay_no_file);
    EXPECT_EQ(draw_map_file(10, 9, 0, 10), overlay_bad_args);
    EXPECT_EQ(draw_map_file(-1, 9, 0, 10), overlay_bad_args);
    // Three points 1 degree apart (11 pixels) in the window, one far outside,
    // one more inside and a final odd byte.
    write_map("namap.dat", {{0, 0}, {0, 1}, {0, 2}, {60, 100}, {1, 1}}, true);
    ASSERT_EQ(draw_map_file(1, 9, 1, 20), 1);
    EXPECT_EQ(count_colour(9, 300, 200, 322, 200), 23);
    const int joined = count_colour(9);
    const std::string sub = read("submap.dat");
    EXPECT_EQ(sub.size(), 16u);  // the four kept records, unchanged
    EXPECT_EQ(sub.substr(12, 4), read("namap.dat").substr(16, 4));
    clear_page(0, 0);
    // A step of 5 joins nothing; 400 (beyond 181) joins the first point to
    // the screen corner too.
    ASSERT_EQ(draw_map_file(1, 9, 0, 5), 1);
    EXPECT_EQ(count_colour(9), 0);
    ASSERT_EQ(draw_map_file(1, 9, 0, 400), 1);
    EXPECT_GT(count_colour(9), joined + 100);
    clear_page(0, 0);
    ASSERT_EQ(draw_map_file(1, 9, 0, 0), 1);
    EXPECT_EQ(count_colour(9), 0);
}

TEST_F(overlay, the_first_point_joins_the_screen_corner)
{
    image_window = {0, 0, 640, 480};
    map_params p{10.0, 0.0, 0.0, 0, 0, 0};
    ASSERT_EQ(set_map_control('m', &p), map_ok);
    double x = 0, y = 0;
    cc_ll2xy(&x, &y, 20.0, -26.0);  // near the top-left corner
    ASSERT_LT(x, 50);
    ASSERT_LT(y, 50);
    write_map("coast.dat", {{20.0, -26.0}});
    ASSERT_EQ(draw_map_file(0, 9, 0, 60), 1);
    EXPECT_EQ(read_pixel(0, 0, 0), 9);
    EXPECT_EQ(read_pixel(0, int16_t(x), int16_t(y)), 9);
}

// A disk full at the first, middle or last byte of "graticul.out" or
// "submap.dat": the routine answers overlay_write_failed and the old file
// stays as it was, or there is none, with nothing beside it. Killed while it
// writes, it leaves the old file whole; called again, it writes the file.
TEST_F(overlay, files_cut_short_leave_the_old_ones)
{
    write_map("namap.dat", {{0, 0}, {0, 1}, {0, 2}, {1, 1}});
    struct output {
        const char* name;
        std::function<int16_t()> write;
    };
    const output outputs[] = {
        {"graticul.out", [] { return draw_graticule(graph_font, 5, 7, 10.0, 1); }},
        {"submap.dat", [] { return draw_map_file(1, 9, 1, 20); }},
    };
    for (const output& o : outputs) {
        ASSERT_EQ(o.write(), 1);
        const std::string whole = read(o.name), old = std::string("old ") + o.name + "\n";
        const long long size = (long long)whole.size();
        ASSERT_GT(size, 2);
        for (long long limit : {0LL, size / 2, size - 1}) {
            for (bool had_old : {true, false}) {
                SCOPED_TRACE(testing::Message() << o.name << " cut at " << limit << (had_old ? ", old file" : ""));
                fs::remove(dir / o.name);
                if (had_old) test_support::write_file(dir / o.name, old);
                const auto before = test_support::dir_names(dir);
                const int status = in_limited_child(limit, false, o.write);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == uint8_t(overlay_write_failed)) << status;
                if (had_old)
                    EXPECT_EQ(read(o.name), old);
                else
                    EXPECT_FALSE(fs::exists(dir / o.name));
                EXPECT_EQ(test_support::dir_names(dir), before);
            }
        }
        test_support::write_file(dir / o.name, old);
        const int status = in_limited_child(size / 2, true, o.write);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << o.name << " " << status;
        EXPECT_EQ(read(o.name), old);
        ASSERT_EQ(o.write(), 1);
        EXPECT_EQ(read(o.name), whole);
    }
}

}  // namespace
