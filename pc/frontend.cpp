// The front ends' common part: where keys come from when the program waits
// (script, standard input as bytes, a raw terminal, the window), the guards
// that end a run whose input is used up, and the bus's refresh tick.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>

#include "pc/frontend.h"

namespace vpc::fe {

namespace {

front_end current_fe = front_end::headless;
input_source current_source = input_source::none;

// ---- the guards
constexpr unsigned max_end_reads = 1000;      // key reads at the end of input before the run ends
constexpr unsigned idle_kbhit_polls = 10000;  // empty kbhit polls without drawing that mean "waiting"
unsigned end_reads = 0;
unsigned idle_polls = 0;
uint64_t idle_generation = 0;
uint64_t ticks = 0, idle_ticks = 0;

using clock_type = std::chrono::steady_clock;

bool due(clock_type::time_point& last, int ms)
{
    const auto now = clock_type::now();
    if (now - last < std::chrono::milliseconds(ms)) return false;
    last = now;
    return true;
}

// ---- bytes of standard input, or of a test string
bool use_text = false;
std::string text_bytes;
size_t text_pos = 0;
unsigned char in_buf[4096];
size_t in_len = 0, in_pos = 0;
bool in_ended = false;

// Waits up to timeout_ms (-1: for ever) for a byte. -1 at the end of the
// input, -2 when the time ran out.
int peek_byte(int timeout_ms = -1)
{
    if (use_text) return text_pos < text_bytes.size() ? uint8_t(text_bytes[text_pos]) : -1;
    if (in_pos < in_len) return in_buf[in_pos];
    if (in_ended) return -1;
    if (timeout_ms >= 0) {
        pollfd p{0, POLLIN, 0};
        const int r = ::poll(&p, 1, timeout_ms);
        // An interrupted wait is a wait that found nothing: the blocking read
        // below must never run for a key-waiting test.
        if (r == 0 || (r < 0 && errno == EINTR)) return -2;
    }
    for (;;) {
        const ssize_t n = ::read(0, in_buf, sizeof in_buf);
        if (n > 0) {
            in_len = size_t(n);
            in_pos = 0;
            return in_buf[0];
        }
        if (n < 0 && errno == EINTR) continue;
        in_ended = true;
        return -1;
    }
}

int get_byte(int timeout_ms = -1)
{
    const int b = peek_byte(timeout_ms);
    if (b >= 0) {
        if (use_text)
            ++text_pos;
        else
            ++in_pos;
    }
    return b;
}

void push_char(int b)
{
    if (b == '\r' || b == '\n')
        dev::key_push(13, 0x1C);
    else if (b == 127 || b == 8)
        dev::key_push(8, 0x0E);
    else
        dev::key_push(uint8_t(b), scan_of_char(uint8_t(b)));
}

// One key from a pipe or file. A line end alone (LF, CR or CR LF) is Enter;
// outside a typed line a printable byte takes the line end after it along,
// so that one-key answers can be given one a line. Ctrl-Z ends the input.
bool stream_read_key(bool line_mode)
{
    std::fflush(stdout);
    const int b = get_byte();
    if (b < 0 || b == 0x1A) {
        if (b == 0x1A) {
            in_ended = true;
            in_pos = in_len;
            if (use_text) text_pos = text_bytes.size();
        }
        return false;
    }
    if (b == '\r') {
        if (peek_byte() == '\n') get_byte();
    } else if (!line_mode && b >= 32 && b != 127) {
        const int n = peek_byte();
        if (n == '\r') {
            get_byte();
            if (peek_byte() == '\n') get_byte();
        } else if (n == '\n') {
            get_byte();
        }
    }
    push_char(b);
    return true;
}

// ---- the raw terminal
bool raw_on = false;
termios saved_termios;

void restore_on_signal(int sig)
{
    if (raw_on) ::tcsetattr(0, TCSANOW, &saved_termios);
    dev::dos_drop_partials();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Escape sequences of a terminal's special keys: the final byte, and the
// number before '~' (0 when none).
bool sequence_key(int final, int number, uint8_t& scan)
{
    switch (final) {
    case 'A': scan = 0x48; return true;
    case 'B': scan = 0x50; return true;
    case 'C': scan = 0x4D; return true;
    case 'D': scan = 0x4B; return true;
    case 'H': scan = 0x47; return true;
    case 'F': scan = 0x4F; return true;
    case 'P': scan = 0x3B; return true;
    case 'Q': scan = 0x3C; return true;
    case 'R': scan = 0x3D; return true;
    case 'S': scan = 0x3E; return true;
    case '~': break;
    default: return false;
    }
    switch (number) {
    case 1:
    case 7: scan = 0x47; return true;
    case 2: scan = 0x52; return true;
    case 3: scan = 0x53; return true;
    case 4:
    case 8: scan = 0x4F; return true;
    case 5: scan = 0x49; return true;
    case 6: scan = 0x51; return true;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: scan = uint8_t(0x3B + number - 11); return true;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: scan = uint8_t(0x40 + number - 17); return true;
    default: return false;
    }
}

// One key from the terminal, waiting up to timeout_ms (-1: for ever).
// Returns 1 when a key went into the queue, 0 when none came, -1 at the end.
int tty_read_key(int timeout_ms)
{
    terminal_raw();
    std::fflush(stdout);
    const int b = get_byte(timeout_ms);
    if (b == -2) return 0;
    if (b < 0) return -1;
    if (b != 27) {
        push_char(b);
        return 1;
    }
    const int n = get_byte(40);
    if (n < 0) {
        dev::key_push(27, 0x01);  // Esc on its own
        return 1;
    }
    if (n == '[' || n == 'O') {
        // ESC [ or ESC O, a number (modifiers after ';' are not told apart),
        // a final byte. An unknown sequence is dropped.
        int number = 0;
        bool in_modifiers = false;
        for (int i = 0; i < 8; ++i) {
            const int c = get_byte(40);
            if (c < 0) break;
            if (std::isdigit(c)) {
                if (!in_modifiers) number = number * 10 + (c - '0');
                continue;
            }
            if (c == ';') {
                in_modifiers = true;
                continue;
            }
            uint8_t scan = 0;
            if (sequence_key(c, c == '~' ? number : 0, scan)) dev::key_push(0, scan);
            break;
        }
        return 1;
    }
    if (std::isalpha(n)) {
        dev::key_push(0, scan_of_char(uint8_t(std::tolower(n))));  // Alt-letter
        return 1;
    }
    dev::key_push(27, 0x01);
    push_char(n);
    return 1;
}

}  // namespace

front_end current() { return current_fe; }
input_source source() { return current_source; }

void select(front_end f, input_source s)
{
    current_fe = f;
    current_source = s;
    end_reads = 0;
    idle_polls = 0;
}

void reset_state()
{
    select(front_end::headless, input_source::none);
    dev::key_clear();
    console_reset();
}

void set_stream_text(const std::string& bytes)
{
    use_text = true;
    text_bytes = bytes;
    text_pos = 0;
    in_ended = false;
}

void terminal_raw()
{
    if (raw_on || current_source != input_source::tty || !::isatty(0)) return;
    if (::tcgetattr(0, &saved_termios) != 0) return;
    termios t = saved_termios;
    t.c_lflag &= tcflag_t(~(ICANON | ECHO));
    t.c_iflag &= tcflag_t(~(ICRNL | INLCR | IXON));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(0, TCSANOW, &t) != 0) return;
    raw_on = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT}) std::signal(sig, restore_on_signal);
}

