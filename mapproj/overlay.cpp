// Graticules, map files and corner read-outs over the window projection.
#include "mapproj/overlay.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "mapproj/mapproj.h"
#include "pc/vpc.h"
#include "screen/clip.h"
#include "screen/draw.h"
#include "screen/text.h"
#include "pc/binio.h"

// Projects lines of constant latitude or longitude, and points read from map files, into the image
// window and plots them on one page. A net first takes the window's extent in degrees from the
// inverse conversion, then lays meridians and parallels over it as straight pieces, clipped before
// they become 16-bit pixels and tested against the window pixel by pixel. A spacing below one
// degree goes to the fine net, which afterwards calls back for the whole-degree net on top. All of
// this reads the shared cc, image_window and fold bounds, so the window must be set beforehand.
const char* const map_file_names[map_file_count] = {
    "coast.dat", "namap.dat", "samap.dat", "eumap.dat",   "aimap.dat",
    "asmap.dat", "afmap.dat", "anmap.dat", "country.dat", "eus.dat",
};

namespace {

constexpr int16_t overlay_page = 3;
// More lines than this in either direction is no graticule a screen can
// show; such a spacing is refused rather than drawn for hours.
constexpr double graticule_line_limit = 1000.0;
// Line ends are clipped to this square before they become 16-bit pixels.
constexpr double pixel_clip = 16383.0;
// Chords of one parallel at most (a full turn at the finest accepted spacing
// needs about a thousand).
constexpr int32_t chord_limit = 20000;

using vpc::dos_file;

// The last column is x + w - 1: a window at x = 10 with w = 100 holds columns 10 to 109. The
// arguments are 32 bits wide so that a far pixel is not wrapped into the window first.
bool in_window_i(int32_t x, int32_t y)
{
    const window_rect& w = image_window;
    return x >= w.x && x <= w.x + w.w - 1 && y >= w.y && y <= w.y + w.h - 1;
}

// Strictly inside the window less the label insets.
bool in_label_area(double x, double y)
{
    // A 512 by 512 window at the origin accepts positions between 15 and 496 across and between 10
    // and 501 down, bounds excluded.
    const window_rect& w = image_window;
    return x > w.x + 15 && x < w.x + w.w - 16 && y > w.y + 10 && y < w.y + w.h - 11;
}

// The pixel of a line's end, truncated. An end within a ten-millionth of a
// pixel of a whole one is taken as that one: the ends of the net's lines
// are the window's edges carried to latitude and longitude and back, which
// come back off by a unit of the last place either way.
int16_t end_pixel(double v)
{
    const double whole = std::round(v);
    // 99.99999999 becomes 100 here, while 99.9 is left to truncate to 99.
    if (std::fabs(whole - v) <= 1e-7) v = whole;
    return int16_t(std::trunc(v));
}

// A line between two projected positions, truncated to pixels.
void line_between(double x1, double y1, double x2, double y2, int16_t colour)
{
    // Projected positions may reach 1e9, far past 16 bits, so the clip must come before end_pixel
    // narrows them. The square is larger than the window on purpose of range only;
    // draw_window_line still drops pixels outside the window.
    if (!clip_segment(x1, y1, x2, y2, -pixel_clip, -pixel_clip, pixel_clip, pixel_clip)) return;
    draw_window_line(overlay_page, end_pixel(x1), end_pixel(y1), end_pixel(x2), end_pixel(y2), colour);
}

struct point {
    double x = 0, y = 0;
};

// The result code is dropped: a point with no image still gives finite, bounded coordinates, which
// the later clip and window tests deal with.
point project_point(double lat, double lon)
{
    point p;
    cc_ll2xy(&p.x, &p.y, lat, lon);
    return p;
}

// Pixel of a position known to be near the window (label anchors).
int32_t pixel_of(double v)
{
    if (v > pixel_clip) return int32_t(pixel_clip);
    if (v < -pixel_clip) return -int32_t(pixel_clip);
    return int32_t(std::trunc(v));
}

std::string format_number(const char* fmt, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// Takes off or adds one turn at most, so 190 becomes -170, while 180 and -180 both stay as they
// are.
double fold_180(double lon)
{
    if (lon > 180.0) lon -= 360.0;
    if (lon < -180.0) lon += 360.0;
    return lon;
}

struct extent {
    double lat_max = 0, lat_min = 0, lon_max = 0, lon_min = 0;
    bool pole = false;
};

extent get_extent()
{
    extent e;
    e.pole = window_latlon_extent(&e.lat_max, &e.lat_min, &e.lon_max, &e.lon_min) == 1;
    return e;
}

// Label anchored like a meridian label: centred on the position.
struct label_place {
    int32_t x = 0, y = 0;
};

label_place centred_label(const point& p, const std::string& text)
{
    // Characters advance 5 pixels at the reduction of 3 that put_label uses, so four characters
    // start 10 pixels left of the position. The 5 and that 3 must change together.
    return {pixel_of(p.x) - int32_t(5 * text.size()) / 2, pixel_of(p.y)};
}

void put_label(int16_t colour, const label_place& at, const std::string& text, const uint16_t* font)
{
    // A colour of 0 or less suppresses the label; draw_fine_graticule relies on this for its
    // second net.
    if (colour > 0) draw_label(colour, int16_t(at.x), int16_t(at.y), text.c_str(), 3, font);
}

// Written as a negated comparison so that a NaN quotient is refused too. Over 360 degrees a
// spacing of 0.5 gives 720 and passes, while 0.3 gives 1200 and does not.
bool too_many_lines(double lo, double hi, double spacing) { return !((hi - lo) / spacing <= graticule_line_limit); }

// Lines a net may draw from `start` in steps of the spacing up to `max`,
// counted before the loop starts: a spacing below the precision of the
// window's coordinates would otherwise never step past the maximum. The loop
// still stops at the first line past the maximum; this only bounds it.
int64_t line_bound(double start, double max, double spacing)
{
    const double cap = graticule_line_limit + 3.0;  // accepted spacings need at most 1003
    const double steps = (max - start) / spacing;
    // A start past the maximum still gets one line. Otherwise the 2 covers the start line and one
    // spare: from -100 to -80 by 5 there are 4 steps and a bound of 6, and the sixth pass ends the
    // loop.
    if (!(steps >= 0)) return 1;
    return steps < cap ? int64_t(steps) + 2 : int64_t(cap);
}

bool is_cone_or_polar(char t) { return t == 's' || t == 'l' || t == 'a' || t == 'S'; }

}  // namespace

int16_t in_window_d(double x, double y)
{
    const window_rect& w = image_window;
    // A NaN fails these comparisons and counts as outside, so a caller may convert an accepted
    // position to an integer.
    return x >= w.x && x <= w.x + w.w - 1 && y >= w.y && y <= w.y + w.h - 1 ? 1 : 0;
}

int16_t in_window(int16_t x, int16_t y) { return in_window_i(x, y) ? 1 : 0; }
int16_t out_window_d(double x, double y) { return in_window_d(x, y) ? 0 : 1; }
int16_t out_window(int16_t x, int16_t y) { return in_window(x, y) ? 0 : 1; }

// Walks the longer axis one pixel at a time and moves the other by the slope. From (10,10) to
// (14,12) the slope is 0.5 and the rows plotted are 10, 11, 11, 12, 12.
void draw_window_line(int16_t page, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour)
{
    if (colour < 0 || colour > 255) return;
    // Equal ends would reach the second branch below, where the slope divides by a y difference of
    // zero.
    if (x1 == x2 && y1 == y2) return;
    const int32_t dx = std::abs(int32_t(x2) - x1);
    const int32_t dy = std::abs(int32_t(y2) - y1);
    auto plot = [&](float fx, float fy) {
        const int32_t px = int32_t(fx + 0.5f);
        const int32_t py = int32_t(fy + 0.5f);
        if (in_window_i(px, py)) plot_pixel(page, int16_t(px), int16_t(py), colour);
    };
    if (dy < dx) {
        const int32_t sx = x2 > x1 ? 1 : -1;
        const float slope = float(int32_t(y2) - y1) / float(int32_t(x2) - x1);
        float fy = y1;
        int32_t x = x1;
        for (int32_t i = 0; i <= dx; ++i, x += sx, fy += slope * float(sx)) plot(float(x), fy);
    } else {
        const int32_t sy = y2 > y1 ? 1 : -1;
        const float slope = float(int32_t(x2) - x1) / float(int32_t(y2) - y1);
        float fx = x1;
        int32_t y = y1;
        for (int32_t i = 0; i <= dy; ++i, y += sy, fx += slope * float(sy)) plot(fx, float(y));
    }
}

// Draws the text reduced by d: every d-th glyph row is sampled, and the ten columns fall together
// in groups of d, a pixel being set if any column of its group is. At d = 3 a glyph is 4 pixels
// wide and the next starts 5 further on. There is no window test here, so callers choose a
// position that keeps the text inside.
void draw_label(int16_t colour, int16_t x, int16_t y, const char* text, int16_t d, const uint16_t* font)
{
    if (text == nullptr) return;
    if (font == nullptr) font = graph_font;
    // d divides below and is also the row step, so zero would divide by zero.
    if (d < 1) d = 1;
    int32_t cx = x;
    for (const char* p = text; *p != '\0'; ++p, cx += 15 / d) {
        const unsigned c = static_cast<unsigned char>(*p);
        // A character without a glyph leaves a gap, because the loop still advances cx.
        if (c >= unsigned(font_glyphs)) continue;
        for (int r = 0; r < font_rows; r += d) {
            const uint16_t bits = font[c * font_rows + r];
            for (int k = 0; k < 10; ++k) {
                // Bit 9 is the leftmost of the ten columns and bit 0 the rightmost.
                if ((bits & (1u << (9 - k))) == 0) continue;
                const int32_t px = cx + k / d, py = int32_t(y) + r / d;
                if (px >= INT16_MIN && px <= INT16_MAX && py >= INT16_MIN && py <= INT16_MAX)
                    plot_pixel(overlay_page, int16_t(px), int16_t(py), colour);
            }
        }
    }
}

int16_t window_latlon_extent(double* lat_max_out, double* lat_min_out, double* lon_max_out, double* lon_min_out)
{
    const window_rect& w = image_window;
    const double left = w.x, right = w.x + w.w - 1, middle = w.x + 0.5 * w.w;
    const double top = w.y, bottom = w.y + w.h - 1, middle_row = w.y + 0.5 * w.h;
    const double pts[8][2] = {{left, top},         {middle, top},  {right, top},     {left, middle_row},
                              {right, middle_row}, {left, bottom}, {middle, bottom}, {right, bottom}};
    double la_max = -1e300, la_min = 1e300, lo_max = -1e300, lo_min = 1e300;
    // Only the corners and the edge midpoints are sampled, so an extreme inside the window has to
    // be added separately, as is done for the pole below.
    for (const auto& p : pts) {
        double lat = 0, lon = 0;
        cc_xy2ll(p[0], p[1], &lat, &lon);
        la_max = std::fmax(la_max, lat);
        la_min = std::fmin(la_min, lat);
        lo_max = std::fmax(lo_max, lon);
        lo_min = std::fmin(lo_min, lon);
    }
    if (la_max > 90.0) la_max = 90.0;
    if (la_min < -90.0) la_min = -90.0;
    int16_t pole = 0;
    if (is_cone_or_polar(cc.type)) {
        const double pole_lat = cc.clat > 0 ? 90.0 : -90.0;
        const point p = project_point(pole_lat, 0.0);
        // With the pole in view the greatest latitude lies inside the border and every meridian
        // meets there, so the longitudes widen to the full fold range. For the same reason the
        // longitude 0 used to project the pole is arbitrary.
        if (in_window_d(p.x, p.y)) {
            if (pole_lat > 0)
                la_max = pole_lat;
            else
                la_min = pole_lat;
            lo_min = lon_min;
            lo_max = lon_max;
            pole = 1;
        }
    }
    // Sinusoidal meridians are curved, so the border samples need not hold the extreme longitudes
    // and the full range is taken.
    if (cc.type == 'S') {
        lo_min = lon_min;
        lo_max = lon_max;
    }
    *lat_max_out = la_max;
    *lat_min_out = la_min;
    *lon_max_out = lo_max;
    *lon_min_out = lo_min;
    return pole;
}

namespace {

// What differs between the graticule and the fine one.
struct net_style {
    bool fine = false;
    const char* label_format = "%4.0lf";
    int16_t line_colour = 0;
    int16_t label_colour = 0;
};

const char* fine_format(double spacing)
{
    // The decimals follow the spacing so that neighbouring labels differ: 0.25 prints two places,
    // as in 40.25, and 0.5 prints one.
    if (spacing < 0.0003) return "%0.5lf";
    if (spacing < 0.003) return "%0.4lf";
    if (spacing < 0.03) return "%0.3lf";
    if (spacing < 0.3) return "%0.2lf";
    return "%0.1lf";
}

// The net itself; `out` (may be null) receives the label positions.
void draw_net(const uint16_t* font, const net_style& st, double spacing, std::FILE* out)
{
    const extent e = get_extent();
    const char type = cc.type;
    const window_rect& w = image_window;

    // Meridians.
    const double lon_start = std::trunc(e.lon_min / spacing) * spacing;
    // Meridian labels sit about half a spacing past the middle parallel, clear of its line.
    // Latitudes 30 to 50 at spacing 5 give t = 8 and a label latitude of 42; the fine net at 0.5
    // over 40 to 42 gives t = 82 and 41.25.
    const double t = std::trunc((e.lat_min + e.lat_max) / spacing * 0.5);
    const double label_lat = st.fine ? (t + 0.5) * spacing : std::trunc(std::trunc(t * spacing) + 0.5 * spacing);
    const int64_t meridians = line_bound(lon_start, e.lon_max, spacing);
    for (int64_t i = 0; i < meridians; ++i) {
        // Multiplying by the index keeps rounding errors from building up along the net.
        const double lon = lon_start + double(i) * spacing;
        if (i > 0 && lon > e.lon_max) break;
        if (type == 'S') {
            // A curved meridian is drawn in pieces a quarter of the spacing high: latitudes 0 to
            // 10 at spacing 4 give 10 pieces of one degree. The other projections have straight
            // meridians and need only two ends.
            const double q = spacing / 4.0;
            const int64_t steps = int64_t(std::floor((e.lat_max - (e.lat_min + q)) / q)) + 1;
            for (int64_t k = 0; k < steps; ++k) {
                const double lat = e.lat_max - double(k) * q;
                const point a = project_point(lat, lon), b = project_point(lat - q, lon);
                line_between(a.x, a.y, b.x, b.y, st.line_colour);
            }
        } else {
            const point a = project_point(e.lat_max, lon), b = project_point(e.lat_min, lon);
            line_between(a.x, a.y, b.x, b.y, st.line_colour);
        }
        const point lp = project_point(label_lat, lon);
        if (in_label_area(lp.x, lp.y)) {
            const std::string text = format_number(st.label_format, fold_180(lon));
            const label_place at = centred_label(lp, text);
            put_label(st.label_colour, at, text, font);
            // The record holds the label, then a 0 for a meridian and the straight line from the
            // label to its low end, which a curved meridian could not be given as. Parallels write
            // a 1 instead.
            if (out != nullptr && type != 'S') {
                const point low = project_point(e.lat_min, lon);
                std::fprintf(out, "%s  %d %d\n", text.c_str(), int(at.x), int(at.y));
                std::fprintf(out, "0\n%4d %4d  %4d %4d//\n", int(at.x), int(at.y), int(pixel_of(low.x)),
                             int(pixel_of(low.y)));
            }
        }
    }

    // Parallels.
    const double lat_start =
        st.fine ? std::trunc(e.lat_min / spacing - 1.0) * spacing : std::trunc(e.lat_min / spacing) * spacing;
    const double u = std::trunc((e.lon_min + e.lon_max) / spacing * 0.5);
    const double label_lon = st.fine ? (u + 0.5) * spacing : std::trunc(std::trunc(u * spacing) + 0.5 * spacing);
    // Truncation runs toward zero, so a negative minimum of -42 at spacing 5 starts the plain net
    // at -40. The fine net steps back one spacing first: -40.3 at 0.5 starts at -40.5.
    const int64_t parallels = line_bound(lat_start, e.lat_max, spacing);
    for (int64_t i = 0; i < parallels; ++i) {
        const double lat = lat_start + double(i) * spacing;
        if (i > 0 && lat > e.lat_max) break;
        const point lp = project_point(lat, label_lon);
        const std::string text = format_number(st.label_format, lat);
        // In these two projections a parallel is one pixel row, so the longitude used to find it
        // does not matter and the line simply spans the window.
        if (type == 'm' || type == 'p') {
            const point row = project_point(lat, e.lon_max);
            line_between(w.x, row.y, w.x + w.w - 1, row.y, st.line_colour);
            if (in_label_area(lp.x, lp.y)) {
                const label_place at{pixel_of(lp.x), pixel_of(lp.y - 5)};
                put_label(st.label_colour, at, text, font);
                if (out != nullptr) {
                    std::fprintf(out, "%s  %d %d\n", text.c_str(), int(at.x), int(at.y));
                    std::fprintf(out, "1\n%4d %4d  %4d %4d//\n", int(w.x), int(at.y), int(w.x + w.w - 1), int(at.y));
                }
            }
            continue;
        }
        // Chords along the parallel.
        double a = 0, b = 0, step = 1.0;
        // a and b count steps: spacings in the fine net, single degrees in the plain one. Without
        // a pole, longitudes -95 to -75 at spacing 10 give a = -100 and b = -60, overshooting both
        // sides so that the parallel reaches the window's edges.
        if (st.fine) {
            step = spacing;
            if (e.pole) {
                a = std::trunc(lon_min / spacing);
                b = std::trunc(lon_max / spacing);
            } else {
                a = std::trunc(e.lon_min / spacing - 1.0);
                b = std::trunc(e.lon_max / spacing) + 1.0;
            }
        } else if (e.pole) {
            a = std::trunc(lon_min);
            b = std::trunc(lon_max) - 1.0;
        } else {
            const double k = std::trunc(spacing);
            a = k * std::trunc(e.lon_min / spacing - 1.0);
            b = k * (std::trunc(e.lon_max / spacing) + 1.0);
        }
        int32_t chords = 0;
        for (double c = a; c < b && chords < chord_limit; c += 1.0, ++chords) {
            const point p1 = project_point(lat, c * step), p2 = project_point(lat, (c + 1.0) * step);
            line_between(p1.x, p1.y, p2.x, p2.y, st.line_colour);
        }
        if (in_label_area(lp.x, lp.y)) put_label(st.label_colour, centred_label(lp, text), text, font);
    }
}

// Refuses a spacing that is not a positive number or would draw more lines
// than a screen can show.
bool spacing_ok(double spacing)
{
    if (!(spacing > 0) || !std::isfinite(spacing)) return false;
    // The extent comes from the conversions, so callers test cc.type before calling this.
    const extent e = get_extent();
    return !too_many_lines(e.lon_min, e.lon_max, spacing) && !too_many_lines(e.lat_min, e.lat_max, spacing);
}

}  // namespace

int16_t draw_graticule(const uint16_t* font, int16_t line_colour, int16_t label_colour, double spacing,
                       int16_t file_flag)
{
    if (cc.type == 0) enter_projection();
    if (cc.type == 0 || !spacing_ok(spacing)) return overlay_bad_args;
    // Written beside an old file of the name, which it replaces once whole.
    vpc::dos_replace out;
    bool open_failed = false;
    if (file_flag == 1) {
        out = vpc::dos_replace("graticul.out", "w");
        open_failed = !out;
    }
    int16_t result = 1;
    if (spacing < 1.0) {
        result = draw_fine_graticule(font, line_colour, label_colour, spacing);
    } else {
        net_style st;
        st.line_colour = line_colour;
        st.label_colour = label_colour;
        draw_net(font, st, spacing, out.get());
    }
    if (open_failed || (out && !out.commit())) return overlay_write_failed;
    return result;
}

int16_t draw_fine_graticule(const uint16_t* font, int16_t line_colour, int16_t label_colour, double spacing)
{
    if (cc.type == 0) enter_projection();
    if (cc.type == 0 || !spacing_ok(spacing)) return overlay_bad_args;
    net_style st;
    st.fine = true;
    st.label_format = fine_format(spacing);
    // The fine lines take the label colour; line_colour is kept for the whole-degree net drawn
    // over them, whose own labels are turned off by the 0.
    st.line_colour = label_colour;
    st.label_colour = label_colour;
    draw_net(font, st, spacing, nullptr);
    return draw_graticule(font, line_colour, 0, 1.0, 0);
}

namespace {

using binio::read_int16;
using binio::write_int16;

}  // namespace

int16_t draw_map_file(int16_t map, int16_t colour, int16_t copy, int16_t step)
{
    if (map < 0 || map >= map_file_count) return overlay_bad_args;
    dos_file in(map_file_names[map], "rb");
    if (!in) return overlay_no_file;
    vpc::dos_replace sub;  // beside an old file of the name, which it replaces once whole
    bool open_failed = false;
    if (copy == 1) {
        sub = vpc::dos_replace("submap.dat", "wb");
        open_failed = !sub;
    }
    // The square and the distances in 64 bits, so every step and every
    // window fits.
    const int64_t square = int64_t(step) * int64_t(step);
    int32_t px = 0, py = 0;
    for (;;) {
        int16_t ilat = 0, ilon = 0;
        if (!read_int16(in.get(), ilat) || !read_int16(in.get(), ilon)) break;
        const double lat = ilat * 0.01;
        double lon = ilon * 0.01;
        if (lon > 180.0) lon -= 360.0;
        double x = 0, y = 0;
        cc_ll2xy(&x, &y, lat, lon);
        if (!in_window_d(x, y)) continue;
        const int32_t ix = int32_t(x), iy = int32_t(y);
        const int64_t dx = int64_t(ix) - px, dy = int64_t(iy) - py;
        if (dx * dx < square && dy * dy < square)
            draw_window_line(overlay_page, int16_t(px), int16_t(py), int16_t(ix), int16_t(iy), colour);
        px = ix;
        py = iy;
        if (sub) {
            write_int16(sub.get(), ilat);
            write_int16(sub.get(), ilon);
        }
    }
    if (open_failed || (sub && !sub.commit())) return overlay_write_failed;
    return 1;
}

void print_corner_latlon()
{
    if (cc.type == 0) enter_projection();
    if (cc.type == 0) return;
    const window_rect& w = image_window;
    // A window 512 wide at 0 is sampled at columns 0, 256 and 511.
    const double xs[3] = {double(w.x), w.x + 0.5 * w.w, double(w.x + w.w - 1)};
    const double ys[3] = {double(w.y), w.y + 0.5 * w.h, double(w.y + w.h - 1)};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            double lat = 0, lon = 0;
            cc_xy2ll(xs[c], ys[r], &lat, &lon);
            if (c == 0)
                vpc::con_printf(r == 0 ? "\n\n%6.2lf,%7.2lf" : "%6.2lf,%7.2lf", lat, lon);
            else if (c == 1)
                vpc::con_printf("     %6.2lf,%7.2lf", lat, lon);
            else
                vpc::con_printf(r == 2 ? "     %6.2lf,%7.2lf\n\n" : "     %6.2lf,%7.2lf\n", lat, lon);
        }
    }
    vpc::con_printf("HIT ANY KEY TO CONTINUE\n");
    vpc::getch();
}
