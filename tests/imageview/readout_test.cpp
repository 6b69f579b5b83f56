// Polynomials, the conversions between view pixels and latitude/longitude,
// the read-out texts and the pixel read-out's key loop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "imageview/label_tarnu.h"
#include "imageview/popup.h"
#include "imageview/readout.h"
#include "mapproj/mapproj.h"
#include "view_fixture.h"

namespace {

using namespace view_test;
using imageview_test::write_file;

// Checks the path from a screen pixel to a latitude and longitude and back, first the bare
// polynomials, then the conversions, the read-out text and the interactive loops built on them.
// The georeference comes from a label file loaded into slot 0, and the result also depends on the
// global view state, so tests set both before converting. The key loops take their input from a
// queue filled beforehand and return the cursor through their pointer arguments. The channel and
// calibration tests use the same cursor loop with files and typed numbers added.
TEST(polynomials, terms_below_the_count)
{
    poly_coefs = poly_coef_record{};
    const double c[6] = {1, 2, 3, 4, 5, 6};
    for (int k = 0; k < 6; ++k) poly_coefs.lat[k] = poly_coefs.lon[k] = poly_coefs.y[k] = poly_coefs.x[k] = c[k];
    // The arguments differ so that swapping them shows. With four terms lat_poly gives 1 + 14 +
    // 147 + 12 = 174, but lon_poly gives 1 + 6 + 27 + 28 = 62.
    const double a = 3, b = 7;  // first and second argument
    struct poly_case {
        int16_t count;
        double lat, lon, y, x;
    };
    // lat_poly(x=a, y=b): 1, y, y^2, x, x^2, xy; lon_poly(x=a, y=b): 1, x, x^2, y, y^2, xy;
    // y_poly(lat=a, lon=b): 1, lat, lat^2, lon, lon^2, lat lon; x_poly: 1, lon, lon^2, lat, lat^2, lat lon.
    const poly_case cases[] = {
        {2, 1 + 2 * b, 1 + 2 * a, 1 + 2 * a, 1 + 2 * b},
        {4, 1 + 2 * b + 3 * b * b + 4 * a, 1 + 2 * a + 3 * a * a + 4 * b, 1 + 2 * a + 3 * a * a + 4 * b,
         1 + 2 * b + 3 * b * b + 4 * a},
        {6, 1 + 2 * b + 3 * b * b + 4 * a + 5 * a * a + 6 * a * b,
         1 + 2 * a + 3 * a * a + 4 * b + 5 * b * b + 6 * a * b, 1 + 2 * a + 3 * a * a + 4 * b + 5 * b * b + 6 * a * b,
         1 + 2 * b + 3 * b * b + 4 * a + 5 * a * a + 6 * a * b},
    };
    for (const poly_case& p : cases) {
        poly_coefs.lat_count = poly_coefs.lon_count = poly_coefs.y_count = poly_coefs.x_count = p.count;
        EXPECT_DOUBLE_EQ(lat_poly(a, b), p.lat) << p.count;
        EXPECT_DOUBLE_EQ(lon_poly(a, b), p.lon) << p.count;
        EXPECT_DOUBLE_EQ(y_poly(a, b), p.y) << p.count;
        EXPECT_DOUBLE_EQ(x_poly(a, b), p.x) << p.count;
    }
    // The coefficients are global and this test has no fixture to reset them, so they are cleared
    // for whatever runs next.
    poly_coefs = poly_coef_record{};
}

class readout : public view_fixture {
protected:
    // Replaces the georeference in slot 0 by way of a real label file, so the parser is exercised
    // too. A failed ASSERT leaves only this helper; the calling test goes on.
    void describe_text(const std::string& text)
    {
        write_file(drives.c / "geo.lbl", text);
        ASSERT_EQ(read_label_file("geo.lbl", 0), 1);
    }
};

TEST_F(readout, without_georeference)
{
    // The starting values are markers: screen_to_ll must overwrite its outputs with zero when it
    // fails, whereas ll_to_screen must leave its outputs untouched.
    double lat = 5, lon = 5;
    EXPECT_EQ(screen_to_ll(10, 10, &lat, &lon), -1);
    EXPECT_EQ(lat, 0.0);
    EXPECT_EQ(lon, 0.0);
    double x = 3, y = 4;
    ll_to_screen(&x, &y, 10, 10);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
}

// ll_to_screen undoes screen_to_ll for Mercator and Albers descriptions in
// several views.
TEST_F(readout, round_trips)
{
    const char* descriptions[] = {
        "Projection = m\n40.0\n-105.0\n1.1\n",
        "Projection = A\n23\n29.5\n45.5\n-96\n-2356000\n3172000\n1000\n7\n",
    };
    struct view_case {
        int16_t reduction, pan_x, pan_y, f;
    };
    const view_case views[] = {{1, 0, 0, 1}, {2, 10, 30, 2}, {2, 10, 5, -1}, {4, 100, 7, 0}};
    for (const char* d : descriptions) {
        describe_text(d);
        for (const view_case& v : views) {
            view.reduction = v.reduction;
            view.pan_x = v.pan_x;
            view.pan_y = v.pan_y;
            view.view_factor = v.f;
            for (auto [px, py] : {std::pair{0.0, 0.0}, std::pair{320.5, 240.25}, std::pair{639.0, 479.0}}) {
                // Starting x and y at -1 makes a conversion that leaves them unchanged fail, even
                // for the pixel at 0, 0.
                double lat = 0, lon = 0, x = -1, y = -1;
                ASSERT_EQ(screen_to_ll(px, py, &lat, &lon), 1);
                ll_to_screen(&x, &y, lat, lon);
                EXPECT_NEAR(x, px, 1e-5) << d << " f " << v.f;
                EXPECT_NEAR(y, py, 1e-5) << d << " f " << v.f;
            }
        }
    }
    // The Mercator origin is the image's first pixel.
    describe_text(descriptions[0]);
    // The last view of the loop is panned and reduced, so its pixel 0, 0 is not the first pixel of
    // the image.
    view = view_state{};
    double lat = 0, lon = 0;
    screen_to_ll(0, 0, &lat, &lon);
    EXPECT_NEAR(lat, 40.0, 1e-9);
    EXPECT_NEAR(lon, -105.0, 1e-9);
}

struct text_case {
    const char* what;
    const char* description;
    int16_t reduction, pan, f, x, y;
    bool rgb;
    const char* line1;
    const char* line2;
};

// The read-out lines through a polynomial and a Mercator description.
TEST_F(readout, read_out_lines)
{
    const char* poly =
        "latitude_coef = 2 40 -0.01\nlongitude_coef = 2 -105 0.01\ny_coef = 2 4000 -100\n"
        "x_coef = 2 10500 100\n";
    const text_case cases[] = {
        {"no georeference", "", 1, 0, 1, 100, 50, false, "x=100 y= 50  77", "  100    50"},
        {"channel values", "", 1, 0, 1, 7, 3, true, "x=  7 y=  3  77  r:  1 g: 22 b:255", "    7     3"},
        {"polynomial", poly, 1, 0, 1, 100, 50, false, "x=100 y= 50  77",
         "  100    50 lat =  39.50000 lon = -104.00000"},
        {"polynomial, magnified", poly, 2, 10, -1, 7, 7, false, "x=  7 y=  7  77",
         "   22    22 lat =  39.77667 lon = -104.77667"},
        {"polynomial, reduced", poly, 3, 0, 3, 600, 400, false, "x=600 y=400  77",
         " 1800  1200 lat =  28.00000 lon =  -87.00000"},
        {"Mercator", "Projection = m\n0.0\n0.0\n111.13209643322222\n", 1, 0, 1, 10, 0, false, "x= 10 y=  0  77",
         "   10     0 lat =   0.00000 lon =   10.00000"},
    };
    clear_page(0, 77);
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.what);
        describe_text(c.description);
        view.reduction = c.reduction;
        view.pan_x = view.pan_y = c.pan;
        view.view_factor = last_factor = c.f;
        const int rgb[3] = {1, 22, 255};
        std::string line1, line2;
        readout_lines(c.x, c.y, c.rgb ? rgb : nullptr, line1, line2);
        EXPECT_EQ(line1, c.line1);
        EXPECT_EQ(line2, c.line2);
    }
}

