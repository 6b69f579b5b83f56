// The BIOS mode table of every board and the mode set: the mode's default
// registers, DAC and attribute palette, the chipset's banks back to 0, and
// the screen cleared unless asked not to.
#include "pc/video_internal.h"

namespace vpc::dev::video {

namespace {

// Turns a BIOS mode number into a full set of register values and hands them to the card's units.
// set_mode looks for the first table row that the board offers and has memory for, and gives up
// before changing anything if there is none. Otherwise it resets the chipset, loads the registers
// derived from the row, rebuilds the memory decoder, clears the screen if asked and resets the
// BIOS state. The bit masks below say which boards a row serves, and current keeps the chosen row
// for current_mode.
constexpr uint16_t bit(board b) { return uint16_t(1u << int(b)); }
// Covers board values 0 to 8 except monochrome; a board numbered higher gets none of these shared
// modes until the mask is widened.
constexpr uint16_t colour = uint16_t(0x1FF & ~bit(board::mono));
constexpr uint16_t mono = bit(board::mono);
constexpr uint16_t paradise = bit(board::paradise) | bit(board::paradise256);
constexpr uint16_t tseng = bit(board::et3000) | bit(board::et4000);
constexpr uint16_t et4000 = bit(board::et4000);
constexpr uint16_t ati = bit(board::ati);
constexpr uint16_t trident = bit(board::trident);
constexpr uint16_t everex = bit(board::everex);

using k = mode_kind;

// number, sub-mode, kind, width, height, colours, BIOS columns and rows,
// memory needed, boards.
const mode_info modes[] = {
    {0x00, 0, k::text, 320, 400, 16, 40, 25, 0x8000, colour},
    {0x01, 0, k::text, 320, 400, 16, 40, 25, 0x8000, colour},
    {0x02, 0, k::text, 640, 400, 16, 80, 25, 0x8000, colour},
    {0x03, 0, k::text, 640, 400, 16, 80, 25, 0x8000, colour},
    {0x04, 0, k::cga4, 320, 200, 4, 40, 25, 0x8000, colour},
    {0x05, 0, k::cga4, 320, 200, 4, 40, 25, 0x8000, colour},
    {0x06, 0, k::cga2, 640, 200, 2, 80, 25, 0x8000, colour},
    {0x07, 0, k::text, 640, 400, 2, 80, 25, 0x8000, mono},
    {0x0D, 0, k::planar, 320, 200, 16, 40, 25, 32000, colour},
    {0x0E, 0, k::planar, 640, 200, 16, 80, 25, 64000, colour},
    {0x0F, 0, k::planar, 640, 350, 2, 80, 25, 112000, colour},
    {0x10, 0, k::planar, 640, 350, 16, 80, 25, 112000, colour},
    {0x11, 0, k::planar, 640, 480, 2, 80, 30, 153600, colour},
    {0x12, 0, k::planar, 640, 480, 16, 80, 30, 153600, colour},
    {0x13, 0, k::packed, 320, 200, 256, 40, 25, 64000, colour},
    // Paradise
    {0x58, 0, k::planar, 800, 600, 16, 100, 37, 240000, paradise},
    {0x59, 0, k::planar, 800, 600, 2, 100, 37, 240000, paradise},
    {0x5E, 0, k::packed, 640, 400, 256, 80, 25, 256000, paradise},
    {0x5F, 0, k::packed, 640, 480, 256, 80, 30, 307200, paradise},
    // Tseng
    {0x25, 0, k::planar, 640, 480, 16, 80, 30, 153600, tseng},
    {0x29, 0, k::planar, 800, 600, 16, 100, 37, 240000, tseng},
    {0x2D, 0, k::packed, 640, 350, 256, 80, 25, 224000, tseng},
    {0x2E, 0, k::packed, 640, 480, 256, 80, 30, 307200, tseng},
    {0x2F, 0, k::packed, 640, 400, 256, 80, 25, 256000, tseng},
    {0x30, 0, k::packed, 800, 600, 256, 100, 37, 480000, tseng},
    {0x37, 0, k::planar, 1024, 768, 16, 128, 48, 393216, et4000},
    {0x38, 0, k::packed, 1024, 768, 256, 128, 48, 786432, et4000},
    // ATI
    {0x54, 0, k::planar, 800, 600, 16, 100, 37, 240000, ati},
    {0x61, 0, k::packed, 640, 400, 256, 80, 25, 256000, ati},
    {0x62, 0, k::packed, 640, 480, 256, 80, 30, 307200, ati},
    {0x63, 0, k::packed, 800, 600, 256, 100, 37, 480000, ati},
    // Trident
    {0x5B, 0, k::planar, 800, 600, 16, 100, 37, 240000, trident},
    {0x5C, 0, k::packed, 640, 400, 256, 80, 25, 256000, trident},
    {0x5D, 0, k::packed, 640, 480, 256, 80, 30, 307200, trident},
    {0x5E, 0, k::packed, 800, 600, 256, 100, 37, 480000, trident},
    {0x5F, 0, k::planar, 1024, 768, 16, 128, 48, 393216, trident},
    // Everex: mode 70h, the resolution in BL
    {0x70, 0x02, k::planar, 800, 600, 16, 100, 37, 240000, everex},
    {0x70, 0x30, k::packed, 640, 480, 256, 80, 30, 307200, everex},
    {0x70, 0x31, k::packed, 800, 600, 256, 100, 37, 480000, everex},
};

// Mode 03h, so current_mode has a valid row before the first mode set. This counts on the row's
// position: a row inserted ahead of it would change the default.
const mode_info* current = &modes[3];

const mode_info* find_mode(uint8_t number, uint8_t sub)
{
    const board_profile& p = profile();
    for (const mode_info& m : modes) {
        // The number alone is ambiguous: 5Eh is 640x400 on Paradise boards but 800x600 on Trident.
        if (m.number != number || !(m.boards & bit(p.id))) continue;
        // A row with sub-mode 0 accepts whatever the caller passed; the others need an exact
        // match, so 70h with BL 30h finds 640x480 and 70h with BL 0 finds nothing.
        if (m.sub != 0 && m.sub != sub) continue;
        // A board with 256 KB (262144 bytes) can have the 256000-byte 640x400 mode but not the
        // 307200-byte 640x480 one.
        if (m.memory_needed > p.memory) continue;
        return &m;
    }
    return nullptr;
}

void load_registers(const mode_info& m)
{
    const bool mono_board = !profile().colour;
    // Fields not assigned below keep their struct defaults, such as bit mask FFh and set/reset
    // off, which undoes what the previous program left there.
    seq_registers s;
    gc_registers g;
    attr_registers a;
    uint8_t misc = 0x63;

    static const uint8_t ega_palette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                            0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    static const uint8_t cga_palette[16] = {0x00, 0x13, 0x15, 0x17, 0x02, 0x04, 0x06, 0x07,
                                            0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    static const uint8_t mono_graphics[16] = {0x00, 0x08, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00,
                                              0x00, 0x08, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00};
    // The starting palette, which the colour text modes and the 16-colour modes above 200 lines
    // keep.
    for (int i = 0; i < 16; ++i) a.palette[i] = ega_palette[i];

    switch (m.kind) {
    case k::text:
        s.clocking_mode = m.columns == 40 ? 0x08 : 0x00;
        s.map_mask = 0x03;
        s.memory_mode = 0x02;
        g.mode = 0x10;
        // Decides the text window: 0Ah selects B0000h and 0Eh selects B8000h. Bit 1 is set in
        // both, which gives odd/even addressing.
        g.misc = mono_board ? 0x0A : 0x0E;
        g.colour_dont_care = 0x00;
        a.mode_control = mono_board ? 0x0E : 0x0C;
        if (mono_board)
            for (int i = 0; i < 16; ++i) a.palette[i] = (i & 8) ? 0x18 : (i ? 0x08 : 0x00);
        // Bit 0 differs: clear puts the CRT controller at 3B4h for the monochrome board, set puts
        // it at 3D4h.
        misc = mono_board ? 0x66 : 0x67;
        break;
    case k::cga4:
        s.clocking_mode = 0x09;
        s.map_mask = 0x03;
        s.memory_mode = 0x02;
        g.mode = 0x30;
        g.misc = 0x0F;
        g.colour_dont_care = 0x00;
        a.mode_control = 0x01;
        for (int i = 0; i < 16; ++i) a.palette[i] = cga_palette[i];
        a.plane_enable = 0x03;
        break;
    case k::cga2:
        s.clocking_mode = 0x01;
        s.map_mask = 0x01;
        // Odd/even is off here and in misc, so the decoder takes the planar path and, with map
        // mask 01h, bytes land in plane 0, where pixel_get looks for them.
        s.memory_mode = 0x06;
        g.mode = 0x00;
        g.misc = 0x0D;
        g.colour_dont_care = 0x00;
        a.mode_control = 0x01;
        for (int i = 0; i < 16; ++i) a.palette[i] = i ? 0x17 : 0x00;
        a.plane_enable = 0x01;
        break;
    case k::planar:
        s.clocking_mode = m.width == 320 ? 0x09 : 0x01;
        s.map_mask = 0x0F;
        s.memory_mode = 0x06;
        g.mode = 0x00;
        g.misc = 0x05;
        g.colour_dont_care = 0x0F;
        a.mode_control = 0x01;
        if (m.height == 200) {
            // Moves the intensity bit from bit 3 to bit 4 of the palette value, so colour 9
            // becomes 11h.
            for (int i = 0; i < 16; ++i) a.palette[i] = uint8_t((i & 7) | ((i & 8) << 1));
        } else if (m.number == 0x0F) {
            for (int i = 0; i < 16; ++i) a.palette[i] = mono_graphics[i];
            // Displays planes 0 and 2 alone, so the palette is reached just through indices 0, 1,
            // 4 and 5.
            a.plane_enable = 0x05;
        } else if (m.colours == 2) {
            for (int i = 0; i < 16; ++i) a.palette[i] = i ? 0x3F : 0x00;
        }
        misc = m.height == 350 ? 0xA3 : (m.height == 200 ? 0x63 : 0xE3);
        break;
    case k::packed:
        s.clocking_mode = 0x01;
        s.map_mask = 0x0F;
        // Bit 3 turns on chain 4. Together with the default write mode, rotate and masks this
        // selects the decoder's fast path.
        s.memory_mode = 0x0E;
        g.mode = 0x40;
        g.misc = 0x05;
        g.colour_dont_care = 0x0F;
        a.mode_control = 0x41;
        // An identity palette, so it does not remap the pixel's colour bits.
        for (int i = 0; i < 16; ++i) a.palette[i] = uint8_t(i);
        misc = m.height == 480 || m.height >= 600 ? 0xE3 : (m.height == 350 ? 0xA3 : 0x63);
        break;
    }

    // CRT controller: the display geometry and the BIOS cursor.
    namespace r = crtc_reg;
    uint8_t c[r::count] = {};
    const bool text = m.kind == k::text;
    const unsigned chars = text ? m.columns : m.width / 8u;
    // Modes of 200 rows are scanned as 400 lines, so the vertical end is computed from 400.
    const unsigned lines = m.height == 200 ? 400 : m.height;
    c[0x00] = uint8_t(chars + 15);
    // Holds the count less one: 80 characters are stored as 4Fh.
    c[r::horizontal_display_end] = uint8_t(chars - 1);
    c[0x02] = uint8_t(chars);
    c[0x03] = 0x82;
    c[0x04] = uint8_t(chars + 4);
    c[0x05] = 0x80;
    c[0x06] = 0xBF;
    c[r::overflow] = uint8_t(0x1F | (((lines - 1) >> 8) & 1) << 1 | (((lines - 1) >> 9) & 1) << 6);
    c[r::max_scan_line] = text ? 0x4F : (m.height == 200 ? 0xC1 : 0x40);
    // Bit 5 switches the hardware cursor off in graphics modes.
    c[r::cursor_start] = text ? 0x0D : 0x20;
    c[r::cursor_end] = text ? 0x0E : 0x00;
    c[0x10] = 0x9C;
    c[r::vertical_retrace_end] = 0x8E;
    c[r::vertical_display_end] = uint8_t(lines - 1);
    // The row pitch, in units that depend on the layout: a 640-pixel row is 80 units of 8 bytes
    // when packed, and 40 units of 2 bytes per plane when planar.
    switch (m.kind) {
    case k::text: c[r::offset] = uint8_t(m.columns / 2); break;
    case k::packed: c[r::offset] = uint8_t(m.width / 8); break;
    default: c[r::offset] = uint8_t(m.width / 16); break;
    }
    c[r::underline] = text ? 0x1F : (m.number == 0x13 ? 0x40 : 0x00);
    c[0x15] = 0x96;
    c[0x16] = 0xB9;
    c[r::mode_control] = (text || m.number == 0x13) ? 0xA3 : 0xE3;
    c[0x18] = 0xFF;

    crtc_load(c, misc);
    // Goes before gc_load, which rebuilds the memory decoder and reads the sequencer while doing
    // so.
    seq_load(s);
    gc_load(g);
    attr_load(a);
    dac_load_default(m.kind != k::packed);
}

}  // namespace

const mode_info& current_mode() { return *current; }

bool set_mode(uint8_t number, uint8_t sub, bool clear)
{
    const mode_info* m = find_mode(number, sub);
    if (!m) return false;
    current = m;
    const chipset_hooks* chip = profile().chip;
    // Returns the banks to 0 before the decoder is rebuilt; otherwise the new mode would start
    // with the window on the old bank.
    if (chip && chip->reset) chip->reset();
    load_registers(*m);
    mem_update();
    if (clear) {
        // Text needs a blank with a visible attribute in each cell, where graphics modes take
        // plain zeros.
        if (m->kind == k::text)
            mem_clear_text(0x0720);
        else
            mem_clear_graphics();
    }
    bios_reset();
    changed();
    return true;
}

}  // namespace vpc::dev::video
