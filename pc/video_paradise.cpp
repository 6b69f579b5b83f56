// Paradise chipset: graphics controller register 09h holds the bank in 4 KB
// units, for reads and writes alike; registers 09h-0Eh answer only while
// register 0Fh holds the unlock value 05h.
#include "pc/video_internal.h"

namespace vpc::dev::video {

namespace {

struct paradise_registers {
    uint8_t bank = 0;  // GC 09h
    uint8_t lock = 0;  // GC 0Fh
};

paradise_registers p;

bool unlocked() { return (p.lock & 0x07) == 0x05; }

void reset() { p = paradise_registers{}; }

bool gc_read(uint8_t index, uint8_t& value)
{
    if (index == 0x0F) {
        value = p.lock;
        return true;
    }
    if (index == 0x09 && unlocked()) {
        value = p.bank;
        return true;
    }
    return false;
}

bool gc_write(uint8_t index, uint8_t value)
{
    if (index == 0x0F) {
        p.lock = value;
        return true;
    }
    if (index == 0x09 && unlocked()) {
        p.bank = value;
        mem_update_banks();
        return true;
    }
    return false;
}

void banks(uint32_t& read_offset, uint32_t& write_offset) { read_offset = write_offset = uint32_t(p.bank) * 4096; }

}  // namespace

extern const chipset_hooks paradise_hooks = {
    .reset = reset,
    .gc_read = gc_read,
    .gc_write = gc_write,
    .banks = banks,
};

}  // namespace vpc::dev::video
