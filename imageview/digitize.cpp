// Digitizing of lines and control points: the command, the segment file and
// the digitizing file.
#include "imageview/digitize.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "imageview/boundary.h"
#include "imageview/digitize_edit.h"
#include "imageview/label_tarnu.h"
#include "imageview/palette.h"
#include "imageview/state.h"
#include "imageview/search_dirs.h"
#include "imageview/view.h"
#include "pc/text_scan.h"
#include "pc/vpc.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/driver.h"
#include "screen/keys.h"
#include "screen/menubar.h"
#include "screen/mouse.h"
#include "screen/text.h"
#include "pc/binio.h"

digitized_line current_line;
segment_scratch scratch_line;

const char* const error_file_name = "tarnu.err";
const char* const header_file_name = "tarnu.xyh";
const char* const segment_file_name = "tarnu.xyd";
const char* const unsaved_file_name = "tarnu.chg";

namespace {

// ---------------------------------------------------------------- fields

using binio::read_float64;
using binio::read_int16;
using binio::write_float64;
using binio::write_int16;

// One record at the current position into X and Y (room for 1000 points
// each): 1, 0 at a clean end of the file, -1 for a short record, -2 for a
// count outside 1..1000 (nothing read past the count).
int read_record(std::FILE* f, int16_t& attr, int16_t& n, double* X, double* Y)
{
    if (!read_int16(f, attr)) return 0;
    if (!read_int16(f, n)) return -1;
    if (n < 1 || n > line_point_max) return -2;
    for (int k = 0; k < n; ++k)
        if (!read_float64(f, X[k])) return -1;
    for (int k = 0; k < n; ++k)
        if (!read_float64(f, Y[k])) return -1;
    return 1;
}

// What the run of the command in progress has changed in the work files.
struct run_changes {
    bool points = false;  // control points (the header file)
    bool lines = false;   // lines saved, edited or deleted (the segment file)
};
const run_changes* changes_in_progress = nullptr;

// A work file that could not take a change ends the program. The message
// names the other work file where it holds changes of the run whole; the
// one that failed may end in a part written, so it is not named.
[[noreturn]] void work_file_failed(const char* name)
{
    std::string said = std::string("Could not write '") + name + "'.\n";
    if (const run_changes* c = changes_in_progress) {
        if (c->points && std::strcmp(name, header_file_name) != 0)
            said += std::string("The control points are kept in '") + header_file_name + "'.\n";
        if (c->lines && std::strcmp(name, segment_file_name) != 0)
            said += std::string("The lines are kept in '") + segment_file_name + "'.\n";
    }
    tarnu_fatal("%s", said.c_str());
}

// Flushes a work file after a change: a change that did not reach it (ok
// false, or a failed write or flush) ends the program, since a record half
// written or written in the wrong place would misplace every later one.
void flush_work_file(std::FILE* f, bool ok, const char* name)
{
    if (!ok || std::fflush(f) != 0 || std::ferror(f)) work_file_failed(name);
}

bool file_exists(const std::string& name)
{
    vpc::dos_stamp s;
    return vpc::dos_stamp_of(name, s);
}

// The next white-space separated token; false at the end of the file. A
// Ctrl-Z ends the text: one glued to a token ends the token and is left
// unread, so the next call gives the token "\x1a".
bool next_token(std::FILE* f, std::string& token)
{
    token.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF && std::isspace(c)) {}
    if (c == EOF) return false;
    if (c == 0x1A) {
        token.push_back(char(c));
        return true;
    }
    do token.push_back(char(c));
    while ((c = std::fgetc(f)) != EOF && c != 0x1A && !std::isspace(c));
    if (c == 0x1A) std::ungetc(c, f);
    return true;
}

// Copies the bytes of in up to its first '*' (not copied), leaving out CR
// and NUL bytes: true when a '*' was met.
bool copy_to_star(std::FILE* in, std::FILE* out)
{
    int c;
    while ((c = std::fgetc(in)) != EOF) {
        if (c == '*') return true;
        if (c == '\r' || c == 0) continue;
        std::fputc(c, out);
    }
    return false;
}

// ---------------------------------------------------------------- the command's dialogs

constexpr int16_t dialog_w = 100, dialog_h = 47;
uint8_t dialog_save[dialog_w * dialog_h];

