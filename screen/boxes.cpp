// Boxes, outlines, crosses, the keyboard cursor and marker symbols.
#include <algorithm>
#include <vector>

#include "pc/vpc.h"
#include "screen/draw.h"

// Draws shapes over a picture and takes them off again with the help of buffers that the caller
// owns. Outlines and crosses are visited by shared walk functions in a fixed order, so saving and
// restoring agree on which byte belongs to which pixel as long as both get the same position and
// size. The interactive loops repeat one cycle: save and draw, wait for a key, restore at the old
// place, then draw at the new one.
int16_t cross_colours[2] = {16, 255};
// Half length of the plus drawn over a cross; 0 or less draws none. Keep it within the arm,
// because erase_cross puts back only the arm's pixels.
int16_t cross_plus = 0;

namespace {

inline bool on_screen(int32_t x, int32_t y) { return x >= 0 && x < screen_width && y >= 0 && y < screen_height; }

// The columns of row y that a box of columns x..x+w-1 has on the screen;
// false when none.
bool clip_row(int32_t x, int32_t w, int32_t y, int32_t& left, int32_t& right)
{
    if (y < 0 || y >= screen_height) return false;
    // For x = -3 and w = 10 the row keeps columns 0 to 6; callers skip left - x = 3 bytes of their
    // data to match.
    left = std::max<int32_t>(x, 0);
    right = std::min<int32_t>(x + w - 1, screen_width - 1);
    return left <= right;
}

// Outline order: top row left to right, right column downwards, bottom row
// left to right, left column downwards; a box one pixel wide or high is its
// column or row.
template <typename fn>
void outline_walk(int32_t x, int32_t y, int32_t w, int32_t h, fn visit)
{
    // Each pixel is visited once, corners included; a second visit would save the outline's own
    // colour as background. With w and h of at least 2 there are 2 * (w + h) - 4 visits, 10 for a
    // 4 by 3 box, and save buffers need that many bytes. A size of 0 or less in both directions
    // still visits one pixel.
    if (w <= 1 && h <= 1) {
        visit(x, y);
    } else if (w <= 1) {
        for (int32_t r = y; r < y + h; ++r) visit(x, r);
    } else if (h <= 1) {
        for (int32_t c = x; c < x + w; ++c) visit(c, y);
    } else {
        for (int32_t c = x; c < x + w; ++c) visit(c, y);
        for (int32_t r = y + 1; r <= y + h - 2; ++r) visit(x + w - 1, r);
        for (int32_t c = x; c < x + w; ++c) visit(c, y + h - 1);
        for (int32_t r = y + 1; r <= y + h - 2; ++r) visit(x, r);
    }
}

// Cross order: the vertical arm without its centre, then the horizontal arm.
// Only the moving coordinate is tested against the screen: rows outside it
// are skipped on the vertical arm, columns outside it on the horizontal one.
// A pixel whose fixed coordinate is off the screen still takes its slot (it
// reads 0) but is never written.
template <typename fn>
int16_t cross_walk(int32_t x, int32_t y, int32_t arm, fn visit)
{
    // Slots are numbered without gaps, so skipped pixels shift the later ones; erasing with the
    // same centre and arm repeats the same numbering. At most 4 * arm slots are used.
    int16_t n = 0;
    for (int32_t r = y - arm; r <= y + arm; ++r)
        if (r != y && r >= 0 && r < screen_height) visit(n++, x, r);
    for (int32_t c = x - arm; c <= x + arm; ++c)
        if (c != x && c >= 0 && c < screen_width) visit(n++, c, y);
    return n;
}

inline void put(int32_t x, int32_t y, int16_t colour)
{
    // Callers work in x, y order, while gfx_put_pixel takes the row first. The screen test comes
    // before the narrowing to 16 bits.
    if (on_screen(x, y)) gfx_put_pixel(int16_t(y), int16_t(x), colour);
}

inline uint8_t get(int32_t x, int32_t y) { return read_pixel(0, int16_t(x), int16_t(y)); }

}  // namespace

// ---------------------------------------------------------------- boxes

