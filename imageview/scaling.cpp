/*
 * Turns the value distributions of three channel images into stretch tables and grey palettes,
 * under a menu of console and graphics screens. gather_histograms counts samples into
 * channel_histogram and channel_total, percentiles_to_scale reads min, mid and max off those
 * counts into scale_params, and build_stretch_lut makes stretch_table from them and negative_flag.
 * The order matters, as the later steps read the globals that the earlier ones fill. The key
 * editors change percentiles or scale_params and leave the rebuilding to their callers. On the
 * preview screen a new stretch shows through scratch_palette alone, without repainting the pixels.
 */
#include "imageview/label_tarnu.h"
#include "imageview/scaling.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imageview/display.h"
#include "imageview/search_dirs.h"
#include "imageview/sets.h"
#include "imageview/state.h"
#include "imageview/view.h"
#include "pc/vpc.h"
#include "screen/draw.h"
#include "screen/keys.h"
#include "screen/pickers.h"
#include "screen/text.h"
#include "screen/textscreen.h"
#include "pc/binio.h"

// Zero-filled until set_identity or build_stretch_lut writes a row, and build_stretch_lut may
// decline to, so a slot needs the identity first to be usable in that case.
int16_t stretch_table[label_slot_count][256];
// Layout on the preview screen: 0 to 15 text and frame colours, 64 to 127 red channel, 128 to 191
// green channel, 192 to 255 blue channel, the last three as ramps of 64 greys.
rgb_palette scratch_palette;
float channel_histogram[3][256];
float channel_total[3];

// Entries 7, 10 and 13 are a red, a green and a blue; the channel names and the panel texts are
// drawn in them.
const rgb_colour preview_colours[16] = {
    {0, 0, 0},    {46, 46, 46}, {128, 128, 128}, {255, 255, 255}, {105, 90, 75}, {130, 111, 93},
    {96, 28, 14}, {255, 0, 0},  {255, 128, 0},   {160, 160, 0},   {0, 200, 0},   {0, 120, 0},
    {0, 72, 0},   {0, 0, 200},  {0, 20, 60},     {255, 0, 255},
};

namespace {

constexpr int key_enter = 13, key_esc = 27, key_backspace = 8;
constexpr int scan_home = 0x47, scan_up = 0x48, scan_pgup = 0x49;
constexpr int scan_end = 0x4F, scan_down = 0x50, scan_pgdn = 0x51;

// One key: its code, or the scan code of an extended key (flagged).
struct key_read {
    int code;
    bool extended;
};

key_read read_key()
{
    // An extended key arrives as 0 followed by its scan code. Both must be taken in one call, or
    // the scan code would pass for the next character: 0x48 (up) would read as 'H'.
    const int c = ui_getch();
    if (c == 0) return {ui_getch(), true};
    return {c, false};
}

// Which of min (0), mid (1), max (2) a key raises (+1) or lowers (-1);
// -1 for a key that changes none.
int value_key(const key_read& k, int& sign)
{
    // The keypad sends digits or extended scan codes depending on Num Lock, so both sets are
    // matched. Columns give the value and rows the direction: 7 or Home raises min, 2 or Down
    // lowers mid. sign is written only on a match, so callers set it first.
    static const int plain_up[3] = {'7', '8', '9'}, plain_down[3] = {'1', '2', '3'};
    static const int ext_up[3] = {scan_home, scan_up, scan_pgup}, ext_down[3] = {scan_end, scan_down, scan_pgdn};
    for (int i = 0; i < 3; ++i) {
        if (k.extended ? k.code == ext_up[i] : k.code == plain_up[i]) {
            sign = 1;
            return i;
        }
        if (k.extended ? k.code == ext_down[i] : k.code == plain_down[i]) {
            sign = -1;
            return i;
        }
    }
    return -1;
}

// Guards the arrays indexed by slot; slot numbers come from callers and are tested before use as
// an index.
bool valid_slot(int16_t k) { return k >= 0 && k < label_slot_count; }

using binio::read_int16;

bool same_nocase(const char* a, const char* b)
{
    // A null string matches nothing, not even another null.
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b)
        if (std::tolower(uint8_t(*a)) != std::tolower(uint8_t(*b))) return false;
    // The loop stops at the end of the shorter string, so equality needs both to be at their
    // terminator: "sub" against "subs" fails here.
    return *a == *b;
}

