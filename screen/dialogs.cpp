// Graphics dialogs and the save-under file of the pop-up menus.
#include "screen/dialogs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "pc/vpc.h"
#include "screen/chooser.h"
#include "screen/draw.h"
#include "screen/driver.h"
#include "screen/host_profile.h"
#include "screen/text.h"
#include "pc/binio.h"

namespace {

constexpr int cell_w = 7, cell_h = 15;
constexpr int scan_alt_f = 0x21, scan_alt_m = 0x32, scan_up = 0x48, scan_down = 0x50;
// Added to scan codes so that they cannot be mistaken for characters: Up is 0x48, which is also
// 'H', and arrives as 328.
constexpr int extended = 256;
// The chooser's path before it is copied into the caller's text.
constexpr size_t chooser_path_size = 256;

int read_key()
{
    const int c = vpc::getch();
    return c == 0 ? extended + vpc::getch() : c;
}

// Colours outside 0..255 are replaced by 191.
int16_t fix_colour(int16_t colour) { return colour < 0 || colour > 255 ? int16_t(191) : colour; }

// Back to the 640 x 480 256-colour mode after the chooser, with the host's
// palette; false when the mode cannot be set.
bool back_to_graphics()
{
    if (set_video_mode(480, &program_mode_report) < 0) {
        vpc::con_printf("The 640 x 480 256-colour mode cannot be set.\n");
        return false;
    }
    if (host.set_palette) host.set_palette('G');
    return true;
}

// text goes in as the pattern and comes out as the chosen path. Without a choice it keeps the
// pattern and the result is 0; when graphics mode cannot be restored it is emptied and the result
// is -1.
int16_t alt_f(char* text, size_t text_size)
{
    // The chooser draws on the text screen, so graphics mode is left first and the picture has to
    // be drawn again by the caller.
    set_video_mode(3, &program_mode_report);
    char path[chooser_path_size];
    // A buffer of its own keeps the pattern in text intact until the path is known to fit.
    int16_t index = choose_file(text, path, sizeof path);
    if (index >= 0 && std::strlen(path) >= text_size) {
        vpc::con_printf("The name %s is too long for the entry.\n", path);
        index = -1;
    }
    if (index >= 0) {
        std::strcpy(text, path);
    } else {
        vpc::con_printf("No file chosen.  HIT ANY KEY TO CONTINUE!\n\n");
        read_key();
        index = 0;
    }
    if (!back_to_graphics()) {
        text[0] = 0;
        return -1;
    }
    return index;
}

// ---- the pop-up menus

// The stream of image1.sav, created when first needed.
std::FILE* popup_stream()
{
    // There is one stream, and save_box_file writes it from the start, so a second menu opened
    // over a first would replace the first one's saved picture.
    if (!save_file_1) reset_graph_files();
    return save_file_1;
}

using binio::read_int16;
using binio::write_int16;

// One run of a pop-up menu: its texts, box and colours.
struct popup {
    // Rows are 15 pixels apart and neighbours share a border line, so the box is 15 * n + 1 high:
    // 46 pixels for three rows.
    std::vector<std::string> texts;
    int16_t x, y, m;  // m: width in pixels less one
    int16_t background, text_colour, highlight;
    const uint16_t* font;
    int16_t current;

