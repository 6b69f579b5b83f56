// Video memory: 1 MB seen as four planes of 256 KB. Byte 4 * o + p is plane
// p at plane offset o, so a packed 256-colour frame buffer is simply the
// bytes in order, a planar access reads or writes one 32-bit group, and the
// latches are one 32-bit word.
//
// The decoder holds what the window needs, precomputed whenever a register
// that shapes it changes, so that a byte access is one range test and one
// switch on the path of the mode.
#include <algorithm>
#include <bit>
#include <cstring>

#include "pc/video_internal.h"

namespace vpc::dev::video {

// Turns CPU accesses inside the video window into reads and writes of plane-interleaved memory.
// mem_update derives the decoder from the sequencer and graphics controller and finishes with the
// chipset's bank offsets; the read and write entry points at the end then follow the path it
// chose. Packed and planar reads also load the latch, which later writes may combine with, so the
// order of accesses matters. The pixel and text helpers address the bytes directly and ignore the
// decoder. Writes move a generation counter, so a caller can tell that the picture may have
// changed.
static_assert(std::endian::native == std::endian::little, "plane p is byte p of a group");

namespace {

// Storage is a full megabyte whatever the board has; a smaller board uses the front part, because
// addresses are masked with its own size.
alignas(64) uint32_t vram32[max_memory / 4];
uint8_t* const vram8 = reinterpret_cast<uint8_t*>(vram32);

enum class path : uint8_t {
    packed_fast,  // chain 4 with the graphics controller at its defaults
    packed_alu,   // chain 4 through write modes and functions
    planar,
    odd_even,
};

// Derived state, apart from the latch: mem_update overwrites the other fields from the registers
// but leaves the latch alone, since a register write between a read and a write must not lose it.
struct decoder {
    uint32_t window_start = 0xB8000;
    uint32_t window_size = 0x8000;
    path kind = path::odd_even;
    uint32_t read_base = 0, write_base = 0;  // bytes (packed) or plane offsets (planar)
    uint32_t byte_mask = max_memory - 1;
    uint32_t plane_mask = max_memory / 4 - 1;
    uint8_t write_mode = 0, read_mode = 0, rotate = 0, function = 0, read_map = 0;
    uint8_t map_mask_bits = 0x0F;
    // One byte per plane:
    uint32_t bit_mask = 0xFFFFFFFF, map_mask = 0xFFFFFFFF;
    uint32_t set_reset = 0, enable_set_reset = 0;
    uint32_t colour_compare = 0, colour_dont_care = 0xFFFFFFFF;
    uint32_t latch = 0;
};

decoder d;
// Has to be a power of two, since size - 1 and size / 4 - 1 serve as wrap masks.
uint32_t memory_size = max_memory;
uint64_t generation = 1;

// Four bits to four plane bytes of 00h or FFh.
constexpr uint32_t expand4(uint8_t bits)
{
    // Bits above 3 are ignored, so callers may pass a whole register. For example, 5 selects
    // planes 0 and 2 and gives 00FF00FFh.
    return ((bits & 1) ? 0x000000FFu : 0) | ((bits & 2) ? 0x0000FF00u : 0) | ((bits & 4) ? 0x00FF0000u : 0) |
           ((bits & 8) ? 0xFF000000u : 0);
}

constexpr uint32_t splat(uint8_t v) { return uint32_t(v) * 0x01010101u; }

// Takes n from 0 to 7. The & 7 turns the left shift into 0 when n is 0, which leaves v unchanged;
// 81h rotated by 1 gives C0h.
inline uint8_t rotate_right(uint8_t v, uint8_t n) { return uint8_t((v >> n) | (v << ((8 - n) & 7))); }

inline uint32_t alu(uint32_t data, uint32_t latch, uint8_t function)
{
    switch (function) {
    case 0: return data;
    case 1: return data & latch;
    case 2: return data | latch;
    default: return data ^ latch;
    }
}

// What a CPU byte becomes in the four planes, before the map mask.
inline uint32_t planar_data(uint8_t v)
{
    // Bits cleared in the mask come from the latch, not from memory, so a program reads the
    // address first to preserve neighbouring pixels. In write mode 2 with mask 80h, latch 0 and
    // function 0, the value 02h gives 00008000h: the leftmost pixel, in plane 1.
    uint32_t mask = d.bit_mask;
    uint32_t data;
    switch (d.write_mode) {
    case 0:
        data = splat(rotate_right(v, d.rotate));
        data = (data & ~d.enable_set_reset) | (d.set_reset & d.enable_set_reset);
        data = alu(data, d.latch, d.function);
        break;
    // Copies four planes at once from the last read, bypassing the bit mask and the function.
    case 1: return d.latch;
    case 2: data = alu(expand4(uint8_t(v & 0x0F)), d.latch, d.function); break;
    default:
        // Here the CPU byte narrows the mask and the colour comes from set/reset in all four
        // planes, whatever the enable bits say.
        mask &= splat(rotate_right(v, d.rotate));
        data = alu(d.set_reset, d.latch, d.function);
        break;
    }
    return (data & mask) | (d.latch & ~mask);
}

inline void store_group(uint32_t index, uint32_t data, uint32_t mask)
{
    vram32[index] = (vram32[index] & ~mask) | (data & mask);
}

// Read mode 1: a bit is set where every plane that counts matches the colour.
inline uint8_t compare_latch()
{
    // A bit of x is 1 where the plane matches or does not count. The two folds AND the four plane
    // bytes into the lowest one; the upper bytes are leftovers that the cast drops. With no plane
    // counting, the result is FFh.
    uint32_t x = ~(d.latch ^ d.colour_compare) | ~d.colour_dont_care;
    x &= x >> 16;
    x &= x >> 8;
    return uint8_t(x);
}

inline uint8_t planar_read(uint32_t group)
{
    d.latch = vram32[group];
    if (d.read_mode == 0) return uint8_t(d.latch >> (8 * d.read_map));
    return compare_latch();
}

}  // namespace

void mem_power_on(uint32_t size)
{
    // The first power-on finds the memory as the program was loaded, all
    // zero: clearing it again would touch every page of the megabyte for
    // nothing at each program's start.
    static bool powered_before = false;
    memory_size = size;
    // Clears the whole array rather than size bytes, so nothing survives from an earlier board
    // with more memory.
    if (powered_before) std::memset(vram32, 0, sizeof vram32);
    powered_before = true;
    // This also drops the latch. The defaults assume the full megabyte, so the two masks must be
    // narrowed afterwards.
    d = decoder{};
    d.byte_mask = size - 1;
    d.plane_mask = size / 4 - 1;
    changed();
}

void mem_update()
{
    const seq_registers& s = seq_state();
    const gc_registers& g = gc_state();
    // Bits 2-3 select the window: misc 05h gives 1, 64 KB at A0000h, and 0Eh gives 3, 32 KB at
    // B8000h.
    switch ((g.misc >> 2) & 3) {
    case 0:
        d.window_start = 0xA0000;
        d.window_size = 0x20000;
        break;
    case 1:
        d.window_start = 0xA0000;
        d.window_size = 0x10000;
        break;
    case 2:
        d.window_start = 0xB0000;
        d.window_size = 0x8000;
        break;
    default:
        d.window_start = 0xB8000;
        d.window_size = 0x8000;
        break;
    }
    d.write_mode = g.mode & 3;
    d.read_mode = (g.mode >> 3) & 1;
    d.rotate = g.data_rotate & 7;
    d.function = (g.data_rotate >> 3) & 3;
    d.read_map = g.read_map_select & 3;
    d.bit_mask = splat(g.bit_mask);
    d.map_mask_bits = s.map_mask & 0x0F;
    d.map_mask = expand4(s.map_mask);
    d.set_reset = expand4(g.set_reset);
    d.enable_set_reset = expand4(g.enable_set_reset);
    d.colour_compare = expand4(g.colour_compare);
    d.colour_dont_care = expand4(g.colour_dont_care);
    d.byte_mask = memory_size - 1;
    d.plane_mask = memory_size / 4 - 1;

    if (s.memory_mode & 0x08) {
        // True when a write would store the CPU byte unchanged, which lets the fast path skip the
        // latch and the masks. The read mode is not tested because reads check it themselves.
        const bool plain = d.write_mode == 0 && d.rotate == 0 && d.function == 0 && g.enable_set_reset == 0 &&
                           g.bit_mask == 0xFF && d.map_mask_bits == 0x0F;
        d.kind = plain ? path::packed_fast : path::packed_alu;
    } else if ((g.misc & 0x02) || !(s.memory_mode & 0x04)) {
        d.kind = path::odd_even;
    } else {
        d.kind = path::planar;
    }
    // Must come last: the bank bases depend on the path and the masks set above.
    mem_update_banks();
}

void mem_update_banks()
{
    // Zero offsets stand for a board without a banks hook.
    uint32_t read_offset = 0, write_offset = 0;
    const chipset_hooks* chip = profile().chip;
    if (chip && chip->banks) chip->banks(read_offset, write_offset);
    switch (d.kind) {
    case path::packed_fast:
    case path::packed_alu:
        d.read_base = read_offset & d.byte_mask;
        d.write_base = write_offset & d.byte_mask;
        break;
    case path::odd_even: d.read_base = d.write_base = 0; break;
    case path::planar:
        // The same hook offset counts plane offsets here, so a step of 10000h moves 256 KB of
        // memory, against 64 KB on the packed paths.
        d.read_base = read_offset & d.plane_mask;
        d.write_base = write_offset & d.plane_mask;
        break;
    }
}

void mem_set_bit_mask(uint8_t value)
{
    d.bit_mask = splat(value);
    // In chain 4 the mask helps decide between the fast and the full path, so the path must be
    // chosen again. The rebuild reads the register, which the caller must already have stored.
    if (d.kind == path::packed_fast || d.kind == path::packed_alu) mem_update();
}

void mem_set_map_mask(uint8_t value)
{
    d.map_mask_bits = value & 0x0F;
    d.map_mask = expand4(value);
    // As with the bit mask, a partial map mask has to move chain 4 off the fast path.
    if (d.kind == path::packed_fast || d.kind == path::packed_alu) mem_update();
}

void mem_clear_graphics()
{
    std::memset(vram32, 0, sizeof vram32);
    changed();
}

void mem_clear_text(uint16_t cell)
{
    // The whole 32 KB text window: 16 K cells.
    for (uint32_t i = 0; i < 0x4000; ++i) {
        // The low byte is the character and the high byte the attribute: 0720h puts 20h in plane 0
        // and 07h in plane 1. Planes 2 and 3 keep their contents.
        vram8[i * 4] = uint8_t(cell);
        vram8[i * 4 + 1] = uint8_t(cell >> 8);
    }
    changed();
}

uint32_t mem_size() { return memory_size; }
uint8_t* mem_bytes() { return vram8; }

namespace {
// Byte o of the CGA-compatible window B8000h in the odd/even layout.
inline uint8_t& odd_even_byte(uint32_t o) { return vram8[(((o >> 1) << 2) | (o & 1)) & (memory_size - 1)]; }
}  // namespace

uint8_t pixel_get(const mode_info& m, int x, int y)
{
    if (x < 0 || y < 0 || x >= m.width || y >= m.height) return 0;
    const uint32_t ux = uint32_t(x), uy = uint32_t(y);
    switch (m.kind) {
    case mode_kind::packed: return vram8[(uy * m.width + ux) & (memory_size - 1)];
    case mode_kind::planar: {
        const uint32_t g = vram32[(uy * planar_pitch(m) + ux / 8) & (memory_size / 4 - 1)];
        const uint32_t b = 7 - (ux & 7);
        // Bit b of plane p sits at b + 8p in the group; shifting by b + 7p lands it on bit p of
        // the colour. For x = 10, b is 5.
        return uint8_t(((g >> b) & 1) | ((g >> (b + 7)) & 2) | ((g >> (b + 14)) & 4) | ((g >> (b + 21)) & 8));
    }
    case mode_kind::cga4: {
        // Even rows start at 0 and odd rows at 2000h, 80 bytes each, four pixels to a byte. Pixel
        // (5, 3) is in byte 2000h + 80 + 1, at shift 4.
        const uint8_t v = odd_even_byte((uy & 1) * 0x2000 + (uy >> 1) * 80 + ux / 4);
        return uint8_t((v >> (6 - 2 * (ux & 3))) & 3);
    }
    case mode_kind::cga2: {
        // Unlike the four-colour mode, this layout keeps every byte in plane 0, hence the factor
        // 4.
        const uint32_t o = (uy & 1) * 0x2000 + (uy >> 1) * 80 + ux / 8;
        return uint8_t((vram8[(o * 4) & (memory_size - 1)] >> (7 - (ux & 7))) & 1);
    }
    case mode_kind::text: return 0;
    }
    return 0;
}

void pixel_set(const mode_info& m, int x, int y, uint8_t colour)
{
    if (x < 0 || y < 0 || x >= m.width || y >= m.height) return;
    const uint32_t ux = uint32_t(x), uy = uint32_t(y);
    switch (m.kind) {
    case mode_kind::packed: vram8[(uy * m.width + ux) & (memory_size - 1)] = colour; break;
    case mode_kind::planar: {
        uint32_t& g = vram32[(uy * planar_pitch(m) + ux / 8) & (memory_size / 4 - 1)];
        // One pixel is the same bit in each of the four plane bytes; the others in the group must
        // survive the merge.
        const uint32_t bits = 0x01010101u << (7 - (ux & 7));
        uint32_t set = 0;
        for (int p = 0; p < 4; ++p)
            if (colour & (1 << p)) set |= 0xFFu << (8 * p);
        g = (g & ~bits) | (set & bits);
        break;
    }
    case mode_kind::cga4: {
        uint8_t& v = odd_even_byte((uy & 1) * 0x2000 + (uy >> 1) * 80 + ux / 4);
        const int shift = 6 - 2 * int(ux & 3);
        v = uint8_t((v & ~(3 << shift)) | ((colour & 3) << shift));
        break;
    }
    case mode_kind::cga2: {
        const uint32_t o = (uy & 1) * 0x2000 + (uy >> 1) * 80 + ux / 8;
        uint8_t& v = vram8[(o * 4) & (memory_size - 1)];
        const int shift = 7 - int(ux & 7);
        v = uint8_t((v & ~(1 << shift)) | ((colour & 1) << shift));
        break;
    }
    case mode_kind::text: break;
    }
    changed();
}

uint8_t& text_char(uint32_t cell) { return vram8[(cell * 4) & (memory_size - 1)]; }
uint8_t& text_attr(uint32_t cell) { return vram8[(cell * 4 + 1) & (memory_size - 1)]; }

void changed() { ++generation; }
uint64_t generation_count() { return generation; }

}  // namespace vpc::dev::video

