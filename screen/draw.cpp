// Clipped pixels, spans and lines over the driver entries.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/vpc.h"
#include "screen/draw.h"

// Turns pixel, span, line and hole-filling requests into driver calls, dropping what falls outside
// screen_width by screen_height; both start at 0, so the clipped routines draw nothing until a
// size is stored. Lines come from two walkers that hand each point to a callback: an integer walk
// for plain, saved and pen lines, and a floating-point walk for dashed and contrast ones. Two
// pieces of state are shared across calls: the mark plane of fill_holes, which clear_page sizes,
// and the bit marks that belong to the latest screen_pen.
int16_t screen_width = 0;
int16_t screen_height = 0;

namespace {

inline bool on_screen(int32_t x, int32_t y) { return x >= 0 && x < screen_width && y >= 0 && y < screen_height; }

// Midpoint walk from (x0, y0) to (x1, y1) towards the larger major
// coordinate; the minor step is taken when m >= 0. visit(x, y) per pixel.
template <typename fn>
void midpoint_walk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, fn visit)
{
    // A tie between dx and dy makes y the major axis. The pen's short-line code and settle_last
    // repeat this strict comparison, so all three have to change together.
    const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const bool x_major = dy < dx;
    int32_t major0 = x_major ? x0 : y0, minor0 = x_major ? y0 : x0;
    int32_t major1 = x_major ? x1 : y1, minor1 = x_major ? y1 : x1;
    // Sorting the ends makes the walk visit the same pixels in the same order whichever end is
    // given first. The save and erase routines depend on that repeatable order.
    if (major1 < major0) {
        std::swap(major0, major1);
        std::swap(minor0, minor1);
    }
    const int32_t dmajor = major1 - major0, dminor = std::abs(minor1 - minor0);
    const int32_t minor_step = minor1 > minor0 ? 1 : -1;
    int32_t minor = minor0;
    auto emit = [&](int32_t major) {
        if (x_major)
            visit(major, minor);
        else
            visit(minor, major);
    };
    emit(major0);
    // For (0, 0) to (5, 2), m starts at 4 - 5 = -1 and then goes 3, -3, 1, -5, -1, which gives y =
    // 0, 0, 1, 1, 2, 2 for x = 0 to 5. A level line keeps m negative, so the -1 that minor_step
    // holds then is not used.
    int32_t m = 2 * dminor - dmajor;
    for (int32_t major = major0 + 1; major <= major1; ++major) {
        if (m >= 0) {
            minor += minor_step;
            m += 2 * (dminor - dmajor);
        } else {
            m += 2 * dminor;
        }
        emit(major);
    }
}

// Floating-point walk of the dashed and contrast lines: visit(k, x, y) for
// points 0..|major difference|.
template <typename fn>
void float_walk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, fn visit)
{
    // Equal ends visit nothing at all, unlike midpoint_walk, which visits the one point. The
    // return also keeps dmajor from being 0 in the division below.
    if (x0 == x1 && y0 == y1) return;
    const int32_t dx = x1 - x0, dy = y1 - y0;
    const bool x_major = std::abs(dx) > std::abs(dy);
    const int32_t dmajor = x_major ? dx : dy;
    const float slope = float(x_major ? dy : dx) / float(dmajor);
    // The ends are not sorted here: k counts from the first end given, so dash phase and the
    // `from` offset depend on the direction of the line.
    const int32_t step = dmajor > 0 ? 1 : -1;
    float fmajor = float(x_major ? x0 : y0), fminor = float(x_major ? y0 : x0);
    int32_t major = x_major ? x0 : y0, minor = x_major ? y0 : x0;
    const int32_t n = std::abs(dmajor);
    for (int32_t k = 0; k <= n; ++k) {
        if (x_major)
            visit(k, major, minor);
        else
            visit(k, minor, major);
        fmajor += float(step);
        fminor += float(step) * slope;
        major = int32_t(fmajor);
        // The conversion truncates, so falling slopes get half a pixel added first. From (0, 0) to
        // (4, 2) the rows are 0, 0, 1, 1, 2; from (0, 2) to (4, 0) they are 2, 2, 1, 1, 0.
        minor = int32_t(slope < 0 ? fminor + 0.5f : fminor);
    }
}

