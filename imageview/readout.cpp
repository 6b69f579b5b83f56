/*
 * Converts between screen, image and geographic positions and runs the cross-hair read-outs built
 * on them. A screen position becomes an image position through pan, reduction and view factor, and
 * then latitude and longitude through the projection in force; ll_to_screen goes the other way.
 * The read-outs share one key loop, which moves the cross-hair and calls back with each new
 * position, so that each read-out only formats its own text. They take the view, the projection
 * and the screen size from program-wide values.
 */
#include "imageview/label_tarnu.h"
#include "imageview/readout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "imageview/display.h"
#include "imageview/label.h"
#include "imageview/palette.h"
#include "imageview/popup.h"
#include "imageview/state.h"
#include "imageview/view.h"
#include "mapproj/mapproj.h"
#include "pc/vpc.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/driver.h"
#include "screen/keys.h"
#include "screen/text.h"

namespace {

// Sum of c0 and the terms t[1..count-1] weighted by c1...
double polynomial(const double* c, int16_t count, const double (&t)[6])
{
    // The constant term is used even when count is 0, and a count above 6 adds nothing more.
    double v = c[0];
    for (int k = 1; k < count && k < 6; ++k) v += c[k] * t[k];
    return v;
}

}  // namespace

double lat_poly(double x, double y)
{
    // The order of the terms is part of the coefficient format: y and its square come first for
    // latitude, x and its square for longitude. A count of 3 therefore leaves a fit in one
    // variable, and the mixed term is the first to go.
    const double t[6] = {1, y, y * y, x, x * x, x * y};
    return polynomial(poly_coefs.lat, poly_coefs.lat_count, t);
}

double lon_poly(double x, double y)
{
    const double t[6] = {1, x, x * x, y, y * y, x * y};
    return polynomial(poly_coefs.lon, poly_coefs.lon_count, t);
}

double y_poly(double lat, double lon)
{
    const double t[6] = {1, lat, lat * lat, lon, lon * lon, lat * lon};
    return polynomial(poly_coefs.y, poly_coefs.y_count, t);
}

double x_poly(double lat, double lon)
{
    const double t[6] = {1, lon, lon * lon, lat, lat * lat, lat * lon};
    return polynomial(poly_coefs.x, poly_coefs.x_count, t);
}

double view_to_image(double v, int16_t pan, int16_t f)
{
    const double origin = double(pan) * view.reduction;
    // A positive f is the number of image pixels per screen pixel; otherwise each image pixel
    // covers 2 - f screen pixels. With pan 10 and reduction 2, v = 100 gives 20 + 300 = 320 at f =
    // 3 and 20 + 50 = 70 at f = 0.
    return f > 0 ? origin + v * f : origin + v / (2.0 - f);
}

int32_t view_to_image_int(int16_t v, int16_t pan, int16_t f)
{
    const int32_t origin = int32_t(pan) * view.reduction;
    // Integer division gives all screen pixels of one enlarged image pixel the same sample: at f =
    // -1 both 99 and 101 give 33 past the origin.
    return f > 0 ? origin + int32_t(v) * f : origin + int32_t(v) / (2 - int32_t(f));
}

int16_t screen_to_ll(double x, double y, double* lat, double* lon)
{
    const int16_t f = view.view_factor;
    const double X = view_to_image(x, view.pan_x, f), Y = view_to_image(y, view.pan_y, f);
    *lat = 0.0;
    *lon = 0.0;
    switch (projection_code) {
    case 'A': {
        const double s = map_origin.pixel_size;
        // Lines count downwards while northing grows upwards, hence the minus sign for Y. The
        // origin is in map units, so pixels are scaled by the pixel size first.
        albers_xy2ll(map_origin.X0 + s * X, map_origin.Y0 - s * Y, lat, lon);
        return 1;
    }
    // Here the origin is itself in pixels of the map window, so it is added without scaling.
    case 'm': cc_xy2ll(X + map_origin.X0, Y + map_origin.Y0, lat, lon); return 1;
    case 'P':
        *lat = lat_poly(X, Y);
        *lon = lon_poly(X, Y);
        return 1;
    // Without a known projection the caller still gets defined values, 0 and 0, along with the -1.
    default: return -1;
    }
}

