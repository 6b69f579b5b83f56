// Graphics controller: ports 3CEh (index) and 3CFh (data). Registers 0-8 are
// the VGA's; higher indices belong to the chipset.
#include "pc/video_internal.h"

namespace vpc::dev::video {

namespace {
// Keeps the graphics controller's registers and passes their changes on: data writes are masked to
// the bits each register keeps, then the memory unit rebuilds its decoder by reading them back
// through gc_state.
gc_registers g;
}

const gc_registers& gc_state() { return g; }

void gc_load(const gc_registers& r)
{
    // A mode set passes a fresh struct with index 0; restoring the old index keeps the register
    // the program had selected.
    const uint8_t index = g.index;
    g = r;
    g.index = index;
    mem_update();
    changed();
}

uint8_t gc_in(uint16_t port)
{
    if (port == 0x3CE) return g.index;
    switch (g.index) {
    case 0: return g.set_reset;
    case 1: return g.enable_set_reset;
    case 2: return g.colour_compare;
    case 3: return g.data_rotate;
    case 4: return g.read_map_select;
    case 5: return g.mode;
    case 6: return g.misc;
    case 7: return g.colour_dont_care;
    case 8: return g.bit_mask;
    default: {
        uint8_t v = 0;
        const chipset_hooks* chip = profile().chip;
        if (chip && chip->gc_read && chip->gc_read(g.index, v)) return v;
        return 0xFF;
    }
    }
}

void gc_out(uint16_t port, uint8_t value)
{
    if (port == 0x3CE) {
        g.index = value;
        return;
    }
    switch (g.index) {
    case 0: g.set_reset = value & 0x0F; break;
    case 1: g.enable_set_reset = value & 0x0F; break;
    case 2: g.colour_compare = value & 0x0F; break;
    case 3: g.data_rotate = value & 0x1F; break;
    case 4: g.read_map_select = value & 3; break;
    case 5: g.mode = value & 0x7B; break;
    case 6:
        g.misc = value & 0x0F;
        changed();
        break;
    case 7: g.colour_dont_care = value & 0x0F; break;
    case 8:
        // Store before the call: on a chain 4 path mem_set_bit_mask runs a full rebuild, which
        // reads this field. The planar path gets just the new mask, so per-pixel loops stay cheap.
        g.bit_mask = value;
        mem_set_bit_mask(value);
        return;
    default: {
        const chipset_hooks* chip = profile().chip;
        if (chip && chip->gc_write) chip->gc_write(g.index, value);
        return;
    }
    }
    mem_update();
}

}  // namespace vpc::dev::video