// One period of a dash: the first `length` entries of `on` are used, 1 for the line's colour and 0
// for colour 0.
struct dash_pattern {
    int16_t length;
    uint8_t on[16];
};

constexpr dash_pattern dash_patterns[7] = {
    {2, {1, 0}},
    {4, {1, 1, 0, 0}},
    {6, {1, 1, 1, 1, 0, 0}},
    {8, {1, 1, 1, 1, 1, 0, 0, 0}},
    {10, {1, 1, 1, 1, 0, 0, 1, 1, 0, 0}},
    {12, {1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0}},
    {16, {1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0}},
};

// Page 3 of the four-page display: a plane of the library's own, the size of
// the screen, used for the marks of fill_holes. It never reaches the screen.
struct mark_plane {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> data;

    // Reallocates, and so zeroes, the plane only when the screen size differs from its own. It has
    // to run before get or set, which do no bounds check; clear_page(3, ...) does this for
    // fill_holes.
    void fit()
    {
        if (width != screen_width || height != screen_height) {
            width = std::max<int32_t>(screen_width, 0);
            height = std::max<int32_t>(screen_height, 0);
            data.assign(size_t(width) * size_t(height), 0);
        }
    }
    uint8_t get(int32_t x, int32_t y) const { return data[size_t(y) * size_t(width) + size_t(x)]; }
    void set(int32_t x, int32_t y, uint8_t v) { data[size_t(y) * size_t(width) + size_t(x)] = v; }
};

mark_plane page3;

}  // namespace

int16_t plot_pixel(int16_t page, int16_t x, int16_t y, int16_t colour)
{
    if (page < 0 || page > 3 || colour < 0 || colour > 255 || !on_screen(x, y)) return -1;
    // The driver takes the row before the column, the reverse of the order used by the functions
    // here.
    gfx_put_pixel(y, x, colour);
    return 1;
}

uint8_t read_pixel(int16_t, int16_t x, int16_t y)
{
    // An off-screen read gives 0, which a caller cannot tell from a pixel of colour 0.
    if (!on_screen(x, y)) return 0;
    uint8_t out[2] = {0, 0};
    gfx_get_pixel(y, x, out);
    return out[0];
}

int16_t write_span(int16_t, int16_t x0, int16_t x1, int16_t y, const uint8_t* buf)
{
    // Both ends are inclusive, so buf supplies x1 - x0 + 1 bytes. A span that is partly off the
    // screen is refused whole, not shortened.
    if (y < 0 || y >= screen_height || x0 < 0 || x1 >= screen_width || x0 > x1 || !buf) return -1;
    gfx_put_line_buffer(y, x0, y, x1, buf);
    return 1;
}

void read_span(int16_t, int16_t x0, int16_t x1, int16_t y, uint8_t* buf)
{
    if (y < 0 || y >= screen_height || x0 < 0 || x0 > x1 || x1 >= screen_width || !buf) return;
    gfx_get_line_buffer(y, x0, y, x1, buf);
}

void vertical_line(int16_t, int16_t x, int16_t y0, int16_t y1, int16_t colour) { gfx_line(y0, x, y1, x, colour); }

void swap_ints(int16_t* a, int16_t* b)
{
    if (a && b) std::swap(*a, *b);
}

void draw_line(int16_t page, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t colour)
{
    midpoint_walk(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
        if (on_screen(x, y)) plot_pixel(page, int16_t(x), int16_t(y), colour);
    });
}

int16_t draw_line_save(int16_t page, int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t* save, int16_t colour)
{
    int16_t n = 0;
    midpoint_walk(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
        // Off-screen points take no slot, so the save is packed. erase_line stays in step only
        // because it makes the same walk with the same test, and the screen size must not change
        // in between.
        if (!on_screen(x, y)) return;
        save[n++] = read_pixel(page, int16_t(x), int16_t(y));
        plot_pixel(page, int16_t(x), int16_t(y), colour);
    });
    return n;
}

