// The console dialogues, driven by answers on standard input: this test
// binary runs itself as a console program (see test_main.cpp) under a
// timeout, so a dialogue that loops on bad input or at the end of the input
// fails instead of hanging.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mapproj/mapproj.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

// Holds what one child run leaves behind. run_dialogue starts this binary again in a named drive
// mode, feeds it every answer at once on standard input, then gathers the exit status, the console
// text and the "key=value" lines that the child wrote to a result file. Each test checks the
// status first, since the values mean something only after a normal exit, then compares prompts in
// the transcript and numbers in the map. The child has its own copy of the globals, so nothing it
// sets reaches the cc or image_window of the test process.
struct run_result {
    int status = -1;
    std::string transcript;
    // Keyed by the text before '='. Tests read it with at(), so a key the child did not write
    // throws and fails the test instead of passing as 0.
    std::map<std::string, double> values;
    std::string record;  // what print_map_control wrote to its file
};

// The window string is optional and holds numbers separated by blanks. Input ends after the last
// character of answers, which is how the tests for running out of answers work.
run_result run_dialogue(const std::string& mode, const std::string& answers, const std::string& window = "")
{
    // Must outlive both read_file calls below, because the result file and its ".rec" companion
    // lie in this directory.
    const test_support::scratch_dir dir("mapproj_dialogue");
    const fs::path res = dir / "result.txt";
    std::vector<std::string> args = {"--drive", mode, res.string()};
    std::istringstream words(window);
    // Each word becomes an argument of its own: "0 0 511 511" adds four, and the default empty
    // string adds none.
    for (std::string w; words >> w;) args.push_back(w);
    test_support::run_options o;
    o.input = answers;
    o.timeout_ms = 20000;
    const test_support::run_result ran =
        test_support::run_program(fs::read_symlink("/proc/self/exe").string(), args, o);
    run_result r;
    r.status = ran.status;
    r.transcript = ran.output;
    std::istringstream lines(test_support::read_file(res));
    std::string line;
    while (std::getline(lines, line)) {
        const auto eq = line.find('=');
        // Splits at the first '=' and skips lines that have none. The values are kept as numbers,
        // so a map type is compared by its character code, as in 's'.
        if (eq != std::string::npos) r.values[line.substr(0, eq)] = std::strtod(line.c_str() + eq + 1, nullptr);
    }
    r.record = test_support::read_file(res.string() + ".rec");
    return r;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(dialogue, polar_view_skips_other_keys_refuses_bad_sizes_and_asks_again)
{
    // 'q' and 'z' are no letters; -1 and 0 are refused, "abc" does not parse.
    const run_result r = run_dialogue("enter", "qzs-1\n0\nabc\n10\n0 0\n45\nk");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.values.at("result"), map_ok);
    EXPECT_EQ(r.values.at("type"), 's');
    EXPECT_EQ(r.values.at("pixsize"), 10.0);
    // A centre on the equator counts as southern here: latitude 0 gives the pole at -90.
    EXPECT_EQ(r.values.at("lat1"), -90.0);
    EXPECT_EQ(r.values.at("lon0"), 45.0);
    EXPECT_EQ(r.values.at("lon_max"), 180.0);
    // The scale is pixels per unit, so it is divided by the pixel size: 11888.38 / 10 = 1188.838.
    EXPECT_DOUBLE_EQ(r.values.at("scale"), 11888.382791479999 / 10.0);
    const std::string& t = r.transcript;
    EXPECT_TRUE(has(t, "\n\nEnter projection:\n\n   s -- polar stereographic\n   p -- modified plate carree\n"));
    EXPECT_TRUE(has(t, "   S -- sinusoidal\n\n   x -- exit without setting map control\n"));
    EXPECT_TRUE(has(t, "\nMap type = polar stereographic\n\n"));
    EXPECT_TRUE(has(t, "\nGive pixel size at pole in km.\n"));
    // Each message carries two marks, so the three rejected answers -1, 0 and "abc" give 3 x 2 =
    // 6.
    EXPECT_EQ(std::count(t.begin(), t.end(), '!'), 6) << t;  // two refusals, one bad number
    EXPECT_TRUE(has(t, "PIXEL SIZE INVALID !  TRY AGAIN !"));
    EXPECT_TRUE(has(t, "NUMBER INVALID !  TRY AGAIN !"));
    EXPECT_TRUE(has(t, "\nPixel size at pole = 10.000000 km.\n"));
    EXPECT_TRUE(has(t, "Give longitude pointing up.\n"));
    EXPECT_TRUE(has(t, "center pixel is"));
    EXPECT_TRUE(has(t, "HIT ANY KEY TO CONTINUE\n"));
}

