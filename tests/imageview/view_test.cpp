// Display of images and display files, the zoom box and zoomed drawing, and
// the view limits.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "imageview/label_tarnu.h"
#include "imageview/popup.h"
#include "imageview/readout.h"
#include "view_fixture.h"

namespace {

using namespace view_test;
using imageview_test::read_file;
using imageview_test::write_file;

// Neighbouring samples differ by 20 and lines by 3, so a shift by one column or line shows. Within
// the 10 x 12 images below nothing wraps: the largest value is 11 * 20 + 9 * 3 = 247.
int pattern(int c, int l) { return (c * 20 + l * 3) & 0xFF; }

// Takes one screen coordinate to the image and back by four functions that must agree: the whole
// and the fractional view rule, then the pair that goes through latitude and longitude.
TEST(view_rule, image_position_both_ways)
{
    // whole is the sample that a screen pixel falls in, with the fraction cut off; exact keeps the
    // fraction.
    struct rule_case {
        int16_t reduction, pan, f, v;
        int32_t whole;
        double exact;
    };
    // An image coordinate is pan * reduction plus v * f for a factor of 1 or more, or v / (2 - f)
    // for 0 and below. So 3 * 7 + 100 * 5 = 521, and factor 0 repeats each sample twice: 9 / 2 =
    // 4.5. In the last row 52 * 630 + 8 = 32768, one more than int16_t holds.
    const rule_case cases[] = {
        {2, 10, -1, 7, 22, 20 + 7.0 / 3},  // magnified three times
        {1, 0, 1, 5, 5, 5},
        {2, 3, 2, 5, 16, 16},
        {4, 0, 0, 9, 4, 4.5},
        {3, 7, 5, 100, 521, 521},
        {52, 630, 1, 8, 32768, 32768},  // beyond 16 bits: no wrap
    };
    projection_code = 'P';
    poly_coefs = poly_coef_record{};
    // lat = Y, lon = X and back: the view rule alone.
    poly_coefs.lat_count = poly_coefs.lon_count = poly_coefs.y_count = poly_coefs.x_count = 2;
    // The record was just cleared, so the constant terms are 0; with the linear terms 1 each
    // polynomial gives back its argument.
    poly_coefs.lat[1] = poly_coefs.lon[1] = poly_coefs.y[1] = poly_coefs.x[1] = 1;
    for (const rule_case& c : cases) {
        // Both pans get the same value, so one expected number serves for x and y alike.
        view = view_state{};
        view.reduction = c.reduction;
        view.pan_x = c.pan;
        view.pan_y = c.pan;
        view.view_factor = c.f;
        EXPECT_EQ(view_to_image_int(c.v, c.pan, c.f), c.whole) << c.f << " " << c.v;
        EXPECT_NEAR(view_to_image(c.v, c.pan, c.f), c.exact, 1e-9);
        double lat = -1, lon = -1;
        // Latitude stands for y and longitude for x here, so both must equal the exact image
        // coordinate, fraction included.
        ASSERT_EQ(screen_to_ll(c.v, c.v, &lat, &lon), 1);
        EXPECT_NEAR(lat, c.exact, 1e-9);
        EXPECT_NEAR(lon, c.exact, 1e-9);
        // The way back must land on the starting pixel to 1e-9, so a result rounded in between,
        // such as 22 for 22.333, would fail.
        double x = 0, y = 0;
        ll_to_screen(&x, &y, lat, lon);
        EXPECT_NEAR(x, c.v, 1e-9);
        EXPECT_NEAR(y, c.v, 1e-9);
    }
    // This test has no fixture to clean up after it, so it puts the shared projection and view
    // back itself.
    projection_code = 0;
    view = view_state{};
}

class display : public view_fixture {};

// The reduction is a whole number, rounded up, and the tighter of the two directions decides.
TEST_F(display, reduction_is_the_smallest_that_fits)
{
    struct fit_case {
        char type;
        int16_t lines, samples, g;
    };
    // 3000 / 480 and 4000 / 640 are both 6.25, which gives 7; 32767 / 480 is 68.3, which gives 69.
    // One sample more than 640 already needs 2. On the 320 x 200 screen of 'S', 480 / 200 = 2.4
    // outweighs 640 / 320 = 2 and gives 3.
    const fit_case cases[] = {
        {'X', 480, 640, 1}, {'X', 480, 641, 2},      {'X', 481, 640, 2}, {'X', 960, 1280, 2}, {'X', 3000, 4000, 7},
        {'X', 1, 1, 1},     {'X', 32767, 32767, 69}, {'S', 200, 320, 1}, {'S', 480, 640, 3},
    };
    for (const fit_case& c : cases) {
        // The rows are grouped by display type, so the screen is set up again just where the type
        // changes.
        if (display_type != c.type) start(c.type);
        EXPECT_EQ(full_view_reduction(c.lines, c.samples), c.g) << c.type << " " << c.lines << "x" << c.samples;
    }
}

// The extension is replaced, or added when there is none, and comes out in lower case.
TEST_F(display, display_file_names)
{
    // Just the last dot after the last backslash starts an extension: "scene.v1.img" keeps its
    // ".v1", and the dot of the directory "x.y" is left alone.
    const std::pair<const char*, const char*> cases[] = {
        {"scene.img", "scene.xmg"},
        {"scene.v1.img", "scene.v1.xmg"},
        {"scene.v2.img", "scene.v2.xmg"},
        {"pic.XMG", "pic.xmg"},
        {"noext", "noext.xmg"},
        {"..\\x.y\\noext", "..\\x.y\\noext.xmg"},
        {"..\\data\\scene.img", "..\\data\\scene.xmg"},
        {"d:\\x.y\\img", "d:\\x.y\\img.xmg"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(display_file_name(in), out);
}

// A small image at reduction 1 shows pixel for pixel; no display file.
TEST_F(display, small_images_pixel_by_pixel)
{
    // value makes the samples in the file; shown gives the palette index expected on the screen
    // for the same column and line.
    struct small_case {
        const char* what;
        char type;
        int16_t bits;
        int header;  // header bytes; -1: a row/column header
        std::function<int(int, int)> value;
        std::function<int(int, int)> shown;
    };
    auto hi16 = [](int c, int l) { return 0x1234 + c * 0x100 + l * 0x1000; };
    // 16-bit samples are shown by their high byte. The 16-colour types keep the upper four bits of
    // that: 0xAD becomes 0x0A in 'E'.
    const small_case cases[] = {
        {"8-bit", 'X', 8, 0, pattern, pattern},
        {"header bytes", 'X', 8, 7, pattern, pattern},
        {"row/column header", 'X', 8, -1, pattern, pattern},
        {"16-bit", 'X', 16, 0, hi16, [&](int c, int l) { return (hi16(c, l) >> 8) & 0xFF; }},
        {"16-bit in E", 'E', 16, 0, hi16, [&](int c, int l) { return ((hi16(c, l) >> 8) & 0xFF) >> 4; }},
        {"8-bit in V", 'V', 8, 0, pattern, [](int c, int l) { return pattern(c, l) >> 4; }},
    };
    for (const small_case& c : cases) {
        SCOPED_TRACE(c.what);
        if (display_type != c.type) start(c.type);
        const int lines = 10, samples = 12;
        std::string header;
        if (c.header > 0) header.assign(size_t(c.header), '\x7F');
        // Two little-endian 16-bit numbers, 10 lines and 12 samples. The length is passed because
        // the text holds zero bytes, at which a plain C string would end.
        if (c.header < 0) header = std::string("\x0A\x00\x0C\x00", 4);
        write_file(drives.c / "small.img", raw_image(lines, samples, c.value, c.bits / 8, header));
        // With a row/column header the description starts with size 0, so the sizes checked after
        // the call can have come from the file alone.
        image_label& l = describe("small.img", c.header < 0 ? 0 : lines, c.header < 0 ? 0 : samples, c.bits);
        if (c.header > 0) l.header_bytes = c.header;
        if (c.header < 0) {
            l.row_col_header = 1;
            l.header_bytes = 4;
        }
        // No full view has factor -1, so finding 1 after the call shows that this call drew the
        // image and recorded it.
        last_factor = -1;
        keys({});  // the zoom box gets Esc
        ASSERT_EQ(display_image(0), 1);
        EXPECT_EQ(view.reduction, 1);
        EXPECT_EQ(last_factor, 1);
        EXPECT_EQ(view.view_factor, 1);
        EXPECT_EQ(l.image_lines, lines);
        EXPECT_EQ(l.line_samples, samples);
        const screen_copy s;
        // Mismatches are counted and checked once, so a wrong picture gives one failure and not
        // one for each pixel.
        int wrong = 0;
        for (int y = 0; y < lines; ++y)
            for (int x = 0; x < samples; ++x) wrong += s.at(x, y) != c.shown(x, y);
        EXPECT_EQ(wrong, 0);
        // The first column right of the image must stay black.
        EXPECT_EQ(s.at(samples, 0), 0);
        EXPECT_TRUE(monitor_pixels() == s.px);  // as the card's memory holds them
        EXPECT_FALSE(std::filesystem::exists(drives.c / "small.xmg"));
        // The image file stays open after display_image; TearDown closes it.
        EXPECT_NE(image_fp.fp, nullptr);
    }
}

// Each refusal must come back as -1 from display_image, whether the file, its size, its sample
// width or its header is at fault.
TEST_F(display, images_that_cannot_be_shown)
{
    write_file(drives.c / "img.raw", raw_image(4, 4, pattern));
    // The header says 0 lines of 4 samples. The pixels after it are complete, so the refusal is
    // due to the size.
    write_file(drives.c / "zero.raw", std::string("\x00\x00\x04\x00", 4) + raw_image(4, 4, pattern));
    struct bad_case {
        const char* what;
        const char* file;
        int16_t lines, samples, bits, row_col;
    };
    const bad_case cases[] = {
        {"no file", "none.raw", 4, 4, 8, 0},       {"no size", "img.raw", 0, 4, 8, 0},
        {"negative size", "img.raw", -4, 4, 8, 0}, {"12-bit samples", "img.raw", 4, 4, 12, 0},
        {"header size 0", "zero.raw", 0, 0, 8, 1}, {"short header", "short.raw", 0, 0, 8, 1},
    };
    // One byte cannot hold the four bytes of a row/column header.
    write_file(drives.c / "short.raw", std::string("\x04", 1));
    for (const bad_case& c : cases) {
        image_label& l = describe(c.file, c.lines, c.samples, c.bits);
        l.row_col_header = c.row_col;
        EXPECT_EQ(display_image(0), -1) << c.what;
    }
    // A short image stops at the missing line, and writes no display file.
    write_file(drives.c / "cut.raw", raw_image(960, 1280, pattern).substr(0, 1280 * 500));
    describe("cut.raw", 960, 1280);
    std::FILE* fp = vpc::dos_fopen("cut.raw", "rb");
    ASSERT_NE(fp, nullptr);
    // plot_full_image is called directly here, so its own result is seen: -1 for a failed read,
    // where a drawing stopped by Esc gives -2.
    EXPECT_EQ(plot_full_image(fp, 2, 0), -1);
    vpc::dos_fclose(fp);
    EXPECT_FALSE(std::filesystem::exists(drives.c / "cut.xmg"));
    // Neither an image nor a display file: the program ends.
    EXPECT_FATAL(plot_full_image(nullptr, 2, 0), "In plot_full_image() fp = (null)\n");
}

int big(int c, int l) { return (c + 3 * l) & 0xFF; }

// Pixels of a 640 x 480 full view at reduction 2 that are not value(2x, 2y).
int full_view_wrong(const std::function<int(int, int)>& value)
{
    // The loops below run over fixed 640 x 480 bounds and at() does not check its range, so the
    // caller must have a display type with a screen of that size.
    const screen_copy s;
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) wrong += s.at(x, y) != value(2 * x, 2 * y);
    return wrong;
}

// A reduced image writes its display file, which later showings draw; a
// display file of another size is drawn over and written again.
TEST_F(display, display_files_are_written_and_reused)
{
    // Twice the screen in both directions, which makes the reduction exactly 2 and fills the whole
    // screen.
    write_file(drives.c / "big.img", raw_image(960, 1280, big));
    image_label& l = describe("big.img", 960, 1280);
    keys({});
    ASSERT_EQ(display_image(0), 1);
    EXPECT_EQ(view.reduction, 2);
    // The reduction is noted in the description as well as in the view.
    EXPECT_EQ(l.reduction, 2);
    EXPECT_EQ(last_factor, 2);
    EXPECT_EQ(full_view_wrong(big), 0);
    const std::string file = read_file(drives.c / "big.xmg");
    ASSERT_EQ(file.size(), 4u + 640 * 480);
    // A display file starts with its lines and samples as little-endian 16-bit numbers: 0x01E0 =
    // 480 and 0x0280 = 640. One byte per pixel follows.
    EXPECT_EQ(file.substr(0, 4), std::string("\xE0\x01\x80\x02", 4));
    EXPECT_EQ(uint8_t(file[4 + 5 * 640 + 7]), big(14, 10));

    // The full view on the screen is not drawn again for the zoom box.
    const uint8_t mark[3] = {1, 2, 3};
    write_span(0, 0, 2, 0, mark);
    keys({});
    ASSERT_EQ(display_image(0), 1);
    EXPECT_EQ(screen_copy().at(1, 0), 2);

    // A display file at least as new as its image is drawn in its place;
    // an older one is not: the image is drawn and the file written again.
    const auto nine = [](int, int) { return 9; };
    // The image now holds nothing but 9 while the display file still holds the old pattern, so the
    // screen tells which of the two was drawn.
    write_file(drives.c / "big.img", raw_image(960, 1280, nine));
    const auto image_time = std::filesystem::last_write_time(drives.c / "big.img");
    // Equal times are the edge of the rule: the display file still counts as new enough.
    std::filesystem::last_write_time(drives.c / "big.xmg", image_time);
    // Without this the full view would count as already on the screen and neither file would be
    // drawn.
    last_factor = -1;
    keys({});
    ASSERT_EQ(display_image(0), 1);
    EXPECT_EQ(full_view_wrong(big), 0);
    // Ten seconds is far more than the coarseness of file times, so the display file is plainly
    // the older one.
    std::filesystem::last_write_time(drives.c / "big.xmg", image_time - std::chrono::seconds(10));
    last_factor = -1;
    keys({});
    ASSERT_EQ(display_image(0), 1);
    EXPECT_EQ(full_view_wrong(nine), 0);
    // The whole file is compared, header and pixels, so a partly rewritten file would fail too.
    EXPECT_TRUE(read_file(drives.c / "big.xmg") == std::string("\xE0\x01\x80\x02", 4) + std::string(640 * 480, '\x09'));

    // A display file of another size is not used; the image replaces it.
    write_file(drives.c / "big.xmg", std::string("\x02\x00\x02\x00\x05\x05\x05\x05", 8));
    // This 2 x 2 display file was written after the image, so its time speaks for it and its size
    // is what rules it out. Its pixels are 5, the image's 9.
    last_factor = -1;
    keys({});
    ASSERT_EQ(display_image(0), 1);
    EXPECT_EQ(full_view_wrong([](int, int) { return 9; }), 0);
    EXPECT_EQ(read_file(drives.c / "big.xmg").size(), 4u + 640 * 480);

    // At reduction 1 the full view is always drawn again.
    write_file(drives.c / "small.img", raw_image(10, 10, pattern));
    // At 10 x 10 the image fits the screen as it is, so its reduction is 1.
    describe("small.img", 10, 10);
    last_factor = -1;  // a new description
    keys({});
    ASSERT_EQ(display_image(0), 1);
    // The marks put 2 at column 1, where the image has pattern(1, 0) = 20; reading 20 afterwards
    // proves that the view was drawn again.
    write_span(0, 0, 2, 0, mark);
    keys({});
    ASSERT_EQ(display_image(0), 1);
    EXPECT_EQ(screen_copy().at(1, 0), pattern(1, 0));
}

// A reduced 16-bit image shows the high byte of every second sample.
TEST_F(display, reduced_16_bit_image_shows_high_bytes)
{
    write_file(drives.c / "w.img", raw_image(
                                       960, 1280, [](int c, int l) { return big(c, l) << 8 | (c & 0xFF); }, 2));
    describe("w.img", 960, 1280, 16);
    keys({});
    ASSERT_EQ(display_image(0), 1);
    EXPECT_EQ(full_view_wrong(big), 0);
}

// A display file is never written over a file the program reads, whatever
// its name: the file is told by its identity. Nor is such a file drawn as
// the display file, even when it is laid out as one and newer than the
// image: the image is drawn.
TEST_F(display, display_files_never_replace_a_file_read)
{
    namespace fs = std::filesystem;
    const std::string image = raw_image(960, 1280, big);
    // A 640 x 480 display file of the value 9, newer than the image.
    const auto laid_out = [&] {
        write_file(drives.c / "scene.xmg", std::string("\xE0\x01\x80\x02", 4) + std::string(640 * 480, '\x09'));
        fs::last_write_time(drives.c / "scene.xmg",
                            fs::last_write_time(drives.c / "scene.img") + std::chrono::seconds(10));
    };
    std::string table = "grey\nend\n";
    for (int i = 0; i < 256; ++i)
        table += std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i) + "\n";
    const std::string description = "image_lines = 960\nline_samples = 1280\nimage_pointer = scene.img\n";
    struct input_case {
        const char* what;
        const char* image;  // the image shown
        const char* kept;   // the file in the display file's place
        std::function<void()> arrange;
    };
    const input_case cases[] = {
        {"the image itself", "pic.xmg", "pic.xmg", [] {}},
        {"the image, another case", "pic.XMG", "pic.XMG", [] {}},
        {"a hard link to the image", "scene.img", "scene.xmg",
         [&] { fs::create_hard_link(drives.c / "scene.img", drives.c / "scene.xmg"); }},
        {"a symbolic link to the image", "scene.img", "scene.xmg",
         [&] { fs::create_symlink(drives.c / "scene.img", drives.c / "scene.xmg"); }},
        {"the description", "scene.img", "scene.xmg",
         [&] {
             write_file(drives.c / "scene.xmg", description);
             ASSERT_EQ(read_label_file("scene.xmg", 0), 1);
         }},
        {"the colour table", "scene.img", "scene.xmg",
         [&] {
             write_file(drives.c / "scene.xmg", table);
             std::strcpy(image_labels[0].pal_pointer, "scene.xmg");
         }},
        {"a channel of the set laid out as a display file", "scene.img", "scene.xmg",
         [&] {
             laid_out();
             image_labels[1] = image_labels[0];
             std::strcpy(image_labels[1].image_pointer, "scene.xmg");
             set_size = 2;
         }},
        {"a channel file of the description laid out as a display file", "scene.img", "scene.xmg",
         [&] {
             laid_out();
             channel_input.flag = 1;
             std::strcpy(channel_input.files[2], "scene.xmg");
         }},
    };
    for (const input_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case from the start: a new file may take the identity of one
        // an earlier case read as text.
        reset_search_dirs();
        for (const auto& e : fs::directory_iterator(drives.c)) fs::remove(e.path());
        write_file(drives.c / c.image, image);
        describe(c.image, 960, 1280);
        c.arrange();
        const std::string kept = read_file(drives.c / c.kept);
        last_factor = -1;
        keys({});
        ASSERT_EQ(display_image(0), 1);
        set_size = 0;
        channel_input = channel_input_record{};
        EXPECT_TRUE(read_file(drives.c / c.kept) == kept);
        EXPECT_EQ(full_view_wrong(big), 0);
    }
}

// With the per-type subdirectory at the head of the search list, a display
// file written there under the image's own name would be opened as the
// image the next time: none is written, and the image shows again.
TEST_F(display, display_file_never_shadows_the_image)
{
    // The directory is made before the search list is built, so it is there when build_search_dirs
    // runs.
    std::filesystem::create_directory(drives.c / "xmg");
    build_search_dirs();
    write_file(drives.c / "pic.xmg", raw_image(960, 1280, big));
    describe("pic.xmg", 960, 1280);
    // The first showing could leave a file behind and the second would pick it up. The factor is
    // reset each time so that both really draw.
    for (int shown = 0; shown < 2; ++shown) {
        last_factor = -1;
        keys({});
        ASSERT_EQ(display_image(0), 1);
        EXPECT_EQ(full_view_wrong(big), 0) << shown;
    }
    EXPECT_FALSE(std::filesystem::exists(drives.c / "xmg" / "pic.xmg"));
}

// In the 16-colour types the display file holds the colour table's map: a
// table newer than the file makes the image be drawn and the file written
// again with the new map.
TEST_F(display, display_files_follow_the_colour_table_in_16_colours)
{
    namespace fs = std::filesystem;
    start('V');
    // A grey ramp, either rising or falling, so the two tables give nearly every sample value a
    // different place among the 16 colours.
    auto table = [](bool reversed) {
        std::string t = "table\nend\n";
        for (int i = 0; i < 256; ++i) {
            const std::string v = std::to_string(reversed ? 255 - i : i);
            t += std::to_string(i) + " " + v + " " + v + " " + v + "\n";
        }
        return t;
    };
    // (10 r + 8 g + 2 b) / 319 of a grey v.
    auto shown = [](int v, bool reversed) { return (20 * (reversed ? 255 - v : v)) / 319; };
    write_file(drives.c / "grey.img", raw_image(960, 1280, big));
    write_file(drives.c / "grey.pal", table(false));
    image_label& l = describe("grey.img", 960, 1280);
    std::strcpy(l.pal_pointer, "grey.pal");
    // Builds the complete file expected: the 480 x 640 header, then one byte per pixel holding the
    // mapped colour 0 to 15, not the image's own value.
    auto expected_file = [&](bool reversed) {
        std::string f("\xE0\x01\x80\x02", 4);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) f.push_back(char(shown(big(2 * x, 2 * y), reversed)));
        return f;
    };
    keys({});
    ASSERT_EQ(display_image(0), 1);
    EXPECT_TRUE(read_file(drives.c / "grey.vmg") == expected_file(false));

