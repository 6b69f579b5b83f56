// Prune by box, shift onto a reference line, and the screen dump files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "lineedit/prune.h"
#include "lineedit/segments.h"
#include "tests/lineedit/segment_fixture.h"

using namespace segment_fixture;

namespace {

// Checks deleting segments by a longitude and latitude rectangle, shifting the line from one
// picked point to another, and dumping the screen to numbered files. Each test starts from
// lay_default(), then calls the function directly or feeds it keys through script(). Outcomes are
// read from return values, from shared editor state such as segment_state and change_count, or
// from the files in dir.
struct prune : editing_screen {
    // The box of a default segment from its points.
    static void box_of(const pixel_points& pts, float box[4])
    {
        std::vector<line_point> p;
        for (auto [x, y] : pts) p.push_back(at(x, y));
        segment_bounds(p.data(), int16_t(p.size()), box);
    }
};

TEST_F(prune, segments_wholly_inside_the_rectangle_are_deleted)
{
    lay_default();
    float b1[4];
    box_of({{400, 300}, {450, 300}}, b1);
    // The rows below run in order on one dataset: the second deletes segment 1, so the third finds
    // nothing and the last counts five of the six.
    const float tiny = 1e-4f;
    struct row {
        const char* what;
        double west, east, south, north;
        int deleted;
        std::vector<int> gone;  // segments deleted by this row
    } rows[] = {
        {"the segment pokes out", b1[0] + tiny, b1[1], b1[2], b1[3], 0, {}},
        {"edges touching the box", b1[0], b1[1], b1[2], b1[3], 1, {1}},
        {"the same again: already deleted", b1[0], b1[1], b1[2], b1[3], 0, {}},
        {"empty map", 50.0, 60.0, 50.0, 60.0, 0, {}},
        {"everything", -400.0, 400.0, -100.0, 100.0, 5, {0, 2, 3, 4, 5}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const int16_t changes = change_count;
        // Copied before the call so that the check below can tell a segment deleted by this row
        // from one deleted earlier.
        std::vector<int16_t> states(segment_state, segment_state + segment_count);
        EXPECT_EQ(prune_inside(r.west, r.east, r.south, r.north), r.deleted);
        EXPECT_EQ(change_count, changes + r.deleted);
        for (int g : r.gone) {
            EXPECT_EQ(states[size_t(g)] != state_deleted && segment_state[g] == state_deleted, true) << g;
        }
    }
}

TEST_F(prune, a_segment_with_a_record_is_judged_by_its_record)
{
    lay_default();
    // Segment 1 saved with a point moved far up: its .hdr box no longer holds it.
    working_segment& w = segment_buffer;
    // Segment 1 starts at byte 100 of the .bin: 2 bytes of segment count, then segment 0 with 18
    // bytes of point count and box and ten points of 8 bytes.
    ASSERT_EQ(plot_segment(w, 5, 4, "coast", 2 + 18 + 80, 1), 1);
    w.points[1] = at(450, 20);
    segment_bounds(w.points, w.npts, w.box);
    const int16_t r = append_temp_record(w);
    ASSERT_GE(r, 0);
    // With the record number as its state, the segment is represented by the temp record, so the
    // old box finds nothing and the record's own box finds it.
    segment_state[1] = r;
    float b1[4];
    box_of({{400, 300}, {450, 300}}, b1);
    EXPECT_EQ(prune_inside(b1[0], b1[1], b1[2], b1[3]), 0);
    EXPECT_EQ(prune_inside(w.box[0], w.box[1], w.box[2], w.box[3]), 1);
    EXPECT_EQ(segment_state[1], state_deleted);

    // An added segment (past the .hdr count) is pruned by its record too.
    w.npts = 1;
    // One point gives a box of no width or height, which still counts as inside a rectangle equal
    // to it.
    w.points[0] = at(300, 350);
    segment_bounds(w.points, 1, w.box);
    ASSERT_GE(save_new_segment(w), 0);
    EXPECT_EQ(prune_inside(w.box[0], w.box[1], w.box[2], w.box[3]), 1);
    EXPECT_EQ(segment_state[6], state_deleted);

    std::remove((dir / "coast.hdr").c_str());
    EXPECT_EQ(prune_inside(-400, 400, -100, 100), -1);
}

TEST_F(prune, prune_box_by_keys)
{
    lay_default();
    // The starting box spans x 390 to 460 and y 290 to 310, around the segment's points at x 400
    // and 450 on row 300, so Enter alone deletes it.
    int16_t x = 390, y = 290, w = 70, h = 20, step = 16;
    script("key Enter\n");
    EXPECT_EQ(prune_lines(&x, &y, &w, &h, &step), 1);
    EXPECT_EQ(segment_state[1], state_deleted);
    EXPECT_EQ(x, 390);
    EXPECT_EQ(w, 70);
}

TEST_F(prune, shift_from_a_point_to_where_it_belongs)
{
    lay_default();
    // The points are 16 pixels apart, the distance one press of the right arrow moves the cursor.
    const line_point a = at(100, 100), b = at(116, 100);
    struct row {
        const char* what;
        std::string keys;
        int result;
        double dlat, dlon;
    } rows[] = {
        {"one step right", "key Enter\n" + rights(1) + "key Enter\n", 1, 0.0, double(b.lon) - double(a.lon)},
        {"a point to itself", "key Enter\nkey Enter\n", 1, 0.0, 0.0},
        {"Esc at the first point", "key Esc\n", -1, 9.0, 9.0},
        {"Esc at the second point", "key Enter\nkey Esc\n", -1, 9.0, 9.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        shift_count = 0;
        change_count = 0;
        // 9.0 marks an untouched shift: Esc at either point must leave it, while picking the same
        // point twice stores zeros and still counts as a shift and a change.
        shift_dlat = shift_dlon = 9.0;
        int16_t x = 100, y = 100;
        script(r.keys);
        EXPECT_EQ(shift_map(&x, &y), r.result);
        EXPECT_EQ(shift_count, r.result == 1 ? 1 : 0);
        EXPECT_EQ(change_count, r.result == 1 ? 1 : 0);
        EXPECT_NEAR(shift_dlat, r.dlat, 1e-4);
        EXPECT_NEAR(shift_dlon, r.dlon, 1e-4);
    }
}

struct screen_dump : prune {
    std::string file(const std::string& name) { return line_fixture::load(dir / name); }
    bool exists(const std::string& name) { return std::filesystem::exists(dir / name); }
};

TEST_F(screen_dump, description_image_and_colour_table)
{
    lay_default();
    show_menu(1);
    const int16_t map_rows = screen_height;
    ASSERT_EQ(save_screen_image("choose option"), 0);
    EXPECT_EQ(screen_height, map_rows);

    std::string pal;
    const int rgb[16][3] = {{0, 0, 0},       {46, 46, 46},  {128, 128, 128}, {191, 191, 191},
                            {255, 255, 255}, {255, 0, 0},   {255, 128, 0},   {191, 191, 0},
                            {0, 255, 0},     {0, 191, 191}, {40, 40, 255},   {128, 0, 255},
                            {191, 0, 191},   {96, 28, 14},  {0, 20, 60},     {105, 90, 75}};
    char line[32];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(line, sizeof line, "%3d %3d %3d %3d\n", i, rgb[i][0], rgb[i][1], rgb[i][2]);
        pal += line;
    }
    for (int i = 16; i < 256; ++i) {
        std::snprintf(line, sizeof line, "%3d 255 255 255\n", i);
        pal += line;
    }
    EXPECT_EQ(file("kv.pal"), pal);
    EXPECT_EQ(file("kv01.lbl"),
              "FILE_TYPE          = IMAGE\n"
              "IMAGE_LINES        =  480\n"
              "LINE_SAMPLES       =  640\n"
              "IMAGE_POINTER      = 'kv01.dat'\n"
              "PAL_POINTER        = 'kv.pal'\n"
              "PALETTE_POINTER    = 'kv.pal'\n");

    // The whole screen, menu area included, with the prompt in its field.
    const std::string dat = file("kv01.dat");
    ASSERT_EQ(dat.size(), 640u * 480u);
    // read_pixel() gives 0 from row screen_height down, so the bound is raised to reach the menu
    // rows and put back after the loop.
    screen_height = full_height;
    int differ = 0;
    // Rows 464 to 479 are left out because the prompt's field lies there in the dump; the check on
    // row 466 looks at its colour.
    for (int16_t y = 0; y < 480; ++y)
        for (int16_t x = 0; x < 640; ++x)
            if (y < 464 && uint8_t(dat[size_t(y) * 640 + size_t(x)]) != read_pixel(0, x, y)) ++differ;
    screen_height = map_rows;
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(uint8_t(dat[size_t(466) * 640 + 1]), colour_prompt_field);
    EXPECT_EQ(uint8_t(dat[size_t(100) * 640 + 100]), colour_edited);
}

TEST_F(screen_dump, numbering_and_an_existing_colour_table)
{
    lay_default();
    write_text("kv.pal", "mine\n");
    // A .lbl alone is enough to take a number, so with 1 to 5 present the next dump is 06.
    for (int n = 1; n <= 5; ++n) write_text("kv0" + std::to_string(n) + ".lbl", "old\n");
    ASSERT_EQ(save_screen_image("x"), 0);
    EXPECT_EQ(file("kv.pal"), "mine\n");
    EXPECT_EQ(file("kv05.lbl"), "old\n");
    EXPECT_TRUE(exists("kv06.lbl"));
    EXPECT_TRUE(exists("kv06.dat"));
    EXPECT_NE(file("kv06.lbl").find("IMAGE_POINTER      = 'kv06.dat'\n"), std::string::npos);

    // Past 99 the numbers go on; an earlier dump is never replaced.
    for (int n = 7; n <= 100; ++n)
        write_text("kv" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".lbl", "old\n");
    // Numbers 1 to 100 are now taken, 06 by the first dump, so this one becomes 101.
    ASSERT_EQ(save_screen_image("x"), 0);
    EXPECT_EQ(file("kv100.lbl"), "old\n");
    EXPECT_TRUE(exists("kv101.dat"));
}

}  // namespace