    int16_t n() const { return int16_t(texts.size()); }
    void row_frame(int16_t i, int16_t colour) const { draw_box(0, x, int16_t(y + 15 * i), colour, m, 15); }
    void menu_frame(int16_t colour) const { draw_box(0, x, y, colour, m, int16_t(15 * n())); }
    void draw_text(int16_t i) const
    {
        graph_text(text_colour, int16_t(x + 7), int16_t(y + 15 * i + 2), texts[size_t(i)].c_str(), 2, font);
    }
    void draw() const
    {
        // Background, texts, outline, highlight, in that order: the highlighted row's frame shares
        // pixels with the outline and has to be drawn last.
        fill_box(0, background, nullptr, x, y, int16_t(m + 1), int16_t(15 * n() + 1));
        for (int16_t i = 0; i < n(); ++i) draw_text(i);
        menu_frame(text_colour);
        row_frame(current, highlight);
    }
    void redraw_row(int16_t i) const
    {
        // Covers the inside of the row only, 14 pixels high between two border lines, so the
        // frames survive.
        fill_box(0, background, nullptr, int16_t(x + 1), int16_t(y + 15 * i + 1), int16_t(m - 1), 14);
        draw_text(i);
    }
    void move_to(int16_t next)
    {
        // Erasing the old row's frame also erases the parts of the menu's outline it lies on, so
        // the outline is redrawn before the new row is highlighted.
        row_frame(current, background);
        menu_frame(text_colour);
        current = next;
        row_frame(current, highlight);
    }
    int16_t w() const { return int16_t(m + 1); }
    int16_t h() const { return int16_t(15 * n() + 1); }
};

// Sets up the box; false when it does not fit the screen or cannot be saved.
bool open_popup(popup& p, int16_t x, int16_t y, int16_t start)
{
    size_t longest = 0;
    for (const std::string& t : p.texts) longest = std::max(longest, t.size());
    // A menu whose texts are all empty is refused as well.
    if (longest == 0 || p.texts.empty()) return false;
    // Seven and a half pixels a character and as much again for margin: 10 characters give (150 +
    // 15) / 2 = 82, a box 83 pixels wide.
    const int32_t m = int32_t((longest * 15 + 15) / 2);
    int32_t left = x;
    // A box too far right is moved left. With a screen width of 640, x = 600 and m = 82 give 638 -
    // 82 = 556. A box too low is not moved but refused below.
    if (left + m >= screen_width - 1) left = screen_width - 2 - m;
    if (left < 0 || y < 0 || int32_t(y) + 15 * int32_t(p.texts.size()) + 1 > screen_height || m + 1 > popup_buffer_size)
        return false;
    p.x = int16_t(left);
    p.y = y;
    p.m = int16_t(m);
    // A start row outside the menu becomes the nearest valid one.
    p.current = int16_t(std::clamp<int>(start, 0, p.n() - 1));
    std::FILE* f = popup_stream();
    // The picture must be saved before the menu is drawn over it; when that fails, nothing has
    // been drawn.
    if (!f || save_box_file(p.x, p.y, p.w(), p.h(), f) < 0) return false;
    p.draw();
    return true;
}

void close_popup(const popup& p)
{
    p.menu_frame(p.background);
    p.row_frame(p.current, p.text_colour);
    // open_popup has made sure of the stream, so it is used directly here.
    restore_box_file(p.x, p.y, p.w(), p.h(), save_file_1);
}

// Up, Down and Alt-M; true when the key was one of them.
bool common_key(popup& p, int k)
{
    // Up from the first row goes to the last, and Down from the last to the first.
    if (k == extended + scan_up) {
        p.move_to(p.current == 0 ? int16_t(p.n() - 1) : int16_t(p.current - 1));
    } else if (k == extended + scan_down) {
        p.move_to(p.current == p.n() - 1 ? int16_t(0) : int16_t(p.current + 1));
    } else if (k == extended + scan_alt_m) {
        // Shows the picture under the menu until a key is pressed. Restoring leaves the saved copy
        // in place, so close_popup can use it again.
        restore_box_file(p.x, p.y, p.w(), p.h(), save_file_1);
        read_key();
        p.draw();
    } else {
        return false;
    }
    return true;
}

// The last row whose text begins with the key, or -1.
int16_t row_of_key(const popup& p, int k)
{
    // The search runs on after a match, so with "Save" and "Stop" the key 'S' finds "Stop". Case
    // counts.
    int16_t found = -1;
    for (int16_t i = 0; i < p.n(); ++i)
        if (!p.texts[size_t(i)].empty() && uint8_t(p.texts[size_t(i)][0]) == k) found = i;
    return found;
}

}  // namespace

