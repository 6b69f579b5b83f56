// The map display: screen geometry, the view window, line plotting into
// video memory; the command loop driven by keys, the zoom box and stack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "lineedit/command_loop.h"
#include "lineedit/map_display.h"
#include "mapproj/mapproj.h"
#include "screen/driver.h"
#include "screen/pickers.h"
#include "tests/lineedit/editor_fixture.h"
#include "tests/lineedit/line_fixture.h"

using namespace editor_fixture;
using namespace line_fixture;

namespace {

struct map_display : scratch {
    void SetUp() override
    {
        scratch::SetUp();
        ec.projection = 'm';
        ec.pixsize = 10.0f;
        ec.clat = 40.0f;
        ec.clon = -115.0f;
        std::snprintf(list_lines[0], list_width, "coast");
        std::snprintf(list_lines[1], list_width, "border");
        line_name_count = 2;
        edited_line = 0;
        write(dir / "coast", make(coast_segments()));
        write(dir / "border", make({{1, {{35.0f, -125.0f}, {45.0f, -115.0f}}}}));
        ASSERT_EQ(open_work_files(), 0);
    }

    // Two short segments in the start view and one far outside it.
    static std::vector<seg> coast_segments()
    {
        return {{101, {{38.0f, -118.0f}, {42.0f, -112.0f}}},
                {202, {{41.0f, -116.0f}, {41.0f, -114.0f}, {40.5f, -114.0f}}},
                {303, {{-60.0f, 100.0f}, {-61.0f, 101.0f}}}};
    }

    static void pixel_of(double lat, double lon, int16_t& x, int16_t& y)
    {
        double px, py;
        cc_ll2xy(&px, &py, lat, lon);
        x = to_pixel(px);
        y = to_pixel(py);
    }
};

}  // namespace

TEST_F(map_display, geometry_of_each_display_letter)
{
    struct {
        vpc::dev::board board;
        char letter;
        char final_letter;
        int16_t width, height, divisor;
    } cases[] = {
        {vpc::dev::board::et4000, 'X', 'X', 640, 432, 2}, {vpc::dev::board::et4000, 'V', 'V', 640, 432, 2},
        {vpc::dev::board::et4000, 'S', 'S', 320, 168, 3}, {vpc::dev::board::et4000, 'E', 'E', 640, 302, 2},
        {vpc::dev::board::vga, 'X', 'V', 640, 432, 2},
    };
    for (const auto& c : cases) {
        vpc::dev::video_reset(c.board);
        display_mode = c.letter;
        boot_display();
        EXPECT_EQ(display_mode, c.final_letter) << c.letter;
        EXPECT_EQ(screen_width, c.width) << c.letter;
        EXPECT_EQ(screen_height, c.height) << c.letter;
        EXPECT_EQ(menu_divisor, c.divisor) << c.letter;
        EXPECT_EQ(full_height - screen_height, 96 / c.divisor);
    }
}

TEST_F(map_display, palette_loads_the_builtin_colours)
{
    display_mode = 'X';
    boot_display();
    set_palette('v');
    EXPECT_EQ(palette_buffer.colour[13].red, 96);
    EXPECT_EQ(palette_buffer.colour[15].blue, 75);
    EXPECT_EQ(palette_buffer.colour[16].red, 0);
    fill_box(0, 13, nullptr, 0, 0, 4, 4);
    vpc::dev::screen_image img;
    vpc::dev::video_render(img);
    ASSERT_EQ(img.width, 640);
    EXPECT_NEAR(img.rgb[0], 96, 4);
    EXPECT_NEAR(img.rgb[1], 28, 4);
}

