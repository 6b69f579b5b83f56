// The mouse driver, INT 33h functions 0-8: position, buttons, press and
// release counters counted on every transition, and ranges that persist
// across mode sets (only a reset sets them back).
#include <algorithm>

#include "pc/frontend.h"

namespace vpc {

namespace {

// Holds the state of one mouse, which the host side changes through moves and button transitions
// and the program reads and sets through INT 33h registers. Every change of position or range ends
// with the position inside the range. The front end takes its view from mouse_state and uses the
// virtual size to convert between pixels and driver coordinates.
struct button_log {
    uint16_t count = 0;
    int x = 0, y = 0;  // position at the last such transition
};

struct mouse_driver {
    bool installed = true;
    int x = 320, y = 100;
    int buttons = 0;        // bit 0 left, bit 1 right
    int show_counter = -1;  // the pointer shows at 0
    int x_min = 0, x_max = 639, y_min = 0, y_max = 199;
    button_log presses[2], releases[2];
};

mouse_driver mouse;

// std::clamp needs the minimum not to exceed the maximum, which set_range ensures by sorting its
// bounds.
void clamp_position()
{
    mouse.x = std::clamp(mouse.x, mouse.x_min, mouse.x_max);
    mouse.y = std::clamp(mouse.y, mouse.y_min, mouse.y_max);
}

// Ranges and centre follow the current mode: a 640 by 480 one gives 0 to 639, 0 to 479 and
// position (320, 240). The held buttons are not cleared, so releasing one afterwards is still
// counted.
void reset_driver()
{
    int w = 640, h = 200;
    fe::mouse_virtual_size(w, h);
    mouse.x_min = 0;
    mouse.x_max = w - 1;
    mouse.y_min = 0;
    mouse.y_max = h - 1;
    mouse.x = w / 2;
    mouse.y = h / 2;
    mouse.show_counter = -1;
    for (button_log& b : mouse.presses) b = {};
    for (button_log& b : mouse.releases) b = {};
}

// A program polls the pointer: with no key waiting, that is a wait for input.
void poll()
{
    if (!dev::key_pending()) fe::mouse_poll();
}

void button_info(regs& r, button_log* logs)
{
    // Comes before any state is read, as the poll may bring in new host input.
    poll();
    const int b = r.bx;
    r.ax = uint16_t(mouse.buttons);
    if (b < 0 || b > 1) {
        r.bx = 0;
        r.cx = uint16_t(mouse.x);
        r.dx = uint16_t(mouse.y);
        return;
    }
    r.bx = logs[b].count;
    r.cx = uint16_t(logs[b].x);
    r.dx = uint16_t(logs[b].y);
    // Reading a counter clears it, but the position of the last transition stays.
    logs[b].count = 0;
}

void set_range(regs& r, int& lo, int& hi)
{
    // The registers are read as signed, so 0xFFFF is -1. Bounds given in reverse are swapped: 200
    // and 100 become 100 to 200.
    int a = int16_t(r.cx), b = int16_t(r.dx);
    if (a > b) std::swap(a, b);
    lo = a;
    hi = b;
    clamp_position();
}

}  // namespace

namespace fe {

mouse_view mouse_state()
{
    mouse_view v;
    v.installed = mouse.installed;
    v.shown = mouse.show_counter >= 0;
    v.x = mouse.x;
    v.y = mouse.y;
    v.buttons = mouse.buttons;
    return v;
}

void mouse_virtual_size_of(int mode, int width, int height, int& w, int& h)
{
    w = 640;
    h = 200;
    if (mode <= 3 || mode == 7 || width <= 0 || height <= 0) return;
    // A 320-wide mode counts 640 units across, two to a pixel; other widths count one per pixel.
    // The text modes left above with 640 by 200.
    w = width == 320 ? 640 : width;
    h = height;
}

int current_mode()
{
    regs r;
    r.ax = 0x0F00;
    dev::video_int10(r);
    // Bit 7 is not part of the mode number, so 0x93 counts as 0x13.
    return r.al() & 0x7F;
}

void mouse_virtual_size(int& w, int& h)
{
    const int mode = current_mode();
    dev::screen_image img;
    // Only graphics modes need the picture's size, so text modes skip the rendering.
    if (!(mode <= 3 || mode == 7)) dev::video_render(img);
    mouse_virtual_size_of(mode, img.width, img.height, w, h);
}

void mouse_power_on()
{
    // Whether a driver is present is configuration and outlives the power-on; everything else
    // returns to its defaults.
    const bool installed = mouse.installed;
    mouse = mouse_driver{};
    mouse.installed = installed;
}

}  // namespace fe

namespace dev {

void mouse_int33(regs& r)
{
    if (!mouse.installed) {
        if (r.ax == 0) r.bx = 0;  // reset answers "no driver"
        return;
    }
    switch (r.ax) {
    case 0:
        reset_driver();
        r.ax = 0xFFFF;
        r.bx = 2;
        break;
    case 1:
        // Shows do not add up beyond 0, but hides do: after two hides from 0 the counter is -2 and
        // takes two shows to bring the pointer back.
        if (mouse.show_counter < 0) ++mouse.show_counter;
        break;
    case 2:
        if (mouse.show_counter > -32768) --mouse.show_counter;
        break;
    case 3:
        poll();
        r.bx = uint16_t(mouse.buttons);
        r.cx = uint16_t(mouse.x);
        r.dx = uint16_t(mouse.y);
        break;
    case 4:
        mouse.x = int16_t(r.cx);
        mouse.y = int16_t(r.dx);
        clamp_position();
        // Takes the host pointer along to the clamped position; otherwise the next host motion
        // would start from the old place.
        fe::window_warp(mouse.x, mouse.y);
        break;
    case 5: button_info(r, mouse.presses); break;
    case 6: button_info(r, mouse.releases); break;
    case 7: set_range(r, mouse.x_min, mouse.x_max); break;
    case 8: set_range(r, mouse.y_min, mouse.y_max); break;
    default: break;
    }
}

void mouse_host_move(int x, int y)
{
    mouse.x = x;
    mouse.y = y;
    clamp_position();
}

void mouse_host_button(int button, bool down)
{
    if (button < 0 || button > 1) return;
    const int bit = 1 << button;
    // A repeated report of the same state is no transition and must not be counted.
    if (bool(mouse.buttons & bit) == down) return;
    mouse.buttons ^= bit;
    button_log& log = down ? mouse.presses[button] : mouse.releases[button];
    // Stops at 65535, as wrapping to 0 would report no presses at all.
    if (log.count < 0xFFFF) ++log.count;
    log.x = mouse.x;
    log.y = mouse.y;
}

void mouse_set_installed(bool on) { mouse.installed = on; }

}  // namespace dev

}  // namespace vpc