int16_t graph_input(char* text, size_t text_size, uint8_t* save, const char* prompt1, const char* prompt2, int16_t x,
                    int16_t y, int16_t w, int16_t h, int16_t save_flag, int16_t restore_flag, const uint16_t* font,
                    int16_t colour)
{
    if (!text || text_size == 0) return 0;
    // What the caller had in text is discarded; it is not offered for editing.
    text[0] = 0;
    colour = fix_colour(colour);
    // Has to come before the prompts, or they would be part of the picture put back later.
    if (save_flag == 1 && save) save_box(0, 0, save, x, y, w, h);
    const auto put_back = [&] {
        if (restore_flag == 1 && save) restore_box(0, 0, save, x, y, w, h);
    };
    if (prompt1) graph_text(colour, int16_t(x + 2), int16_t(y + 1), prompt1, 2, font);
    if (prompt2) graph_text(colour, int16_t(x + 2), int16_t(y + 16), prompt2, 2, font);

    // Limited by the buffer, less its NUL, and by the box: text_size 20 and w 200 give min(19, 200
    // / 7 = 28) = 19 characters.
    const size_t capacity = std::min(text_size - 1, size_t(std::max<int>(w, 0) / cell_w));
    size_t n = 0;
    // The cell at the cursor, cut to the box so that nothing outside what
    // was saved is touched.
    const auto clear_cell = [&] {
        // The entry line starts 31 pixels down, below the two prompts at 1 and 16.
        const int32_t left = int32_t(x) + cell_w * int32_t(n), top = int32_t(y) + 31;
        const int32_t cw = std::min<int32_t>(cell_w, int32_t(x) + w - left);
        const int32_t ch = std::min<int32_t>(cell_h, int32_t(y) + h - top);
        if (cw > 0 && ch > 0) fill_box(0, 0, nullptr, int16_t(left), int16_t(top), int16_t(cw), int16_t(ch));
    };
    const auto type = [&](char c) {
        // A full entry ignores further characters.
        if (n >= capacity) return;
        text[n] = c;
        const char one[2] = {c, 0};
        graph_text(colour, int16_t(x + cell_w * int(n)), int16_t(y + 32), one, 2, font);
        ++n;
    };
    for (;;) {
        const int k = read_key();
        // Wiped before the key is acted on, so that a typed character is drawn on a blank cell.
        clear_cell();
        // Esc gives 0 and an empty text, the same as Enter on an empty entry.
        if (k == 27) {
            text[0] = 0;
            put_back();
            return 0;
        }
        if (k == extended + scan_alt_f) {
            // Ends what was typed so far, since alt_f uses it as the chooser's pattern. The box is
            // not put back, because the screen has changed modes by then.
            text[n] = 0;
            return alt_f(text, text_size);
        }
        // Other extended keys, the arrows among them, enter a blank.
        if (k >= extended) {
            type(' ');
        } else if (k >= 32 && k <= 125) {
            type(char(k));
        } else if (k == 8) {
            if (n > 0) {
                // Steps back first, so that clear_cell wipes the character being removed. Its byte
                // in text is overwritten by the next one or by the final NUL.
                --n;
                clear_cell();
            }
        } else if (k == 13) {
            text[n] = 0;
            put_back();
            return int16_t(n);
        }
    }
}

int16_t graph_message(uint8_t* save, const char* line1, const char* line2, int16_t x, int16_t y, int16_t w, int16_t h,
                      int16_t save_flag, int16_t restore_flag, const uint16_t* font, int16_t colour)
{
    colour = fix_colour(colour);
    if (save_flag == 1 && save) save_box(0, 0, save, x, y, w, h);
    if (line1) graph_text(colour, int16_t(x + 1), int16_t(y + 1), line1, 2, font);
    if (line2) graph_text(colour, int16_t(x + 1), int16_t(y + 16), line2, 2, font);
    int key = vpc::getch();
    // Takes the scan code of an extended key out of the queue; the result is 0 for such a key.
    if (key == 0) vpc::getch();
    if (restore_flag == 1 && save) restore_box(0, 0, save, x, y, w, h);
    return int16_t(key);
}

int16_t popup_menu(const char* const* texts, int16_t n, int16_t x, int16_t y, int16_t start, int16_t background,
                   int16_t text_colour, int16_t highlight, const uint16_t* font)
{
    if (!texts || n <= 0) return -1;
    // The box and the current row are zero until open_popup sets them.
    popup p{{}, 0, 0, 0, background, text_colour, highlight, font, 0};
    // A null text becomes an empty row, which the arrows can reach but no typed character can.
    for (int16_t i = 0; i < n; ++i) p.texts.emplace_back(texts[i] ? texts[i] : "");
    if (!open_popup(p, x, y, start)) return -1;
    for (;;) {
        const int k = read_key();
        if (common_key(p, k)) continue;
        if (k == 13) break;
        // A typed character that begins a row chooses it at once, without Enter. Other keys, Esc
        // included, are ignored, so an opened menu ends with a row.
        if (k < extended) {
            const int16_t row = row_of_key(p, k);
            if (row >= 0) {
                p.move_to(row);
                break;
            }
        }
    }
    close_popup(p);
    return p.current;
}

