// vpc_demo: draws a test pattern through the virtual PC's ports, memory and
// INT 10h, first in mode 12h (640 x 480, 16 colours, write mode 2), then in
// the et4000's 640 x 480 x 256 mode (INT 10h AX=002Eh, banks through port
// 3CDh), waiting for a key after each. The mouse pointer shows in the window.
#include <cstdlib>

#include "pc/vpc.h"

namespace {

void set_mode(uint16_t ax)
{
    vpc::regs r;
    r.ax = ax;
    vpc::int86(0x10, r);
}

int current_mode()
{
    vpc::regs r;
    r.ax = 0x0F00;
    vpc::int86(0x10, r);
    return r.al() & 0x7F;
}

void text_at(int row, int col, const char* s, uint8_t colour)
{
    vpc::regs r;
    r.ax = 0x0200;
    r.dx = uint16_t((row << 8) | col);
    vpc::int86(0x10, r);
    for (; *s; ++s) {
        r.ax = uint16_t(0x0E00 | uint8_t(*s));
        r.bx = colour;
        vpc::int86(0x10, r);
    }
}

void graphics_register(uint8_t index, uint8_t value)
{
    vpc::outp(0x3CE, index);
    vpc::outp(0x3CF, value);
}

// Write mode 2: the byte written is the colour, the bit mask picks the
// pixels of the byte, the latches (loaded by a read) keep the others.
void plot16(int x, int y, uint8_t colour)
{
    const uint16_t off = uint16_t(y * 80 + x / 8);
    graphics_register(8, uint8_t(0x80 >> (x & 7)));
    (void)vpc::peekb(0xA000, off);
    vpc::pokeb(0xA000, off, colour);
}

void pattern16()
{
    set_mode(0x0012);
    graphics_register(5, 2);  // write mode 2
    // Sixteen bars, eight pixels a byte at once.
    graphics_register(8, 0xFF);
    for (int y = 0; y < 240; ++y)
        for (int b = 0; b < 80; ++b) {
            const uint16_t off = uint16_t(y * 80 + b);
            (void)vpc::peekb(0xA000, off);
            vpc::pokeb(0xA000, off, uint8_t(b / 5));
        }
    // A checker board, a frame and diagonals pixel by pixel.
    for (int y = 240; y < 480; ++y)
        for (int x = 0; x < 640; ++x) plot16(x, y, ((x / 32 + y / 32) & 1) ? 15 : 1);
    for (int x = 0; x < 640; ++x) {
        plot16(x, 0, 15);
        plot16(x, 479, 15);
    }
    for (int y = 0; y < 480; ++y) {
        plot16(0, y, 15);
        plot16(639, y, 15);
        plot16(y * 4 / 3, y, 14);
        plot16(639 - y * 4 / 3, y, 12);
    }
    graphics_register(8, 0xFF);
    graphics_register(5, 0);
    text_at(28, 2, "Mode 12h: 640 x 480, 16 colours, write mode 2.  Press a key.", 15);
}

void set_dac(int index, int r, int g, int b)
{
    vpc::outp(0x3C8, uint8_t(index));
    vpc::outp(0x3C9, uint8_t(r));
    vpc::outp(0x3C9, uint8_t(g));
    vpc::outp(0x3C9, uint8_t(b));
}

bool pattern256()
{
    set_mode(0x002E);
    if (current_mode() != 0x2E) return false;
    for (int i = 0; i < 256; ++i) set_dac(i, (i >> 5) * 9, ((i >> 2) & 7) * 9, (i & 3) * 21);
    set_dac(255, 63, 63, 63);
    int bank = -1;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint32_t linear = uint32_t(y) * 640 + uint32_t(x);
            if (int(linear >> 16) != bank) {
                bank = int(linear >> 16);
                vpc::outp(0x3CD, uint8_t(bank | (bank << 4)));  // read and write segment
            }
            const bool edge = x == 0 || y == 0 || x == 639 || y == 479;
            const uint8_t colour = edge ? 255 : uint8_t((x / 40) + (y / 30) * 16);
            vpc::pokeb(0xA000, uint16_t(linear & 0xFFFF), colour);
        }
    return true;
}

void show_mouse()
{
    vpc::regs r;
    r.ax = 0;
    vpc::int86(0x33, r);
    if (r.ax == 0) return;
    r.ax = 1;
    vpc::int86(0x33, r);
}

}  // namespace

int main()
{
    vpc::pc_start(vpc::program_kind::graphics, "vpc_demo");
    pattern16();
    show_mouse();
    vpc::getch();
    const bool has_256 = pattern256();
    show_mouse();
    if (has_256) vpc::getch();
    set_mode(0x0003);
    if (!has_256) vpc::con_puts("This board has no 640 x 480 x 256 mode (INT 10h AX=002Eh).\n");
    vpc::con_puts("Demo done.\n");
    vpc::pc_exit(0);
}