bool larger_than_screen()
{
    // Slot 0 gives the size for the whole set. The answer decides whether previews read display
    // files or data files, and whether the menu offers the sub-image histogram.
    const image_label& l = image_labels[0];
    return l.image_lines > screen_height || l.line_samples > screen_width;
}

// The name checks shared by the histograms and the previews: 1 when usable,
// -1 for an empty name; an over-long one ends the program.
int16_t check_name(const char* name)
{
    // The count stops at name_field, so a field without a terminator is not read past its end; it
    // gives n equal to name_field and is rejected below as too long.
    const size_t n = strnlen(name, name_field);
    if (n == 0) {
        vpc::con_printf("Bad file name -- too short!\n\n");
        return -1;
    }
    if (n > name_field - 1) { tarnu_fatal("Bad file name -- too long!\n\n"); }
    return 1;
}

// Opens the display file of an image with its size, or gives nothing (with
// the message of a missing display file): a file that is missing, or whose
// rows or columns are below 1, or whose length is not 4 + rows x columns,
// is not used.
vpc::dos_file open_display_file(const std::string& name, int32_t& rows, int32_t& columns)
{
    vpc::dos_file file(open_in_dirs_rb(name.c_str()));
    std::FILE* f = file.get();
    int16_t r = 0, s = 0;
    // The tests run left to right, so r and s are read before they are checked. The length must
    // match exactly: 200 rows of 320 columns need 64004 bytes. The last seek leaves the stream at
    // the first pixel, where the callers start reading.
    const bool usable = f && read_int16(f, r) && read_int16(f, s) && r >= 1 && s >= 1 &&
                        std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) == 4 + long(r) * long(s) &&
                        std::fseek(f, 4, SEEK_SET) == 0;
    if (!usable) {
        vpc::con_printf("Could not find '%s'.  Try viewing image to create it\n", name.c_str());
        vpc::con_printf("or try full image option.\n\n");
        return {};
    }
    rows = r;
    columns = s;
    return file;
}

void set_identity(int16_t k)
{
    // k is not checked here; scale_set_menu validates its three slots before it calls this.
    for (int i = 0; i < 256; ++i) stretch_table[k][i] = int16_t(i);
}

// Entries 64 + 64c + i of scratch_palette: the grey of channel c's stretch.
void stretched_ramp(int c, int16_t k)
{
    for (int i = 0; i < 64; ++i) {
        // Every fourth table entry is enough, because the previews draw a sample v in entry base +
        // v / 4. For channel 1, samples 100 to 103 are drawn in entry 153, which gets
        // stretch_table[k][100] here.
        const uint8_t g = uint8_t(stretch_table[k][4 * i] & 0xFF);
        scratch_palette.colour[64 + 64 * c + i] = rgb_colour{g, g, g};
    }
}

}  // namespace

void build_stretch_lut(int16_t k)
{
    if (!valid_slot(k)) return;
    const int32_t lo = scale_params[k].min, mid = scale_params[k].mid, hi = scale_params[k].max;
    // Keeps both divisors below at 2 or more. Values of -1 from a percentile that was not reached
    // also end here in many cases, with the old table, inversion included, left standing.
    if (mid - lo < 2 || hi - mid < 2) return;
    int16_t* t = stretch_table[k];
    for (int32_t i = 0; i < 256; ++i) {
        // Two straight pieces meet at mid: lo to mid maps onto 0 to 127, mid to hi onto 128 to
        // 255. With 50, 100, 200 the input 75 gives 25 * 127 / 50 = 63, 100 gives 128, 150 gives
        // 50 * 127 / 100 + 128 = 191, and 200 gives 255.
        int32_t v;
        if (i < lo)
            v = 0;
        else if (i >= hi)
            v = 255;
        else if (i < mid)
            v = (i - lo) * 127 / (mid - lo);
        else
            v = (i - mid) * 127 / (hi - mid) + 128;
        t[i] = int16_t(v);
    }
    // The inversion works on the table just rebuilt, so repeated calls do not flip it back and
    // forth.
    if (negative_flag[k] == 1)
        for (int i = 0; i < 256; ++i) t[i] = int16_t(255 - t[i]);
}

