// List pickers.
#include "screen/pickers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "pc/vpc.h"
#include "screen/chooser.h"
#include "screen/mouse.h"
#include "screen/textscreen.h"

// The rows a picker shows unless its options supply others. An entry number is an index into this
// table.
char list_lines[list_capacity][list_width];

namespace {

// Keys as one number: an ordinary character is its code, an extended key
// 256 + its scan code, so no letter is taken for an extended key.
constexpr int extended = 256;
constexpr int key_enter = 13, key_esc = 27, key_backspace = 8;
// Up is 328, while 'H', whose code is also 0x48, stays 72.
constexpr int key_up = extended + 0x48, key_down = extended + 0x50;
constexpr int key_pgup = extended + 0x49, key_pgdn = extended + 0x51;
constexpr int key_home = extended + 0x47, key_end = extended + 0x4F;
constexpr int key_ins = extended + 0x52, key_del = extended + 0x53;

int read_key()
{
    const int c = vpc::getch();
    // Both halves of an extended key are taken in one call, or the next read would see the scan
    // code as a typed character.
    return c == 0 ? extended + vpc::getch() : c;
}

// The bound of the type-ahead text: a row's length.
constexpr size_t typed_capacity = list_width - 1;

// The state of a running picker.
struct picker {
    // The frame covers columns x to x + width - 1 and rows y to bottom; the list lies one cell
    // inside it.
    int16_t x, y, width;
    int16_t count;
    // Kept no larger than count, so a full window of entries exists and no row is drawn past the
    // end of the list.
    int16_t rows;     // list rows in the frame
    int16_t bottom;   // the frame's bottom row B
    // Stays within 0 to count - rows. Code that moves it must also leave current between first and
    // last(), or the highlight falls outside the window.
    int16_t first;    // first entry shown
    int16_t current;  // the current entry
    int16_t list_attr, highlight_attr, frame_attr;
    const char* const* source = nullptr;  // the caller's rows; null: list_lines

    const char* text(int16_t entry) const
    {
        if (!source) return list_lines[entry];
        // A null row in the caller's table is shown as an empty line and compares as empty text.
        return source[entry] ? source[entry] : "";
    }
    int16_t last() const { return int16_t(first + rows - 1); }
    int16_t inner_left() const { return int16_t(x + 1); }
    int16_t inner_right() const { return int16_t(x + width - 2); }
    int16_t inner_top() const { return int16_t(y + 1); }
    int16_t inner_bottom() const { return int16_t(y + rows); }

