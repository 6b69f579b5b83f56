// Reader of the editor's control file. The file is a stream of white-space
// separated tokens; numbers are taken from the front of a token the way a
// "%f" or "%d" conversion takes them, and what follows the number stays for
// the next read.
#include "lineedit/control_file.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "pc/text_scan.h"
#include "pc/vpc.h"

// Holds the settings that read_control fills in a single forward pass over the file: projection
// and start view, colour table, keyword colours, then groups with symbol and fill sections among
// them. The order matters, because later sections name colours and color_index looks them up in
// the table read before. The read functions share one token_stream, whose push-back lets a failed
// or partial number leave its text for the next read. An error ends the pass with a negative code
// and leaves what was read so far in place.
editor_control ec{};

namespace {

// Token source over an open file, with one token of push-back.
struct token_stream {
    text_scanner in;
    std::string pending;
    bool has_pending = false;

    explicit token_stream(std::FILE* f) : in(f) {}

    // The next token, kept whole; false at the end of the file (a Ctrl-Z
    // ends it too).
    bool next(std::string& tok)
    {
        // A token pushed back comes out before the file is read further, which keeps the order of
        // the text.
        if (has_pending) {
            tok = pending;
            has_pending = false;
            return true;
        }
        return in.word(tok, scan_no_limit);
    }

    void push_back(const std::string& tok)
    {
        // There is room for one token. The number readers always take a token before they push one
        // back, so the place is free by then.
        pending = tok;
        has_pending = true;
    }

    // A number from the front of the next token; the rest of the token
    // stays. On failure the token stays whole.
    bool read_double(double& v)
    {
        std::string tok;
        if (!next(tok)) return false;
        const char* s = tok.c_str();
        char first = s[0];
        // strtod also accepts words such as "inf" and "nan"; the test on the first character keeps
        // a name of that kind from being read as a number.
        bool starts = std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '+' || first == '.';
        char* endp = nullptr;
        double d = starts ? std::strtod(s, &endp) : 0.0;
        if (!starts || endp == s) {
            push_back(tok);
            return false;
        }
        v = d;
        // "12.5abc" gives 12.5 and leaves "abc" as the next token. A token used up whole leaves
        // nothing behind.
        if (*endp) push_back(std::string(endp));
        return true;
    }

    bool read_float(float& v)
    {
        double d;
        if (!read_double(d)) return false;
        v = float(d);
        return true;
    }