int16_t popup_check_menu(const char (*rows)[2][check_text_size], int16_t* states, int16_t n, int16_t x, int16_t y,
                         int16_t start, int16_t background, int16_t text_colour, int16_t highlight,
                         const uint16_t* font)
{
    if (!rows || !states || n < 3) return -1;
    // The last three rows are commands. With n = 8, rows 0 to 4 are options, row 5 turns them all
    // on, row 6 all off, and row 7 finishes.
    const int16_t options = int16_t(n - 3);
    const auto text_of = [&](int16_t i) {
        const int which = i < options && states[i] != 0 ? 1 : 0;
        // strnlen lets a text fill its check_text_size bytes without a NUL.
        return std::string(rows[i][which], strnlen(rows[i][which], check_text_size));
    };
    popup p{{}, 0, 0, 0, background, text_colour, highlight, font, 0};
    size_t longest = 0;
    for (int16_t i = 0; i < n; ++i) {
        p.texts.push_back(text_of(i));
        for (int t = 0; t < 2; ++t) longest = std::max(longest, strnlen(rows[i][t], check_text_size));
    }
    // The box is as wide as the longest of either text, so a toggle fits.
    std::string widest(longest, ' ');
    // open_popup measures p.texts, so a run of blanks of the greatest length stands in for the
    // first row during the call. It is drawn that way too, hence the redraw of row 0 afterwards.
    std::swap(p.texts[0], widest);
    const bool fits = open_popup(p, x, y, start);
    std::swap(p.texts[0], widest);
    if (!fits) return -1;
    p.redraw_row(0);
    p.row_frame(p.current, highlight);
    for (;;) {
        const int k = read_key();
        if (common_key(p, k)) continue;
        if (k == 13) {
            // Enter closes the menu on the last row alone; elsewhere it changes states and stays.
            if (p.current == n - 1) break;
            if (p.current < options) {
                // The caller's array is changed immediately, so there is no way to leave the menu
                // with the old states.
                states[p.current] = states[p.current] ? 0 : 1;
            } else {
                for (int16_t i = 0; i < options; ++i) states[i] = p.current == n - 3 ? 1 : 0;
            }
            for (int16_t i = 0; i < options; ++i) {
                p.texts[size_t(i)] = text_of(i);
                p.redraw_row(i);
            }
            // Frames come after the rows, with the highlight over the outline.
            p.menu_frame(text_colour);
            p.row_frame(p.current, highlight);
            continue;
        }
        if (k < extended) {
            int16_t found = -1;
            // Compares with the first character of the unchecked text; the last match wins. The
            // row is returned without its state being toggled.
            for (int16_t i = 0; i < n; ++i)
                if (rows[i][0][0] && uint8_t(rows[i][0][0]) == k) found = i;
            if (found >= 0) {
                p.move_to(found);
                break;
            }
        }
    }
    close_popup(p);
    return p.current;
}

int16_t save_box_file(int16_t x, int16_t y, int16_t w, int16_t h, std::FILE* stream)
{
    // The box must lie wholly on the screen; it is not cut to fit.
    if (!stream || w <= 0 || h <= 0 || w > popup_buffer_size || x < 0 || y < 0 || x + w > screen_width ||
        y + h > screen_height)
        return -1;
    std::rewind(stream);
    // Height, then width, then h rows of w bytes: restore_box_file reads them back in this order.
    if (!write_int16(stream, h) || !write_int16(stream, w)) return -1;
    std::vector<uint8_t> row(static_cast<size_t>(w));
    for (int16_t j = 0; j < h; ++j) {
        read_span(0, x, int16_t(x + w - 1), int16_t(y + j), row.data());
        if (std::fwrite(row.data(), 1, row.size(), stream) != row.size()) return -1;
    }
    // Buffered writes may fail only at the flush, so success is not reported before it.
    return std::fflush(stream) == 0 ? 1 : -1;
}

