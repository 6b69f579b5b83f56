// Reading the control points and the scan rate of a digitizing file, and the
// small helpers of the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "georef/control.h"

using namespace georef;

namespace {

// A digitizing file in a temporary stream, read from its start.
struct temp_stream {
    std::FILE* f;
    explicit temp_stream(const std::string& text) : f(std::tmpfile())
    {
        std::fputs(text.c_str(), f);
        std::rewind(f);
    }
    ~temp_stream() { std::fclose(f); }
};

}  // namespace

TEST(control_reading, star_token_sets_image_mode)
{
    struct star_case {
        const char* star;
        int16_t mode;
        double ppi;
    };
    const star_case cases[] = {
        {"*300", 1, 300}, {"*", 0, 0}, {"*0", 0, 0}, {"*-5", 0, 0}, {"*abc", 0, 0}, {"*inf", 0, 0}, {"", 0, 0},
    };
    for (const auto& sc : cases) {
        reset_state();
        // Without any star the file ends after the points.
        std::string rest = *sc.star ? std::string(sc.star) + "\r\n    7\r\n" : std::string("\x1a");
        temp_stream t("45N -122.5\r\n 100.0000  200.5000\r\n" + rest);
        control_table pts;
        ASSERT_EQ(read_control_points(t.f, pts, max_control_points, nullptr), 0) << sc.star;
        EXPECT_EQ(pts.n, 1);
        EXPECT_EQ(pts.lat[0], 45);  // the number at the start of "45N"
        EXPECT_EQ(pts.lon[0], -122.5);
        EXPECT_EQ(pts.X[0], 100);
        EXPECT_EQ(pts.Y[0], 200.5);
        EXPECT_EQ(image_mode, sc.mode) << sc.star;
        EXPECT_EQ(pixels_per_inch, sc.ppi) << sc.star;
    }
    reset_state();
}

TEST(control_reading, limits_and_bad_numbers)
{
    std::string thirty_one;
    for (int i = 0; i < 31; ++i) thirty_one += "1 2\n3 4\n";
    temp_stream many(thirty_one + "*\n");
    control_table pts;
    EXPECT_EQ(read_control_points(many.f, pts, max_control_points, nullptr), too_many_points);

    const std::string bad[] = {"1 2\n3 nan\n*\n", "1 2\n3 1e999\n*\n", "1 2\n3\n", "1 2\n3 *\n",
                               "1 2\n3 " + std::string(120, '4') + "\n*\n"};
    for (const std::string& text : bad) {
        temp_stream t(text);
        EXPECT_EQ(read_control_points(t.f, pts, max_control_points, nullptr), bad_control_points) << text;
    }
}

TEST(control_reading, ctrl_z_ends_the_file_for_the_line_records_too)
{
    // The points end at a Ctrl-Z after white space; what follows it is no
    // line record, whether the Ctrl-Z stands alone or right after a token.
    for (const char* end : {"3 4\n\x1a 7 1 2 //\n", "3 4\x1a 7 1 2 //\n"}) {
        temp_stream t(std::string("1 2\n") + end);
        control_table pts;
        ASSERT_EQ(read_control_points(t.f, pts, max_control_points, nullptr), 0) << end;
        EXPECT_EQ(pts.n, 1);
        std::FILE* raw = std::tmpfile();
        const conversion_counts cnt = convert_lines(t.f, raw, fit_parameters{}, projection_constants{});
        EXPECT_EQ(cnt.records, 0) << end;
        EXPECT_EQ(std::ftell(raw), 0L) << end;
        std::fclose(raw);
    }
}

TEST(control_helpers, base_name_and_longitude_fold)
{
    struct name_case {
        const char* name;
        const char* base;
    };
    const name_case names[] = {
        {"survey", "survey"},
        {"survey.xyc", "survey"},
        {"survey.old.xyc", "survey"},
        {"./data/survey.xyc", "./data/survey"},
        {"..\\d.x\\s.xyc", "..\\d.x\\s"},
        {"C:map.xyc", "C:map"},
    };
    for (const auto& nc : names) {
        std::string base;
        ASSERT_TRUE(make_base_name(nc.name, base)) << nc.name;
        EXPECT_EQ(base, nc.base);
    }
    std::string base;
    EXPECT_FALSE(make_base_name(std::string(100, 'a'), base));
    EXPECT_TRUE(make_base_name(std::string(99, 'a'), base));
    EXPECT_FALSE(make_base_name(".xyc", base));
    EXPECT_FALSE(make_base_name("data/", base));

    EXPECT_DOUBLE_EQ(fold_longitude(360.0 - 0.5), -0.5);
    EXPECT_DOUBLE_EQ(fold_longitude(-359.0), 1.0);
    EXPECT_DOUBLE_EQ(fold_longitude(179.0), 179.0);
    EXPECT_DOUBLE_EQ(fold_longitude(725.0), 5.0);
}