TEST(dialogue, window_centre_is_not_truncated)
{
    // An odd window size is needed here: 511 / 2 is 255.5, while integer division would give 255
    // and shift x0 by half a pixel.
    const run_result r = run_dialogue("enter", "m0.5\n45 10\n", "0 0 511 511");
    ASSERT_EQ(r.status, 0) << r.transcript;
    ASSERT_EQ(r.values.at("result"), map_ok);
    EXPECT_TRUE(has(r.transcript, "\nPixel size at equator = 0.500000 km.\n"));
    // x0 = x(centre) - 255.5 with lon0 = 0: x(centre) = 10 x scale.
    const double scale = 111.13209643322222 / 0.5;
    EXPECT_DOUBLE_EQ(r.values.at("scale"), scale);
    // With scale 222.26419 this is 2222.6419 - 255.5 = 1967.1419. A truncated centre would give
    // 1967.6419, far outside the tolerance.
    EXPECT_NEAR(r.values.at("x0"), 10.0 * scale - 255.5, 1e-9);
    EXPECT_FALSE(has(r.transcript, "Give longitude"));
}

TEST(dialogue, albers_answers_give_the_constants_of_the_set_up)
{
    const run_result r = run_dialogue("enter", "a2\n40 -100\n30 50\n-96\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    ASSERT_EQ(r.values.at("result"), map_ok);
    // The fields are pixel size, centre latitude and longitude, meridian, then the two parallels.
    // The dialogue asks for the parallels before the meridian, so the answers above stand in
    // another order.
    map_params p{2.0, 40.0, -100.0, -96.0, 30.0, 50.0};
    // Has to be set before set_map_control, since x0 and y0 depend on the window. The child is
    // given no window, so this must match the one it uses by itself.
    image_window = {0, 0, 512, 512};
    ASSERT_EQ(set_map_control('a', &p), map_ok);
    // These comparisons allow only a few units in the last place, so the child has to write its
    // doubles with nearly full precision.
    EXPECT_DOUBLE_EQ(r.values.at("n"), cc.n);
    EXPECT_DOUBLE_EQ(r.values.at("C"), cc.C);
    EXPECT_DOUBLE_EQ(r.values.at("rho0"), cc.rho0);
    EXPECT_EQ(r.values.at("lat1"), 30.0);
    EXPECT_EQ(r.values.at("lat2"), 50.0);
    EXPECT_EQ(r.values.at("lon0"), -96.0);
    EXPECT_NEAR(r.values.at("x0"), cc.x0, 1e-6);  // even window: both centres agree
    EXPECT_NEAR(r.values.at("y0"), cc.y0, 1e-6);
    const std::string& t = r.transcript;
    // (The console echoes the answers between the prompts.)
    EXPECT_LT(t.find("Give standard parallels.\n"), t.find("Give longitude pointing down.\n"));
    // A missing prompt on the left would give npos, the largest size_t, and fail the comparison.
    EXPECT_LT(t.find("Give longitude pointing down.\n"), t.find("cc.n = "));
    EXPECT_TRUE(has(t, "cc.C = ") && has(t, "cc.rho0 = "));
    // Puts the global record back to its empty state for later tests in this process.
    cc = control{};
}

TEST(dialogue, sinusoidal_and_lambert_questions)
{
    // Pixel size 5, centre 20 30, meridian 10, and a blank for the key prompt.
    run_result r = run_dialogue("enter", "S5\n20 30\n10\n ");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.values.at("type"), 'S');
    EXPECT_EQ(r.values.at("lon0"), 10.0);
    EXPECT_EQ(r.values.at("lon_max"), 190.0);  // folded around the one meridian
    EXPECT_TRUE(has(r.transcript, "Give longitude pointing down.\n"));
    EXPECT_TRUE(has(r.transcript, "center pixel is"));

    r = run_dialogue("enter", "l1\n-30 5\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.values.at("type"), 'l');
    // The latitude is not asked for: it is the centre's without its sign, -30 becoming 30, and the
    // meridian is the centre's longitude.
    EXPECT_EQ(r.values.at("lat1"), 30.0);
    EXPECT_EQ(r.values.at("lon0"), 5.0);
    EXPECT_FALSE(has(r.transcript, "Give longitude"));
    EXPECT_FALSE(has(r.transcript, "parallels"));
}

TEST(dialogue, a_centre_without_an_image_is_asked_again)
{
    // The centre at latitude 90 is refused, and the questions start again at the pixel size, not
    // at the letter or the centre. That is why a second "1" comes before "10 0".
    const run_result r = run_dialogue("enter", "m1\n90 0\n1\n10 0\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.values.at("result"), map_ok);
    EXPECT_EQ(r.values.at("clat"), 10.0);
    EXPECT_TRUE(has(r.transcript, "PROJECTION PARAMETERS INVALID !  TRY AGAIN !"));
}

TEST(dialogue, leaving_or_running_out_of_answers_sets_nothing)
{
    struct leave_case {
        const char* label;
        const char* answers;
    };
    // Each row stops at a different question, so input can end at any stage without leaving a
    // half-filled record.
    const std::vector<leave_case> leaves = {
        {"x", "qx"},                // leaves with 'x'
        {"nothing typed", ""},      // input ends at the key
        {"after the letter", "m"},  // input ends at the pixel size
        {"bad numbers then end", "m1\nfoo bar\n"},
        {"half a centre", "s1\n10"},
        {"no meridian", "a1\n40 10\n30 50\n"},
    };
    for (const leave_case& c : leaves) {
        SCOPED_TRACE(c.label);
        const run_result r = run_dialogue("enter", c.answers);
        ASSERT_EQ(r.status, 0) << r.transcript;  // neither hangs nor crashes
        EXPECT_EQ(r.values.at("result"), map_unset);
        EXPECT_EQ(r.values.at("type"), 0);
        // Several rows had already given a valid pixel size, such as the 1 in "m1"; it must not
        // reach the record until all the answers are in.
        EXPECT_EQ(r.values.at("pixsize"), 0);
    }
}

TEST(dialogue, a_conversion_on_an_unset_record_runs_it_and_gives_defined_outputs)
{
    run_result r = run_dialogue("convert_unset", "x");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Enter projection:"));
    EXPECT_EQ(r.values.at("result"), map_unset);
    // Leaving the dialogue must still write both outputs, as zeros, so the caller does not read
    // leftover values.
    EXPECT_EQ(r.values.at("a"), 0.0);
    EXPECT_EQ(r.values.at("b"), 0.0);

    r = run_dialogue("convert_unset", "p1\n10 20\n", "0 0 640 480");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.values.at("result"), map_ok);
    // Once the dialogue succeeds, the conversion goes on with the new record: the results are half
    // of 640 and half of 480.
    EXPECT_DOUBLE_EQ(r.values.at("a"), 320.0);
    EXPECT_DOUBLE_EQ(r.values.at("b"), 240.0);
}

TEST(dialogue, control_print_out_to_console_and_file)
{
    run_result r = run_dialogue("print1", " ");
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::string& t = r.transcript;
    EXPECT_TRUE(has(t,
                    "\n\nMap data -- struct control cc\n\n   cc.type = a\n   cc.tnum = 4\n"
                    "   cc.name = Albers Equal-Area\n   cc.clat = 40.000000    cc.clon = -100.000000\n"
                    "   cc.pixsize = 2.000000\n"));
    EXPECT_TRUE(has(t, "   cc.lon0 = -96.000000    cc.lat1 = 30.000000\n"));
    EXPECT_TRUE(has(t, "   cc.n = ") && has(t, "   lat2 = 50.000000\n"));
    EXPECT_TRUE(has(t, "HIT ANY KEY TO CONTINUE\n"));
    // The file gets the record without the Albers line.
    EXPECT_TRUE(r.record.starts_with("\n\n\nMap data -- struct control cc\n\n   cc.type = a\n")) << r.record;
    EXPECT_TRUE(has(r.record, "   cc.x0   = "));
    EXPECT_FALSE(has(r.record, "cc.n ="));

    // In this mode the console part may run, but nothing is put in the record file.
    r = run_dialogue("print0", " ");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.record, "");
    r = run_dialogue("print_null", " ");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.transcript, "cc.type = a"));

    // With no input the dialogue ends unset, and the print-out is then left out altogether.
    r = run_dialogue("print_unset", "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.transcript, "Enter projection:"));
    EXPECT_FALSE(has(r.transcript, "Map data"));
}

