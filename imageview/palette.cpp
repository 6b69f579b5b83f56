/*
 * Builds the colour table of the current slot from a one-letter command and hands it to the
 * hardware. Each command starts from a fresh grey ramp, over which a file, the signal colours or
 * the backup is then laid. The interface colours are searched again in the finished table, because
 * their indices mean nothing in another one. A colour file that cannot be opened ends the command
 * before that search and before the hardware is touched.
 */
#include "imageview/palette.h"

#include <string>

#include "imageview/display.h"
#include "imageview/search_dirs.h"
#include "imageview/state.h"
#include "pc/text_scan.h"
#include "pc/vpc.h"
#include "screen/driver.h"

ui_colour_set ui_colours;
char palette_kind = 'G';

void grey_ramp(rgb_palette& p, int16_t colours)
{
    // With 16 colours the last entry becomes 15 * 17 = 255, full white; with 256 the index is
    // itself the grey value.
    int step = colours == 16 ? 17 : 1;
    for (int i = 0; i < colours && i < 256; ++i) {
        uint8_t v = uint8_t(i * step);
        p.colour[i] = rgb_colour{v, v, v};
    }
}

int read_colour_table(std::FILE* f, rgb_palette& p, bool skip_header)
{
    text_scanner in(f);
    if (skip_header) {
        std::string w;
        bool ended = false;
        for (int n = 0; n < 50 && in.word(w); ++n)
            if (same_word(w, "end")) {
                ended = true;
                break;
            }
        // Without the end word the words taken so far were table data, so reading starts again at
        // the top.
        if (!ended) in.rewind();
    }
    int count = 0;
    for (; count < 256; ++count) {
        long v[4];
        if (!in.integer(v[0]) || !in.integer(v[1]) || !in.integer(v[2]) || !in.integer(v[3])) break;
        p.colour[count] =
            rgb_colour{uint8_t(static_cast<unsigned long>(v[1])), uint8_t(static_cast<unsigned long>(v[2])),
                       uint8_t(static_cast<unsigned long>(v[3]))};
    }
    for (int i = count; i < 256; ++i) p.colour[i] = rgb_colour{uint8_t(i), uint8_t(i), uint8_t(i)};
    return count;
}

int16_t nearest_colour(const rgb_palette& p, int16_t colours, int r, int g, int b)
{
    // Above the greatest distance between two colours of byte components, 3 * 255 * 255 = 195075,
    // so entry 0 is taken first.
    int32_t best = int32_t(1) << 24;
    int16_t index = 0;
    for (int i = 0; i < colours && i < 256; ++i) {
        int32_t dr = p.colour[i].red - r, dg = p.colour[i].green - g, db = p.colour[i].blue - b;
        int32_t d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            index = int16_t(i);
        }
    }
    return index;
}

namespace {

struct signal_colour {
    int index;
    uint8_t r, g, b;
};
constexpr signal_colour signal_colours[] = {
    {64, 0, 0, 128},  {127, 0, 100, 0},   {191, 255, 0, 0},   {192, 255, 128, 0}, {193, 255, 255, 0},
    {194, 0, 255, 0}, {195, 0, 255, 255}, {196, 20, 55, 255}, {253, 100, 1, 1},   {254, 100, 1, 1},
};

}  // namespace

int16_t set_palette(char command, const char* name)
{
    image_label& slot = image_labels[current_slot];
    grey_ramp(slot.palette, colour_count);
    palette_kind = 'G';
    switch (command) {
    case 'P': {
        vpc::dos_file f(open_in_dirs_rt(name));
        if (!f) return -1;
        read_colour_table(f.get(), slot.palette, true);
        f.close();
        if (display_type == 'V' || display_type == 'E') {
            for (int k = 0; k < 256; ++k) {
                // The weights add up to 20, so white gives 5100 / 319 = 15, the last of 16 greys;
                // a divisor of 318 would give 16. This must run before the ramp below overwrites
                // the first 16 file colours.
                const rgb_colour& c = slot.palette.colour[k];
                slot.colour16[k] = int16_t((10 * c.red + 8 * c.green + 2 * c.blue) / 319);
            }
            grey_ramp(slot.palette, 16);
        }
        palette_kind = 'P';
        break;
    }
    case 'g':
        grey_ramp(slot.backup_palette, colour_count);
        palette_kind = 'g';
        break;
    case 'G': break;
    case 'i':
        grey_ramp(slot.backup_palette, colour_count);
        for (const signal_colour& s : signal_colours) slot.palette.colour[s.index] = rgb_colour{s.r, s.g, s.b};
        palette_kind = 'i';
        break;
    case 'r':
        for (int i = 0; i < colour_count && i < 256; ++i) slot.palette.colour[i] = slot.backup_palette.colour[i];
        palette_kind = 'r';
        break;
    default: break;
    }
    const rgb_palette& p = slot.palette;
    // On the 256-step ramp red falls on grey 85; with the signal colours it is entry 191, and
    // light grey moves to 190.
    ui_colours.black = nearest_colour(p, colour_count, 0, 0, 0);
    ui_colours.dark_grey = nearest_colour(p, colour_count, 46, 46, 46);
    ui_colours.mid_grey = nearest_colour(p, colour_count, 127, 127, 127);
    ui_colours.light_grey = nearest_colour(p, colour_count, 191, 191, 191);
    ui_colours.white = nearest_colour(p, colour_count, 255, 255, 255);
    ui_colours.red = nearest_colour(p, colour_count, 255, 0, 0);
    ui_colours.cyan = nearest_colour(p, colour_count, 0, 199, 199);
    gfx_set_palette(&p);
    return 1;
}

void palette_host_hook(uint8_t command) { set_palette(char(command), last_file_name); }
