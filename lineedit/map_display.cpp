// The editor's map display and line plotting.
#include "lineedit/map_display.h"

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <string>

#include "mapproj/mapproj.h"
#include "pc/vpc.h"
#include "screen/clip.h"
#include "screen/draw.h"
#include "screen/driver.h"
#include "screen/keys.h"

// Size of the whole screen in pixels, taken by boot_display from the mode report; screen_width and
// screen_height cover just the map area within it.
int16_t full_width = 0;
int16_t full_height = 0;
// boot_display keeps 96 / menu_divisor rows out of the map: 48 rows with 2, 32 rows with 3.
int16_t menu_divisor = 2;

const rgb_colour builtin_palette[16] = {
    {0, 0, 0},     {46, 46, 46},  {128, 128, 128}, {191, 191, 191}, {255, 255, 255}, {255, 0, 0},
    {255, 128, 0}, {191, 191, 0}, {0, 255, 0},     {0, 191, 191},   {40, 40, 255},   {128, 0, 255},
    {191, 0, 191}, {96, 28, 14},  {0, 20, 60},     {105, 90, 75},
};
// set_palette hands this buffer to the driver whatever the letter, and refills it from
// builtin_palette for 'v' alone.
rgb_palette palette_buffer{};

// Bounds in degrees of what the screen shows, set by view_window and compared with segment boxes
// in outside_box. They must match the projection in force, so set_view renews both together.
float view_min_lat = 0, view_max_lat = 0, view_min_lon = 0, view_max_lon = 0;