// Inverse of screen_to_ll. The result is neither rounded nor held to the screen, so a point
// outside the view gives a position outside it. For an unknown projection x and y keep their old
// values. The polynomial case has coefficients of its own for this direction, so a round trip is
// only as exact as the two fits.
void ll_to_screen(double* x, double* y, double lat, double lon)
{
    switch (projection_code) {
    case 'A': {
        double e = 0, n = 0;
        albers_ll2xy(&e, &n, lat, lon);
        const double s = map_origin.pixel_size;
        // A pixel size of 0 maps nothing: leave the position as it was.
        if (s == 0) return;
        *x = (e - map_origin.X0) / s;
        *y = (map_origin.Y0 - n) / s;
        break;
    }
    case 'm':
        cc_ll2xy(x, y, lat, lon);
        *x -= map_origin.X0;
        *y -= map_origin.Y0;
        break;
    case 'P':
        *x = x_poly(lat, lon);
        *y = y_poly(lat, lon);
        break;
    default: return;
    }
    const int16_t f = view.view_factor;
    const double ox = double(view.pan_x) * view.reduction, oy = double(view.pan_y) * view.reduction;
    // Undoes view_to_image: with pan 10, reduction 2 and f = 3, image position 320 goes back to
    // (320 - 20) / 3 = 100.
    if (f > 0) {
        *x = (*x - ox) / f;
        *y = (*y - oy) / f;
    } else {
        *x = (*x - ox) * (2.0 - f);
        *y = (*y - oy) * (2.0 - f);
    }
}

int16_t cursor_colour(uint8_t v)
{
    const rgb_colour& c = image_labels[std::clamp<int16_t>(current_slot, 0, label_slot_count - 1)].palette.colour[v];
    // The weights sum to 20, so a grey of 102 gives 2040 and gets a white cursor, while 103 gives
    // 2060 and gets a black one.
    const int32_t brightness = 2 * (5 * int32_t(c.red) + 4 * int32_t(c.green) + int32_t(c.blue));
    return brightness > 2048 ? ui_colours.black : ui_colours.white;
}

namespace {

constexpr int16_t cursor_arm = 6;
constexpr int16_t strip_rows = 35;

// The cross-hair: a saving cross with a plus in the cursor colour over it;
// its centre is never drawn over.
struct cursor_cross {
    // Holds the pixels under the four arms for one position only. Each draw must be followed by an
    // erase at the same place before the next draw, or the old cross stays on the screen.
    uint8_t save[4 * cursor_arm] = {};
    void draw(int16_t x, int16_t y)
    {
        const int16_t colour = cursor_colour(read_pixel(0, x, y));
        draw_cross(0, x, y, cursor_arm, save);
        draw_plus(0, x, y, colour, cursor_arm);
    }
    void erase(int16_t x, int16_t y) const { erase_cross(0, x, y, cursor_arm, save); }
};

// Moves (x, y) by the step for a keypad scan code; false for other codes.
void keypad_move(int scan, int16_t& x, int16_t& y, int16_t step)
{
    int32_t nx = x, ny = y;
    switch (scan) {
    case 71:
        nx -= step;
        ny -= step;
        break;
    case 72: ny -= step; break;
    case 73:
        nx += step;
        ny -= step;
        break;
    case 75: nx -= step; break;
    case 77: nx += step; break;
    case 79:
        nx -= step;
        ny += step;
        break;
    case 80: ny += step; break;
    case 81:
        nx += step;
        ny += step;
        break;
    default: break;
    }
    // Each axis is held to the screen on its own, so a diagonal step at an edge still slides along
    // it. The inner max keeps the upper bound from falling below 0, which clamp does not allow.
    x = int16_t(std::clamp<int32_t>(nx, 0, std::max<int32_t>(screen_width - 1, 0)));
    y = int16_t(std::clamp<int32_t>(ny, 0, std::max<int32_t>(screen_height - 1, 0)));
}

// The key loop of the read-outs until Enter or Esc: '-' and '+' change the
// step, an extended key moves the cursor and calls moved(x, y); other keys
// do nothing. The cursor is drawn at the start when `shown`, else at the
// first movement. Returns whether it was ever drawn; x, y hold its place.
template <typename moved_fn>
bool cursor_loop(cursor_cross& cursor, int16_t* x, int16_t* y, int16_t* step, bool shown, moved_fn moved)
{
    int16_t old_x = *x, old_y = *y;
    for (;;) {
        const int key = ui_getch();
        if (key == 13 || key == 27) break;
        if (key == '-') {
            if (*step > 1) *step = int16_t(*step / 2);
            continue;
        }
        if (key == '+') {
            // The test comes before the doubling, so the step can end above half the height: on
            // 480 rows 128 still becomes 256.
            if (*step < screen_height / 2) *step = int16_t(*step * 2);
            continue;
        }
        if (key != 0) continue;
        keypad_move(ui_getch(), *x, *y, *step);
        // The old cross must go before the new one is drawn, otherwise the new save would pick up
        // pixels of the old cross where they overlap. An extended key with an unknown scan code
        // also redraws and counts as a movement.
        if (shown) cursor.erase(old_x, old_y);
        cursor.draw(*x, *y);
        shown = true;
        moved(*x, *y);
        old_x = *x;
        old_y = *y;
    }
    if (shown) cursor.erase(old_x, old_y);
    return shown;
}

void readout_text(int16_t row, const char* text) { graph_text(ui_colours.white, 2, row, text, 2, graph_font); }

}  // namespace