    bool read_int(long& v)
    {
        std::string tok;
        if (!next(tok)) return false;
        const char* s = tok.c_str();
        char* endp = nullptr;
        // Base 10 stops at the first character that is no digit: "3.5" gives 3 and leaves ".5" to
        // be read next.
        long n = std::strtol(s, &endp, 10);
        if (endp == s) {
            push_back(tok);
            return false;
        }
        v = n;
        if (*endp) push_back(std::string(endp));
        return true;
    }
};

// Copies a token into a fixed field, cut to fit.
template <size_t N>
void copy_field(char (&field)[N], const std::string& s)
{
    // snprintf writes at most N - 1 characters and a closing zero, so a long name is cut short and
    // not refused.
    std::snprintf(field, N, "%s", s.c_str());
}

// The int16 nearest to v.
int16_t saturate16(long v) { return int16_t(std::clamp<long>(v, INT16_MIN, INT16_MAX)); }

// The first colour slot of the record whose name equals name without regard
// to case, or -1.
int16_t colour_slot(const editor_control& rec, const std::string& name)
{
    for (int16_t i = 0; i < colour_slots; ++i)
        if (same_word(name, rec.colours[i].name)) return i;
    return -1;
}

// Ties each word of the file to its index in keyword_colour. A new keyword needs a row here as
// well as a slot.
const struct {
    const char* word;
    int slot;
} keyword_table[] = {
    {"menu_background", key_menu_background},
    {"text", key_text},
    {"highlight", key_highlight},
    {"background", key_background},
    {"graticule", key_graticule},
    {"lat/lon", key_latlon},
    {"black", key_black},
};

// The symbol section after "begin_names": 0 at "end_names" or the end of the file, else a code.
int16_t read_symbols(token_stream& ts, editor_control& rec)
{
    std::string name;
    while (ts.next(name)) {
        if (same_word(name, "end_names")) return 0;
        symbol_entry s{};
        copy_field(s.name, name);
        std::string sep, on, text, colour;
        ts.next(sep);
        ts.next(on);
        if (same_word(on, "ON")) {
            s.on = 1;
        } else if (same_word(on, "OFF")) {
            s.on = 0;
        } else {
            vpc::con_printf("'%s' is not marked ON or OFF\n\n", name.c_str());
            return control_fatal;
        }
        ts.next(text);
        copy_field(s.text, text);
        if (!ts.read_float(s.a) || !ts.read_float(s.b)) {
            vpc::con_printf("Bad numbers for symbol '%s'\n", name.c_str());
            return control_fatal;
        }
        ts.next(colour);
        int16_t slot = colour_slot(rec, colour);
        if (slot < 0) {
            vpc::con_printf("'%s' %s '%s'\n", sep.c_str(), on.c_str(), colour.c_str());
            return control_bad_colour;
        }
        s.colour = slot;
        for (int r = 0; r < 11; ++r) {
            std::string row;
            if (!ts.next(row) || row.size() != 11) {
                vpc::con_printf("Bad symbol -- must be %d x %d\n", 11, 11);
                vpc::con_printf("%s %s %f %f %d\n", s.name, s.text, double(s.a), double(s.b), s.colour);
                return control_bad_symbol;
            }
            copy_field(s.rows[r], row);
        }
        // The count runs over every symbol section of the file.
        if (rec.symbol_count >= symbol_max) {
            vpc::con_printf("Too many symbols\n");
            return control_fatal;
        }
        rec.symbols[rec.symbol_count++] = s;
    }
    return 0;
}

// The fill section after "fillin_ihs": 0, or control_fatal after its message.
int16_t read_fill(token_stream& ts, editor_control& rec, int16_t slot)
{
    rec.fill_kind = 3;
    rec.fill_group = int16_t(slot - 1);
    std::string sep;
    ts.next(sep);
    long n = 0;
    if (!ts.read_int(n) || n <= 0) {
        vpc::con_printf("Could not find max min pixel sizes for fill file\n");
        return control_fatal;
    }
    if (n > fill_range_max) {
        vpc::con_printf("Too many fill ranges (%ld, at most %d)\n", n, fill_range_max);
        return control_fatal;
    }
    for (long i = 0; i < n; ++i) {
        std::string name;
        ts.next(name);
        fill_range& r = rec.fill_ranges[i];
        copy_field(r.name, name);
        if (!ts.read_float(r.maximum) || !ts.read_float(r.minimum)) {
            vpc::con_printf("Bad max or min in fill group assignment '%s'\n", name.c_str());
            return control_fatal;
        }
    }
    rec.fill_range_count = int16_t(n);

    long previous = 0;
    std::string tok;
    while (ts.next(tok)) {
        if (same_word(tok, "end")) return 0;
        char* endp = nullptr;
        long index = std::strtol(tok.c_str(), &endp, 10);
        if (endp == tok.c_str() || *endp) {
            vpc::con_printf("Error (2) reading fill color %ld\n", previous + 1);
            return control_fatal;
        }
        float v[3];
        std::string name;
        if (!ts.read_float(v[0]) || !ts.read_float(v[1]) || !ts.read_float(v[2]) || !ts.next(name)) {
            vpc::con_printf("Error (1) reading fill color %ld\n", previous + 1);
            return control_fatal;
        }
        if (index < 0 || index >= fill_colour_max) {
            vpc::con_printf("Fill color index %ld outside 0 to 255\n", index);
            return control_fatal;
        }
        fill_colour& fc = rec.fills[index];
        for (int k = 0; k < 3; ++k) fc.v[k] = v[k];
        copy_field(fc.name, name);
        if (index > rec.fill_highest) rec.fill_highest = int16_t(index);
        if (rec.fill_order_count < fill_colour_max) rec.fill_order[++rec.fill_order_count] = int16_t(index);
        previous = index;
    }
    return 0;
}

}  // namespace

int16_t color_index(const char* name) { return colour_slot(ec, name); }