int16_t gather_histograms(const char* kind, const int16_t* channels)
{
    const bool full = same_nocase(kind, "full"), sub = same_nocase(kind, "sub");
    if (!channels) return -1;
    std::vector<uint8_t> row;
    // Declared before the stream that setvbuf hands it to, because the buffer must stay alive
    // until that stream is closed.
    std::vector<char> stream_buffer(64 * 1024);
    for (int c = 0; c < 3; ++c) {
        // Cleared before the kind and the slot are checked. After a -1 the channels already done
        // hold new counts, the failing one is empty and the later ones still hold the previous
        // gathering.
        std::fill(std::begin(channel_histogram[c]), std::end(channel_histogram[c]), 0.0f);
        channel_total[c] = 0;
        if (!full && !sub) return -1;
        const int16_t k = channels[c];
        if (!valid_slot(k)) return -1;
        const char* image = image_labels[k].image_pointer;
        if (check_name(image) < 0) return -1;

        std::string name = image;
        int32_t rows = 0, columns = 0;
        // Bytes a sample: a 16-bit data file is counted by the high byte of
        // each little-endian sample, as it is shown; display files are 8-bit.
        size_t sample_bytes = 1;
        vpc::dos_file file;
        if (full) {
            file = vpc::dos_file(open_in_dirs_rb(name.c_str()));
            if (!file) {
                vpc::con_printf("Could not find '%s'.\n", name.c_str());
                return -1;
            }
            // A full data file is read with the row and column counts of slot 0, while the sample
            // width comes from the channel's own slot.
            rows = image_labels[0].image_lines;
            columns = image_labels[0].line_samples;
            if (image_labels[k].sample_bits == 16) sample_bytes = 2;
            // Data that cannot be reached ends the channel, as its end does.
            if (image_labels[0].header_bytes > 0 &&
                std::fseek(file.get(), long(image_labels[0].header_bytes), SEEK_SET) != 0)
                rows = 0;
        } else {
            name = display_file_name(image);
            file = open_display_file(name, rows, columns);
            if (!file) return -1;
        }
        std::FILE* f = file.get();
        std::setvbuf(f, stream_buffer.data(), _IOFBF, stream_buffer.size());
        // Negative sizes become 0 so that they cannot turn into huge unsigned ones in the resize
        // below; such a channel ends with a total of 0.
        rows = std::max<int32_t>(rows, 0);
        columns = std::max<int32_t>(columns, 0);

        // Four interleaved count tables keep the counting loop free of
        // store-to-load stalls on runs of equal values; counts are exact
        // integers until they go into the float histogram.
        std::vector<uint32_t> counts(4 * 256, 0);
        uint64_t total = 0;
        row.resize(size_t(columns) * sample_bytes);
        vpc::con_printf("Processing '%s'\n       of %d lines", name.c_str(), int(rows));
        for (int32_t r = 0; r < rows; ++r) {
            // The carriage return puts the six-digit row number into the blanks left before "of"
            // in the line above, so the progress stays on one line.
            vpc::con_printf("%c%6d", '\r', int(r + 1));
            const size_t got_bytes = std::fread(row.data(), 1, row.size(), f);
            if (sample_bytes == 2) {
                // The high bytes packed to the front; a half sample at the
                // end of the file is not counted.
                for (size_t i = 0; 2 * i + 1 < got_bytes; ++i) row[i] = row[2 * i + 1];
            }
            const size_t got = got_bytes / sample_bytes;
            const uint8_t* p = row.data();
            size_t i = 0;
            for (; i + 4 <= got; i += 4) {
                ++counts[p[i]];
                ++counts[256 + p[i + 1]];
                ++counts[512 + p[i + 2]];
                ++counts[768 + p[i + 3]];
            }
            // The up to three samples left over from the groups of four go into the first table;
            // the sum below makes it irrelevant which table counted a sample.
            for (; i < got; ++i) ++counts[p[i]];
            total += got;
            if (got_bytes < row.size()) break;  // the end of the file ends the channel
        }
        vpc::con_printf("\n");
        for (int v = 0; v < 256; ++v) {
            const uint64_t n = uint64_t(counts[v]) + counts[256 + v] + counts[512 + v] + counts[768 + v];
            // A float holds whole numbers exactly up to 16777216, so larger counts may be rounded
            // here; percentiles_to_scale needs just their ratio to the total.
            channel_histogram[c][v] = float(n);
        }
        channel_total[c] = float(total);
    }
    return 1;
}

