// The command loop on one shown image.
#include "imageview/command_loop.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imageview/boundary.h"
#include "imageview/colour_editor.h"
#include "imageview/digitize.h"
#include "imageview/display.h"
#include "imageview/enhance.h"
#include "imageview/graph_overlay.h"
#include "imageview/label_tarnu.h"
#include "imageview/palette.h"
#include "imageview/popup.h"
#include "imageview/readout.h"
#include "imageview/search_dirs.h"
#include "imageview/state.h"
#include "imageview/view.h"
#include "pc/binio.h"
#include "pc/vpc.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/driver.h"
#include "screen/keys.h"
#include "screen/menubar.h"
#include "screen/mouse.h"
#include "screen/text.h"

// The number before each inner list is the count of its items and has to change with them. The
// letters are the codes that image_command_loop compares, and case matters: 's' smooths while 'S'
// shades. A new item also needs a branch there.
menu_item menu_bar_table[] = {
    {"System", ' ', 1, 3, {{"Color", 'C', 1}, {"Targa File", 'T', 1}, {"Hide Menu", 'H', 1}}},
    {"Zoom", 'z', 1, 0, {}},
    {"Analyze",
     ' ',
     1,
     5,
     {{"pixel info", 'p', 1}, {"histogram", 'h', 1}, {"shade", 'S', 1}, {"smooth", 's', 1}, {"rescale", 'R', 1}}},
    {"Plot", ' ', 1, 3, {{"boundary", 'b', 1}, {"labels .grf", 'l', 1}, {"caption", 'c', 1}}},
    {"Digitize", 'v', 1, 0, {}},
    {"Quit", 'x', 1, 0, {}},
    {"*", 0, 0, 0, {}},
};

namespace {

constexpr int dump_name_limit = 10000;  // numbers tried for a dump name

// 2 or 3; anything else is taken as 2 so that no step divides by zero.
int16_t loop_divisor() { return text_divisor >= 2 ? text_divisor : int16_t(2); }

// v held within lo to hi (hi below lo counts as lo), as an int16.
int16_t held_within(int32_t v, int32_t lo, int32_t hi) { return int16_t(std::clamp(v, lo, std::max(lo, hi))); }

// A label in a filled box, what lies under it saved in the row buffer.
void show_label(const char* text, int16_t x, int16_t y, int16_t w, int16_t h, int16_t tx, int16_t ty, int16_t d)
{
    // The save has to come before the fill. The caller takes the label away with restore_rect on
    // the same rectangle.
    save_rect(x, y, w, h);
    fill_box(0, ui_colours.dark_grey, nullptr, x, y, w, h);
    graph_text(ui_colours.white, tx, ty, text, d, graph_font);
}

// Any key; an extended key is read whole.
void wait_any_key()
{
    if (ui_getch() == 0) ui_getch();
}

}  // namespace

command_loop_values start_loop_values(int16_t slot)
{
    const int16_t td = loop_divisor();
    const int32_t w = screen_width, h = screen_height;
    int32_t range = 256;
    if (slot >= 0 && slot < label_slot_count)
        range = int32_t(image_labels[slot].data_max) - int32_t(image_labels[slot].data_min) + 1;
    if (range < 1) range = 1;

    command_loop_values v;
    v.cursor_x = int16_t(w / 2);
    v.cursor_y = int16_t(h / 2);
    v.step = int16_t(16 / (td - 1));
    // The graph box ends one pixel before the right and bottom edges; a data
    // range wider than the screen gives a box held on the screen.
    const int32_t gw = 45 / (td + 1) + range / (td - 1);
    const int32_t gh = 128 / (td - 1) + 30 / (td + 1) + 4;
    v.graph_w = held_within(gw, 1, w - 2);
    v.graph_h = held_within(gh, 1, h - 2);
    v.graph_x = held_within(w - 1 - v.graph_w, 0, w - 1);
    v.graph_y = held_within(h - 1 - v.graph_h, 0, h - 1);
    v.area_x = v.area_y = v.area_w = v.area_h = int16_t(h / 6);
    return v;
}

void draw_caption(int16_t slot)
{
    if (slot < 0 || slot >= label_slot_count) return;
    const caption_record& c = image_labels[slot].caption_block;
    const int16_t s = c.caption_size;
    if (c.caption_count < 1 || s < 1) return;
    const int16_t count = c.caption_count > caption_line_count ? int16_t(caption_line_count) : c.caption_count;
    const int32_t line_step = 30 / s, advance = 15 / s;
    const int32_t x = int32_t(screen_width) - advance * c.caption_width;
    const int32_t y0 = int32_t(screen_height) - line_step * count;
    for (int k = 0; k < count; ++k) {
        char line[name_field];
        std::memcpy(line, c.caption_lines[k], name_field);
        line[name_field - 1] = 0;
        graph_text(c.caption_colour, held_within(x, INT16_MIN, INT16_MAX),
                   held_within(y0 + k * line_step, INT16_MIN, INT16_MAX), line, s, graph_font);
    }
}