    // The new content alone is not enough; the times set below decide whether the display file is
    // out of date.
    write_file(drives.c / "grey.pal", table(true));
    // The order becomes image, display file, table, ten seconds apart. The display file is newer
    // than its image, so the table is the one thing that can outdate it.
    const auto now = fs::last_write_time(drives.c / "grey.pal");
    fs::last_write_time(drives.c / "grey.img", now - std::chrono::seconds(20));
    fs::last_write_time(drives.c / "grey.vmg", now - std::chrono::seconds(10));
    last_factor = -1;
    keys({});
    ASSERT_EQ(display_image(0), 1);
    EXPECT_TRUE(read_file(drives.c / "grey.vmg") == expected_file(true));
    const screen_copy s;
    EXPECT_EQ(s.at(5, 7), shown(big(10, 14), true));
}

// f, x, y and the keys go in; the rest is what select_zoom_box must return or leave in its
// arguments. result is the code of the key that ended it.
struct zoom_case {
    const char* what;
    int16_t f, x, y;
    std::vector<key> keys;
    int16_t result, f_out, x_out, y_out, w, h, step;
};

// The zoom box at reduction 2 over a patterned screen.
TEST_F(display, zoom_box_keys)
{
    // The box covers what fills the 640 x 480 screen at factor f. At reduction 2 factor 1 gives
    // 320 x 240, factor 0 doubles samples and gives 160 x 120, and -1 gives 640 / 6 = 106 by 80.
    // Moving right from 300 by 16 twice would reach 332, but 640 - 320 = 320 is the limit; a start
    // at 400 does not fit and goes to 0.
    const zoom_case cases[] = {
        {"Enter", 1, 0, 0, {enter}, 13, 1, 0, 0, 320, 240, 16},
        {"PgDn moves by the step", 1, 0, 0, {pgdn, enter}, 13, 1, 16, 16, 320, 240, 16},
        {"'l' stops at the reduction", 1, 0, 0, {ch('l'), ch('l'), ch('l'), enter}, 13, 2, 0, 0, 640, 480, 16},
        {"factor 0", 0, 0, 0, {ch('x')}, 'x', 0, 0, 0, 160, 120, 16},
        {"factor -1", -1, 0, 0, {ch('S')}, 'S', -1, 0, 0, 106, 80, 16},
        {"'s' lowers", 1, 0, 0, {ch('s'), ch('s'), enter}, 13, -1, 0, 0, 106, 80, 16},
        {"Esc", 1, 0, 0, {right, esc}, 27, 1, 16, 0, 320, 240, 16},
        {"'-' halves the step", 1, 0, 0, {ch('-'), ch('-'), right, enter}, 13, 1, 4, 0, 320, 240, 4},
        {"'+' doubles it", 1, 0, 0, {ch('+'), right, down, enter}, 13, 1, 32, 32, 320, 240, 32},
        {"kept on the screen", 1, 300, 0, {right, right, enter}, 13, 1, 320, 0, 320, 240, 16},
        {"Home stops at 0", 1, 8, 8, {home, enter}, 13, 1, 0, 0, 320, 240, 16},
        {"fitted at the start", 1, 400, 0, {enter}, 13, 1, 0, 0, 320, 240, 16},
        {"a factor too large shrinks", 3, 0, 0, {enter}, 13, 1, 0, 0, 320, 240, 16},
        {"Del ends (its code is 'S')", 1, 0, 0, {{0, 83}}, 83, 1, 0, 0, 320, 240, 16},
        {"other keys wait", 1, 0, 0, {ch('q'), {0, 0x3B}, enter}, 13, 1, 0, 0, 320, 240, 16},
    };
    // No image is shown in this test, so the reduction the box works with is set by hand.
    view.reduction = 2;
    fill_pattern();
    // Taken before the first box is drawn; each case must leave the screen exactly like this, so
    // the box has to put back what it covered.
    const screen_copy before;
    for (const zoom_case& c : cases) {
        SCOPED_TRACE(c.what);
        int16_t x = c.x, y = c.y, w = 0, h = 0, step = 16, f = c.f;
        keys(c.keys);
        EXPECT_EQ(select_zoom_box(&x, &y, &w, &h, &step, &f), c.result);
        EXPECT_EQ(f, c.f_out);
        EXPECT_EQ(x, c.x_out);
        EXPECT_EQ(y, c.y_out);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(step, c.step);
        // An empty queue shows that the box took every key of the case and did not end at an
        // earlier one.
        EXPECT_FALSE(vpc::dev::key_pending());
        EXPECT_TRUE(screen_copy() == before);
    }
}