    void draw_row(int16_t entry, int16_t attr) const
    {
        // Entries outside the window are passed over, so first must be up to date before a newly
        // revealed entry is drawn.
        if (entry < first || entry > last()) return;
        text_put_string(inner_left(), int16_t(y + 1 + entry - first), int16_t(width - 2), attr, text(entry));
    }
    void draw_all() const
    {
        for (int16_t e = first; e <= last(); ++e) draw_row(e, e == current ? highlight_attr : list_attr);
    }
    void redraw() const
    {
        // Clearing first removes what longer rows left behind.
        text_clear_window(inner_left(), inner_right(), inner_top(), inner_bottom(), list_attr);
        draw_all();
    }
    // The window with its first row at current - rows / 2, inside the list.
    void centre() { first = int16_t(std::clamp<int>(current - rows / 2, 0, count - rows)); }
};

// False when the arguments leave no list to show; else sets the geometry.
bool set_up(picker& p, int16_t x, int16_t y, int16_t width, int16_t height, int16_t count, int16_t start, char* out)
{
    // Done before the checks, so both refused arguments and a later cancel leave the caller an
    // empty string.
    if (out) out[0] = 0;
    // The frame takes two rows and two columns, so 3 is the least size with a cell left for the
    // list.
    if (count <= 0 || count > list_capacity || height < 3 || width < 3) return false;
    p.x = x;
    p.y = y;
    p.width = width;
    p.count = count;
    // A short list shrinks the frame: height 12 with 4 entries gives 4 rows and a bottom at y + 5.
    p.rows = int16_t(std::min<int>(height - 2, count));
    p.bottom = int16_t(y + p.rows + 1);
    // A start kept from a longer list is pulled back to the last entry.
    p.current = int16_t(std::clamp<int>(start, 0, count - 1));
    // Uses count, rows and current, so it must come after them. With 20 entries, 10 rows and
    // current 17 the middle rule gives 12, and the limit makes first 10.
    p.centre();
    return true;
}

// Wipes from the row above the frame down to the help row, then hands over the result. On a cancel
// out is not touched; otherwise it must have room for list_width bytes.
int16_t finish(const picker& p, int16_t chosen, int16_t exit_attr, char* out)
{
    text_clear_window(p.x, int16_t(p.x + p.width - 1), int16_t(p.y - 1), int16_t(p.bottom + 2), exit_attr);
    if (chosen < 0) return -1;
    if (!out) return chosen;
    if (p.source) {
        std::snprintf(out, list_width, "%s", p.text(chosen));
    } else {
        std::memcpy(out, list_lines[chosen], list_width);
        // The copy takes the full row width, so a row without a terminator is cut here at its last
        // character.
        out[list_width - 1] = 0;
    }
    return chosen;
}

// Compares the first n characters of a row with the typed text, ignoring
// case: below 0 when the row sorts before it, 0 when equal, above 0 after.
int compare_prefix(const char* row, const char* typed, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        // The casts keep codes above 127 from reaching toupper as negative numbers, which it does
        // not accept.
        const int a = std::toupper(uint8_t(row[i])), b = std::toupper(uint8_t(typed[i]));
        if (a != b) return a - b;
        // Both texts ended together. When the row alone ends first, its 0 makes the difference
        // negative, so it sorts before the typed text.
        if (!a) return 0;
    }
    return 0;
}

// How the type-ahead of a keyboard picker draws and what starts it.
struct typing_style {
    int16_t clear_attr;  // the typing row while typing
    int16_t text_attr;   // the typed text
    int16_t end_attr;    // the typing row when typing ends
};

// go_on returns to the key loop with the found entry current, accept chooses that entry at once,
// and cancel leaves the picker without a choice.
enum class typing_end { go_on, accept, cancel };

// Walks forward from the current entry, so the list must be sorted without regard to case. Without
// a match it stops at the last row that sorts before the text: for ALPHA, BETA, GAMMA and a typed
// "c" that is BETA.
void search(picker& p, const char* typed)
{
    const size_t n = std::strlen(typed);
    for (int16_t i = p.current; i < p.count; ++i) {
        const int c = compare_prefix(p.text(i), typed, n);
        if (c == 0) {
            p.current = i;
            break;
        }
        if (c > 0) break;
        p.current = i;
    }
    p.centre();
    p.redraw();
}

typing_end type_ahead(picker& p, int first_key, const typing_style& style)
{
    char typed[typed_capacity + 1] = {char(first_key), 0};
    // The typed text has the row between the frame and the help line.
    const int16_t row = int16_t(p.bottom + 1);
    const auto show = [&] {
        text_clear_window(p.x, int16_t(p.x + p.width - 1), row, row, style.clear_attr);
        text_put_string(p.x, row, p.width, style.text_attr, typed);
    };
    // The search moves only forward, so a new text has to start from the top to find earlier
    // entries.
    p.current = 0;
    show();
    search(p, typed);
    typing_end result = typing_end::go_on;
    for (;;) {
        const int k = read_key();
        size_t n = std::strlen(typed);
        if (k >= 32 && k <= 126) {
            // When the text is full, further characters are dropped, but typing stays active.
            if (n < typed_capacity) {
                typed[n] = char(k);
                typed[n + 1] = 0;
            }
            show();
            search(p, typed);
        } else if (k == key_backspace) {
            if (n > 0) typed[n - 1] = 0;
            // A shorter text can match an earlier row, so the search starts over. When nothing is
            // left, the first entry becomes current and typing goes on.
            p.current = 0;
            show();
            if (typed[0])
                search(p, typed);
            else {
                p.centre();
                p.redraw();
            }
        } else if (k == key_esc) {
            result = typing_end::cancel;
            break;
        } else if (k == key_del) {
            // Del chooses from within typing, whereas Enter below only ends it; a second Enter,
            // read by key_loop, then makes the choice.
            result = typing_end::accept;
            break;
        } else if (k == key_enter || k >= extended) {
            // An extended key is used up by ending the typing: an arrow pressed here does not also
            // move the highlight.
            break;
        }
    }
    text_clear_window(p.x, int16_t(p.x + p.width - 1), row, row, style.end_attr);
    return result;
}