void save_box(int16_t page, int16_t colour, uint8_t* buf, int16_t x, int16_t y, int16_t w, int16_t h)
{
    if (!buf || w <= 0 || h <= 0) return;
    std::vector<uint8_t> fill;
    for (int32_t j = 0; j < h; ++j) {
        int32_t left, right;
        if (!clip_row(x, w, y + j, left, right)) continue;
        const int32_t yy = y + j;
        // The row is read before it is filled. The buffer keeps the full w by h layout even when
        // clipped, so bytes for pixels off the screen are left as they were: with x = -3 and w =
        // 10, row 2 starts at byte 20 + 3 = 23.
        read_span(page, int16_t(left), int16_t(right), int16_t(yy), buf + size_t(j) * size_t(w) + size_t(left - x));
        fill.assign(size_t(right - left + 1), uint8_t(colour));
        gfx_put_line_buffer(int16_t(yy), int16_t(left), int16_t(yy), int16_t(right), fill.data());
    }
}

int16_t restore_box(int16_t, int16_t, const uint8_t* buf, int16_t x, int16_t y, int16_t w, int16_t h)
{
    // The height is returned even when nothing is drawn.
    if (!buf || w <= 0) return h;
    for (int32_t j = 0; j < h; ++j) {
        int32_t left, right;
        if (!clip_row(x, w, y + j, left, right)) continue;
        gfx_put_line_buffer(int16_t(y + j), int16_t(left), int16_t(y + j), int16_t(right),
                            buf + size_t(j) * size_t(w) + size_t(left - x));
    }
    return h;
}

void fill_box(int16_t, int16_t colour, const uint8_t*, int16_t x, int16_t y, int16_t w, int16_t h)
{
    if (w <= 0) return;
    for (int32_t j = 0; j < h; ++j) gfx_line(int16_t(y + j), x, int16_t(y + j), int16_t(x + w - 1), colour);
}

void draw_box(int16_t, int16_t x, int16_t y, int16_t colour, int16_t w, int16_t h)
{
    // The far edges lie at x + w and y + h, so the box spans w + 1 by h + 1 pixels: x = 10 and w =
    // 5 draw columns 10 and 15. A negative size extends the box left or up, hence the min and max
    // in the loops.
    const int32_t x1 = int32_t(x) + w, y1 = int32_t(y) + h;
    for (int32_t r = std::min<int32_t>(y, y1); r <= std::max<int32_t>(y, y1); ++r) {
        if (on_screen(x, r)) plot_pixel(3, x, int16_t(r), colour);
        if (on_screen(x1, r)) plot_pixel(3, int16_t(x1), int16_t(r), colour);
    }
    for (int32_t c = std::min<int32_t>(x, x1); c <= std::max<int32_t>(x, x1); ++c) {
        if (on_screen(c, y)) plot_pixel(3, int16_t(c), y, colour);
        if (on_screen(c, y1)) plot_pixel(3, int16_t(c), int16_t(y1), colour);
    }
}

void draw_plus(int16_t page, int16_t x, int16_t y, int16_t colour, int16_t half)
{
    // The centre pixel is left out of both arms and keeps its colour.
    for (int32_t r = int32_t(y) - half; r <= int32_t(y) + half; ++r)
        if (r != y && on_screen(x, r)) plot_pixel(page, x, int16_t(r), colour);
    for (int32_t c = int32_t(x) - half; c <= int32_t(x) + half; ++c)
        if (c != x && on_screen(c, y)) plot_pixel(page, int16_t(c), y, colour);
}

// ---------------------------------------------------------------- outlines

void restore_outline(int16_t, int16_t x, int16_t y, int16_t w, int16_t h, const uint8_t* save)
{
    if (!save) return;
    size_t i = 0;
    // The index moves on for pixels off the screen too, although put skips them; otherwise the
    // bytes after them would land on the wrong pixels.
    outline_walk(x, y, w, h, [&](int32_t c, int32_t r) { put(c, r, save[i++]); });
}

void draw_outline_contrast(int16_t, int16_t x, int16_t y, int16_t w, int16_t h, uint8_t* save, int16_t colour_above,
                           int16_t colour_else, int16_t threshold)
{
    if (!save) return;
    size_t i = 0;
    outline_walk(x, y, w, h, [&](int32_t c, int32_t r) {
        // The old value must be read before put overwrites it, as it is both saved and used to
        // choose the colour. A value equal to the threshold takes colour_else.
        const uint8_t v = get(c, r);
        save[i++] = v;
        put(c, r, v > threshold ? colour_above : colour_else);
    });
}

