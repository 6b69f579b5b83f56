// The bus: routes ports, real-mode memory and software interrupts to the
// devices that answer them.
#include <algorithm>

#include "pc/devices.h"

namespace vpc {

namespace {

// Memory writes between two front-end ticks; a tick costs a clock read.
constexpr unsigned tick_interval = 4096;
unsigned writes_since_tick = 0;

// Called for video port writes and video interrupts as well as memory writes, so a program that
// does nothing but draw still lets the front end run.
inline void count_write()
{
    if (++writes_since_tick >= tick_interval) {
        writes_since_tick = 0;
        dev::frontend_tick();
    }
}

// The sum isn't cut to 20 bits: FFFF:0010 gives 0x100000, not 0.
inline uint32_t linear(uint16_t seg, uint16_t off) { return (uint32_t(seg) << 4) + off; }

constexpr uint32_t video_first = 0xA0000;
constexpr uint32_t video_last = 0xC00FF;

// BIOS data area: the equipment word and the memory size (640 KB).
uint8_t bda_read(uint32_t addr)
{
    // The caller has checked that addr is at least 0x400; a lower one would wrap to a huge offset.
    const uint32_t rel = addr - 0x400;
    switch (rel) {
    case 0x10: return uint8_t(dev::bios_equipment_word());
    case 0x11: return uint8_t(dev::bios_equipment_word() >> 8);
    // 640 is 0x280, so the low byte is 0x80 and the next 0x02; peek(0x40, 0x13) puts them together
    // again.
    case 0x13: return uint8_t(640 & 0xFF);
    case 0x14: return uint8_t(640 >> 8);
    default: return 0;
    }
}

}  // namespace

uint8_t inp(uint16_t port)
{
    if (dev::video_claims_port(port)) return dev::video_in(port);
    if (dev::uart_claims_port(port)) return dev::uart_in(port);
    return 0xFF;
}

void outp(uint16_t port, uint8_t value)
{
    if (dev::video_claims_port(port)) {
        dev::video_out(port, value);
        count_write();
    } else if (dev::uart_claims_port(port)) {
        dev::uart_out(port, value);
    }
}

uint16_t inpw(uint16_t port)
{
    // Separate statements fix the order, low port first, which matters where reading a port
    // changes the device's state.
    const uint8_t lo = inp(port);
    const uint8_t hi = inp(uint16_t(port + 1));
    return uint16_t(lo | (hi << 8));
}

void outpw(uint16_t port, uint16_t value)
{
    // The low byte must go first for index and data register pairs: outpw(0x3CE, 0x0205) selects
    // register 5, then writes 2 to it.
    outp(port, uint8_t(value));
    outp(uint16_t(port + 1), uint8_t(value >> 8));
}

void disable() {}
void enable() {}

uint8_t peekb(uint16_t seg, uint16_t off)
{
    const uint32_t a = linear(seg, off);
    if (a >= video_first && a <= video_last) return dev::video_mem_read(a);
    if (a >= 0x400 && a < 0x500) return bda_read(a);
    // Other addresses read as 0, and pokeb drops writes to them, so ordinary memory can't hold a
    // value here.
    return 0;
}

void pokeb(uint16_t seg, uint16_t off, uint8_t value)
{
    const uint32_t a = linear(seg, off);
    if (a >= video_first && a <= video_last) {
        dev::video_mem_write(a, value);
        count_write();
    }
}

void poke_block(uint16_t seg, uint16_t off, const uint8_t* bytes, size_t count)
{
    // With off 0xFFF0 and count 0x20, the first 0x10 bytes end the segment and the other 0x10 go
    // to offset 0 of the same segment.
    while (count > 0) {
        // One piece up to the end of the segment, where the offset wraps.
        const size_t piece = std::min<size_t>(count, 0x10000u - off);
        const uint32_t a = linear(seg, off);
        // piece is at least 1 here, so the last address can't fall below a.
        if (a >= video_first && a + piece - 1 <= video_last) {
            dev::video_mem_write_block(a, bytes, uint32_t(piece));
            // Counts bytes, yet a piece gives at most one tick, however long it is.
            writes_since_tick += unsigned(piece);
            if (writes_since_tick >= tick_interval) {
                writes_since_tick = 0;
                dev::frontend_tick();
            }
        } else {
            // A piece not wholly in video memory goes bytewise, so pokeb keeps the part inside and
            // does the counting.
            for (size_t i = 0; i < piece; ++i) pokeb(seg, uint16_t(off + i), bytes[i]);
        }
        bytes += piece;
        count -= piece;
        off = 0;
    }
}

uint16_t peek(uint16_t seg, uint16_t off) { return uint16_t(peekb(seg, off) | (peekb(seg, uint16_t(off + 1)) << 8)); }

void poke(uint16_t seg, uint16_t off, uint16_t value)
{
    pokeb(seg, off, uint8_t(value));
    pokeb(seg, uint16_t(off + 1), uint8_t(value >> 8));
}

void int86(int intno, regs& r)
{
    switch (intno) {
    case 0x10:
        dev::video_int10(r);
        count_write();
        break;
    case 0x33: dev::mouse_int33(r); break;
    // r stays untouched, so the caller gets its own register values back.
    default: break;
    }
}

}  // namespace vpc