namespace {

// Projected coordinates farther off than this are clipped before drawing.
constexpr double near_limit = 8192.0;

// Projects one point into pixels (truncated later by the caller).
void project(const line_point& p, double dlat, double dlon, double& x, double& y)
{
    cc_ll2xy(&x, &y, double(p.lat) + dlat, double(p.lon) + dlon);
}

// The ends in pixels of the edge between two projected points, clipped in
// floating point first when an end lies far off the screen; false when the
// clipped edge misses the screen.
bool edge_ends(double x0, double y0, double x1, double y1, int16_t ends[4])
{
    // to_pixel limits each coordinate on its own, which would change the slope of an edge with a
    // far-off end. Clipping in doubles first keeps the visible part in place.
    if (std::fabs(x0) > near_limit || std::fabs(y0) > near_limit || std::fabs(x1) > near_limit ||
        std::fabs(y1) > near_limit) {
        // The clip window reaches a little past the screen on every side, so a cut end truncates
        // to a pixel that is off the screen.
        if (!clip_segment(x0, y0, x1, y1, -2.0, -2.0, double(screen_width) + 1.0, double(screen_height) + 1.0))
            return false;
    }
    ends[0] = to_pixel(x0);
    ends[1] = to_pixel(y0);
    ends[2] = to_pixel(x1);
    ends[3] = to_pixel(y1);
    return true;
}

// The points' latitudes and longitudes as doubles, shifted by (dlat, dlon).
void to_doubles(const line_point* points, int32_t n, double dlat, double dlon, double* lats, double* lons)
{
    for (int32_t k = 0; k < n; ++k) {
        lats[k] = double(points[k].lat) + dlat;
        lons[k] = double(points[k].lon) + dlon;
    }
}

// Whether every one of n projected points is near the screen.
bool all_near(const double* xs, const double* ys, int32_t n)
{
    bool near = true;
    for (int32_t k = 0; k < n; ++k) near &= std::fabs(xs[k]) <= near_limit && std::fabs(ys[k]) <= near_limit;
    return near;
}

// The pixels (x, y pairs) of n points near the screen: truncated, as
// to_pixel does.
void near_pixels(const double* xs, const double* ys, int32_t n, int16_t* xy)
{
    for (int32_t k = 0; k < n; ++k) {
        xy[2 * k] = int16_t(xs[k]);
        xy[2 * k + 1] = int16_t(ys[k]);
    }
}

// Draws n points: a pixel at each and a line from the previous one. The
// points are projected a block at a time; those near the screen go to the
// pen in runs, and an edge with a far-off end is clipped first.
void draw_points(const line_point* points, int32_t n, double dlat, double dlon, screen_pen& pen, bool& have_prev,
                 double& px, double& py)
{
    // The same test as all_near, and also false for NaN, so such a point never enters a run.
    const auto near = [](double x, double y) { return std::fabs(x) <= near_limit && std::fabs(y) <= near_limit; };
    // Limits the arrays on the stack. A full segment buffer of 1000 points goes through as blocks
    // of 256, 256, 256 and 232.
    constexpr int32_t block = 256;
    double lats[block], lons[block], xs[block], ys[block];
    int16_t run[2 * block], before[2];
    // Whether the previous point may start a run's line: near, or none.
    bool prev_near = !have_prev || near(px, py);
    double x0 = px, y0 = py;
    for (int32_t first = 0; first < n; first += block) {
        const int32_t m = std::min(n - first, block);
        to_doubles(points + first, m, dlat, dlon, lats, lons);
        cc_ll2xy_block(lats, lons, m, xs, ys, nullptr);
        if (prev_near && all_near(xs, ys, m)) {
            // The common block, wholly near the screen: one run.
            near_pixels(xs, ys, m, run);
            before[0] = to_pixel(x0);
            before[1] = to_pixel(y0);
            pen.polyline(run, m, have_prev ? before : nullptr);
            // The last point is kept so that the next block's first line starts from it. prev_near
            // is already true here and stays so.
            x0 = xs[m - 1];
            y0 = ys[m - 1];
            have_prev = true;
            continue;
        }
        int32_t in_run = 0;
        bool joined = false;  // the run's first point has a line from the point before
        const auto draw_run = [&] {
            pen.polyline(run, in_run, joined ? before : nullptr);
            in_run = 0;
        };
        for (int32_t k = 0; k < m; ++k) {
            const double x = xs[k], y = ys[k];
            const bool here_near = near(x, y);
            // Both ends of an edge must be near for it to go unclipped. With x at 100, 9000, 200,
            // 210 and y on the screen, 100 forms a run, 9000 and 200 take the clipped branch, and
            // 210 starts a new run joined to 200.
            if (here_near && prev_near) {
                if (in_run == 0) {
                    // have_prev is false only at the very first point of a segment, which then
                    // gets a pixel but no line.
                    joined = have_prev;
                    before[0] = to_pixel(x0);
                    before[1] = to_pixel(y0);
                }
                run[2 * in_run] = int16_t(x);
                run[2 * in_run + 1] = int16_t(y);
                ++in_run;
            } else {
                // Flushes the run first, so the points reach the pen in their order along the
                // line.
                draw_run();
                pen.pixel(to_pixel(x), to_pixel(y));
                int16_t e[4];
                if (have_prev && edge_ends(x0, y0, x, y, e)) pen.line(e[0], e[1], e[2], e[3]);
            }
            x0 = x;
            y0 = y;
            prev_near = here_near;
            have_prev = true;
        }
        // run is reused by the next block, so it must be drawn out here; the line goes on through
        // x0, y0 and have_prev.
        draw_run();
    }
    // Hands the last point back, so that a caller feeding one segment in several chunks gets an
    // unbroken line.
    px = x0;
    py = y0;
}

void draw_markers(const line_point* points, int32_t n, int16_t colour)
{
    for (int32_t k = 0; k < n; ++k) {
        double x, y;
        project(points[k], 0.0, 0.0, x, y);
        plot_pixel(0, to_pixel(x), to_pixel(y), colour);
    }
}

// The comparisons are strict, so a box that only touches the view counts as inside: a box from 20
// to 25 is kept by a view ending at 20. Longitudes are not wrapped here; view_window widens its
// range instead.
bool outside_box(const float box[4])
{
    return view_max_lon < box[box_min_lon] || view_max_lat < box[box_min_lat] || view_min_lon > box[box_max_lon] ||
           view_min_lat > box[box_max_lat];
}

// Reads the count at the head of <line>.bin: the count, or -1.
int16_t bin_count(const char* line)
{
    vpc::dos_file bin(std::string(line) + ".bin", "rb");
    if (!bin) return -1;
    int16_t n = 0;
    return read_segment_total(bin.get(), n) == line_ok ? n : -1;
}

}  // namespace

// Truncation maps everything between -1 and 1 to 0, so -0.7 gives 0. Values out of int16 range are
// held at its ends, 40000 giving 32767, because converting them directly would be undefined.
int16_t to_pixel(double v)
{
    if (!(v > -32768.0)) return -32768;  // NaN included
    if (v > 32767.0) return 32767;
    return int16_t(v);  // towards zero
}

void plot_edge(double x0, double y0, double x1, double y1, int16_t colour)
{
    int16_t e[4];
    if (edge_ends(x0, y0, x1, y1, e)) draw_line(0, e[0], e[1], e[2], e[3], colour);
}

