// Graph overlay files: pie charts and symbols with labels over the view.
#include "imageview/graph_overlay.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "imageview/display.h"
#include "imageview/label.h"
#include "imageview/palette.h"
#include "imageview/popup.h"
#include "imageview/readout.h"
#include "pc/text_scan.h"
#include "pc/vpc.h"
#include "screen/chooser.h"
#include "screen/draw.h"
#include "screen/keys.h"
#include "screen/text.h"

// Points into symbol_store while a template is held and is null otherwise; the plot functions take
// the store themselves when they find it null.
int16_t (*symbol_rows)[symbol_col_count] = nullptr;

namespace {

std::vector<int16_t> symbol_store;

// The assignment may move the storage, so the pointer is set again after it. All cells start at
// -1, which both plot functions leave undrawn.
void take_symbol_rows()
{
    symbol_store.assign(size_t(symbol_row_count) * symbol_col_count, -1);
    symbol_rows = reinterpret_cast<int16_t(*)[symbol_col_count]>(symbol_store.data());
}

// "%d" of a token (0 when it holds no number), held in 16 bits.
int16_t int_of(const std::string& t)
{
    // Reading into a long first lets a large number be held at the limit instead of wrapping:
    // 70000 becomes 32767.
    long v = 0;
    if (std::sscanf(t.c_str(), "%ld", &v) != 1) v = 0;
    if (v < -32768) v = -32768;
    if (v > 32767) v = 32767;
    return int16_t(v);
}

double double_of(const std::string& t)
{
    double v = 0;
    if (std::sscanf(t.c_str(), "%lf", &v) != 1) v = 0;
    return v;
}

// A graph file read by lines or by tokens; a Ctrl-Z ends it, and stays
// unread so that it ends the file for every later read.
struct grf_reader {
    text_scanner in;

    int get() { return in.get(); }
    // The next white-space separated token, kept whole; false at the end of
    // the file. The white space that ended it stays unread, as after "%s".
    bool token(std::string& t) { return in.word(t, scan_no_limit); }
    // Up to 99 characters of the current line, split into tokens (the line
    // end is taken); false at the end of the file with nothing read.
    bool line(std::vector<std::string>& tokens, size_t limit = 99)
    {
        // A line longer than the limit leaves its remainder for the next read. An empty line still
        // returns true with no tokens, which tells it from the end of the file.
        tokens.clear();
        std::string text;
        int c = 0;
        bool any = false;
        while (text.size() < limit && (c = get()) != EOF) {
            any = true;
            if (c == '\n') break;
            text.push_back(char(c));
        }
        split(text, tokens);
        return any;
    }
    static void split(const std::string& text, std::vector<std::string>& tokens)
    {
        size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && std::isspace(uint8_t(text[i]))) ++i;
            const size_t start = i;
            while (i < text.size() && !std::isspace(uint8_t(text[i]))) ++i;
            if (i > start) tokens.push_back(text.substr(start, i - start));
        }
    }
    // The rest of the current line, whatever its length.
    void skip_line() { in.skip_line(); }
};

// A missing token reads as an empty string, so the callers can test fixed positions of a short
// line without checking its length.
std::string word(const std::vector<std::string>& t, size_t i) { return i < t.size() ? t[i] : std::string(); }

// A keyword line: its value (token 3) when token 1 is the keyword.
bool keyword_line(grf_reader& r, const char* key, int16_t& value, std::vector<std::string>& t)
{
    r.line(t);
    if (!same_word(word(t, 0), key)) return false;
    value = int_of(word(t, 2));
    return true;
}

// After a record token "TYPE": the type that the rest of its line names.
int16_t next_section(grf_reader& r)
{
    std::vector<std::string> t;
    r.line(t, std::numeric_limits<size_t>::max());
    return graph_type("TYPE", word(t, 0).c_str(), word(t, 1).c_str());
}

// View position of a point, truncated to whole pixels in 32 bits.
void point_on_view(double lat, double lon, int32_t& x, int32_t& y)
{
    double fx = 0, fy = 0;
    ll_to_screen(&fx, &fy, lat, lon);
    auto whole = [](double v) -> int32_t {
        // Written as a negated comparison so that NaN, for which every comparison is false, also
        // lands here instead of reaching the cast. The limit of 1000000000 leaves room to add
        // symbol offsets in 32 bits.
        if (!(v > -1.0e9)) return -1000000000;
        if (v > 1.0e9) return 1000000000;
        return int32_t(v);
    };
    x = whole(fx);
    y = whole(fy);
}

