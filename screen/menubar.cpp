// Pull-down menu bar.
#include "screen/menubar.h"

#include <algorithm>
#include <vector>

#include "pc/vpc.h"
#include "screen/draw.h"
#include "screen/host_profile.h"
#include "screen/mouse.h"
#include "screen/text.h"

namespace {

constexpr int bar_rows = 16;
constexpr int cross_arm = 5;
constexpr int32_t key_up = 0x48 * 256, key_down = 0x50 * 256, key_left = 0x4B * 256, key_right = 0x4D * 256;

// The mouse driver's button bits (function 3), read without the key path of
// the pointer reader so that a key typed ahead stays for the caller.
int mouse_buttons()
{
    vpc::regs r;
    r.ax = 3;
    vpc::int86(0x33, r);
    return r.bx;
}

int count_items(const menu_item* table)
{
    int n = 0;
    while (n < menu_max_items) {
        const char* t = table[n].title;
        if (!t || t[0] == '*' || t[0] == 0 || uint8_t(t[0]) >= 128) break;
        ++n;
    }
    return n;
}

// One run of the menu bar.
struct menu_run {
    const menu_item* table;
    int items;
    int16_t sw;  // slot width
    int16_t text_divisor;
    int16_t bar, normal, highlight, disabled;
    bool cross;
    bool mouse;

    // The pointer and the area it is held in.
    int16_t row, col;
    int16_t top, bottom, left, right;
    bool from_key = false;

    // The cross and what lies under it.
    bool cross_shown = false;
    int16_t cross_x = 0, cross_y = 0;
    uint8_t cross_save[4 * cross_arm];

    void hide_cross()
    {
        if (!cross_shown) return;
        erase_cross(0, cross_x, cross_y, cross_arm, cross_save);
        cross_shown = false;
    }
    void show_cross()
    {
        if (!cross || cross_shown) return;
        cross_x = col;
        cross_y = row;
        draw_cross(0, cross_x, cross_y, cross_arm, cross_save);
        cross_shown = true;
    }

    void set_area(int16_t t, int16_t b, int16_t l, int16_t r)
    {
        top = t;
        bottom = b;
        left = l;
        right = r;
        if (mouse) {
            mouse_set_x_range(l, r);
            mouse_set_y_range(t, b);
        }
    }

    // Reads the pointer once; the buttons go to press_left and press_right.
    void read(int16_t& press_left, int16_t& press_right)
    {
        int16_t r = row, c = col;
        const int32_t key = read_pointer(&press_right, &press_left, &r, &c);
        from_key = key != 0 || !mouse;
        if (key != 0 && host.menu_keys) {
            if (key == key_up)
                r = int16_t(r - bar_rows);
            else if (key == key_down)
                r = int16_t(r + bar_rows);
            else if (key == key_left)
                c = int16_t(c - sw);
            else if (key == key_right)
                c = int16_t(c + sw);
        }
        const int16_t held_r = std::clamp(r, top, bottom), held_c = std::clamp(c, left, right);
        if (mouse && (key != 0 || held_r != r || held_c != c)) mouse_set_position(held_r, held_c);
        if (held_r != cross_y || held_c != cross_x) hide_cross();
        row = held_r;
        col = held_c;
        show_cross();
    }

    void draw_title(int i, int16_t text_colour, int16_t frame_colour)
    {
        const menu_item& it = table[i];
        const int16_t x0 = int16_t(i * sw);
        draw_box(0, x0, 0, frame_colour, sw, bar_rows - 1);
        if (it.count > 0) draw_line(0, x0, 14, int16_t(x0 + sw - 1), 14, frame_colour);
        graph_text(text_colour, int16_t(x0 + 2), 2, it.title, text_divisor, graph_font);
    }
    void title_normal(int i) { draw_title(i, table[i].enabled > 0 ? normal : disabled, normal); }
    void title_highlight(int i) { draw_title(i, table[i].enabled > 0 ? highlight : normal, highlight); }
    void label(int i, int j, bool lit)
    {
        const menu_subitem& s = table[i].sub[j];
        const int16_t colour = s.enabled > 0 ? (lit ? highlight : normal) : (lit ? normal : disabled);
        graph_text(colour, int16_t(i * sw + 2), int16_t(16 + 16 * j + 2), s.label, text_divisor, graph_font);
    }

    void save_rows(int16_t x0, int16_t x1, int16_t y0, int16_t rows, std::vector<uint8_t>& buf)
    {
        const int w = x1 - x0 + 1;
        buf.assign(size_t(w) * size_t(rows), 0);
        for (int j = 0; j < rows; ++j) read_span(0, x0, x1, int16_t(y0 + j), buf.data() + size_t(j) * size_t(w));
    }
    void restore_rows(int16_t x0, int16_t x1, int16_t y0, int16_t rows, const std::vector<uint8_t>& buf)
    {
        const int w = x1 - x0 + 1;
        for (int j = 0; j < rows; ++j) write_span(0, x0, x1, int16_t(y0 + j), buf.data() + size_t(j) * size_t(w));
    }

    void bar_area() { set_area(0, bar_rows - 1, 0, int16_t(items * sw - 1)); }