TEST(dialogue, ellipsoid_chooser_asks_until_a_row_is_named)
{
    // Rows are numbered from 1 to 10, so 0 and 11 lie just outside, and "foo" is no number. Row 8
    // is returned as the zero-based index 7.
    run_result r = run_dialogue("ellipsoid", "0\nfoo\n11\n8\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.values.at("result"), 7);
    const std::string& t = r.transcript;
    EXPECT_TRUE(has(t, " 1         GRS 80 1980 6378137.0 6356752.3 Newly adopted\n"));
    EXPECT_TRUE(has(t, " 8         Clarke 1866 6378206.4 6356583.8 North America; Philippines\n"));
    EXPECT_TRUE(has(t, "10        Everest 1830 6377276.3 6356075.4 India;Burma;Pak.;Afgan.;Thailand;etc.\n"));
    size_t asks = 0;
    // Stepping one past each match keeps find from returning the same prompt for ever. One prompt
    // for each of the four answers is expected.
    for (size_t at = 0; (at = t.find("\nEnter number of choice\n", at)) != std::string::npos; ++at) ++asks;
    EXPECT_EQ(asks, 4u);

    r = run_dialogue("ellipsoid", "42\n");
    ASSERT_EQ(r.status, 0);
    // The only answer is out of range and the input then ends, so the chooser gives -1, which is
    // no row index.
    EXPECT_EQ(r.values.at("result"), -1);
}

TEST(dialogue, albers_console_test_converts_both_ways)
{
    // Choice 2 converts 35 -75, reports "bad" and keeps asking; a lone 9999 returns to the menu.
    // Choice 1 then takes the x and y just printed back to latitude and longitude, and 'x' leaves.
    run_result r = run_dialogue("albers_test", "2\n35 -75\nbad\n9999\n1\n1885472.7 1535925.0\n9999\nx");
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::string& t = r.transcript;
    // The axis is that of row 8 in the ellipsoid list, whose index is 7.
    EXPECT_TRUE(has(t, "Proj = 7\n\na = 6378206.400000 e = "));
    EXPECT_TRUE(has(t, "   1 --  x/y - lat/lon\n   2 --  lat/lon to x/y\n\n   x -- exit program\n\n"));
    EXPECT_TRUE(has(t, "Give lat and lon (9999 to end)\n"));
    EXPECT_TRUE(has(t, "x = 1885472.7")) << t;
    EXPECT_TRUE(has(t, "y = 1535925.0")) << t;
    EXPECT_TRUE(has(t, "NUMBER INVALID"));
    EXPECT_TRUE(has(t, "Give x and y (9999 to end)\n"));
    EXPECT_TRUE(has(t, "lat =  35.0000")) << t;
    EXPECT_TRUE(has(t, "lon =  -75.0000")) << t;

    r = run_dialogue("albers_test", "1\n5");  // input ends inside a loop
    EXPECT_EQ(r.status, 0);
}

}  // namespace