// Each plot function returns the type of the section that follows its own, or a negative code at
// the end or on an error, so the loop runs until no known type comes back.
int16_t run_sections(std::FILE* fp, int16_t type)
{
    while (type == 1 || type == 2) type = type == 1 ? plot_pie_charts(fp) : plot_rectangle_text(fp);
    return type;
}

// The type of a file's first line; -1 when it is not a TYPE line.
int16_t first_type(std::FILE* fp)
{
    grf_reader r{text_scanner(fp)};
    std::vector<std::string> t;
    r.line(t);
    if (!same_word(word(t, 0), "TYPE")) return -1;
    return graph_type(word(t, 0).c_str(), word(t, 1).c_str(), word(t, 2).c_str());
}

}  // namespace

void free_symbol_rows()
{
    symbol_store.clear();
    symbol_store.shrink_to_fit();
    symbol_rows = nullptr;
}

// Accepts the name as the second or the third word, so "TYPE PIE_CHART" and "TYPE = PIE_CHART"
// both give 1. Null words count as empty.
int16_t graph_type(const char*, const char* t2, const char* t3)
{
    const std::string a = t2 ? t2 : "", b = t3 ? t3 : "";
    if (same_word(b, "PIE_CHART") || same_word(a, "PIE_CHART")) return 1;
    if (same_word(b, "RECTANGLE+TEXT") || same_word(a, "RECTANGLE+TEXT")) return 2;
    return -1;
}

// Reads the names and colours and draws them as a legend, then reads an S by S template and stamps
// it at each record's position. A cell holds its place around the pie as a number, which is
// compared with the running sums of the record's values. Returns the next section's type, -1 when
// the records end, -2 for a bad size, -3 for more than 10 data types and -4 when END does not
// follow the template.
int16_t plot_pie_charts(std::FILE* fp)
{
    if (!symbol_rows) take_symbol_rows();
    grf_reader r{text_scanner(fp)};
    std::vector<std::string> t;
    const int16_t d = text_divisor > 0 ? text_divisor : 1;
    int16_t n = 0;
    if (keyword_line(r, "DATA_TYPES", n, t) && n > 10) return -3;
    if (n < 0) n = 0;
    char names[10][50] = {};
    int16_t colours[10] = {};
    unsigned width = 0;
    for (int16_t k = 0; k < n; ++k) {
        r.line(t);
        // Copying at most 49 characters into a zeroed row of 50 keeps the final zero.
        std::strncpy(names[k], word(t, 0).c_str(), 49);
        colours[k] = int_of(word(t, 1));
        // The legend is as wide as its longest name, at 15 / d pixels a character: with d = 2, ten
        // characters give 150 / 2 = 75, and 2 more are added as a margin.
        width = std::max(width, unsigned(std::strlen(names[k])) * 15u / unsigned(d));
    }
    width += 2;
    for (int16_t k = 0; k < n; ++k) {
        const int16_t y = int16_t(30 * k / d);
        fill_box(0, colours[k], nullptr, 0, y, int16_t(width), int16_t(30 / d));
        graph_text(0, 1, int16_t(y + 1), names[k], d, graph_font);
    }

    int16_t S = 0;
    if (!keyword_line(r, "SYMBOL_SIZE", S, t)) return -2;
    // The template holds 50 x 50 cells.
    if (S < 0 || S > symbol_row_count) return -2;
    const int16_t h = int16_t(S / 2);
    std::string tok;
    // A template cut short by the end of the file fills up with 0, and the END test after it then
    // fails.
    for (int16_t row = 0; row < S; ++row)
        for (int16_t c = 0; c < S; ++c) symbol_rows[row][c] = r.token(tok) ? int_of(tok) : int16_t(0);
    if (!r.token(tok) || !same_word(tok, "END")) return -4;

    for (;;) {
        if (!r.token(tok)) return -1;
        if (same_word(tok, "TYPE")) return next_section(r);
        std::string lat, lon;
        if (!r.token(lat) || !r.token(lon)) return -1;
        float v[10] = {};
        // All n values are read before the position is tested, so that a record off the view is
        // still consumed and the next one starts at its first token.
        for (int16_t k = 0; k < n; ++k) {
            if (!r.token(tok)) return -1;
            v[k] = float(double_of(tok));
        }
        int32_t x = 0, y = 0;
        point_on_view(double_of(lat), double_of(lon), x, y);
        // The test for n == 0 also guards the drawing below, which indexes colours[n - 1]. The
        // margin of S keeps pies that are only partly on the view.
        if (n == 0 || x < -S || x >= screen_width + S || y < -S || y >= screen_height + S) continue;
        int32_t cut[10];
        float sum = 0;
        for (int16_t k = 0; k < n; ++k) {
            sum += v[k];
            // Adding 0.5 before the truncation rounds a positive sum to the nearest whole number.
            // Sums that are not finite or too large for 32 bits take a fixed limit, because
            // casting them would be undefined.
            const float c = sum + 0.5f;
            cut[k] = std::isfinite(c) && std::fabs(c) < 2.0e9f ? int32_t(c) : (c > 0 ? 2000000000 : -2000000000);
        }
        for (int16_t row = 0; row < S; ++row)
            for (int16_t c = 0; c < S; ++c) {
                const int16_t cell = symbol_rows[row][c];
                if (cell <= 0) continue;
                // The first sum above the cell wins, and the last colour takes what is left.
                // Values 30 and 70 give cuts of 30 and 100: cell 29 gets the first colour, cell 30
                // the second, and so does cell 100, which lies below neither cut.
                int16_t colour = colours[n - 1];
                for (int16_t k = 0; k < n; ++k)
                    if (cell < cut[k]) {
                        colour = colours[k];
                        break;
                    }
                const int32_t px = x - h + c, py = y - h + row;
                if (px >= 0 && px < screen_width && py >= 0 && py < screen_height)
                    plot_pixel(0, int16_t(px), int16_t(py), colour);
            }
    }
}