void terminal_restore()
{
    if (!raw_on) return;
    std::fflush(stdout);
    ::tcsetattr(0, TCSANOW, &saved_termios);
    raw_on = false;
}

void end_of_input_read()
{
    if (++end_reads < max_end_reads) return;
    transcript_flush();
    std::fprintf(stderr, "%s: the input has ended and the program keeps asking for keys; the run ends\n",
                 program_name());
    pc_exit(status_input_ended);
}

bool wait_key(bool line_mode)
{
    if (current_fe == front_end::terminal) std::fflush(stdout);
    switch (current_source) {
    case input_source::none: return false;
    case input_source::script:
        for (;;) {
            if (dev::key_pending()) return true;
            if (script_used_up()) script_ended();
            if (window_is_open()) window_pump(0);
            script_take_step();
        }
    case input_source::stream: return stream_read_key(line_mode);
    case input_source::tty:
        for (;;) {
            const int r = tty_read_key(-1);
            if (r < 0) return false;
            if (dev::key_pending()) return true;
        }
    case input_source::window:
        for (;;) {
            if (dev::key_pending()) return true;
            window_pump(100);
        }
    }
    return false;
}

void mouse_poll()
{
    static uint64_t last_generation = ~uint64_t(0);
    switch (current_source) {
    case input_source::script:
        if (window_is_open()) window_pump(0);
        do {
            if (script_used_up()) script_ended();
        } while (!script_take_step());
        break;
    case input_source::window: {
        // A poll loop that draws nothing sleeps between events.
        const uint64_t g = dev::video_generation();
        window_pump(g == last_generation ? 10 : 0);
        last_generation = g;
        break;
    }
    default: break;
    }
}

void kbhit_empty()
{
    static clock_type::time_point last_check;
    const uint64_t g = dev::video_generation();
    if (g != idle_generation || ticks != idle_ticks) {
        idle_generation = g;
        idle_ticks = ticks;
        idle_polls = 0;
    } else if (idle_polls < idle_kbhit_polls) {
        ++idle_polls;
    }
    const bool waiting = idle_polls >= idle_kbhit_polls;
    switch (current_source) {
    case input_source::none:
    case input_source::stream:
        // Nothing is taken while the program draws; a program that only
        // polls is waiting, and gets the next key (Esc at the end).
        if (!waiting) return;
        idle_polls = 0;
        if (current_source == input_source::stream && stream_read_key(false)) return;
        dev::key_push(27, 0x01);
        end_of_input_read();
        return;
    case input_source::script:
        if (!waiting) return;
        idle_polls = 0;
        if (window_is_open()) window_pump(0);
        do {
            if (script_used_up()) script_ended();
        } while (!script_take_step());
        return;
    case input_source::tty:
        if (waiting) {
            if (tty_read_key(10) < 0) {
                dev::key_push(27, 0x01);
                end_of_input_read();
            }
        } else if (due(last_check, 5) && tty_read_key(0) < 0) {
            dev::key_push(27, 0x01);
            end_of_input_read();
        }
        return;
    case input_source::window:
        if (waiting)
            window_pump(10);
        else if (due(last_check, 5))
            window_pump(0);
        return;
    }
}

}  // namespace vpc::fe

namespace vpc::dev {

void frontend_tick()
{
    static std::chrono::steady_clock::time_point last;
    ++fe::ticks;
    if (fe::window_is_open() && fe::due(last, 16)) fe::window_pump(0);
}

void frontend_before_exec()
{
    fe::transcript_flush();
    fe::terminal_restore();
    fe::window_close();
}

}  // namespace vpc::dev