// Steps by 2 per column and 5 per line, so neighbouring samples differ in both directions.
int zoomed(int c, int l) { return (c * 2 + l * 5) & 0xFF; }

// 's' stops where one sample, repeated, still fits on the screen; the view
// at that factor shows what the view rule reads out.
TEST_F(display, zoom_box_shrinks_to_one_sample_on_the_screen)
{
    // Factor f repeats a sample 2 - f times, so 2 - 480 makes one sample as high as the 480-line
    // screen, and 2 - 200 does the same for 'S'.
    const std::pair<char, int16_t> cases[] = {{'X', 2 - 480}, {'S', 2 - 200}};
    write_file(drives.c / "z8.img", raw_image(100, 120, zoomed));
    for (auto [type, lowest] : cases) {
        SCOPED_TRACE(type);
        start(type);
        view.reduction = 1;
        view.pan_x = view.pan_y = 0;
        EXPECT_EQ(lowest_zoom_factor(), lowest);
        int16_t x = 0, y = 0, w = 0, h = 0, step = 16, f = 1;
        std::string steps;
        // More presses than needed: from factor 1 down to -478 takes 479 of them, and the rest
        // must change nothing.
        for (int k = 0; k < 700; ++k) steps += "key s\n";
        {
            // The keys come from a script as the box polls for them, so 700 need not wait in the
            // BIOS queue. The block ends the script before the drawing below, where keys are
            // looked at too.
            scripted run(steps + "key Enter\n");
            EXPECT_EQ(select_zoom_box(&x, &y, &w, &h, &step, &f), 13);
        }
        EXPECT_EQ(f, lowest);
        describe("z8.img", 100, 120);
        std::FILE* fp = vpc::dos_fopen("z8.img", "rb");
        ASSERT_NE(fp, nullptr);
        // Clears the page so that pixels from before cannot pass for drawn ones.
        clear_page(0, 0);
        keys({});
        EXPECT_EQ(plot_zoom_image(fp, f, 0), 1);
        vpc::dos_fclose(fp);
        EXPECT_GE(view.view_lines, 1);
        const screen_copy s;
        int wrong = 0;
        for (int yy = 0; yy < screen_height; ++yy)
            for (int xx = 0; xx < screen_width; ++xx)
                wrong +=
                    s.at(xx, yy) != zoomed(view_to_image_int(int16_t(xx), 0, f), view_to_image_int(int16_t(yy), 0, f));
        EXPECT_EQ(wrong, 0);
    }
}

