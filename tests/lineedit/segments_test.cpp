// Segment search, cut and add on an editing screen, driven by keys.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lineedit/segments.h"
#include "tests/lineedit/segment_fixture.h"

using namespace segment_fixture;

namespace {

// Checks how a segment is found near the cursor, cut into pieces and added, mostly on the
// six-segment line that lay_default plots. The commands take their keys from a script queued
// before the call; the tests then read the outcome from shared state: segment_state,
// segment_count, temp_count and change_count. A new segment goes to a work file record, and its
// segment_state entry holds the record number, so the tests note or reset the counts first to know
// which record to read back. The bounds test at the end needs no screen.
struct segments : editing_screen {};

working_segment record(int16_t r)
{
    // Each call overwrites this one buffer; the result is returned by value, so a caller's earlier
    // copy stays as it was.
    static working_segment w;
    EXPECT_EQ(load_temp_record(r, w), line_ok);
    return w;
}

TEST_F(segments, search_takes_the_nearest_drawn_point_within_100_pixels)
{
    lay_default();
    ASSERT_EQ(segment_count, 6);
    // The cursor counts from its pixel's corner while points lie at pixel centres, hence the half
    // pixels: from row 201 to 300.5 is 99.5 and is taken, from row 200 it is 100.5 and is not. At
    // x = 150 the points at 148 and 164 compete and 148 wins. When nothing is found, x and y must
    // come back unchanged.
    struct row {
        const char* what;
        int x, y;
        int segment, to_x, to_y;
    } rows[] = {
        {"on a point", 100, 100, 0, 100, 100},
        {"between two points, the nearer", 150, 104, 0, 148, 100},
        {"99.5 pixels away", 400, 201, 1, 400, 300},
        {"100.5 pixels away", 400, 200, -1, 400, 200},
        {"beside a segment outside the view", 0, 205, -1, 0, 205},
        {"a tie: the lower segment", 600, 400, 4, 600, 400},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        int16_t x = int16_t(r.x), y = int16_t(r.y);
        int32_t position = -1;
        EXPECT_EQ(search_segment("coast", &position, &x, &y), r.segment);
        EXPECT_EQ(x, r.to_x);
        EXPECT_EQ(y, r.to_y);
        if (r.segment == 0) {
            EXPECT_EQ(position, 2);  // the first segment of the .bin
        }
    }

    // Deleted segments are passed over; a shift does not move the picking.
    segment_state[4] = state_deleted;
    shift_count = 1;
    shift_dlat = 3.0;
    shift_dlon = 3.0;
    int16_t x = 600, y = 400;
    int32_t position = 0;
    EXPECT_EQ(search_segment("coast", &position, &x, &y), 5);
    x = 100;
    y = 100;
    EXPECT_EQ(search_segment("coast", &position, &x, &y), 0);

    // Esc while searching, Esc while pointing, no line files.
    type("\x1b");
    EXPECT_EQ(search_segment("coast", &position, &x, &y), -2);
    type("\x1b");
    EXPECT_EQ(find_segment("coast", &position, &x, &y), -4);
    type("\r");
    EXPECT_EQ(find_segment("nothing", &position, &x, &y), -1);
}

TEST_F(segments, cut_pieces_share_their_cut_points)
{
    lay_default();
    struct row {
        std::vector<int> cuts;
        std::vector<int> sizes;
    } rows[] = {{{4}, {5, 6}}, {{3, 6}, {4, 4, 4}}, {{1, 8}, {2, 8, 2}}};
    working_segment& buf = segment_buffer;
    // Loads segment 0, at position 2 of the .bin, into segment_buffer. All the rows cut this one
    // copy, so write_cut_pieces has to leave it as it is.
    ASSERT_EQ(plot_segment(buf, 5, 4, "coast", 2, 0), 1);
    for (const row& r : rows) {
        SCOPED_TRACE(r.sizes.size());
        bool marks[max_segment_points] = {};
        for (int c : r.cuts) marks[c] = true;
        const int16_t first_new = segment_count, first_record = temp_count;
        ASSERT_EQ(write_cut_pieces(buf, marks), int16_t(r.sizes.size()));
        ASSERT_EQ(segment_count, first_new + int16_t(r.sizes.size()));
        // start is the index in the whole segment of the current piece's first point. It moves on
        // by size - 1 because the cut point belongs to both pieces: sizes 2, 8, 2 give starts 0,
        // 1, 8 and end at 9, the last of the ten points.
        int start = 0;
        for (size_t k = 0; k < r.sizes.size(); ++k) {
            EXPECT_EQ(segment_state[first_new + k], first_record + int16_t(k));
            const working_segment w = record(int16_t(first_record + k));
            EXPECT_EQ(w.npts, r.sizes[k]);
            EXPECT_EQ(w.attribute, 11);
            for (int b = 0; b < 4; ++b) EXPECT_EQ(w.box[b], buf.box[b]);  // the whole segment's box
            EXPECT_EQ(w.points[0].lon, buf.points[start].lon);
            start += r.sizes[k] - 1;
            EXPECT_EQ(w.points[w.npts - 1].lon, buf.points[start].lon);
        }
    }
}

TEST_F(segments, cut_command_by_keys)
{
    lay_default();
    const std::string enter = "key Enter\n", cut = "type c\n", leave = "type x\n";
    // Enter picks the segment, c begins a cut at the current point, each Right moves one point on,
    // and two Enters choose and confirm the point. A second cut starts from the first, so 3 and 3
    // more give points 3 and 6. Since each cut point is stored twice, the sizes add up to 10 plus
    // the number of cuts.
    struct row {
        const char* what;
        std::string keys;
        int result;
        std::vector<int> sizes;
    } rows[] = {
        {"cut at point 4", enter + cut + rights(4) + enter + enter + leave, 1, {5, 6}},
        {"cut at points 3 and 6",
         enter + cut + rights(3) + enter + enter + cut + rights(3) + enter + enter + leave,
         1,
         {4, 4, 4}},
        {"an end point cannot be cut", enter + cut + enter + "type q\n" + leave, 0, {}},
        {"the same point twice", enter + cut + rights(2) + enter + enter + cut + enter + "type q\n" + leave, 1, {3, 8}},
        {"a cut ignored", enter + cut + rights(2) + enter + "type q\n" + leave, 0, {}},
        {"Esc drops the cuts", enter + cut + rights(3) + enter + enter + "key Esc\n", 0, {}},
        {"Esc while picking leaves the cut", "key Esc\n", 0, {}},
        {"nothing near the cursor", enter, 0, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The checks below use absolute counts, so each row needs empty work files and a new plot
        // with just the six segments of the line.
        reset_line_state();
        close_work_files();
        ASSERT_EQ(open_work_files(), 0);
        ASSERT_EQ(plot_map(10.0, 0.0, 0.0, 1), 1);
        change_count = 0;
        int16_t x = 100, y = 100;
        if (std::string(r.what) == "nothing near the cursor") x = y = 250;
        script(r.keys);
        EXPECT_EQ(cut_segment(&x, &y), r.result);
        // Keys left over would mean that the command returned earlier than the row intends.
        EXPECT_TRUE(vpc::fe::script_used_up());
        EXPECT_EQ(temp_count, int16_t(r.sizes.size()));
        EXPECT_EQ(segment_count, 6 + int16_t(r.sizes.size()));
        // The whole segment keeps its slot and is only marked deleted, which is why the count is 6
        // plus the pieces. However many cuts were made, they count as one change.
        EXPECT_EQ(segment_state[0], r.result == 1 ? state_deleted : state_in_view);
        EXPECT_EQ(change_count, r.result);
        for (size_t k = 0; k < r.sizes.size(); ++k) EXPECT_EQ(record(int16_t(k)).npts, r.sizes[k]);
    }
}

TEST_F(segments, add_command_by_keys)
{
    lay_default();
    const std::string enter = "key Enter\n";
    struct row {
        const char* what;
        std::string keys;
        int result, npts;
        bool closed;
    } rows[] = {
        {"three points, end and save", enter + rights(1) + enter + rights(1) + enter + "type e\n", 1, 3, false},
        {"close after the start point", enter + "type c\n", 1, 2, true},
        {"end after the start point", enter + "type e\n", 1, 1, false},
        {"close after two points", enter + rights(2) + enter + "type c\n", 1, 3, true},
        {"Esc at the start", "key Esc\n", -1, 0, false},
        {"leave after two points", enter + rights(2) + enter + rights(1) + "type x\n", 0, 0, false},
        {"Esc after a point", enter + "key Down\nkey Esc\n", 0, 0, false},
    };
    int16_t row_y = 200;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Unlike the cut rows, these build on each other, so every check is relative to the counts
        // taken here.
        const int16_t count = segment_count, records = temp_count, changes = change_count;
        const std::vector<uint8_t> before = map_area();
        script(r.keys);
        // Each row on its own part of the map.
        int16_t x = 200, y = row_y;
        row_y = int16_t(row_y + 20);
        EXPECT_EQ(add_segment(&x, &y), r.result);
        EXPECT_TRUE(vpc::fe::script_used_up());
        if (r.result != 1) {
            EXPECT_EQ(segment_count, count);
            EXPECT_EQ(temp_count, records);
            EXPECT_EQ(change_count, changes);
            EXPECT_TRUE(map_area() == before);  // the points entered are erased
            continue;
        }
        EXPECT_EQ(segment_count, count + 1);
        EXPECT_EQ(change_count, changes + 1);
        EXPECT_EQ(segment_state[count], records);
        const working_segment w = record(records);
        EXPECT_EQ(w.npts, r.npts);
        EXPECT_EQ(w.attribute, 9999);
        float box[4];
        // An added segment gets the box of its own points, whereas a cut piece keeps the box of
        // the segment it came from.
        segment_bounds(w.points, w.npts, box);
        for (int b = 0; b < 4; ++b) EXPECT_EQ(w.box[b], box[b]);
        // Closing appends a copy of the first point, so one point becomes 2 and two become 3. A
        // single point equals itself, hence the exception for npts of 1.
        EXPECT_EQ(w.points[w.npts - 1].lat == w.points[0].lat && w.points[w.npts - 1].lon == w.points[0].lon,
                  r.closed || r.npts == 1);
        if (r.npts == 3 && !r.closed) {
            // Later points stand at pixel centres 16 pixels apart.
            EXPECT_EQ(pixel_of(w.points[1]), (std::pair<int, int>{216, 200}));
            EXPECT_EQ(pixel_of(w.points[2]), (std::pair<int, int>{232, 200}));
        }
        // The new segment is found by the search.
        int16_t sx = 232, sy = 200;
        int32_t position = 0;
        if (r.npts == 3 && !r.closed) { EXPECT_EQ(search_segment("coast", &position, &sx, &sy), count); }
        segment_state[count] = state_deleted;  // out of the way of the next row
    }
}

TEST(segment_box, bounds_of_the_points)
{
    const line_point pts[] = {{10.0f, -20.0f}, {-5.0f, 30.0f}, {2.0f, 0.0f}};
    struct row {
        int16_t n;
        // The order is lowest and highest longitude, then lowest and highest latitude. With no
        // points the limits stay inverted, 400 above -400, so that the first point replaces them
        // all.
        float box[4];
    } rows[] = {{0, {400, -400, 100, -100}}, {1, {-20, -20, 10, 10}}, {3, {-20, 30, -5, 10}}};
    for (const row& r : rows) {
        float box[4];
        segment_bounds(pts, r.n, box);
        for (int b = 0; b < 4; ++b) EXPECT_EQ(box[b], r.box[b]) << r.n << " " << b;
    }
}

}  // namespace
