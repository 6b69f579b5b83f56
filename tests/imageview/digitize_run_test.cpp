// Digitizing to georeferencing, end to end: tarnu runs headless on a small
// Mercator-referenced image; control points and a line are entered by
// scripted picks and typed answers; the digitizing file it writes is
// compared byte for byte, then halvorn fits it and must give the image's
// scale, rotation and x correction back, and turn the line into the
// latitudes and longitudes of its points. Then the digitizing file and the
// work files on a full disk and in a run killed part way.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "imageview_fixture.h"
#include "script_steps.h"
#include "tests/support/format.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = imageview_test::fs;
using imageview_test::read_file;
using imageview_test::write_file;

// The image's georeference: Mercator at the equator, first pixel at 60 N
// 5 E, 2 km a pixel, on the sphere of the map library (6367.4 km).
constexpr double lat0 = 60.0, lon0 = 5.0, pixel_km = 2.0, earth_km = 6367.4;
constexpr double rad = 0.017453292519943295;
constexpr double pixels_per_radian = earth_km / pixel_km;

double mercator(double lat) { return std::log(std::tan(M_PI / 4 + lat * rad / 2)); }
double lat_of(double Y) { return (2 * std::atan(std::exp(mercator(lat0) - Y / pixels_per_radian)) - M_PI / 2) / rad; }
double lon_of(double X) { return lon0 + X / pixels_per_radian / rad; }

using test_support::format;
using namespace script_steps;

int run(const std::string& command)
{
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The number after the text in the output; NaN when the text is missing.
double number_after(const std::string& out, const std::string& text)
{
    const size_t at = out.find(text);
    double v = NAN;
    if (at == std::string::npos || std::sscanf(out.c_str() + at + text.size(), "%lf", &v) != 1) return NAN;
    return v;
}

// The image of 150 lines of 200 samples, its grey table and its
// description (scan rate 300, the georeference above).
void write_scene(const fs::path& dir)
{
    constexpr int lines = 150, samples = 200;
    std::string img;
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < samples; ++x) img.push_back(char((x + y) & 0xFF));
    write_file(dir / "scene.img", img);
    std::string pal = "grey\nend\n";
    for (int i = 0; i < 256; ++i)
        pal += std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i) + "\n";
    write_file(dir / "scene.pal", pal);
    write_file(dir / "scene.lbl",
               "image_lines = 150\nline_samples = 200\nimage_pointer = 'scene.img'\n"
               "pal_pointer = 'scene.pal'\nscan_rate = 300\nProjection = m\n60.0\n5.0\n2.0\n"
               "end\n");
}

