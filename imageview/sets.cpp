/*
 * Works on the image set held in image_labels, slots 0 to set_count() - 1. image_set_menu resets
 * the set's scaling, takes the view from image 0 and then loops: it writes the menu rows, lets the
 * user pick one and compares the picked text with the row strings to find the action. The colour
 * actions first ask for three image indices through choose_channels; the scans draw one image
 * after another with a pause between. The scans and open_set_image share one stream buffer, so two
 * of their streams must not be in use at once.
 */
#include "imageview/sets.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "imageview/composite.h"
#include "imageview/display.h"
#include "imageview/label.h"
#include "imageview/palette.h"
#include "imageview/scaling.h"
#include "imageview/search_dirs.h"
#include "imageview/startup.h"
#include "imageview/state.h"
#include "imageview/view.h"
#include "pc/vpc.h"
#include "screen/draw.h"
#include "screen/driver.h"
#include "screen/keys.h"
#include "screen/pickers.h"
#include "screen/text.h"
#include "screen/textscreen.h"

// Null while no file is held. The next open_set_image closes whatever is here, so code that closes
// the stream itself must also set this to null.
std::FILE* set_image_stream = nullptr;

namespace {

// Stream buffer of the set image being drawn.
char set_image_buffer[32768];

// These texts are also the keys by which image_set_menu recognizes the picked row. Each must fit
// in list_width with its end zero, or the cut copy would no longer match.
constexpr const char* row_quick = "display quick color";
constexpr const char* row_eight_bit = "make 8-bit color image";
constexpr const char* row_composite = "make RGB composit file";
constexpr const char* row_scale = "scale image set";
constexpr const char* row_full_scan = "scan set -- full image";
constexpr const char* row_sub_scan = "scan set -- sub image";
constexpr const char* row_exit = "x -- exit set";

// Clamped so that the loops over image_labels stay inside the slots; a negative set_size counts as
// an empty set.
int16_t set_count() { return int16_t(std::clamp<int>(set_size, 0, label_slot_count)); }

// The colour table of an image: its palette command, else its table file,
// else the grey ramp.
void load_image_colours(const image_label& l)
{
    if (l.pal_type != 0) {
        set_palette(l.pal_type, l.pal_pointer);
    } else if (set_palette('P', l.pal_pointer) < 0) {
        set_palette('G', "");
    }
}

// One key; the scan code of an extended key is taken with it.
int wait_key()
{
    const int c = ui_getch();
    // Left unread, the scan code would answer the next prompt. The caller gets 0 for such a key.
    if (c == 0) ui_getch();
    return c;
}

// Called after the plot, so that the name lies on top of the image.
void show_name(int16_t k)
{
    graph_text(ui_colours.white, 2, 2, image_labels[k].image_pointer, text_divisor, graph_font);
}

void full_scan()
{
    setup_display();
    set_palette('G', "");
    for (int16_t k = 0; k < set_count(); ++k) {
        // A negative result ends the whole scan, so an image without a size or with a file that
        // does not open hides those after it. sub_scan differs: it skips a file that does not
        // open.
        if (display_set_image(k) < 0) break;
        show_name(k);
        set_scan_pause();
    }
    // Reached after a break too, so the menu gets its text screen back either way.
    text_mode();
}

// Image 0 is shown first; the loop itself sets no view, so the images are plotted from the view
// state in force after that call.
void sub_scan()
{
    display_image(0);
    for (int16_t k = 0; k < set_count(); ++k) {
        vpc::dos_file fp(open_in_dirs_rb(image_labels[k].image_pointer));
        if (!fp) continue;
        // setvbuf has to come before the first read from the stream.
        std::setvbuf(fp.get(), set_image_buffer, _IOFBF, sizeof set_image_buffer);
        const int16_t r = plot_zoom_image(fp.get(), view.view_factor, k);
        if (r < 0) break;
        show_name(k);
        set_scan_pause();
    }
    text_mode();
}

}  // namespace

void set_scan_pause() { slide_show_pause(); }

