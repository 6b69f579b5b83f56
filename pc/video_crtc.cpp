// CRT controller (3D4h/3D5h, or 3B4h/3B5h when the miscellaneous output
// selects monochrome addressing or the board is a monochrome adapter), the
// miscellaneous output register (write 3C2h, read 3CCh), feature control and
// input status 1 (3DAh/3BAh; its read resets the attribute flip-flop).
#include "pc/video_internal.h"

namespace vpc::dev::video {

namespace {
crtc_registers c;

uint16_t crtc_base() { return (profile().colour && (c.misc_output & 1)) ? 0x3D0 : 0x3B0; }
}  // namespace

const crtc_registers& crtc_state() { return c; }

void crtc_load(const uint8_t (&reg)[crtc_reg::count], uint8_t misc)
{
    for (int i = 0; i < crtc_reg::count; ++i) c.reg[i] = reg[i];
    const bool moved = (c.misc_output ^ misc) & 1;
    c.misc_output = misc;
    if (moved) port_map_update();
    changed();
}

void crtc_write(uint8_t index, uint8_t value)
{
    if (index >= crtc_reg::count) {
        const chipset_hooks* chip = profile().chip;
        if (chip && chip->crtc_write) chip->crtc_write(index, value);
        return;
    }
    // Registers 0-7 are write-protected by bit 7 of register 11h (the line
    // compare bit of the overflow register excepted).
    if (index <= 7 && (c.reg[crtc_reg::vertical_retrace_end] & 0x80)) {
        if (index != crtc_reg::overflow) return;
        value = uint8_t((c.reg[index] & ~0x10) | (value & 0x10));
    }
    if (c.reg[index] != value) changed();
    c.reg[index] = value;
}

uint16_t crtc_start_address() { return uint16_t((c.reg[crtc_reg::start_high] << 8) | c.reg[crtc_reg::start_low]); }

uint16_t crtc_cursor_address() { return uint16_t((c.reg[crtc_reg::cursor_high] << 8) | c.reg[crtc_reg::cursor_low]); }

uint8_t misc_output() { return c.misc_output; }

bool crtc_claims_port(uint16_t port)
{
    const uint16_t base = crtc_base();
    return port == base + 4 || port == base + 5 || port == base + 0xA;
}

uint8_t crtc_in(uint16_t port)
{
    switch (port) {
    case 0x3CC: return c.misc_output;
    case 0x3CA: return c.feature_control;
    case 0x3C2: return 0x70;  // input status 0: no interrupt pending, switch sense
    default: break;
    }
    const uint16_t rel = uint16_t(port - crtc_base());
    if (rel == 4) return c.index;
    if (rel == 5) {
        if (c.index < crtc_reg::count) return c.reg[c.index];
        uint8_t v = 0;
        const chipset_hooks* chip = profile().chip;
        if (chip && chip->crtc_read && chip->crtc_read(c.index, v)) return v;
        return 0;
    }
    if (rel == 0xA) {
        // Input status 1: the display-disabled bit toggles on every read and
        // vertical retrace holds for two reads of eight, so retrace waits end.
        attr_reset_flip_flop();
        const uint32_t n = c.status_reads++;
        uint8_t v = (n & 1) ? 0x01 : 0x00;
        if ((n & 7) >= 6) v |= 0x09;
        return v;
    }
    return 0xFF;
}

void crtc_out(uint16_t port, uint8_t value)
{
    if (port == 0x3C2) {
        const bool moved = (c.misc_output ^ value) & 1;
        c.misc_output = value;
        if (moved) port_map_update();
        const chipset_hooks* chip = profile().chip;
        if (chip && chip->misc_written) chip->misc_written(value);
        changed();
        return;
    }
    const uint16_t rel = uint16_t(port - crtc_base());
    if (rel == 4)
        c.index = value;
    else if (rel == 5)
        crtc_write(c.index, value);
    else if (rel == 0xA)
        c.feature_control = value;
}

}  // namespace vpc::dev::video
