// Tseng chipsets. Port 3CDh (segment select) holds the banks: on the ET4000
// bits 0-3 write and 4-7 read; on the ET3000 bits 0-2 write, 3-5 read and
// bit 6 the segment configuration (64 KB segments are assumed either way).
// Only the ET4000 has CRT controller register 33h (it reads back what was
// written); on the ET3000 it reads 0, which is how the two are told apart.
#include "pc/video_internal.h"

namespace vpc::dev::video {

namespace {

struct tseng_registers {
    uint8_t segment_select = 0;   // 3CDh
    uint8_t crtc_33 = 0;          // ET4000 extended start address
    uint8_t hercules_config = 0;  // 3BFh
    uint8_t mode_control = 0;     // 3D8h
};

tseng_registers t;

void reset()
{
    t.segment_select = 0;
    t.crtc_33 = 0;
}

bool claims(uint16_t port) { return port == 0x3CD || port == 0x3BF || port == 0x3D8; }

uint8_t port_in(uint16_t port)
{
    switch (port) {
    case 0x3CD: return t.segment_select;
    case 0x3BF: return t.hercules_config;
    case 0x3D8: return t.mode_control;
    default: return 0xFF;
    }
}

void port_out(uint16_t port, uint8_t value)
{
    switch (port) {
    case 0x3CD:
        if (value == t.segment_select) break;  // the banks stay as they are
        t.segment_select = value;
        mem_update_banks();
        break;
    case 0x3BF: t.hercules_config = value; break;
    case 0x3D8: t.mode_control = value; break;
    default: break;
    }
}

bool crtc_read_4000(uint8_t index, uint8_t& value)
{
    if (index != 0x33) return false;
    value = t.crtc_33;
    return true;
}

bool crtc_write_4000(uint8_t index, uint8_t value)
{
    if (index != 0x33) return false;
    t.crtc_33 = value & 0x0F;
    return true;
}

constexpr uint32_t segment = 0x10000;

void banks_4000(uint32_t& read_offset, uint32_t& write_offset)
{
    write_offset = (t.segment_select & 0x0F) * segment;
    read_offset = (t.segment_select >> 4) * segment;
}

void banks_3000(uint32_t& read_offset, uint32_t& write_offset)
{
    write_offset = (t.segment_select & 0x07) * segment;
    read_offset = ((t.segment_select >> 3) & 0x07) * segment;
}

}  // namespace

extern const chipset_hooks et3000_hooks = {
    .reset = reset,
    .claims_port = claims,
    .port_in = port_in,
    .port_out = port_out,
    .banks = banks_3000,
};

extern const chipset_hooks et4000_hooks = {
    .reset = reset,
    .claims_port = claims,
    .port_in = port_in,
    .port_out = port_out,
    .crtc_read = crtc_read_4000,
    .crtc_write = crtc_write_4000,
    .banks = banks_4000,
};

}  // namespace vpc::dev::video
