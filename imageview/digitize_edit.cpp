// Editing of a digitized line: the point commands and the editor's menu.
#include "imageview/digitize_edit.h"

#include <cstring>

#include "imageview/boundary.h"
#include "imageview/digitize.h"
#include "imageview/label_tarnu.h"
#include "imageview/palette.h"
#include "imageview/view.h"
#include "pc/vpc.h"
#include "screen/draw.h"
#include "screen/driver.h"
#include "screen/menubar.h"
#include "screen/mouse.h"

namespace {

// The letters are the codes that edit_line switches on, and case matters: 'D' discards the line
// while 'd' deletes a point. "No" under Discard gives a blank, which no case handles, so editing
// simply goes on.
menu_item line_edit_menu[] = {
    {"Save", 'S', 1, 0, {}},
    {"Close", 'c', 1, 0, {}},
    {"Refresh", 'r', 1, 0, {}},
    {"Discard", 0, 1, 2, {{"No", ' ', 1}, {"Yes", 'D', 1}}},
    {"Add/Delete", 0, 1, 4, {{"Add Points", 'a', 1}, {"Double", '2', 1}, {"Half", 'h', 1}, {"Delete Pt.", 'd', 1}}},
    {"Move Point", 'm', 1, 0, {}},
    {"Snap Point", 's', 1, 0, {}},
    {"*", 0, 0, 0, {}},
};

// Recomputes the pixel position of point k from its image position. It has to follow a change of X
// or Y, because drawing and nearest_point read only column and row.
void screen_of(int16_t k)
{
    current_line.column[k] = view_pixel(image_x_to_screen(current_line.X[k]));
    current_line.row[k] = view_pixel(image_y_to_screen(current_line.Y[k]));
}

// Carries image and screen position together, so a shifted point needs no new conversion.
void copy_point(int16_t to, int16_t from)
{
    current_line.X[to] = current_line.X[from];
    current_line.Y[to] = current_line.Y[from];
    current_line.column[to] = current_line.column[from];
    current_line.row[to] = current_line.row[from];
}

void midpoint(int16_t to, int16_t a, int16_t b)
{
    current_line.X[to] = (current_line.X[a] + current_line.X[b]) * 0.5;
    current_line.Y[to] = (current_line.Y[a] + current_line.Y[b]) * 0.5;
    screen_of(to);
}

// Points from `at` on move up one place.
void open_gap(int16_t at, int16_t n)
{
    // Runs from the top down so that each point is copied before its place is overwritten. Index n
    // is written, so the caller must have checked that n is below line_point_max. Place `at` keeps
    // its old content until the caller fills it.
    for (int16_t j = n; j > at; --j) copy_point(j, int16_t(j - 1));
}

// The 5 x 5 mark around a point and what lies under it.
struct point_mark {
    int16_t x, y;
    // The outline of a 5 x 5 square has 25 - 9 = 16 pixels, one byte each.
    uint8_t save[16];
    point_mark(int16_t px, int16_t py) : x(int16_t(px - 2)), y(int16_t(py - 2))
    {
        draw_outline_contrast(0, x, y, 5, 5, save, ui_colours.white, ui_colours.white, 128);
    }
    // The mark vanishes at the end of its scope. The callers close that scope before they erase or
    // redraw the line, otherwise the saved pixels would be put back over the new drawing.
    ~point_mark() { restore_outline(0, x, y, 5, 5, save); }
    point_mark(const point_mark&) = delete;
    point_mark& operator=(const point_mark&) = delete;
};

struct edit_state {
    std::FILE* segments;
    // Working count of points; the caller's count is updated only when the editor returns.
    int16_t n;
    int16_t edge, point, erase, attribute;
    int16_t row, column;  // the last picked position
};

// A pick: true when it accepts (left button or Enter).
bool pick(edit_state& s, int16_t& x, int16_t& y)
{
    int16_t right = 0, left = 0, row = s.row, column = s.column;
    pick_point(&right, &left, &row, &column, 1);
    // Kept even when the pick is refused, so the next pick and the menu start from the last
    // position.
    s.row = row;
    s.column = column;
    x = column;
    y = row;
    return left != 0 && right == 0;
}

void redraw(const edit_state& s) { draw_line_points(s.n, s.edge, s.point); }
// Overdraws the line in the erase colour. It works from the current screen positions, so it must
// run before a point is moved or removed.
void erase(const edit_state& s) { draw_line_points(s.n, s.erase, s.erase); }

}  // namespace