namespace vpc::dev {

using namespace video;

uint8_t video_mem_read(uint32_t linear)
{
    // Unsigned subtraction makes an address below the window wrap to a huge offset, so one
    // comparison covers both ends. With the window at B8000h, AFFFFh gives FFFF7FFFh.
    const uint32_t off = linear - d.window_start;
    if (off < d.window_size) {
        switch (d.kind) {
        case path::packed_fast:
        case path::packed_alu: {
            const uint32_t byte = (d.read_base + off) & d.byte_mask;
            d.latch = vram32[byte >> 2];
            if (d.read_mode == 0) return vram8[byte];
            return compare_latch();
        }
        case path::planar: return planar_read((d.read_base + off) & d.plane_mask);
        case path::odd_even: return vram8[(((off >> 1) << 2) | (off & 1)) & d.byte_mask];
        }
    }
    if (linear >= 0xC0000 && linear < 0xC0100) return rom_byte(linear - 0xC0000);
    return 0xFF;
}

void video_mem_write(uint32_t linear, uint8_t value)
{
    const uint32_t off = linear - d.window_start;
    if (off >= d.window_size) return;
    // Counted before the map mask is tested, so a blocked write moves the counter too.
    ++generation;
    if (d.kind == path::packed_fast) [[likely]] {
        vram8[(d.write_base + off) & d.byte_mask] = value;
        return;
    }
    switch (d.kind) {
    case path::packed_fast: vram8[(d.write_base + off) & d.byte_mask] = value; return;
    case path::planar: store_group((d.write_base + off) & d.plane_mask, planar_data(value), d.map_mask); return;
    case path::packed_alu: {
        const uint32_t byte = (d.write_base + off) & d.byte_mask;
        // The low address bits choose the plane. planar_data computes all four, but just this one
        // is stored: byte 6 is plane 2 of group 1, mask 00FF0000h.
        const uint32_t plane = byte & 3;
        if (!((d.map_mask_bits >> plane) & 1)) return;
        store_group(byte >> 2, planar_data(value), 0xFFu << (8 * plane));
        return;
    }
    case path::odd_even: {
        const uint32_t plane = off & 1;
        // Even addresses need map mask bit 0 and odd ones bit 1; with a mask of 01h, attribute
        // writes are dropped.
        if (!((d.map_mask_bits >> plane) & 1)) return;
        vram8[(((off >> 1) << 2) | plane) & d.byte_mask] = value;
        return;
    }
    }
}

void video_mem_write_block(uint32_t linear, const uint8_t* bytes, uint32_t count)
{
    // The other paths may depend on the latch and masks, so they go byte by byte.
    if (d.kind != path::packed_fast) {
        for (uint32_t i = 0; i < count; ++i) video_mem_write(linear + i, bytes[i]);
        return;
    }
    // Only the part inside the window lands; the memory wraps at its size.
    if (linear < d.window_start) {
        // Skips the source bytes that fall before the window: 20h bytes sent to 9FFF0h with the
        // window at A0000h leave the last 10h to store.
        const uint32_t below = d.window_start - linear;
        if (below >= count) return;
        bytes += below;
        count -= below;
        linear = d.window_start;
    }
    const uint32_t off = linear - d.window_start;
    if (off >= d.window_size) return;
    uint32_t n = std::min(count, d.window_size - off);
    // Adds what n single writes would have added.
    generation += n;
    uint32_t at = (d.write_base + off) & d.byte_mask;
    while (n > 0) {
        // at is below memory_size, so a piece is at least one byte and the loop ends; a run past
        // the end of memory continues at 0.
        const uint32_t piece = std::min(n, memory_size - at);
        std::memcpy(vram8 + at, bytes, piece);
        bytes += piece;
        n -= piece;
        at = 0;
    }
}

uint64_t video_generation() { return generation; }

}  // namespace vpc::dev