    // The drop-down of item i; its sub-item's code when one is chosen, else
    // -1 (closed by the pointer reaching its top row).
    int drop_down(int i, int16_t& last_left)
    {
        const menu_item& it = table[i];
        const int n = it.count;
        const int16_t x0 = int16_t(i * sw), x1 = int16_t(x0 + sw - 1);
        const int16_t y1 = int16_t(16 * (n + 1) - 1);
        hide_cross();
        std::vector<uint8_t> under;
        save_rows(x0, x1, 16, int16_t(16 * n), under);
        draw_title(i, it.enabled > 0 ? highlight : normal, normal);
        fill_box(0, bar, nullptr, x0, 16, sw, int16_t(16 * n));
        draw_box(0, x0, 16, normal, int16_t(sw - 1), int16_t(16 * n - 1));
        for (int j = 0; j < n; ++j) label(i, j, false);
        set_area(16, y1, x0, x1);
        if (mouse) mouse_set_position(24, int16_t((x0 + x1) / 2));
        show_cross();

        // A mouse button still held from the press that opened the drop-down
        // chooses nothing until it has been released once.
        bool armed = !(last_left && !from_key);
        int current = -1, chosen = -1;
        for (;;) {
            int16_t l = 0, r = 0;
            read(l, r);
            last_left = l;
            if (!l) armed = true;
            if (row == 16) break;
            const int sub = std::clamp(row / 16 - 1, 0, n - 1);
            if (sub != current) {
                hide_cross();
                if (current >= 0) label(i, current, false);
                label(i, sub, true);
                current = sub;
                show_cross();
            }
            if (l && armed && it.sub[current].enabled > 0) {
                chosen = it.sub[current].code;
                break;
            }
        }
        hide_cross();
        bar_area();
        row = 7;
        if (mouse) mouse_set_position(row, col);
        restore_rows(x0, x1, 16, int16_t(16 * n), under);
        return chosen;
    }
};

}  // namespace

uint8_t menu_bar(const menu_item* table, int16_t bar_colour, int16_t normal_colour, int16_t highlight_colour,
                 int16_t disabled_colour, int16_t x_min, int16_t x_max, int16_t y_min, int16_t y_max, int16_t exit_row,
                 int16_t exit_column, int16_t* row, int16_t* column, int16_t divisor, int16_t cross, int16_t wait)
{
    const int items = table ? count_items(table) : 0;
    bool fits = items > 0 && screen_width >= 8 && row && column;
    for (int i = 0; i < items && fits; ++i)
        fits = table[i].count >= 0 && table[i].count <= menu_max_subitems && 16 * (table[i].count + 1) <= screen_height;
    if (!fits) {
        mouse_divisor = uint16_t(divisor);
        return 27;
    }

    menu_run m;
    m.table = table;
    m.items = items;
    m.sw = int16_t(screen_width / 8);
    m.text_divisor = host.display_type && *host.display_type == 'S' ? 4 : 2;
    m.bar = bar_colour;
    m.normal = normal_colour;
    m.highlight = highlight_colour;
    m.disabled = disabled_colour;
    m.cross = cross == 1;
    m.mouse = mouse_present > 0;
    mouse_divisor = 1;

    // The keyboard's pointer starts at row 7 in the caller's column; the
    // mouse's at the caller's row and column.
    m.row = 7;
    m.col = *column;
    m.bar_area();
    if (m.mouse) mouse_set_position(*row, *column);

    std::vector<uint8_t> bar_save;
    m.save_rows(0, int16_t(screen_width - 1), 0, bar_rows, bar_save);
    fill_box(0, bar_colour, nullptr, 0, 0, int16_t(items * m.sw), bar_rows);
    for (int i = 0; i < items; ++i) m.title_normal(i);
    // Releases counted from here on end the menu; the bar is drawn first, so
    // a wait for input already shows it.
    int16_t count = 0, r0 = 0, c0 = 0;
    if (wait == 1 && m.mouse) mouse_release_info(0, &count, &r0, &c0);

    int current = -1;
    int code = 27;
    bool chosen = false;
    int16_t left = 0, right = 0;
    for (;;) {
        m.read(left, right);
        const int t = std::clamp(m.col / m.sw, 0, items - 1);
        if (t != current) {
            m.hide_cross();
            if (current >= 0) m.title_normal(current);
            m.title_highlight(t);
            current = t;
            code = table[t].code;
            m.show_cross();
        }
        const menu_item& it = table[t];
        if (left && it.enabled > 0 && it.count == 0) {
            chosen = true;
            break;
        }
        if ((left || m.row == bar_rows - 1) && it.count > 0) {
            const int sub = m.drop_down(t, left);
            if (sub >= 0) {
                code = sub;
                chosen = true;
                break;
            }
            continue;
        }
        if (right) break;
    }

    m.hide_cross();
    m.restore_rows(0, int16_t(screen_width - 1), 0, bar_rows, bar_save);
    // Until the button that ended the menu is up. Its state is what counts:
    // a release counted earlier in the run (the click that opened a
    // drop-down, a press on a disabled entry) must not end the wait while
    // the button is still held.
    if (wait == 1 && m.mouse && !m.from_key) {
        const int bit = chosen ? 1 : 2;
        while (mouse_buttons() & bit) {}
    }
    mouse_divisor = uint16_t(divisor);
    if (m.mouse) {
        mouse_set_x_range(x_min, x_max);
        mouse_set_y_range(y_min, y_max);
    }
    *row = m.row;
    *column = m.col;
    if (m.mouse) mouse_set_position(exit_row, exit_column);
    return uint8_t(chosen ? code : 27);
}