// The text-entry dialog at the top left; the answer (empty after Esc).
std::string ask(const char* first, const char* second)
{
    char text[name_field] = {};
    graph_input(text, sizeof text, dialog_save, first, second, 0, 0, dialog_w, dialog_h, 1, 1, graph_font,
                ui_colours.white);
    return text;
}

uint8_t run_menu(const menu_item* table, int16_t exit_row, int16_t exit_column, int16_t* row, int16_t* column)
{
    return menu_bar(table, ui_colours.dark_grey, ui_colours.cyan, ui_colours.white, ui_colours.black, 0,
                    int16_t(screen_width - 1), 0, int16_t(screen_height - 1), exit_row, exit_column, row, column,
                    mouse_present, 0, 1);
}

menu_item digitize_menu[] = {
    {"System", 0, 1, 2, {{"cur color", 'C', 1}, {"Hide Menu", 'H', 1}}},
    {"Enter Line", 'e', 1, 0, {}},
    {"Get Line", 'G', 1, 0, {}},
    {"Zoom", 0, 1, 2, {{"in", 'i', 1}, {"out", 'o', 1}}},
    {"Pan", 'p', 1, 0, {}},
    {"Line Color", 'N', 1, 0, {}},
    {"Quit", 'x', 1, 0, {}},
    {"*", 0, 0, 0, {}},
};

menu_item line_end_menu[] = {
    {"End+Save", 'S', 1, 0, {}},
    {"Close+Save", 'C', 1, 0, {}},
    {"Discard", 0, 1, 2, {{"No", ' ', 1}, {"Yes", 'D', 1}}},
    {"Edit", 'E', 1, 0, {}},
    {"*", 0, 0, 0, {}},
};

// State of one run of the command.
struct digitize_run {
    std::FILE* header = nullptr;
    std::FILE* segments = nullptr;
    int16_t attr = -1;  // attribute of new lines, -1 until chosen
    run_changes changes;
    bool marked = false;  // the unsaved-changes marker made by this run
    bool header_closed = false;
    long star_at = -1;  // offset of the "*" line in the header file once it is closed
    std::string xyc_name;
    int16_t row = 0, column = 0;  // the last picked position
};

// A pick at the pointer: true when it accepts (left button or Enter).
bool pick(digitize_run& run, int16_t& x, int16_t& y)
{
    int16_t right = 0, left = 0, row = run.row, column = run.column;
    pick_point(&right, &left, &row, &column, 1);
    run.row = row;
    run.column = column;
    x = column;
    y = row;
    return left != 0 && right == 0;
}

bool changed(const digitize_run& run) { return run.changes.points || run.changes.lines; }

// Before the work files take a change: the marker that tells a later run
// that they may hold changes found nowhere else. It holds no byte, so a full
// disk still takes it; a directory that does not ends the run before any
// change.
void mark_unsaved(digitize_run& run)
{
    if (run.marked) return;
    if (!vpc::dos_file(unsaved_file_name, "wb").close()) work_file_failed(unsaved_file_name);
    run.marked = true;
}

int16_t hold16(long v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// "%d" of the answer into the attribute; an answer without a number leaves it.
void read_attribute(digitize_run& run, const char* first, const char* second)
{
    long v = 0;
    if (std::sscanf(ask(first, second).c_str(), "%ld", &v) == 1) run.attr = hold16(v);
}

void ask_attribute(digitize_run& run)
{
    read_attribute(run, "Enter", "Attribute");
    while (run.attr < 1 || run.attr > 255) read_attribute(run, "Attribute", "Range 1-255");
}

void save_line(digitize_run& run, int16_t n)
{
    // A line without points has nothing to store.
    if (n < 1) return;
    mark_unsaved(run);
    run.changes.lines = true;
    append_segment(run.segments, run.attr, n);
}

// True when the text is one decimal number and nothing else (blanks around
// it allowed): an optional sign, digits with at most one point, an optional
// exponent.
bool one_number(const std::string& t)
{
    size_t i = t.find_first_not_of(" \t");
    const size_t end = t.find_last_not_of(" \t") + 1;
    if (i == std::string::npos) return false;
    const auto digit = [&](size_t k) { return k < end && std::isdigit(static_cast<unsigned char>(t[k])); };
    if (t[i] == '+' || t[i] == '-') ++i;
    size_t digits = 0;
    while (digit(i)) ++i, ++digits;
    if (i < end && t[i] == '.') {
        ++i;
        while (digit(i)) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < end && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < end && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digit(i)) return false;
        while (digit(i)) ++i;
    }
    return i == end;
}