std::string next_dump_name()
{
    // The first number whose file cannot be opened for reading is taken, so gaps are filled: with
    // 0 and 2 there, the name is tarnu1.tga. When all numbers are used up the empty string makes
    // screen_dump stop with its message.
    for (int n = 0; n < dump_name_limit; ++n) {
        std::string name = "tarnu" + std::to_string(n) + ".tga";
        if (!vpc::dos_file(open_in_dirs_rb(name.c_str()))) return name;
    }
    return "";
}

bool write_screen_targa(std::FILE* f)
{
    const int16_t w = screen_width, h = screen_height;
    if (w < 1 || h < 1) return false;
    std::vector<uint8_t> header(18, 0);
    // Type 2 is uncompressed true colour. Width and height go in at bytes 12 and 14, and byte 16
    // gives 32 bits per pixel, matching the four bytes written for each one.
    header[2] = 2;
    binio::put_uint16(header.data() + 12, uint16_t(w));
    binio::put_uint16(header.data() + 14, uint16_t(h));
    header[16] = 32;
    if (std::fwrite(header.data(), 1, header.size(), f) != header.size()) return false;

    // The screen holds palette indices, so the colours come from the table of the current slot.
    const rgb_palette& pal = image_labels[current_slot].palette;
    std::vector<uint8_t> span(size_t(w), 0);
    std::vector<uint8_t> out(size_t(w) * 4);
    // The descriptor byte stays 0, which puts the origin at the lower left; the bottom row
    // therefore goes out first.
    for (int y = h - 1; y >= 0; --y) {
        read_span(0, 0, int16_t(w - 1), int16_t(y), span.data());
        for (size_t x = 0; x < size_t(w); ++x) {
            const rgb_colour& c = pal.colour[span[x]];
            out[4 * x] = c.blue;
            out[4 * x + 1] = c.green;
            out[4 * x + 2] = c.red;
            out[4 * x + 3] = 0;
        }
        if (std::fwrite(out.data(), 1, out.size(), f) != out.size()) return false;
    }
    // The flush makes an error in data still buffered show up here.
    return std::fflush(f) == 0 && !std::ferror(f);
}

void screen_dump()
{
    const std::string name = next_dump_name();
    vpc::dos_replace f = name.empty() ? vpc::dos_replace() : replace_in_dirs_wb(name.c_str());
    const bool opened = bool(f);
    if (opened && write_screen_targa(f.get()) && f.commit()) return;
    f.abandon();
    text_mode();
    if (opened)
        vpc::con_printf("Could not write output file %s.\n\n", name.c_str());
    else
        vpc::con_printf("Could not open output file.\n\n");
    vpc::con_printf("No screen dump is written.  Press a key to go back to the image.\n\n");
    if (ui_getch() == 0) ui_getch();
    show_view_again();
}

void histogram_command(int16_t slot, command_loop_values& v)
{
    const int16_t td = loop_divisor();
    const int16_t w = screen_width, h = screen_height;
    // Room for the outline of a box as large as the screen: for 640 by 480 that is 2 * 1120 = 2240
    // pixels, plus 16 spare.
    std::vector<uint8_t> save(size_t(2) * size_t(w + h) + 16);

    // Size and place the graph box.
    const char* place = "Size and Place graph on screen";
    const int16_t place_w = int16_t((std::strlen(place) + 2) * 7);
    show_label(place, 5, 5, place_w, 20, 12, 9, 2);
    // The box is moved in place in v, so the next histogram starts from where this one was left.
    // The returned key is not looked at: Esc goes on to the areas too.
    move_box(&v.graph_x, &v.graph_y, &v.graph_w, &v.graph_h, &v.step, w, h, 1, save.data(), ui_colours.black,
             ui_colours.white, outline_threshold);
    fill_box(0, ui_colours.black, nullptr, v.graph_x, v.graph_y, v.graph_w, v.graph_h);
    draw_box(0, v.graph_x, v.graph_y, ui_colours.dark_grey, v.graph_w, v.graph_h);
    restore_rect(5, 5, place_w, 20);

    // Areas until Esc.
    const char* limit = display_type == 'S'
                            ? "area to process + 'Enter': 'Esc' to exit)"
                            : "Limit area to process for Histogram  ('Enter' to Process  'Esc' to exit)";
    const int16_t limit_w = int16_t((std::strlen(limit) + 2) * size_t(15 / td));
    const int16_t limit_h = int16_t(40 / td);
    for (;;) {
        show_label(limit, 0, 0, limit_w, limit_h, int16_t(15 / td), 1, td);
        const int16_t key = move_box(&v.area_x, &v.area_y, &v.area_w, &v.area_h, &v.step, w, h, 1, save.data(),
                                     ui_colours.black, ui_colours.white, outline_threshold);
        // The label goes before the key is tested, so leaving with Esc also puts the screen under
        // it back.
        restore_rect(0, 0, limit_w, limit_h);
        if (key == 27) break;
        // An area of 4 pixels or less either way is not processed; the user is asked again.
        if (v.area_w <= 4 || v.area_h <= 4) continue;
        fill_box(0, ui_colours.black, nullptr, v.graph_x, v.graph_y, v.graph_w, v.graph_h);
        draw_box(0, v.graph_x, v.graph_y, ui_colours.dark_grey, v.graph_w, v.graph_h);
        histogram_graph(v.area_x, v.area_y, v.area_w, v.area_h, v.graph_x, v.graph_y, v.graph_w, v.graph_h,
                        ui_colours.white, slot);
    }
    fill_box(0, ui_colours.black, nullptr, v.graph_x, v.graph_y, v.graph_w, v.graph_h);
}

