// Segment editing.
#include "lineedit/editing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lineedit/map_display.h"
#include "lineedit/prune.h"
#include "lineedit/segments.h"
#include "mapproj/mapproj.h"
#include "pc/vpc.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/text.h"

namespace {

// A line drawn in colour 4 over the map with its pixels saved, so that it
// can follow the cursor.
struct rubber_line {
    // The ends as drawn. Erasing has to walk the same pixels in the same order as the drawing did,
    // so they are kept here and not taken from the cursor.
    int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool shown = false;
    std::vector<uint8_t> save;

    void draw(int16_t from_x, int16_t from_y, int16_t to_x, int16_t to_y)
    {
        // The old line must go first, or its pixels would be saved as if they were map.
        erase();
        x0 = from_x;
        y0 = from_y;
        x1 = to_x;
        y1 = to_y;
        // One byte for each pixel of the line, which has one more pixel than its longer side:
        // (10,10) to (14,12) needs 5.
        save.assign(size_t(1 + std::max(std::abs(x1 - x0), std::abs(y1 - y0))), 0);
        draw_line_save(0, x0, y0, x1, y1, save.data(), colour_marker);
        shown = true;
    }
    void erase()
    {
        // Makes a second erase harmless; without it stale pixels would be written over newer
        // drawing.
        if (!shown) return;
        erase_line(0, x0, y0, x1, y1, save.data());
        shown = false;
    }
};

// The point halfway between two points.
line_point halfway(const line_point& a, const line_point& b)
{
    // The sum is formed in double and rounded to float once, at the end.
    return {float((double(a.lat) + double(b.lat)) / 2.0), float((double(a.lon) + double(b.lon)) / 2.0)};
}

// The point of the buffer nearest to the cursor.
int16_t nearest_to_cursor(const working_segment& buf, int16_t x, int16_t y)
{
    // The search is made in latitude and longitude, not in pixels. Callers treat a negative result
    // as no point found.
    double lat = 0, lon = 0;
    cc_xy2ll(double(x), double(y), &lat, &lon);
    return nearest_point(buf, lat, lon);
}

// The position of a pixel centre.
line_point cursor_point(int16_t x, int16_t y)
{
    // The half pixel puts a stored point at the middle of its pixel and not at the corner.
    double lat = 0, lon = 0;
    cc_xy2ll(double(x) + 0.5, double(y) + 0.5, &lat, &lon);
    return {float(lat), float(lon)};
}

// The pixel of a point for the closing line: each coordinate + 0.5, truncated.
void closing_pixel(const line_point& p, int16_t* x, int16_t* y)
{
    double px = 0, py = 0;
    cc_ll2xy(&px, &py, double(p.lat), double(p.lon));
    *x = to_pixel(px + 0.5);
    *y = to_pixel(py + 0.5);
}

void redraw(const working_segment& buf) { draw_segment(buf, colour_picked, colour_marker); }
// Erasing here means drawing again in the map colour, as no pixels are saved. It has to run while
// the buffer still holds the points that were drawn; afterwards the old lines can no longer be
// found.
void erase_drawn(const working_segment& buf) { draw_segment(buf, colour_map, colour_map); }

// The neighbours of point p (-1 where there is none).
void neighbours(const working_segment& buf, int16_t p, int16_t& before, int16_t& after)
{
    // The first point has no neighbour before it and the last none after it, so a lone point has
    // neither.
    before = p > 0 ? int16_t(p - 1) : int16_t(-1);
    after = p + 1 < buf.npts ? int16_t(p + 1) : int16_t(-1);
}

// The lines from the neighbours of p to a pixel, in a colour.
void neighbour_lines(const working_segment& buf, int16_t p, int16_t x, int16_t y, int16_t colour)
{
    int16_t before, after;
    neighbours(buf, p, before, after);
    for (int16_t q : {before, after}) {
        if (q < 0) continue;
        int16_t qx, qy;
        point_pixel(buf.points[q], &qx, &qy);
        draw_line(0, qx, qy, x, y, colour);
    }
}

void neighbour_pixels(const working_segment& buf, int16_t p, int16_t x, int16_t y)
{
    int16_t before, after;
    neighbours(buf, p, before, after);
    for (int16_t q : {before, after}) {
        if (q < 0) continue;
        int16_t qx, qy;
        point_pixel(buf.points[q], &qx, &qy);
        // Lines drawn to a neighbour cover its marker, so the markers are put on again afterwards.
        plot_pixel(0, qx, qy, colour_marker);
    }
    plot_pixel(0, x, y, colour_marker);
}

// The rubber lines from the neighbours of p to the cursor.
struct rubber_pair {
    rubber_line a, b;
    void draw(const working_segment& buf, int16_t p, int16_t x, int16_t y)
    {
        int16_t before, after;
        neighbours(buf, p, before, after);
        // Both lines are removed before either is drawn, because the second one saves pixels of
        // the first where they meet at the cursor.
        erase();
        int16_t qx, qy;
        if (before >= 0) {
            point_pixel(buf.points[before], &qx, &qy);
            a.draw(qx, qy, x, y);
        }
        if (after >= 0) {
            point_pixel(buf.points[after], &qx, &qy);
            b.draw(qx, qy, x, y);
        }
    }
    void erase()
    {
        // The reverse of the drawing order: b holds the pixel of a at the cursor, so a has to be
        // put back last to bring the map through.
        b.erase();
        a.erase();
    }
};

std::string move_prompt(int16_t p)
{
    char text[64];
    // Points count from 1 on the screen and from 0 in the buffer.
    std::snprintf(text, sizeof text, "Move point %d to new location & hit <Enter>", p + 1);
    return text;
}

std::string readout_prompt(int16_t p, int32_t attribute, int16_t x, int16_t y)
{
    double lat = 0, lon = 0;
    cc_xy2ll(double(x), double(y), &lat, &lon);
    char text[128];
    std::snprintf(text, sizeof text, "pt %d [%ld] lat/lon %0.5lf %0.5lf <Enter> to keep  <Esc> to quit", p,
                  long(attribute), lat, lon);
    return text;
}

// 'm' with the keyboard.
void move_point_keys(working_segment& buf, int16_t* x, int16_t* y)
{
    int16_t step = 16;
    {
        prompt_line p("Move near a point & hit <Enter>");
        mark_point(x, y, &step);
    }
    // The point is picked by nearness, so the cursor need not be on it; below, the cursor jumps to
    // the point's own pixel.
    const int16_t p = nearest_to_cursor(buf, *x, *y);
    if (p < 0) return;
    show_menu(6);
    prompt_line prompt(move_prompt(p));
    int16_t old_x, old_y;
    // The old pixel is kept because the buffer is overwritten before the old lines are painted
    // out.
    point_pixel(buf.points[p], &old_x, &old_y);
    *x = old_x;
    *y = old_y;

    rubber_pair rubber;
    cursor_mark readout;
    readout.colour = colour_cut;
    auto show_all = [&] {
        rubber.draw(buf, p, *x, *y);
        if (cursor_readout == 1) {
            readout.draw(*x, *y);
            prompt.replace(readout_prompt(p, buf.attribute, *x, *y));
        }
    };
    // Removes the read-out mark before the lines, the reverse of show_all, since the mark was
    // drawn over them.
    auto hide_all = [&] {
        readout.erase();
        rubber.erase();
    };
    show_all();
    for (;;) {
        const int16_t key = input_key(nullptr, x, y, &step, 1);
        // Everything temporary comes off after each key, before any permanent drawing. Otherwise a
        // later erase would put old map pixels over the new lines.
        hide_all();
        if (key == 'c') {
            cursor_readout = cursor_readout == 1 ? 0 : 1;
            if (cursor_readout == 0) prompt.clear();
            // The second legend line depends on cursor_readout, so the menu is drawn again after
            // the switch.
            show_menu(6);
        } else if (key == key_enter) {
            buf.points[p] = cursor_point(*x, *y);
            redraw(buf);
            // The old lines are painted out before the new ones are drawn, so that where they
            // cross the new ones stay whole. The markers come last, on top of both.
            neighbour_lines(buf, p, old_x, old_y, colour_map);
            neighbour_lines(buf, p, *x, *y, colour_picked);
            neighbour_pixels(buf, p, *x, *y);
            break;
        } else if (key == key_esc) {
            // The buffer has not been touched at this point, so Esc leaves the point where it was.
            break;
        }
        show_all();
    }
    prompt.clear();
    show_menu(2);
}

// 'm' with the tablet: point after point until Exit Move.
void move_point_tablet(working_segment& buf, int16_t* x, int16_t* y)
{
    int16_t step = 16;
    for (bool more = true; more;) {
        int16_t key;
        {
            prompt_line p("Move near a point & hit <Enter>");
            key = point_until_enter(x, y, &step);
        }
        if (key == key_esc) break;
        const int16_t p = nearest_to_cursor(buf, *x, *y);
        if (p < 0) break;
        show_menu(6);
        prompt_line prompt(move_prompt(p));
        int16_t old_x, old_y;
        point_pixel(buf.points[p], &old_x, &old_y);
        *x = old_x;
        *y = old_y;
        // Starts at the old pixel, so leaving without an 'm' draws the lines back where they were.
        int16_t set_x = old_x, set_y = old_y;  // the last position set
        rubber_pair rubber;
        rubber.draw(buf, p, *x, *y);
        for (;;) {
            key = input_key(nullptr, x, y, &step, 1);
            if (key == 'm') {
                rubber.draw(buf, p, *x, *y);
                set_x = *x;
                set_y = *y;
                // Each 'm' stores the position at once, and the point can be set again any number
                // of times before 'k' or Exit Move.
                buf.points[p] = cursor_point(set_x, set_y);
                redraw(buf);
            } else if (key == 'k' || key == key_esc) {
                rubber.erase();
                // Exit Move keeps P as the last 'm' left it.
                if (key == 'k') buf.points[p] = cursor_point(set_x, set_y);
                neighbour_lines(buf, p, old_x, old_y, colour_map);
                neighbour_lines(buf, p, set_x, set_y, colour_picked);
                if (key == key_esc) more = false;
                // Leaves the inner loop; the outer one then asks for the next point unless more
                // was cleared.
                break;
            } else if (key == 's') {
                rubber.erase();
                // Painted out before the deletion, while the buffer still has the lines to and
                // from the point.
                erase_drawn(buf);
                delete_point(buf, p);
                redraw(buf);
                break;
            }
        }
    }
    show_menu(2);
}

}  // namespace

