// The console: output as a BIOS teletype into text memory, mirrored to a
// transcript (or straight to the terminal in the terminal front end), and the
// formatted input of whole typed lines handed out word by word.
#include <cstdarg>
#include <cstdio>

#include "pc/frontend.h"

namespace vpc {

namespace {

// ---- transcript: what the console printed, as lines of text. Backspace
// takes back the last character of the unfinished line, CR is left out.
std::string partial;
bool capturing = false;
std::string captured;

void emit(const std::string& s)
{
    if (s.empty()) return;
    if (capturing)
        captured += s;
    else
        std::fwrite(s.data(), 1, s.size(), stdout);
}

void transcript_put(char c)
{
    fe::register_shutdown();
    if (c == '\n') {
        partial += '\n';
        emit(partial);
        partial.clear();
    } else if (c == '\b') {
        if (!partial.empty()) partial.pop_back();
    } else if (c != '\r') {
        partial += c;
    }
}

void teletype(char c)
{
    regs r;
    r.ax = uint16_t(0x0E00 | uint8_t(c));
    r.bx = 0x0007;  // page 0; colour 7 in graphics modes
    int86(0x10, r);
}

// ---- formatted input
constexpr size_t max_typed_line = 255;
std::string line_buf;  // the line typed last
size_t line_pos = 0;   // what of it has been handed out

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Typed lines are echoed when keys come from a keyboard (the terminal, the
// window, a script); lines read from a pipe or file are not, as with any
// command-line program.
bool echo_lines() { return fe::source() != fe::input_source::stream; }

void echo(char c)
{
    if (echo_lines()) con_putc(c);
}

void rub_out(std::string& typed)
{
    typed.pop_back();
    if (echo_lines()) con_puts("\b \b");
}

// One typed line: Backspace takes back a character, Esc the whole line,
// Enter ends it. False at the end of input with nothing typed.
bool read_typed_line(std::string& typed)
{
    typed.clear();
    for (;;) {
        const int k = fe::key_read(true);
        if (k < 0) {
            if (typed.empty()) return false;
            echo('\n');
            return true;
        }
        const int ascii = k & 0xFF, scan = k >> 8;
        if (ascii == 13 || ascii == 10) {
            echo('\n');
            return true;
        }
        if (ascii == 8 || ascii == 127) {
            if (!typed.empty()) rub_out(typed);
        } else if (ascii == 27) {
            while (!typed.empty()) rub_out(typed);
        } else if (ascii == 0 || (ascii == 0xE0 && scan != 0) || (ascii < 32 && ascii != 9)) {
            // extended and control keys do not go into a line
        } else if (typed.size() < max_typed_line) {
            typed += char(ascii);
            echo(char(ascii));
        }
    }
}

bool rest_pending()
{
    for (size_t i = line_pos; i < line_buf.size(); ++i)
        if (!is_blank(line_buf[i])) return true;
    return false;
}

}  // namespace

namespace fe {

void transcript_capture(bool on)
{
    capturing = on;
    captured.clear();
}

std::string transcript_take()
{
    std::string s = std::move(captured);
    captured.clear();
    s += partial;
    partial.clear();
    return s;
}

void transcript_flush()
{
    emit(partial);
    partial.clear();
    std::fflush(stdout);
}

void console_reset()
{
    line_buf.clear();
    line_pos = 0;
}

}  // namespace fe

void con_putc(char c)
{
    if (fe::current() == front_end::terminal) {
        std::fputc(c, stdout);
        return;
    }
    if (c == '\n') teletype('\r');
    teletype(c);
    transcript_put(c);
}

void con_puts(std::string_view s)
{
    if (fe::current() == front_end::terminal) {
        std::fwrite(s.data(), 1, s.size(), stdout);
        return;
    }
    for (char c : s) con_putc(c);
}

int con_printf(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int n = con_vprintf(fmt, ap);
    va_end(ap);
    return n;
}

int con_failed(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    con_vprintf(fmt, ap);
    va_end(ap);
    return exit_failed;
}

int con_vprintf(const char* fmt, va_list ap)
{
    va_list again;
    va_copy(again, ap);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, fmt, ap);
    if (n < 0) {
        va_end(again);
        return n;
    }
    if (size_t(n) < sizeof small) {
        va_end(again);
        con_puts(std::string_view(small, size_t(n)));
        return n;
    }
    std::string big(size_t(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), fmt, again);
    va_end(again);
    con_puts(std::string_view(big.data(), size_t(n)));
    return n;
}

bool con_read_word(std::string& word)
{
    for (;;) {
        while (line_pos < line_buf.size() && is_blank(line_buf[line_pos])) ++line_pos;
        if (line_pos < line_buf.size()) {
            const size_t start = line_pos;
            while (line_pos < line_buf.size() && !is_blank(line_buf[line_pos])) ++line_pos;
            word = line_buf.substr(start, line_pos - start);
            return true;
        }
        std::string typed;
        if (!read_typed_line(typed)) {
            fe::console_reset();
            return false;
        }
        line_buf = std::move(typed);
        line_pos = 0;
    }
}

bool con_read_line(std::string& line)
{
    if (rest_pending()) {
        line = line_buf.substr(line_pos);
        fe::console_reset();
        return true;
    }
    fe::console_reset();
    return read_typed_line(line);
}

void con_discard_line() { fe::console_reset(); }

}  // namespace vpc