// One coordinate of a control point: the typed number without the blanks
// around it, asked again until the answer is one number; empty when the
// user gives up with Esc or an empty answer.
std::string ask_coordinate(const char* which)
{
    std::string t = ask("give", which);
    for (;;) {
        const size_t first = t.find_first_not_of(" \t");
        if (first == std::string::npos) return "";
        if (one_number(t)) return t.substr(first, t.find_last_not_of(" \t") + 1 - first);
        t = ask("One number", which);
    }
}

// Appends a control point to the header: at the end while it is open, else
// in place of its "*" line, which follows the point again, so every point
// stays before the star.
void add_control_point(digitize_run& run, const std::string& lat, const std::string& lon, double X, double Y)
{
    mark_unsaved(run);
    run.changes.points = true;
    bool ok;
    if (run.header_closed)
        ok = std::fseek(run.header, run.star_at, SEEK_SET) == 0;
    else
        ok = std::fseek(run.header, 0, SEEK_END) == 0;
    ok = ok && std::fprintf(run.header, "%s %s\n%9.4lf %9.4lf\n", lat.c_str(), lon.c_str(), X, Y) > 0;
    if (ok && run.header_closed) {
        run.star_at = std::ftell(run.header);
        ok = std::fputs("*\n", run.header) >= 0;
    }
    flush_work_file(run.header, ok, header_file_name);
}

void set_point(int16_t k, int16_t x, int16_t y)
{
    current_line.column[k] = x;
    current_line.row[k] = y;
    current_line.X[k] = screen_x_to_image(x);
    current_line.Y[k] = screen_y_to_image(y);
}

void enter_line(digitize_run& run)
{
    if (run.attr == -1) ask_attribute(run);
    int16_t n = 0;
    for (;;) {
        int16_t x = 0, y = 0;
        if (!pick(run, x, y)) break;
        // The line holds 1000 points; further picks add nothing.
        if (n >= line_point_max) continue;
        set_point(n, x, y);
        if (n > 0) draw_line(0, current_line.column[n - 1], current_line.row[n - 1], x, y, run.attr);
        ++n;
    }
    if (n >= 2) {
        int16_t row = run.row, column = run.column;
        const uint8_t code =
            run_menu(line_end_menu, int16_t(screen_height / 2), int16_t(screen_width / 2), &row, &column);
        switch (code) {
        case 'D': break;
        case 'C':
            if (n < line_point_max) {
                current_line.X[n] = current_line.X[0];
                current_line.Y[n] = current_line.Y[0];
                current_line.column[n] = current_line.column[0];
                current_line.row[n] = current_line.row[0];
                draw_line(0, current_line.column[n - 1], current_line.row[n - 1], current_line.column[n],
                          current_line.row[n], run.attr);
                ++n;
            }
            save_line(run, n);
            break;
        case 'E':
            if (edit_line(run.segments, &n, ui_colours.black, ui_colours.white, ui_colours.dark_grey, run.attr) == 'S')
                save_line(run, n);
            break;
        default:  // End+Save, Discard No, a cancelled menu
            save_line(run, n);
            break;
        }
    } else if (n == 1) {
        // A control point needs both numbers: Esc or an empty answer drops
        // the point, since a missing or extra word would shift every later
        // field of the digitizing file for its reader.
        const std::string lat = ask_coordinate("latitude");
        if (lat.empty()) return;
        const std::string lon = ask_coordinate("longitude");
        if (lon.empty()) return;
        add_control_point(run, lat, lon, current_line.X[0], current_line.Y[0]);
    } else if (!run.header_closed) {
        const bool at_end = std::fseek(run.header, 0, SEEK_END) == 0;
        run.star_at = std::ftell(run.header);
        flush_work_file(run.header, at_end && std::fputs("*\n", run.header) >= 0, header_file_name);
        run.header_closed = true;
    }
}

// Draws current_line[0..n-1] as a polyline in the colour.
void draw_current(int16_t n, int16_t colour)
{
    for (int16_t k = 1; k < n; ++k)
        draw_line(0, current_line.column[k - 1], current_line.row[k - 1], current_line.column[k], current_line.row[k],
                  colour);
}

// Sets the attr word of the record at offset in place (negated, the record
// is deleted).
void set_record_attr(std::FILE* segments, int32_t offset, int16_t attr)
{
    const bool ok = std::fseek(segments, offset, SEEK_SET) == 0 && write_int16(segments, attr);
    flush_work_file(segments, ok, segment_file_name);
}

