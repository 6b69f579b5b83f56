// Trident chipset. Reading sequencer register 0Bh switches the chip to its
// new register set (writing it goes back to the old one); in the new set
// sequencer register 0Eh holds the bank XOR 2, for reads and writes alike.
#include "pc/video_internal.h"

namespace vpc::dev::video {

namespace {

struct trident_registers {
    bool new_set = false;
    uint8_t mode_control_2_new = 0x02;  // 0Eh in the new set: bank XOR 2
    uint8_t mode_control_2_old = 0x00;  // 0Eh in the old set
    uint8_t mode_control_1 = 0x00;      // 0Dh
};

constexpr uint8_t chip_version = 0x33;

trident_registers t;

void reset() { t = trident_registers{}; }

bool seq_read(uint8_t index, uint8_t& value)
{
    switch (index) {
    case 0x0B:
        t.new_set = true;
        value = chip_version;
        return true;
    case 0x0D: value = t.mode_control_1; return true;
    case 0x0E: value = t.new_set ? t.mode_control_2_new : t.mode_control_2_old; return true;
    default: return false;
    }
}

bool seq_write(uint8_t index, uint8_t value)
{
    switch (index) {
    case 0x0B: t.new_set = false; return true;
    case 0x0D: t.mode_control_1 = value; return true;
    case 0x0E:
        if (t.new_set) {
            t.mode_control_2_new = value;
            mem_update_banks();
        } else {
            t.mode_control_2_old = value;
        }
        return true;
    default: return false;
    }
}

void banks(uint32_t& read_offset, uint32_t& write_offset)
{
    read_offset = write_offset = uint32_t((t.mode_control_2_new ^ 0x02) & 0x0F) * 0x10000;
}

}  // namespace

extern const chipset_hooks trident_hooks = {
    .reset = reset,
    .seq_read = seq_read,
    .seq_write = seq_write,
    .banks = banks,
};

}  // namespace vpc::dev::video
