// Prune, shift and screen dump.
#include "lineedit/prune.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "lineedit/map_display.h"
#include "lineedit/segments.h"
#include "mapproj/mapproj.h"
#include "pc/binio.h"
#include "pc/vpc.h"
#include "screen/draw.h"

namespace {

// A name counts as present when it opens for reading; the probe is a local, so nothing stays open
// for the caller.
bool file_exists(const std::string& name)
{
    vpc::dos_file probe(name, "r");
    return bool(probe);
}

// Opens the screen library's height bound to the whole screen for the time
// of the dump and the prompt, and restores the map area after.
struct full_screen_bound {
    // The member initialiser runs before the constructor body, so saved holds the old bound by the
    // time the body overwrites screen_height.
    int16_t saved = screen_height;
    full_screen_bound() { screen_height = full_height; }
    ~full_screen_bound() { screen_height = saved; }
};

// Points at a position (input_key, mode 0) and marks it on Enter with a
// plus of colour 6 that stays until the next plot. false on Esc.
bool shift_point(const char* text, int16_t* x, int16_t* y, double* lat, double* lon)
{
    int16_t step = 16;
    prompt_line p(text);
    if (point_until_enter(x, y, &step) == key_esc) return false;
    uint8_t save[20];
    draw_cross(0, *x, *y, 5, save);
    draw_plus(0, *x, *y, colour_saved, 5);
    cc_xy2ll(double(*x), double(*y), lat, lon);
    return true;
}

// A dump refused or not written whole: said in the prompt field and
// counted for the run's end.
int16_t dump_failed(const std::string& what)
{
    ++failed_dumps;
    tell(what.c_str());
    return -1;
}

int16_t dump_not_written(const std::string& name)
{
    return dump_failed("Could not write '" + name + "' -- no screen dump made  'HIT ANY KEY'");
}

}  // namespace

// ---------------------------------------------------------------- prune

int16_t prune_inside(double west, double east, double south, double north)
{
    const std::string line = edited_name();
    vpc::dos_file hdr(line + ".hdr", "rb");
    if (!hdr) return -1;
    int16_t original = 0;
    // With an original count of 0 no .hdr entry is read, and only segments that have a temp record
    // can still be pruned.
    if (read_segment_total(hdr.get(), original) != line_ok) original = 0;
    char text[80];
    std::snprintf(text, sizeof text, "working %d segments (%d are original)", segment_count, original);
    prompt_line prompt(text);

    int16_t deleted = 0;
    bool hdr_ok = true;
    for (int16_t i = 0; i < segment_count; ++i) {
        segment_index_entry entry{};
        // The .hdr is read in sequence, so the entry of segment i has to be consumed even when the
        // segment turns out deleted or lives in the temp file. Moving this below the state test
        // would give segment 4 the box of segment 3 once 3 was deleted. The first failed read
        // clears hdr_ok and ends the reading.
        const bool indexed = hdr_ok && i < original && (hdr_ok = read_index_entry(hdr.get(), entry) == line_ok);
        const int16_t state = segment_state[i];
        if (state == state_deleted) continue;
        float box[4];
        int32_t position;
        // A state of 0 or more is the segment's index into temp_offsets; other segments that are
        // not deleted use their .hdr entry. position is therefore an offset in the temp file in
        // one branch and in the line's own file in the other.
        if (state >= 0) {
            // A segment with a temp record takes its box from the record.
            int32_t attribute = 0;
            line_segment head{};
            if (!temp_file || state >= temp_count) continue;
            position = temp_offsets[state];
            // A temp record starts with its attribute, which is read here only to bring the file
            // to the head with the box.
            if (seek_line_file(temp_file, position) != line_ok || !binio::read_int32(temp_file, attribute) ||
                read_segment_head(temp_file, head) != line_ok)
                continue;
            std::copy(head.box, head.box + 4, box);
        } else {
            if (!indexed) continue;
            position = entry.offset;
            std::copy(entry.box, entry.box + 4, box);
        }
        // Edges are inclusive and the whole box must fit. With west -10 and east 10, a box from
        // -10 to 5 passes, while one from -10.5 to 5 is kept on the map.
        if (box[box_min_lon] < west || box[box_max_lon] > east || box[box_min_lat] < south || box[box_max_lat] > north)
            continue;
        plot_segment(segment_buffer, colour_map, colour_map, line.c_str(), position, i);
        ++deleted;
        std::snprintf(text, sizeof text, "%d deleted segment %d", deleted, i + 1);
        prompt.replace(text);
        // Deletion is only this mark in memory; neither the .hdr nor the temp record is touched
        // here.
        segment_state[i] = state_deleted;
        ++change_count;
    }
    return deleted;
}

