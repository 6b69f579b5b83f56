/*
 * Draws vertical pop-up menus over the graphics screen and puts back what was under them. A menu
 * is first laid out, with smaller text until its saved background fits the buffer, then the
 * background is saved, the menu drawn and a choice awaited. Both menus share the drawing code and
 * the keyboard loop, but one keeps the background in a buffer of its own and the other in the
 * shared row buffer. The saved copy must stay untouched until the menu closes, since hiding the
 * menu for a moment restores from it as well.
 */
#include "imageview/label_tarnu.h"
#include "imageview/popup.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "imageview/display.h"
#include "imageview/palette.h"
#include "pc/vpc.h"
#include "screen/draw.h"
#include "screen/driver.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/text.h"

uint8_t row_buffer[row_buffer_size];

namespace {

constexpr int scan_up = 72;
constexpr int scan_down = 80;
constexpr int scan_alt_m = 50;

// The on-screen columns of a rectangle row, or false when none.
bool clip_columns(int16_t x, int16_t w, int16_t& x0, int16_t& x1)
{
    // Computed in 32 bits so that x + w cannot overflow. For x = -5 and w = 10 the columns are 0
    // to 4.
    int32_t a = std::max<int32_t>(x, 0);
    int32_t b = std::min<int32_t>(int32_t(x) + w - 1, screen_width - 1);
    if (a > b) return false;
    x0 = int16_t(a);
    x1 = int16_t(b);
    return true;
}

// The product is the byte count at one byte per pixel: 640 columns by 51 rows (32640) fit, 52 rows
// (33280) do not.
bool rect_fits(int16_t w, int16_t h) { return w >= 1 && h >= 1 && int32_t(w) * h <= row_buffer_size; }

}  // namespace

int16_t save_rect(int16_t x, int16_t y, int16_t w, int16_t h)
{
    if (!rect_fits(w, h)) return -1;
    int16_t x0, x1;
    // A rectangle wholly beside the screen counts as saved, though nothing is read.
    if (!clip_columns(x, w, x0, x1)) return 1;
    for (int32_t i = 0; i < h; ++i) {
        int32_t row = int32_t(y) + i;
        if (row < 0 || row >= screen_height) continue;
        // Clipped pixels keep their places in the buffer: with x = -5 row i starts at byte i * w +
        // 5. Restoring needs the same x and w, or the rows would shift.
        read_span(3, x0, x1, int16_t(row), row_buffer + i * w + (x0 - x));
    }
    return 1;
}

int16_t restore_rect(int16_t x, int16_t y, int16_t w, int16_t h)
{
    if (!rect_fits(w, h)) return -1;
    int16_t x0, x1;
    if (!clip_columns(x, w, x0, x1)) return 1;
    for (int32_t i = 0; i < h; ++i) {
        int32_t row = int32_t(y) + i;
        if (row < 0 || row >= screen_height) continue;
        write_span(3, x0, x1, int16_t(row), row_buffer + i * w + (x0 - x));
    }
    return 1;
}

menu_layout layout_menu(int16_t longest, int16_t n, int16_t x, int16_t y, int16_t d)
{
    menu_layout m;
    // Keeps the divisions below from dividing by zero.
    m.d = std::max<int16_t>(d, 1);
    m.item_h = int16_t(30 / m.d);
    // One character more than the longest text leaves a margin: 20 characters at divisor 2 give 21
    // * 15 / 2 = 157.
    m.item_w = int16_t((int32_t(longest) + 1) * 15 / m.d);
    // Only the column is adjusted; y is taken as given, so the caller must leave room below. On a
    // screen 640 wide a menu of width 157 starts at column 481 at the latest.
    m.x = int16_t(std::min<int32_t>(x, int32_t(screen_width) - (m.item_w + 1) - 1));
    m.y = y;
    m.n = n;
    return m;
}

namespace {

// A null text counts as an empty one, for measuring, drawing and key matching alike.
const char* item_text(const char* const* items, int k) { return items[k] ? items[k] : ""; }

int16_t longest_item(const char* const* items, int16_t n)
{
    size_t longest = 0;
    for (int k = 0; k < n; ++k) longest = std::max(longest, std::strlen(item_text(items, k)));
    // The limit keeps the item width within 16 bits even at divisor 1: 2001 * 15 = 30015.
    return int16_t(std::min<size_t>(longest, 2000));
}

// Drawing and the keyboard loop shared by both menus.
struct menu_run {
    menu_layout m;
    const char* const* items;
    int16_t background, text_colour, highlight, frame_colour;
    const uint16_t* font;
    int16_t selection = 0;

