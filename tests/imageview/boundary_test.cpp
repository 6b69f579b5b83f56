// Boundary overlay: line files drawn over the view through a Mercator
// description, culled by their index boxes and chosen by scale band.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imageview/boundary.h"
#include "imageview/label_tarnu.h"
#include "imageview/readout.h"
#include "view_fixture.h"

namespace {

using namespace view_test;
using imageview_test::write_file;

struct point {
    float lat, lon;
};
struct segment {
    std::vector<point> pts;
    float box[4];  // min lon, max lon, min lat, max lat
};

void put16(std::string& s, int v)
{
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}
void put32(std::string& s, int32_t v)
{
    for (int i = 0; i < 4; ++i) s.push_back(char((uint32_t(v) >> (8 * i)) & 0xFF));
}
void putf(std::string& s, float f)
{
    int32_t v;
    std::memcpy(&v, &f, 4);
    put32(s, v);
}

// Writes <name>.bin and <name>.hdr on C: (hdr_count: the count the index
// claims; -1 for the true count).
void write_line_file(const imageview_test::fs::path& dir, const std::string& name, const std::vector<segment>& segs,
                     int hdr_count = -1)
{
    std::string bin, hdr;
    put16(bin, int(segs.size()));
    put16(hdr, hdr_count < 0 ? int(segs.size()) : hdr_count);
    for (const segment& g : segs) {
        put32(hdr, int32_t(bin.size()));
        for (float b : g.box) putf(hdr, b);
        put16(bin, int(g.pts.size()));
        for (float b : g.box) putf(bin, b);
        for (point p : g.pts) {
            putf(bin, p.lat);
            putf(bin, p.lon);
        }
    }
    write_file(dir / (name + ".bin"), bin);
    write_file(dir / (name + ".hdr"), hdr);
}

segment seg(std::vector<point> pts)
{
    segment g{pts, {1e9f, -1e9f, 1e9f, -1e9f}};
    for (point p : pts) {
        g.box[0] = std::min(g.box[0], p.lon);
        g.box[1] = std::max(g.box[1], p.lon);
        g.box[2] = std::min(g.box[2], p.lat);
        g.box[3] = std::max(g.box[3], p.lat);
    }
    return g;
}

class boundary : public view_fixture {
protected:
    void SetUp() override
    {
        view_fixture::SetUp();
        // A Mercator description of 10 km pixels whose first pixel lies at
        // 10 N, 0 E; the full view at reduction 1.
        projection_code = 'm';
        map_origin.pixel_size = 10;
        ASSERT_TRUE(full_label_mode().mercator(10.0, 0.0, 10.0, map_origin.X0, map_origin.Y0));
        last_factor = 1;
        view_extent = view_limits{};
        view_extent.min_lon = 0;
        view_extent.max_lon = 50;
        view_extent.min_lat = -30;
        view_extent.max_lat = 10;
        mouse_found = 0;
        clear_page(0, 0);
    }
    // The view position of a point.
    static std::pair<int, int> at(double lat, double lon)
    {
        double x = 0, y = 0;
        ll_to_screen(&x, &y, lat, lon);
        return {int(x), int(y)};
    }
    void add_set(const char* name, std::vector<vector_file_entry> entries)
    {
        const int16_t i = vector_set_table.vector_set_count++;
        std::strcpy(vector_set_table.set_name[i], name);
        vector_set_table.entry_count[i] = int16_t(entries.size());
        for (size_t j = 0; j < entries.size(); ++j) vector_set_table.entries[i][j] = entries[j];
    }
    static vector_file_entry entry(const char* name, float upper, float lower, int16_t colour)
    {
        vector_file_entry e;
        std::strcpy(e.name, name);
        e.upper = upper;
        e.lower = lower;
        e.colour = colour;
        return e;
    }
    static int count_colour(const screen_copy& s, uint8_t c)
    {
        int n = 0;
        for (uint8_t v : s.px) n += v == c;
        return n;
    }
};

TEST_F(boundary, view_scale)
{
    struct scale_case {
        double pixel_size;
        int16_t factor, last;
        float scale;
    };
    const scale_case cases[] = {
        {1000, 2, 2, 2.0f},    // Albers metres: km per view pixel
        {1, 2, 2, 0.002f},     // Mercator kilometres
        {1000, 0, 0, 0.0f},    // twice as large: -0.0, compared as 0
        {1000, -1, -1, 1.0f},  // three times: the sign turned back
    };
    for (const scale_case& c : cases) {
        map_origin.pixel_size = c.pixel_size;
        view.view_factor = c.factor;
        last_factor = c.last;
        EXPECT_FLOAT_EQ(vector_view_scale(), c.scale) << c.pixel_size << " " << c.factor;
        EXPECT_TRUE(vector_view_scale() >= 0.0f && vector_view_scale() < 2.0f + 1e-6f);
    }
}

TEST_F(boundary, lines_drawn_clipped_and_culled)
{
    write_line_file(drives.c, "coast",
                    {
                        seg({{5, 10}, {5, 20}}),            // on the screen
                        seg({{3, 30}}),                     // one point: nothing
                        seg({{2, -10}, {2, 5}}),            // from off the screen onto it
                        seg({{8, -10}, {8, 100}}),          // both ends off: not drawn
                        seg({{-5, -3}, {-5, 0}, {-8, 0}}),  // box touches the view's west edge
                    });
    // A segment whose index box lies outside the view is not read, whatever
    // its points.
    segment hidden = seg({{-2, 10}, {-2, 20}});
    hidden.box[0] = 60;
    hidden.box[1] = 70;
    write_line_file(drives.c, "hidden", {hidden});
    add_set("coast", {entry("coast", 1, 0, 7), entry("hidden", 1, 0, 9), entry("missing", 1, 0, 11)});
    map_origin.pixel_size = 10;  // scale 0.01
    keys({enter});               // then Esc in the menu: the queue has run dry
    EXPECT_EQ(vector_overlay_plot(), 1);
    const screen_copy s;

    auto [x0, y0] = at(5, 10);
    auto [x1, y1] = at(5, 20);
    ASSERT_EQ(y0, y1);
    ASSERT_GT(x1 - x0, 50);
    for (int x = x0; x <= x1; ++x) EXPECT_EQ(s.at(x, y0), 7) << x;
    EXPECT_EQ(s.at(x0 - 1, y0), 0);
    EXPECT_EQ(s.at(x1 + 1, y0), 0);

    auto [cx, cy] = at(2, 5);
    EXPECT_LT(at(2, -10).first, 0);
    for (int x = 0; x <= cx; ++x) EXPECT_EQ(s.at(x, cy), 7) << x;
    EXPECT_EQ(s.at(cx + 1, cy), 0);

    auto [ox, oy] = at(8, 0);
    EXPECT_GE(at(8, 100).first, screen_width);
    for (int x = 0; x < screen_width; ++x) ASSERT_EQ(s.at(x, oy), 0) << x;
    (void)ox;

    auto [ex, ey] = at(-8, 0);
    EXPECT_EQ(ex, 0);
    EXPECT_EQ(s.at(0, ey), 7);
    EXPECT_EQ(s.at(0, at(-5, 0).second), 7);

    auto [hx, hy] = at(-2, 15);
    EXPECT_EQ(s.at(hx, hy), 0);
    EXPECT_EQ(count_colour(s, 9), 0);

    // Exactly the pixels of the three drawn segments.
    const int horizontal = (x1 - x0 + 1) + (cx + 1);
    const int vertical = at(-8, 0).second - at(-5, 0).second + 1;
    EXPECT_EQ(count_colour(s, 7), horizontal + vertical);
}

TEST_F(boundary, scale_band_esc_and_other_keys)
{
    write_line_file(drives.c, "a", {seg({{5, 10}, {5, 20}}), seg({{0, 10}, {0, 20}})});
    write_line_file(drives.c, "b", {seg({{-5, 10}, {-5, 20}})});
    map_origin.pixel_size = 1000;
    view.view_factor = 2;
    last_factor = 2;  // scale 2.0
    // The view itself is drawn at factor 2 here; positions follow it.
    add_set("first", {entry("a", 5, 2, 7), entry("b", 2, 0, 9)});
    add_set("second", {entry("b", 3, 2, 12)});

    // "exit vector plot" at once draws nothing.
    keys({esc});
    EXPECT_EQ(vector_overlay_plot(), 1);
    EXPECT_EQ(count_colour(screen_copy(), 7), 0);

    // A key other than Esc during the drawing is dropped; the second set is
    // then chosen from the menu, which starts on the last choice.
    {
        scripted run("key Enter\nkey q ahead\nkey Down\nkey Enter\nkey Esc\n");
        EXPECT_EQ(vector_overlay_plot(), 1);
        EXPECT_TRUE(run.used_up());
    }
    screen_copy s;
    EXPECT_EQ(s.at(at(5, 15).first, at(5, 15).second), 7);
    EXPECT_EQ(s.at(at(0, 15).first, at(0, 15).second), 7);
    EXPECT_EQ(count_colour(s, 9), 0);
    EXPECT_EQ(s.at(at(-5, 15).first, at(-5, 15).second), 12);

    // Esc after the first segment ends the command.
    clear_page(0, 0);
    keys({enter, esc});
    EXPECT_EQ(vector_overlay_plot(), -2);
    s = screen_copy();
    EXPECT_EQ(s.at(at(5, 15).first, at(5, 15).second), 7);
    EXPECT_EQ(s.at(at(0, 15).first, at(0, 15).second), 0);
}

TEST_F(boundary, lying_counts_and_far_points)
{
    // The index claims more segments than it holds, and a point lies far
    // beyond 16-bit positions: the line still crosses the screen exactly.
    write_line_file(drives.c, "far", {seg({{5, 10}, {5, 100000}}), seg({{-20, 10}, {-20, 20}})}, 30000);
    map_origin.pixel_size = 10;
    view_extent.max_lon = 200000;
    add_set("far", {entry("far", 1, 0, 7)});
    keys({enter});
    EXPECT_EQ(vector_overlay_plot(), 1);
    const screen_copy s;
    auto [x0, y0] = at(5, 10);
    for (int x = x0; x < screen_width; ++x) ASSERT_EQ(s.at(x, y0), 7) << x;
    auto [bx, by] = at(-20, 15);
    EXPECT_EQ(s.at(bx, by), 7);
}

}  // namespace
