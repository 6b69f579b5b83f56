// The editor's command loop and its interaction layer.
#include "lineedit/command_loop.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lineedit/map_display.h"
#include "mapproj/mapproj.h"
#include "pc/vpc.h"
#include "screen/clip.h"
#include "screen/draw.h"
#include "screen/driver.h"
#include "screen/text.h"

#include "lineedit/segments.h"
#include "lineedit/editing.h"
#include "lineedit/prune.h"
#include "lineedit/tablet.h"

// Runs the interactive session: edit_map plots the starting view, then reads one key a round and
// hands it to the matching command until 'x'. Views live on zoom_stack; a command changes
// zoom_depth, copies the top entry into the view_ globals and plots from those. Legends and
// prompts sit in three bands at the bottom of the display, below the height the map is clipped to,
// so drawing them raises that bound for a moment. The zoom box and the location cross lie over the
// map and put back the pixels they covered. Projection settings are shared state, so a helper that
// switches them has to switch them back.
float view_pixsize = 0, view_clat = 0, view_clon = 0;
zoom_entry zoom_stack[zoom_max];
int16_t zoom_depth = 0;

int16_t cursor_x = 0, cursor_y = 0, cursor_step = 16;
int16_t prune_x = 0, prune_y = 0, prune_w = 16, prune_h = 16, prune_step = 16;
int16_t cursor_readout = 0;

float zoom_factor_last = 0;
int16_t zoom_step_last = 0;