// The keyboard loop shared by both keyboard pickers; returns the chosen
// entry or -1.
int16_t key_loop(picker& p, bool (*starts_typing)(int), const typing_style& style)
{
    for (;;) {
        const int k = read_key();
        const int16_t old = p.current;
        switch (k) {
        case key_down:
        case key_up: {
            const int16_t next = int16_t(p.current + (k == key_down ? 1 : -1));
            // At either end of the list the key does nothing, and the highlight stays as drawn.
            if (next < 0 || next >= p.count) break;
            // The old row loses its highlight before any scrolling, since the scroll moves it to
            // another screen row.
            p.draw_row(old, p.list_attr);
            p.current = next;
            if (next > p.last()) {
                text_scroll_up(1, p.inner_left(), p.inner_right(), p.inner_top(), p.inner_bottom(), p.list_attr);
                // Moved before the draw below, because draw_row uses first both to accept the new
                // entry and to find its screen row.
                ++p.first;
            } else if (next < p.first) {
                text_scroll_down(1, p.inner_left(), p.inner_right(), p.inner_top(), p.inner_bottom(), p.list_attr);
                --p.first;
            }
            p.draw_row(p.current, p.highlight_attr);
            break;
        }
        case key_pgup:
            p.draw_row(old, p.list_attr);
            // The first press goes to the top of the window; a press made there turns a page. From
            // first 3 with 10 rows the page stops at 0.
            if (p.first != 0 && p.current == p.first) {
                p.first = int16_t(std::max(0, p.first - p.rows));
                p.current = p.first;
                p.redraw();
            } else {
                p.current = p.first;
            }
            p.draw_row(p.current, p.highlight_attr);
            break;
        case key_pgdn:
            p.draw_row(old, p.list_attr);
            // The mirror of page up. With 25 entries, 10 rows and first 10, a press on entry 19
            // gives first 15 and current 24.
            if (p.last() != p.count - 1 && p.current == p.last()) {
                p.first = int16_t(std::min(p.count - p.rows, p.first + p.rows));
                p.current = p.last();
                p.redraw();
            } else {
                p.current = p.last();
            }
            // Needed for a move inside the window, where no redraw has set the highlight.
            p.draw_row(p.current, p.highlight_attr);
            break;
        case key_home:
            p.draw_row(old, p.list_attr);
            p.current = 0;
            // The window is redrawn only if it has to move; otherwise two row draws do the job.
            if (p.first != 0) {
                p.first = 0;
                p.redraw();
            }
            p.draw_row(p.current, p.highlight_attr);
            break;
        case key_end:
            p.draw_row(old, p.list_attr);
            p.current = int16_t(p.count - 1);
            if (p.last() != p.count - 1) {
                p.first = int16_t(p.count - p.rows);
                p.redraw();
            }
            p.draw_row(p.current, p.highlight_attr);
            break;
        case key_enter:
        case key_ins:
        case key_del: return p.current;
        case key_esc: return -1;
        default:
            // The range check limits starts_typing to character codes, as the isalnum and isalpha
            // behind it require. After go_on the loop simply continues from the entry found.
            if (k >= 0 && k < extended && starts_typing(k)) {
                const typing_end e = type_ahead(p, k, style);
                if (e == typing_end::accept) return p.current;
                if (e == typing_end::cancel) return -1;
            }
            break;
        }
    }
}