// The header lines are read in a fixed order, and a required keyword out of place returns -2.
// After the symbol, each record is a label, a latitude, a longitude and one token that is read but
// not used. Returns the next section's type, or -1 when the records end.
int16_t plot_rectangle_text(std::FILE* fp)
{
    if (!symbol_rows) take_symbol_rows();
    grf_reader r{text_scanner(fp)};
    std::vector<std::string> t;
    const float scale = float(map_origin.pixel_size) * 0.001f;
    // Without a PIXEL_RANGE line every record is drawn.
    float hi = std::numeric_limits<float>::infinity(), lo = -std::numeric_limits<float>::infinity();
    r.line(t);
    if (same_word(word(t, 0), "PIXEL_RANGE")) {
        // The upper limit comes before the lower one on the line.
        hi = float(double_of(word(t, 2)));
        lo = float(double_of(word(t, 3)));
    }
    int16_t n = 0;
    if (!keyword_line(r, "COLORS", n, t)) return -2;
    if (n > 10) return -3;
    // Only the number of colour lines matters here: they are passed over so that TEXT_COLOR is the
    // next line read.
    for (int16_t k = 0; k < n; ++k) r.skip_line();
    int16_t c = 0;
    if (!keyword_line(r, "TEXT_COLOR", c, t)) return -2;
    const int16_t text_colour = int16_t(240 + c);
    int16_t ts = 0;
    if (!keyword_line(r, "TEXT_SIZE", ts, t)) return -2;
    // ts divides the character sizes below, so 0 or a negative size must not get through.
    if (ts < 1) ts = 1;
    int16_t o = int16_t((23 / ts) / 2);

    int16_t NR = 0, NC = 0;
    if (!keyword_line(r, "SYMBOL_ROWS", NR, t)) return -2;
    if (NR > symbol_row_count) {
        vpc::con_puts("Too many rows in symbol.\n\n");
        return -5;
    }
    if (NR < 0) NR = 0;
    // hr and hc are the row and column of the symbol that lie on the record's point. They default
    // to the middle, and a fifth token on the line replaces them.
    int16_t hr = int16_t(NR / 2);
    if (t.size() >= 5) hr = int_of(t[4]);
    o = int16_t(o + NR / 2 - hr);
    if (!keyword_line(r, "SYMBOL_COLS", NC, t)) return -2;
    if (NC > symbol_col_count) {
        vpc::con_puts("Too many columns in symbol.\n\n");
        return -5;
    }
    if (NC < 0) NC = 0;
    int16_t hc = int16_t(NC / 2);
    if (t.size() >= 5) hc = int_of(t[4]);
    r.line(t);
    if (!same_word(word(t, 0), "BEGIN_SYMBOL")) return -2;

    std::string tok;
    bool ended = false;
    for (int16_t row = 0; row < NR; ++row)
        for (int16_t col = 0; col < NC; ++col) {
            // Cells that an early END does not reach stay transparent.
            if (ended || !r.token(tok) || same_word(tok, "END")) {
                ended = true;
                symbol_rows[row][col] = -1;
                continue;
            }
            // Only the first character of a token counts. '0' to '9' give 0..9 and 'a' to 'f' give
            // 10..15, to which 240 is added when drawing, so 'c' is 12 and is drawn in colour 252.
            // A '*' leaves the pixel under it unchanged.
            const char ch = tok[0];
            symbol_rows[row][col] = ch == '*'                ? int16_t(-1)
                                    : ch >= 'a' && ch <= 'f' ? int16_t(ch - 'a' + 10)
                                                             : int16_t(ch - '0');
        }
    // Reading by tokens leaves the line end after the last cell unread. After a full symbol the
    // first call takes the rest of that row, and the second takes the line below it.
    r.skip_line();
    r.skip_line();

    for (;;) {
        if (!r.token(tok)) return -1;
        if (same_word(tok, "TYPE")) return next_section(r);
        const std::string label = tok;
        std::string lat, lon, unused;
        if (!r.token(lat) || !r.token(lon) || !r.token(unused)) return -1;
        // Esc gives a negative result, which also ends the loop in run_sections, so no later
        // section of this file is drawn.
        if (esc_dropping_others()) return -2;
        // The lower limit is included and the upper one is not, so adjoining ranges never both
        // show a record. The test comes after the whole record is read, which keeps the tokens in
        // step.
        if (!(lo <= scale && scale < hi)) continue;
        int32_t x = 0, y = 0;
        point_on_view(double_of(lat), double_of(lon), x, y);
        if (x + hc < 0 || x - hc >= screen_width || y + hr < 0 || y - hr >= screen_height) continue;
        for (int16_t row = 0; row < NR; ++row)
            for (int16_t col = 0; col < NC; ++col) {
                const int16_t v = symbol_rows[row][col];
                const int32_t px = x - hc + col, py = y - hr + row;
                if (v >= 0 && px >= 0 && px < screen_width && py >= 0 && py < screen_height)
                    plot_pixel(0, int16_t(px), int16_t(py), int16_t(240 + v));
            }
        // Half the label's width, to centre it on the point: 15 / ts pixels for each character,
        // less the gap after the last one. Four characters at ts = 1 give (60 - 5) / 2 = 27.
        const int32_t w = ((15 / ts) * int32_t(label.size()) + (-5) / ts) / 2;
        const int32_t lx = x - w, ly = y - o;
        // The position is tested in 32 bits because the cast to 16 could bring a far-off label
        // back onto the screen.
        if (lx > -32768 && lx < 32768 && ly > -32768 && ly < 32768)
            graph_text(text_colour, int16_t(lx), int16_t(ly), label.c_str(), ts, graph_font);
    }
}

