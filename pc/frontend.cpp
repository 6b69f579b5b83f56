// Placeholder front ends, keyboard, console and mouse: replaced by the real ones.
#include <cstdarg>
#include <cstdlib>
#include <iostream>

#include "pc/devices.h"

namespace vpc {
void pc_start(program_kind, const char*) {}
front_end current_front_end() { return front_end::terminal; }
void pc_exit(int status) { std::fflush(stdout); std::exit(status); }
bool kbhit() { return false; }
int getch() { int c = std::getchar(); return c == EOF ? 27 : c; }
int getche() { int c = getch(); std::putchar(c); return c; }
void con_putc(char c) { std::putchar(c); }
void con_puts(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }
int con_printf(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = std::vprintf(fmt, ap);
    va_end(ap);
    return n;
}
static std::string pending;
bool con_read_word(std::string& w) { return bool(std::cin >> w); }
bool con_read_line(std::string& l) { return bool(std::getline(std::cin, l)); }
void con_discard_line() {}
namespace dev {
void key_push(uint8_t, uint8_t) {}
bool key_pending() { return false; }
void key_clear() {}
void mouse_int33(regs&) {}
void mouse_host_move(int, int) {}
void mouse_host_button(int, bool) {}
void mouse_set_installed(bool) {}
void frontend_tick() {}
void frontend_before_exec() {}
}  // namespace dev
}  // namespace vpc