void percentiles_to_scale(const float* percentiles, const int16_t* channels)
{
    if (!percentiles || !channels) return;
    for (int c = 0; c < 3; ++c) {
        const int16_t k = channels[c];
        if (!valid_slot(k)) continue;
        scale_param& s = scale_params[k];
        // -1 marks a value as not found yet, which lets the scan below keep the first hit and
        // ignore the later ones.
        s.min = s.mid = s.max = -1;
        // A channel without samples has no percentiles: the values stay -1
        // and the stretch table is left as it is.
        if (!(channel_total[c] > 0)) continue;
        // Example: of 100 samples 10 are 20, 80 are 100 and 10 are 200. The running fraction is
        // 0.1 at 20, 0.9 at 100 and 1.0 at 200, so percentiles 0.05, 0.5, 0.95 give min 20, mid
        // 100, max 200. Rounding may leave the final sum just short of 1, so a percentile of 1.0
        // can stay at -1.
        float cumulative = 0.0f;
        for (int j = 0; j < 256; ++j) {
            cumulative += channel_histogram[c][j] / channel_total[c];
            if (s.min < 0 && cumulative >= percentiles[0]) s.min = int16_t(j);
            if (s.mid < 0 && cumulative >= percentiles[1]) s.mid = int16_t(j);
            if (s.max < 0 && cumulative >= percentiles[2]) s.max = int16_t(j);
        }
    }
}

int edit_percentile_keys(float* percentiles, float* step)
{
    const key_read k = read_key();
    int sign = 0;
    const int which = value_key(k, sign);
    if (which >= 0) percentiles[which] += float(sign) * *step;
    // The three are clamped one by one and not kept in order, so min may be pushed above mid;
    // build_stretch_lut then leaves the table unchanged.
    for (int i = 0; i < 3; ++i) percentiles[i] = std::clamp(percentiles[i], 0.001f, 1.0f);
    // Doubling and halving stop at these limits: from 0.05 the step goes up to 0.1 at most and
    // down over 0.025 and 0.0125 to 0.00625.
    if (!k.extended && k.code == '+' && *step < 0.1f) *step *= 2;
    if (!k.extended && k.code == '-' && *step > 0.01f) *step /= 2;
    return k.code;
}

int edit_scale_keys(int16_t* active, const int16_t* channels, int16_t* step)
{
    const key_read k = read_key();
    *active = int16_t(std::clamp<int>(*active, 0, 2));
    const int16_t img = channels[*active];
    if (!valid_slot(img)) return k.code;
    scale_param& s = scale_params[img];
    int sign = 0;
    const int which = value_key(k, sign);
    if (which >= 0) {
        // The step moves the value in the program-wide scale_params directly; the caller has to
        // rebuild the table for it to take effect.
        int16_t* v = which == 0 ? &s.min : which == 1 ? &s.mid : &s.max;
        *v = int16_t(*v + sign * *step);
    } else if (!k.extended) {
        switch (k.code) {
        case 'n':
        case 'N': negative_flag[img] = negative_flag[img] ? 0 : 1; break;
        // Enter and Backspace walk round the three channels: 0, 1, 2, 0 forwards and 0, 2, 1, 0
        // backwards.
        case key_enter: *active = int16_t(*active == 2 ? 0 : *active + 1); break;
        case key_backspace: *active = int16_t(*active == 0 ? 2 : *active - 1); break;
        case '+':
            if (*step < 16) *step = int16_t(*step * 2);
            break;
        case '-':
            if (*step > 1) *step = int16_t(*step / 2);
            break;
        default: break;
        }
    }
    // Runs after any key, so a value left at -1 by percentiles_to_scale becomes 0 even when the
    // key itself changes nothing.
    s.min = std::clamp<int16_t>(s.min, 0, 255);
    s.mid = std::clamp<int16_t>(s.mid, 0, 255);
    s.max = std::clamp<int16_t>(s.max, 0, 255);
    return k.code;
}