int16_t draw_line_save_contrast(int16_t page, int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t* save)
{
    int16_t n = 0;
    midpoint_walk(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
        if (!on_screen(x, y)) return;
        const uint8_t old = read_pixel(page, int16_t(x), int16_t(y));
        save[n++] = old;
        // The threshold is strict: an old value of 129 stays as it is, while 128 becomes 225.
        plot_pixel(page, int16_t(x), int16_t(y), old > 128 ? old : 225);
    });
    return n;
}

void erase_line(int16_t page, int16_t x0, int16_t y0, int16_t x1, int16_t y1, const uint8_t* save)
{
    int32_t n = 0;
    midpoint_walk(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
        if (!on_screen(x, y)) return;
        plot_pixel(page, int16_t(x), int16_t(y), save[n++]);
    });
}

namespace {

// The marks of the latest pen: a bit a pixel of the screen, set where it
// has drawn. A pen whose marks a later pen took draws as plot_pixel does.
struct pen_marks {
    uint32_t owner = 0;  // the number of the pen that holds them
    std::vector<uint64_t> bits;
};

pen_marks marks;

}  // namespace

screen_pen::screen_pen(int16_t page, int16_t colour) : colour_(colour)
{
    if (page < 0 || page > 3 || colour < 0 || colour > 255 || screen_width <= 0 || screen_height <= 0) return;
    // Taking a new number strips any earlier pen of the marks. 0 is skipped when the counter
    // wraps, because a number_ of 0 means a pen that draws nothing.
    if (++marks.owner == 0) ++marks.owner;
    // Rounds up to whole 64-bit words: 320 x 200 pixels need 1000 of them. Clearing them makes the
    // new pen draw each pixel at least once, whatever an earlier pen drew.
    marks.bits.assign((size_t(screen_width) * size_t(screen_height) + 63) / 64, 0);
    number_ = marks.owner;
    width_ = screen_width;
    height_ = screen_height;
}

screen_pen::~screen_pen() { lift(); }

void screen_pen::pixel(int16_t x, int16_t y)
{
    if (number_ == 0 || !on_screen(x, y)) return;
    if (marks.owner != number_ || y >= height_ || x >= width_) {
        // The marks or the screen changed under the pen: drawn as plot_pixel would.
        last_left_out_ = false;
        gfx_put_pixel(y, x, colour_);
        return;
    }
    last_x_ = x;
    last_y_ = y;
    // Uses the width stored with the marks, not the current screen width, so that a pixel keeps
    // its bit. With a width of 320, (5, 2) is index 645: word 10, bit 5.
    const size_t i = size_t(y) * size_t(width_) + size_t(x);
    uint64_t& word = marks.bits[i / 64];
    const uint64_t bit = uint64_t(1) << (i % 64);
    // Remembers whether this latest pixel was skipped, which is what tells lift() to draw it
    // again.
    last_left_out_ = (word & bit) != 0;
    if (last_left_out_) return;
    word |= bit;
    gfx_put_pixel(y, x, colour_);
}

void screen_pen::line(int16_t x0, int16_t y0, int16_t x1, int16_t y1)
{
    if (number_ == 0) return;
    const int32_t dx = std::abs(int32_t(x1) - x0), dy = std::abs(int32_t(y1) - y0);
    // When neither difference exceeds 1, the midpoint walk consists of just the two ends, or one
    // point if they coincide, so this gives the same pixels without running it.
    if (dx <= 1 && dy <= 1) {
        // The ends only, in the walk's order: from the lower major coordinate.
        const bool backwards = dy < dx ? x1 < x0 : y1 < y0;
        if (backwards) std::swap(x0, x1), std::swap(y0, y1);
        pixel(x0, y0);
        if (dx + dy > 0) pixel(x1, y1);
        return;
    }
    midpoint_walk(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
        if (on_screen(x, y)) pixel(int16_t(x), int16_t(y));
    });
}