bool box_outside_view(const float box[4]) { return outside_box(box); }

void boot_display()
{
    menu_divisor = 2;
    detect_video_board();
    mode_report report{};
    int16_t rows = 0;
    // The tests form a chain: a mode that does not come up changes display_mode, and a later test
    // picks up the new letter. 'X' and 'Y' fall back to 'V', and 'V' to 'E', so the order of these
    // blocks matters.
    if (display_mode == 'X') {
        rows = set_video_mode(480, &report);
        if (report.rows < 400) display_mode = 'V';
    }
    if (display_mode == 'Y') {
        rows = set_video_mode(400, &report);
        if (report.rows < 400) display_mode = 'V';
    }
    if (display_mode == 'V') {
        rows = set_video_mode(0x12, &report);
        if (report.rows != 480) display_mode = 'E';
    }
    // 'S' and 'E' have no fallback, so a wrong row count ends the program.
    if (display_mode == 'S') {
        rows = set_video_mode(0x13, &report);
        if (report.rows != 200) skarvel_fatal("Could not boot color board.\n");
        menu_divisor = 3;
    }
    if (display_mode == 'E') {
        rows = set_video_mode(0x10, &report);
        if (report.rows != 350) skarvel_fatal("Could not boot color board.\n");
    }
    if (report.rows < 0) skarvel_fatal("Could not boot board -- row = %d\n\n", rows);
    program_mode_report = report;
    full_width = report.columns;
    full_height = report.rows;
    screen_width = full_width;
    // 480 rows with divisor 2 leave 432 for the map; the 200 rows of 'S' with divisor 3 leave 168.
    screen_height = int16_t(full_height - 96 / menu_divisor);
}

void set_palette(char letter)
{
    if (letter == 'v')
        for (int i = 0; i < 16; ++i) palette_buffer.colour[i] = builtin_palette[i];
    gfx_set_palette(&palette_buffer);
}

void set_palette_hook(uint8_t letter) { set_palette(char(letter)); }

int16_t set_projection(double pixsize, double clat, double clon)
{
    map_params p;
    p.pixsize = pixsize;
    p.clat = clat;
    p.clon = clon;
    p.lon0 = clon;
    // The two latitudes lie 10 degrees either side of the centre: 70 and 50 for a centre at 60.
    p.lat1 = clat + 10.0;
    p.lat2 = clat - 10.0;
    image_window = window_rect{0, 0, screen_width, screen_height};
    return set_map_control(char(ec.projection), &p);
}

int16_t set_view(double pixsize, double clat, double clon)
{
    const int16_t r = set_projection(pixsize, clat, clon);
    // Must follow set_projection, because the bounds are found by turning screen points back into
    // degrees with the projection just set.
    view_window();
    return r;
}

void view_window()
{
    // Each bound starts beyond the opposite end of the range, so the first point replaces it.
    float max_lat = -360, max_lon = -360, min_lat = 360, min_lon = 360;
    const double W = double(screen_width), H = double(screen_height);
    // Eight points around the edge of the map area. Their order counts: the loop takes index 1 as
    // the middle of the left edge and index 5 as the middle of the right edge.
    const double pts[8][2] = {{0, 0}, {0, H / 2}, {0, H}, {320, H},
                              {W, H}, {W, H / 2}, {W, 0}, {double(screen_width / 2), 0}};
    double lat = 0, lon = 0, left_lon = 0, right_lon = 0;
    for (int i = 0; i < 8; ++i) {
        cc_xy2ll(pts[i][0], pts[i][1], &lat, &lon);
        if (i == 1) left_lon = lon;
        if (i == 5) right_lon = lon;
        max_lat = std::max(max_lat, float(lat));
        min_lat = std::min(min_lat, float(lat));
        max_lon = std::max(max_lon, float(lon));
        min_lon = std::min(min_lon, float(lon));
    }
    // Brings both longitudes to 180 or less so that they can be compared. A view from 170 to 190
    // becomes 170 and -170, left exceeds right, and the test further down opens the range to all
    // longitudes.
    if (left_lon > 180) left_lon -= 360;
    if (right_lon > 180) right_lon -= 360;
    double x = 0, y = 0;
    // A pole inside the screen is missed by points on the edge, yet every longitude meets there.
    // So it is projected itself, and if visible the latitude bound goes just past it and the
    // longitudes are opened fully.
    cc_ll2xy(&x, &y, -89.999, lon);
    if (x >= 0 && x < W && y > 0 && y < H) {
        min_lat = -90.001f;
        min_lon = -360;
        max_lon = 360;
    }
    cc_ll2xy(&x, &y, 89.999, lon);
    if (x >= 0 && x < W && y > 0 && y < H) {
        max_lat = 90.001f;
        min_lon = -360;
        max_lon = 360;
    }
    if (left_lon > right_lon) {
        min_lon = -360;
        max_lon = 360;
    }
    view_min_lat = min_lat;
    view_max_lat = max_lat;
    view_min_lon = min_lon;
    view_max_lon = max_lon;
}

