/*
 * Works on the pixels already on the screen rather than on an image file: spans are read back,
 * counted or changed, and written to the same place. The slot's label supplies the data range,
 * which screen_range turns into limits within 0..255 that the histogram, the smoothing and the
 * shading share. The grey rescale leaves the pixels alone and changes only the colour table,
 * through scale_params[0] and stretch_table[0]. Smoothing and shading replace the screen values,
 * so a second call works on the result of the first.
 */
#include "imageview/enhance.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "imageview/display.h"
#include "imageview/label.h"
#include "imageview/label_tarnu.h"
#include "imageview/palette.h"
#include "imageview/scaling.h"
#include "imageview/state.h"
#include "pc/vpc.h"
#include "screen/draw.h"
#include "screen/driver.h"
#include "screen/keys.h"
#include "screen/text.h"

int32_t histogram_counts[256] = {};

namespace {

// The data range of a slot as screen values: both ends held within 0..255,
// and never an empty range.
struct value_range {
    int lo = 0, hi = 255;
};

// Clamping each end separately can collapse the range: data of 300..1000 gives 255..255. If the
// label has its maximum below its minimum, hi is raised to lo, so callers may loop from lo to hi
// and divide by hi - lo + 1. The slot must have passed valid_slot, since it is used as an index
// here unchecked.
value_range screen_range(int16_t slot)
{
    const image_label& l = image_labels[slot];
    value_range r;
    r.lo = std::clamp<int>(l.data_min, 0, 255);
    r.hi = std::clamp<int>(l.data_max, 0, 255);
    if (r.hi < r.lo) r.hi = r.lo;
    return r;
}

bool valid_slot(int16_t slot) { return slot >= 0 && slot < label_slot_count; }

}  // namespace

// ---------------------------------------------------------------- area histogram

int32_t histogram_count_step(int32_t m)
{
    // The two tables are parallel: the first bound above m selects the step at the same index. For
    // m = 100 that is bound 146 and step 25, giving ticks at 0, 25, 50 and 75. A new bound needs
    // its step at the same place, and the bounds must stay ascending.
    static const int32_t bounds[] = {9, 18, 36, 73, 146, 293, 586, 1172, 2344, 9375, 18750, 37500, 75000, 150000};
    static const int32_t steps[] = {1, 2, 5, 10, 25, 50, 100, 200, 500, 2000, 2500, 5000, 12500, 25000};
    for (size_t i = 0; i < std::size(bounds); ++i)
        if (m < bounds[i]) return steps[i];
    return 50000;
}