void draw_outline_xor(int16_t, int16_t x, int16_t y, int16_t w, int16_t h, uint8_t* save)
{
    if (!save) return;
    size_t i = 0;
    outline_walk(x, y, w, h, [&](int32_t c, int32_t r) {
        const uint8_t v = get(c, r);
        save[i++] = v;
        // The colours are fixed rather than combined with the old value, so drawing twice does not
        // undo the outline; only the saved bytes do.
        put(c, r, v < 127 ? 243 : 3);
    });
}

// ---------------------------------------------------------------- crosses

int16_t draw_cross(int16_t page, int16_t x, int16_t y, int16_t arm, uint8_t* save)
{
    if (!save) return 0;
    const int16_t n = cross_walk(x, y, arm, [&](int16_t i, int32_t c, int32_t r) {
        const uint8_t v = get(c, r);
        save[i] = v;
        // The page selects the brightness test, not where the cross is drawn. On page 3 bit 7 is
        // ignored: 192 counts as 64 and is not bright, while on other pages it is.
        const bool bright = page == 3 ? (v & 0x7F) > 64 : v >= 129;
        put(c, r, bright ? cross_colours[0] : cross_colours[1]);
    });
    // Drawn after the arms, so that the saved bytes hold the picture and not the plus.
    if (cross_plus > 0) draw_plus(0, x, y, cross_colours[0], cross_plus);
    return n;
}

int16_t draw_cross_contrast(int16_t, int16_t x, int16_t y, int16_t arm, uint8_t* save, int16_t colour_a,
                            int16_t colour_b, int16_t threshold)
{
    if (!save) return 0;
    return cross_walk(x, y, arm, [&](int16_t i, int32_t c, int32_t r) {
        const uint8_t v = get(c, r);
        save[i] = v;
        put(c, r, v > threshold ? colour_a : colour_b);
    });
}

void erase_cross(int16_t, int16_t x, int16_t y, int16_t arm, const uint8_t* save)
{
    if (!save) return;
    // Position and arm must be those of the draw call, or the bytes go to other pixels.
    cross_walk(x, y, arm, [&](int16_t i, int32_t c, int32_t r) { put(c, r, save[i]); });
}

// ---------------------------------------------------------------- keyboard cursor

int16_t cursor_key(const void*, int16_t* x, int16_t* y, int16_t* step, int16_t)
{
    const int key = vpc::getch();
    if (key != 0) {
        // Doubling stops at a quarter of the screen height: with 480 rows, a step of 8 grows to
        // 128 and no further. Halving stops at 1.
        if (key == '+' && *step < screen_height / 4) *step = int16_t(*step * 2);
        if (key == '-' && *step > 1) *step = int16_t(*step / 2);
        return int16_t(key & 0xFF);
    }
    // A first byte of 0 announces an extended key, whose scan code is the next read. Movement keys
    // and unknown ones both return 0, so callers see a move only in x and y.
    const int scan = vpc::getch();
    if (scan == 0x3B) return 59;  // F1
    int32_t dx = 0, dy = 0;
    switch (scan) {
    case 0x47: dx = -1, dy = -1; break;  // Home
    case 0x48: dy = -1; break;           // Up
    case 0x49: dx = 1, dy = -1; break;   // PgUp
    case 0x4B: dx = -1; break;           // Left
    case 0x4D: dx = 1; break;            // Right
    case 0x4F: dx = -1, dy = 1; break;   // End
    case 0x50: dy = 1; break;            // Down
    case 0x51: dx = 1, dy = 1; break;    // PgDn
    default: return 0;
    }
    // Computed in 32 bits, so a large step cannot wrap before the clamp. Only the point is kept on
    // the screen; callers with a box must allow for its size.
    const int32_t nx = int32_t(*x) + dx * *step, ny = int32_t(*y) + dy * *step;
    *x = int16_t(std::max<int32_t>(0, std::min<int32_t>(nx, screen_width - 1)));
    *y = int16_t(std::max<int32_t>(0, std::min<int32_t>(ny, screen_height - 1)));
    return 0;
}