// Mode 0 draws a line as its files stand and leaves the editor state alone; mode 1 also records
// the segment count and which segments are in view; mode 2 applies temp records, deletions and the
// shift. Returns the number of segments whose box meets the view, -1 when the files cannot be
// opened or their counts read, or -2 on Esc.
int16_t plot_line(int16_t colour, const char* line, int16_t mode)
{
    const std::string base(line);
    // The .bin is read front to back through a buffer of its own, larger
    // than stdio's, which outlives the file.
    static char bin_buffer[1 << 16];
    vpc::dos_file bin(base + ".bin", "rb");
    if (!bin) return -1;
    // setvbuf has to come before the first read of the file.
    std::setvbuf(bin.get(), bin_buffer, _IOFBF, sizeof bin_buffer);
    vpc::dos_file hdr(base + ".hdr", "rb");
    if (!hdr) return -1;
    int16_t count = 0, hdr_count = 0;
    if (read_segment_total(bin.get(), count) != line_ok) return -1;
    // The value is not used further, but reading it moves the .hdr to its first entry.
    if (read_segment_total(hdr.get(), hdr_count) != line_ok) return -1;
    bin_reader reader(bin.get());

    if (mode == 1) {
        segment_count = count;
        // segment_state has one element more than max_segments, so the marker fits even at a count
        // of 32767.
        segment_state[count] = state_end_marker;
    } else if (mode == 2) {
        // Takes in the segments added during the run, which the count in the .bin does not
        // include.
        count = segment_count;
    }
    const bool shifted = mode == 2 && shift_count != 0;
    const double dlat = shifted ? shift_dlat : 0.0, dlon = shifted ? shift_dlon : 0.0;

    static working_segment temp_seg;  // a temp record; the segment buffer stays the caller's
    static line_point chunk[max_segment_points];
    // One pen for the whole line, lifted after every segment drawn.
    screen_pen pen(0, colour);
    int16_t drawn = 0;
    bool hdr_left = true;
    for (int16_t i = 0; i < count; ++i) {
        if (esc_dropping_others()) return -2;
        const int16_t state = mode == 0 ? state_outside : segment_state[i];
        // Starts as outside and is raised to state_in_view once the box passes, so a segment
        // skipped on the way keeps state_outside.
        if (mode == 1) segment_state[i] = state_outside;
        // Segments made during the run have no .hdr entry: their data is in the work file.
        segment_index_entry e{};
        bool have_entry = false;
        // One entry is read per segment, even for a deleted or replaced one: the .hdr is read in
        // sequence, and skipping a read would give later segments the wrong offset and box.
        if (hdr_left) {
            have_entry = read_index_entry(hdr.get(), e) == line_ok;
            hdr_left = have_entry;
        }
        const bool from_temp = mode == 2 && state >= 0;
        if (mode == 2 && state == state_deleted) continue;
        float box[4];
        if (from_temp) {
            if (load_temp_record(state, temp_seg) != line_ok) continue;
            std::copy(temp_seg.box, temp_seg.box + 4, box);
        } else {
            if (!have_entry) continue;
            std::copy(e.box, e.box + 4, box);
        }
        // The box moves with the points, otherwise the view test would judge the line by its
        // unshifted place.
        if (shifted) {
            box[box_min_lon] += float(dlon);
            box[box_max_lon] += float(dlon);
            box[box_min_lat] += float(dlat);
            box[box_max_lat] += float(dlat);
        }
        if (outside_box(box)) continue;
        if (mode == 1) segment_state[i] = state_in_view;
        ++drawn;
        bool have_prev = false;
        double px = 0, py = 0;
        if (from_temp) {
            draw_points(temp_seg.points, temp_seg.npts, dlat, dlon, pen, have_prev, px, py);
            pen.lift();
            continue;
        }
        line_segment head{};
        if (reader.head_at(e.offset, head) != line_ok) continue;
        // Points are read in chunks, so a segment of any length is drawn.
        int32_t left = head.npts;
        // have_prev, px and py live across the chunks, so 2500 points read as 1000, 1000 and 500
        // still make one line.
        while (left > 0) {
            const int16_t n = int16_t(std::min<int32_t>(left, max_segment_points));
            if (reader.points(n, chunk) != line_ok) break;
            draw_points(chunk, n, dlat, dlon, pen, have_prev, px, py);
            left -= n;
        }
        pen.lift();
    }
    return drawn;
}