void screen_pen::polyline(const int16_t* xy, int32_t n, const int16_t* before)
{
    // The pixels whose marks the pen holds: on the screen and inside the
    // marks (none when the pen draws nothing or its marks were taken).
    const bool owned = number_ != 0 && marks.owner == number_;
    const uint32_t w = owned ? uint32_t(std::min<int32_t>(width_, screen_width)) : 0;
    const uint32_t h = owned ? uint32_t(std::min<int32_t>(height_, screen_height)) : 0;
    // Casting to unsigned folds the lower bound into the upper one, since a negative coordinate
    // becomes a huge value. With w and h at 0 nothing is held, and every point goes through
    // pixel() and line().
    const auto held = [w, h](int32_t x, int32_t y) { return (uint32_t(x) < w) & (uint32_t(y) < h); };
    const auto within_one = [](int32_t d) { return uint32_t(d + 1) <= 2; };
    // A point whose pixel and whose line from the point before are both held
    // is taken in a few steps: the pixel drawn unless marked, and the line,
    // of both ends marked, only moving the last pixel to its second end in
    // the walk's order. That move is made once, when the pen's state is next
    // needed: `settle` is the point whose line made it last.
    const int16_t* settle = nullptr;
    const auto settle_last = [&] {
        // settle equals xy only when the first point was joined to `before`; otherwise the
        // preceding pair in the array is the other end of the line.
        const int16_t* from = settle == xy ? before : settle - 2;
        const int32_t dx = std::abs(int32_t(settle[0]) - from[0]), dy = std::abs(int32_t(settle[1]) - from[1]);
        // The walk ends at the higher major coordinate, so for a line given backwards the last
        // pixel visited is `from`, not the new point.
        const int16_t* last = (dy < dx ? settle[0] < from[0] : settle[1] < from[1]) ? from : settle;
        last_x_ = last[0];
        last_y_ = last[1];
        last_left_out_ = true;
        settle = nullptr;
    };
    int32_t k = 0;
    if (n > 0 && !before) {
        pixel(xy[0], xy[1]);
        k = 1;
    }
    // Also keeps a null `before` from being read below: k is still 0 here with a null `before`
    // only when n is 0 or less.
    if (k >= n) return;
    const int16_t* from = k > 0 ? xy + 2 * k - 2 : before;
    int32_t fx = from[0], fy = from[1];
    bool from_held = held(fx, fy);
    uint64_t* const bits = marks.bits.data();
    const size_t row = size_t(width_);
    for (; k < n; ++k) {
        const int16_t* p = xy + 2 * k;
        const int32_t x = p[0], y = p[1];
        const bool here_held = held(x, y);
        if (here_held & from_held & within_one(x - fx) & within_one(y - fy)) {
            const size_t i = size_t(y) * row + size_t(x);
            uint64_t& word = bits[i / 64];
            const uint64_t bit = uint64_t(1) << (i % 64);
            if ((word & bit) == 0) {
                word |= bit;
                gfx_put_pixel(int16_t(y), int16_t(x), colour_);
            }
            settle = p;
        } else {
            // The pending move must be made before the plain calls: pixel() returns early for an
            // off-screen point and would leave a stale last pixel for lift() to redraw.
            if (settle) settle_last();
            pixel(int16_t(x), int16_t(y));
            line(int16_t(fx), int16_t(fy), int16_t(x), int16_t(y));
        }
        fx = x;
        fy = y;
        from_held = here_held;
    }
    if (settle) settle_last();
}

void screen_pen::lift()
{
    if (last_left_out_) gfx_put_pixel(last_y_, last_x_, colour_);
    // Clearing the flag makes a second lift, such as the destructor's after an explicit one, draw
    // nothing.
    last_left_out_ = false;
}