namespace {

TEST(dialogue, corner_print_out_runs_the_dialogue_first)
{
    const run_result r = run_dialogue("corners", "p1\n10 20\nk", "0 0 641 481");
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::string& t = r.transcript;
    // Plate carree, 1 km: 111.13 rows and 109.44 columns a degree; the
    // centre at (320.5, 240.5), the corners at 0 and 640, 0 and 480.
    const auto at = t.find("\n\n");
    // Left edge: 20 - 320.5 / 109.44 = 17.07; right edge: 20 + 319.5 / 109.44 = 22.92. Top: 10 +
    // 240.5 / 111.13 = 12.16; bottom: 10 - 239.5 / 111.13 = 7.84. The half pixel in the centre
    // makes the two sides differ slightly.
    ASSERT_NE(t.find(" 12.16,  17.07      12.16,  20.00      12.16,  22.92\n"), std::string::npos) << t;
    EXPECT_NE(t.find(" 10.00,  17.07      10.00,  20.00      10.00,  22.92\n"), std::string::npos) << t;
    EXPECT_NE(t.find("  7.84,  17.07       7.84,  20.00       7.84,  22.92\n\nHIT ANY KEY TO CONTINUE\n"),
              std::string::npos)
        << t;
    EXPECT_NE(at, std::string::npos);

    // Leaving with 'x' sets no projection, so there are no corners to print and no key to wait
    // for.
    const run_result left = run_dialogue("corners", "x");
    EXPECT_EQ(left.status, 0);
    EXPECT_EQ(left.transcript.find("HIT ANY KEY"), std::string::npos);
}

}  // namespace
