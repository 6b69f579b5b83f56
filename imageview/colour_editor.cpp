#include "imageview/colour_editor.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "imageview/display.h"
#include "imageview/label.h"
#include "imageview/palette.h"
#include "imageview/popup.h"
#include "imageview/readout.h"
#include "imageview/search_dirs.h"
#include "imageview/state.h"
#include "imageview/view.h"
#include "pc/vpc.h"
#include "screen/draw.h"
#include "screen/driver.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/text.h"

namespace {

constexpr int scan_home = 0x47, scan_up = 0x48, scan_pgup = 0x49;
constexpr int scan_end = 0x4F, scan_down = 0x50, scan_pgdn = 0x51;
constexpr float tone_step = 0.05f;

const char* const editor_items[] = {"change +/-,789,123", "stretch RGB",    "reset",
                                    "change one color",   "save new table", "exit color"};
constexpr int16_t editor_item_count = 6;

// One key: the scan code of an extended key with `extended` set.
int read_key(bool& extended)
{
    int key = ui_getch();
    extended = key == 0;
    if (extended) key = ui_getch();
    return key;
}

// Component c (0 red, 1 green, 2 blue) of a colour.
uint8_t& component(rgb_colour& c, int k) { return k == 0 ? c.red : k == 1 ? c.green : c.blue; }

// The tone editor: gains with Home/Up/PgUp and End/Down/PgDn, saturation with
// '+' and '-', brightness with 'b' and 'd', 'r' back to the table of the
// editor's entry; Enter or Esc keeps the result.
void tone_editor(image_label& label)
{
    tone_params t;
    label.work_palette = label.palette;
    for (;;) {
        bool extended = false;
        const int key = read_key(extended);
        if (!extended && (key == 13 || key == 27)) {
            label.palette = label.work_palette;
            return;
        }
        float* gains[3] = {&t.gain_r, &t.gain_g, &t.gain_b};
        if (extended) {
            switch (key) {
            case scan_home: *gains[0] += tone_step; break;
            case scan_up: *gains[1] += tone_step; break;
            case scan_pgup: *gains[2] += tone_step; break;
            case scan_end: *gains[0] -= tone_step; break;
            case scan_down: *gains[1] -= tone_step; break;
            case scan_pgdn: *gains[2] -= tone_step; break;
            default: break;
            }
            for (float* g : gains) *g = std::clamp(*g, 0.0f, 1.0f);
        } else {
            switch (key) {
            case '+': t.saturation += tone_step; break;
            case '-': t.saturation -= tone_step; break;
            case 'b': t.brightness += tone_step; break;
            case 'd': t.brightness -= tone_step; break;
            case 'r':
                label.palette = label.backup_palette;
                t.saturation = t.gain_r = t.gain_g = t.gain_b = 1.0f;
                break;
            default: break;
            }
            t.saturation = std::clamp(t.saturation, 0.0f, 2.0f);
            t.brightness = std::max(t.brightness, 0.0f);
        }
        tone_table(label.palette, label.work_palette, t);
        gfx_set_palette(&label.work_palette);
    }
}

// Changes the colour under a cursor: Home/Up/PgUp raise its red, green or
// blue by 4, End/Down/PgDn lower it, until Esc.
void change_one_colour(image_label& label, int16_t& x, int16_t& y, int16_t& step)
{
    pixel_info(&x, &y, &step, current_slot);
    const uint8_t k = read_pixel(0, x, y);
    rgb_colour& c = label.palette.colour[k];
    for (;;) {
        bool extended = false;
        const int key = read_key(extended);
        if (!extended) {
            if (key == 27) return;
            continue;
        }
        switch (key) {
        case scan_home:
        case scan_up:
        case scan_pgup: {
            uint8_t& v = component(c, key - scan_home);
            if (v < 251) v = uint8_t(v + 4);
            break;
        }
        case scan_end:
        case scan_down:
        case scan_pgdn: {
            uint8_t& v = component(c, key - scan_end);
            if (v > 3) v = uint8_t(v - 4);
            break;
        }
        default: break;
        }
        gfx_set_palette(&label.palette);
    }
}

// A two-line notice on the graphics screen until a key; what it covers is
// put back.
void notice(const char* line1, const char* line2)
{
    constexpr int16_t x = 10, y = 10, w = 520, h = 34;
    std::vector<uint8_t> under(size_t(w) * size_t(h));
    save_box(0, 0, under.data(), x, y, w, h);
    fill_box(0, ui_colours.dark_grey, nullptr, x, y, w, h);
    graph_text(ui_colours.white, x + 4, y + 2, line1, 2, graph_font);
    graph_text(ui_colours.white, x + 4, y + 18, line2, 2, graph_font);
    if (ui_getch() == 0) ui_getch();
    restore_box(0, 0, under.data(), x, y, w, h);
}

// Asks in text mode and, on 'y', writes the table over the description's
// colour table file. True when the editor ends (the display is then set up
// again); false when the file could not be written: that is said with its
// name, and the image and the editor come back with the edits.
bool save_new_table(image_label& label)
{
    text_mode();
    vpc::con_printf("\n\nYou have requested that the Look Up Table be changed.  If you proceed\n");
    vpc::con_printf("you will replace the current '.pal' file with a new one and the current\n");
    vpc::con_printf("file will be destroyed.  You may wish to make a copy of it first.\n\n");
    vpc::con_printf("        Do you wish to continue?  (y or n)\n\n");
    const int key = ui_getch();
    if (key == 0) ui_getch();
    bool saved = true;
    if (key == 'y' && label.pal_pointer[0] != 0) {
        // The new table replaces the file only once written whole.
        if (vpc::dos_replace f = replace_in_dirs_wt(label.pal_pointer); f) {
            saved = write_colour_table(f.get(), label.palette, colour_count) && f.commit();
            if (!saved)
                vpc::con_printf("Could not write '%s': the table is not saved, and the file is as it was.\n",
                                label.pal_pointer);
        } else {
            saved = false;
            vpc::con_printf("Could not open '%s' for writing: the table is not saved.\n", label.pal_pointer);
        }
        if (!saved) {
            vpc::con_printf("Press a key to go back to the colour table editor.\n\n");
            if (ui_getch() == 0) ui_getch();
        }
    }
    // The editor goes on over the image with its edits.
    if (!saved) {
        show_view_again();
        return false;
    }
    setup_display();
    gfx_set_palette(&label.palette);
    return true;
}

}  // namespace

