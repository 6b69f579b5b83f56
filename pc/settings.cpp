// Start-up: the settings (VPC_* variables), the choice of the front end, the
// devices powered on, and the shut-down that runs at exit.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "pc/frontend.h"

namespace vpc {

namespace {

// Set by the first pc_start; later calls return at once and leave the devices as they are.
bool started = false;
bool shutdown_registered = false;
std::string name_of_program = "vpc";

// An unset variable and an empty one both give an empty string, so the callers treat either as
// "use the default".
std::string setting(const char* var)
{
    const char* v = std::getenv(var);
    return v ? std::string(v) : std::string();
}

// Ends through std::exit, which runs shutdown() only once pc_start has registered it. Refusals
// before that point come before any device is powered on.
[[noreturn]] void refuse(const std::string& what, int status)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", name_of_program.c_str(), what.c_str());
    std::exit(status);
}

constexpr int status_bad_setting = 2;
constexpr int status_no_display = 1;

bool display_named() { return !setting("DISPLAY").empty() || !setting("WAYLAND_DISPLAY").empty(); }

}  // namespace

namespace fe {

const char* program_name() { return name_of_program.c_str(); }

// Must bear being called twice: pc_exit calls it directly, and std::exit then runs it again
// through the atexit handler. On the second pass uart_shutdown finds no ports left to close.
void shutdown()
{
    transcript_flush();
    terminal_restore();
    window_close();
    dev::uart_shutdown();
    std::fflush(stdout);
}

void register_shutdown()
{
    if (shutdown_registered) return;
    shutdown_registered = true;
    std::atexit(shutdown);
}

}  // namespace fe

// Works in a fixed order: check the settings, choose the front end, power on the devices, then
// open the window or prepare the terminal or script. A bad value found in the first part ends the
// program before any device is touched.
void pc_start(program_kind kind, const char* program_name)
{
    if (started) return;
    started = true;
    // Set before the checks, since refuse() puts this name in front of its message.
    if (program_name && *program_name) name_of_program = program_name;

    // ---- read and check every setting first
    const std::string display = setting("VPC_DISPLAY");
    if (!display.empty() && display != "window" && display != "terminal" && display != "headless")
        refuse("VPC_DISPLAY=" + display + " is not window, terminal or headless", status_bad_setting);

    // The board used when VPC_BOARD is unset or empty.
    dev::board board = dev::board::et4000;
    const std::string board_name = setting("VPC_BOARD");
    if (!board_name.empty() && !dev::board_from_name(board_name, board))
        refuse("VPC_BOARD=" + board_name +
                   " is not a board (vga, paradise, paradise256, ati, et3000, et4000, trident, everex, mono)",
               status_bad_setting);

    const std::string mouse = setting("VPC_MOUSE");
    if (!mouse.empty() && mouse != "on" && mouse != "off")
        refuse("VPC_MOUSE=" + mouse + " is not on or off", status_bad_setting);

    // Stays 0 when VPC_SCALE is not given, a value the setting itself cannot produce; window_open
    // receives it as it is.
    int scale = 0;
    const std::string scale_text = setting("VPC_SCALE");
    if (!scale_text.empty()) {
        char* end = nullptr;
        // Overflow needs no errno check: strtol saturates, and the result then falls outside 1 to
        // 16.
        const long s = std::strtol(scale_text.c_str(), &end, 10);
        if (*end || s < 1 || s > 16)
            refuse("VPC_SCALE=" + scale_text + " is not a whole factor from 1 to 16", status_bad_setting);
        scale = int(s);
    }

    std::vector<fe::script_step> steps;
    const std::string script = setting("VPC_SCRIPT");
    if (!script.empty()) {
        // A directory opens for reading on Linux and reads as nothing: it
        // would pass for an empty script.
        struct stat st;
        if (::stat(script.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            refuse("VPC_SCRIPT=" + script + " is a directory, not a script", status_bad_setting);
        std::ifstream in(script, std::ios::binary);
        if (!in) refuse("VPC_SCRIPT=" + script + ": cannot open: " + std::strerror(errno), status_bad_setting);
        std::ostringstream text;
        // Inserting an empty buffer would set the fail bit on text, so an empty file is skipped
        // and simply gives a script without steps.
        if (in.peek() != std::ifstream::traits_type::eof()) text << in.rdbuf();
        if (in.bad()) refuse("VPC_SCRIPT=" + script + ": cannot read", status_bad_setting);
        std::string err;
        // Parsed here, so that a faulty script is reported before power-on; the steps wait in this
        // list until script_load takes them at the end.
        if (!fe::script_parse(text.str(), steps, err)) refuse("script " + script + ", " + err, status_bad_setting);
    }

    // ---- the front end. A console program never opens a window.
    front_end f;
    if (display == "window")
        f = front_end::window;
    else if (display == "terminal")
        f = front_end::terminal;
    else if (display == "headless")
        f = front_end::headless;
    else if (!script.empty())
        f = front_end::headless;
    else if (kind == program_kind::graphics && display_named())
        f = front_end::window;
    else
        f = front_end::terminal;
    // Applies to an explicit VPC_DISPLAY=window as well: a console program then runs headless if
    // it has a script and on the terminal if not.
    if (kind == program_kind::console && f == front_end::window)
        f = script.empty() ? front_end::terminal : front_end::headless;
    // Reached by VPC_DISPLAY=terminal as well as by the default choice when no script is given and
    // no display is named.
    if (kind == program_kind::graphics && f == front_end::terminal)
        refuse("no display is reachable for the screen (set DISPLAY for a window, or VPC_SCRIPT for a headless run)",
               status_no_display);

    // ---- power on
    dev::video_reset(board);
    dev::mouse_set_installed(mouse != "off");
    fe::mouse_power_on();
    dev::key_clear();
    fe::console_reset();
    dev::dos_reset_from_settings();
    dev::uart_reset_from_settings();
    // Registered before the window opens and the terminal goes raw, so that a later refusal or a
    // plain exit still undoes both.
    fe::register_shutdown();

    // A script takes precedence over the front end as the source of input, so a window can be
    // driven by one. Headless without a script leaves the source at none.
    fe::input_source src = fe::input_source::none;
    if (!script.empty())
        src = fe::input_source::script;
    else if (f == front_end::window)
        src = fe::input_source::window;
    else if (f == front_end::terminal)
        src = ::isatty(0) ? fe::input_source::tty : fe::input_source::stream;
    fe::select(f, src);

    if (f == front_end::window) {
        std::string why;
        // A set SDL_VIDEODRIVER passes this test without a named display; window_available and
        // window_open still have to succeed.
        if (!display_named() && setting("SDL_VIDEODRIVER").empty())
            refuse("no display is reachable for the screen (DISPLAY is not set)", status_no_display);
        if (!fe::window_available(why)) refuse(why, status_no_display);
        if (!fe::window_open(scale, why))
            refuse("no display is reachable for the screen (" + why + ")", status_no_display);
    }
    if (src == fe::input_source::tty) fe::terminal_raw();
    // Comes last because loading runs the leading ahead steps at once, and the key_clear above
    // must not follow them.
    if (src == fe::input_source::script) fe::script_load(std::move(steps));
}

front_end current_front_end() { return fe::current(); }

void pc_exit(int status)
{
    fe::shutdown();
    std::exit(status);
}

}  // namespace vpc
