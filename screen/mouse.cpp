// Mouse services (INT 33h) and the pointer tools.
#include <algorithm>

#include "pc/vpc.h"
#include "screen/draw.h"
#include "screen/mouse.h"
#include "screen/host_profile.h"

int16_t mouse_present = 0;
uint16_t mouse_divisor = 1;

namespace {

// A divisor of 0 would divide by zero: it counts as 1.
inline uint16_t divisor() { return mouse_divisor ? mouse_divisor : 1; }

vpc::regs mouse_call(uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
{
    vpc::regs r;
    r.ax = function;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    vpc::int86(0x33, r);
    return r;
}

// The product is formed in 32 bits and its low 16 bits are kept: column 79 with divisor 8 goes to
// the driver as 632.
inline uint16_t to_mouse(int16_t v) { return uint16_t(int32_t(v) * divisor()); }

// A null pointer leaves out a value the caller does not want. Positions are whole quotients: DX
// 100 with divisor 8 gives row 12.
void button_info(uint16_t function, int16_t button, int16_t* count, int16_t* row, int16_t* column)
{
    const vpc::regs r = mouse_call(function, uint16_t(button));
    if (count) *count = int16_t(r.bx);
    if (row) *row = int16_t(r.dx / divisor());
    if (column) *column = int16_t(r.cx / divisor());
}

// Keeps an outline so that x + w and y + h stay below the last column and row.
void fit_box(int16_t* x, int16_t* y, int16_t w, int16_t h)
{
    *x = int16_t(std::max<int32_t>(0, std::min<int32_t>(*x, screen_width - 2 - w)));
    *y = int16_t(std::max<int32_t>(0, std::min<int32_t>(*y, screen_height - 2 - h)));
}

// Reads until no button is reported, adding every button seen.
void wait_release(int16_t* right, int16_t* left, int16_t* row, int16_t* column)
{
    for (;;) {
        int16_t r = 0, l = 0;
        read_pointer(&r, &l, row, column);
        // The flags are only raised here, so a second button pressed during the wait is added to
        // the one that began it.
        if (r) *right = 1;
        if (l) *left = 1;
        if (!r && !l) return;
    }
}

}  // namespace

int16_t mouse_reset(uint16_t div)
{
    const vpc::regs r = mouse_call(0);
    mouse_divisor = div;
    // The divisor is stored whatever the driver answered, so conversions work the same without a
    // mouse.
    return int16_t(r.ax);
}

void mouse_show() { mouse_call(1); }
void mouse_hide() { mouse_call(2); }

int32_t read_pointer(int16_t* right, int16_t* left, int16_t* row, int16_t* column)
{
    const vpc::regs r = mouse_call(3);
    *right = 0;
    *left = 0;
    // A host whose pointer reads keys takes a waiting key first; the line
    // editor's reader reads only the mouse.
    if (host.pointer_reads_keys) {
        // With mouse_present 0 the getch below waits, so loops around this reader pause for a key;
        // otherwise it is reached only when a key is ready, and the call returns at once.
        if (vpc::kbhit() || mouse_present == 0) {
            const int key = vpc::getch();
            // The factor keeps extended keys clear of ordinary codes: up, 0x48, becomes 18432.
            if (key == 0) return int32_t(vpc::getch()) * 256;
            if (key == 13) *left = 1;
            if (key == 27) *right = 1;
            return key;
        }
        if (mouse_present < 0) return 0;
    }
    *left = int16_t(r.bx & 1);
    *right = int16_t((r.bx >> 1) & 1);
    *row = int16_t(r.dx / divisor());
    *column = int16_t(r.cx / divisor());
    return 0;
}

// The driver takes the column in CX and the row in DX, the reverse of the argument order here.
void mouse_set_position(int16_t row, int16_t column) { mouse_call(4, 0, to_mouse(column), to_mouse(row)); }
void mouse_set_x_range(int16_t a, int16_t b) { mouse_call(7, 0, to_mouse(b), to_mouse(a)); }
void mouse_set_y_range(int16_t a, int16_t b) { mouse_call(8, 0, to_mouse(b), to_mouse(a)); }

void mouse_press_info(int16_t button, int16_t* count, int16_t* row, int16_t* column)
{
    button_info(5, button, count, row, column);
}

void mouse_release_info(int16_t button, int16_t* count, int16_t* row, int16_t* column)
{
    button_info(6, button, count, row, column);
}

// The flags of the press that ends the first loop stay set while wait_release adds to them: left,
// then right before both are up, reports both.
void wait_click(int16_t* right, int16_t* left)
{
    int16_t row = 0, column = 0;
    do {
        read_pointer(right, left, &row, &column);
    } while (!*right && !*left);
    wait_release(right, left, &row, &column);
}

int16_t pick_point(int16_t* right, int16_t* left, int16_t* row, int16_t* column, int16_t wait)
{
    uint8_t save[4 * 5];
    read_pointer(right, left, row, column);
    int16_t x = *column, y = *row;
    // The save buffer belongs to this one position and arm length; erase_cross must get the same
    // x, y and 5 that were drawn.
    draw_cross(0, x, y, 5, save);
    // A button already reported by the first read counts: a click that
    // comes and goes between two reads is not lost.
    while (!*right && !*left) {
        read_pointer(right, left, row, column);
        // The cross is redrawn only after a move, which avoids needless flicker, and it is erased
        // before x and y change because the saved pixels belong to the old place.
        if (*column != x || *row != y) {
            erase_cross(0, x, y, 5, save);
            x = *column;
            y = *row;
            draw_cross(0, x, y, 5, save);
        }
    }
    erase_cross(0, x, y, 5, save);
    // Read after the cross is gone, or the result would be the colour of the cross.
    const uint8_t value = read_pixel(0, *column, *row);
    if (wait == 1) wait_release(right, left, row, column);
    return value;
}

// The size is limited first, because fit_box needs it to limit the position: on a 640-column
// screen a width of 700 becomes 638, which leaves 0 as the only x.
int16_t drag_box(int16_t* x, int16_t* y, int16_t* w, int16_t* h, int16_t*, int16_t, int16_t, uint8_t* save)
{
    *w = int16_t(std::max<int32_t>(0, std::min<int32_t>(*w, screen_width - 2)));
    *h = int16_t(std::max<int32_t>(0, std::min<int32_t>(*h, screen_height - 2)));
    fit_box(x, y, *w, *h);
    draw_outline_xor(0, *x, *y, *w, *h, save);
    int16_t count = 0, r = 0, c = 0;
    // This read clears the driver's count, so a click made before the drag cannot place the box.
    mouse_release_info(0, &count, &r, &c);
    mouse_set_position(*y, *x);
    bool pressed = false;
    int16_t row = *y, column = *x;
    for (;;) {
        int16_t right = 0, left = 0;
        const int32_t key = read_pointer(&right, &left, &row, &column);
        if (left) pressed = true;
        if (right || key == 27) {
            restore_outline(0, *x, *y, *w, *h, save);
            return 27;
        }
        if (column != *x || row != *y) {
            // Restoring needs the old position, so it comes before x and y take the pointer's.
            restore_outline(0, *x, *y, *w, *h, save);
            *x = column;
            *y = row;
            fit_box(x, y, *w, *h);
            draw_outline_xor(0, *x, *y, *w, *h, save);
        }
        mouse_release_info(0, &count, &r, &c);
        // Placing takes a press seen by this loop and a release counted after it; a release
        // without such a press is read off and ignored.
        if (count > 0 && pressed) {
            restore_outline(0, *x, *y, *w, *h, save);
            return 1;
        }
    }
}