// The first plot draws the segments in view in colour 7, marks their states
// and leaves the far one undrawn; the background line is colour 1.
TEST_F(map_display, plot_into_video_memory)
{
    boot_display();
    background_lines[0] = 1;
    background_count = 1;
    ASSERT_EQ(plot_map(10.0, 40.0, -115.0, 1), 1);
    EXPECT_EQ(segment_count, 3);
    EXPECT_EQ(segment_state[0], state_in_view);
    EXPECT_EQ(segment_state[1], state_in_view);
    EXPECT_EQ(segment_state[2], state_outside);
    EXPECT_EQ(segment_state[3], state_end_marker);

    int16_t x, y;
    pixel_of(41.0, -116.0, x, y);
    EXPECT_EQ(read_pixel(0, x, y), colour_edited);
    pixel_of(35.0, -125.0, x, y);
    EXPECT_EQ(read_pixel(0, x, y), colour_background_line);
    EXPECT_EQ(read_pixel(0, 2, 2), colour_map);
    // The midpoint of a drawn edge is on the line.
    pixel_of(41.0, -115.0, x, y);
    EXPECT_EQ(read_pixel(0, x, y), colour_edited);

    // Mode 2: a deleted segment is left out, a shift moves the rest.
    fill_box(0, colour_map, nullptr, 0, 0, screen_width, screen_height);
    segment_state[1] = state_deleted;
    shift_count = 1;
    shift_dlat = 1.0;
    EXPECT_EQ(plot_line(colour_edited, "coast", 2), 1);
    pixel_of(41.0, -116.0, x, y);
    EXPECT_EQ(read_pixel(0, x, y), colour_map);
    pixel_of(39.0, -118.0, x, y);
    EXPECT_EQ(read_pixel(0, x, y), colour_edited);
    pixel_of(38.0, -118.0, x, y);
    EXPECT_EQ(read_pixel(0, x, y), colour_map);

    // A changed segment is drawn from its temp record.
    shift_count = 0;
    working_segment& b = segment_buffer;
    b.npts = 2;
    b.points[0] = {39.0f, -110.0f};
    b.points[1] = {39.5f, -110.0f};
    b.box[0] = b.box[1] = -110.0f;
    b.box[2] = 39.0f;
    b.box[3] = 39.5f;
    b.attribute = 7;
    const int16_t rec = append_temp_record(b);
    ASSERT_EQ(rec, 0);
    ASSERT_EQ(add_segment(rec), 3);
    EXPECT_EQ(plot_line(colour_picked, "coast", 2), 2);
    pixel_of(39.0, -110.0, x, y);
    EXPECT_EQ(read_pixel(0, x, y), colour_picked);
}

TEST_F(map_display, esc_stops_plotting_and_missing_files_are_skipped)
{
    boot_display();
    background_lines[0] = 1;
    background_count = 1;
    type("q\x1b");
    EXPECT_EQ(plot_map(10.0, 40.0, -115.0, 1), -2);
    EXPECT_EQ(segment_count, 3);  // fixed from the .bin although the line was not drawn
    type("\x1b");
    EXPECT_EQ(plot_map(10.0, 40.0, -115.0, 2), -1);
    EXPECT_EQ(plot_line(1, "missing", 0), -1);
    std::snprintf(list_lines[1], list_width, "missing");
    EXPECT_EQ(plot_map(10.0, 40.0, -115.0, 2), 1);
}

TEST_F(map_display, view_window_edges_and_poles)
{
    boot_display();
    set_view(10.0, 40.0, -115.0);
    EXPECT_LT(view_min_lon, -115.0f);
    EXPECT_GT(view_max_lon, -115.0f);
    EXPECT_LT(view_min_lat, 40.0f);
    EXPECT_GT(view_max_lat, 40.0f);
    // A box touching the window on an edge is in view.
    const float touching[4] = {view_max_lon, view_max_lon + 1.0f, view_min_lat, view_max_lat};
    EXPECT_FALSE(box_outside_view(touching));
    const float beyond[4] = {view_max_lon + 0.001f, view_max_lon + 1.0f, view_min_lat, view_max_lat};
    EXPECT_TRUE(box_outside_view(beyond));

    ec.projection = 's';
    set_view(20.0, 90.0, 0.0);
    EXPECT_FLOAT_EQ(view_max_lat, 90.001f);
    EXPECT_FLOAT_EQ(view_min_lon, -360.0f);
    EXPECT_FLOAT_EQ(view_max_lon, 360.0f);
}

// Far-off projected points neither wrap in 16 bits nor walk forever.
TEST_F(map_display, far_points_are_clipped)
{
    boot_display();
    EXPECT_EQ(to_pixel(1e12), 32767);
    EXPECT_EQ(to_pixel(-1e12), -32768);
    EXPECT_EQ(to_pixel(std::nan("")), -32768);
    EXPECT_EQ(to_pixel(-3.7), -3);
    plot_edge(-1e9, 100.0, 1e9, 100.0, colour_cut);
    EXPECT_EQ(read_pixel(0, 0, 100), colour_cut);
    EXPECT_EQ(read_pixel(0, 639, 100), colour_cut);
    EXPECT_EQ(read_pixel(0, 320, 101), 0);
}