// Counts first, then draws the count ticks, the value ticks and the bars over one common plot
// area. An invalid slot returns before histogram_counts is cleared, so the former counts stay.
void histogram_graph(int16_t ax, int16_t ay, int16_t aw, int16_t ah, int16_t gx, int16_t gy, int16_t gw, int16_t gh,
                     int16_t colour, int16_t slot)
{
    if (!valid_slot(slot)) return;
    const value_range range = screen_range(slot);
    const int lo = range.lo, hi = range.hi;
    // Margins and character width shrink with the text: a text_divisor of 2 gives d = 3,
    // characters 5 pixels wide, 15 pixels at the left for count labels and 14 below the base line
    // for value labels.
    const int d = text_divisor + 1;
    const int cw = 15 / d;

    const int px = gx + 45 / d;  // plot area
    const int pw = gw - 45 / d;
    const int ph = gh - 30 / d - 4;
    const int base = gy + ph;

    std::fill(std::begin(histogram_counts), std::end(histogram_counts), 0);

    // Columns ax+1..ax+aw-2 of rows ay+1..ay+ah-1, held on the screen.
    const int x0 = std::max(ax + 1, 0);
    const int x1 = std::min(ax + aw - 2, screen_width - 1);
    const int y0 = std::max(ay + 1, 0);
    const int y1 = std::min(ay + ah - 1, screen_height - 1);
    // An area wholly off the screen or too narrow gives x1 below x0, which would make a huge size
    // for the row buffer. Rows need no such test, as their loop then does not run.
    if (x0 <= x1) {
        std::vector<uint8_t> line(size_t(x1 - x0 + 1));
        for (int y = y0; y <= y1; ++y) {
            read_span(0, int16_t(x0), int16_t(x1), int16_t(y), line.data());
            for (uint8_t v : line) ++histogram_counts[v];
        }
    }

    int32_t m = 0;
    // Every screen value is counted, but the scale comes only from values in the data range, so a
    // large background outside it does not flatten the bars.
    for (int v = lo; v <= hi; ++v) m = std::max(m, histogram_counts[v]);

    const int16_t white = ui_colours.white;
    char text[32];

    // With no pixel in the range m is 0; the count ticks and the bars are left out because both
    // divide by m.
    if (m > 0) {
        const int32_t s = histogram_count_step(m);
        for (int32_t t = 0; t < m; t += s) {
            const int y = int(float(ph) / float(m) * float(t));
            draw_line(0, int16_t(px - 2), int16_t(base - y), int16_t(px + 2), int16_t(base - y), colour);
            // A label within the top 3 pixels of the plot is dropped, though its tick is still
            // drawn.
            if (y < ph - 3) {
                std::snprintf(text, sizeof text, "%3ld", long(t));
                graph_text(white, int16_t(px - 44 / d), int16_t(base - y - 12 / d), text, int16_t(d), graph_font);
            }
        }
    }

    // The + 1 keeps the divisor above 0 for a range of one value and keeps the column of hi inside
    // the plot: for 0..255 and pw = 256, value 255 lands on column 255, not 256.
    const float span = float(hi - lo + 1);
    auto column = [&](int v) { return int(float(v - lo) / span * float(pw)); };

    for (int v = lo; v <= hi; v += 50) {
        const int x = column(v);
        vertical_line(0, int16_t(px + x), int16_t(base), int16_t(base + 12 / d), colour);
        std::snprintf(text, sizeof text, "%d", v);
        const int len = int(std::strlen(text));
        int pos = x - len * cw / 2;
        // A label is centred on its tick unless it would pass the right edge. With pw = 200, cw =
        // 5 and three digits at x = 196, pos is 189 and would end at 204, so it moves back to 184.
        if (pos + len * cw >= pw) pos = pw - len * cw - 1;
        graph_text(white, int16_t(px + pos), int16_t(base + 4), text, int16_t(d), graph_font);
    }

    if (m > 0) {
        for (int v = lo; v <= hi; ++v) {
            const int x = column(v);
            const int h = int(float(histogram_counts[v]) / float(m) * float(ph));
            vertical_line(0, int16_t(px + x), int16_t(base - h), int16_t(base), colour);
        }
    }
}

// ---------------------------------------------------------------- grey rescale

namespace {

// Rebuilds the table of slot 0 from scale_params[0] and loads it as equal red, green and blue. It
// works in scratch_palette, so the label's palette keeps the image's own colours.
void load_stretched_grey()
{
    build_stretch_lut(0);
    for (int i = 0; i < 256; ++i) {
        const uint8_t g = uint8_t(stretch_table[0][i] & 0xFF);
        scratch_palette.colour[i] = rgb_colour{g, g, g};
    }
    gfx_set_palette(&scratch_palette);
}

}  // namespace