void get_line(digitize_run& run)
{
    int16_t x = 0, y = 0;
    pick(run, x, y);
    int32_t offset = -1;
    find_nearest_segment(run.segments, x, y, &offset);
    if (offset < 0) return;
    int16_t n = 0, attr = 0;
    if (read_segment_at(run.segments, offset, &n, &attr) != 1) return;
    run.attr = attr;
    line_to_screen(n);
    // Deleted in place: the attr word negated.
    mark_unsaved(run);
    set_record_attr(run.segments, offset, int16_t(-attr));
    if (edit_line(run.segments, &n, ui_colours.black, ui_colours.white, ui_colours.dark_grey, attr) != 'D') {
        // Saved with no point left, the line is deleted: a change as well.
        run.changes.lines = true;
        if (n >= 1) append_segment(run.segments, attr, n);
        return;
    }
    // Discarding the edit keeps the stored line as it was: the record is
    // made live again and drawn.
    set_record_attr(run.segments, offset, attr);
    if (read_segment_at(run.segments, offset, &n, &attr) == 1) {
        line_to_screen(n);
        draw_current(n, attr);
    }
}

// A pan corner from an image position: 0 to 32767, NaN and negatives 0.
int16_t pan_corner(double v)
{
    if (!(v > 0)) return 0;
    if (v >= 32767) return 32767;
    return int16_t(v);
}

void zoom(bool in)
{
    const int16_t qx = int16_t(in ? screen_width / 4 : -(screen_width / 4));
    const int16_t qy = int16_t(in ? screen_height / 4 : -(screen_height / 4));
    const double X = screen_x_to_image(qx), Y = screen_y_to_image(qy);
    view.pan_x = pan_corner(std::trunc(X / view.reduction));
    view.pan_y = pan_corner(std::trunc(Y / view.reduction));
    const int16_t f = image_fp.factor;
    if (in)
        image_fp.factor = f > -32767 ? int16_t(f - 1) : f;
    else
        image_fp.factor = f < 32767 ? int16_t(f + 1) : f;
    view.view_factor = image_fp.factor;
}

void pan(digitize_run& run)
{
    const int16_t cx = int16_t(screen_width / 2), cy = int16_t(screen_height / 2);
    const double X0 = std::trunc(screen_x_to_image(cx)), Y0 = std::trunc(screen_y_to_image(cy));
    run.row = cy;
    run.column = cx;
    mouse_set_position(cy, cx);
    int16_t x = 0, y = 0;
    pick(run, x, y);
    const double dX = std::trunc(screen_x_to_image(x)) - X0, dY = std::trunc(screen_y_to_image(y)) - Y0;
    view.pan_x = pan_corner(std::trunc(dX / view.reduction + view.pan_x));
    view.pan_y = pan_corner(std::trunc(dY / view.reduction + view.pan_y));
}

// The changes are written out: the work files hold nothing found nowhere
// else.
void unmark(digitize_run& run)
{
    if (run.marked) vpc::dos_remove(unsaved_file_name);
    run.marked = false;
}

// The name that the updated file takes when the original is kept:
// "tarnu.xyc", or after it the first free "tarnuN.xyc", so that neither the
// original nor an updated file of an earlier run is replaced. Empty when
// every name is taken.
std::string free_updated_name(const std::string& original)
{
    for (int n = 0; n < 1000; ++n) {
        const std::string name = n == 0 ? "tarnu.xyc" : "tarnu" + std::to_string(n) + ".xyc";
        if (!same_word(name, original) && !file_exists(name)) return name;
    }
    return "";
}