// ---------------------------------------------------------------- buffer operations

int16_t close_points(working_segment& buf)
{
    if (buf.npts <= 0) return 0;
    const line_point& first = buf.points[0];
    const line_point& last = buf.points[buf.npts - 1];
    // An exact comparison, which holds for a copy made by an earlier close. A lone point equals
    // itself, so it also counts as closed.
    if (first.lat == last.lat && first.lon == last.lon) return 0;
    // Returns before any write, so a full segment is unchanged.
    if (buf.npts >= max_segment_points) return -1;
    buf.points[buf.npts] = first;
    ++buf.npts;
    return 1;
}

int16_t add_points_around(working_segment& buf, int16_t p)
{
    const int16_t n = buf.npts;
    if (n < 2 || p < 0 || p >= n) return 0;
    // An end point has a line on one side and gets one new point; an inner point gets one on each
    // side. The result is the number added, 0 for a bad index or fewer than two points, or -1 when
    // there is no room.
    const int16_t added = (p == 0 || p == n - 1) ? 1 : 2;
    if (n + added > max_segment_points) return -1;
    line_point* pts = buf.points;
    if (p == n - 1) {
        // Before the last point.
        const line_point mid = halfway(pts[n - 2], pts[n - 1]);
        // The last point moves up before its old place is filled: a, b, c with p = 2 becomes a, b,
        // m, c.
        pts[n] = pts[n - 1];
        pts[n - 1] = mid;
    } else if (p == 0) {
        const line_point mid = halfway(pts[0], pts[1]);
        // The ranges overlap and move upwards, so the copy runs from the end; a forward copy would
        // overwrite points not yet moved.
        std::copy_backward(pts + 1, pts + n, pts + n + 1);
        pts[1] = mid;
    } else {
        // Both midpoints are taken before anything moves. With a, b, c and p = 1 the result is a,
        // m1, b, m2, c: c goes to index 4, m2 to 3, b to 2 and m1 to 1.
        const line_point before = halfway(pts[p - 1], pts[p]);
        const line_point after = halfway(pts[p], pts[p + 1]);
        std::copy_backward(pts + p + 1, pts + n, pts + n + 2);
        pts[p + 2] = after;
        // Must precede the next line, which overwrites the old place of the point.
        pts[p + 1] = pts[p];
        pts[p] = before;
    }
    buf.npts = int16_t(n + added);
    return added;
}

