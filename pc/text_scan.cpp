/*
 * Reads words, lines and numbers from a C stream, and converts numbers out of text already in
 * memory. All reading goes through get(), which turns the end of the file or a Ctrl-Z into EOF and
 * latches at_end until rewind(). peek() is get() with the character pushed back, which lets word()
 * and integer() stop in front of the character that ends them. integer() gathers its digits and
 * leaves the conversion to long_from, which the line helper shares.
 */
#include "pc/text_scan.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {

// A fixed set that does not depend on the locale; EOF is not in it, so loops that skip space test
// for EOF separately.
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

int text_scanner::get()
{
    if (at_end || !file) return EOF;
    int c = std::fgetc(file);
    if (c == EOF || c == 0x1A) {
        if (c == 0x1A) std::ungetc(c, file);
        at_end = true;
        return EOF;
    }
    return c;
}

// Reaching the end here latches at_end too, just as get() does.
int text_scanner::peek()
{
    int c = get();
    if (c != EOF) std::ungetc(c, file);
    return c;
}

bool text_scanner::word(std::string& w, size_t limit)
{
    w.clear();
    too_long = false;
    int c = get();
    while (c != EOF && is_space(c)) c = get();
    if (c == EOF) return false;
    // An overlong word is still consumed whole: with limit 3, "abcdef" gives "abc" and sets
    // too_long.
    while (c != EOF && !is_space(c)) {
        if (w.size() < limit)
            w.push_back(char(c));
        else
            too_long = true;
        c = peek();
        if (c == EOF || is_space(c)) break;
        c = get();
    }
    return true;
}

// An empty line returns true with an empty l. Every CR is dropped, wherever it stands in the line.
bool text_scanner::line(std::string& l)
{
    l.clear();
    too_long = false;
    int c = get();
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        if (c != '\r') {
            if (l.size() < scan_keep_limit)
                l.push_back(char(c));
            else
                too_long = true;
        }
        c = get();
    }
    return true;
}

void text_scanner::skip_line()
{
    int c = get();
    while (c != EOF && c != '\n') c = get();
}

bool text_scanner::integer(long& v)
{
    int c = peek();
    while (c != EOF && is_space(c)) {
        get();
        c = peek();
    }
    if (c == EOF) return false;
    std::string digits;
    if (c == '+' || c == '-') {
        get();
        digits.push_back(char(c));
        c = peek();
        if (c == EOF || !std::isdigit(c)) return false;  // a lone sign is no number
    } else if (!std::isdigit(c)) {
        return false;
    }
    while (c != EOF && std::isdigit(c)) {
        // Digits past 40 characters, sign included, are consumed but not kept.
        if (digits.size() < 40) digits.push_back(char(c));
        get();
        c = peek();
    }
    return long_from(digits, v);
}

void text_scanner::rewind()
{
    if (!file) return;
    std::rewind(file);
    at_end = false;
}

bool same_word(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Converts the leading number and ignores what follows: "12abc" gives 12, while "abc" and "-"
// return false.
bool long_from(std::string_view w, long& v)
{
    size_t i = 0;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    if (i >= w.size() || !std::isdigit(static_cast<unsigned char>(w[i]))) return false;
    // strtol needs a terminated string, which a string_view does not promise, hence the copy.
    std::string s(w.substr(0, std::min<size_t>(w.size(), 64)));
    errno = 0;
    v = std::strtol(s.c_str(), nullptr, 10);  // saturates on overflow
    return true;
}

bool real_from(std::string_view w, double& v)
{
    // Decimal notation only: a sign, digits and a point, an exponent.
    size_t i = 0;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    bool digit = i < w.size() && std::isdigit(static_cast<unsigned char>(w[i]));
    // Accepts ".5" but not a lone "."; requiring a digit also keeps out the "inf" and "nan" that
    // strtod would take.
    bool point_digit = i + 1 < w.size() && w[i] == '.' && std::isdigit(static_cast<unsigned char>(w[i + 1]));
    if (!digit && !point_digit) return false;
    std::string s(w.substr(0, std::min<size_t>(w.size(), 128)));
    v = std::strtod(s.c_str(), nullptr);
    return true;
}

namespace {
// Returns the first word as a view into l, valid only as long as that text. A blank line gives an
// empty view, which both converters refuse.
std::string_view after_space(std::string_view l)
{
    size_t i = 0;
    while (i < l.size() && is_space(static_cast<unsigned char>(l[i]))) ++i;
    l.remove_prefix(i);
    size_t e = 0;
    while (e < l.size() && !is_space(static_cast<unsigned char>(l[e]))) ++e;
    return l.substr(0, e);
}
}  // namespace

bool long_from_line(std::string_view l, long& v) { return long_from(after_space(l), v); }
bool real_from_line(std::string_view l, double& v) { return real_from(after_space(l), v); }