struct cursor_case {
    const char* what;
    int16_t x, y, step;
    std::vector<key> keys;
    int16_t x_out, y_out, step_out;
};

// The key loop: movement, clamping, the step, and the screen put back.
TEST_F(readout, pixel_info_keys)
{
    // PgDn and Home move diagonally by the current step. In the second case '+' makes it 32 and
    // PgDn leads to 352, 272; two '-' bring it down to 8 and Home ends at 344, 264. In the last
    // case the second Down would reach 486 and is held at 479.
    const cursor_case cases[] = {
        {"Right, Down", 320, 240, 16, {right, down, enter}, 336, 256, 16},
        {"'+' then '-'", 320, 240, 16, {ch('+'), pgdn, ch('-'), ch('-'), home, esc}, 344, 264, 8},
        {"'+' stops below half the height", 320, 240, 256, {ch('+'), enter}, 320, 240, 256},
        {"'-' stops at 1", 320, 240, 1, {ch('-'), left, enter}, 319, 240, 1},
        {"kept on the screen", 639, 479, 16, {pgdn, enter}, 639, 479, 16},
        {"Home at the corner", 3, 3, 16, {home, esc}, 0, 0, 16},
        {"other keys", 320, 240, 16, {ch('q'), {0, 0x3B}, enter}, 320, 240, 16},
        {"in the strip", 100, 470, 16, {up, down, down, enter}, 100, 479, 16},
    };
    fill_pattern();
    const screen_copy before;
    for (const cursor_case& c : cases) {
        SCOPED_TRACE(c.what);
        int16_t x = c.x, y = c.y, step = c.step;
        keys(c.keys);
        pixel_info(&x, &y, &step, 0);
        EXPECT_EQ(x, c.x_out);
        EXPECT_EQ(y, c.y_out);
        EXPECT_EQ(step, c.step_out);
        EXPECT_FALSE(vpc::dev::key_pending());
        // Both the cursor and the read-out must be gone, including when the cursor was inside the
        // strip.
        EXPECT_TRUE(screen_copy() == before);
    }
}