void draw_scale_panel(int16_t x, int16_t y, const int16_t* channels, int16_t active)
{
    // At least 1, as the positions and sizes below are divided by it. The third text lies 90
    // pixels under the first with a divisor of 1 and 45 with 2.
    const int16_t d = std::max<int16_t>(text_divisor, 1);
    static const int16_t colours[3] = {7, 10, 13};
    for (int c = 0; c < 3; ++c) {
        const int16_t k = channels[c];
        if (!valid_slot(k)) continue;
        const scale_param& s = scale_params[k];
        char text[48];
        // Both formats give 13 characters for values of up to three digits, so the box keeps its
        // width when the inversion is switched.
        std::snprintf(text, sizeof text, negative_flag[k] ? "%3d %3d %3d N" : "%3d %3d %3d  ", s.min, s.mid, s.max);
        const int16_t len = int16_t(std::strlen(text));
        const int16_t top = int16_t(y + 3 + (c * 45) / d);
        if (c == active) {
            // The field is filled before the text is drawn, since the panel is redrawn in place
            // after each key and the old numbers would show through.
            fill_box(0, 0, nullptr, int16_t(x + 3), top, int16_t(len * 15 / d + 10), int16_t(32 / d));
            draw_box(0, int16_t(x + 3), top, 3, int16_t(len * 15 / d + 19), int16_t(32 / d - 1));
        } else {
            fill_box(0, 1, nullptr, int16_t(x + 3), top, int16_t(len * 15 / d + 20), int16_t(32 / d));
        }
        graph_text(colours[c], int16_t(x + 10), int16_t(y + 5 + (c * 45) / d), text, d, graph_font);
    }
}

int16_t show_channel_preview(int16_t k, int16_t x, int16_t y, int16_t base, int16_t colour)
{
    if (!valid_slot(k)) return -1;
    const image_label& label = image_labels[k];
    int32_t rows = 0, columns = 0;
    int bytes = 1;
    vpc::dos_file file;
    if (larger_than_screen()) {
        // The display file's name is built as for the sub-image histogram,
        // with its name checks.
        if (check_name(label.image_pointer) < 0) return -1;
        file = open_display_file(display_file_name(label.image_pointer), rows, columns);
        if (!file) return -1;
    } else {
        file = vpc::dos_file(open_in_dirs_rb(label.image_pointer));
        if (!file) {
            vpc::con_printf("Could not find '%s'\n", label.image_pointer);
            return -1;
        }
        rows = image_labels[0].image_lines;
        columns = image_labels[0].line_samples;
        // Data that cannot be reached shows nothing, as a short file ends the preview.
        if (label.header_bytes > 0 && std::fseek(file.get(), long(label.header_bytes), SEEK_SET) != 0) rows = 0;
        if (label.sample_bits == 16) bytes = 2;
    }
    std::FILE* f = file.get();
    rows = std::max<int32_t>(rows, 0);
    columns = std::max<int32_t>(columns, 0);

    // Two rows at a time: the first is shown, the second skipped.
    const size_t row_bytes = size_t(columns) * size_t(bytes);
    std::vector<uint8_t> pair(2 * row_bytes);
    // One entry more than needed, so the buffer is not empty for an image of 0 or 1 columns.
    std::vector<uint8_t> out(size_t(columns / 2) + 1);
    const int32_t shown = columns / 2;
    // Clips the spans at the right screen edge. With no shown column last_x falls below x, and the
    // test before write_span then draws nothing.
    const int32_t last_x = std::min<int32_t>(x + shown - 1, screen_width - 1);
    for (int32_t j = 0; j < rows / 2; ++j) {
        const size_t got = std::fread(pair.data(), 1, pair.size(), f);
        // A pair whose first row is complete is still shown; the check at the end of the loop
        // stops after it if the second row is short.
        if (got < row_bytes) break;
        for (int32_t i = 0; i < shown; ++i) {
            // Takes every second sample. For 16-bit data sample 2i starts at byte 4i and its high
            // byte follows: i = 3 reads byte 13, the high byte of sample 6.
            const uint8_t v = bytes == 2 ? pair[size_t(4 * i + 1)] : pair[size_t(2 * i)];
            out[size_t(i)] = uint8_t(base + v / 4);
        }
        const int32_t row_y = y + j;
        if (row_y >= 0 && row_y < screen_height && x >= 0 && last_x >= x)
            write_span(0, x, int16_t(last_x), int16_t(row_y), out.data());
        if (got < pair.size()) break;
    }

    const int16_t d = std::max<int16_t>(text_divisor, 1);
    // The name goes on last, because it lies over the top left corner of the picture.
    fill_box(0, 1, nullptr, x, y, int16_t(strnlen(label.image_pointer, name_field) * 15 / d), int16_t(30 / d));
    graph_text(colour, int16_t(x + 1), int16_t(y + 1), label.image_pointer, d, graph_font);
    return 1;
}