int16_t delete_point(working_segment& buf, int16_t p)
{
    if (p < 0 || p >= buf.npts) return 0;
    // Moves the later points down by one. For the last point the range is empty and the smaller
    // count alone removes it.
    std::copy(buf.points + p + 1, buf.points + buf.npts, buf.points + p);
    --buf.npts;
    return 1;
}

int16_t save_edited_segment(working_segment& buf, int16_t segment)
{
    // A bad index has its own code, apart from the negative results handed on from
    // append_temp_record.
    if (segment < 0 || segment >= segment_count) return -5;
    float box[4];
    // The bounds are worked out before the write because they belong to the buffer being appended;
    // this copy puts the old ones back if the write fails.
    std::copy(buf.box, buf.box + 4, box);
    segment_bounds(buf.points, buf.npts, buf.box);
    const int16_t record = append_temp_record(buf);
    if (record < 0) {
        std::copy(box, box + 4, buf.box);
        return record;
    }
    // Set once the record exists, so after a failure the segment still refers to its earlier
    // state.
    segment_state[segment] = record;
    return record;
}

int16_t set_attribute_from_text(working_segment& buf, int16_t segment, const char* text)
{
    long value = 0;
    char rest = 0;
    // The whole text must be one integer that fits the 32-bit attribute.
    if (std::sscanf(text, "%ld %c", &value, &rest) != 1 || value < INT32_MIN || value > INT32_MAX) return -1;
    return write_attribute(buf, edited_name(), segment, int32_t(value)) == 0 ? 0 : -1;
}