int16_t plot_map(double pixsize, double clat, double clon, int16_t mode)
{
    // The view bounds must be set before any plot_line call, which tests boxes against them.
    set_view(pixsize, clat, clon);
    fill_box(0, colour_map, nullptr, 0, 0, screen_width, screen_height);

    // The first plot fixes the edited line's segment count even when Esc
    // stops it before the line is reached.
    if (mode == 1) {
        const int16_t n = bin_count(edited_name());
        if (n >= 0) {
            // Segments not reached because of Esc thus hold a valid state.
            std::fill(segment_state, segment_state + n, state_outside);
            segment_count = n;
            segment_state[n] = state_end_marker;
        }
    }
    char text[160];
    for (int16_t b = 0; b < background_count; ++b) {
        // Esc between two lines gives -1, Esc while a line is being drawn gives -2.
        if (esc_dropping_others()) return -1;
        const char* name = line_name(background_lines[b]);
        std::snprintf(text, sizeof text, "Plotting Line '%s'", name);
        show_prompt(text, colour_prompt_field, colour_text);
        const int16_t r = plot_line(colour_background_line, name, 0);
        clear_prompt(text, colour_prompt_field, colour_text);
        // Only Esc stops the map; a background line whose files cannot be read (-1) is passed
        // over.
        if (r < -1) return -2;
    }
    std::snprintf(text, sizeof text, "Plotting Line to Edit '%s'", edited_name());
    show_prompt(text, colour_prompt_field, colour_text);
    const int16_t r = plot_line(colour_edited, edited_name(), mode);
    clear_prompt(text, colour_prompt_field, colour_text);
    if (r < -1) return -2;
    return 1;
}

int16_t plot_segment(working_segment& buf, int16_t line_colour, int16_t marker_colour, const char* line,
                     int32_t position, int16_t i)
{
    // The state decides what position means: an offset in "skarvel.tmp" for a segment with a temp
    // record, else an offset in the .bin.
    if (i >= 0 && i <= max_segments && segment_state[i] >= 0) {
        if (read_temp_record(position, buf) != line_ok) return -1;
    } else {
        const std::string base(line);
        vpc::dos_file bin(base + ".bin", "rb");
        if (!bin) return -1;
        static working_segment loaded;
        // Loaded into a separate segment first, so a failed read leaves buf as it was.
        if (load_bin_segment(bin.get(), position, loaded) != line_ok) return -1;
        int32_t attribute = 9999;
        vpc::dos_file atr(base + ".atr", "rb");
        // 9999 stands for the attribute when there is no .atr or it cannot supply segment i; it is
        // set again because a failed read may have altered the variable.
        if (atr && read_attribute_at(atr.get(), i, attribute) != line_ok) attribute = 9999;
        buf.npts = loaded.npts;
        std::copy(loaded.box, loaded.box + 4, buf.box);
        std::copy(loaded.points, loaded.points + loaded.npts, buf.points);
        buf.attribute = attribute;
    }
    draw_segment(buf, line_colour, marker_colour);
    return 1;
}

void draw_segment(const working_segment& buf, int16_t line_colour, int16_t marker_colour)
{
    // Keeps the loops within the points array whatever count the buffer carries.
    const int32_t n = std::clamp<int32_t>(buf.npts, 0, max_segment_points);
    bool have_prev = false;
    double px = 0, py = 0;
    {
        screen_pen pen(0, line_colour);
        draw_points(buf.points, n, 0.0, 0.0, pen, have_prev, px, py);
    }
    // Comes after the pen's block has ended, so the markers are plotted over the line.
    draw_markers(buf.points, n, marker_colour);
}

void skarvel_fatal(const char* format, ...)
{
    // The switch to text mode comes before the message, and the work files are closed before the
    // exit.
    text_mode_for_message();
    va_list args;
    va_start(args, format);
    vpc::con_vprintf(format, args);
    va_end(args);
    close_work_files();
    vpc::pc_exit(vpc::exit_failed);
}