int16_t fill_set_menu_rows()
{
    const bool colour_screen = display_type == 'X' || display_type == 'Y' || display_type == 'S';
    const image_label& l = image_labels[0];
    // One dimension is enough: on a screen of 640 by 480, an image of 400 lines and 800 samples
    // counts as larger because 800 > 640.
    const bool larger = l.image_lines > screen_height || l.line_samples > screen_width;
    const struct {
        const char* text;
        bool offered;
    } rows[] = {
        {row_quick, colour_screen}, {row_eight_bit, true},  {row_composite, true}, {row_scale, colour_screen},
        {row_full_scan, true},      {row_sub_scan, larger}, {row_exit, true},
    };
    // Counts only the rows offered, so a skipped row leaves no gap in list_lines. All conditions
    // true give 7 rows; with neither a colour screen nor a larger image there are 4.
    int16_t n = 0;
    for (const auto& r : rows) {
        if (!r.offered) continue;
        std::snprintf(list_lines[n], list_width, "%s", r.text);
        ++n;
    }
    return n;
}

int16_t choose_from_list(int16_t x, int16_t y, int16_t width, int16_t height, const char* const* entries, int16_t count,
                         char* out, int16_t list_attribute, int16_t highlight_attribute, int16_t frame_attribute,
                         int16_t help_attribute, int16_t exit_attribute)
{
    if (out) out[0] = 0;
    if (!entries) return -1;
    // The coloured keyboard picker over the strings themselves; it clears
    // only the inside columns on opening (the frame is drawn over its own)
    // and clears the typing row to attribute 3.
    colour_picker_options options;
    options.rows = entries;
    options.clear_inside_only = true;
    options.typing_row_attribute = 3;
    // The picker's out is cut to a list row; the whole string is copied here.
    const int16_t chosen =
        pick_list_colours(x, y, width, height, nullptr, count, nullptr, list_attribute, highlight_attribute,
                          frame_attribute, help_attribute, exit_attribute, options);
    // Esc and an index outside the list are treated alike; out is already empty by then.
    if (chosen < 0 || chosen >= count) return -1;
    if (out) std::snprintf(out, name_field, "%s", entries[chosen] ? entries[chosen] : "");
    return chosen;
}

// Asks for red, green and blue in that order. All three choosers show the same names, so one image
// may serve several planes.
int16_t choose_channels(int16_t* channels, bool quick)
{
    struct plane {
        const char* title;
        int16_t title_attr, list_attr, highlight_attr;
    };
    static const plane planes[3] = {{"Choose RED plane image", 4, 71, 4},
                                    {"Choose GREEN plane image", 2, 32, 2},
                                    {"Choose BLUE plane image", 23, 23, 1}};
    // Pointers into image_labels, not copies: the labels must stay unchanged while the choosers
    // run.
    const char* names[label_slot_count];
    const int16_t n = set_count();
    for (int16_t k = 0; k < n; ++k) names[k] = image_labels[k].image_pointer;
    for (int c = 0; c < 3; ++c) {
        text_clear_window(40, 79, 0, 0, quick ? 7 : 3);
        text_put_string(40, 0, 39, planes[c].title_attr, planes[c].title);
        char title[name_field] = {};
        const int16_t k =
            choose_from_list(40, 1, 40, 21, names, n, title, planes[c].list_attr, planes[c].highlight_attr, 14, 63, 7);
        // Planes chosen before the Esc have already been written to channels, so the caller must
        // not use the array after -1.
        if (k < 0) return -1;
        channels[c] = k;
    }
    text_clear_screen(7);
    text_set_cursor(0, 0);
    vpc::con_printf("Your choices are:\n\n");
    vpc::con_printf("     RED -- '%s'\n", image_labels[channels[0]].image_pointer);
    vpc::con_printf("   GREEN -- '%s'\n", image_labels[channels[1]].image_pointer);
    vpc::con_printf("    BLUE -- '%s'\n", image_labels[channels[2]].image_pointer);
    vpc::con_printf("\nIs this what you want?  (y or n)\n\n");
    // Only a small 'y' confirms; 'Y', an extended key or anything else counts as no.
    return wait_key() == 'y' ? 1 : 0;
}

int16_t display_set_image(int16_t k)
{
    if (k < 0 || k >= label_slot_count) return -1;
    image_label& l = image_labels[k];
    view.view_lines = l.image_lines;
    view.view_samples = l.line_samples;
    if (display_type == 'S') view.zoom_step = 8;
    // The default of 8 bits is written back into the label, so it holds for later uses of this
    // slot too.
    if (l.sample_bits == 0) l.sample_bits = 8;
    // A zero size is let through when row_col_header is set. The view fields have been changed
    // even when the call ends here.
    if ((view.view_lines == 0 || view.view_samples == 0) && l.row_col_header == 0) return -1;

    const vpc::dos_file file(open_image(l, set_image_buffer, sizeof set_image_buffer, nullptr));
    if (!file) return -1;
    std::FILE* const fp = file.get();
    const int16_t g = fit_full_view(l);
    last_factor = g;
    load_image_colours(l);
    return plot_full_image(fp, g, k);
}