void tone_table(const rgb_palette& in, rgb_palette& out, const tone_params& t)
{
    const float gains[3] = {t.gain_r, t.gain_g, t.gain_b};
    for (int i = 0; i < 256; ++i) {
        rgb_colour src = in.colour[i];
        float v[3] = {float(src.red), float(src.green), float(src.blue)};
        const float hi = std::max({0.0f, v[0], v[1], v[2]});
        const float lo = std::min({256.0f, v[0], v[1], v[2]});
        if (lo < hi) {
            const float floor =
                t.saturation > 1.0f ? (2.0f - t.saturation) * lo : lo + (hi - lo) * (1.0f - t.saturation);
            for (float& c : v) {
                const float n = (c - lo) / (hi - lo);
                c = std::clamp((hi - floor) * n + floor + 0.5f, 0.0f, 256.0f);
            }
        }
        rgb_colour& dst = out.colour[i];
        for (int k = 0; k < 3; ++k) {
            const float c = std::min(v[k] * gains[k] * t.brightness, 255.0f);
            component(dst, k) = uint8_t(std::max(c, 0.0f));
        }
    }
}

void stretch_rgb(rgb_palette& p)
{
    for (int k = 0; k < 3; ++k) {
        int lo = 256, hi = -1;
        for (rgb_colour& c : p.colour) {
            const bool black = c.red == 0 && c.green == 0 && c.blue == 0;
            const bool white = c.red == 255 && c.green == 255 && c.blue == 255;
            if (black || white) continue;
            lo = std::min<int>(lo, component(c, k));
            hi = std::max<int>(hi, component(c, k));
        }
        if (hi <= lo) continue;  // no range: the component stays
        for (rgb_colour& c : p.colour) {
            uint8_t& v = component(c, k);
            const double t = double(int(v) - lo) / double(hi - lo) * 255.0;
            v = uint8_t(std::clamp(int(t), 0, 255));
        }
    }
}

bool write_colour_table(std::FILE* f, const rgb_palette& p, int count)
{
    if (!f) return false;
    count = std::clamp(count, 0, 256);
    for (int i = 0; i < count; ++i) {
        const rgb_colour& c = p.colour[i];
        if (std::fprintf(f, "%3d %3d %3d %3d\n", i, c.red, c.green, c.blue) < 0) return false;
    }
    return std::fflush(f) == 0 && !std::ferror(f);
}

int16_t edit_lut()
{
    const int16_t slot = std::clamp<int16_t>(current_slot, 0, label_slot_count - 1);
    image_label& label = image_labels[slot];
    label.backup_palette = label.palette;

    int16_t cursor_x = int16_t(screen_width / 2), cursor_y = int16_t(screen_height / 2), cursor_step = 16;
    int16_t choice = 0;
    for (;;) {
        if (mouse_found == 0) mouse_present = 0;
        const int16_t picked = mouse_menu(editor_items, editor_item_count, 550, 25, choice, ui_colours.dark_grey,
                                          ui_colours.light_grey, ui_colours.white, graph_font);
        // The pointer stays with the mouse only when one was found.
        mouse_present = mouse_found;
        if (picked < 0) return 1;
        choice = picked;
        switch (picked) {
        case 0: tone_editor(label); break;
        case 1:
            stretch_rgb(label.palette);
            gfx_set_palette(&label.palette);
            break;
        case 2:
            label.palette = label.backup_palette;
            gfx_set_palette(&label.palette);
            break;
        case 3: change_one_colour(label, cursor_x, cursor_y, cursor_step); break;
        case 4:
            // The 16-colour types show the table through 16 greys of
            // their own: a save would put those over the file's colours.
            if (display_type == 'V' || display_type == 'E') {
                notice("The colour table is not saved in a 16-colour display type:",
                       "it would lose colours of its file.  Press a key.");
                break;
            }
            if (save_new_table(label)) return 0;
            break;
        default: return 1;
        }
    }
}