// Zoomed drawing pixel by pixel for reductions, pans and factors; the last
// line of a part that starts right of column 0 is read as well.
TEST_F(display, zoomed_views_pixel_by_pixel)
{
    // lines and samples are the size expected for the part drawn.
    struct part_case {
        int16_t bits, reduction, pan_x, pan_y, f, lines, samples;
    };
    // With reduction 1 and pan 10, 20 there are 100 - 20 = 80 lines and 120 - 10 = 110 samples
    // left; factor 2 halves them and factor -1 triples them. Reduction 2 with pan 5, 10 starts at
    // the same sample. Factor -3 would need 500 lines, which the screen cuts to 480.
    const part_case cases[] = {
        {8, 1, 10, 20, 1, 80, 110},   {8, 1, 10, 20, 2, 40, 55},  {8, 1, 10, 20, 0, 160, 220},
        {8, 1, 10, 20, -1, 240, 330}, {8, 2, 5, 10, 1, 80, 110},  {8, 1, 0, 0, 3, 33, 40},
        {16, 1, 10, 20, 0, 160, 220}, {8, 1, 0, 0, -3, 480, 600},
    };
    write_file(drives.c / "z8.img", raw_image(100, 120, zoomed));
    // The low byte is the same everywhere, so a view drawn from it would be one flat colour.
    write_file(drives.c / "z16.img", raw_image(
                                         100, 120, [](int c, int l) { return zoomed(c, l) << 8 | 0x55; }, 2));
    for (const part_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "f " << c.f << " pan " << c.pan_x << " bits " << c.bits);
        const char* name = c.bits == 16 ? "z16.img" : "z8.img";
        describe(name, 100, 120, c.bits);
        view.reduction = c.reduction;
        view.pan_x = c.pan_x;
        view.pan_y = c.pan_y;
        // The part is smaller than the screen, so what the previous case drew beyond it must go
        // first.
        clear_page(0, 0);
        std::FILE* fp = vpc::dos_fopen(name, "rb");
        ASSERT_NE(fp, nullptr);
        keys({});
        EXPECT_EQ(plot_zoom_image(fp, c.f, 0), 1);
        vpc::dos_fclose(fp);
        EXPECT_EQ(last_factor, c.f);
        EXPECT_EQ(view.view_lines, c.lines);
        EXPECT_EQ(view.view_samples, c.samples);
        const screen_copy s;
        int wrong = 0;
        for (int y = 0; y < c.lines; ++y)
            for (int x = 0; x < c.samples; ++x) {
                // The expected sample comes from the function that the view_rule test checks
                // against fixed numbers, which ties the drawing to the read-out.
                const int sx = view_to_image_int(int16_t(x), c.pan_x, c.f);
                const int sy = view_to_image_int(int16_t(y), c.pan_y, c.f);
                wrong += s.at(x, y) != zoomed(sx, sy);
            }
        EXPECT_EQ(wrong, 0);
        if (c.samples < 640) { EXPECT_EQ(s.at(c.samples, 0), 0); }
    }
}