// Closes the line by repeating point 0 at the end: 4 points become 5. An empty or full line is
// returned unchanged.
int16_t close_points(int16_t n)
{
    if (n < 1 || n >= line_point_max) return n;
    copy_point(n, 0);
    return int16_t(n + 1);
}

// Puts a midpoint on each side of point k, or on one side at an end of the line. With n = 4 and k
// = 1 the result has 6 points: old 0, new, old 1, new, old 2, old 3. If not all new points fit,
// none is added.
int16_t add_points(int16_t k, int16_t n)
{
    if (k < 0 || k >= n) return n;
    const int16_t added = int16_t((k < n - 1 ? 1 : 0) + (k > 0 ? 1 : 0));
    if (n + added > line_point_max) return n;
    // The upper side goes first, since it leaves k and k - 1 in place; the lower insertion then
    // shifts point k to k + 1.
    if (k < n - 1) {
        open_gap(int16_t(k + 1), n);
        ++n;
        midpoint(int16_t(k + 1), k, int16_t(k + 2));
    }
    if (k > 0) {
        open_gap(k, n);
        ++n;
        midpoint(k, int16_t(k - 1), int16_t(k + 1));
    }
    return n;
}

// Puts a midpoint into every edge, n points becoming 2n - 1: 3 become 5. The largest line that can
// be doubled has 500 points, giving 999.
int16_t double_points(int16_t n)
{
    if (n < 2 || 2 * n - 1 > line_point_max) return n;
    // Old point j goes to 2j, highest first, so no point is overwritten before it has been copied.
    // The odd places are filled afterwards from their even neighbours.
    for (int16_t j = int16_t(n - 1); j >= 1; --j) copy_point(int16_t(2 * j), j);
    n = int16_t(2 * n - 1);
    for (int16_t j = 1; j < n; j += 2) midpoint(j, int16_t(j - 1), int16_t(j + 1));
    return n;
}

// Keeps every second point and always the last one, so both ends stay. With n = 5 points 0, 2, 4
// remain; with n = 6 points 0, 2, 4, 5. Lines of one or two points keep their count.
int16_t half_points(int16_t n)
{
    if (n < 1) return n;
    const int16_t m = int16_t(n / 2 + 1);
    for (int16_t j = 1; j <= m - 2; ++j) copy_point(j, int16_t(2 * j));
    copy_point(int16_t(m - 1), int16_t(n - 1));
    for (int16_t j = 0; j < m; ++j) screen_of(j);
    return m;
}

int16_t delete_point(int16_t k, int16_t n)
{
    if (k < 0 || k >= n) return n;
    for (int16_t j = k; j < n - 1; ++j) copy_point(j, int16_t(j + 1));
    return int16_t(n - 1);
}

void draw_line_points(int16_t n, int16_t edge_colour, int16_t point_colour)
{
    for (int16_t k = 1; k < n; ++k)
        draw_line(0, current_line.column[k], current_line.row[k], current_line.column[k - 1], current_line.row[k - 1],
                  edge_colour);
    // Points come after all edges, so that no edge covers a point's colour.
    for (int16_t k = 0; k < n; ++k) plot_pixel(0, current_line.column[k], current_line.row[k], point_colour);
}

// Index of the point nearest to the screen position, or -1 when the line is empty or no point is
// nearer than about 3162 pixels (the root of 10000000). On a tie the lower index wins.
int16_t nearest_point(int16_t x, int16_t y, int16_t n)
{
    // Squared distances in 64 bits: far points must not wrap into near ones.
    int64_t best = 10000000;
    int16_t result = -1;
    for (int16_t k = 0; k < n; ++k) {
        const int64_t dx = int64_t(x) - current_line.column[k], dy = int64_t(y) - current_line.row[k];
        const int64_t d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            result = k;
        }
    }
    return result;
}