[[noreturn]] void quit(digitize_run& run)
{
    const char* const updated = "tarnu.xyc";
    const char* const name = run.xyc_name.c_str();
    vpc::con_printf("Do you wish to replace '%s' (the original data file)\n", name);
    vpc::con_puts(" with 'tarnu.xyc' (the updated file)?  (y or n)\n\n");
    const int key = vpc::getch();
    const std::string dest = key == 'y' ? run.xyc_name : free_updated_name(run.xyc_name);
    if (!dest.empty() && write_xyc(dest.c_str(), updated) == 1) {
        unmark(run);
        if (key == 'y') {
            vpc::con_printf("'%s' has been updated with changes.\n", name);
        } else {
            vpc::con_printf("\n\nAll changes are only in '%s'.\n\n", dest.c_str());
            if (dest != updated && !same_word(run.xyc_name, updated))
                vpc::con_printf("'%s', of an earlier run, is kept as it was.\n\n", updated);
            vpc::con_printf("No changes have been made to '%s'\n\n", name);
        }
        vpc::pc_exit(0);
    }
    // The file that was to take the changes is as it was (or absent): they
    // are in the work files alone, which the next run keeps aside.
    vpc::con_puts("           !!!!!  WARNING  !!!!!\n\n");
    vpc::con_printf("'%s' could not be updated with changes.\n", dest.empty() ? updated : dest.c_str());
    vpc::con_printf("\n\nAll changes are only in '%s' and '%s'.\n\n", header_file_name, segment_file_name);
    vpc::con_printf("No changes have been made to '%s'\n\n", name);
    vpc::pc_exit(vpc::exit_failed);
}

// Quoted names joined by "and".
std::string name_list(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "'" : " and '") + n + "'";
    return list;
}

// Before the work files are made afresh: when a run before this one left
// changes in them that it could not write out (its marker is there), they
// are renamed to the first free "keptN.xyh" and "keptN.xyd" and that is
// said. False when they could not all be renamed: what is left stays, the
// marker too, and that is said.
bool keep_earlier_changes()
{
    if (!file_exists(unsaved_file_name)) return true;
    std::vector<std::string> moved;
    const bool all = vpc::dos_keep_aside({header_file_name, segment_file_name}, moved);
    std::vector<std::string> held, now;  // the work files with changes, and where the changes are afterwards
    const char* const work[] = {header_file_name, segment_file_name};
    for (size_t k = 0; k < moved.size(); ++k) {
        if (moved[k].empty()) continue;
        held.push_back(work[k]);
        now.push_back(moved[k]);
    }
    if (held.empty()) {
        vpc::dos_remove(unsaved_file_name);
        return true;
    }
    text_mode();
    if (all) {
        vpc::dos_remove(unsaved_file_name);
        vpc::con_printf("The changes of an earlier run were not written out: %s %s kept as %s.\n\n",
                        name_list(held).c_str(), held.size() > 1 ? "are" : "is", name_list(now).c_str());
    } else {
        vpc::con_printf("The changes of an earlier run are only in %s, which could not all be kept aside.\n",
                        name_list(now).c_str());
        vpc::con_printf("Digitize does not start, so that they are not emptied.\n\n");
    }
    vpc::con_printf("Press a key to go back to the image.\n\n");
    if (ui_getch() == 0) ui_getch();
    show_view_again();
    return all;
}

}  // namespace

// ---------------------------------------------------------------- view rule

double screen_x_to_image(double x)
{
    const int16_t f = view.view_factor;
    const double o = double(view.reduction) * view.pan_x;
    return f > 0 ? o + f * x : o + x / (2.0 - f);
}

double screen_y_to_image(double y)
{
    const int16_t f = view.view_factor;
    const double o = double(view.reduction) * view.pan_y;
    return f > 0 ? o + f * y : o + y / (2.0 - f);
}

double image_x_to_screen(double X)
{
    const int16_t f = view.view_factor;
    const double d = X - double(view.reduction) * view.pan_x;
    return f > 0 ? d / f : d * (2.0 - f);
}

double image_y_to_screen(double Y)
{
    const int16_t f = view.view_factor;
    const double d = Y - double(view.reduction) * view.pan_y;
    return f > 0 ? d / f : d * (2.0 - f);
}

void line_to_screen(int16_t n)
{
    for (int16_t k = 0; k < n && k < line_point_max; ++k) {
        current_line.column[k] = view_pixel(image_x_to_screen(current_line.X[k]));
        current_line.row[k] = view_pixel(image_y_to_screen(current_line.Y[k]));
    }
}

// ---------------------------------------------------------------- segment file

void append_segment(std::FILE* segments, int16_t attr, int16_t n)
{
    if (n > line_point_max) tarnu_fatal("Bad segment size at 2\n");
    if (n < 0) n = 0;
    bool ok = std::fseek(segments, 0, SEEK_END) == 0 && write_int16(segments, attr) && write_int16(segments, n);
    for (int16_t k = 0; k < n && ok; ++k) ok = write_float64(segments, current_line.X[k]);
    for (int16_t k = 0; k < n && ok; ++k) ok = write_float64(segments, current_line.Y[k]);
    flush_work_file(segments, ok, segment_file_name);
}

