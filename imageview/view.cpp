#include "imageview/view.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imageview/display.h"
#include "imageview/label.h"
#include "imageview/label_tarnu.h"
#include "imageview/palette.h"
#include "imageview/popup.h"
#include "imageview/readout.h"
#include "imageview/search_dirs.h"
#include "imageview/state.h"
#include "pc/vpc.h"
#include "screen/draw.h"
#include "screen/driver.h"
#include "screen/keys.h"
#include "pc/binio.h"

view_state view;
view_limits view_extent;
image_stream image_fp;

namespace {

// Stream buffer of the open image file.
char image_buffer[image_stream_buffer];

using binio::read_int16;
using binio::write_int16;

int sample_bytes(const image_label& label) { return label.sample_bits == 16 ? 2 : 1; }

bool sample_bits_supported(const image_label& label) { return label.sample_bits == 8 || label.sample_bits == 16; }

// Keeps the high byte of each 16-bit little-endian sample, packed to the front.
void pack_high_bytes(uint8_t* row, int32_t samples)
{
    for (int32_t k = 0; k < samples; ++k) row[k] = row[2 * k + 1];
}

// The 16-colour display types show 16 greys: through the colour table's
// 16-colour map when a table file was loaded, else by the top four bits.
void map_16_colours(uint8_t* row, int32_t n, const image_label& label)
{
    if (display_type != 'V' && display_type != 'E') return;
    if (palette_kind == 'P') {
        uint8_t map[256];
        for (int k = 0; k < 256; ++k) map[k] = uint8_t(label.colour16[k] & 0x0F);
        for (int32_t c = 0; c < n; ++c) row[c] = map[row[c]];
    } else {
        for (int32_t c = 0; c < n; ++c) row[c] = uint8_t(row[c] >> 4);
    }
}

int64_t header_of(const image_label& label) { return label.header_bytes > 0 ? label.header_bytes : 0; }

void add_stamp_of(const char* name, std::vector<file_stamp>& list)
{
    file_stamp s;
    if (name && name[0] && stamp_in_dirs(name, s)) list.push_back(s);
}

// The binary files that showing a slot reads besides its text files: the
// open image, the images of the slot and of the set it belongs to, and the
// channel files of the description. A display file never replaces one.
std::vector<file_stamp> images_read(std::FILE* fp, int16_t slot)
{
    std::vector<file_stamp> list;
    file_stamp s;
    if (fp && stamp_of(fp, s)) list.push_back(s);
    const int set_slots = std::clamp<int>(set_size, 1, label_slot_count);
    for (int k = 0; k < label_slot_count; ++k)
        if (k < set_slots || k == slot) add_stamp_of(image_labels[k].image_pointer, list);
    if (channel_input.flag)
        for (const char* name : channel_input.files) add_stamp_of(name, list);
    return list;
}

// Whether an open display file may stand for the image: it is none of the
// files read, and it is at least as new as the image and, in the 16-colour
// types with a colour table loaded, as the table, whose map it holds.
bool display_file_current(std::FILE* f, std::FILE* fp, const image_label& label, const std::vector<file_stamp>& images)
{
    file_stamp shown, image;
    if (!stamp_of(f, shown) || read_as_text(shown) || in_list(shown, images)) return false;
    const bool image_known = fp ? stamp_of(fp, image) : stamp_in_dirs(label.image_pointer, image);
    if (image_known && shown.modified_ns < image.modified_ns) return false;
    file_stamp table;
    if ((display_type == 'V' || display_type == 'E') && palette_kind == 'P' &&
        stamp_in_dirs(label.pal_pointer, table) && shown.modified_ns < table.modified_ns)
        return false;
    return true;
}

// Draws a display file of exactly rows x columns pixels; 0 drawn, -2 Esc,
// 1 when the file is not usable (wrong size or short): nothing drawn.
int16_t draw_display_file(std::FILE* f, int16_t rows, int16_t columns)
{
    int16_t file_rows = 0, file_columns = 0;
    if (!read_int16(f, file_rows) || !read_int16(f, file_columns)) return 1;
    if (file_rows != rows || file_columns != columns || rows < 1 || columns < 1 || rows > screen_height ||
        columns > screen_width)
        return 1;
    if (std::fseek(f, 0, SEEK_END) != 0 || std::ftell(f) != 4 + long(rows) * columns || std::fseek(f, 4, SEEK_SET) != 0)
        return 1;
    std::vector<uint8_t> row(static_cast<size_t>(columns));
    for (int16_t r = 0; r < rows; ++r) {
        if (std::fread(row.data(), 1, row.size(), f) != row.size()) return 1;
        if (esc_keeping_others()) return -2;
        write_span(0, 0, int16_t(columns - 1), r, row.data());
    }
    return 0;
}

}  // namespace

