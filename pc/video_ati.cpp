// ATI chipset: extended registers through index port 1CEh and data port
// 1CFh. Register B2h holds the bank in bits 1-4, for reads and writes alike.
#include "pc/video_internal.h"

namespace vpc::dev::video {

namespace {

struct ati_registers {
    uint8_t index = 0;
    uint8_t ext[256] = {};
};

ati_registers a;

void reset() { a.ext[0xB2] = 0; }

bool claims(uint16_t port) { return port == 0x1CE || port == 0x1CF; }

uint8_t port_in(uint16_t port) { return port == 0x1CE ? a.index : a.ext[a.index]; }

void port_out(uint16_t port, uint8_t value)
{
    if (port == 0x1CE) {
        a.index = value;
        return;
    }
    a.ext[a.index] = value;
    if (a.index == 0xB2) mem_update_banks();
}

void banks(uint32_t& read_offset, uint32_t& write_offset)
{
    read_offset = write_offset = uint32_t((a.ext[0xB2] >> 1) & 0x0F) * 0x10000;
}

}  // namespace

extern const chipset_hooks ati_hooks = {
    .reset = reset,
    .claims_port = claims,
    .port_in = port_in,
    .port_out = port_out,
    .banks = banks,
};

}  // namespace vpc::dev::video