// ---------------------------------------------------------------- the command

int16_t edit_segment(int16_t* x, int16_t* y)
{
    // The cursor moves in local copies. They go back to the caller after a save, a delete or a
    // failed pick or read; 'x' and Esc leave the caller's position as it was.
    int16_t lx = *x, ly = *y;
    show_menu(2);
    int32_t position = 0;
    int16_t segment;
    {
        prompt_line p("Move near line & hit <Enter>");
        segment = find_segment(edited_name(), &position, &lx, &ly);
    }
    if (segment < 0) {
        *x = lx;
        *y = ly;
        return 0;
    }
    working_segment& buf = segment_buffer;
    if (plot_segment(buf, colour_picked, colour_marker, edited_name(), position, segment) < 0) {
        tell("Could not read the segment  'HIT ANY KEY'");
        *x = lx;
        *y = ly;
        return 0;
    }

    for (;;) {
        const std::string text = line_prompt(segment, buf.attribute);
        int16_t key;
        {
            prompt_line p(text);
            key = wait_key();
        }
        if (key == 'z' && zoom_depth < zoom_max - 1) {
            const int16_t z = zoom_command(2);
            // Esc and 0 mean that no new view was plotted. After a plot the segment is drawn again
            // from the buffer, since unsaved changes exist nowhere else.
            if (z != key_esc && z != 0) redraw(buf);
        }
        if (key == 'r' && zoom_depth > 0) {
            reset_zoom();
            redraw(buf);
        }
        if (key == 'R') {
            replot_view();
            redraw(buf);
        }
        if (key == 'l' && zoom_depth > 0) {
            last_zoom();
            redraw(buf);
        }
        if (key == 'I') save_screen_image(text.c_str());
        if (key == 'A') {
            // Room for the pixels under the 100 by 47 input box; the sizes in the call below must
            // agree with it.
            static uint8_t under[100 * 47];
            char typed[32] = {};
            graph_input(typed, sizeof typed, under, "Enter", "Attrib", 0, 0, 100, 47, 1, 1, graph_font, colour_marker);
            // Esc or a text that is no integer writes nothing.
            set_attribute_from_text(buf, segment, typed);
        }
        if (key == 'c') {
            // A result of 0 means the line was closed already, and nothing is drawn.
            const int16_t r = close_points(buf);
            if (r < 0) {
                tell("The segment holds 1000 points  'HIT ANY KEY'");
            } else if (r > 0) {
                int16_t x0, y0, x1, y1;
                // close_points has just appended the copy, so the old last point is now the second
                // from the end.
                closing_pixel(buf.points[buf.npts - 2], &x0, &y0);
                closing_pixel(buf.points[0], &x1, &y1);
                draw_line(0, x0, y0, x1, y1, colour_picked);
                plot_pixel(0, x0, y0, colour_marker);
                plot_pixel(0, x1, y1, colour_marker);
            }
        }
        if (key == 'a') {
            {
                prompt_line p("Move near center point & hit <Enter>");
                int16_t step = 16;
                mark_point(&lx, &ly, &step);
            }
            const int16_t p = nearest_to_cursor(buf, lx, ly);
            if (p >= 0) {
                erase_drawn(buf);
                // A refusal leaves the buffer unchanged, so the redraw below brings back the
                // segment just painted out.
                if (add_points_around(buf, p) < 0) tell("The segment holds 1000 points  'HIT ANY KEY'");
                redraw(buf);
            }
        }
        if (key == 'D') {
            erase_drawn(buf);
            // Deleting marks the segment's state and writes no record here.
            segment_state[segment] = state_deleted;
            *x = lx;
            *y = ly;
            ++change_count;
            return 1;
        }
        if (key == 'm') {
            if (tablet_on)
                move_point_tablet(buf, &lx, &ly);
            else
                move_point_keys(buf, &lx, &ly);
        }
        if (key == 'd') {
            {
                prompt_line p("Move near a point & hit <Enter>");
                int16_t step = 16;
                mark_point(&lx, &ly, &step);
            }
            const int16_t p = nearest_to_cursor(buf, lx, ly);
            if (p >= 0) {
                erase_drawn(buf);
                delete_point(buf, p);
                redraw(buf);
            }
        }
        if (key == 's') {
            const int16_t r = save_edited_segment(buf, segment);
            if (r < 0) {
                // The run goes on, so that what was saved before is not lost.
                char message[80];
                // Codes -1 to -4 are shown as 1 to 4, and anything lower is shown as 4.
                std::snprintf(message, sizeof message, "Write failure at %d -- segment not saved  'HIT ANY KEY'",
                              r >= -4 ? -r : 4);
                tell(message);
                // Goes back to the prompt with the buffer intact, so the save can be tried again.
                continue;
            }
            draw_segment(buf, colour_saved, colour_saved_marker);
            *x = lx;
            *y = ly;
            // Counts saves and deletes alike; leaving with 'x' does not reach it.
            ++change_count;
            return 1;
        }
        // Esc leaves as 'x' does, so that the end of the input cannot hold
        // the command for ever.
        if (key == 'x' || key == key_esc) return 0;
    }
}
