// Everex chipset: the bank is spread over sequencer register 08h (bit 7 =
// bank bit 0, bit 6 = bank bit 2) and the miscellaneous output register
// (bit 5 = the inverse of bank bit 1), for reads and writes alike.
#include "pc/video_internal.h"

namespace vpc::dev::video {

namespace {

struct everex_registers {
    uint8_t seq_08 = 0;
};

everex_registers e;

void reset() { e = everex_registers{}; }

bool seq_read(uint8_t index, uint8_t& value)
{
    if (index != 0x08) return false;
    value = e.seq_08;
    return true;
}

bool seq_write(uint8_t index, uint8_t value)
{
    if (index != 0x08) return false;
    e.seq_08 = value;
    mem_update_banks();
    return true;
}

void misc_written(uint8_t) { mem_update_banks(); }

void banks(uint32_t& read_offset, uint32_t& write_offset)
{
    const uint32_t bank = ((e.seq_08 >> 7) & 1) | (((~misc_output() >> 5) & 1) << 1) | (((e.seq_08 >> 6) & 1) << 2);
    read_offset = write_offset = bank * 0x10000;
}

}  // namespace

extern const chipset_hooks everex_hooks = {
    .reset = reset,
    .seq_read = seq_read,
    .seq_write = seq_write,
    .misc_written = misc_written,
    .banks = banks,
};

}  // namespace vpc::dev::video