// The size is taken from the stream, not from the two unnamed parameters; x and y may differ from
// the saved position.
int16_t restore_box_file(int16_t x, int16_t y, int16_t, int16_t, std::FILE* stream)
{
    if (!stream) return -1;
    std::rewind(stream);
    int16_t h = 0, w = 0;
    if (!read_int16(stream, h) || !read_int16(stream, w)) return -1;
    // Checked before the width sizes the row buffer and the height controls the loop.
    if (h <= 0 || w <= 0 || w > popup_buffer_size || w > screen_width || h > screen_height) return -1;
    int32_t left = x, top = y;
    // Moves the box back onto the screen: with a screen width of 640, x = 600 and w = 100 give
    // 540.
    if (left + w > screen_width) left = screen_width - w;
    if (top + h > screen_height) top = screen_height - h;
    if (left < 0 || top < 0) return -1;
    std::vector<uint8_t> row(static_cast<size_t>(w));
    for (int16_t j = 0; j < h; ++j) {
        // If the stream ends early, rows already drawn remain on the screen.
        if (std::fread(row.data(), 1, row.size(), stream) != row.size()) return -1;
        gfx_put_line_buffer(int16_t(top + j), int16_t(left), int16_t(top + j), int16_t(left + w - 1), row.data());
    }
    return h;
}

// ---------------------------------------------------------------- console file names

namespace {

// Reads one word into name; false at the end of input. A word too long for
// the buffer is refused and another asked for.
bool read_name(char* name, size_t name_size)
{
    for (;;) {
        std::string word;
        if (!vpc::con_read_word(word)) return false;
        // Strictly less, because the NUL is copied with the word.
        if (word.size() < name_size) {
            std::memcpy(name, word.c_str(), word.size() + 1);
            return true;
        }
        vpc::con_printf("The name is longer than %d characters.  Please try again.\n", int(name_size - 1));
    }
}

void explain_open_error(int error)
{
    switch (error) {
    case EACCES:
    case EISDIR:
    case EPERM:
        vpc::con_printf("Given path name is a directory; or an attempt was\n");
        vpc::con_printf("made to open a read-only file for writing; or a shar-\n ");
        vpc::con_printf("ing violation occured (the file's sharing mode does\n ");
        vpc::con_printf("not allow the specific operations; MS-DOS Version 3.0\n");
        vpc::con_printf("or later only.\n ");
        break;
    case EEXIST:
        vpc::con_printf("the O_CREAT and O_EXCL flags are specified \n");
        vpc::con_printf("but the named file already exists.\n ");
        break;
    case EMFILE:
    case ENFILE:
        vpc::con_printf("No more file handles available (too many open\n ");
        vpc::con_printf("files)\n ");
        break;
    case ENOENT:
    case ENOTDIR: vpc::con_printf("File or path name not found. \n"); break;
    // Other errors get no explanation here; open_named_file still prints its own message.
    default: break;
    }
}

}  // namespace

std::FILE* create_named_file(char* name, size_t name_size)
{
    if (!name || name_size == 0) return nullptr;
    name[0] = 0;
    if (!read_name(name, name_size)) return nullptr;
    // Mode "w+b" empties an existing file of that name. There is one attempt, where
    // open_named_file asks again; the caller closes the stream.
    std::FILE* f = vpc::dos_fopen(name, "w+b");
    if (!f) vpc::con_printf("%s cannot be created.\n", name);
    return f;
}

std::FILE* open_named_file(char* name, size_t name_size)
{
    if (!name || name_size == 0) return nullptr;
    name[0] = 0;
    for (;;) {
        if (!read_name(name, name_size)) return nullptr;
        // Cleared so that a failure that sets no errno is not explained by an older error.
        errno = 0;
        if (std::FILE* f = vpc::dos_fopen(name, "rb")) return f;
        // Takes errno before the printing below can change it.
        explain_open_error(errno);
        vpc::con_printf("%s is not a valid file name.  Please try again.\n\n", name);
        vpc::con_printf("\n%s\n", "Give name of input file.");
    }
}