// display_image with a zoom: the keys typed ahead of the drawing reach the
// zoom box; Esc after a zoomed view brings the full view back.
TEST_F(display, zoom_then_full_view_again)
{
    // 500 lines and 700 samples both just exceed the screen, so the reduction is 2 and the full
    // view covers a part of the screen, 350 x 250.
    write_file(drives.c / "scene.img", raw_image(500, 700, zoomed));
    describe("scene.img", 500, 700);
    keys({pgdn, enter});
    ASSERT_EQ(display_image(0), 1);
    EXPECT_EQ(view.reduction, 2);
    EXPECT_EQ(view.view_factor, 1);
    EXPECT_EQ(last_factor, 1);
    EXPECT_EQ(image_fp.factor, 1);
    // The pan counts pixels of the full view, so 16 stands for 32 image samples at reduction 2.
    EXPECT_EQ(view.pan_x, 16);
    EXPECT_EQ(view.pan_y, 16);
    {
        const screen_copy s;
        // 500 - 32 = 468 lines are left below the pan; of the 700 - 32 = 668 samples the screen
        // takes 640.
        EXPECT_EQ(view.view_lines, 500 - 32);
        EXPECT_EQ(view.view_samples, 640);
        int wrong = 0;
        for (int y = 0; y < view.view_lines; ++y)
            for (int x = 0; x < 640; ++x) wrong += s.at(x, y) != zoomed(32 + x, 32 + y);
        EXPECT_EQ(wrong, 0);
    }
    // With the queue empty the zoom box reads Esc, which drops the zoomed view and its pan.
    keys({});
    ASSERT_EQ(display_image(0), 1);
    EXPECT_EQ(view.pan_x, 0);
    EXPECT_EQ(view.pan_y, 0);
    EXPECT_EQ(view.view_factor, 2);
    EXPECT_EQ(last_factor, 2);
    const screen_copy s;
    int wrong = 0;
    // Half of 500 lines and 700 samples: the part of the screen that the full view covers.
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 350; ++x) wrong += s.at(x, y) != zoomed(2 * x, 2 * y);
    EXPECT_EQ(wrong, 0);
}

