// Board profiles: the text of the ROM at C000:0000, the memory size, colour
// or monochrome, and the chipset whose extensions the board decodes.
#include <cstring>
#include <string_view>

#include "pc/video_internal.h"

namespace vpc::dev::video {

namespace {

// A null text marks an unused slot, which build_rom skips.
struct rom_text {
    uint8_t offset;
    const char* text;
};

struct board_entry {
    board_profile profile;
    rom_text rom[3];
};

constexpr uint32_t kb = 1024;

// Names must be in lower case, since board_from_name folds only its argument. The order matters
// too: current starts at entry 5, so a board added above et4000 changes the default.
const board_entry boards[] = {
    {{board::vga, "vga", 512 * kb, true, false, nullptr},
     {{0x08, "Virtual PC video BIOS  VGA compatible  Version 1.00"}, {0, nullptr}, {0, nullptr}}},
    {{board::paradise, "paradise", 512 * kb, true, true, &paradise_hooks},
     {{0x08, "PARADISE compatible VGA BIOS  Virtual PC  Version 1.00"}, {0, nullptr}, {0, nullptr}}},
    {{board::paradise256, "paradise256", 256 * kb, true, true, &paradise_hooks},
     {{0x08, "PARADISE compatible VGA BIOS  Virtual PC  Version 1.00"}, {0, nullptr}, {0, nullptr}}},
    {{board::ati, "ati", 512 * kb, true, false, &ati_hooks},
     {{0x08, "Virtual PC video BIOS"}, {0x31, "761295520"}, {0x40, "VGA compatible  Version 1.00"}}},
    {{board::et3000, "et3000", 512 * kb, true, false, &et3000_hooks},
     {{0x08, "Tseng compatible VGA BIOS  Virtual PC  Version 1.00"}, {0, nullptr}, {0, nullptr}}},
    {{board::et4000, "et4000", 1024 * kb, true, false, &et4000_hooks},
     {{0x08, "Tseng compatible VGA BIOS  Virtual PC  Version 1.00"}, {0, nullptr}, {0, nullptr}}},
    {{board::trident, "trident", 512 * kb, true, false, &trident_hooks},
     {{0x08, "TRIDENT compatible VGA BIOS  Virtual PC  Version 1.00"}, {0, nullptr}, {0, nullptr}}},
    {{board::everex, "everex", 512 * kb, true, false, &everex_hooks},
     {{0x08, "EVEREX compatible VGA BIOS  Virtual PC  Version 1.00"}, {0, nullptr}, {0, nullptr}}},
    // A monochrome adapter has no ROM of its own: the bus floats.
    {{board::mono, "mono", 512 * kb, false, false, nullptr}, {{0, nullptr}, {0, nullptr}, {0, nullptr}}},
};

const board_entry* current = &boards[5];
uint8_t rom[256];

void build_rom(const board_entry& e)
{
    if (!e.profile.colour) {
        std::memset(rom, 0xFF, sizeof rom);
        return;
    }
    std::memset(rom, 0, sizeof rom);
    // Option ROM header: signature, size in 512-byte blocks, a short jump.
    rom[0] = 0x55;
    rom[1] = 0xAA;
    // 40h blocks of 512 bytes declare 32 KB, though only the first 256 bytes are stored; rom_byte
    // answers FFh for the rest.
    rom[2] = 0x40;
    rom[3] = 0xEB;
    rom[4] = 0x4B;
    for (const rom_text& t : e.rom) {
        if (!t.text) continue;
        const size_t n = std::strlen(t.text);
        // The terminator is not copied; the zeros set above end each string. Text that would run
        // past the 256 bytes is cut off.
        for (size_t i = 0; i < n && t.offset + i < sizeof rom; ++i) rom[t.offset + i] = uint8_t(t.text[i]);
    }
}

}  // namespace

const board_profile& profile() { return current->profile; }

void boards_power_on(board b)
{
    // An id that is not in the table keeps the board selected before, and its ROM is built again.
    for (const board_entry& e : boards)
        if (e.profile.id == b) current = &e;
    build_rom(*current);
}

// Offsets past the stored bytes read as FFh, the same value the monochrome board gives throughout.
uint8_t rom_byte(uint32_t offset) { return offset < sizeof rom ? rom[offset] : 0xFF; }

}  // namespace vpc::dev::video

namespace vpc::dev {

// The whole name must match, in either case. `out` is written only on success, so a caller's
// default survives an unknown name.
bool board_from_name(const std::string& name, board& out)
{
    std::string lower;
    // Folds A-Z by hand, so the result does not depend on the host's locale.
    for (char ch : name) lower += char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    for (const video::board_entry& e : video::boards) {
        if (lower == e.profile.name) {
            out = e.profile.id;
            return true;
        }
    }
    return false;
}

board video_board() { return video::profile().id; }

}  // namespace vpc::dev