namespace {

// The mode number is the row index, so row 0 is an empty filler and the modes start at 1.
const char* const legends[8][2] = {
    {"", ""},
    {"(e)dit segment  (L)ocation  (R)eplot map  (S)hift map  (P)rune  e(x)it",
     "(z)oom  (r)eset zoom  (l)ast zoom  (a)dd segment (c)ut segment"},
    {"EDIT SEGMENT: (m)ove point (c)lose  (a)dd points  (d)elete point  e(x)it",
     "(s)ave  (z)oom  (r)eset zoom  (l)ast zoom  (R)eplot map  (D)elete line "},
    {"ADD A SEGMENT:  (c)lose and save  (e)nd and save", "                e(x)it without saving"},
    {"ZOOM:  Move Box With Arrow Keys   <Enter> to plot  <Esc> to exit",
     "Change Box Size Using  (l)arger or (s)maller  '+' = faster  '-' = slower"},
    {"SHIFT:  Mark a point on the on the yellow lines    <Enter> to plot",
     "        then mark where it should be.               <Esc>  to exit"},
    {"MOVE A POINT:   <Enter> to keep  <Esc> to quit", "                (c)ursor ON to get lat/lon of point"},
    {"CUT A SEGMENT:   (c)ut line  (z)oom   e(x)it to quit cut function",
     "                 <Enter> to make cut <Esc> to ignore cut"},
};
// Takes the place of the second line of mode 6 while cursor_readout is 1, so the legend names what
// 'c' will do next.
const char* const readout_on_line = "                (c)ursor OFF for faster editing";

// Opens the clipped primitives' height bound to the whole screen for the
// life of the object.
struct full_bound {
    // The bound to put back. Copying is deleted because a second destructor would write this value
    // again at some later moment.
    int16_t saved;
    // Falls back to the present height while full_height is not positive, so the bound never
    // becomes zero or negative through this object.
    full_bound() : saved(screen_height) { screen_height = full_height > 0 ? full_height : screen_height; }
    ~full_bound() { screen_height = saved; }
    full_bound(const full_bound&) = delete;
    full_bound& operator=(const full_bound&) = delete;
};

// Text obeys the same height bound as boxes, so text for the menu area needs a full_bound alive in
// the caller.
void text_at(int16_t colour, int16_t x, int16_t y, const char* text)
{
    graph_text(colour, x, y, text, menu_divisor, graph_font);
}

// Pixels saved under a figure drawn point by point, put back in reverse order.
struct saved_pixel {
    int16_t x, y;
    uint8_t old;
};

void plot_saved(std::vector<saved_pixel>& save, int16_t x, int16_t y, int16_t colour)
{
    // The bounds test comes before the read, so off-screen parts of a line are neither saved nor
    // drawn, and restore_saved has no coordinates to check.
    if (x < 0 || y < 0 || x >= screen_width || y >= screen_height) return;
    save.push_back({x, y, read_pixel(0, x, y)});
    plot_pixel(0, x, y, colour);
}

// A line from (x0, y0) to (x1, y1), the first pixel left out when skip_first.
void line_saved(std::vector<saved_pixel>& save, double fx0, double fy0, double fx1, double fy1, int16_t colour,
                bool skip_first)
{
    // Within 8192 either way a line takes at most 16384 steps and its coordinates fit int16_t.
    // Farther ends are clipped first, since the casts below would wrap.
    const double lim = 8192.0;
    if (std::fabs(fx0) > lim || std::fabs(fy0) > lim || std::fabs(fx1) > lim || std::fabs(fy1) > lim) {
        // The window reaches a little past the screen edges, so a clipped end falls where
        // plot_saved drops it and leaves no false end mark. A line wholly outside draws nothing.
        if (!clip_segment(fx0, fy0, fx1, fy1, -2.0, -2.0, double(screen_width) + 1.0, double(screen_height) + 1.0))
            return;
        // Clipping may have moved the start away from the corner shared with the previous side, so
        // its first pixel can no longer be taken as already drawn.
        skip_first = false;
    }
    int32_t x0 = to_pixel(fx0), y0 = to_pixel(fy0), x1 = to_pixel(fx1), y1 = to_pixel(fy1);
    // dy is kept negative so that one error term serves both axes. From (0,0) to (4,2), dx is 4,
    // dy is -2 and err starts at 2, which gives the pixels (0,0), (1,1), (2,1), (3,2), (4,2).
    const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int32_t err = dx + dy;
    bool first = true;
    for (int32_t guard = 0; guard < 40000; ++guard) {
        if (!(first && skip_first)) plot_saved(save, int16_t(x0), int16_t(y0), colour);
        first = false;
        if (x0 == x1 && y0 == y1) break;
        // Both tests use the error from before either step. When both hold, x and y move together
        // and the step is diagonal.
        const int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void restore_saved(std::vector<saved_pixel>& save)
{
    // A pixel crossed twice is saved twice, the second time with the figure's own colour. Going
    // backwards writes the map's colour last.
    for (auto it = save.rbegin(); it != save.rend(); ++it) plot_pixel(0, it->x, it->y, it->old);
    save.clear();
}

// Reads one key; an extended key as 0 followed by its scan code in *scan.
int read_key(int& scan)
{
    int c = vpc::getch();
    scan = 0;
    // The scan code has to be taken off the input here, or it would come back as the next key: the
    // Right arrow's 0x4D would read as 'M'.
    if (c == 0) scan = vpc::getch();
    return c;
}

// Changes the globals alone; the projection and the screen follow when plot_view or set_view is
// called with them.
void set_view_from(const zoom_entry& z)
{
    view_pixsize = z.pixsize;
    view_clat = z.clat;
    view_clon = z.clon;
}

int16_t plot_view(int16_t mode) { return plot_map(view_pixsize, view_clat, view_clon, mode); }

}  // namespace

const char* menu_line(int16_t mode, int16_t line)
{
    // Guards both indexes. Lines count from 1 here but from 0 in the table, hence the line - 1
    // below.
    if (mode < 1 || mode > 7 || line < 1 || line > 2) return "";
    if (mode == 6 && line == 2 && cursor_readout == 1) return readout_on_line;
    return legends[mode][line - 1];
}

// The area is 96 / menu_divisor rows high: two legend bands and the prompt band. With a divisor of
// 2 that is 48 rows in bands of 16.
int16_t menu_top() { return int16_t((full_height > 0 ? full_height : screen_height) - 96 / menu_divisor); }
int16_t menu_band() { return int16_t(32 / menu_divisor); }

void show_menu(int16_t mode)
{
    full_bound bound;
    const int16_t top = menu_top(), band = menu_band();
    // Clears all three bands, the prompt band included, so a prompt has to be put up after the
    // menu and not before it.
    fill_box(0, colour_background_line, nullptr, 0, top, full_width, int16_t(96 / menu_divisor));
    // With the tablet the legend names pen actions, one colour to each. The strings start with
    // blanks so that pieces drawn from the same x land side by side in a row.
    if (mode == 6 && tablet_on) {
        text_at(colour_text, 5, int16_t(top + 2), "MOVE A POINT:");
        text_at(colour_edited, 5, int16_t(top + 2), "                                          Move Point");
        text_at(colour_marker, 5, int16_t(top + 2 + band / 2), "                  Keep & Move Next Point");
        text_at(colour_cut, 5, int16_t(top + 2 + band / 2),
                "                                                       Delete Point");
        text_at(colour_exit_move, 5, int16_t(top + band + 2), "                                           Exit Move");
        return;
    }
    text_at(colour_text, 5, int16_t(top + 2), menu_line(mode, 1));
    text_at(colour_text, 5, int16_t(top + band + 2), menu_line(mode, 2));
}

namespace {

void prompt_field(const char* text, int16_t field, int16_t colour, bool with_text)
{
    full_bound bound;
    const int16_t band = menu_band();
    const int16_t y = int16_t(menu_top() + 2 * band);
    // Allows 15 pixels a character before the divisor, plus 5. "choose option" has 13 characters:
    // 200 pixels with divisor 1, 97 + 5 = 102 with divisor 2. The sum is 32 bits wide and is cut
    // to the screen width before narrowing.
    const int32_t w = 15 * int32_t(std::strlen(text)) / menu_divisor + 5;
    const int16_t width = int16_t(w > full_width ? full_width : w);
    fill_box(0, field, nullptr, 0, y, width, band);
    if (with_text) text_at(colour, 3, int16_t(y + 2), text);
}

}  // namespace

void show_prompt(const char* text, int16_t field, int16_t colour) { prompt_field(text, field, colour, true); }

// The cleared width is worked out from the text, so pass the same string that was shown; a shorter
// one leaves the tail standing. The colours are ignored.
void clear_prompt(const char* text, int16_t, int16_t) { prompt_field(text, colour_background_line, 0, false); }

// Gives keyboard and tablet one set of results. In mode 1 the tablet yields the letters 'm', 'k'
// and 's' that move_point_tablet waits for; in other modes the first code counts as Enter. Codes 3
// and -1 mean Esc in both, and 0 means nothing to act on.
int16_t input_key(const void* unused, int16_t* x, int16_t* y, int16_t* step, int16_t mode)
{
    if (!tablet_on) return cursor_key(unused, x, y, step, mode);
    int16_t raw_x = 0, raw_y = 0;
    const int16_t code = tablet_pick(x, y, 'q', &raw_x, &raw_y, colour_marker);
    switch (code) {
    case 1: return mode == 1 ? int16_t('m') : key_enter;
    case 2: return mode == 1 ? int16_t('k') : int16_t(0);
    case 3: return key_esc;
    case 4: return mode == 1 ? int16_t('s') : int16_t(0);
    case -1: return key_esc;
    default: return 0;
    }
}

void zoom_box_corners(int16_t x, int16_t y, int16_t w, int16_t h, double pixsize, double clat, double clon,
                      double new_pixsize, double new_clat, double new_clon, int16_t xs[4], int16_t ys[4])
{
    // The corners run round the box: top left, bottom left, bottom right, top right. Each is
    // therefore joined to the next to draw the sides. The far edges are the last pixels, so x = 0
    // and w = 640 give 639.
    const double cx[4] = {double(x), double(x), double(x + w - 1), double(x + w - 1)};
    const double cy[4] = {double(y), double(y + h - 1), double(y + h - 1), double(y)};
    double lat[4], lon[4];
    // The screen corners of the proposed view become positions under its own projection, then
    // pixels under the current one. All four must be converted before the switch back, which also
    // leaves the current projection in force for the caller.
    set_projection(new_pixsize, new_clat, new_clon);
    for (int i = 0; i < 4; ++i) cc_xy2ll(cx[i], cy[i], &lat[i], &lon[i]);
    set_projection(pixsize, clat, clon);
    for (int i = 0; i < 4; ++i) {
        double px = 0, py = 0;
        cc_ll2xy(&px, &py, lat[i], lon[i]);
        xs[i] = to_pixel(px);
        ys[i] = to_pixel(py);
    }
}

// Returns the key that ended the box. The three results are written whatever that key was, so the
// caller has to test for Esc before using them.
int16_t zoom_box(int16_t x0, int16_t y0, int16_t w, int16_t h, float* pixsize, float* clat, float* clon)
{
    const double cur_pix = view_pixsize, cur_lat = view_clat, cur_lon = view_clon;
    int16_t step = 16;
    // Starts at half the pixel size, twice the present magnification, so the first box spans about
    // half the screen each way.
    float new_pix = float(*pixsize / 2.0);
    // Four presses of 'l' multiply the pixel size by about 2, since this factor to the fourth
    // power is 2.
    float factor = 1.1892070770263672f;
    int32_t bx = x0 + w / 2, by = y0 + h / 2;
    double lat = 0, lon = 0;
    std::vector<saved_pixel> save;

    auto draw = [&] {
        // The centre is converted with the current projection, which zoom_box_corners puts back
        // after each use.
        cc_xy2ll(double(bx), double(by), &lat, &lon);
        int16_t xs[4], ys[4];
        zoom_box_corners(x0, y0, w, h, cur_pix, cur_lat, cur_lon, new_pix, lat, lon, xs, ys);
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            // Each side leaves out its first pixel, which the side before it has drawn as its
            // last.
            line_saved(save, xs[i], ys[i], xs[j], ys[j], colour_marker, true);
        }
    };
    draw();
    int key = 0;
    for (int guard = 0; guard < 1000000; ++guard) {
        int scan = 0;
        key = read_key(scan);
        // Scan code 0x3B is F1, which opens the same help bar as 'h'.
        if (key == 0 && scan == 0x3B) key = 'h';
        if (key == 'h' || key == 'H') {
            full_bound bound;
            const int16_t bar_h = int16_t(32 / menu_divisor);
            std::vector<uint8_t> under(size_t(full_width) * size_t(bar_h));
            save_box(0, 0, under.data(), 0, 0, full_width, bar_h);
            fill_box(0, ec.keyword_colour[key_background], nullptr, 0, 0, full_width, bar_h);
            text_at(colour_marker, 1, 1, "(s)maller (l)arger 'Enter'=plot  'Esc'=exit without plotting");
            // The key that closes the help bar is not lost: it goes on to the tests below as an
            // ordinary command.
            key = read_key(scan);
            restore_box(0, 0, under.data(), 0, 0, full_width, bar_h);
        }
        if (key == 0) {
            const int16_t s = step;
            switch (scan) {
            case 0x48: by -= s; break;  // Up
            case 0x47:
                by -= s;
                bx -= s;
                break;  // Home
            case 0x49:
                by -= s;
                bx += s;
                break;                  // PgUp
            case 0x4D: bx += s; break;  // Right
            case 0x51:
                by += s;
                bx += s;
                break;                  // PgDn
            case 0x50: by += s; break;  // Down
            case 0x4F:
                by += s;
                bx -= s;
                break;                  // End
            case 0x4B: bx -= s; break;  // Left
            default: break;
            }
            // The centre may leave the screen by half its size: with x0 = 0 and w = 640 it stays
            // within -320 to 959.
            bx = std::max<int32_t>(x0 - w / 2, std::min<int32_t>(bx, x0 + w - 1 + w / 2));
            by = std::max<int32_t>(y0 - h / 2, std::min<int32_t>(by, y0 + h - 1 + h / 2));
        } else if (key == 'l') {
            new_pix = new_pix * factor;
        } else if (key == 's') {
            const float smaller = new_pix / factor;
            // Repeated division could bring a float down to zero, and a zero pixel size has no
            // projection, so that last step is refused.
            if (smaller > 0.0f) new_pix = smaller;
        } else if (key == '+') {
            // The step doubles up to 256 and halves down to 1. At 1, a further '-' takes the root
            // of the size factor instead, from about 1.189 to 1.091, and '+' does not undo that.
            if (step < 256) step = int16_t(step * 2);
        } else if (key == '-') {
            if (step > 1)
                step = int16_t(step / 2);
            else
                factor = std::sqrt(factor);
        }
        // The old box goes before the new one is drawn and also before leaving, so the map is
        // whole on each way out.
        restore_saved(save);
        if (key == key_enter || key == 'S' || key == key_esc) break;
        draw();
    }
    restore_saved(save);
    cc_xy2ll(double(bx), double(by), &lat, &lon);
    zoom_factor_last = factor;
    zoom_step_last = step;
    *pixsize = new_pix;
    *clat = float(lat);
    *clon = float(lon);
    ec.pixsize = new_pix;
    ec.clat = float(lat);
    ec.clon = float(lon);
    return int16_t(key);
}

void show_location(int16_t* x, int16_t* y, int16_t* step)
{
    const int16_t band = menu_band();
    const int16_t band_y = int16_t(menu_top() + 2 * band);
    const int16_t column = int16_t(225 / menu_divisor + 5);
    {
        full_bound bound;
        fill_box(0, colour_background_line, nullptr, 0, band_y, full_width, band);
        text_at(colour_text, 5, int16_t(band_y + 2), "<Esc> to exit");
    }
    uint8_t save[20];
    draw_cross(0, *x, *y, 5, save);
    draw_plus(0, *x, *y, colour_marker, 5);
    for (int guard = 0; guard < 1000000; ++guard) {
        // cursor_key moves the position in place, so the old one is kept to put the saved pixels
        // back where they came from.
        const int16_t ox = *x, oy = *y;
        const int16_t key = cursor_key(nullptr, x, y, step, 0);
        if (key == key_enter || key == key_esc) break;
        erase_cross(0, ox, oy, 5, save);
        draw_cross(0, *x, *y, 5, save);
        draw_plus(0, *x, *y, colour_marker, 5);
        double lat = 0, lon = 0;
        cc_xy2ll(double(*x), double(*y), &lat, &lon);
        char text[120];
        std::snprintf(text, sizeof text, "x=%3d  y=%d  lat=%10.6lf  lon=%11.6lf", *x, *y, lat, lon);
        // Lives to the end of this round, so the next cross is again clipped to the map area.
        full_bound bound;
        fill_box(0, colour_background_line, nullptr, column, band_y, int16_t(full_width - column), band);
        text_at(colour_text, column, int16_t(band_y + 2), text);
    }
    erase_cross(0, *x, *y, 5, save);
    full_bound bound;
    fill_box(0, colour_background_line, nullptr, 0, band_y, full_width, band);
}

int16_t plot_current(int16_t mode)
{
    set_view_from(zoom_stack[zoom_depth]);
    return plot_view(mode);
}

int16_t zoom_command(int16_t menu_after)
{
    // A full stack gives 0, which is neither Enter nor Esc; edit_segment tests for it to know that
    // nothing was plotted.
    if (zoom_depth >= zoom_max - 1) return 0;
    set_view_from(zoom_stack[zoom_depth]);
    show_menu(4);
    // The box works on copies, so after Esc the view_ globals still describe the map on the
    // screen.
    float pix = view_pixsize, lat = view_clat, lon = view_clon;
    const int16_t key = zoom_box(0, 0, screen_width, screen_height, &pix, &lat, &lon);
    show_menu(menu_after);
    if (key != key_esc) {
        ++zoom_depth;
        zoom_stack[zoom_depth] = zoom_entry{pix, lat, lon};
        set_view_from(zoom_stack[zoom_depth]);
        plot_view(2);
    } else {
        // The zoom box drew with the current projection; keep it in force.
        set_view(view_pixsize, view_clat, view_clon);
    }
    return key;
}

int16_t replot_view() { return plot_current(2); }

int16_t reset_zoom()
{
    // Entry 0 is the starting view. At that depth the call returns 0 without plotting.
    if (zoom_depth <= 0) return 0;
    zoom_depth = 0;
    return plot_current(2);
}

int16_t last_zoom()
{
    if (zoom_depth <= 0) return 0;
    // The entry left above is not cleared; the next zoom overwrites it.
    --zoom_depth;
    return plot_current(2);
}

int16_t read_command_key()
{
    int scan = 0;
    const int c = read_key(scan);
    return c == 0 ? int16_t(0) : int16_t(c & 0xFF);
}

void edit_map()
{
    view_pixsize = ec.pixsize;
    view_clat = ec.clat;
    view_clon = ec.clon;
    // The bottom of the stack is the view from the control file, the one that reset_zoom returns
    // to.
    zoom_stack[0] = zoom_entry{view_pixsize, view_clat, view_clon};
    zoom_depth = 0;

    boot_display();
    set_palette('v');
    cursor_x = int16_t(screen_width / 2);
    cursor_y = int16_t(screen_height / 2);
    cursor_step = 16;
    prune_x = cursor_x;
    prune_y = cursor_y;
    show_menu(1);
    plot_view(1);

    for (;;) {
        show_prompt("choose option", colour_prompt_field, colour_text);
        int16_t key = read_command_key();
        clear_prompt("choose option", colour_prompt_field, colour_text);

        if (key == 'P') { prune_lines(&prune_x, &prune_y, &prune_w, &prune_h, &prune_step); }
        if (key == 'L') show_location(&cursor_x, &cursor_y, &cursor_step);
        if (key == 'I') { save_screen_image("choose option"); }
        if (key == 'e') {
            edit_segment(&cursor_x, &cursor_y);
            show_menu(1);
        }
        if (key == 'c') {
            show_menu(7);
            cut_segment(&cursor_x, &cursor_y);
            show_menu(1);
        }
        if (key == 'a') {
            add_segment(&cursor_x, &cursor_y);
            show_menu(1);
        }
        if (key == 'z' && zoom_depth < zoom_max - 1) key = zoom_command(1);
        if (key == 'R') plot_current(2);
        if (key == 'S') {
            set_view_from(zoom_stack[zoom_depth]);
            // Earlier shift offsets are set to zero and the map replotted, so the point is marked
            // on the unshifted lines.
            if (shift_count > 0) {
                shift_dlat = 0.0;
                shift_dlon = 0.0;
                plot_view(2);
            }
            show_menu(5);
            shift_map(&cursor_x, &cursor_y);
            show_menu(1);
            plot_view(2);
        }
        if (key == 'r' && zoom_depth > 0) reset_zoom();
        if (key == 'l' && zoom_depth > 0) last_zoom();
        if (key == 'x') break;
    }
    text_mode();
}