namespace {

// The shade command: the contrast from a text entry. An empty, cancelled or
// non-numeric entry shades nothing.
void shade_command()
{
    char text[40] = {};
    // The buffer matches the 200 by 65 box given to graph_input, so the two sizes have to change
    // together.
    std::vector<uint8_t> under(size_t(200) * 65);
    graph_input(text, sizeof text, under.data(), " Give contrast (1 to 20)", "", 0, 0, 200, 65, 1, 1, graph_font,
                ui_colours.white);
    int contrast = 0;
    if (std::sscanf(text, "%d", &contrast) != 1) return;
    shade_image(current_slot, int16_t(contrast));
}

void hide_menu()
{
    // Hiding is only waiting: the loop does not call menu_bar again until a click, or a key when
    // there is no mouse, ends this.
    if (mouse_found != 0) {
        int16_t right = 0, left = 0;
        wait_click(&right, &left);
    } else {
        wait_any_key();
    }
}

}  // namespace

int16_t image_command_loop(int16_t slot)
{
    if (slot < 0 || slot >= label_slot_count) return -1;
    label_menu_table = menu_bar_table;
    if (display_image(slot) < 0) return -1;
    // Set now: the screen size is the shown mode's.
    command_loop_values v = start_loop_values(slot);
    if (image_labels[slot].caption_block.caption_count > 0) draw_caption(slot);

    int16_t row = 7, column = 2;
    for (;;) {
        // Set again in each round because commands change it; vector_overlay_plot, for one, leaves
        // it at 4.
        mouse_present = mouse_found;
        // Without a mouse the menu position starts afresh each round; with one, the values
        // menu_bar left are handed back to it.
        if (mouse_present <= 0) {
            row = 7;
            column = 2;
        }
        // Read in each round, since a colour table save that fails sets up the display again and
        // still comes back to this loop.
        const int16_t w = screen_width, h = screen_height;
        const uint8_t code = menu_bar(menu_bar_table, ui_colours.dark_grey, ui_colours.cyan, ui_colours.white,
                                      ui_colours.black, 0, int16_t(w - 1), 0, int16_t(h - 1), int16_t(h / 2),
                                      int16_t(w / 2), &row, &column, mouse_present, 0, 1);
        // The codes tested are all different, so at most one command runs per round, and an
        // unknown code just shows the menu again.
        if (code == 'c') draw_caption(slot);
        if (code == 'z') display_image(slot);
        if (code == 'C') {
            // The editor works on current_slot, so it has to be set first. A result of 0 means the
            // display was set up again, and the loop ends with it.
            current_slot = slot;
            if (edit_lut() == 0) return 0;
        }
        if (code == 'p') pixel_info(&v.cursor_x, &v.cursor_y, &v.step, slot);
        if (code == 'h') histogram_command(slot, v);
        if (code == 'T') screen_dump();
        if (code == 'S') shade_command();
        if (code == 's') smooth_image(current_slot);
        if (code == 'H') hide_menu();
        // The result is dropped, so Esc during a drawing comes back to the menu bar.
        if (code == 'b') vector_overlay_plot();
        if (code == 'v') digitize_lines();
        if (code == 'R') rescale_grey();
        if (code == 'l') graph_plot("one");
        if (code == 'x') return 1;
    }
}