bool letter_digit_or_dash(int k) { return std::isalnum(k) || k == '_' || k == '-'; }
bool letter(int k) { return std::isalpha(k) != 0; }

constexpr int16_t cleared_attr = 3;

}  // namespace

int16_t pick_list(int16_t x, int16_t y, int16_t width, int16_t height, const char* lines, int16_t count, char* out)
{
    if (mouse_present != 0) return pick_list_mouse(x, y, width, height, lines, count, out);
    return pick_list_keys(x, y, width, height, lines, count, out);
}

int16_t pick_list_keys(int16_t x, int16_t y, int16_t width, int16_t height, const char*, int16_t count, char* out)
{
    picker p;
    if (!set_up(p, x, y, width, height, count, last_choice, out)) return -1;
    p.list_attr = text_colours.list;
    p.highlight_attr = text_colours.highlight;
    p.frame_attr = text_colours.frame;
    const int16_t b = p.bottom;
    // The shadow goes first, shifted one column left and one row down; the list area then covers
    // it except for column x - 1 and row b + 3.
    text_clear_window(int16_t(x - 1), int16_t(x + width - 2), int16_t(y + 1), int16_t(b + 3), text_colours.shadow);
    text_clear_window(x, int16_t(x + width - 1), int16_t(y + 1), int16_t(b + 2), p.list_attr);
    text_box(x, int16_t(x + width - 1), y, b, p.frame_attr);
    text_put_string(int16_t(x + 1), int16_t(b + 2), int16_t(width - 2), text_colours.help,
                    "  'Esc'=Quit  'Enter'=Choose file             ");
    p.draw_all();
    const typing_style style = {cleared_attr, text_colours.typed, cleared_attr};
    return finish(p, key_loop(p, letter_digit_or_dash, style), cleared_attr, out);
}

int16_t pick_list_colours(int16_t x, int16_t y, int16_t width, int16_t height, const char* lines, int16_t count,
                          char* out, int16_t list_attribute, int16_t highlight_attribute, int16_t frame_attribute,
                          int16_t help_attribute, int16_t exit_attribute)
{
    return pick_list_colours(x, y, width, height, lines, count, out, list_attribute, highlight_attribute,
                             frame_attribute, help_attribute, exit_attribute, colour_picker_options{});
}

int16_t pick_list_colours(int16_t x, int16_t y, int16_t width, int16_t height, const char*, int16_t count, char* out,
                          int16_t list_attribute, int16_t highlight_attribute, int16_t frame_attribute,
                          int16_t help_attribute, int16_t exit_attribute, const colour_picker_options& options)
{
    picker p;
    // This picker opens at entry 0, while the other two start from last_choice.
    if (!set_up(p, x, y, width, height, count, 0, out)) return -1;
    p.list_attr = list_attribute;
    p.highlight_attr = highlight_attribute;
    p.frame_attr = frame_attribute;
    p.source = options.rows;
    const int16_t b = p.bottom;
    // Clearing the inside spares the frame's side columns: for x 10 and width 20 it covers columns
    // 11 to 28 instead of 10 to 29.
    const int16_t clear_left = options.clear_inside_only ? int16_t(x + 1) : x;
    const int16_t clear_right = int16_t(x + width - (options.clear_inside_only ? 2 : 1));
    text_clear_window(clear_left, clear_right, int16_t(y + 1), int16_t(b + 2), p.list_attr);
    text_box(x, int16_t(x + width - 1), y, b, p.frame_attr);
    text_put_string(x, int16_t(b + 2), width, help_attribute, "'Esc'=Quit  'Enter'=Choose file");
    p.draw_all();
    // A negative option stands for the list's own attribute, which makes the typing row blend in
    // with the area around it.
    const int16_t typing_attr = options.typing_row_attribute < 0 ? list_attribute : options.typing_row_attribute;
    const typing_style style = {typing_attr, help_attribute, typing_attr};
    // Only a letter starts the type-ahead here; digits and dashes count once it is running.
    return finish(p, key_loop(p, letter, style), exit_attribute, out);
}