TEST(digitize_run, control_points_and_a_line_to_halvorn)
{
    const test_support::scratch_dir s("digitize_run");
    write_scene(s.path);

    // Full view (Esc in the zoom box): screen positions are image positions.
    const int points[][2] = {{20, 30}, {180, 25}, {100, 75}, {30, 130}, {170, 140}};
    const int line[][2] = {{40, 40}, {80, 50}, {120, 45}, {160, 60}};
    std::string steps = "key Esc\n" + menu(4) + answer("scene") + menu(1) + answer("7");
    std::string xyc;
    bool first = true;
    for (const auto& p : points) {
        const std::string lat = format("%.6f", lat_of(p[1])), lon = format("%.6f", lon_of(p[0]));
        if (!first) steps += menu(1);
        first = false;
        steps += pick(p[0], p[1]) + close_pick(p[0], p[1]) + answer(lat) + answer(lon);
        xyc += lat + " " + lon + "\n" + format("%9.4lf %9.4lf", double(p[0]), double(p[1])) + "\n";
    }
    steps += menu(1);
    for (const auto& p : line) steps += pick(p[0], p[1]);
    steps += close_pick(160, 60) + menu(0) + menu(6) + "key y\n";
    xyc += "*300\n    7\n" + format("%9.4lf %9.4lf", 40.0, 40.0) + "  " + format("%9.4lf %9.4lf", 80.0, 50.0) + "  " +
           format("%9.4lf %9.4lf", 120.0, 45.0) + "\n" + format("%9.4lf %9.4lf", 160.0, 60.0) + "//\n";
    write_file(s.path / "steps.txt", steps);

    const std::string in_dir = "cd '" + s.path.string() + "' && timeout 60 env -i ";
    ASSERT_EQ(
        run(in_dir + "VPC_SCRIPT=steps.txt VPC_MOUSE=on VPC_DRIVE_C=. '" TARNU_PATH "' /O scene.lbl > tarnu.out 2>&1"),
        0)
        << read_file(s.path / "tarnu.out");
    ASSERT_EQ(read_file(s.path / "scene.xyc"), xyc) << read_file(s.path / "tarnu.out");

    // Mercator about 5 E; Enter after the results; the line text wanted.
    write_file(s.path / "answers.in", "m\n5\n\ny\n");
    ASSERT_EQ(run(in_dir + "VPC_DISPLAY=terminal '" HALVORN_PATH "' scene < answers.in > halvorn.out 2>&1"), 0);
    const std::string out = read_file(s.path / "halvorn.out");
    // halvorn's earth has a radius of 6367.65 km.
    EXPECT_NEAR(number_after(out, "\nscale = "), pixel_km * 6367.65 / earth_km, 2e-5) << out;
    EXPECT_NEAR(number_after(out, "\nrotation = "), 0.0, 1e-4) << out;
    EXPECT_NEAR(number_after(out, "x correction = "), 1.0, 1e-5) << out;
    EXPECT_EQ(number_after(out, "image scale = "), 300.0) << out;
    EXPECT_NE(out.find("There are 5 control points."), std::string::npos) << out;

    // The line comes back as the latitudes and longitudes of its points.
    std::vector<double> got;
    const std::string raw = read_file(s.path / "scene.raw");
    int attr = 0;
    char rest[16] = {};
    ASSERT_EQ(std::sscanf(raw.c_str(), "%d", &attr), 1) << raw;
    EXPECT_EQ(attr, 7);
    const char* c = raw.c_str() + 4;
    for (size_t k = 0; k < 4; ++k) {
        double lat = 0, lon = 0;
        int used = 0;
        ASSERT_EQ(std::sscanf(c, "%lf %lf%n", &lat, &lon, &used), 2) << raw;
        c += used;
        EXPECT_NEAR(lat, lat_of(line[k][1]), 2e-4) << k;
        EXPECT_NEAR(lon, lon_of(line[k][0]), 2e-4) << k;
    }
    EXPECT_EQ(std::sscanf(c, "%15s", rest), 1);
    EXPECT_STREQ(rest, "//");
}

// ---------------------------------------------------------------- full disk and kills

using test_support::run_result;

// tarnu /O scene.lbl in dir with the script and a mouse; no file it writes
// may pass limit bytes (-1: none), and with die the run is killed by the
// write that would.
run_result run_tarnu(const fs::path& dir, const std::string& script, long long limit = -1, bool die = false)
{
    write_file(dir / "steps.txt", script);
    test_support::run_options o;
    o.dir = dir;
    o.clear_vpc = true;
    o.env = {"VPC_SCRIPT=steps.txt", "VPC_MOUSE=on", "VPC_DRIVE_C=."};
    o.timeout_ms = 60000;
    o.file_size_limit = limit;
    o.die_at_limit = die;
    return test_support::run_program(TARNU_PATH, {"/O", "scene.lbl"}, o);
}

bool has(const run_result& r, const std::string& text) { return r.output.find(text) != std::string::npos; }

// The partial files of replacements that never took place.
bool partial_left(const fs::path& dir)
{
    for (const std::string& n : test_support::dir_names(dir))
        if (n.find(".new-") != std::string::npos) return true;
    return false;
}

// A digitizing file of 40 lines of three points far out, so that its text
// is well longer than the segment file that holds it.
std::string survey_lines()
{
    std::string t = "*300\n";
    for (int k = 0; k < 40; ++k) {
        t += "    5";
        for (int p = 0; p < 3; ++p) t += (p ? "  " : "\n") + format("%9.4lf %9.4lf", 100000.0 + k, 200000.0 + p);
        t += "//\n";
    }
    return t;
}

