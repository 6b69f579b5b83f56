// The script of headless (and scripted window) runs: one step a line, taken
// only when the program waits for input.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "pc/frontend.h"

namespace vpc::fe {

namespace {

// Shared state of the running script: next_step is the index of the first step not yet run, and
// script_load replaces the list and sets the index back to 0. Parsing never touches either; it
// fills a list that the caller owns.
std::vector<script_step> steps;
size_t next_step = 0;
bool active = false;
// Lines are numbered from 1, so 0 means that no step has run since the load; script_ended then
// leaves the line out of its message.
int last_line = 0;

std::string lower(std::string s)
{
    for (char& c : s) c = char(std::tolower(uint8_t(c)));
    return s;
}

// Takes a decimal number only if it fills the whole string and lies in -32768 to 65535, the signed
// and unsigned 16-bit ranges together. "12x" fails at the x and "70000" fails the range check; v
// is untouched on failure.
bool parse_int(const std::string& s, int& v)
{
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(s.c_str(), &end, 10);
    if (*end || errno || n < -32768 || n > 65535) return false;
    v = int(n);
    return true;
}

// Appends the steps of one line to out: none for a blank or comment line, one for most commands,
// two for a click, one per character for "type". On false, err holds the message with the line
// number.
bool parse_line(const std::string& raw, int line_no, std::vector<script_step>& out, std::string& err)
{
    size_t i = 0;
    while (i < raw.size() && std::isspace(uint8_t(raw[i]))) ++i;
    if (i == raw.size() || raw[i] == '#') return true;
    size_t j = i;
    while (j < raw.size() && !std::isspace(uint8_t(raw[j]))) ++j;
    const std::string cmd = lower(raw.substr(i, j - i));
    const auto fail = [&](const std::string& what) {
        err = "line " + std::to_string(line_no) + ": " + what;
        return false;
    };

    script_step s;
    s.line = line_no;
    // Handled before the arguments are split, because blanks and '#' belong to the text here.
    // "type a #1" becomes four key steps: a, blank, # and 1.
    if (cmd == "type") {
        // The rest of the line after one blank, exactly as written.
        if (j + 1 >= raw.size()) return fail("'type' needs a text");
        for (char c : raw.substr(j + 1)) {
            s.kind = script_step::key;
            s.ascii = uint8_t(c);
            s.scan = scan_of_char(s.ascii);
            out.push_back(s);
        }
        return true;
    }

    // Arguments up to a word that begins with '#' (a comment).
    std::vector<std::string> args;
    {
        std::istringstream in(raw.substr(j));
        std::string w;
        while (in >> w) {
            // The first argument of "key" may itself be '#', so "key # ahead" presses that key
            // instead of starting a comment.
            if (w[0] == '#' && !(cmd == "key" && args.empty())) break;
            args.push_back(w);
        }
    }
    const auto need = [&](size_t n, const char* usage) {
        if (args.size() == n) return true;
        err = "line " + std::to_string(line_no) + ": usage: " + usage;
        return false;
    };

    if (cmd == "key") {
        // The flag is taken off before the count is checked, so need() sees just the name. A lone
        // "key ahead" keeps its word and is looked up as a key name.
        if (args.size() == 2 && lower(args[1]) == "ahead") {
            s.ahead = true;
            args.pop_back();
        }
        if (!need(1, "key NAME [ahead]")) return false;
        s.kind = script_step::key;
        if (!key_from_name(args[0], s.ascii, s.scan)) return fail("unknown key '" + args[0] + "'");
        out.push_back(s);
        return true;
    }
    if (cmd == "mouse") {
        if (!need(2, "mouse X Y")) return false;
        s.kind = script_step::mouse;
        if (!parse_int(args[0], s.x) || !parse_int(args[1], s.y)) return fail("'mouse' needs two whole numbers");
        out.push_back(s);
        return true;
    }
    if (cmd == "press" || cmd == "release" || cmd == "click") {
        if (!need(1, "press|release|click left|right")) return false;
        const std::string b = lower(args[0]);
        if (b != "left" && b != "right") return fail("button '" + args[0] + "' is not left or right");
        s.button = b == "left" ? 0 : 1;
        s.kind = cmd == "release" ? script_step::release : script_step::press;
        out.push_back(s);
        if (cmd == "click") {  // the release is a step of its own, taken at the next wait
            s.kind = script_step::release;
            out.push_back(s);
        }
        return true;
    }
    if (cmd == "shot" || cmd == "dump") {
        if (!need(1, cmd == "shot" ? "shot FILE.png" : "dump FILE")) return false;
        s.kind = cmd == "shot" ? script_step::shot : script_step::dump;
        s.file = args[0];
        out.push_back(s);
        return true;
    }
    return fail("unknown step '" + raw.substr(i, j - i) + "'");
}

// Leaves through pc_exit, so the devices are shut down before the process ends. It never returns,
// and run() relies on that: it uses the opened file or captured picture right after the check.
[[noreturn]] void step_failed(const script_step& s, const std::string& what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: script line %d: %s\n", program_name(), s.line, what.c_str());
    pc_exit(2);
}

// Runs one step and returns true if it gave the program input, false for a shot or dump, which
// only write a file.
bool run(const script_step& s)
{
    last_line = s.line;
    switch (s.kind) {
    case script_step::key: dev::key_push(s.ascii, s.scan); return true;
    case script_step::mouse: dev::mouse_host_move(s.x, s.y); return true;
    case script_step::press: dev::mouse_host_button(s.button, true); return true;
    case script_step::release: dev::mouse_host_button(s.button, false); return true;
    case script_step::shot: {
        dev::screen_image img;
        // An open window is captured as it stands; without one the picture is rendered from the
        // video device. The comma expression makes the rendering branch count as success.
        if (!(window_is_open() ? window_capture(img) : (dev::video_render(img), true)))
            step_failed(s, "cannot read the window's picture");
        std::string err;
        if (!png_write(s.file, img, err)) step_failed(s, err);
        return false;
    }
    case script_step::dump: {
        std::FILE* f = std::fopen(s.file.c_str(), "w");
        if (!f) step_failed(s, "cannot create " + s.file + ": " + std::strerror(errno));
        dev::video_dump(f);
        if (std::fclose(f) != 0) step_failed(s, "cannot write " + s.file);
        return false;
    }
    }
    return false;
}

// The results can be dropped because parse_line sets the ahead flag on key steps only.
void run_ahead()
{
    while (next_step < steps.size() && steps[next_step].ahead) run(steps[next_step++]);
}

}  // namespace

// Stops at the first bad line; out then still holds the steps of the lines before it, so use it
// only after a true result.
bool script_parse(const std::string& text, std::vector<script_step>& out, std::string& err)
{
    out.clear();
    size_t start = 0;
    int line_no = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Without a final line feed, end is the text size and start moves one past it, which ends
        // the loop.
        start = end + 1;
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // start already points past this line, so the test holds for the last line only. A Ctrl-Z
        // line further up goes to parse_line and is refused as an unknown step.
        if (start >= text.size() && line == "\x1A") break;  // a final Ctrl-Z
        if (!parse_line(line, line_no, out, err)) return false;
    }
    return true;
}

void script_load(std::vector<script_step> s)
{
    steps = std::move(s);
    next_step = 0;
    last_line = 0;
    active = true;
    // Ahead steps at the top of the script run here, before the program first waits for input.
    run_ahead();
}

bool script_active() { return active; }

bool script_used_up() { return next_step >= steps.size(); }

// False means either that no step was left or that the step gave no input; script_used_up tells
// the two apart.
bool script_take_step()
{
    if (next_step >= steps.size()) return false;
    const bool input = run(steps[next_step++]);
    // With the steps "key a", "key b ahead", "key c", the first call pushes a and b, and the
    // second pushes c.
    run_ahead();
    return input;
}

void script_ended()
{
    std::fflush(stdout);
    if (last_line > 0)
        std::fprintf(stderr, "%s: the script ended (after line %d) while the program waits for input\n", program_name(),
                     last_line);
    else
        std::fprintf(stderr, "%s: the script ended while the program waits for input\n", program_name());
    pc_exit(status_input_ended);
}

}  // namespace vpc::fe