void print_scale_table(int16_t red, int16_t green, int16_t blue, const float* percentiles, int16_t flag)
{
    const char* dashes = "--------------------------------------\n";
    const char* short_dashes = "------------ ---------- --------------\n";
    vpc::con_printf("\n\n");
    vpc::con_printf("%s", dashes);
    vpc::con_printf("        Current Scaling Parameters    \n");
    vpc::con_printf("%s", dashes);
    vpc::con_printf("       Minimum   Mid-Point   Maximum  \n");
    vpc::con_printf("----- ---------- ---------- ----------\n");
    const int16_t images[3] = {red, green, blue};
    static const char* formats[3] = {"  red%7d%11d%11d    \n", "green%7d%11d%11d    \n", " blue%7d%11d%11d    \n"};
    for (int c = 0; c < 3; ++c) {
        // A slot out of range prints a default scale_param instead of reading outside the array.
        const scale_param s = valid_slot(images[c]) ? scale_params[images[c]] : scale_param{};
        vpc::con_printf(formats[c], int(s.min), int(s.mid), int(s.max));
    }
    vpc::con_printf("\n\n");
    if (flag != 1 || !percentiles) return;
    vpc::con_printf("%s", short_dashes);
    vpc::con_printf("Use 'Number Pad' to change percentiles\n");
    vpc::con_printf("%s", short_dashes);
    vpc::con_printf("up       7          8          9\n");
    vpc::con_printf("%s", short_dashes);
    vpc::con_printf("%12.2f%11.2f%11.2f    percentile\n", double(percentiles[0]), double(percentiles[1]),
                    double(percentiles[2]));
    vpc::con_printf("%s", short_dashes);
    vpc::con_printf("down     1          2          3\n");
    vpc::con_printf("%s", short_dashes);
}

namespace {

// State of one call of the scaling menu, kept across its options.
struct scale_session {
    // Slots in the order red, green, blue; the index also selects the histogram and the palette
    // ramp.
    int16_t channels[3];
    float percentiles[3] = {0.05f, 0.5f, 0.95f};
    float percentile_step = 0.05f;
    int16_t scale_step = 2;
    int16_t active = 0;

    void build_all() const
    {
        for (int16_t k : channels) build_stretch_lut(k);
    }
    void print(int16_t flag) const { print_scale_table(channels[0], channels[1], channels[2], percentiles, flag); }
};

// scale_set_menu compares the chosen row with these texts, not with a row number, because one row
// may be left out. A changed wording has to be changed there too.
const char* const scale_rows_full[] = {"Use Current Parameters", "Histogram from full image files",
                                       "Histogram from Sub Images", "Input Scale Parameters", "Exit Scale Option"};

int16_t fill_scale_rows()
{
    int16_t n = 0;
    for (const char* row : scale_rows_full) {
        if (std::strcmp(row, "Histogram from Sub Images") == 0 && !larger_than_screen()) continue;
        std::snprintf(list_lines[n], list_width, "%s", row);
        ++n;
    }
    return n;
}

void preview_screen(scale_session& s)
{
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 64; ++i) {
            // Starts with unstretched greys: samples 4i to 4i + 3 all show as grey 4i.
            const uint8_t g = uint8_t(4 * i);
            scratch_palette.colour[64 + 64 * c + i] = rgb_colour{g, g, g};
        }
    setup_display();
    gfx_set_palette(&scratch_palette);
    show_channel_preview(s.channels[0], 0, 0, 64, 7);
    show_channel_preview(s.channels[1], int16_t(screen_width / 2), 0, 128, 10);
    show_channel_preview(s.channels[2], 0, int16_t(screen_height / 2), 192, 13);
    draw_scale_panel(int16_t(screen_width / 2), int16_t(screen_height / 2), s.channels, s.active);