int16_t pick_list_mouse(int16_t x, int16_t y, int16_t width, int16_t height, const char*, int16_t count, char* out)
{
    picker p;
    if (!set_up(p, x, y, width, height, count, last_choice, out)) return -1;
    p.list_attr = text_colours.list;
    p.highlight_attr = text_colours.highlight;
    p.frame_attr = text_colours.frame;
    const int16_t b = p.bottom;
    // The divisor is shared by all pointer code, so it is saved here and put back after the picker
    // ends. With 8, driver column 80 is read as text column 10.
    const uint16_t saved_divisor = mouse_divisor;
    mouse_divisor = 8;
    text_clear_window(x, int16_t(x + width - 1), int16_t(y + 1), int16_t(b + 2), p.list_attr);
    text_box(x, int16_t(x + width - 1), y, b, p.frame_attr);
    text_put_string(x, int16_t(b + 2), width, text_colours.help, " 'Esc'=Quit  'Enter'=Choose file");

    mouse_set_x_range(int16_t(x + 1), int16_t(x + width - 2));
    // The frame's top and bottom rows are within reach on purpose: moving onto one of them scrolls
    // the list.
    mouse_set_y_range(y, b);
    int16_t right = 0, left = 0;
    int16_t row = int16_t(y + 1 + p.current - p.first);
    int16_t column = int16_t((x + (x + width - 1)) / 2);
    read_pointer(&right, &left, &row, &column);
    p.draw_all();
    int16_t pointer_row = int16_t(y + 1 + p.current - p.first);
    // Puts the pointer on the current entry, so the first pass of the loop does not take its old
    // place for a move.
    mouse_set_position(pointer_row, column);

    int16_t chosen = -1;
    for (;;) {
        // A key leaves row alone, so starting from pointer_row makes a key other than up or down
        // count as no movement.
        row = pointer_row;
        const int32_t key = read_pointer(&right, &left, &row, &column);
        if (key == 0x48 * 256 || key == 0x50 * 256) {
            // An arrow key is turned into a pointer move of one row, so keys and mouse share the
            // scrolling code below.
            row = int16_t(std::clamp<int>(pointer_row + (key == 0x48 * 256 ? -1 : 1), y, b));
            mouse_set_position(row, column);
        }
        if (row != pointer_row || row == y || row == b) {
            // Row y stands for the entry above the window and row b for the one below it: with y 4
            // and first 7, row 4 gives entry 6. At the ends of the list the limit gives the
            // current entry again, and nothing moves.
            const int16_t entry = int16_t(std::clamp<int>(p.first + row - y - 1, 0, p.count - 1));
            if (entry != p.current) {
                p.draw_row(p.current, p.list_attr);
                // As the pointer is held between y and b, the entry is at most one outside the
                // window, so one scroll step is enough.
                if (entry > p.last()) {
                    text_scroll_up(1, p.inner_left(), p.inner_right(), p.inner_top(), p.inner_bottom(), cleared_attr);
                    ++p.first;
                    // The pointer is moved back inside the frame onto the new entry, so another
                    // push against the edge scrolls again.
                    row = int16_t(row - 1);
                    mouse_set_position(row, column);
                } else if (entry < p.first) {
                    text_scroll_down(1, p.inner_left(), p.inner_right(), p.inner_top(), p.inner_bottom(), cleared_attr);
                    --p.first;
                    row = int16_t(row + 1);
                    mouse_set_position(row, column);
                }
                p.current = entry;
                p.draw_row(p.current, p.highlight_attr);
            }
            pointer_row = row;
        }
        // Tested after the move, so a click on another row chooses that row and not the one
        // highlighted before.
        if (left) {
            chosen = p.current;
            break;
        }
        if (right) break;
    }
    const int16_t result = finish(p, chosen, cleared_attr, out);
    mouse_divisor = saved_divisor;
    return result;
}