// Channel files: missing ones clear the flag; a byte past the end ends the
// program; offsets beyond 32 bits are positioned exactly.
TEST_F(readout, channel_files)
{
    image_label& l = describe("x.img", 10, 10);
    channel_input.flag = 1;
    std::strcpy(channel_input.files[0], "red.chn");
    std::strcpy(channel_input.files[1], "green.chn");
    std::strcpy(channel_input.files[2], "blue.chn");
    // Only the red file exists, so the loop has to switch the channel read-out off and carry on.
    write_file(drives.c / "red.chn", "R");
    int16_t x = 5, y = 5, step = 1;
    keys({right, enter});
    pixel_info(&x, &y, &step, 0);
    EXPECT_EQ(channel_input.flag, 0);

    write_file(drives.c / "green.chn", "G");
    write_file(drives.c / "blue.chn", "B");
    // The previous loop cleared the flag. With all three files present but one byte long, the
    // pixel position now lies past their end.
    channel_input.flag = 1;
    view = view_state{};
    last_factor = 1;
    EXPECT_FATAL(
        {
            keys({right, enter});
            pixel_info(&x, &y, &step, 0);
        },
        "could not read 'red.chn'\n");

    // Sample 4 of line 16000 at rate 3 in 32767-sample lines: offset
    // 48000 * 98301 + 12, past 2^32.
    const int64_t offset = int64_t(16000) * 3 * (int64_t(32767) * 3) + 4 * 3;
    std::FILE* files[3] = {};
    for (int k = 0; k < 3; ++k) {
        const char* name = channel_input.files[k];
        std::FILE* f = std::fopen((drives.c / name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Seeking past the end and writing one byte gives a file that ends exactly at the wanted
        // sample. That byte is the first letter of the name, which tells the three files apart.
        ASSERT_EQ(std::fseek(f, long(offset), SEEK_SET), 0);
        std::fputc(name[0], f);
        std::fclose(f);
        files[k] = vpc::dos_fopen(name, "rb");
    }
    l.image_lines = 32767;
    l.line_samples = 32767;
    sample_rate = 3;
    int rgb[3] = {};
    EXPECT_EQ(read_channels(files, 4, 16000, l, rgb), 1);
    EXPECT_EQ(rgb[0], 'r');
    EXPECT_EQ(rgb[1], 'g');
    EXPECT_EQ(rgb[2], 'b');
    // The next sample is three bytes further on, beyond the end of the files, and gives -1. A
    // position outside the image gives 0 instead, which callers can tell from a failed read.
    EXPECT_EQ(read_channels(files, 5, 16000, l, rgb), -1);
    EXPECT_EQ(read_channels(files, 32767, 0, l, rgb), 0);  // sample = line_samples: nothing read
    EXPECT_EQ(read_channels(files, 0, 32767, l, rgb), 0);
    for (std::FILE* f : files) vpc::dos_fclose(f);
}

}  // namespace

namespace {

using namespace view_test;

class calibrate : public view_fixture {};

// Two points on different rows calibrate; on one row they do not.
TEST_F(calibrate, two_points)
{
    // Each point takes a typed line, then a cursor move ended by Enter. Down puts the second point
    // 8 rows below the first, so the first case succeeds. Two moves to the right leave both on row
    // 100, and the second case fails without needing further keys.
    const struct {
        std::vector<key> keys;
        int16_t result;
    } cases[] = {
        {{ch('1'), ch(' '), ch('2'), enter, right, enter, ch('3'), ch(' '), ch('4'), enter, down, enter, left, enter},
         1},
        {{ch('1'), enter, right, enter, ch('3'), enter, right, enter}, -1},
    };
    for (const auto& c : cases) {
        int16_t x = 100, y = 100, step = 8;
        keys(c.keys);
        EXPECT_EQ(calibrate_xy(&x, &y, &step), c.result);
        EXPECT_FALSE(vpc::dev::key_pending());
        // 92 is 100 - 8: only the final Left reaches the caller's cursor, not the Right that
        // placed the first point. After a failure x is unchanged.
        EXPECT_EQ(x, c.result == 1 ? 92 : 100);
    }
}

}  // namespace