namespace {

std::string size_refused(int lines, int samples)
{
    return std::to_string(lines) + " lines of " + std::to_string(samples) +
           " samples cannot be shown: lines and samples must be 1 to 32767 (a larger value in the description "
           "does not fit its 16-bit field).";
}

}  // namespace

std::FILE* open_image(image_label& label, char* buffer, size_t buffer_size, std::string* why)
{
    std::FILE* fp = open_in_dirs_rb(label.image_pointer);
    if (!fp) {
        if (why) *why = "the image file cannot be read (it is missing, or not a file).";
        return nullptr;
    }
    if (buffer) std::setvbuf(fp, buffer, _IOFBF, buffer_size);
    int16_t lines = 0, samples = 0;
    const image_header header = read_image_header(fp, label, lines, samples);
    if (header == image_header::read) return fp;
    vpc::dos_fclose(fp);
    if (why)
        *why = header == image_header::too_short ? "the file is too short to hold its size header."
               : header == image_header::no_seek ? "the file cannot be positioned past its header."
                                                 : size_refused(lines, samples);
    return nullptr;
}

int16_t fit_full_view(image_label& label)
{
    const int16_t g = full_view_reduction(label.image_lines, label.line_samples);
    view.reduction = g;
    view.view_lines = int16_t(label.image_lines / g);
    view.view_samples = int16_t(label.line_samples / g);
    label.reduction = g;
    return g;
}

int16_t full_view_reduction(int16_t lines, int16_t samples)
{
    if (screen_width < 1 || screen_height < 1) return 1;
    int16_t g = 1;
    while (samples / g > screen_width || lines / g > screen_height) ++g;
    return g;
}

std::string display_file_name(const char* image_pointer)
{
    std::string name = image_pointer ? image_pointer : "";
    // Cut at the last '.' of the file part, so that a directory such as
    // "..\" keeps its place and "a.v1.img" and "a.v2.img" stay apart.
    size_t file_part = name.find_last_of("\\/:");
    file_part = file_part == std::string::npos ? 0 : file_part + 1;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot >= file_part) name.resize(dot);
    return name + display_ext;
}

int16_t plot_full_image(std::FILE* fp, int16_t g, int16_t slot)
{
    if (g < 1 || slot < 0 || slot >= label_slot_count) return -1;
    const image_label& label = image_labels[slot];
    const int16_t rows = int16_t(label.image_lines / g), columns = int16_t(label.line_samples / g);
    view.view_lines = rows;
    view.view_samples = columns;
    const std::string name = display_file_name(label.image_pointer);

    std::vector<file_stamp> images;
    bool images_known = false;
    // The name opens a file read: a display file written under it in an
    // earlier search directory would be opened in its place next time.
    bool name_taken = false;
    if (vpc::dos_file file(open_in_dirs_rb(name.c_str())); file) {
        std::FILE* const f = file.get();
        images = images_read(fp, slot);
        images_known = true;
        file_stamp s;
        name_taken = stamp_of(f, s) && (read_as_text(s) || in_list(s, images));
        const int16_t drawn = display_file_current(f, fp, label, images) ? draw_display_file(f, rows, columns) : 1;
        file.close();
        if (drawn <= 0) return drawn;
        // Not usable (another size, short, older than the image, or one of
        // the files read): the image is drawn instead and the file written
        // again where that is safe.
    }
    if (!fp) { tarnu_fatal("In plot_full_image() fp = (null)\n"); }
    if (!sample_bits_supported(label) || rows < 1 || columns < 1) return -1;

    // Only the drawn lines are read, each whole in one read at its place.
    const int b = sample_bytes(label);
    const size_t line_bytes = size_t(label.line_samples) * size_t(b);
    std::vector<uint8_t> line(line_bytes);
    std::vector<uint8_t> shown;
    if (g > 1) shown.resize(size_t(rows) * size_t(columns));
    const int64_t header = header_of(label);

    for (int16_t r = 0; r < rows; ++r) {
        if (!vpc::dos_read_at(fp, header + int64_t(r) * g * int64_t(line_bytes), line.data(), line_bytes)) return -1;
        if (esc_keeping_others()) return -2;
        // Every g-th sample (its high byte for 16 bits), packed to the front.
        uint8_t* row = line.data();
        const size_t stride = size_t(g) * size_t(b), high = size_t(b) - 1;
        if (stride > 1)
            for (int32_t c = 0; c < columns; ++c) row[c] = row[size_t(c) * stride + high];
        map_16_colours(row, columns, label);
        write_span(0, 0, int16_t(columns - 1), r, row);
        if (g > 1) std::memcpy(shown.data() + size_t(r) * size_t(columns), row, size_t(columns));
    }
    if (g == 1 || name_taken) return 0;

    if (!images_known) images = images_read(fp, slot);
    // Replaced whole or not at all; one that cannot be written is no error:
    // the image is drawn again next time.
    vpc::dos_replace out = replace_in_dirs_except(name.c_str(), images);
    if (out && write_int16(out.get(), rows) && write_int16(out.get(), columns) &&
        std::fwrite(shown.data(), 1, shown.size(), out.get()) == shown.size())
        out.commit();
    return 0;
}