void readout_lines(int16_t x, int16_t y, const int* rgb, std::string& line1, std::string& line2)
{
    char text[160];
    // This works with the cross-hair on the screen, because its centre pixel is left undrawn.
    const uint8_t v = read_pixel(0, x, y);
    int n = std::snprintf(text, sizeof text, "x=%3d y=%3d %3d", x, y, v);
    if (rgb) std::snprintf(text + n, sizeof text - size_t(n), "  r:%3d g:%3d b:%3d", rgb[0], rgb[1], rgb[2]);
    line1 = text;
    const int32_t sample = view_to_image_int(x, view.pan_x, last_factor);
    const int32_t image_line = view_to_image_int(y, view.pan_y, last_factor);
    if (projection_code != 0) {
        double lat = 0, lon = 0;
        screen_to_ll(x, y, &lat, &lon);
        std::snprintf(text, sizeof text, "%5d %5d lat = %9.5lf lon = %10.5lf", int(sample), int(image_line), lat, lon);
    } else {
        std::snprintf(text, sizeof text, "%5d %5d", int(sample), int(image_line));
    }
    line2 = text;
}

int16_t read_channels(std::FILE* const files[3], int32_t sample, int32_t line, const image_label& label, int rgb[3])
{
    if (sample < 0 || line < 0 || sample >= label.line_samples || line >= label.image_lines) return 0;
    const int64_t rate = sample_rate;
    const int64_t offset = int64_t(line) * rate * (int64_t(label.line_samples) * rate) + int64_t(sample) * rate;
    for (int k = 0; k < 3; ++k) {
        int c = EOF;
        if (files[k] && std::fseek(files[k], long(offset), SEEK_SET) == 0) c = std::fgetc(files[k]);
        // The code tells which channel failed, -1 to -3, and the caller turns it back with -got -
        // 1. Outside the image the result is 0 and rgb is left alone.
        if (c == EOF) return int16_t(-1 - k);
        rgb[k] = c;
    }
    return 1;
}

void pixel_info(int16_t* x, int16_t* y, int16_t* step, int16_t slot)
{
    const int16_t strip_y = int16_t(screen_height - strip_rows);
    // The strip stays in row_buffer for the whole key loop, so nothing called from there may use
    // that buffer.
    save_rect(0, strip_y, screen_width, strip_rows);

    vpc::dos_file channels[3];
    if (channel_input.flag == 1) {
        bool all = true;
        for (int k = 0; k < 3; ++k) {
            channels[k] = vpc::dos_file(channel_input.files[k], "rb");
            all = all && channels[k];
        }
        // One missing channel switches the colour values off for the whole program, not just for
        // this read-out.
        if (!all) channel_input.flag = 0;
    }
    const image_label& label = image_labels[std::clamp<int16_t>(slot, 0, label_slot_count - 1)];

    cursor_cross cursor;
    cursor.draw(*x, *y);
    fill_box(0, ui_colours.black, nullptr, 0, strip_y, screen_width, strip_rows);
    char line[160];
    std::snprintf(line, sizeof line, "x=%3d y=%3d", *x, *y);
    readout_text(int16_t(screen_height - 33), line);

    cursor_loop(cursor, x, y, step, true, [&](int16_t cx, int16_t cy) {
        fill_box(0, ui_colours.black, nullptr, 0, strip_y, screen_width, strip_rows);
        const int32_t sample = view_to_image_int(cx, view.pan_x, last_factor);
        const int32_t image_line = view_to_image_int(cy, view.pan_y, last_factor);
        int rgb[3] = {0, 0, 0};
        bool have_rgb = false;
        if (channel_input.flag == 1) {
            std::FILE* files[3] = {channels[0].get(), channels[1].get(), channels[2].get()};
            const int16_t got = read_channels(files, sample, image_line, label, rgb);
            if (got < 0) { tarnu_fatal("could not read '%s'\n", channel_input.files[-got - 1]); }
            have_rgb = got == 1;
        }
        std::string line1, line2;
        readout_lines(cx, cy, have_rgb ? rgb : nullptr, line1, line2);
        readout_text(int16_t(screen_height - 33), line1.c_str());
        readout_text(int16_t(screen_height - 16), line2.c_str());
    });
    // Comes after the loop has erased the cross-hair, so a cross that reached into the strip is
    // covered by the saved pixels.
    restore_rect(0, strip_y, screen_width, strip_rows);
}