void dash_line(int16_t page, int16_t dash, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t colour)
{
    if (page < 0 || page > 3 || colour < 0 || colour > 255 || dash < 0 || dash > 6) return;
    const dash_pattern& p = dash_patterns[dash];
    float_walk(x0, y0, x1, y1, [&](int32_t k, int32_t x, int32_t y) {
        // k advances over off-screen points too, so clipping does not shift the dashes.
        if (on_screen(x, y)) gfx_put_pixel(int16_t(y), int16_t(x), int16_t(colour * p.on[k % p.length]));
    });
}

void contrast_line(int16_t, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t colour_a, int16_t colour_b,
                   int16_t threshold, int16_t from)
{
    float_walk(x0, y0, x1, y1, [&](int32_t k, int32_t x, int32_t y) {
        if (k < from || !on_screen(x, y)) return;
        // The 3 does not lead to the mark plane: read_pixel ignores its page and plot_pixel only
        // checks the range, so both work on the screen.
        const uint8_t v = read_pixel(3, int16_t(x), int16_t(y));
        plot_pixel(3, int16_t(x), int16_t(y), v < threshold ? colour_b : colour_a);
    });
}

int32_t fill_holes(int16_t, int16_t n, int16_t x0, int16_t x1, int16_t y0, int16_t y1)
{
    if (n == 0) {
        // A word that is not a number gives 0, and a failed read leaves n at 0; either way one
        // non-zero neighbour is then enough to fill a pixel.
        std::string word;
        if (vpc::con_read_word(word)) n = int16_t(std::atoi(word.c_str()));
    }
    // Besides wiping old marks, this fits the plane to the current screen, which keeps the
    // unchecked get and set below in range.
    clear_page(3, 0);
    // Only pixels on the screen are holes or neighbours.
    const int32_t left = std::max<int32_t>(x0, 0), right = std::min<int32_t>(x1, screen_width - 1);
    const int32_t top = std::max<int32_t>(y0, 0), bottom = std::min<int32_t>(y1, screen_height - 1);
    int32_t filled = 0;
    for (int32_t y = top; y <= bottom; ++y) {
        for (int32_t x = left; x <= right; ++x) {
            if (read_pixel(0, int16_t(x), int16_t(y)) != 0) continue;
            int32_t count = 0, sum = 0;
            // Neighbours are clamped to the rectangle as well as the screen, so pixels just
            // outside the rectangle do not count.
            for (int32_t ny = std::max(y - 1, top); ny <= std::min(y + 1, bottom); ++ny) {
                for (int32_t nx = std::max(x - 1, left); nx <= std::min(x + 1, right); ++nx) {
                    if (nx == x && ny == y) continue;
                    const uint8_t v = read_pixel(0, int16_t(nx), int16_t(ny));
                    // Filling happens in place, so a pixel filled earlier in this pass is already
                    // non-zero. Its mark keeps it out of the counts, and the result rests on the
                    // original pixels alone.
                    if (v == 0 || page3.get(nx, ny) == 255) continue;
                    ++count;
                    sum += v;
                }
            }
            // The count >= 1 test prevents a division by zero when n is 0 or negative. The mean is
            // truncated: neighbours 100 and 101 give 201 / 2 = 100. It is at least 1, so a filled
            // pixel is no longer a hole.
            if (count >= 1 && count >= n) {
                gfx_put_pixel(int16_t(y), int16_t(x), int16_t(sum / count));
                page3.set(x, y, 255);
                ++filled;
            }
        }
    }
    clear_page(3, 0);
    return filled;
}

int16_t clear_page(int16_t page, int16_t colour)
{
    if (page < 0 || page > 3) return -1;
    if (page == 3) {
        page3.fit();
        std::fill(page3.data.begin(), page3.data.end(), uint8_t(colour));
        return 1;
    }
    // Returns before a zero or negative width can be turned into the size of the row vector.
    if (screen_width <= 0) return 1;
    const std::vector<uint8_t> row(size_t(screen_width), uint8_t(colour & 0xFF));
    for (int16_t y = 0; y < screen_height; ++y) write_span(page, 0, int16_t(screen_width - 1), y, row.data());
    return 1;
}