int16_t plot_zoom_image(std::FILE* fp, int16_t f, int16_t slot)
{
    if (!fp || slot < 0 || slot >= label_slot_count) return -1;
    const image_label& label = image_labels[slot];
    if (!sample_bits_supported(label)) return -1;
    const int b = sample_bytes(label);
    last_factor = f;
    const int32_t repeat = 2 - int32_t(f);
    const int32_t row_step = f >= 1 ? 1 : repeat;
    const int32_t origin_sample = int32_t(view.pan_x) * view.reduction;
    const int32_t origin_line = int32_t(view.pan_y) * view.reduction;

    int32_t lines = screen_height, samples = screen_width;
    if (f >= 1) {
        if (origin_line + lines * f > label.image_lines) lines = (label.image_lines - origin_line) / f;
        if (origin_sample + samples * f > label.line_samples) samples = (label.line_samples - origin_sample) / f;
    } else {
        if (origin_line + lines / repeat > label.image_lines) lines = (label.image_lines - origin_line) * repeat;
        if (origin_sample + samples / repeat > label.line_samples)
            samples = (label.line_samples - origin_sample) * repeat;
    }
    view.view_lines = int16_t(std::clamp<int32_t>(lines, -32768, 32767));
    view.view_samples = int16_t(std::clamp<int32_t>(samples, -32768, 32767));
    if (lines < 1 || samples < 1) return 1;

    // Only the samples of the wanted part of each line are read.
    const int32_t needed = f >= 1 ? (samples - 1) * f + 1 : (samples - 1) / repeat + 1;
    const int32_t count = std::min(needed, int32_t(label.line_samples) - origin_sample);
    std::vector<uint8_t> row(size_t(std::max(count * b, samples)));
    const int64_t header = header_of(label);
    const int32_t read_rows = lines / row_step;
    const int32_t line_step = f >= 1 ? f : 1;

    for (int32_t r = 0; r < read_rows; ++r) {
        const int64_t image_line = int64_t(origin_line) + int64_t(r) * line_step;
        const int64_t offset = (image_line * label.line_samples + origin_sample) * b + header;
        if (!vpc::dos_read_at(fp, offset, row.data(), size_t(count) * size_t(b))) return -1;
        if (esc_keeping_others()) return -2;
        if (b == 2) pack_high_bytes(row.data(), count);
        if (f > 1) {
            for (int32_t c = 0; c < samples; ++c) row[size_t(c)] = row[size_t(c) * size_t(f)];
        } else if (f < 1) {
            for (int32_t c = samples - 1; c >= 1; --c) row[size_t(c)] = row[size_t(c / repeat)];
        }
        map_16_colours(row.data(), samples, label);
        const int16_t x1 = int16_t(samples - 1);
        if (f >= 1) {
            write_span(0, 0, x1, int16_t(r), row.data());
        } else {
            for (int32_t k = 0; k < repeat; ++k) write_span(0, 0, x1, int16_t(r * repeat + k), row.data());
        }
    }
    return 1;
}