// Esc during a drawing stops it; the zoom box still follows.
TEST_F(display, esc_stops_a_drawing)
{
    write_file(drives.c / "scene.img", raw_image(960, 1280, big));
    describe("scene.img", 960, 1280);
    std::FILE* fp = vpc::dos_fopen("scene.img", "rb");
    // Esc already waits when the drawing starts, and the drawing itself takes it; -2 tells this
    // from a failed read.
    keys({esc});
    EXPECT_EQ(plot_full_image(fp, 2, 0), -2);
    // A drawing cut short must not leave a partial display file, which a later showing would take
    // for the full view.
    EXPECT_FALSE(std::filesystem::exists(drives.c / "scene.xmg"));
    keys({esc});
    EXPECT_EQ(plot_zoom_image(fp, 1, 0), -2);
    vpc::dos_fclose(fp);
    keys({esc, enter});  // Esc stops the drawing, Enter ends the zoom box
    ASSERT_EQ(display_image(0), 1);
    // Enter was left for the zoom box, whose view at factor 1 was then drawn.
    EXPECT_EQ(last_factor, 1);
    EXPECT_FALSE(vpc::dev::key_pending());
}

// The description is label text read by read_label_file; the four numbers are the extremes in
// degrees that it must lead to.
struct limits_case {
    const char* what;
    const char* description;
    float max_lon, max_lat, min_lon, min_lat;
};