// Digitize survey.xyc, add one control point at (20, 30), Quit, answer key.
std::string add_point_and_quit(char key)
{
    return "key Esc\n" + menu(4) + answer("survey") + menu(1) + answer("7") + pick(20, 30) + close_pick(20, 30) +
           answer("45.5") + answer("7.25") + menu(6) + "key " + key + "\n";
}
const std::string added_point = "45.5 7.25\n" + format("%9.4lf %9.4lf", 20.0, 30.0) + "\n";

// Quit at the image's menu bar.
const std::string quit_tarnu = menu(5);

// The rewrite ('y': survey.xyc) or the updated file ('n': the first free
// name, tarnu1.xyc beside an earlier run's tarnu.xyc) on a full disk: cut
// once the work files are written (the soonest a disk can fill while they
// fit), half way and at the last byte, the file is as it was or absent,
// the message says that the changes are only in the work files, which hold
// them, and the status is 1. Without a fault the file holds the changes.
TEST(digitize_run, digitizing_file_cut_short_keeps_the_old_one)
{
    struct rewrite_case {
        char key;
        const char* written;
    };
    for (const rewrite_case& c : {rewrite_case{'y', "survey.xyc"}, rewrite_case{'n', "tarnu1.xyc"}}) {
        test_support::scratch_dir s("digitize_full");
        write_scene(s.path);
        const std::string original = survey_lines(), earlier = "*\n    3\n 1 2//\n";
        const auto start = [&] {
            write_file(s / "survey.xyc", original);
            write_file(s / "tarnu.xyc", earlier);
            for (const char* f : {"tarnu.xyh", "tarnu.xyd", "tarnu.chg", "tarnu1.xyc"}) fs::remove(s / f);
        };
        start();
        const run_result whole = run_tarnu(s.path, add_point_and_quit(c.key));
        ASSERT_EQ(whole.status, 0) << whole.output;
        const std::string updated = read_file(s / c.written);
        ASSERT_EQ(updated, added_point + original) << c.key;
        if (c.key == 'n') {
            EXPECT_TRUE(has(whole, "All changes are only in 'tarnu1.xyc'.\n\n'tarnu.xyc', of an earlier run, is kept "
                                   "as it was.\n\nNo changes have been made to 'survey.xyc'"))
                << whole.output;
            EXPECT_EQ(read_file(s / "survey.xyc"), original);
        }
        EXPECT_EQ(read_file(s / "tarnu.xyc"), earlier);
        const long long work = static_cast<long long>(fs::file_size(s / "tarnu.xyd"));
        const long long size = static_cast<long long>(updated.size());
        ASSERT_LT(work, size);

        for (long long limit : {work, (work + size) / 2, size - 1}) {
            start();
            const run_result r = run_tarnu(s.path, add_point_and_quit(c.key), limit);
            ASSERT_FALSE(r.timed_out) << r.output;
            EXPECT_EQ(r.status, 1) << c.key << limit << ": " << r.output;
            EXPECT_TRUE(has(r, std::string("'") + c.written + "' could not be updated with changes.\n\n\n"
                                "All changes are only in 'tarnu.xyh' and 'tarnu.xyd'.\n\n"
                                "No changes have been made to 'survey.xyc'\n"))
                << c.key << limit << ": " << r.output;
            EXPECT_EQ(read_file(s / "survey.xyc"), original) << c.key << limit;
            EXPECT_EQ(read_file(s / "tarnu.xyc"), earlier) << c.key << limit;
            EXPECT_FALSE(fs::exists(s / "tarnu1.xyc")) << c.key << limit;
            EXPECT_EQ(read_file(s / "tarnu.xyh"), added_point) << c.key << limit;
            EXPECT_EQ(static_cast<long long>(fs::file_size(s / "tarnu.xyd")), work) << c.key << limit;
            EXPECT_FALSE(partial_left(s.path)) << c.key << limit;
        }
    }
}