namespace {

// Size of the zoom box for factor f: the part of the full view that a view
// at f shows.
void zoom_box_size(int16_t f, int16_t* w, int16_t* h)
{
    const int32_t reduction = std::max<int16_t>(view.reduction, 1);
    const int32_t bw = screen_width / reduction, bh = screen_height / reduction;
    int32_t nw, nh;
    if (f >= 1) {
        nw = bw * f;
        nh = bh * f;
    } else {
        nw = bw / (2 - int32_t(f));
        nh = bh / (2 - int32_t(f));
    }
    *w = int16_t(std::min<int32_t>(nw, 32767));
    *h = int16_t(std::min<int32_t>(nh, 32767));
}

void draw_zoom_outline(int16_t x, int16_t y, int16_t w, int16_t h, int16_t f)
{
    if (f >= 1)
        draw_outline_contrast(0, x, y, w, h, row_buffer, ui_colours.black, ui_colours.white, outline_threshold);
    else
        draw_outline_contrast(0, x, y, w, h, row_buffer, ui_colours.red, ui_colours.red, outline_threshold);
}

}  // namespace

int16_t lowest_zoom_factor()
{
    // A sample repeated 2 - f times must still fit on the screen.
    const int32_t side = std::max<int32_t>(std::min(screen_width, screen_height), 1);
    return int16_t(std::min<int32_t>(2 - side, 1));
}

int16_t select_zoom_box(int16_t* x, int16_t* y, int16_t* w, int16_t* h, int16_t* step, int16_t* f)
{
    if (screen_width < 1 || screen_height < 1) return 27;
    const int16_t lowest_factor = lowest_zoom_factor();
    if (*f < lowest_factor) *f = lowest_factor;
    zoom_box_size(*f, w, h);
    while (int32_t(*x) + *w >= screen_width || int32_t(*y) + *h >= screen_height) {
        if (*x != 0 || *y != 0) {
            *x = *y = 0;
        } else {
            if (*f <= lowest_factor) break;
            --*f;
        }
        zoom_box_size(*f, w, h);
    }
    draw_zoom_outline(*x, *y, *w, *h, *f);
    for (;;) {
        int key = ui_getch();
        bool extended = false;
        if (key == 0) {
            key = ui_getch();
            extended = true;
        }
        restore_outline(0, *x, *y, *w, *h, row_buffer);
        if (!extended && key == 27) return 27;
        int32_t nx = *x, ny = *y;
        if (!extended) {
            if (key == '-' && *step > 1) *step = int16_t(*step / 2);
            if (key == '+' && *step < screen_height) *step = int16_t(*step * 2);
            if (key == 'l' && *f < view.reduction) ++*f;
            if (key == 's' && *f > lowest_factor) --*f;
        } else {
            switch (key) {
            case 71:
                nx -= *step;
                ny -= *step;
                break;
            case 73:
                nx += *step;
                ny -= *step;
                break;
            case 79:
                nx -= *step;
                ny += *step;
                break;
            case 81:
                nx += *step;
                ny += *step;
                break;
            case 72: ny -= *step; break;
            case 80: ny += *step; break;
            case 75: nx -= *step; break;
            case 77: nx += *step; break;
            default: break;
            }
        }
        zoom_box_size(*f, w, h);
        *w = std::clamp<int16_t>(*w, 2, std::max<int16_t>(screen_width, 2));
        *h = std::clamp<int16_t>(*h, 2, std::max<int16_t>(screen_height, 2));
        if (nx + *w >= screen_width) nx = screen_width - *w;
        if (ny + *h >= screen_height) ny = screen_height - *h;
        *x = int16_t(std::max<int32_t>(nx, 0));
        *y = int16_t(std::max<int32_t>(ny, 0));
        draw_zoom_outline(*x, *y, *w, *h, *f);
        if (key == 'S' || key == 'x' || key == 13) {
            restore_outline(0, *x, *y, *w, *h, row_buffer);
            return int16_t(key);
        }
    }
}

void find_view_limits()
{
    view_limits v;
    v.max_lat = v.max_lon = -360;
    v.min_lat = v.min_lon = 360;
    if (projection_code == 0) {
        view_extent = view_limits{};
        return;
    }
    const int16_t W = screen_width, H = screen_height;
    const int16_t points[8][2] = {{0, 0},
                                  {int16_t(W / 2), 0},
                                  {W, 0},
                                  {0, H},
                                  {int16_t(W / 2), H},
                                  {W, H},
                                  {0, int16_t(H / 2)},
                                  {W, int16_t(H / 2)}};
    double lons[8];
    for (int k = 0; k < 8; ++k) {
        double lat = 0, lon = 0;
        screen_to_ll(points[k][0], points[k][1], &lat, &lon);
        lons[k] = lon;
        v.max_lat = std::max(v.max_lat, float(lat));
        v.max_lon = std::max(v.max_lon, float(lon));
        v.min_lat = std::min(v.min_lat, float(lat));
        v.min_lon = std::min(v.min_lon, float(lon));
    }
    double bottom_left = lons[3], bottom_right = lons[5];
    if (bottom_left > 180) bottom_left -= 360;
    if (bottom_right > 180) bottom_right -= 360;
    auto on_screen = [&](double lat) {
        double x = -1, y = -1;
        ll_to_screen(&x, &y, lat, lons[1]);
        return x >= 0 && x < W && y > 0 && y < H;
    };
    if (on_screen(-89.999)) {
        v.min_lat = -90.001f;
        v.min_lon = -360;
        v.max_lon = 360;
    }
    if (on_screen(89.999)) {
        v.max_lat = 90.001f;
        v.min_lon = -360;
        v.max_lon = 360;
    }
    if (bottom_left > bottom_right) {
        v.min_lon = -360;
        v.max_lon = 360;
    }
    view_extent = v;
}