int16_t prune_lines(int16_t* x, int16_t* y, int16_t* width, int16_t* height, int16_t* step)
{
    // Room for the outline of a box as large as the map area: 640 by 350 gives 2 * 990 + 16 = 1996
    // bytes.
    std::vector<uint8_t> save(size_t(2 * (std::max<int>(screen_width, 1) + std::max<int>(screen_height, 1))) + 16);
    move_box(x, y, width, height, step, screen_width, screen_height, 1, save.data(), colour_marker, colour_marker, 128);
    double north = 0, east = 0, south = 0, west = 0;
    // Pixel rows grow downward, so the corner at y is the northern one and the corner at y +
    // height the southern. Two opposite corners settle all four limits.
    cc_xy2ll(double(*x + *width), double(*y), &north, &east);
    cc_xy2ll(double(*x), double(*y + *height), &south, &west);
    return prune_inside(west, east, south, north);
}

// ---------------------------------------------------------------- shift

int16_t shift_map(int16_t* x, int16_t* y)
{
    // The shift is the second point minus the first, in degrees: from latitude 10.0, longitude
    // 20.0 to 10.5, 19.0 gives 0.5 and -1.0. Both Esc exits come before any shared value is
    // changed.
    double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
    if (!shift_point("Move to point on yellow line & hit <Enter> <Esc> to quit", x, y, &lat1, &lon1)) return -1;
    if (!shift_point("Move to new point on grey line & hit <Enter> <Esc> to quit", x, y, &lat2, &lon2)) return -1;
    ++shift_count;
    ++change_count;
    shift_dlat = lat2 - lat1;
    shift_dlon = lon2 - lon1;
    return 1;
}

// ---------------------------------------------------------------- screen dump

int16_t save_screen_image(const char* prompt)
{
    full_screen_bound bound;
    prompt_line shown(prompt ? prompt : "");

    if (!file_exists("kv.pal")) {
        vpc::dos_replace pal("kv.pal", "w");
        if (!pal) return dump_not_written("kv.pal");
        for (int i = 0; i < 16; ++i)
            std::fprintf(pal.get(), "%3d %3d %3d %3d\n", i, builtin_palette[i].red, builtin_palette[i].green,
                         builtin_palette[i].blue);
        for (int i = 16; i < 256; ++i) std::fprintf(pal.get(), "%3d 255 255 255\n", i);
        if (!pal.commit()) return dump_not_written("kv.pal");
    }

    // The first free number; a dump never replaces an earlier one.
    char lbl[16] = {};
    for (int n = 1;; ++n) {
        if (n > max_screen_dumps) return dump_failed("No free screen dump name (kv001 to kv999 exist)  'HIT ANY KEY'");
        std::snprintf(lbl, sizeof lbl, "kv%02d.lbl", n);
        if (!file_exists(lbl)) break;
    }
    std::string dat(lbl);
    dat = dat.substr(0, dat.find('.')) + ".dat";

    const int16_t rows = full_height, columns = screen_width;
    vpc::dos_replace desc(lbl, "w");
    if (!desc) return dump_not_written(lbl);
    std::fprintf(desc.get(), "FILE_TYPE          = IMAGE\n");
    std::fprintf(desc.get(), "IMAGE_LINES        =  %3d\n", rows);
    std::fprintf(desc.get(), "LINE_SAMPLES       =  %3d\n", columns);
    std::fprintf(desc.get(), "IMAGE_POINTER      = '%s'\n", dat.c_str());
    std::fprintf(desc.get(), "PAL_POINTER        = 'kv.pal'\n");
    std::fprintf(desc.get(), "PALETTE_POINTER    = 'kv.pal'\n");

    vpc::dos_replace image(dat, "wb");
    if (!image) return dump_not_written(dat);
    std::vector<uint8_t> row(size_t(std::max<int16_t>(columns, 1)), 0);
    for (int16_t r = 0; r < rows; ++r) {
        std::fill(row.begin(), row.end(), 0);
        if (columns > 0) read_span(0, 0, int16_t(columns - 1), r, row.data());
        if (std::fwrite(row.data(), 1, size_t(columns), image.get()) != size_t(columns)) break;
    }
    // The image is put in place before its description, so that a
    // description never names an image that is missing or cut.
    if (!image.commit()) return dump_not_written(dat);
    if (!desc.commit()) {
        vpc::dos_remove(dat);
        return dump_not_written(lbl);
    }
    return 0;
}
