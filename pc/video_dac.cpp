// DAC: 256 entries of three 6-bit components. 3C6h pixel mask, 3C7h read
// index (read: the DAC state), 3C8h write index, 3C9h data in the order red,
// green, blue, moving to the next entry after blue.
#include "pc/video_internal.h"

namespace vpc::dev::video {

namespace {

dac_registers dac;

// The 24 hues of one block of the default table, from five levels between
// the block's lowest and highest component.
void hue_block(int first, const uint8_t (&level)[5])
{
    const uint8_t lo = level[0], hi = level[4];
    int i = first;
    auto put = [&](uint8_t r, uint8_t g, uint8_t b) {
        dac.rgb[i][0] = r;
        dac.rgb[i][1] = g;
        dac.rgb[i][2] = b;
        ++i;
    };
    for (int k = 0; k < 4; ++k) put(level[k], lo, hi);  // blue to magenta
    for (int k = 4; k > 0; --k) put(hi, lo, level[k]);  // magenta to red
    for (int k = 0; k < 4; ++k) put(hi, level[k], lo);  // red to yellow
    for (int k = 4; k > 0; --k) put(level[k], hi, lo);  // yellow to green
    for (int k = 0; k < 4; ++k) put(lo, hi, level[k]);  // green to cyan
    for (int k = 4; k > 0; --k) put(lo, level[k], hi);  // cyan to blue
}

}  // namespace

const dac_registers& dac_state() { return dac; }

void dac_load_default(bool sixteen_colour)
{
    // 0-15: the sixteen text colours; 16-31: a grey ramp; 32-247: nine
    // blocks of 24 hues (three brightnesses by three saturations); the rest black.
    static const uint8_t text16[16][3] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
        {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
        {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
        {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F}};
    static const uint8_t grey[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                     0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
    static const uint8_t levels[9][5] = {
        {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
        {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
        {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10}};
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k) dac.rgb[i][k] = text16[i][k];
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k) dac.rgb[16 + i][k] = grey[i];
    for (int b = 0; b < 9; ++b) hue_block(32 + 24 * b, levels[b]);
    for (int i = 248; i < 256; ++i)
        for (int k = 0; k < 3; ++k) dac.rgb[i][k] = 0;
    if (sixteen_colour) {
        // The 64 colours of the 16-colour and text modes: bits 2-0 add two
        // thirds of red, green and blue, bits 5-3 one third.
        for (int i = 0; i < 64; ++i) {
            dac.rgb[i][0] = uint8_t(((i >> 2) & 1) * 0x2A + ((i >> 5) & 1) * 0x15);
            dac.rgb[i][1] = uint8_t(((i >> 1) & 1) * 0x2A + ((i >> 4) & 1) * 0x15);
            dac.rgb[i][2] = uint8_t((i & 1) * 0x2A + ((i >> 3) & 1) * 0x15);
        }
    }
    dac.pel_mask = 0xFF;
    dac.write_index = dac.read_index = 0;
    dac.write_phase = dac.read_phase = 0;
    dac.reading = false;
    changed();
}

void dac_set(uint8_t index, uint8_t r, uint8_t g, uint8_t b)
{
    dac.rgb[index][0] = r & 0x3F;
    dac.rgb[index][1] = g & 0x3F;
    dac.rgb[index][2] = b & 0x3F;
    changed();
}

uint8_t dac_in(uint16_t port)
{
    switch (port) {
    case 0x3C6: return dac.pel_mask;
    case 0x3C7: return dac.reading ? 0x03 : 0x00;
    case 0x3C8: return dac.write_index;
    case 0x3C9: {
        const uint8_t v = dac.rgb[dac.read_index][dac.read_phase];
        if (++dac.read_phase == 3) {
            dac.read_phase = 0;
            ++dac.read_index;
        }
        return v;
    }
    default: return 0xFF;
    }
}

void dac_out(uint16_t port, uint8_t value)
{
    switch (port) {
    case 0x3C6:
        dac.pel_mask = value;
        changed();
        break;
    case 0x3C7:
        dac.read_index = value;
        dac.read_phase = 0;
        dac.reading = true;
        break;
    case 0x3C8:
        dac.write_index = value;
        dac.write_phase = 0;
        dac.reading = false;
        break;
    case 0x3C9:
        dac.pending[dac.write_phase] = value & 0x3F;
        if (++dac.write_phase == 3) {
            dac.write_phase = 0;
            dac_set(dac.write_index, dac.pending[0], dac.pending[1], dac.pending[2]);
            ++dac.write_index;
        }
        break;
    default: break;
    }
}

}  // namespace vpc::dev::video