// A segment drawn by the pen in runs is the picture of a pixel at each point
// and a clipped edge from the one before: over blocks wholly near the screen,
// near but off it, with far-off and unprojectable points, in both modes.
TEST_F(map_display, segments_draw_as_pixels_and_edges)
{
    for (char mode : {'X', 'V'}) {
        SCOPED_TRACE(mode);
        display_mode = mode;
        boot_display();
        set_view(1.0, 40.0, -115.0);
        working_segment& b = segment_buffer;
        b.npts = 900;
        uint32_t seed = 99;
        float lat = 40.0f, lon = -115.0f;
        for (int k = 0; k < b.npts; ++k) {
            seed = seed * 1103515245u + 12345u;
            lat += float(int((seed >> 8) % 41u) - 20) * 0.002f;
            lon += float(int((seed >> 20) % 41u) - 20) * 0.002f;
            b.points[k] = {lat, lon};
            if (k >= 300 && k < 320) b.points[k].lon = lon + (k % 3 == 0 ? 100.0f : 2.5f);  // far off, near but off
            if (k == 400 || k == 401) b.points[k].lat = std::nanf("");
            if (k >= 600 && k < 700) b.points[k].lat = lat + 1.9f;  // near, above the screen
        }
        fill_box(0, 0, nullptr, 0, 0, screen_width, screen_height);
        vpc::dev::screen_image blank, plain, penned;
        vpc::dev::video_render(blank);
        double px = 0, py = 0;
        int far = 0, off = 0;
        for (int k = 0; k < b.npts; ++k) {
            double x, y;
            cc_ll2xy(&x, &y, b.points[k].lat, b.points[k].lon);
            far += std::fabs(x) > 8192.0;
            off += std::fabs(x) < 8192.0 && std::fabs(y) < 8192.0 && plot_pixel(0, to_pixel(x), to_pixel(y), 1) < 0;
            plot_pixel(0, to_pixel(x), to_pixel(y), colour_picked);
            if (k > 0) plot_edge(px, py, x, y, colour_picked);
            px = x;
            py = y;
        }
        EXPECT_GT(far, 0);
        EXPECT_GT(off, 50);
        vpc::dev::video_render(plain);
        fill_box(0, 0, nullptr, 0, 0, screen_width, screen_height);
        draw_segment(b, colour_picked, colour_picked);
        vpc::dev::video_render(penned);
        EXPECT_TRUE(plain.rgb == penned.rgb);
        EXPECT_FALSE(plain.rgb == blank.rgb);
    }
}

TEST_F(map_display, plot_segment_loads_and_draws)
{
    boot_display();
    ASSERT_EQ(plot_map(10.0, 40.0, -115.0, 1), 1);
    working_segment& b = segment_buffer;
    // Segment 1 of the .bin: offset 2 + (2 + 16 + 16).
    ASSERT_EQ(plot_segment(b, colour_picked, colour_marker, "coast", 36, 1), 1);
    EXPECT_EQ(b.npts, 3);
    EXPECT_EQ(b.attribute, 202);
    int16_t x, y;
    pixel_of(41.0, -116.0, x, y);
    EXPECT_EQ(read_pixel(0, x, y), colour_marker);
    draw_segment(b, colour_map, colour_map);
    EXPECT_EQ(read_pixel(0, x, y), colour_map);
    fs::remove(dir / "coast.atr");
    ASSERT_EQ(plot_segment(b, colour_picked, colour_marker, "coast", 36, 1), 1);
    EXPECT_EQ(b.attribute, 9999);
    EXPECT_EQ(plot_segment(b, colour_picked, colour_marker, "coast", 99999, 1), -1);
    EXPECT_EQ(plot_segment(b, colour_picked, colour_marker, "nothing", 36, 1), -1);
}

TEST_F(map_display, legends_and_prompt_field)
{
    boot_display();
    set_palette('v');
    show_menu(1);
    const int16_t top = menu_top(), band = menu_band();
    EXPECT_EQ(top, 432);
    EXPECT_EQ(band, 16);
    EXPECT_EQ(read_pixel(0, 639, 479), 0);  // off the map bound: read as 0
    screen_height = full_height;
    EXPECT_EQ(read_pixel(0, 639, top + 1), colour_background_line);
    screen_height = int16_t(full_height - 48);
    show_prompt("choose option", colour_prompt_field, colour_text);
    screen_height = full_height;
    EXPECT_EQ(read_pixel(0, 1, top + 2 * band + 1), colour_prompt_field);
    EXPECT_EQ(read_pixel(0, 15 * 13 / 2 + 4, top + 2 * band + 1), colour_prompt_field);
    EXPECT_EQ(read_pixel(0, 15 * 13 / 2 + 6, top + 2 * band + 1), colour_background_line);
    screen_height = int16_t(full_height - 48);
    clear_prompt("choose option", colour_prompt_field, colour_text);
    screen_height = full_height;
    EXPECT_EQ(read_pixel(0, 1, top + 2 * band + 1), colour_background_line);
    screen_height = int16_t(full_height - 48);
    EXPECT_EQ(screen_height, 432);

    cursor_readout = 0;
    EXPECT_STREQ(menu_line(6, 2), "                (c)ursor ON to get lat/lon of point");
    cursor_readout = 1;
    EXPECT_STREQ(menu_line(6, 2), "                (c)ursor OFF for faster editing");
    cursor_readout = 0;
    EXPECT_STREQ(menu_line(4, 1), "ZOOM:  Move Box With Arrow Keys   <Enter> to plot  <Esc> to exit");
}