// Starts from the full stretch 0, 127, 255 whatever scale_params[0] held before. Each key then
// passes through the same sequence: choose an action, apply it, bring the three values back in
// order, show them and reload the colours.
void rescale_grey()
{
    int16_t step = 8;
    scale_param& sp = scale_params[0];
    sp.min = 0;
    sp.mid = 127;
    sp.max = 255;
    load_stretched_grey();

    const int t = std::max<int>(text_divisor, 1);
    for (;;) {
        int key = ui_getch();
        bool extended = false;
        // An extended key arrives as a 0 followed by its scan code. The flag keeps the two sets
        // apart, since 0x31 as a character is '1' but as a scan code would be another key.
        if (key == 0) {
            key = ui_getch();
            extended = true;
        }
        enum { none, raise_min, raise_mid, raise_max, lower_min, lower_mid, lower_max } action = none;
        if (extended) {
            switch (key) {
            case 0x47: action = raise_min; break;  // Home
            case 0x48: action = raise_mid; break;  // Up
            case 0x49: action = raise_max; break;  // PgUp
            case 0x4F: action = lower_min; break;  // End
            case 0x50: action = lower_mid; break;  // Down
            case 0x51: action = lower_max; break;  // PgDn
            default: break;
            }
        } else {
            switch (key) {
            case '7': action = raise_min; break;
            case '8': action = raise_mid; break;
            case '9': action = raise_max; break;
            case '1': action = lower_min; break;
            case '2': action = lower_mid; break;
            case '3': action = lower_max; break;
            case '+':
                // The step only doubles or halves between 1 and 16, so it stays a power of two.
                if (step < 16) step = int16_t(step * 2);
                break;
            case '-':
                if (step > 1) step = int16_t(step / 2);
                break;
            default: break;
            }
        }
        switch (action) {
        case raise_min: sp.min = int16_t(sp.min + step); break;
        case raise_mid: sp.mid = int16_t(sp.mid + step); break;
        case raise_max: sp.max = int16_t(sp.max + step); break;
        case lower_min: sp.min = int16_t(sp.min - step); break;
        case lower_mid: sp.mid = int16_t(sp.mid - step); break;
        case lower_max: sp.max = int16_t(sp.max - step); break;
        case none: break;
        }
        // The order matters: each value is first held in 0..255, then min pushes mid up, then mid
        // pushes max up. Raising min from 120 to 128 with mid at 127 moves mid to 128. Downward
        // nothing is pushed: max lowered below mid returns to mid, and mid lowered below min
        // returns to min.
        sp.min = std::clamp<int16_t>(sp.min, 0, 255);
        sp.mid = std::clamp<int16_t>(sp.mid, 0, 255);
        sp.max = std::clamp<int16_t>(sp.max, 0, 255);
        if (sp.mid < sp.min) sp.mid = sp.min;
        if (sp.mid > sp.max) sp.max = sp.mid;

        const int box_h = 30 / t;
        fill_box(0, ui_colours.dark_grey, nullptr, 0, int16_t(screen_height - box_h), screen_width, int16_t(box_h));
        char text[32];
        std::snprintf(text, sizeof text, "%3d  %3d  %3d", sp.min, sp.mid, sp.max);
        graph_text(ui_colours.white, 2, int16_t(screen_height - box_h + 2), text, int16_t(t), graph_font);

        load_stretched_grey();
        // Enter ends the rescale after its values are shown once more.
        if (!extended && key == 13) break;
    }
}

// ---------------------------------------------------------------- smoothing

void smooth_row(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out, int w, int lo, int hi)
{
    const uint8_t* rows[3] = {above, row, below};
    for (int c = 1; c < w - 1; ++c) {
        const int v = row[c];
        out[c] = uint8_t(v);
        if (v < lo || v > hi) continue;
        int sum = 0, n = 0;
        for (const uint8_t* r : rows)
            for (int k = c - 1; k <= c + 1; ++k) {
                const int p = r[k];
                if (p >= lo && p <= hi) {
                    sum += p;
                    ++n;
                }
            }
        // The centre is in range here and counts itself, so n is at least 1, and with n = 1 the
        // value stays as it is. For limits 10..200, a centre of 100 with one neighbour of 50 and
        // the others 0 becomes 150 / 2 = 75.
        if (n > 1) out[c] = uint8_t(sum / n);
    }
}