int16_t move_box(int16_t* x, int16_t* y, int16_t* w, int16_t* h, int16_t* step, int16_t max_w, int16_t max_h,
                 int16_t resize, uint8_t* save, int16_t colour_above, int16_t colour_else, int16_t threshold)
{
    // The save buffer must hold the longest outline that resizing can reach, up to 2 * (max_w +
    // max_h) - 4 bytes.
    draw_outline_contrast(0, *x, *y, *w, *h, save, colour_above, colour_else, threshold);
    int16_t sign = 1;
    for (;;) {
        // cursor_key moves x and y in place, so the old box is remembered for the restore.
        const int16_t ox = *x, oy = *y, ow = *w, oh = *h;
        const int16_t key = cursor_key(nullptr, x, y, step, 0);
        // Reverses the direction in which the x and y keys resize, until the next 'c'.
        if (key == 'c') sign = int16_t(-sign);
        // Must come before the next outline is drawn, or that outline would save pixels of this
        // one as picture.
        restore_outline(0, ox, oy, ow, oh, save);
        if (resize == 1) {
            int32_t nw = *w, nh = *h;
            const int32_t s = *step;
            switch (key) {
            case 'x': nw += sign * s; break;
            case 'y': nh += sign * s; break;
            case 'N': nw -= s; break;
            case 'W': nw += s; break;
            case 'S': nh -= s; break;
            case 'H': nh += s; break;
            case 's': nw -= s, nh -= s; break;
            case 'l': nw += s, nh += s; break;
            default: break;
            }
            nw = std::min<int32_t>(nw, max_w);
            nh = std::min<int32_t>(nh, max_h);
            // Only a negative size is replaced: width 5 less a step of 8 becomes 2, while 8 less 8
            // stays 0 and is walked as a single column.
            if (nw < 0) nw = 2;
            if (nh < 0) nh = 2;
            *w = int16_t(nw);
            *h = int16_t(nh);
        }
        if (*x < 0) *x = 0;
        if (*y < 0) *y = 0;
        // Pushes the box back inside the limit: with max_w 100 and width 30, x = 80 becomes 70.
        if (int32_t(*x) + *w > max_w) *x = int16_t(max_w - *w);
        if (int32_t(*y) + *h > max_h) *y = int16_t(max_h - *h);
        // Tested after the restore and the clamps, so on return the outline is gone and the
        // caller's variables hold the final box.
        if (key == 13 || key == 27) return key;
        draw_outline_contrast(0, *x, *y, *w, *h, save, colour_above, colour_else, threshold);
    }
}

namespace {

// Keeps an xor box so that x + w and y + h stay below the last column and row.
void fit_xor_box(int16_t* x, int16_t* y, int16_t* w, int16_t* h)
{
    if (*x < 0) *x = 0;
    if (*y < 0) *y = 0;
    // On a 640 pixel wide screen a box of width 100 moves no further right than x = 538, where x +
    // w is 638.
    if (int32_t(*x) + *w >= screen_width - 1) *x = int16_t(std::max<int32_t>(0, screen_width - 2 - *w));
    if (int32_t(*y) + *h >= screen_height - 1) *y = int16_t(std::max<int32_t>(0, screen_height - 2 - *h));
}

}  // namespace

int16_t move_box_xor(int16_t* x, int16_t* y, int16_t* w, int16_t* h, int16_t* step, int16_t max, int16_t resize,
                     uint8_t* save)
{
    *w = int16_t(std::min<int32_t>(*w, screen_width - 2));
    *h = int16_t(std::min<int32_t>(*h, screen_height - 2));
    // Both sizes have just been cut to the screen less 2, so the box fits before its first outline
    // is saved.
    fit_xor_box(x, y, w, h);
    draw_outline_xor(0, *x, *y, *w, *h, save);
    int16_t sign = 1;
    for (;;) {
        const int16_t ox = *x, oy = *y, ow = *w, oh = *h;
        const int16_t key = cursor_key(nullptr, x, y, step, 0);
        if (key == 'c') sign = int16_t(-sign);
        restore_outline(0, ox, oy, ow, oh, save);
        if (resize == 1) {
            int32_t nw = *w, nh = *h;
            const int32_t s = *step;
            switch (key) {
            case 'x': nw += sign * s; break;
            case 'y': nh += sign * s; break;
            // These letters are lower case, unlike those of move_box, and 's' changes the height
            // alone; capital 'S' ends the loop.
            case 'n': nw -= s; break;
            case 'w': nw += s; break;
            case 's': nh -= s; break;
            case 'h': nh += s; break;
            default: break;
            }
            nw = std::min<int32_t>(nw, max);
            nh = std::min<int32_t>(nh, max);
            if (nw < 0) nw = 8;
            if (nh < 0) nh = 8;
            *w = int16_t(nw);
            *h = int16_t(nh);
        }
        fit_xor_box(x, y, w, h);
        if (key == 'S' || key == 13 || key == 27) return key;
        draw_outline_xor(0, *x, *y, *w, *h, save);
    }
}