namespace {

// Why an image cannot be shown, on the console (in text mode, so that it is
// seen); the caller then leaves the description.
void refuse_image(const image_label& label, const std::string& why)
{
    text_mode_for_message();
    vpc::con_printf("Image '%s': %s\n\n", label.image_pointer, why.c_str());
}

}  // namespace

int16_t display_image(int16_t slot)
{
    if (slot < 0 || slot >= label_slot_count) return -1;
    image_label& label = image_labels[slot];
    if (image_fp.fp) {
        vpc::dos_fclose(image_fp.fp);
        image_fp.fp = nullptr;
    }
    view.view_lines = label.image_lines;
    view.view_samples = label.line_samples;
    if (display_type == 'S') view.zoom_step = 8;
    if (label.sample_bits == 0) label.sample_bits = 8;
    if (label.row_col_header == 0 && (label.image_lines < 1 || label.line_samples < 1)) {
        refuse_image(label, size_refused(label.image_lines, label.line_samples));
        return -1;
    }
    if (!sample_bits_supported(label)) {
        refuse_image(label, "sample_bits " + std::to_string(label.sample_bits) +
                                " cannot be shown: samples must be 8 or 16 bits.");
        return -1;
    }

    std::string why;
    vpc::dos_file file(open_image(label, image_buffer, sizeof image_buffer, &why));
    std::FILE* const fp = file.get();
    if (!fp) {
        refuse_image(label, why);
        return -1;
    }
    view.view_lines = label.image_lines;
    view.view_samples = label.line_samples;
    image_fp.fp = file.release();  // stays open as the shown image's stream
    image_fp.slot = slot;

    const bool shown = view.reduction != 1 && last_factor == view.reduction && view.pan_x == 0 && view.pan_y == 0;
    if (!shown) {
        setup_display();
        set_palette('G', "");
        const int16_t g = fit_full_view(label);
        if (label.pal_type != 0) {
            set_palette(label.pal_type, label.pal_pointer);
        } else if (set_palette('P', label.pal_pointer) < 0) {
            set_palette('G', "");
        }
        plot_full_image(fp, g, slot);
        find_view_limits();
    }

    int16_t f = view.view_factor, w = 0, h = 0;
    const int16_t key = select_zoom_box(&view.pan_x, &view.pan_y, &w, &h, &view.zoom_step, &f);
    if (key == 27) {
        // The full view's factor for every later command, the recorded one
        // included (zoom and pan start from it).
        view.view_factor = last_factor = view.reduction;
        image_fp.factor = view.reduction;
        view.pan_x = view.pan_y = 0;
    } else {
        view.view_factor = f;
        image_fp.factor = f;
        image_fp.slot = slot;
        plot_zoom_image(fp, f, slot);
    }
    find_view_limits();
    return 1;
}

void redraw_view()
{
    if (!image_fp.fp) return;
    if (last_factor == view.reduction && view.pan_x == 0 && view.pan_y == 0)
        plot_full_image(image_fp.fp, view.reduction, current_slot);
    else
        plot_zoom_image(image_fp.fp, image_fp.factor, image_fp.slot);
}

void show_view_again()
{
    // The set-up loads the grey ramp; the table shown and what was taken
    // from it come back.
    image_label& label = image_labels[std::clamp<int16_t>(current_slot, 0, label_slot_count - 1)];
    const rgb_palette table = label.palette;
    const ui_colour_set colours = ui_colours;
    const char kind = palette_kind;
    setup_display();
    label.palette = table;
    ui_colours = colours;
    palette_kind = kind;
    gfx_set_palette(&label.palette);
    redraw_view();
}
