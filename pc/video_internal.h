// Inside the video card: how its units reach each other. Each unit keeps its
// registers in its own file and shows them read-only through a state call;
// the memory unit keeps a decoder that the register units refresh whenever a
// register that shapes the memory path changes.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pc/devices.h"

namespace vpc::dev::video {

// ---------------------------------------------------------------- board profiles (video_boards.cpp)

// A chipset plugs its extensions in through these hooks; a null hook means
// the chipset has nothing there. The register hooks return true when they
// handled the index.
struct chipset_hooks {
    void (*reset)() = nullptr;  // power-on and every mode set: banks 0, extensions as the BIOS leaves them
    bool (*claims_port)(uint16_t port) = nullptr;
    uint8_t (*port_in)(uint16_t port) = nullptr;
    void (*port_out)(uint16_t port, uint8_t value) = nullptr;
    bool (*seq_read)(uint8_t index, uint8_t& value) = nullptr;
    bool (*seq_write)(uint8_t index, uint8_t value) = nullptr;
    bool (*gc_read)(uint8_t index, uint8_t& value) = nullptr;
    bool (*gc_write)(uint8_t index, uint8_t value) = nullptr;
    bool (*crtc_read)(uint8_t index, uint8_t& value) = nullptr;
    bool (*crtc_write)(uint8_t index, uint8_t value) = nullptr;
    void (*misc_written)(uint8_t value) = nullptr;
    // Offsets of the read and write windows in video memory, in bytes.
    void (*banks)(uint32_t& read_offset, uint32_t& write_offset) = nullptr;
};

struct board_profile {
    board id;
    const char* name;
    uint32_t memory;            // bytes, a power of two
    bool colour;                // false: monochrome adapter (text at B000h, CRTC at 3B4h)
    bool memory_query;          // answers INT 10h AX=007Fh BH=02h
    const chipset_hooks* chip;  // null: plain VGA or monochrome
};

const board_profile& profile();
void boards_power_on(board b);
uint8_t rom_byte(uint32_t offset);  // offset 0-FFh

extern const chipset_hooks paradise_hooks;
extern const chipset_hooks ati_hooks;
extern const chipset_hooks et3000_hooks;
extern const chipset_hooks et4000_hooks;
extern const chipset_hooks trident_hooks;
extern const chipset_hooks everex_hooks;

// ---------------------------------------------------------------- ports (video.cpp)

// Rebuilds the table of the ports that the board answers (after a power-on
// or a change of the CRT controller's address).
void port_map_update();

// ---------------------------------------------------------------- memory (video_memory.cpp)

constexpr uint32_t max_memory = 1u << 20;

void mem_power_on(uint32_t size);
// Rebuilds the memory decoder from the sequencer, the graphics controller and
// the chipset's banks.
void mem_update();
// Re-reads the chipset's banks alone, after a write to a bank register.
void mem_update_banks();
// The two registers that drawing loops rewrite per pixel, without a rebuild.
void mem_set_bit_mask(uint8_t value);
void mem_set_map_mask(uint8_t value);
void mem_clear_graphics();
void mem_clear_text(uint16_t cell);
uint32_t mem_size();
uint8_t* mem_bytes();
// A pixel of a graphics mode, straight in memory (no registers involved);
// positions outside the mode read 0 and write nothing.
struct mode_info;
uint8_t pixel_get(const mode_info& m, int x, int y);
void pixel_set(const mode_info& m, int x, int y, uint8_t colour);
// Text cell i of the odd/even layout: character in plane 0, attribute in plane 1.
uint8_t& text_char(uint32_t cell);
uint8_t& text_attr(uint32_t cell);
// Marks a change of what the monitor shows.
void changed();
uint64_t generation_count();

// ---------------------------------------------------------------- sequencer (video_seq.cpp)

struct seq_registers {
    uint8_t index = 0;
    uint8_t reset = 0x03;
    uint8_t clocking_mode = 0x00;  // bit 5: screen off
    uint8_t map_mask = 0x0F;
    uint8_t character_map = 0x00;
    uint8_t memory_mode = 0x02;  // bit 2: odd/even off, bit 3: chain 4
};
const seq_registers& seq_state();
void seq_load(const seq_registers& r);
uint8_t seq_in(uint16_t port);
void seq_out(uint16_t port, uint8_t value);

// ---------------------------------------------------------------- graphics controller (video_gfx.cpp)

struct gc_registers {
    uint8_t index = 0;
    uint8_t set_reset = 0;
    uint8_t enable_set_reset = 0;
    uint8_t colour_compare = 0;
    uint8_t data_rotate = 0;  // bits 0-2 rotate, 3-4 function
    uint8_t read_map_select = 0;
    uint8_t mode = 0x10;  // bits 0-1 write mode, 3 read mode, 4 odd/even
    uint8_t misc = 0x0E;  // bit 0 graphics, bit 1 chain odd/even, bits 2-3 memory map
    uint8_t colour_dont_care = 0x0F;
    uint8_t bit_mask = 0xFF;
};
const gc_registers& gc_state();
void gc_load(const gc_registers& r);
uint8_t gc_in(uint16_t port);
void gc_out(uint16_t port, uint8_t value);

// ---------------------------------------------------------------- attribute controller (video_attr.cpp)

struct attr_registers {
    uint8_t index = 0x20;    // bit 5: palette address source (screen on)
    bool data_next = false;  // the 3C0h flip-flop
    uint8_t palette[16] = {};
    uint8_t mode_control = 0x0C;  // bit 3 blink, bit 6 8-bit colour, bit 7 P54S
    uint8_t overscan = 0;
    uint8_t plane_enable = 0x0F;
    uint8_t pel_panning = 0;
    uint8_t colour_select = 0;
};
const attr_registers& attr_state();
void attr_load(const attr_registers& r);
void attr_reset_flip_flop();
uint8_t attr_read(uint8_t index);
void attr_write(uint8_t index, uint8_t value);
uint8_t attr_in(uint16_t port);
void attr_out(uint16_t port, uint8_t value);

// ---------------------------------------------------------------- CRT controller, misc output, status (video_crtc.cpp)

namespace crtc_reg {
constexpr uint8_t horizontal_display_end = 0x01;
constexpr uint8_t overflow = 0x07;
constexpr uint8_t max_scan_line = 0x09;
constexpr uint8_t cursor_start = 0x0A;
constexpr uint8_t cursor_end = 0x0B;
constexpr uint8_t start_high = 0x0C;
constexpr uint8_t start_low = 0x0D;
constexpr uint8_t cursor_high = 0x0E;
constexpr uint8_t cursor_low = 0x0F;
constexpr uint8_t vertical_retrace_end = 0x11;  // bit 7 protects 0-7
constexpr uint8_t vertical_display_end = 0x12;
constexpr uint8_t offset = 0x13;
constexpr uint8_t underline = 0x14;
constexpr uint8_t mode_control = 0x17;
constexpr uint8_t count = 0x19;
}  // namespace crtc_reg

struct crtc_registers {
    uint8_t index = 0;
    uint8_t reg[crtc_reg::count] = {};
    uint8_t misc_output = 0x67;  // bit 0: CRTC at 3Dxh, bit 5: odd/even page
    uint8_t feature_control = 0;
    uint32_t status_reads = 0;  // drives the retrace bits of input status 1
};
const crtc_registers& crtc_state();
void crtc_load(const uint8_t (&reg)[crtc_reg::count], uint8_t misc_output);
void crtc_write(uint8_t index, uint8_t value);
uint16_t crtc_start_address();
uint16_t crtc_cursor_address();
bool crtc_claims_port(uint16_t port);
uint8_t crtc_in(uint16_t port);
void crtc_out(uint16_t port, uint8_t value);
uint8_t misc_output();

// ---------------------------------------------------------------- DAC (video_dac.cpp)

struct dac_registers {
    uint8_t pel_mask = 0xFF;
    uint8_t write_index = 0, read_index = 0;
    uint8_t write_phase = 0, read_phase = 0;
    bool reading = false;  // last index written was the read index
    uint8_t pending[3] = {};
    uint8_t rgb[256][3] = {};  // 6-bit components
};
const dac_registers& dac_state();
void dac_load_default(bool sixteen_colour);
void dac_set(uint8_t index, uint8_t r, uint8_t g, uint8_t b);
uint8_t dac_in(uint16_t port);
void dac_out(uint16_t port, uint8_t value);

// ---------------------------------------------------------------- modes (video_modes.cpp)

enum class mode_kind : uint8_t { text, cga4, cga2, planar, packed };

struct mode_info {
    uint8_t number;
    uint8_t sub;  // the sub-mode in BL of a vendor call (0: none)
    mode_kind kind;
    uint16_t width, height;  // pixels as the monitor shows them
    uint16_t colours;
    uint8_t columns, rows;   // text cells (BIOS columns in graphics modes)
    uint32_t memory_needed;  // bytes
    uint16_t boards;         // bit per board
};

const mode_info& current_mode();
// Sets a BIOS mode; false (and nothing changed) when this board refuses it.
bool set_mode(uint8_t number, uint8_t sub, bool clear);
// The 16-colour mode's plane bytes per row.
inline uint32_t planar_pitch(const mode_info& m) { return m.width / 8u; }

// ---------------------------------------------------------------- BIOS (video_bios.cpp)

void bios_reset();  // after a mode set: cursors home, page 0
uint8_t bios_active_page();
void bios_cursor(uint8_t page, uint8_t& row, uint8_t& col);

// ---------------------------------------------------------------- character generator (video_font.cpp)

// 16 rows of 8 pixels, bit 7 leftmost.
const uint8_t* glyph(uint8_t code);

}  // namespace vpc::dev::video
