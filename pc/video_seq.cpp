// Sequencer: ports 3C4h (index) and 3C5h (data). Registers 0-4 are the VGA's;
// higher indices belong to the chipset.
#include "pc/video_internal.h"

namespace vpc::dev::video {

namespace {
// Keeps the sequencer registers behind an index and data port pair: the index written last decides
// which register the data port reaches. Writes that affect memory access or the picture are passed
// on at once, and indices above 4 go to the board's chipset hooks.
seq_registers s;
}

const seq_registers& seq_state() { return s; }

void seq_load(const seq_registers& r)
{
    // Loading a register set must not move the index that the program has selected.
    const uint8_t index = s.index;
    s = r;
    s.index = index;
    mem_update();
    changed();
}

uint8_t seq_in(uint16_t port)
{
    if (port == 0x3C4) return s.index;
    switch (s.index) {
    case 0: return s.reset;
    case 1: return s.clocking_mode;
    case 2: return s.map_mask;
    case 3: return s.character_map;
    case 4: return s.memory_mode;
    default: {
        uint8_t v = 0;
        const chipset_hooks* chip = profile().chip;
        // Without a chipset, a read hook or a claimed index, the read falls through to FFh.
        if (chip && chip->seq_read && chip->seq_read(s.index, v)) return v;
        return 0xFF;
    }
    }
}

void seq_out(uint16_t port, uint8_t value)
{
    if (port == 0x3C4) {
        s.index = value;
        return;
    }
    switch (s.index) {
    case 0: s.reset = value & 3; return;
    case 1:
        s.clocking_mode = value;
        changed();
        return;
    case 2:
        s.map_mask = value & 0x0F;
        mem_set_map_mask(s.map_mask);
        return;
    case 3: s.character_map = value & 0x3F; return;
    case 4:
        s.memory_mode = value & 0x0E;
        mem_update();
        changed();
        return;
    default: {
        const chipset_hooks* chip = profile().chip;
        if (chip && chip->seq_write) chip->seq_write(s.index, value);
        return;
    }
    }
}

}  // namespace vpc::dev::video