    // Holds the unstretched pictures on the screen until a key is pressed; the key itself is
    // dropped.
    read_key();
    const float wide[3] = {0.01f, 0.5f, 0.99f};
    // Replaces the session's percentiles, so the 1, 50 and 99 percent points also apply to the
    // next histogram taken from the menu.
    std::copy(std::begin(wide), std::end(wide), s.percentiles);
    percentiles_to_scale(s.percentiles, s.channels);
    s.build_all();
    for (int c = 0; c < 3; ++c) stretched_ramp(c, s.channels[c]);
    gfx_set_palette(&scratch_palette);

    for (;;) {
        const int key = edit_scale_keys(&s.active, s.channels, &s.scale_step);
        if (key == 'r' || key == 'R') {
            // Goes back to the values from the histograms, discarding the edits in all three
            // channels. Inversions stay, as negative_flag is not touched.
            percentiles_to_scale(wide, s.channels);
            s.build_all();
            for (int c = 0; c < 3; ++c) stretched_ramp(c, s.channels[c]);
        } else {
            // After Enter or Backspace this is the newly active channel; the one just left was
            // already rebuilt at its last change.
            build_stretch_lut(s.channels[s.active]);
            stretched_ramp(s.active, s.channels[s.active]);
        }
        gfx_set_palette(&scratch_palette);
        draw_scale_panel(int16_t(screen_width / 2), int16_t(screen_height / 2), s.channels, s.active);
        // Tested after the rebuild, so the tables reflect the clamped values when the screen is
        // left, unless the values lie too close together for a rebuild.
        if (key == key_esc) break;
    }
    text_mode();
}

}  // namespace

int16_t scale_set_menu(int16_t red, int16_t green, int16_t blue)
{
    scale_session s{{red, green, blue}};
    // Checked before anything else, because set_identity below writes to the slots without a
    // check.
    for (int16_t k : s.channels)
        if (!valid_slot(k)) return -1;
    const int16_t rows = fill_scale_rows();
    s.print(0);
    // The earlier stretch is dropped on entry: leaving at once with Exit or Esc leaves the three
    // images unstretched, while scale_params keeps its values.
    for (int16_t k : s.channels) set_identity(k);

    for (;;) {
        char chosen[list_width] = {};
        if (pick_list_colours(40, 1, 40, 21, list_lines[0], rows, chosen, 63, 124, 14, 63, 3) < 0) return 1;
        const std::string row = chosen;
        if (row == "Exit Scale Option") return 1;
        if (row == "Use Current Parameters") {
            s.build_all();
            return 1;
        }
        if (row != "Histogram from full image files" && row != "Histogram from Sub Images") continue;

        if (gather_histograms(row == "Histogram from Sub Images" ? "sub" : "full", s.channels) < 0) return -1;
        percentiles_to_scale(s.percentiles, s.channels);
        text_set_cursor(0, 3);
        s.print(1);
        // The tables follow the histogram at once, so "Use as is" needs no further work.
        s.build_all();

        // Options on the values found.
        text_clear_window(40, 79, 0, 0, 3);
        text_put_string(40, 0, 39, 4, "Choose an Option");
        // The previews show each channel in 64 entries of a 256-colour
        // table: the 16-colour display types do not offer them.
        static const char* const options[] = {"Use as is", "Change table", "Change image"};
        const bool sixteen_colours = display_type == 'V' || display_type == 'E';
        char option[name_field] = {};
        const int16_t pick =
            choose_from_list(40, 1, 40, 21, options, sixteen_colours ? 2 : 3, option, 63, 4, 14, 63, 7);
        if (pick == 1) {
            for (;;) {
                const int key = edit_percentile_keys(s.percentiles, &s.percentile_step);
                // Each key updates scale_params so that the printed table follows, but the stretch
                // tables are rebuilt on Enter alone. After Esc they stay as last built, and "Use
                // Current Parameters" would build them from the edited values.
                percentiles_to_scale(s.percentiles, s.channels);
                text_set_cursor(0, 3);
                s.print(1);
                if (key == key_enter) {
                    s.build_all();
                    break;
                }
                if (key == key_esc) break;
            }
        }
        // The text and frame colours must be in place before preview_screen loads the palette, as
        // it fills just the three ramps itself.
        for (int i = 0; i < 16; ++i) scratch_palette.colour[i] = preview_colours[i];
        if (pick == 2) preview_screen(s);
        // The menu rows again: the chooser above borrowed list_lines.
        fill_scale_rows();
    }
}
