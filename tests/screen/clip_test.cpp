// Segment clipping to a rectangle, edges included.
#include <gtest/gtest.h>

#include "screen/clip.h"

namespace {

// One row of the table: a segment goes through clip_segment against the 0..10 square, and the
// verdict and, for a kept segment, both clipped ends are compared with the row.
struct clip_case {
    const char* what;
    double x0, y0, x1, y1;  // in
    bool kept;
    // Ends keep the direction of the input: 15 to -5 along y = 5 gives 10 first, then 0. Rows with
    // kept false hold zeros here that are not compared.
    double cx0, cy0, cx1, cy1;  // out, when kept
};

// The rectangle is 0..10 by 0..10.
const clip_case clip_cases[] = {
    {"inside", 1, 2, 3, 4, true, 1, 2, 3, 4},
    {"in from the left", -5, 5, 5, 5, true, 0, 5, 5, 5},
    {"across, both ends out", -5, 5, 15, 5, true, 0, 5, 10, 5},
    {"across, reversed", 15, 5, -5, 5, true, 10, 5, 0, 5},
    {"corner to corner", -10, -10, 20, 20, true, 0, 0, 10, 10},
    {"vertical, down through", 4, 12, 4, -2, true, 4, 10, 4, 0},
    {"along the right edge", 10, 0, 10, 10, true, 10, 0, 10, 10},
    {"touching a corner only", -1, 1, 1, -1, true, 0, 0, 0, 0},
    {"a point inside", 3, 3, 3, 3, true, 3, 3, 3, 3},
    {"a point outside", 3, 11, 3, 11, false, 0, 0, 0, 0},
    {"parallel, beyond the right edge", 11, 0, 11, 10, false, 0, 0, 0, 0},
    {"passing the corner outside", -5, 4, 4, -5, false, 0, 0, 0, 0},
    {"wholly left", -5, -5, -1, 20, false, 0, 0, 0, 0},
};

TEST(clip, segments_against_a_rectangle)
{
    for (const clip_case& c : clip_cases) {
        SCOPED_TRACE(c.what);
        // clip_segment changes the ends in place, so it gets copies of the constant row.
        double x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        // A wrong verdict ends the test at this row, since the ends would mean nothing; a wrong
        // end below lets the loop go on.
        ASSERT_EQ(clip_segment(x0, y0, x1, y1, 0, 0, 10, 10), c.kept);
        if (!c.kept) continue;
        // Compared exactly, with no tolerance, so new rows need crossings that come out exact in
        // double.
        EXPECT_EQ(x0, c.cx0);
        EXPECT_EQ(y0, c.cy0);
        EXPECT_EQ(x1, c.cx1);
        EXPECT_EQ(y1, c.cy1);
    }
}

}  // namespace
