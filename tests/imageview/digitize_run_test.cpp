// Digitizing to georeferencing, end to end: tarnu runs headless on a small
// Mercator-referenced image; control points and a line are entered by
// scripted picks and typed answers; the digitizing file it writes is
// compared byte for byte, then halvorn fits it and must give the image's
// scale, rotation and x correction back, and turn the line into the
// latitudes and longitudes of its points.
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

TEST(digitize_run, control_points_and_a_line_to_halvorn)
{
    const test_support::scratch_dir s("digitize_run");
    constexpr int lines = 150, samples = 200;
    std::string img;
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < samples; ++x) img.push_back(char((x + y) & 0xFF));
    write_file(s.path / "scene.img", img);
    std::string pal = "grey\nend\n";
    for (int i = 0; i < 256; ++i)
        pal += std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i) + "\n";
    write_file(s.path / "scene.pal", pal);
    write_file(s.path / "scene.lbl",
               "image_lines = 150\nline_samples = 200\nimage_pointer = 'scene.img'\n"
               "pal_pointer = 'scene.pal'\nscan_rate = 300\nProjection = m\n60.0\n5.0\n2.0\n"
               "end\n");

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

}  // namespace