// Row r is written only after rows r-1, r and r+1 are in the ring, so each mean uses unsmoothed
// values although the screen changes underneath. At r = 3 the buffers 2, 0 and 1 hold rows 2, 3
// and 4.
void smooth_image(int16_t slot)
{
    if (!valid_slot(slot)) return;
    const value_range range = screen_range(slot);
    const int w = screen_width, h = screen_height;
    if (w < 3 || h < 3) return;

    // Three source rows in a ring (row r in buffer r mod 3) and the output row.
    std::vector<uint8_t> buffers[4];
    for (int i = 0; i < 4; ++i) {
        try {
            buffers[i].resize(size_t(w));
        } catch (const std::bad_alloc&) {
            tarnu_fatal("malloc failed making buffer[%d]\n\nYou do not have enough free memory to use this option.\n\n",
                        i);
        }
    }
    uint8_t* out = buffers[3].data();
    auto ring = [&](int r) { return buffers[r % 3].data(); };

    const int16_t last = int16_t(w - 1);
    read_span(0, 0, last, 0, ring(0));
    read_span(0, 0, last, 1, ring(1));
    for (int r = 1; r <= h - 2; ++r) {
        read_span(0, 0, last, int16_t(r + 1), ring(r + 1));
        smooth_row(ring(r - 1), ring(r), ring(r + 1), out, w, range.lo, range.hi);
        // Only columns 1..w-2 go back, because smooth_row leaves the two ends of the output row
        // unset.
        write_span(0, 1, int16_t(w - 2), int16_t(r), out + 1);
    }
}

// ---------------------------------------------------------------- shading

void shade_ramp(const rgb_palette& palette, rgb_palette& out, int lo, int hi)
{
    out = palette;
    // Each entry stands for four data values. With lo = 0 and hi = 200, entry 25 gets 100 * 255 /
    // 200 = 127 and entry 50 gets 255. The clamp catches a lo that is no multiple of 4: for lo =
    // 10 the first entry is 2, which stands for 8 and would come out negative.
    for (int i = lo / 4; i <= hi / 4 && i < 256; ++i) {
        int32_t g = 255;  // a range of one value: its one entry white
        if (hi > lo) g = std::clamp<int32_t>((4 * int32_t(i) - lo) * 255 / (hi - lo), 0, 255);
        out.colour[i] = rgb_colour{uint8_t(g), uint8_t(g), uint8_t(g)};
    }
}

// Flat ground takes the middle of the range, and a rise or fall to the right makes it lighter or
// darker. With range 0..200 and contrast 2, a rise of 10 gives 100 + 20 = 120, stored as 30, which
// the ramp shows as grey 153.
void shade_image(int16_t slot, int16_t contrast)
{
    if (!valid_slot(slot)) return;
    image_label& label = image_labels[slot];
    const value_range range = screen_range(slot);
    const int lo = range.lo, hi = range.hi;
    const int32_t mid = lo + (hi - lo) / 2;

    shade_ramp(label.palette, label.backup_palette, lo, hi);
    gfx_set_palette(&label.backup_palette);

    const int w = screen_width;
    if (w < 1) return;
    std::vector<uint8_t> row(static_cast<size_t>(w));
    // Values outside the range count as 0, so the edge of a no-data area shows as a step in the
    // relief.
    auto in_range = [&](int v) { return v >= lo && v <= hi ? v : 0; };
    for (int y = 0; y < screen_height; ++y) {
        read_span(0, 0, int16_t(w - 1), int16_t(y), row.data());
        for (int c = 0; c < w; ++c) {
            const int a = in_range(row[size_t(c)]);
            // The last column has no right neighbour: it counts as flat.
            const int b = c + 1 < w ? in_range(row[size_t(c) + 1]) : a;
            const int32_t o = std::clamp<int32_t>(mid + int32_t(contrast) * (b - a), lo, hi);
            // Writing in place works because column c needs only itself and c+1, both still
            // unchanged when going left to right. The division by 4 matches the entries lo/4..hi/4
            // that shade_ramp filled.
            row[size_t(c)] = uint8_t(o / 4);
        }
        write_span(0, 0, int16_t(w - 1), int16_t(y), row.data());
    }
}