void move_cross(int16_t x, int16_t y)
{
    // An arm of 5 uses at most 4 * 5 = 20 slots; a longer arm needs a larger array.
    uint8_t save[20];
    int16_t step = 8;
    for (;;) {
        draw_cross(0, x, y, 5, save);
        const int16_t ox = x, oy = y;
        const int16_t key = cursor_key(nullptr, &x, &y, &step, 0);
        // Erased at the old position and before the exit test, so no cross remains when the loop
        // ends.
        erase_cross(0, ox, oy, 5, save);
        // Esc ends it too: at the end of the input every key read is Esc.
        if (key == 'S' || key == 27) return;
    }
}

// ---------------------------------------------------------------- symbols

namespace {

// A polyline on a small grid: segments lines join segments + 1 points, so 12 segments fill the 13
// places. A coordinate equal to the divisor lies exactly size pixels from the centre.
struct symbol {
    int16_t divisor;
    int16_t segments;
    int8_t points[13][2];
};

// Each list ends on its first point, which closes the shape.
constexpr symbol symbol_table[7] = {
    {1, 8, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}}},
    {1, 4, {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}},
    {1, 3, {{0, -1}, {1, 1}, {-1, 1}, {0, -1}}},
    {2, 8, {{-1, -2}, {1, -2}, {2, -1}, {2, 1}, {1, 2}, {-1, 2}, {-2, 1}, {-2, -1}, {-1, -2}}},
    {3,
     12,
     {{-1, -1},
      {-1, -3},
      {1, -3},
      {1, -1},
      {3, -1},
      {3, 1},
      {1, 1},
      {1, 3},
      {-1, 3},
      {-1, 1},
      {-3, 1},
      {-3, -1},
      {-1, -1}}},
    {2,
     12,
     {{0, -1},
      {1, -2},
      {2, -1},
      {1, 0},
      {2, 1},
      {1, 2},
      {0, 1},
      {-1, 2},
      {-2, 1},
      {-1, 0},
      {-2, -1},
      {-1, -2},
      {0, -1}}},
    {1, 3, {{0, 1}, {1, -1}, {-1, -1}, {0, 1}}},
};

int32_t scale(int32_t v, int32_t size, int32_t divisor)
{
    // Multiplies before dividing to keep precision, and works on the magnitude so both sides of
    // the centre round alike: size 5 and divisor 2 turn 1 into 2 and -1 into -2.
    const int32_t m = size * std::abs(v) / divisor;
    return v < 0 ? -m : m;
}

}  // namespace

int16_t plot_symbol(int16_t, int16_t symbol, int16_t x, int16_t y, int16_t size, int16_t colour)
{
    // An unknown symbol number draws nothing and returns 0; the others return 7.
    if (symbol < 0 || symbol > 6) return 0;
    if (size <= 0) size = 1;
    // The struct keyword is needed because the parameter named symbol hides the type.
    const struct symbol& s = symbol_table[symbol];
    for (int i = 0; i < s.segments; ++i) {
        const int32_t xa = x + scale(s.points[i][0], size, s.divisor);
        const int32_t ya = y + scale(s.points[i][1], size, s.divisor);
        const int32_t xb = x + scale(s.points[i + 1][0], size, s.divisor);
        const int32_t yb = y + scale(s.points[i + 1][1], size, s.divisor);
        gfx_line(int16_t(ya), int16_t(xa), int16_t(yb), int16_t(xb), colour);
    }
    return 7;
}