// Killed while it rewrites survey.xyc, then started again: the file is
// whole, and the next Digitize keeps the work files, the only copy of the
// changes, aside under new names (never over an earlier kept pair) and
// says where before it makes them afresh. A run without changes keeps
// nothing.
TEST(digitize_run, killed_rewrite_and_the_next_digitize)
{
    test_support::scratch_dir s("digitize_kill");
    write_scene(s.path);
    const std::string original = survey_lines();
    write_file(s / "survey.xyc", original);
    const std::string look = "key Esc\n" + menu(4);
    const std::string no_change = answer("survey") + menu(6) + quit_tarnu;
    for (int round = 1; round <= 2; ++round) {
        const run_result killed = run_tarnu(s.path, add_point_and_quit('y'), 3000, true);
        ASSERT_EQ(killed.signal, SIGXFSZ) << killed.output;
        EXPECT_EQ(read_file(s / "survey.xyc"), original) << round;
        const std::string header = read_file(s / "tarnu.xyh"), segments = read_file(s / "tarnu.xyd");
        EXPECT_EQ(header, added_point);

        const std::string kept = "kept" + std::to_string(round);
        const run_result again = run_tarnu(s.path, look + "key a\n" + no_change);
        EXPECT_EQ(again.status, 0) << again.output;
        EXPECT_TRUE(has(again, "The changes of an earlier run were not written out: 'tarnu.xyh' and 'tarnu.xyd' are "
                               "kept as '" + kept + ".xyh' and '" + kept + ".xyd'.\n"))
            << again.output;
        EXPECT_EQ(read_file(s / (kept + ".xyh")), header) << round;
        EXPECT_EQ(read_file(s / (kept + ".xyd")), segments) << round;
        EXPECT_EQ(read_file(s / "kept1.xyh"), added_point) << round;
        EXPECT_EQ(read_file(s / "survey.xyc"), original) << round;
    }
    const run_result plain = run_tarnu(s.path, look + no_change);
    EXPECT_EQ(plain.status, 0) << plain.output;
    EXPECT_FALSE(has(plain, "kept")) << plain.output;
    EXPECT_FALSE(fs::exists(s / "kept3.xyh"));
}

// A work file that cannot take a change ends the run with status 1, and the
// message names the other work file where it holds changes of the run, not
// the one that failed; the next Digitize keeps them aside.
TEST(digitize_run, work_file_cut_short_names_what_is_kept)
{
    const std::string first = menu(1) + answer("7");  // the first entry asks the attribute
    const std::string two_points = pick(40, 40) + pick(80, 50) + close_pick(80, 50) + menu(0);
    const std::string four_points =
        pick(40, 40) + pick(80, 50) + pick(90, 60) + pick(99, 70) + close_pick(99, 70) + menu(0);
    const std::string point = pick(20, 30) + close_pick(20, 30) + answer("45.5") + answer("7.25");
    struct work_case {
        std::string steps;
        long long limit;
        std::string message;
        std::string kept;  // the file named as holding the changes
    };
    const work_case cases[] = {
        // The line's record (36 bytes) fits, the second point (60 bytes) does not.
        {first + two_points + menu(1) + point + menu(1) + point, 40,
         "Could not write 'tarnu.xyh'.\nThe lines are kept in 'tarnu.xyd'.\n", "tarnu.xyd"},
        // Two points (60 bytes) fit, the record of four points (68) does not.
        {first + point + menu(1) + point + menu(1) + four_points, 60,
         "Could not write 'tarnu.xyd'.\nThe control points are kept in 'tarnu.xyh'.\n", "tarnu.xyh"},
    };
    for (const work_case& c : cases) {
        test_support::scratch_dir s("digitize_work");
        write_scene(s.path);
        const run_result r = run_tarnu(s.path, "key Esc\n" + menu(4) + answer("survey") + c.steps, c.limit);
        ASSERT_FALSE(r.timed_out) << r.output;
        EXPECT_EQ(r.status, 1) << c.kept << ": " << r.output;
        EXPECT_TRUE(has(r, c.message)) << c.kept << ": " << r.output;
        const std::string held = read_file(s / c.kept);
        EXPECT_FALSE(held.empty()) << c.kept;

        const run_result again =
            run_tarnu(s.path, "key Esc\n" + menu(4) + "key a\n" + answer("survey") + menu(6) + quit_tarnu);
        EXPECT_EQ(again.status, 0) << c.kept << ": " << again.output;
        EXPECT_TRUE(has(again, "are kept as 'kept1.xyh' and 'kept1.xyd'")) << c.kept << ": " << again.output;
        EXPECT_EQ(read_file(s / ("kept1" + c.kept.substr(5))), held) << c.kept;
    }
}

}  // namespace