TEST_F(display, view_limits)
{
    // The screen's far edges count as 640 and 480: -105 + 6.4 = -98.6 and 40 - 4.8 = 35.2.
    // Latitude -0.5 * y passes -90 at row 180, so it is held at -90.001 and each longitude is in
    // view. 170 + 0.05 * 640 = 202 passes 180 degrees, which also opens the longitudes to the full
    // range.
    const limits_case cases[] = {
        {"no projection", "image_lines = 5\n", 360, 360, -360, -360},
        {"polynomial",
         "latitude_coef = 2 40 -0.01\nlongitude_coef = 2 -105 0.01\n"
         "y_coef = 2 4000 -100\nx_coef = 2 10500 100\n",
         -98.6f, 40, -105, 35.2f},
        {"south pole on the screen",
         "latitude_coef = 2 0 -0.5\nlongitude_coef = 2 0 0.1\n"
         "y_coef = 2 0 -2\nx_coef = 2 320 0\n",
         360, 0, -360, -90.001f},
        {"across 180 degrees",
         "latitude_coef = 2 10 -0.01\nlongitude_coef = 2 170 0.05\n"
         "y_coef = 2 1000 -100\nx_coef = 2 -3400 20\n",
         360, 10, -360, 5.2f},
        {"other letter", "Projection = Q\n", 0, 0, 0, 0},
    };
    for (const limits_case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(drives.c / "v.lbl", c.description);
        ASSERT_EQ(read_label_file("v.lbl", 0), 1);
        // Each case starts from a fresh view, since a pan or factor left over would move the
        // edges.
        view = view_state{};
        find_view_limits();
        EXPECT_NEAR(view_extent.max_lon, c.max_lon, 1e-3);
        EXPECT_NEAR(view_extent.max_lat, c.max_lat, 1e-3);
        EXPECT_NEAR(view_extent.min_lon, c.min_lon, 1e-3);
        EXPECT_NEAR(view_extent.min_lat, c.min_lat, 1e-3);
    }
    // Mercator: the image origin is the top-left corner.
    write_file(drives.c / "m.lbl", "Projection = m\n40.0\n-105.0\n1.1\n");
    ASSERT_EQ(read_label_file("m.lbl", 0), 1);
    find_view_limits();
    EXPECT_NEAR(view_extent.max_lat, 40.0, 1e-4);
    EXPECT_NEAR(view_extent.min_lon, -105.0, 1e-4);
    // For the far edges just the direction is checked: down the screen is south and to the right
    // is east.
    EXPECT_LT(view_extent.min_lat, 40.0f);
    EXPECT_GT(view_extent.max_lon, -105.0f);
}

}  // namespace