// Moves point k onto the nearest stored point around the picked position (x, y), not around its
// own old place. Without a stored point within 10000 image pixels (1e8 squared) point k stays as
// it is.
void snap_point(std::FILE* segments, int16_t k, int16_t x, int16_t y)
{
    if (!segments) { tarnu_fatal("Binary data file is not opened to read.\n\n"); }
    const double X = screen_x_to_image(x), Y = screen_y_to_image(y);
    double best = 1e8;
    std::rewind(segments);
    for (;;) {
        int32_t offset = 0;
        int16_t n = 0, attr = 0;
        if (read_next_segment(segments, &offset, &n, &attr) != 1) break;
        // Deleted records carry a negated attribute and must not attract the point.
        if (attr <= 0) continue;
        for (int16_t j = 0; j < n; ++j) {
            const double dx = scratch_line.X[j] - X, dy = scratch_line.Y[j] - Y;
            const double d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                // Point k can be changed during the search because the records are read into
                // scratch_line, and the distances are measured from X and Y fixed beforehand.
                current_line.X[k] = scratch_line.X[j];
                current_line.Y[k] = scratch_line.Y[j];
                screen_of(k);
            }
        }
    }
}

// Edits current_line in place until Save or Discard and returns 'S' or 'D' with the count in *n.
// It writes no record itself, and Discard does not bring the old points back, so acting on the
// code is left to the caller.
int16_t edit_line(std::FILE* segments, int16_t* n, int16_t edge_colour, int16_t point_colour, int16_t erase_colour,
                  int16_t attribute)
{
    edit_state s{segments, *n, edge_colour, point_colour, erase_colour, attribute, 0, 0};
    if (s.n > 0) {
        s.row = current_line.row[0];
        s.column = current_line.column[0];
    }
    redraw(s);
    for (;;) {
        int16_t row = s.row, column = s.column;
        const uint8_t code = menu_bar(line_edit_menu, ui_colours.dark_grey, ui_colours.cyan, ui_colours.white,
                                      ui_colours.black, 0, int16_t(screen_width - 1), 0, int16_t(screen_height - 1),
                                      s.row, s.column, &row, &column, mouse_present, 0, 1);
        int16_t x = 0, y = 0;
        switch (code) {
        case 'S':
            // Leaves the finished line on screen in its attribute colour, edges and points alike.
            draw_line_points(s.n, attribute, attribute);
            *n = s.n;
            return 'S';
        case 'D':
            erase(s);
            *n = s.n;
            return 'D';
        case 'c':
            s.n = close_points(s.n);
            redraw(s);
            break;
        case 'r':
            // The image is drawn first, then the stored lines, then the edited line, as each
            // covers what is below it.
            if (image_fp.fp) plot_zoom_image(image_fp.fp, image_fp.factor, image_fp.slot);
            plot_all_segments(segments);
            redraw(s);
            break;
        case 'a': {
            if (!pick(s, x, y)) break;
            const int16_t k = nearest_point(x, y, s.n);
            if (k < 0) break;
            s.n = add_points(k, s.n);
            redraw(s);
            break;
        }
        case '2':
            s.n = double_points(s.n);
            redraw(s);
            break;
        case 'h':
            s.n = half_points(s.n);
            redraw(s);
            break;
        case 'd': {
            if (!pick(s, x, y)) break;
            const int16_t k = nearest_point(x, y, s.n);
            if (k < 0) break;
            int16_t right = 0, left = 0;
            {
                point_mark mark(current_line.column[k], current_line.row[k]);
                // The marked point is deleted only after this click; the right button keeps it.
                wait_click(&right, &left);
            }
            if (right) break;
            erase(s);
            s.n = delete_point(k, s.n);
            redraw(s);
            break;
        }
        case 'm':
        case 's': {
            // The first pick chooses the point, the second, made while it is marked, gives the
            // target.
            pick(s, x, y);
            const int16_t k = nearest_point(x, y, s.n);
            if (k < 0) break;
            bool accepted = false;
            {
                point_mark mark(current_line.column[k], current_line.row[k]);
                accepted = pick(s, x, y);
            }
            if (!accepted) break;
            erase(s);
            if (code == 'm') {
                // The picked pixel is stored directly and the image position derived from it, the
                // reverse of screen_of.
                current_line.column[k] = x;
                current_line.row[k] = y;
                current_line.X[k] = screen_x_to_image(x);
                current_line.Y[k] = screen_y_to_image(y);
            } else {
                snap_point(segments, k, x, y);
            }
            redraw(s);
            break;
        }
        default:  // Discard No, a cancelled menu
            break;
        }
    }
}
