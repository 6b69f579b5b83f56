// Segment editing: the buffer operations, and the 'e' command driven by keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lineedit/editing.h"
#include "lineedit/segments.h"
#include "tests/lineedit/segment_fixture.h"

using namespace segment_fixture;

namespace {

// A buffer of n points (k, 10 k).
working_segment& points_buffer(int n)
{
    // Every call refills and returns the same object, so an earlier reference sees the new
    // contents. Points from n on keep their old values, and the box is not set.
    static working_segment w;
    w.npts = int16_t(n);
    for (int k = 0; k < n; ++k) w.points[k] = {float(k), float(10 * k)};
    w.attribute = 5;
    return w;
}

// Only latitudes are compared. Since the buffer's latitudes equal their index, the list shows
// directly which points were kept, added or moved.
std::vector<float> lats(const working_segment& w)
{
    std::vector<float> v;
    for (int k = 0; k < w.npts; ++k) v.push_back(w.points[k].lat);
    return v;
}

TEST(edit_buffer, points_added_closed_and_deleted)
{
    // For adding and deleting, the result is the number of points added or removed, and -1 means
    // that there was no room. Adding puts a point halfway to each neighbour: around point 1 of 0,
    // 1, 2, 3 that gives 0.5 and 1.5, so 2. An end point has one neighbour, and a lone point has
    // none and gains nothing. Valid positions run from 0 to n - 1, so deleting point 2 of 2 does
    // nothing.
    struct row {
        const char* what;
        int n;
        char op;  // a: add around p, c: close, d: delete p
        int p;
        int result;
        std::vector<float> after;
    } rows[] = {
        {"add at an inner point", 4, 'a', 1, 2, {0, 0.5f, 1, 1.5f, 2, 3}},
        {"add at the first point", 4, 'a', 0, 1, {0, 0.5f, 1, 2, 3}},
        {"add at the last point", 4, 'a', 3, 1, {0, 1, 2, 2.5f, 3}},
        {"add on one point", 1, 'a', 0, 0, {0}},
        {"add to a full buffer", 1000, 'a', 500, -1, {}},
        {"close", 3, 'c', 0, 1, {0, 1, 2, 0}},
        {"close a full buffer", 1000, 'c', 0, -1, {}},
        {"close nothing", 0, 'c', 0, 0, {}},
        {"delete an inner point", 4, 'd', 2, 1, {0, 1, 3}},
        {"delete from nothing", 0, 'd', 0, 0, {}},
        {"delete past the end", 2, 'd', 2, 0, {0, 1}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        working_segment& w = points_buffer(r.n);
        int result = 0;
        if (r.op == 'a') result = add_points_around(w, int16_t(r.p));
        if (r.op == 'c') result = close_points(w);
        if (r.op == 'd') result = delete_point(w, int16_t(r.p));
        EXPECT_EQ(result, r.result);
        if (r.n < 1000) {
            EXPECT_EQ(lats(w), r.after);
        } else {
            EXPECT_EQ(w.npts, 1000);  // a full buffer is left as it was
        }
    }
    // Ends that already coincide are not closed again.
    working_segment& w = points_buffer(3);
    w.points[2] = w.points[0];
    EXPECT_EQ(close_points(w), 0);
    EXPECT_EQ(w.npts, 3);
}

struct editing : editing_screen {
    // A fresh run on the default line: work files, first plot, no changes.
    void fresh()
    {
        // Table rows share one fixture object, so whatever the previous row left must go before
        // the work files are opened again. The rows count on this: a saved segment is expected as
        // record 0 with temp_count at 1. A failing ASSERT here leaves only this method, and the
        // calling test carries on.
        reset_line_state();
        close_work_files();
        ASSERT_EQ(open_work_files(), 0);
        ASSERT_EQ(plot_map(10.0, 0.0, 0.0, 1), 1);
        change_count = 0;
        cursor_readout = 0;
    }
    working_segment saved(int16_t r)
    {
        // The record is loaded into a static buffer but returned by value, so the caller's copy
        // survives the next load. If the load fails, the test is marked as failed and the copy
        // holds whatever the buffer held.
        static working_segment w;
        EXPECT_EQ(load_temp_record(r, w), line_ok);
        return w;
    }
    std::string atr() { return line_fixture::load(dir / "coast.atr"); }
};

TEST_F(editing, edit_command_by_keys)
{
    lay_default();
    const std::string enter = "key Enter\n";
    // Enter first picks the segment near the cursor, and the next letter chooses the operation.
    // The default segment has 10 points, hence 11 after closing, 12 after adding around an inner
    // point and 9 after a deletion. A saved change becomes a record in the work file, while D only
    // marks the segment and writes no record.
    struct row {
        const char* what;
        std::string keys;
        int result;
        int16_t state;  // of segment 0 afterwards: a record number, -1 or -3
        int npts;       // of the saved record
    } rows[] = {
        {"move point 2 down and save", enter + "type m\n" + rights(2) + enter + downs(2) + enter + "type s\n", 1, 0,
         10},
        {"move with the read-out on", enter + "type m\n" + enter + "type c\n" + downs(1) + enter + "type s\n", 1, 0,
         10},
        {"move left with Esc", enter + "type m\n" + enter + downs(1) + "key Esc\ntype s\n", 1, 0, 10},
        {"close and save", enter + "type c\ntype s\n", 1, 0, 11},
        {"add around an inner point", enter + "type a\n" + rights(3) + enter + "type s\n", 1, 0, 12},
        {"delete a point and save", enter + "type d\n" + enter + "type s\n", 1, 0, 9},
        {"changes dropped with x", enter + "type d\n" + enter + "type x\n", 0, -1, 0},
        {"delete the segment", enter + "type D\n", 1, -3, 0},
        {"Esc while picking", "key Esc\n", 0, -1, 0},
        {"Esc at the prompt", enter + "key Esc\n", 0, -1, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fresh();
        // Passed by address, so the start position is set again for each row.
        int16_t x = 100, y = 100;
        script(r.keys);
        EXPECT_EQ(edit_segment(&x, &y), r.result);
        // No key may be left over: this shows that the command ended on the last scripted key and
        // not earlier.
        EXPECT_TRUE(vpc::fe::script_used_up());
        EXPECT_EQ(segment_state[0], r.state);
        // The return value is also the number of changes counted: 1 for a save or a deletion, 0
        // when the edit is dropped.
        EXPECT_EQ(change_count, r.result);
        EXPECT_EQ(temp_count, r.state >= 0 ? 1 : 0);
        if (r.state < 0) continue;
        const working_segment w = saved(r.state);
        EXPECT_EQ(w.npts, r.npts);
        // The attribute comes along into the saved record although only points were edited. 11 is
        // the first entry of the .atr file.
        EXPECT_EQ(w.attribute, 11);
        float box[4];
        segment_bounds(w.points, w.npts, box);
        // The saved box must equal one computed afresh from the saved points, so each edit has to
        // update it before saving.
        for (int b = 0; b < 4; ++b) EXPECT_EQ(w.box[b], box[b]);
        // These extra checks find their row by its text. Rewording a row without changing the
        // comparison would silently skip them.
        if (std::string(r.what) == "move point 2 down and save") {
            EXPECT_EQ(pixel_of(w.points[2]), (std::pair<int, int>{132, 132}));
            // The box holds the moved point: a search near it finds the segment.
            int16_t sx = 132, sy = 140;
            int32_t position = 0;
            EXPECT_EQ(search_segment("coast", &position, &sx, &sy), 0);
            // The position found is that of the work file record, so the search uses the edited
            // segment in place of the .bin one.
            EXPECT_EQ(position, temp_offsets[0]);
        }
        // While a point is being moved, c switches the read-out on. At the prompt the same key
        // closes the segment, which is why this row must still end with 10 points. One step down
        // is 16 pixels, from y 100 to 116.
        if (std::string(r.what) == "move with the read-out on") {
            EXPECT_EQ(pixel_of(w.points[0]), (std::pair<int, int>{100, 116}));
            EXPECT_EQ(cursor_readout, 1);
        }
        // Esc puts the point back where it was, but the segment can still be saved and then counts
        // as changed.
        if (std::string(r.what) == "move left with Esc") {
            EXPECT_EQ(pixel_of(w.points[0]), (std::pair<int, int>{100, 100}));
        }
    }
}

TEST_F(editing, attribute_goes_into_the_atr_file)
{
    lay_default();
    struct row {
        const char* text;
        // The rows depend on their order: each refused text must leave the -7 stored by the second
        // row. Blanks around a number are accepted, but trailing letters, empty text and a value
        // too large for 32 bits are not.
        int result;
        int32_t stored;
    } rows[] = {{"42", 0, 42}, {" -7 ", 0, -7}, {"abc", -1, -7},
                {"", -1, -7},  {"12x", -1, -7}, {"99999999999", -1, -7}};
    working_segment& buf = segment_buffer;
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(set_attribute_from_text(buf, 1, r.text), r.result);
        const std::string a = atr();
        ASSERT_EQ(a.size(), 24u);
        int32_t v = 0;
        // Entries are 4 bytes each, so segment 1 starts at byte 4 and the 24 bytes checked above
        // hold 6 entries.
        std::memcpy(&v, a.data() + 4, 4);
        EXPECT_EQ(v, r.stored);
        // The explicit length is needed because the zero bytes would otherwise end the string
        // after its first character.
        EXPECT_EQ(a.substr(0, 4), std::string("\x0b\0\0\0", 4));  // segment 0 untouched
    }
    // Typed into the dialogue of 'A'.
    fresh();
    // Leaving with x drops the edit and returns 0, yet the new attribute is already in the file:
    // it is written as soon as it is entered and does not wait for a save. 77 is 0x4d, the first
    // byte expected below.
    script("key Enter\ntype A\ntype 77\nkey Enter\ntype x\n");
    int16_t x = 100, y = 100;
    EXPECT_EQ(edit_segment(&x, &y), 0);
    EXPECT_EQ(segment_buffer.attribute, 77);
    EXPECT_EQ(atr().substr(0, 4), std::string("\x4d\0\0\0", 4));
    // A segment with a temp record keeps its .atr entry.
    segment_state[0] = 0;
    EXPECT_EQ(set_attribute_from_text(buf, 0, "5"), -1);
    EXPECT_EQ(atr().substr(0, 4), std::string("\x4d\0\0\0", 4));
}

TEST_F(editing, a_failed_save_keeps_the_run_going)
{
    lay_default();
    fresh();
    // This must come after fresh(), which opens the work files and would undo it.
    close_work_files();  // no work file to write to
    script("key Enter\ntype s\ntype q\ntype x\n");
    int16_t x = 100, y = 100;
    // The save fails but the command stays open, so the x at the end of the script still leaves
    // it. The segment keeps its unedited state and no change is counted.
    EXPECT_EQ(edit_segment(&x, &y), 0);
    EXPECT_EQ(segment_state[0], state_in_view);
    EXPECT_EQ(change_count, 0);
}

}  // namespace
