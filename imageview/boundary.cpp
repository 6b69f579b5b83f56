// Boundary overlay of line files over the shown view.
#include "imageview/boundary.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "imageview/label.h"
#include "imageview/palette.h"
#include "imageview/popup.h"
#include "imageview/readout.h"
#include "imageview/search_dirs.h"
#include "imageview/state.h"
#include "imageview/view.h"
#include "pc/vpc.h"
#include "screen/clip.h"
#include "screen/draw.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/text.h"
#include "pc/binio.h"

namespace {

using binio::read_float32;
using binio::read_int16;
using binio::read_int32;

// The .bin stream's buffer: points are read one at a time.
char bin_stream_buffer[8192];

bool on_screen(int32_t x, int32_t y) { return x >= 0 && x < screen_width && y >= 0 && y < screen_height; }

// A view position truncated into 32 bits for the on-screen test.
int32_t view_pixel32(double v)
{
    // The test is negated so that not-a-number takes this branch too. The bounds keep the
    // conversion within what an int32_t holds, and a position held at either of them fails
    // on_screen.
    if (!(v > -2.0e9)) return std::numeric_limits<int32_t>::min();
    if (v > 2.0e9) return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}

}  // namespace

int16_t view_pixel(double v)
{
    // A value just above the lower bound passes and truncates towards zero, so -32767.5 gives
    // -32767; from 32767.0 up the result stays 32767.
    if (!(v > -32768.0)) return -32768;
    if (v >= 32767.0) return 32767;
    return int16_t(v);
}

void draw_view_line(double x0, double y0, double x1, double y1, int16_t colour)
{
    // Positions far outside the screen are cut back along the line to a
    // frame that 16-bit positions hold; the pixels on the screen then stay
    // those the whole line would draw.
    constexpr double lim = 16000.0;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    auto inside = [](double v) { return v >= -lim && v <= lim; };
    if (!(inside(x0) && inside(y0) && inside(x1) && inside(y1))) {
        // After the cut all four values lie within 16000 of zero, which the int16_t conversions
        // below need. A segment with no part in the frame draws nothing.
        if (!clip_segment(x0, y0, x1, y1, -lim, -lim, lim, lim)) return;
    }
    draw_line(0, int16_t(x0), int16_t(y0), int16_t(x1), int16_t(y1), colour);
}

float vector_view_scale()
{
    // With a pixel size of 1000 and a view factor of 2 this gives 2.0, or -2.0 for a magnified
    // view, so the sign keeps the scale bands of the two kinds of view apart.
    float scale = float(map_origin.pixel_size) * float(view.view_factor) * 0.001f;
    if (last_factor < 1) scale = -scale;
    return scale;
}

int16_t plot_line_file(const char* name, int16_t colour)
{
    const std::string base = name;
    const vpc::dos_file bin_file(open_in_dirs_rb((base + ".bin").c_str()));
    if (!bin_file) return 0;
    const vpc::dos_file hdr_file(open_in_dirs_rb((base + ".hdr").c_str()));
    if (!hdr_file) return 0;
    std::FILE* const bin = bin_file.get();
    std::FILE* const hdr = hdr_file.get();
    // The buffer has to be set before the first read of the stream. It is one static array, so
    // only one .bin file may be open through it at a time.
    std::setvbuf(bin, bin_stream_buffer, _IOFBF, sizeof bin_stream_buffer);

    int16_t count = 0;
    // A header too short for its count still returns 1, as does a count of zero or less, for which
    // the loop never runs.
    if (!read_int16(hdr, count)) return 1;
    for (int32_t i = 0; i < count; ++i) {
        int32_t offset = 0;
        float box[4];
        // A short index ends the file: its counts lie.
        if (!read_int32(hdr, offset) || !read_float32(hdr, box[0]) || !read_float32(hdr, box[1]) ||
            !read_float32(hdr, box[2]) || !read_float32(hdr, box[3]))
            break;
        // The box order is min lon, max lon, min lat, max lat. The comparisons are strict, so a
        // box that only touches the edge of the view is kept.
        const bool outside = box[0] > view_extent.max_lon || box[2] > view_extent.max_lat ||
                             box[1] < view_extent.min_lon || box[3] < view_extent.min_lat;
        int16_t npts = 0;
        float seg_box[4];
        // The box in the .bin is read only to bring the stream to the first point. If the seek or
        // a read fails, this segment is skipped and the next one is tried.
        if (!outside && offset >= 0 && std::fseek(bin, offset, SEEK_SET) == 0 && read_int16(bin, npts) &&
            read_float32(bin, seg_box[0]) && read_float32(bin, seg_box[1]) && read_float32(bin, seg_box[2]) &&
            read_float32(bin, seg_box[3])) {
            double px = 0, py = 0;
            int32_t pcol = 0, prow = 0;
            for (int32_t k = 0; k < npts; ++k) {
                float lat = 0, lon = 0;
                if (!read_float32(bin, lat) || !read_float32(bin, lon)) break;
                double x = 0, y = 0;
                ll_to_screen(&x, &y, lat, lon);
                // Truncated towards zero like the stored positions.
                const double tx = std::trunc(x), ty = std::trunc(y);
                const int32_t col = view_pixel32(tx), row = view_pixel32(ty);
                // The first point has no predecessor to join. The point becomes the previous one
                // below even when it is off the screen, so a line entering the screen starts from
                // its true position.
                if (k > 0 && (on_screen(col, row) || on_screen(pcol, prow))) draw_view_line(tx, ty, px, py, colour);
                px = tx, py = ty, pcol = col, prow = row;
            }
        }
        // Asked once per segment, culled ones included, so Esc also works while nothing is being
        // drawn.
        if (esc_dropping_others()) return -2;
    }
    return 1;
}

int16_t vector_overlay_plot()
{
    const float scale = vector_view_scale();
    const int16_t sets = vector_set_table.vector_set_count;
    // The check keeps the names and the exit item after them within the vector_set_max + 1 places
    // of items.
    if (sets < 0 || sets > vector_set_max) return 1;
    const char* items[vector_set_max + 1];
    for (int16_t i = 0; i < sets; ++i) items[i] = vector_set_table.set_name[i];
    items[sets] = "exit vector plot";
    int16_t choice = 0;
    for (;;) {
        if (mouse_found == 0) mouse_present = 0;
        choice = mouse_menu(items, int16_t(sets + 1), 550, 25, choice, ui_colours.dark_grey, ui_colours.light_grey,
                            ui_colours.white, graph_font);
        mouse_present = 4;
        if (choice < 0 || choice >= sets) return 1;
        const int16_t entries = vector_set_table.entry_count[choice];
        for (int16_t j = 0; j < entries && j <= vector_entry_max; ++j) {
            const vector_file_entry& e = vector_set_table.entries[choice][j];
            // The band is half open: with bands 1 to 2 and 2 to 4, a scale of 2 draws only the
            // second.
            if (!(e.lower <= scale && scale < e.upper)) continue;
            // A 0 for a file that cannot be opened is passed over, and the other files of the set
            // are still drawn.
            if (plot_line_file(e.name, e.colour) == -2) return -2;
        }
    }
}