int16_t open_set_image(int16_t k)
{
    // Closing comes before the range check, so a call with k = -1 simply drops the held file. It
    // also has to come before the new setvbuf, which hands the same buffer to the next stream.
    if (set_image_stream) {
        vpc::dos_fclose(set_image_stream);
        set_image_stream = nullptr;
    }
    if (k < 0 || k >= label_slot_count) return -1;
    set_image_stream = open_in_dirs_rb(image_labels[k].image_pointer);
    if (!set_image_stream) return -1;
    std::setvbuf(set_image_stream, set_image_buffer, _IOFBF, sizeof set_image_buffer);
    return 1;
}

// "C:\pics\moon.img" gives "C:\pics\", "moon" and "img" and returns 2; "moon" alone returns 1. A
// null path acts as an empty one, and any of the three outputs may be null.
int16_t split_path_parts(const char* path, char* dir, char* name, char* ext)
{
    const std::string p = path ? path : "";
    const size_t slash = p.rfind('\\');
    const size_t file_start = slash == std::string::npos ? 0 : slash + 1;
    const std::string file = p.substr(file_start);
    // Searched in the file part only, so a dot in a directory name does not split: "a.b\c" gives
    // the name "c" and no extension.
    const size_t dot = file.rfind('.');
    const std::string d = p.substr(0, file_start);
    const std::string n = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string e = dot == std::string::npos ? std::string() : file.substr(dot + 1);
    if (dir) std::snprintf(dir, name_field, "%s", d.c_str());
    if (name) std::snprintf(name, name_field, "%s", n.c_str());
    if (ext) std::snprintf(ext, name_field, "%s", e.c_str());
    return int16_t((n.empty() ? 0 : 1) + (e.empty() ? 0 : 1));
}

int16_t image_set_menu()
{
    // Scaling starts afresh on every entry: default parameters and, below, tables that map each
    // value to itself, so nothing carries over from a set shown before.
    for (int k = 0; k < 3; ++k) scale_params[k] = scale_param{0, 127, 255};
    const int16_t n = set_count();
    for (int16_t k = 0; k < n; ++k)
        for (int i = 0; i < 256; ++i) stretch_table[k][i] = int16_t(i);

    image_label& first = image_labels[0];
    view.view_lines = first.image_lines;
    view.view_samples = first.line_samples;
    if (view.view_lines < 1 || view.view_samples < 1) return -1;

    setup_display();
    set_palette('G', "");
    const int16_t g = fit_full_view(first);
    load_image_colours(first);
    // Every image gets the reduction fitted to image 0, whatever its own size.
    for (int16_t k = 0; k < n; ++k) image_labels[k].reduction = g;

    for (;;) {
        // The actions may leave the screen in graphics mode; each pass returns to text before the
        // rows are listed.
        text_mode();
        // The rows are written again on every pass: the scaling menu and
        // the choosers use list_lines too.
        const int16_t rows = fill_set_menu_rows();
        char chosen[list_width] = {};
        if (pick_list_colours(40, 1, 40, 21, list_lines[0], rows, chosen, 23, 124, 14, 63, 7) < 0) return 0;
        const std::string row = chosen;
        int16_t channels[3] = {0, 0, 0};
        if (row == row_composite || row == row_eight_bit) {
            const int16_t c = choose_channels(channels, false);
            // Esc in a chooser leaves the whole set menu, while an unconfirmed choice only goes
            // back to its rows.
            if (c < 0) return 0;
            if (c == 0) continue;
            if (scale_set_menu(channels[0], channels[1], channels[2]) > 0)
                composite_dialogue(channels[0], channels[1], channels[2], row == row_eight_bit);
        } else if (row == row_quick) {
            const int16_t c = choose_channels(channels, true);
            if (c < 0) return 0;
            if (c == 0) continue;
            quick_color_display(channels[0], channels[1], channels[2]);
            // Holds the picture until a key is hit, since the next pass switches to text mode at
            // once.
            wait_key();
        } else if (row == row_full_scan) {
            full_scan();
        } else if (row == row_sub_scan) {
            sub_scan();
        } else if (row == row_scale) {
            for (int16_t k = 0; k < n; ++k) build_stretch_lut(k);
        } else if (row == row_exit) {
            return 0;
        }
    }
}