int16_t read_segment_at(std::FILE* segments, int32_t offset, int16_t* n, int16_t* attr)
{
    if (!segments || offset < 0 || std::fseek(segments, offset, SEEK_SET) != 0) return -1;
    int16_t a = 0, m = 0;
    if (read_record(segments, a, m, scratch_line.X, scratch_line.Y) != 1) return -1;
    std::memcpy(current_line.X, scratch_line.X, sizeof(double) * size_t(m));
    std::memcpy(current_line.Y, scratch_line.Y, sizeof(double) * size_t(m));
    *n = m;
    *attr = a;
    return 1;
}

int16_t read_next_segment(std::FILE* segments, int32_t* offset, int16_t* n, int16_t* attr)
{
    *offset = int32_t(std::ftell(segments));
    int16_t a = 0, m = 0;
    if (read_record(segments, a, m, scratch_line.X, scratch_line.Y) != 1) return -1;
    *n = m;
    *attr = a;
    return 1;
}

void find_nearest_segment(std::FILE* segments, int16_t x, int16_t y, int32_t* offset)
{
    if (!segments) return;
    const double X = screen_x_to_image(x), Y = screen_y_to_image(y);
    double best = 1e8;
    std::rewind(segments);
    for (;;) {
        const int32_t at = int32_t(std::ftell(segments));
        int16_t attr = 0, n = 0;
        if (read_record(segments, attr, n, scratch_line.X, scratch_line.Y) != 1) break;
        if (attr <= 0) continue;
        for (int16_t k = 0; k < n; ++k) {
            const double dx = scratch_line.X[k] - X, dy = scratch_line.Y[k] - Y;
            const double d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                *offset = at;
            }
        }
    }
}

int16_t plot_all_segments(std::FILE* segments)
{
    if (!segments) return 0;
    std::rewind(segments);
    int16_t count = 0;
    for (;;) {
        int16_t attr = 0, n = 0;
        const int r = read_record(segments, attr, n, scratch_line.X, scratch_line.Y);
        if (r == -2) tarnu_fatal("Bad segment size at 3\n");
        if (r != 1) break;
        if (count < 32767) ++count;
        if (attr <= 0) continue;
        double px = 0, py = 0;
        for (int16_t k = 0; k < n; ++k) {
            const double x = std::trunc(image_x_to_screen(scratch_line.X[k]));
            const double y = std::trunc(image_y_to_screen(scratch_line.Y[k]));
            if (k > 0) draw_view_line(x, y, px, py, attr);
            px = x, py = y;
            if (k < n - 1 && esc_dropping_others()) return -2;
        }
    }
    return count;
}

// ---------------------------------------------------------------- digitizing file

int16_t load_xyc(std::FILE* in, const char* name, std::FILE* header, std::FILE* segments)
{
    const bool at_end = std::fseek(header, 0, SEEK_END) == 0;
    if (!copy_to_star(in, header)) tarnu_fatal("Hit EOF looking for '*' in file '%s'\n\n", name);
    flush_work_file(header, at_end, header_file_name);
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {}
    std::string token, second;
    long attr = 0;
    for (;;) {
        if (!next_token(in, token) || token[0] == 0x1A) break;
        std::sscanf(token.c_str(), "%ld", &attr);
        int16_t n = 0;
        for (;;) {
            // A Ctrl-Z ends the text like the end of the file.
            if (!next_token(in, token) || token[0] == 0x1A || !next_token(in, second) || second[0] == 0x1A)
                tarnu_fatal("Hit EOF reading data in file '%s'\n\n", name);
            if (n >= line_point_max) tarnu_fatal("Bad segment size at 1\n");
            double X = 0, Y = 0;
            std::sscanf(token.c_str(), "%lf", &X);
            std::sscanf(second.c_str(), "%lf", &Y);
            current_line.X[n] = X;
            current_line.Y[n] = Y;
            ++n;
            if (second.back() == '/') break;
        }
        append_segment(segments, hold16(attr), n);
    }
    return 1;
}