// The command loop: zoom in and out, Esc in the zoom box, 'l' and 'r' at
// depth 0, arrow keys that are no commands, and 'x' back to text mode.
TEST_F(map_display, command_loop_zoom_stack)
{
    script(
        "key r\nkey l\n"                 // nothing at depth 0
        "key z\nkey Enter\n"             // depth 1
        "key z\nkey Right\nkey Enter\n"  // depth 2, moved east
        "key z\nkey Esc\n"               // kept at depth 2
        "key Down\n"                     // the scan code of Down is 'P': no prune
        "key l\nkey x\n");               // depth 1
    edit_map();
    EXPECT_EQ(zoom_depth, 1);
    EXPECT_FLOAT_EQ(zoom_stack[1].pixsize, 5.0f);
    EXPECT_NEAR(zoom_stack[1].clat, 40.0, 0.2);
    EXPECT_NEAR(zoom_stack[1].clon, -115.0, 0.2);
    EXPECT_FLOAT_EQ(zoom_stack[2].pixsize, 2.5f);
    EXPECT_GT(zoom_stack[2].clon, zoom_stack[1].clon);
    EXPECT_FLOAT_EQ(view_pixsize, 5.0f);
    vpc::regs r;
    r.ax = 0x0F00;
    vpc::int86(0x10, r);
    EXPECT_EQ(r.al(), 3);
}

TEST_F(map_display, zoom_stops_at_one_hundred_views)
{
    std::string steps;
    for (int i = 0; i < 101; ++i) steps += "key z\nkey Enter\n";
    script(steps + "key x\n");
    edit_map();
    EXPECT_EQ(zoom_depth, 99);
    EXPECT_FLOAT_EQ(zoom_stack[99].pixsize, float(10.0 / std::pow(2.0, 99)));
}

TEST_F(map_display, zoom_box_size_and_step_keys)
{
    boot_display();
    set_palette('v');
    view_pixsize = 10.0f;
    view_clat = 40.0f;
    view_clon = -115.0f;
    set_view(10.0, 40.0, -115.0);
    const uint8_t before = read_pixel(0, 100, 100);
    float pix = 10.0f, lat = 0, lon = 0;
    type("-----\x1b");
    EXPECT_EQ(zoom_box(0, 0, screen_width, screen_height, &pix, &lat, &lon), 27);
    EXPECT_EQ(zoom_step_last, 1);
    EXPECT_NEAR(zoom_factor_last, 1.0905, 1e-4);
    EXPECT_FLOAT_EQ(pix, 5.0f);
    EXPECT_NEAR(lat, 40.0, 0.1);
    EXPECT_EQ(read_pixel(0, 100, 100), before);  // the box is gone

    pix = 10.0f;
    type("ll+h");
    extended(scan_f1);
    type("sS");
    EXPECT_EQ(zoom_box(0, 0, screen_width, screen_height, &pix, &lat, &lon), 'S');
    EXPECT_FLOAT_EQ(pix, 5.0f * 1.1892070770263672f);
    EXPECT_FLOAT_EQ(ec.pixsize, pix);
    EXPECT_EQ(zoom_step_last, 32);

    // The corners of a view of half the pixel size lie inside the current one.
    int16_t xs[4], ys[4];
    zoom_box_corners(0, 0, 640, 432, 10.0, 40.0, -115.0, 5.0, 40.0, -115.0, xs, ys);
    EXPECT_NEAR(xs[0], 160, 2);
    EXPECT_NEAR(ys[0], 108, 2);
    EXPECT_NEAR(xs[2], 479, 2);
    EXPECT_NEAR(ys[2], 323, 2);
}

TEST_F(map_display, location_readout)
{
    script("key L\nkey Up\nkey Esc\nkey x\n");
    edit_map();
    EXPECT_EQ(cursor_x, 320);
    EXPECT_EQ(cursor_y, 216 - 16);
}