void move_cursor(int16_t* x, int16_t* y, int16_t* step, int16_t* sample, int16_t* line)
{
    static cursor_cross cursor;
    bool moved = false;
    int32_t s = 0, l = 0;
    cursor_loop(cursor, x, y, step, false, [&](int16_t cx, int16_t cy) {
        s = view_to_image_int(cx, view.pan_x, view.view_factor);
        l = view_to_image_int(cy, view.pan_y, view.view_factor);
        moved = true;
    });
    // Leaving without a movement keeps the caller's sample and line. Image positions beyond 16
    // bits are held at the limit, so 40000 is stored as 32767.
    if (moved) {
        *sample = int16_t(std::clamp<int32_t>(s, INT16_MIN, INT16_MAX));
        *line = int16_t(std::clamp<int32_t>(l, INT16_MIN, INT16_MAX));
    }
}

namespace {

// Asks the values of a point: two numbers, 0 for what is not given.
void ask_point(const char* prompt, float& vx, float& vy)
{
    char text[100] = {};
    // The dialog uses row_buffer as its save area, which destroys any rectangle saved there
    // before.
    graph_input(text, sizeof text, row_buffer, prompt, "then move cursor and enter", 10, 10,
                int16_t(450 / text_divisor), int16_t(95 / text_divisor), 1, 1, graph_font, ui_colours.light_grey);
    // Set before the scan, because sscanf leaves alone what it cannot read: the input 12 gives 12
    // and 0. The two numbers must be separated by white space.
    vx = vy = 0;
    std::sscanf(text, "%f%f", &vx, &vy);
}

}  // namespace

int16_t calibrate_xy(int16_t* x, int16_t* y, int16_t* step)
{
    float X1, Y1, X2, Y2;
    int16_t cx = int16_t(screen_width / 2), cy = int16_t(screen_height / 2), sample = 0, line = 0;
    ask_point("Give x and y value of a point", X1, Y1);
    move_cursor(&cx, &cy, step, &sample, &line);
    const int16_t c1 = cx, r1 = cy;
    ask_point("Give x and y value of 2nd point", X2, Y2);
    // Starts from where the first point was left, since cx and cy carry over.
    move_cursor(&cx, &cy, step, &sample, &line);
    const int16_t c2 = cx, r2 = cy;
    // Two points on one row would make the vertical scale divide by zero, so the calibration is
    // given up; equal columns only set the horizontal scale to 0.
    if (r2 == r1) return -1;
    const float fx = c2 == c1 ? 0.0f : (X2 - X1) / float(c2 - c1);
    const float fy = (Y2 - Y1) / float(r2 - r1);

    char text[160];
    const int16_t box_y = int16_t(screen_height - strip_rows);
    fill_box(0, ui_colours.black, nullptr, 0, box_y, 121, strip_rows);
    std::snprintf(text, sizeof text, "x=%3d y=%3d", *x, *y);
    readout_text(int16_t(screen_height - 33), text);
    cursor_cross cursor;
    cursor.draw(*x, *y);
    cursor_loop(cursor, x, y, step, true, [&](int16_t px, int16_t py) {
        fill_box(0, ui_colours.black, nullptr, 0, box_y, 221, strip_rows);
        // With X1 = 5 at column 100 and X2 = 25 at column 200, fx is 0.2 and column 150 shows 10,
        // its distance from the first point.
        std::snprintf(text, sizeof text, "x=%3d y=%3d fx=%0.5f fy=%0.5f", px, py, double((px - c1) * fx),
                      double((py - r1) * fy));
        readout_text(int16_t(screen_height - 33), text);
        std::snprintf(text, sizeof text, "%5d %5d", int(view_to_image_int(px, view.pan_x, view.view_factor)),
                      int(view_to_image_int(py, view.pan_y, view.view_factor)));
        readout_text(int16_t(screen_height - 16), text);
    });
    fill_box(0, ui_colours.black, nullptr, 0, int16_t(screen_height - 33), 121, 30);
    return 1;
}