int16_t write_xyc(const char* dest, const char* src)
{
    std::string base = src;
    base = base.substr(0, base.find('.'));
    const std::string header_name = base + ".xyh", segment_name = base + ".xyd";
    // Both sources are opened and read before dest is created, so a missing
    // or damaged work file leaves the digitizing file as it was.
    vpc::dos_file header(header_name, "rt");
    if (!header) return -1;
    vpc::dos_file segments(segment_name, "rb");
    if (!segments) return -1;
    struct record {
        int16_t attr, n;
        std::vector<double> X, Y;
    };
    std::vector<record> live;
    bool damaged = false;
    for (;;) {
        int16_t attr = 0, n = 0;
        const int r = read_record(segments.get(), attr, n, scratch_line.X, scratch_line.Y);
        if (r == 0) break;
        if (r < 0) {
            damaged = true;
            break;
        }
        if (attr > 0)
            live.push_back({attr, n, {scratch_line.X, scratch_line.X + n}, {scratch_line.Y, scratch_line.Y + n}});
    }
    segments.close();
    // dest is replaced only once written whole.
    vpc::dos_replace out_file = damaged ? vpc::dos_replace() : vpc::dos_replace(dest, "wt");
    if (!out_file) return -1;
    std::FILE* const out = out_file.get();
    vpc::con_printf("Transferring '%s' to '%s'\n", header_name.c_str(), dest);
    copy_to_star(header.get(), out);
    header.close();
    std::fputc('*', out);
    if (image_labels[0].scan_rate > 0) std::fprintf(out, "%d", image_labels[0].scan_rate);
    std::fputc('\n', out);
    vpc::con_printf("Transferring '%s' to '%s'\n", segment_name.c_str(), dest);
    int count = 0;
    for (const record& r : live) {
        std::fprintf(out, "%5d", r.attr);
        for (int k = 0; k < r.n; ++k) {
            std::fputs(k % 3 == 0 ? "\n" : "  ", out);
            std::fprintf(out, "%9.4lf %9.4lf", r.X[size_t(k)], r.Y[size_t(k)]);
        }
        std::fputs("//\n", out);
        ++count;
        if (count % 10 == 0) vpc::con_printf("%c%6d", '\r', count);
    }
    vpc::con_printf("%cThere are %d segments in file\n", '\r', count);
    if (!out_file.commit()) return -1;
    return 1;
}

// ---------------------------------------------------------------- the command

int16_t digitize_lines()
{
    if (!keep_earlier_changes()) return -1;
    vpc::dos_file(error_file_name, "wt").close();
    cross_colours[0] = 240;
    cross_colours[1] = 245;
    cross_plus = 0;

    // The run works on the two work files held here.
    vpc::dos_file header(header_file_name, "w+t");
    if (!header) return -1;
    vpc::dos_file segments(segment_file_name, "w+b");
    if (!segments) return -1;
    digitize_run run;
    run.header = header.get();
    run.segments = segments.get();
    // A work file that fails names what the run keeps elsewhere.
    struct in_progress {
        explicit in_progress(const run_changes& c) { changes_in_progress = &c; }
        ~in_progress() { changes_in_progress = nullptr; }
    } progress(run.changes);
    std::string answer = ask("Give Input", "file name");
    answer = answer.substr(0, answer.find('.'));
    run.xyc_name = answer + ".xyc";
    if (vpc::dos_file in(open_in_dirs_rb(run.xyc_name.c_str())); in) {
        load_xyc(in.get(), run.xyc_name.c_str(), run.header, run.segments);
        in.close();
        plot_all_segments(run.segments);
        run.attr = -1;
    }

    run.row = int16_t(screen_height / 2);
    run.column = int16_t(screen_width / 2);
    for (;;) {
        int16_t row = run.row, column = run.column;
        const uint8_t code = run_menu(digitize_menu, run.row, run.column, &row, &column);
        switch (code) {
        case 'e': enter_line(run); break;
        case 'G': get_line(run); break;
        case 'i':
        case 'o':
            zoom(code == 'i');
            if (image_fp.fp) plot_zoom_image(image_fp.fp, image_fp.factor, image_fp.slot);
            plot_all_segments(run.segments);
            break;
        case 'p':
            pan(run);
            if (image_fp.fp && plot_zoom_image(image_fp.fp, image_fp.factor, image_fp.slot) > 0)
                plot_all_segments(run.segments);
            break;
        case 'N': ask_attribute(run); break;
        case 'x':
            header.close();
            segments.close();
            if (!changed(run)) {
                // A line fetched and put back: the work files hold what
                // they were loaded with.
                unmark(run);
                return 0;
            }
            text_mode();
            quit(run);
        default: break;
        }
    }
}
