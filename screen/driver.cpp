// Video driver: board detection, mode setting, palettes, the drawing entries
// and the bank routines of each chipset.
#include "screen/driver.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "pc/vpc.h"

namespace {

// Pixel reads and writes all go through this one 64 KB window, so an offset here is 16 bits and
// the selected bank decides which part of video memory it reaches.
constexpr uint16_t video_segment = 0xA000;
constexpr uint16_t rom_segment = 0xC000;

// The index and data ports work as a pair: the index port chooses the register that the data port
// then reads or writes. Code that comes between the two writes and changes the index would send
// the data to another register.
constexpr uint16_t gc_index = 0x3CE;
constexpr uint16_t gc_data = 0x3CF;
constexpr uint16_t seq_index = 0x3C4;
constexpr uint16_t seq_data = 0x3C5;
constexpr uint16_t crtc_index = 0x3D4;
constexpr uint16_t crtc_data = 0x3D5;
constexpr uint16_t misc_read = 0x3CC;
constexpr uint16_t misc_write = 0x3C2;
constexpr uint16_t dac_write_index = 0x3C8;
constexpr uint16_t dac_data = 0x3C9;
constexpr uint16_t ati_index = 0x1CE;
constexpr uint16_t ati_data = 0x1CF;
constexpr uint16_t tseng_segment = 0x3CD;

// 16-colour modes: bytes in a row of one plane.
constexpr int32_t planar_pitch = 80;

struct chipset_entry {
    const char* name;
    uint8_t id;
};

// Searched in this order; the first name found in the ROM wins.
constexpr chipset_entry chipset_table[] = {
    {"PARADISE", chipset_paradise}, {"EVEREX", chipset_everex}, {"76129", chipset_ati},    {"estern", chipset_paradise},
    {"ESTERN", chipset_paradise},   {"Tseng", chipset_tseng},   {"Orchid", chipset_tseng}, {"STB", chipset_tseng},
    {"TRIDENT", chipset_trident},   {"VGA", chipset_vga},
};

// ---------------------------------------------------------------- entries before any mode set

void no_line(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void no_put_buffer(int16_t, int16_t, int16_t, int16_t, const uint8_t*) {}
// Clears as many bytes as the real routines would fill, so a caller never reads stale data: from
// (10, 20) to (13, 29) the larger distance is 9, which gives 10 bytes.
void no_get_buffer(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t* buf)
{
    if (!buf) return;
    const int32_t n = 1 + std::max(std::abs(int32_t(row2) - row1), std::abs(int32_t(col2) - col1));
    for (int32_t k = 0; k < n; ++k) buf[k] = 0;
}
void no_put_pixel(int16_t, int16_t, int16_t) {}
void no_get_pixel(int16_t, int16_t, uint8_t* out)
{
    if (out) out[0] = 0;
}
void no_palette(const rgb_palette*) {}
// Even without hardware to switch, the number has to be recorded: linear_walker::follow compares
// against driver.bank and would otherwise call the bank routine again on each step beyond the
// first 64 KB.
void no_bank(int16_t bank) { driver.bank = bank; }

// ---------------------------------------------------------------- the walk

// Walks the line towards increasing columns (from the second end when the
// columns are equal), calling visit(k) for the k-th pixel after the walker
// has moved onto it. The walker provides start(row, col), step_row(dir) and
// step_col().
template <typename walker>
void walk_line(int16_t row1, int16_t col1, int16_t row2, int16_t col2, walker& w)
{
    // Equal columns swap too, so a vertical line from (5, 10) to (2, 10) runs from row 2 down to
    // row 5. Buffers filled by one routine and drawn by another depend on this shared order. A
    // single point swaps with itself and gets one visit.
    if (col2 <= col1) {
        std::swap(row1, row2);
        std::swap(col1, col2);
    }
    int32_t row = row1, col = col1;
    const int32_t drow = std::abs(int32_t(row2) - row1);
    const int32_t dcol = int32_t(col2) - col1;
    const int32_t row_step = row2 >= row1 ? 1 : -1;
    // The error term adds the shorter distance at each step and takes off the longer one when it
    // is reached. With drow = 2 and dcol = 5 it runs 2, 4, 6 (row moves, 1 left), 3, 5 (row moves,
    // 0 left), so the row changes at k = 3 and k = 5 and the walk ends exactly on the far end.
    int32_t e = 0;
    w.start(row, col);
    w.visit(0, row, col);
    // The longer distance drives the loop, so the visits number 1 + max(drow, dcol), which is the
    // length buffers must have. An exact diagonal takes the other branch and moves both ways at
    // each step.
    if (drow > dcol) {
        for (int32_t k = 1; k <= drow; ++k) {
            e += dcol;
            if (e >= drow) {
                e -= drow;
                ++col;
                w.step_col();
            }
            row += row_step;
            w.step_row(row_step);
            w.visit(k, row, col);
        }
    } else {
        for (int32_t k = 1; k <= dcol; ++k) {
            e += drow;
            if (e >= dcol) {
                e -= dcol;
                row += row_step;
                w.step_row(row_step);
            }
            ++col;
            w.step_col();
            w.visit(k, row, col);
        }
    }
    // The final position stays behind in the driver record; the block copy in put_line_buffer_256
    // bypasses this function and has to store the same values itself.
    driver.row = int16_t(row);
    driver.col = int16_t(col);
}

// 256-colour walker: a 32-bit frame-buffer offset whose high half is the bank;
// the bank routine runs when the offset carries or borrows across 64 KB.
struct linear_walker {
    // Either the write or the read routine, picked by the drawing routine when it builds the
    // walker, and kept for the whole walk.
    bank_routine bank;
    int32_t offset = 0;

    explicit linear_walker(bank_routine b) : bank(b) {}
    void start(int32_t row, int32_t col)
    {
        // At 640 columns, row 204 and column 600 give 131160, or 20058h: bank 2, address 0058h.
        // Rows above the screen make the offset negative, and so the bank too.
        offset = row * int32_t(mode_dims.columns) + col;
        // Called without comparing against driver.bank, because the read and write routines share
        // that field: an equal number may have been selected for the other direction.
        bank(int16_t(offset >> 16));
    }
    void follow()
    {
        // Works only because each bank routine stores its argument in driver.bank, even when it
        // then leaves the hardware alone.
        const int32_t b = offset >> 16;
        if (b != driver.bank) bank(int16_t(b));
    }
    void step_row(int32_t dir)
    {
        offset += dir * int32_t(mode_dims.columns);
        follow();
    }
    void step_col()
    {
        ++offset;
        follow();
    }
    uint16_t address() const { return uint16_t(offset & 0xFFFF); }
};

// 16-colour walker: a byte address of the planes and the bit mask of the column.
struct planar_walker {
    int32_t address = 0;
    uint8_t mask = 0x80;

    void start(int32_t row, int32_t col)
    {
        // Eight pixels share a byte, the leftmost in the top bit: column 13 lies in byte 1 of its
        // row with mask 04h.
        address = row * planar_pitch + (col >> 3);
        mask = uint8_t(0x80 >> (col & 7));
    }
    void step_row(int32_t dir) { address += dir * planar_pitch; }
    void step_col()
    {
        // Shifting the mask of the eighth pixel leaves 0, which means the walk has entered the
        // next byte and starts again at its top bit.
        mask = uint8_t(mask >> 1);
        if (mask == 0) {
            mask = 0x80;
            ++address;
        }
    }
};

// Tests the row and column rather than the address, since column 640 of a 640-column row has a
// valid address: that of column 0 one row down. Before a graphics mode is set both limits are 0
// and nothing is inside.
inline bool inside_mode(int32_t row, int32_t col)
{
    return row >= 0 && row < mode_dims.rows && col >= 0 && col < mode_dims.columns;
}

// Planar writes: write mode 2, read mode 0; the bit mask is set per column,
// the read loads the latches so the other pixels of the byte keep their colour.
inline void planar_write_mode() { vpc::outp(gc_index, 0x05), vpc::outp(gc_data, 0x02); }

// Saves port writes by remembering the mask last sent. The starting 0 is never a column's mask, so
// the first put always programs the register. Make a new writer for each drawing call, because the
// register may have changed in between.
struct planar_writer {
    uint8_t last_mask = 0;
    void put(int32_t address, uint8_t mask, uint8_t colour)
    {
        if (mask != last_mask) {
            vpc::outp(gc_index, 0x08);
            vpc::outp(gc_data, mask);
            last_mask = mask;
        }
        const uint16_t off = uint16_t(address & 0xFFFF);
        (void)vpc::peekb(video_segment, off);
        // In write mode 2 the low four bits of this byte are the colour, one bit for each plane,
        // and they reach only the pixel that the bit mask lets through.
        vpc::pokeb(video_segment, off, colour);
    }
};

// Collects the colour one plane at a time, from the highest bit down: a pixel set in planes 3 and
// 1 builds 1, 2, 5 and finally 10. It relies on read mode 0, where a read returns the byte of the
// selected plane.
uint8_t planar_read(int32_t address, uint8_t mask)
{
    const uint16_t off = uint16_t(address & 0xFFFF);
    uint8_t value = 0;
    for (int plane = 3; plane >= 0; --plane) {
        vpc::outp(gc_index, 0x04);
        vpc::outp(gc_data, uint8_t(plane));
        value = uint8_t((value << 1) | ((vpc::peekb(video_segment, off) & mask) ? 1 : 0));
    }
    return value;
}

// ---------------------------------------------------------------- mode tables

enum class routine_set { unchanged, set256, set16 };
// With unchanged, here and in routine_set, the driver keeps the routines that an earlier mode set
// installed.
enum class bank_set { unchanged, tseng };

struct bios_mode {
    uint8_t mode;
    int16_t rows, columns, colours;
    routine_set routines;
    palette_routine palette;  // for set16
    bank_set banks;
};

// Matched on the mode number alone, so the numbers must be unique. Several rows share a geometry
// because vendors number their extended modes differently.
constexpr bios_mode bios_modes[] = {
    {0x10, 350, 640, 16, routine_set::set16, palette_ega16, bank_set::unchanged},
    {0x12, 480, 640, 16, routine_set::set16, palette_vga16, bank_set::unchanged},
    {0x13, 200, 320, 256, routine_set::set256, nullptr, bank_set::tseng},
    {0x58, 600, 800, 16, routine_set::unchanged, nullptr, bank_set::unchanged},
    {0x5E, 400, 640, 256, routine_set::unchanged, nullptr, bank_set::unchanged},
    {0x5F, 480, 640, 256, routine_set::unchanged, nullptr, bank_set::unchanged},
    {0x29, 600, 800, 16, routine_set::unchanged, nullptr, bank_set::unchanged},
    {0x2E, 480, 640, 256, routine_set::unchanged, nullptr, bank_set::tseng},
    {0x2F, 512, 720, 256, routine_set::unchanged, nullptr, bank_set::unchanged},
    {0x30, 600, 800, 256, routine_set::unchanged, nullptr, bank_set::unchanged},
    {0x2D, 350, 640, 256, routine_set::unchanged, nullptr, bank_set::unchanged},
    {0x38, 768, 1024, 256, routine_set::unchanged, nullptr, bank_set::unchanged},
    {0x25, 480, 640, 16, routine_set::unchanged, nullptr, bank_set::unchanged},
    {0x54, 600, 800, 16, routine_set::unchanged, nullptr, bank_set::unchanged},
    {0x61, 400, 640, 256, routine_set::unchanged, nullptr, bank_set::unchanged},
    {0x62, 480, 640, 256, routine_set::unchanged, nullptr, bank_set::unchanged},
    {0x63, 600, 800, 256, routine_set::unchanged, nullptr, bank_set::unchanged},
};

// Replaces the six drawing and palette targets together, so that they agree on the pixel format.
// The bank routines are separate and need their own use_banks call.
void use_256_routines()
{
    driver.line = line_256;
    driver.put_line_buffer = put_line_buffer_256;
    driver.get_line_buffer = get_line_buffer_256;
    driver.put_pixel = put_pixel_256;
    driver.get_pixel = get_pixel_256;
    driver.set_palette = palette_dac256;
}

void use_16_routines(palette_routine palette)
{
    driver.line = line_16;
    driver.put_line_buffer = put_line_buffer_16;
    driver.get_line_buffer = get_line_buffer_16;
    driver.put_pixel = put_pixel_16;
    driver.get_pixel = get_pixel_16;
    driver.set_palette = palette;
}

// Two routines are needed because some chips select the bank for reading and the bank for writing
// differently; where one setting covers both, callers pass the same routine twice.
void use_banks(bank_routine write, bank_routine read)
{
    driver.write_bank = write;
    driver.read_bank = read;
}

void bios_set_mode(uint8_t mode)
{
    vpc::regs r;
    r.ax = mode;  // AH = 00h
    vpc::int86(0x10, r);
}

void bios_call(uint16_t ax, uint16_t bx = 0)
{
    vpc::regs r;
    r.ax = ax;
    r.bx = bx;
    vpc::int86(0x10, r);
}

// Function 0Fh: the mode byte must equal the one just set.
bool mode_check(uint8_t mode)
{
    vpc::regs r;
    r.ax = 0x0F00;
    vpc::int86(0x10, r);
    return r.al() == mode;
}

// Video memory in 64 KB units; CH starts at 0 so a BIOS that does not answer
// counts as not enough.
bool enough_memory()
{
    vpc::regs r;
    r.ax = 0x007F;
    r.set_bh(0x02);
    r.set_ch(0);
    vpc::int86(0x10, r);
    // A 640 x 480 screen of 256 colours takes 307200 bytes, about 4.7 units, so 5 is the least
    // that holds it. The 800 x 600 request is held to the same limit.
    return r.ch() >= 5;
}

// The defaults describe a request that was not served, so returning {} is the failure result
// throughout the mode-setting functions.
struct served {
    bool ok = false;
    int16_t rows = -1, columns = 0, colours = 0;
};

served serve(int16_t rows, int16_t columns, int16_t colours) { return {true, rows, columns, colours}; }

served set_bios_mode(int16_t request)
{
    // The BIOS is called before the table is searched, so a number missing from the table may
    // still change the display although the result is a failure.
    bios_set_mode(uint8_t(request));
    for (const bios_mode& m : bios_modes) {
        // Compares the whole request and not just the byte sent to the BIOS: -237 sends 13h but
        // matches no row.
        if (m.mode != request) continue;
        if (m.routines == routine_set::set256) use_256_routines();
        if (m.routines == routine_set::set16) use_16_routines(m.palette);
        if (m.banks == bank_set::tseng) use_banks(bank_tseng_write, bank_tseng_read);
        // With 16 pages of 16, the low four bits of a palette register pick an entry within the
        // page. Page 0 therefore takes its colours from DAC entries 0-15, the ones palette_vga16
        // loads.
        if (m.mode == 0x12) {
            bios_call(0x1013, 0x0100);  // 16 colour pages of 16
            bios_call(0x1013, 0x0001);  // page 0
            bios_call(0x1000, 0x06C6);  // palette register 6 := 06h
        }
        return serve(m.rows, m.columns, m.colours);
    }
    return {};
}

served set_paradise_mode(int16_t request)
{
    if (request == 255) request = 800;
    // Memory is asked about only for the two requests that need it. If it is short, both fall
    // through to the 400-line mode, so the caller must use the reported size and not the one it
    // asked for.
    const bool enough = (request == 800 || request == 480) && enough_memory();
    if (request == 800 && enough) {
        bios_set_mode(0x58);
        if (!mode_check(0x58)) return {};
        return serve(600, 800, 16);
    }
    const uint8_t mode = (request == 480 && enough) ? 0x5F : 0x5E;
    bios_set_mode(mode);
    // The check comes before the routines are installed, so a mode the BIOS refuses leaves the
    // driver's routines as they were.
    if (!mode_check(mode)) return {};
    use_256_routines();
    use_banks(bank_paradise, bank_paradise);
    return mode == 0x5F ? serve(480, 640, 256) : serve(400, 640, 256);
}

served set_tseng_mode(int16_t request)
{
    if (request == 255) request = 800;
    // Too little memory does not fail the request: 800 then passes the 480 test as well and ends
    // in the 400-line mode below.
    if (request == 800 && enough_memory()) {
        bios_set_mode(0x58);
        if (!mode_check(0x58)) return {};
        return serve(600, 800, 16);
    }
    if (request == 480) {
        bios_call(0x002E);
        use_256_routines();
        use_banks(bank_tseng_write, bank_tseng_read);
        return serve(480, 640, 256);
    }
    bios_set_mode(0x5E);
    if (!mode_check(0x5E)) return {};
    return serve(400, 640, 256);
}

served set_super_vga_mode(int16_t request)
{
    // Depends on detect_video_board having run: an unknown board, no board name or a plain VGA
    // ends in the default case without a BIOS call. The ATI, Trident and Everex cases ignore the
    // request and give 640 x 480.
    switch (chipset_id) {
    case chipset_paradise: return set_paradise_mode(request);
    case chipset_tseng: return set_tseng_mode(request);
    case chipset_ati:
        bios_call(0x0062);
        use_256_routines();
        use_banks(bank_ati, bank_ati);
        return serve(480, 640, 256);
    case chipset_trident:
        bios_call(0x005D);
        // Reading sequencer register 0Bh switches the chip to its new register set.
        vpc::outp(seq_index, 0x0B);
        (void)vpc::inp(seq_data);
        // Graphics controller register 06h with 05h selects graphics addressing and maps the 64 KB
        // window at A000h, which the bank routines count on.
        vpc::outp(gc_index, 0x06);
        vpc::outp(gc_data, 0x05);
        use_256_routines();
        use_banks(bank_trident_write, bank_trident_read);
        return serve(480, 640, 256);
    case chipset_everex: {
        vpc::regs r;
        r.ax = 0x0070;
        r.set_bl(0x30);
        vpc::int86(0x10, r);
        use_256_routines();
        use_banks(bank_everex, bank_everex);
        return serve(480, 640, 256);
    }
    default: return {};
    }
}

}  // namespace

// ---------------------------------------------------------------- globals

uint8_t chipset_id = chipset_unknown;
bool chipset_is_et4000 = false;
// The targets are never null, so the entries call them without a test. The values follow the field
// order of driver_vectors, and a new field must be added at the same place in both.
driver_vectors driver = {
    no_line, no_put_buffer, no_get_buffer, no_put_pixel, no_get_pixel, no_palette, no_bank, no_bank, 0, 0, 0, 3};
mode_dimensions mode_dims;
mode_report program_mode_report;

// ---------------------------------------------------------------- detection

int16_t detect_video_board()
{
    uint8_t id = chipset_none;
    // Each name is looked for in the whole range before the next is tried, so table order decides
    // and not the position in the ROM. The general name VGA stands last: a ROM with both TRIDENT
    // and VGA counts as Trident.
    for (const chipset_entry& e : chipset_table) {
        bool found = false;
        // Only the start of a name is limited to the first 256 bytes; a name starting near the end
        // may be compared beyond them.
        for (uint16_t off = 0; off < 0x100 && !found; ++off) {
            if (vpc::peekb(rom_segment, off) != uint8_t(e.name[0])) continue;
            // A first-letter match counts as found until a later letter differs, after which the
            // search goes on at the next offset.
            found = true;
            for (uint16_t i = 1; e.name[i]; ++i) {
                if (vpc::peekb(rom_segment, uint16_t(off + i)) != uint8_t(e.name[i])) {
                    found = false;
                    break;
                }
            }
        }
        if (found) {
            id = e.id;
            break;
        }
    }
    // Reset first, so that a repeated detection does not keep the result of an earlier one.
    driver.tseng_read_shift = 3;
    chipset_id = id;
    chipset_is_et4000 = false;
    if (id == chipset_tseng) {
        // An interrupt handler that touched the same ports between an index write and its data
        // access would spoil the probe.
        vpc::disable();
        // CRTC register 33h holds a read-back only on an ET4000.
        vpc::outp(crtc_index, 0x33);
        const uint8_t saved = vpc::inp(crtc_data);
        vpc::outp(crtc_data, 0x0A);
        // 0Ah and 05h are complements in the low four bits, so each of those bits has to hold both
        // a 1 and a 0. A port that always returns the same value fails one of the two tests.
        if ((vpc::inp(crtc_data) & 0x0F) == 0x0A) {
            vpc::outp(crtc_data, 0x05);
            if ((vpc::inp(crtc_data) & 0x0F) == 0x05) {
                vpc::outp(crtc_data, saved);
                chipset_is_et4000 = true;
                vpc::outp(0x3BF, 0x03);  // opens the Tseng extensions
                vpc::outp(0x3D8, 0xA0);
            }
        }
        // Tested after the extensions are opened, since an ET4000 keeps this register locked until
        // then. AAh and 55h check all eight bits both ways, and the shift becomes 4 only if the
        // chip is an ET4000 and the register reads back.
        const uint8_t segment = vpc::inp(tseng_segment);
        vpc::outp(tseng_segment, 0xAA);
        if (vpc::inp(tseng_segment) == 0xAA) {
            vpc::outp(tseng_segment, 0x55);
            if (vpc::inp(tseng_segment) == 0x55) {
                vpc::outp(tseng_segment, segment);
                if (chipset_is_et4000) driver.tseng_read_shift = 4;
            }
        }
    }
    // Runs for every board, so interrupts are on when this returns, whatever their state was
    // before.
    vpc::enable();
    return 3;
}

// ---------------------------------------------------------------- mode setting

int16_t set_video_mode(int16_t request, mode_report* report)
{
    // Only the display changes here: mode_dims and the drawing routines still belong to the last
    // graphics mode. The result is the rows of the caller's report, or 0 without one.
    if (request == 0) {
        bios_set_mode(0x03);
        return report ? report->rows : 0;
    }
    const served s = request <= 200 ? set_bios_mode(request) : set_super_vga_mode(request);
    // A failed request keeps the old geometry, which the clipping and the 256-colour offsets go on
    // using.
    if (s.ok) {
        mode_dims.columns = s.columns;
        mode_dims.rows = s.rows;
        mode_dims.colours = s.colours;
    }
    if (report) {
        report->rows = s.ok ? s.rows : -1;
        if (s.ok) {
            report->columns = s.columns;
            report->colours = s.colours;
        }
    }
    return s.ok ? s.rows : -1;
}

void text_mode() { set_video_mode(0, &program_mode_report); }

void text_mode_for_message()
{
    vpc::regs r;
    r.ax = 0x0F00;  // current video mode
    vpc::int86(0x10, r);
    // Bit 7 of the mode byte only tells that the screen was not cleared at the mode set, so it is
    // removed before the comparison.
    const uint8_t mode = r.al() & 0x7F;
    // Modes 0-3 and 7 are the standard text modes; any other number is taken for graphics.
    if (!(mode <= 3 || mode == 7)) text_mode();
}

// ---------------------------------------------------------------- palettes

void gfx_set_palette(const rgb_palette* palette)
{
    if (palette) driver.set_palette(palette);
}

void palette_dac256(const rgb_palette* palette)
{
    for (int i = 0; i < 256; ++i) {
        const rgb_colour& c = palette->colour[i];
        // Writing the index also restarts the DAC's three-byte sequence, after which red, green
        // and blue must follow in that order. The shift turns 0-255 into the DAC's 0-63.
        vpc::outp(dac_write_index, uint8_t(i));
        vpc::outp(dac_data, uint8_t(c.red >> 2));
        vpc::outp(dac_data, uint8_t(c.green >> 2));
        vpc::outp(dac_data, uint8_t(c.blue >> 2));
    }
}

void palette_vga16(const rgb_palette* palette)
{
    for (int i = 0; i < 16; ++i) {
        const rgb_colour& c = palette->colour[i];
        vpc::regs r;
        r.ax = 0x1010;
        r.bx = uint16_t(i);
        r.set_dh(uint8_t(c.red >> 2));
        r.set_ch(uint8_t(c.green >> 2));
        r.set_cl(uint8_t(c.blue >> 2));
        vpc::int86(0x10, r);
    }
}

void palette_ega16(const rgb_palette* palette)
{
    for (int i = 0; i < 16; ++i) {
        const rgb_colour& c = palette->colour[i];
        // An EGA colour has two bits a component: bit 7 of each goes to the strong bits 2-0 and
        // bit 6 to the weak bits 5-3. Red C0h, green 80h and blue 40h give 20h + 04h + 02h + 08h =
        // 2Eh.
        const uint8_t value = uint8_t(((c.red >> 6) & 1) << 5 | ((c.green >> 6) & 1) << 4 | ((c.blue >> 6) & 1) << 3 |
                                      ((c.red >> 7) & 1) << 2 | ((c.green >> 7) & 1) << 1 | ((c.blue >> 7) & 1));
        vpc::regs r;
        r.ax = 0x1000;
        r.set_bl(uint8_t(i));
        r.set_bh(value);
        vpc::int86(0x10, r);
    }
}

void set_dac_entry(const uint8_t* rgb, int16_t index)
{
    if (!rgb) return;
    // Goes straight to the DAC and not through driver.set_palette; only the low byte of the index
    // counts.
    vpc::outp(dac_write_index, uint8_t(index));
    vpc::outp(dac_data, uint8_t(rgb[0] >> 2));
    vpc::outp(dac_data, uint8_t(rgb[1] >> 2));
    vpc::outp(dac_data, uint8_t(rgb[2] >> 2));
}

// ---------------------------------------------------------------- entries

void gfx_line(int16_t row1, int16_t col1, int16_t row2, int16_t col2, int16_t colour)
{
    driver.line(row1, col1, row2, col2, colour);
}

void gfx_put_line_buffer(int16_t row1, int16_t col1, int16_t row2, int16_t col2, const uint8_t* buf)
{
    if (buf) driver.put_line_buffer(row1, col1, row2, col2, buf);
}

void gfx_get_line_buffer(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t* buf)
{
    if (buf) driver.get_line_buffer(row1, col1, row2, col2, buf);
}

void gfx_put_pixel(int16_t row, int16_t col, int16_t colour) { driver.put_pixel(row, col, colour); }

void gfx_get_pixel(int16_t row, int16_t col, uint8_t* out)
{
    if (out) driver.get_pixel(row, col, out);
}

// ---------------------------------------------------------------- 256-colour routines

void line_256(int16_t row1, int16_t col1, int16_t row2, int16_t col2, int16_t colour)
{
    struct walker : linear_walker {
        uint8_t colour;
        explicit walker(uint8_t c) : linear_walker(driver.write_bank), colour(c) {}
        void visit(int32_t, int32_t row, int32_t col)
        {
            // Pixels outside are skipped but still walked, so a line that enters from beyond the
            // edge appears in the right place. Above the screen the walk passes negative banks to
            // the bank routine.
            if (inside_mode(row, col)) vpc::pokeb(video_segment, address(), colour);
        }
    };
    walker w{uint8_t(colour)};
    walk_line(row1, col1, row2, col2, w);
}

void put_line_buffer_256(int16_t row1, int16_t col1, int16_t row2, int16_t col2, const uint8_t* buf)
{
    if (row1 == row2) {
        // A row: the bytes in order from the left end, one block a bank,
        // the bank switched where the walk would switch it.
        const int16_t left = std::min(col1, col2), right = std::max(col1, col2);
        int32_t offset = int32_t(row1) * int32_t(mode_dims.columns) + left;
        int32_t n = int32_t(right) - left + 1;
        driver.write_bank(int16_t(offset >> 16));
        for (;;) {
            // Ends the piece at the bank boundary. Row 102 of a 640-column mode starts at 65280,
            // so its 640 bytes go as 256 in bank 0 and 384 in bank 1.
            const int32_t piece = std::min(n, 0x10000 - (offset & 0xFFFF));
            vpc::poke_block(video_segment, uint16_t(offset & 0xFFFF), buf, size_t(piece));
            buf += piece;
            n -= piece;
            offset += piece;
            // Tested before the switch, so a row that ends exactly on a boundary does not select a
            // bank it never uses.
            if (n == 0) break;
            driver.write_bank(int16_t(offset >> 16));
        }
        // The walk would also end at the right end, whichever way round the columns were given.
        driver.row = row1;
        driver.col = right;
        return;
    }
    struct walker : linear_walker {
        const uint8_t* buf;
        explicit walker(const uint8_t* b) : linear_walker(driver.write_bank), buf(b) {}
        void visit(int32_t k, int32_t, int32_t) { vpc::pokeb(video_segment, address(), buf[k]); }
    };
    walker w{buf};
    walk_line(row1, col1, row2, col2, w);
}

void get_line_buffer_256(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t* buf)
{
    struct walker : linear_walker {
        uint8_t* buf;
        // Reading has to go through read_bank: on a Tseng board the bank for reading is a
        // different field from the one for writing.
        explicit walker(uint8_t* b) : linear_walker(driver.read_bank), buf(b) {}
        void visit(int32_t k, int32_t, int32_t) { buf[k] = vpc::peekb(video_segment, address()); }
    };
    walker w{buf};
    walk_line(row1, col1, row2, col2, w);
}

void put_pixel_256(int16_t row, int16_t col, int16_t colour)
{
    const int32_t offset = int32_t(row) * mode_dims.columns + col;
    // Selected for each pixel without looking at driver.bank, which may have been set by a read.
    driver.write_bank(int16_t(offset >> 16));
    vpc::pokeb(video_segment, uint16_t(offset & 0xFFFF), uint8_t(colour));
}

void get_pixel_256(int16_t row, int16_t col, uint8_t* out)
{
    const int32_t offset = int32_t(row) * mode_dims.columns + col;
    driver.read_bank(int16_t(offset >> 16));
    out[0] = vpc::peekb(video_segment, uint16_t(offset & 0xFFFF));
    out[1] = 0;
}

// ---------------------------------------------------------------- 16-colour routines

void line_16(int16_t row1, int16_t col1, int16_t row2, int16_t col2, int16_t colour)
{
    struct walker : planar_walker {
        planar_writer out;
        uint8_t colour;
        void visit(int32_t, int32_t row, int32_t col)
        {
            if (inside_mode(row, col)) out.put(address, mask, colour);
        }
    } w;
    w.colour = uint8_t(colour);
    // Set once for the whole line. The controller is left in write mode 2 with the bit mask of the
    // last pixel drawn, so other code that writes to the planes must set both itself.
    planar_write_mode();
    walk_line(row1, col1, row2, col2, w);
}

void put_line_buffer_16(int16_t row1, int16_t col1, int16_t row2, int16_t col2, const uint8_t* buf)
{
    struct walker : planar_walker {
        planar_writer out;
        const uint8_t* buf;
        void visit(int32_t k, int32_t, int32_t) { out.put(address, mask, buf[k]); }
    } w;
    w.buf = buf;
    planar_write_mode();
    walk_line(row1, col1, row2, col2, w);
}

void get_line_buffer_16(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t* buf)
{
    struct walker : planar_walker {
        uint8_t* buf;
        // Each pixel costs four plane selections and four reads, even when its neighbour lies in
        // the same byte.
        void visit(int32_t k, int32_t, int32_t) { buf[k] = planar_read(address, mask); }
    } w;
    w.buf = buf;
    walk_line(row1, col1, row2, col2, w);
}

void put_pixel_16(int16_t row, int16_t col, int16_t colour)
{
    planar_write_mode();
    planar_writer out;
    out.put(int32_t(row) * planar_pitch + (col >> 3), uint8_t(0x80 >> (col & 7)), uint8_t(colour));
}

void get_pixel_16(int16_t row, int16_t col, uint8_t* out)
{
    out[0] = planar_read(int32_t(row) * planar_pitch + (col >> 3), uint8_t(0x80 >> (col & 7)));
}

// ---------------------------------------------------------------- bank routines

void bank_paradise(int16_t bank)
{
    driver.bank = bank;
    vpc::outp(gc_index, 0x0F);  // unlock the extensions
    vpc::outp(gc_data, 0x05);
    vpc::outp(gc_index, 0x09);
    // The register counts in steps of 4 KB, 16 to a bank: bank 3 becomes 30h, which is 192 KB.
    vpc::outp(gc_data, uint8_t(bank * 16));
}

void bank_ati(int16_t bank)
{
    driver.bank = bank;
    // A clipped line may ask for a bank above the screen. The number is stored before returning,
    // so the walker does not ask again at each step and sees the later move to bank 0 as a change.
    if (bank < 0) return;
    vpc::disable();
    vpc::outp(ati_index, 0xB2);
    const uint8_t old = vpc::inp(ati_data);
    // The bank sits in bits 1-4 and the other bits keep their values: bank 3 sets 06h.
    const uint8_t value = uint8_t((old & 0xE1) | ((bank * 2) & 0x1E));
    vpc::outp(ati_index, 0xB2);
    vpc::outp(ati_data, value);
    vpc::enable();
}

void bank_tseng_write(int16_t bank)
{
    driver.bank = bank;
    // Rewrites the whole register, so the read field loses the bank that bank_tseng_read chose; a
    // read must select its own bank again.
    vpc::outp(tseng_segment, uint8_t(bank | 0x40));
}

void bank_tseng_read(int16_t bank)
{
    driver.bank = bank;
    // Bank 2 gives 10h with shift 3, or 50h once 40h is added, and 20h with shift 4. The write
    // field becomes 0, so a write must select its bank again in turn.
    uint8_t value = uint8_t(bank << driver.tseng_read_shift);
    if (driver.tseng_read_shift == 3) value |= 0x40;
    vpc::outp(tseng_segment, value);
}

void bank_trident_write(int16_t bank)
{
    driver.bank = bank;
    if (bank < 0) return;
    vpc::outp(seq_index, 0x0E);
    // The register takes the bank with bit 1 inverted: banks 0, 1, 2 and 3 are sent as 2, 3, 0 and
    // 1.
    vpc::outp(seq_data, uint8_t(bank ^ 2));
}

void bank_trident_read(int16_t bank)
{
    driver.bank = bank;
    vpc::outp(seq_index, 0x0E);
    vpc::outp(seq_data, uint8_t(bank ^ 2));
}

// Bank bit 0 is sequencer register 08h bit 7, bit 1 the inverse of bit 5 of
// the miscellaneous output, bit 2 sequencer register 08h bit 6 (without it
// bank 4 of a 640 x 480 screen would alias bank 0).
void bank_everex(int16_t bank)
{
    driver.bank = bank;
    if (bank < 0) return;
    vpc::disable();
    vpc::outp(seq_index, 0x08);
    const uint8_t seq = vpc::inp(seq_data);
    vpc::outp(seq_index, 0x08);
    // Bank 5 sets bits 7 and 6, C0h, and leaves bit 5 of the miscellaneous output at 1; bank 2
    // clears all three.
    vpc::outp(seq_data, uint8_t((seq & 0x3F) | ((bank & 1) << 7) | ((bank & 4) << 4)));
    // This register is read at one port and written at another; reading it first keeps the clock
    // and sync bits of the current mode.
    const uint8_t misc = vpc::inp(misc_read);
    vpc::outp(misc_write, uint8_t((misc & ~0x20) | ((bank & 2) ? 0 : 0x20)));
    vpc::enable();
}