// Draws all graph files of the directory or the one picked from a menu. Returns 1 when done, 0
// when there are no files, -1 when nothing was chosen or the file did not open, and -2 when its
// first line names no known type. Every way out gives the symbol store back.
int16_t graph_plot(const char* which)
{
    take_symbol_rows();
    const int16_t count = read_directory("*.grf");
    if (count <= 0) {
        free_symbol_rows();
        return 0;
    }
    sort_files_by_name(count);
    if (which && same_word(which, "all")) {
        for (int16_t i = 0; i < count; ++i) {
            const vpc::dos_file fp(file_table[file_order[i]].name, "rt");
            // With "all", a file that does not open or has an unknown type is passed over, and the
            // result is still 1.
            if (!fp) continue;
            const int16_t type = first_type(fp.get());
            if (type == 1 || type == 2) run_sections(fp.get(), type);
        }
        free_symbol_rows();
        return 1;
    }
    // The pointers refer to the entries of file_table, so the directory must not be read again
    // before the chosen file is opened.
    std::vector<const char*> names;
    for (int16_t i = 0; i < count; ++i) names.push_back(file_table[file_order[i]].name);
    const int16_t choice = key_menu(names.data(), count, 550, 25, 0, ui_colours.dark_grey, ui_colours.light_grey,
                                    ui_colours.white, graph_font);
    if (choice < 0 || choice >= count) {
        free_symbol_rows();
        return -1;
    }
    vpc::dos_file fp(names[size_t(choice)], "rt");
    if (!fp) {
        free_symbol_rows();
        return -1;
    }
    const int16_t type = first_type(fp.get());
    if (type != 1 && type != 2) {
        fp.close();
        free_symbol_rows();
        return -2;
    }
    // The section result is not passed on: once the first type is known the function returns 1,
    // even if a later section stops early.
    run_sections(fp.get(), type);
    fp.close();
    free_symbol_rows();
    return 1;
}