    void draw_items() const
    {
        for (int k = 0; k < m.n; ++k) {
            draw_box(0, m.x, int16_t(m.y + k * m.item_h), background, m.item_w, m.item_h);
            // k * hr is (30 * k) / d at divisors 2 and 3; at 4 it keeps the
            // text in its box instead of drifting below the menu.
            graph_text(text_colour, int16_t(m.x + 15 / m.d), int16_t(m.y + k * m.item_h + 5 / m.d), item_text(items, k),
                       m.d, font);
        }
    }
    void draw_frame() const { draw_box(0, m.x, m.y, frame_colour, m.item_w, int16_t(m.item_h * m.n)); }
    void mark(int16_t k, int16_t colour) const
    {
        draw_box(0, m.x, int16_t(m.y + k * m.item_h), colour, m.item_w, m.item_h);
    }
    void move_highlight(int16_t old_selection) const
    {
        // The order matters: clearing the old box also wipes the frame where they share an edge,
        // so the frame is redrawn next, and the new highlight goes on top.
        mark(old_selection, background);
        draw_frame();
        mark(selection, highlight);
    }
    void draw_all() const
    {
        draw_items();
        draw_frame();
        mark(selection, highlight);
    }

    // One key at a time until a choice; hide() and show() put the screen
    // back and draw the menu again for Alt-M.
    template <typename hide_fn, typename show_fn>
    int16_t keyboard(hide_fn hide, show_fn show)
    {
        for (;;) {
            const int16_t old_selection = selection;
            bool chosen = false;
            int key = ui_getch();
            // An extended key arrives as 0 followed by its scan code, so a second read is needed.
            if (key == 0) {
                int scan = ui_getch();
                if (scan == scan_up) {
                    selection = selection == 0 ? int16_t(m.n - 1) : int16_t(selection - 1);
                } else if (scan == scan_down) {
                    selection = selection >= m.n - 1 ? int16_t(0) : int16_t(selection + 1);
                } else if (scan == scan_alt_m) {
                    // The key that brings the menu back is swallowed, both halves of it when it is
                    // an extended one. show() need not draw the frame or the highlight, because
                    // move_highlight below does so after each key.
                    hide();
                    if (ui_getch() == 0) ui_getch();
                    show();
                }
            } else if (key == 27) {
                selection = int16_t(m.n - 1);
                chosen = true;
            } else if (key == 13) {
                chosen = true;
            } else {
                // The first match wins. An empty text never matches, since its first character is
                // 0 and key is not 0 here.
                for (int k = 0; k < m.n; ++k)
                    if (static_cast<unsigned char>(item_text(items, k)[0]) == key) {
                        selection = int16_t(k);
                        chosen = true;
                        break;
                    }
            }
            move_highlight(old_selection);
            if (chosen) return selection;
        }
    }
};

// Needs n of at least 1, otherwise the upper bound would lie below the lower one; both menus check
// this first.
int16_t clamp_selection(int16_t initial, int16_t n) { return std::clamp<int16_t>(initial, 0, int16_t(n - 1)); }

// Waits until the button is no longer reported down.
void wait_button_release(bool left_button)
{
    int16_t right = 0, left = 0, row = 0, column = 0;
    do {
        read_pointer(&right, &left, &row, &column);
    } while (left_button ? left : right);
}

}  // namespace