int16_t read_control(const char* path)
{
    vpc::dos_file f(path, "rb");
    if (!f) return control_no_file;
    // Read into a record of its own: ec changes only when the whole file is read.
    const auto parsed = std::make_unique<editor_control>();
    editor_control& rec = *parsed;
    token_stream ts(f.get());
    std::string tok;

    // Projection letter and start view.
    if (ts.next(tok) && tok.size() == 1 && std::strchr("Salmps", tok[0])) {
        rec.projection = tok[0];
        if (!ts.read_float(rec.pixsize) || !ts.read_float(rec.clat) || !ts.read_float(rec.clon) ||
            !ts.read_float(rec.graticule))
            return control_bad_view;
        if (!(rec.pixsize > 0.0f) || rec.clat < -90.0f || rec.clat > 90.0f) return control_bad_view;
    }

    // Colours.
    for (;;) {
        if (!ts.next(tok)) return control_no_colours;
        if (same_word(tok, "begin_color")) break;
    }
    for (int i = 0; i < colour_slots; ++i) {
        if (!ts.next(tok)) break;
        colour_entry& c = rec.colours[i];
        copy_field(c.name, tok);
        if (same_word(tok, "end_color")) break;
        std::string sep;
        ts.next(sep);
        long r, g, b;
        if (!ts.read_int(r) || !ts.read_int(g) || !ts.read_int(b)) break;
        c.red = saturate16(r);
        c.green = saturate16(g);
        c.blue = saturate16(b);
    }

    // Keyword colours.
    for (;;) {
        if (!ts.next(tok)) return control_no_vectors;
        if (same_word(tok, "begin_vector")) break;
        for (const auto& k : keyword_table) {
            if (!same_word(tok, k.word)) continue;
            std::string sep, colour;
            ts.next(sep);
            ts.next(colour);
            int16_t slot = colour_slot(rec, colour);
            if (slot < 0) {
                if (k.slot == key_highlight)
                    vpc::con_printf("'%s %s '%s'\n", tok.c_str(), sep.c_str(), colour.c_str());
                else
                    vpc::con_printf("'%s' %s '%s'\n", tok.c_str(), sep.c_str(), colour.c_str());
                return control_bad_colour;
            }
            rec.keyword_colour[k.slot] = slot;
            break;
        }
    }

    // Groups, symbols and fills.
    int16_t slot = 0;
    while (slot < group_slots) {
        if (!ts.next(tok)) break;
        vector_group& g = rec.groups[slot];
        copy_field(g.name, tok);
        if (same_word(tok, "begin_names")) {
            int16_t r = read_symbols(ts, rec);
            if (r < 0) return r;
            continue;
        }
        if (same_word(tok, "fillin_ihs")) {
            int16_t r = read_fill(ts, rec, slot);
            if (r < 0) return r;
            continue;
        }
        if (same_word(tok, "end_vector")) {
            g = vector_group{};
            break;
        }
        std::string sep, on;
        ts.next(sep);
        long count = 0;
        if (!ts.read_int(count)) count = 0;
        ts.next(on);
        std::snprintf(rec.labels[slot].off, sizeof rec.labels[slot].off, "%s OFF", tok.c_str());
        std::snprintf(rec.labels[slot].on, sizeof rec.labels[slot].on, "%s ON", tok.c_str());
        g.on = same_word(on, "ON") ? 1 : 0;
        if (count <= 0 || count > group_entry_max) {
            vpc::con_printf("Bad M.Ns = %ld\n", count);
            return control_bad_count;
        }
        g.count = int16_t(count);
        for (int e = 0; e < count; ++e) {
            vector_file_entry& v = g.entries[e];
            std::string name, colour;
            if (!ts.next(name)) {
                vpc::con_printf("Group '%s' ends before its %ld line files\n", g.name, count);
                return control_bad_entry;
            }
            copy_field(v.name, name);
            if (!ts.read_float(v.upper) || !ts.read_float(v.lower)) {
                vpc::con_printf("Bad scale for line file '%s' in group '%s'\n", name.c_str(), g.name);
                return control_bad_entry;
            }
            if (!ts.next(colour)) {
                vpc::con_printf("Group '%s' ends before its %ld line files\n", g.name, count);
                return control_bad_entry;
            }
            int16_t c = colour_slot(rec, colour);
            if (c < 0) {
                vpc::con_printf("'%s' %f %f '%s'\n", name.c_str(), double(v.upper), double(v.lower), colour.c_str());
                return control_bad_colour;
            }
            v.colour = c;
        }
        ++slot;
    }
    rec.group_count = slot > group_max ? int16_t(group_max) : slot;
    const char* closing[3] = {"all ON", "all OFF", "exit"};
    for (int i = 0; i < 3; ++i) {
        group_label& l = rec.labels[rec.group_count + i];
        std::snprintf(l.off, sizeof l.off, "%s", closing[i]);
        std::snprintf(l.on, sizeof l.on, "%s", closing[i]);
    }

    if (rec.projection == 0) {
        vpc::con_printf("No projection letter and start view at the top of control file '%s'\n\n", path);
        return control_no_projection;
    }
    ec = rec;
    return 1;
}
