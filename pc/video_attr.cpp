// Attribute controller: port 3C0h takes an index and then data in turn (the
// flip-flop that a read of input status 1 resets); 3C1h reads the data.
#include "pc/video_internal.h"

namespace vpc::dev::video {

namespace {
attr_registers a;
}

const attr_registers& attr_state() { return a; }

void attr_load(const attr_registers& r)
{
    a = r;
    // Bit 5 of the index is the VGA's palette address source; it is set here so that the display
    // is on after a load without another write to 3C0h. The next such write counts as an index,
    // even if the load interrupted an index and data pair.
    a.index = 0x20;
    a.data_next = false;
    changed();
}

void attr_reset_flip_flop() { a.data_next = false; }

uint8_t attr_read(uint8_t index)
{
    index &= 0x1F;
    if (index < 16) return a.palette[index];
    switch (index) {
    case 0x10: return a.mode_control;
    case 0x11: return a.overscan;
    case 0x12: return a.plane_enable;
    case 0x13: return a.pel_panning;
    case 0x14: return a.colour_select;
    default: return 0;
    }
}

void attr_write(uint8_t index, uint8_t value)
{
    // attr_out keeps bit 5 in the index, so it is masked off here: 31h writes register 11h.
    index &= 0x1F;
    if (index < 16) {
        a.palette[index] = value & 0x3F;
    } else {
        switch (index) {
        case 0x10: a.mode_control = value & 0xEF; break;
        case 0x11: a.overscan = value; break;
        case 0x12: a.plane_enable = value & 0x3F; break;
        case 0x13: a.pel_panning = value & 0x0F; break;
        case 0x14: a.colour_select = value & 0x0F; break;
        default: return;
        }
    }
    changed();
}

uint8_t attr_in(uint16_t port)
{
    if (port == 0x3C0) return a.index;
    return attr_read(a.index);
}

void attr_out(uint16_t port, uint8_t value)
{
    if (port != 0x3C0) return;
    if (!a.data_next) {
        // Only bit 5 of the index affects the picture, so going from 20h to 00h reports a change
        // and from 20h to 25h does not.
        if ((value ^ a.index) & 0x20) changed();
        a.index = value & 0x3F;
    } else {
        attr_write(a.index, value);
    }
    a.data_next = !a.data_next;
}

}  // namespace vpc::dev::video
