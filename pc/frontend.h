// Inside the virtual PC: what the keyboard, console, mouse, script and the
// front ends share (frontend*.cpp, keyboard.cpp, console.cpp, mouse.cpp,
// script.cpp, settings.cpp, png*.cpp). Programs use vpc.h only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/devices.h"

namespace vpc::fe {

// ---------------------------------------------------------------- front end state (frontend.cpp)

// Where keys come from when the queue is empty.
enum class input_source {
    none,    // nothing: the input has ended (headless without a script)
    script,  // the script's steps
    stream,  // bytes of standard input (a pipe or a file) or of a test string
    tty,     // a terminal in raw mode
    window,  // the window's events
};

front_end current();
input_source source();
// Chooses the front end and its input; settings.cpp and tests.
void select(front_end f, input_source s);
// The machine's input and console records back to a quiet start: the headless
// front end with no input, the key queue empty, no pending line of
// formatted input.
void reset_state();

// The program waits for a key and the queue is empty. Returns with a key in
// the queue, or false at the end of input. line_mode: the key goes into a
// typed line (a stream then hands a line end over as Enter on its own).
bool wait_key(bool line_mode);
// A key read found the end of input: counts it and ends the run after 1000.
void end_of_input_read();
// The program polls the pointer (INT 33h function 3, 5 or 6) with the key
// queue empty.
void mouse_poll();
// kbhit found nothing.
void kbhit_empty();
// Before the program's own shut-down: terminal back to cooked mode.
void terminal_restore();
// Opens the terminal's raw mode when standard input is a terminal.
void terminal_raw();

// Test hook: standard input replaced by the bytes of a string.
void set_stream_text(const std::string& bytes);

// ---------------------------------------------------------------- keyboard (keyboard.cpp)

// Scan code of a character on a US keyboard (0 when none).
uint8_t scan_of_char(uint8_t c);
// Key by script name ("Enter", "F1", "Alt-X", "a"); false when unknown.
bool key_from_name(const std::string& name, uint8_t& ascii, uint8_t& scan);
// Next key as (ascii | scan << 8), waiting through the front end; -1 at
// the end of input.
int key_read(bool line_mode);
// Queue capacity; further keys are dropped as the BIOS does.
constexpr size_t key_queue_capacity = 256;

// ---------------------------------------------------------------- console (console.cpp)

// Where the transcript goes: standard output (default) or a string (tests).
void transcript_capture(bool on);
std::string transcript_take();
void transcript_flush();
// Forgets the pending line of formatted input.
void console_reset();

// ---------------------------------------------------------------- mouse (mouse.cpp)

struct mouse_view {
    bool installed = true;
    bool shown = false;
    int x = 0, y = 0;
    int buttons = 0;
};
mouse_view mouse_state();
// The mouse driver's virtual screen of the current mode: 640 wide for
// 320-wide modes and text modes, as the real driver does.
void mouse_virtual_size(int& w, int& h);
// The same for a mode number and a picture of width x height.
void mouse_virtual_size_of(int mode, int width, int height, int& w, int& h);
// The BIOS mode number (INT 10h function 0Fh).
int current_mode();
// Resets the driver to its power-on state (tests).
void mouse_power_on();

// ---------------------------------------------------------------- script (script.cpp)

struct script_step {
    enum kind_t { key, mouse, press, release, shot, dump } kind = key;
    int line = 0;
    uint8_t ascii = 0, scan = 0;  // key
    int x = 0, y = 0;             // mouse
    int button = 0;               // press, release
    std::string file;             // shot, dump
    bool ahead = false;           // taken together with the step before it
};

// Parses a script; on failure err holds "line N: ..." and false returns.
bool script_parse(const std::string& text, std::vector<script_step>& steps, std::string& err);
// Loads the steps as the running script and takes the leading `ahead` steps.
void script_load(std::vector<script_step> steps);
bool script_active();
bool script_used_up();
// Takes the next step and the `ahead` steps after it. Returns true when the
// step gave input (key, mouse, button), false for shot and dump.
bool script_take_step();
// The script is used up and the program waits: message, status 3.
[[noreturn]] void script_ended();

// ---------------------------------------------------------------- window (frontend_window.cpp)

// The window front end and the compressing PNG writer and reader live apart,
// in the shared module vpc_window.so (frontend_window.cpp, png.cpp), so
// that only the programs able to show a screen use SDL2 and libpng, and
// those load them only when a window opens or a PNG file is written or
// read: a headless run without shots never does.
struct window_ops {
    bool (*open)(int scale, std::string& why);
    void (*close)();
    void (*pump)(int block_ms);
    void (*present)(bool force);
    bool (*capture)(dev::screen_image& out);
    void (*warp)(int x, int y);
    bool (*is_open)();
};
using png_writer = bool (*)(const std::string& path, const dev::screen_image& img, std::string& err);
using png_reader = bool (*)(const std::string& path, dev::screen_image& img, std::string& err);

// What the module calls in the virtual PC: it links nothing of it.
struct window_host {
    mouse_view (*mouse_state)();
    void (*mouse_virtual_size_of)(int mode, int width, int height, int& w, int& h);
    int (*current_mode)();
    input_source (*source)();
    uint8_t (*scan_of_char)(uint8_t c);
    const char* (*program_name)();
    void (*exit)(int status);
    void (*video_render)(dev::screen_image& out);
    uint64_t (*video_generation)();
    void (*key_push)(uint8_t ascii, uint8_t scan);
    void (*mouse_host_move)(int x, int y);
    void (*mouse_host_button)(int button, bool down);
};

// What the module gives.
struct window_module {
    const window_ops* window = nullptr;
    png_writer write = nullptr;
    png_reader read = nullptr;
};

// The module's one exported function, found by this name: fills out and
// returns true when the module was built with the same interface version.
constexpr const char* window_module_entry = "vpc_window_module";
using window_module_entry_fn = bool (*)(int version, const window_host* host, window_module* out);
// Raised whenever window_host, window_module or window_ops change.
constexpr int window_module_version = 1;
constexpr const char* window_module_file = "vpc_window.so";

// Loads the module: true with out filled, else false with a reason. The
// programs that link pc_window (frontend_load.cpp) plug it in before main
// runs; without it no window opens and screenshots are written uncompressed.
using window_module_loader = bool (*)(window_module& out, std::string& why);
void plug_window_loader(window_module_loader load);

// Inside the module (png.cpp).
bool png_write_compressed(const std::string& path, const dev::screen_image& img, std::string& err);
bool png_read_file(const std::string& path, dev::screen_image& img, std::string& err);

// Whether this program can open a window (its window module loads); false
// with the reason.
bool window_available(std::string& why);
// Opens the window; false (with a reason) when no display is reachable.
bool window_open(int scale, std::string& why);
void window_close();
bool window_is_open();
// Handles pending events; block_ms > 0 waits that long for one when none
// is pending. Presents when the screen changed and a frame is due.
void window_pump(int block_ms);
// Presents now when the screen changed.
void window_present(bool force);
// The window's picture at the mode's own size (the front end's `shot`).
bool window_capture(dev::screen_image& out);
// Puts the host pointer where the program put the mouse.
void window_warp(int x, int y);

// ---------------------------------------------------------------- PNG (png.cpp)

// Writes an 8-bit RGB image; false with a reason on failure. Through the
// module's writer when it can be loaded, else as png_write_stored.
bool png_write(const std::string& path, const dev::screen_image& img, std::string& err);
// Writes an 8-bit RGB image with stored (uncompressed) deflate blocks: the
// same pixels without a compression library (png_plain.cpp).
bool png_write_stored(const std::string& path, const dev::screen_image& img, std::string& err);
// Reads an 8-bit RGB image through the module (tests).
bool png_read(const std::string& path, dev::screen_image& img, std::string& err);

// ---------------------------------------------------------------- start-up (settings.cpp)

const char* program_name();
// Exit status when a run ends because its input was used up.
constexpr int status_input_ended = 3;
// Shut-down: terminal restored, window closed, transcript flushed. Safe to
// call more than once.
void shutdown();
// Registers the shut-down at exit (once).
void register_shutdown();

}  // namespace vpc::fe