int16_t mouse_menu(const char* const* items, int16_t n, int16_t x, int16_t y, int16_t initial, int16_t background,
                   int16_t text_colour, int16_t highlight, const uint16_t* font)
{
    if (!items || n < 1) return -1;
    const int16_t longest = longest_item(items, n);
    if (longest == 0) return -1;
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(mouse_menu_buffer_size);
    } catch (const std::bad_alloc&) {
        tarnu_fatal(
            "malloc failed making buffer[30720]\n\n"
            "You do not have enough free memory to use this option.\n\n");
    }
    int16_t d = text_divisor;
    menu_layout m = layout_menu(longest, n, x, y, d);
    // For example 15 items of 20 characters need 158 * 226 = 35708 bytes at divisor 2, too many,
    // but 106 * 151 = 16006 at divisor 3.
    while (m.bytes() > mouse_menu_buffer_size) {
        if (++d > 4) tarnu_fatal("Could not fit menu into buffer for 'save_box()'\n");
        m = layout_menu(longest, n, x, y, d);
    }
    const int16_t rect_w = int16_t(m.item_w + 1), rect_h = int16_t(m.item_h * n + 1);
    menu_run run{m, items, background, text_colour, highlight, text_colour, font, clamp_selection(initial, n)};

    save_box(0, background, buffer.data(), m.x, m.y, rect_w, rect_h);
    run.draw_all();

    int16_t choice;
    if (mouse_present > 0) {
        mouse_divisor = 1;
        mouse_set_x_range(m.x, int16_t(m.x + m.item_w));
        mouse_set_y_range(m.y, int16_t(m.y + m.item_h * n - 1));
        int16_t count = 0, r0 = 0, c0 = 0;
        mouse_release_info(0, &count, &r0, &c0);
        mouse_release_info(1, &count, &r0, &c0);
        int16_t right = 0, left = 0;
        int16_t row = int16_t(m.y + run.selection * m.item_h), column = m.x;
        const int16_t top = m.y, bottom = int16_t(m.y + m.item_h * n - 1);
        for (;;) {
            int32_t key = read_pointer(&right, &left, &row, &column);
            // The pointer row is the selection here, so an arrow key moves the pointer by one item
            // height. It stops at the ends, where the keyboard loop wraps round.
            if (key == scan_up * 256 || key == scan_down * 256) {
                row = int16_t(row + (key == scan_up * 256 ? -m.item_h : m.item_h));
                row = std::clamp(row, top, bottom);
                mouse_set_position(row, column);
            }
            const int16_t old_selection = run.selection;
            // With the menu at row 100 and items 15 high, row 131 gives 31 / 15 = item 2.
            run.selection = clamp_selection(int16_t((row - m.y) / m.item_h), n);
            if (run.selection != old_selection) run.move_highlight(old_selection);
            if (left) {
                // A press that comes with key 13 is Enter, so there is no button to wait for.
                // Otherwise a button still held would reach whatever reads the pointer next.
                if (key != 13) wait_button_release(true);
                choice = run.selection;
                break;
            }
            if (right) {
                if (key != 27) wait_button_release(false);
                choice = int16_t(n - 1);
                break;
            }
        }
        mouse_divisor = 4;
        mouse_set_x_range(0, int16_t(screen_width - 1));
        mouse_set_y_range(0, int16_t(screen_height - 1));
    } else {
        choice = run.keyboard([&] { restore_box(0, 0, buffer.data(), m.x, m.y, rect_w, rect_h); },
                              [&] {
                                  fill_box(0, background, nullptr, m.x, m.y, rect_w, rect_h);
                                  run.draw_items();
                              });
    }
    restore_box(0, 0, buffer.data(), m.x, m.y, rect_w, rect_h);
    return choice;
}

int16_t key_menu(const char* const* items, int16_t n, int16_t x, int16_t y, int16_t initial, int16_t background,
                 int16_t text_colour, int16_t highlight, const uint16_t* font)
{
    if (!items || n < 1) return -1;
    const int16_t longest = longest_item(items, n);
    if (longest == 0) return -1;
    int16_t d = text_divisor;
    menu_layout m = layout_menu(longest, n, x, y, d);
    // The saved screen must fit the row buffer: smaller text, else no menu.
    while (m.bytes() > row_buffer_size) {
        if (++d > 4) return -1;
        m = layout_menu(longest, n, x, y, d);
    }
    const int16_t rect_w = int16_t(m.item_w + 1), rect_h = int16_t(m.item_h * n + 1);
    // The frame is mid grey here, while mouse_menu draws it in the text colour.
    menu_run run{m, items, background, text_colour, highlight, ui_colours.mid_grey, font, clamp_selection(initial, n)};
    // The result can be ignored, because the loop above has already held this same size to the
    // buffer. Nothing may write row_buffer until the last restore_rect.
    save_rect(m.x, m.y, rect_w, rect_h);
    fill_box(0, background, nullptr, m.x, m.y, rect_w, rect_h);
    run.draw_all();
    int16_t choice = run.keyboard([&] { restore_rect(m.x, m.y, rect_w, rect_h); },
                                  [&] {
                                      fill_box(0, background, nullptr, m.x, m.y, rect_w, rect_h);
                                      run.draw_items();
                                  });
    restore_rect(m.x, m.y, rect_w, rect_h);
    return choice;
}
