// Reading of the suite's text formats: words, whole lines and numbers, the
// way the run-time library's formatted input takes them. CR LF and LF both
// end a line; a Ctrl-Z ends the text. The Ctrl-Z stays unread, so that it
// ends the text for any later scanner of the same file too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Longest word or line that is kept; anything longer is consumed to its end
// and marked as too long, so that callers can refuse it.
constexpr size_t scan_keep_limit = 1024;
// A limit for words that are kept whole, whatever their length.
constexpr size_t scan_no_limit = size_t(-1);

struct text_scanner {
    std::FILE* file = nullptr;
    bool at_end = false;    // the end of the file or a Ctrl-Z was reached
    bool too_long = false;  // the last word or line exceeded its limit

    explicit text_scanner(std::FILE* f) : file(f) {}

    int get();   // next character, EOF at the end (or at a Ctrl-Z)
    int peek();  // the next character without taking it
    // The next white-space-delimited word, of which the first limit
    // characters are kept; false when none is left. The white space after
    // it stays unread.
    bool word(std::string& w, size_t limit = scan_keep_limit);
    // The rest of the current line without its line end; false at the end of
    // the file when no character is left.
    bool line(std::string& l);
    // Drops the rest of the current line, its line end included.
    void skip_line();
    // A decimal integer after white space, as "%d" reads it; false when none
    // stands there (the characters that do not form one stay unread).
    bool integer(long& v);
    // Back to the start of the file.
    void rewind();
};

// Case-insensitive comparison of two words.
bool same_word(std::string_view a, std::string_view b);

// A number read from the start of a word, as sscanf("%ld"/"%lf") takes it:
// false when the word does not start with one (the value is then untouched).
bool long_from(std::string_view w, long& v);
bool real_from(std::string_view w, double& v);
// The first number of a line, after leading white space.
bool long_from_line(std::string_view l, long& v);
bool real_from_line(std::string_view l, double& v);

// The low 16 bits of a value read for a 16-bit field.
inline int16_t low16(long v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long>(v) & 0xFFFFu));
}

// Copies text into a fixed field of N characters (N - 1 and the terminator);
// false, leaving the field untouched, when it does not fit.
template <size_t N>
bool set_field(char (&field)[N], std::string_view text)
{
    if (text.size() > N - 1) return false;
    text.copy(field, text.size());
    field[text.size()] = '\0';
    return true;
}
