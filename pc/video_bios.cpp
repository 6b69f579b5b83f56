// Video BIOS services (INT 10h): mode set and mode check, cursor, scrolling,
// character read and write, teletype, palette registers, DAC entries and
// colour paging, and the vendors' own calls.
#include <algorithm>

#include "pc/video_internal.h"

namespace vpc::dev::video {

namespace {

constexpr int pages = 8;

// The CRTC holds a single cursor address, so the position on each page is kept here and
// show_cursor copies the active page's to the registers.
struct bios_state {
    uint8_t row[pages] = {}, col[pages] = {};
    uint8_t page = 0;
};

bios_state b;

const mode_info& mode() { return current_mode(); }
bool text() { return mode().kind == mode_kind::text; }

// Cells are character positions, not bytes. The page size is rounded up to a power of two: 80 by
// 25 is 2000 cells in a page of 2048.
uint32_t page_cells() { return mode().columns == 40 ? 0x400 : 0x800; }

// With 80 columns, page 1, row 2, column 5 is 800h + 160 + 5 = 8A5h. Row and column are not
// checked against the mode.
uint32_t cell(uint8_t page, int row, int col)
{
    return page * page_cells() + uint32_t(row) * mode().columns + uint32_t(col);
}

// The lower limit of 1 keeps the division by the height in draw_char valid.
int cell_height() { return std::max(1, mode().height / mode().rows); }

void show_cursor()
{
    const uint32_t at = cell(b.page, b.row[b.page], b.col[b.page]);
    crtc_write(crtc_reg::cursor_high, uint8_t(at >> 8));
    crtc_write(crtc_reg::cursor_low, uint8_t(at));
}

// A character in a graphics mode: the glyph's rows sampled to the cell
// height; colour bit 7 combines by exclusive or.
void draw_char(int row, int col, uint8_t ch, uint8_t colour)
{
    const mode_info& m = mode();
    const int h = cell_height();
    const uint8_t* g = glyph(ch);
    const bool xor_mode = colour & 0x80;
    const uint8_t c = colour & 0x7F;
    for (int y = 0; y < h; ++y) {
        // Samples the 16-row glyph at the centre of each screen row: a height of 16 takes every
        // row, a height of 8 takes rows 1, 3, 5 and so on up to 15.
        const uint8_t bits = g[std::min(15, (y * 16 + 8) / h)];
        for (int x = 0; x < 8; ++x) {
            const int px = col * 8 + x, py = row * h + y;
            const bool on = bits & (0x80 >> x);
            if (xor_mode) {
                // Clear bits leave the screen alone here, so drawing the same character twice
                // restores what was there. In the other branch they paint colour 0 over the cell's
                // background.
                if (on) pixel_set(m, px, py, uint8_t(pixel_get(m, px, py) ^ c));
            } else {
                pixel_set(m, px, py, on ? c : 0);
            }
        }
    }
}

// Scrolls the window rows top-bottom, columns left-right by lines (0 or
// more than the window: clears it), up or down; new rows take the attribute
// (the colour in graphics modes).
void scroll(bool up, int lines, int top, int left, int bottom, int right, uint8_t attr)
{
    const mode_info& m = mode();
    // video_int10 passes the window straight from the registers, so a corner beyond the screen is
    // cut to the last row or column and an empty window does nothing.
    bottom = std::min(bottom, int(m.rows) - 1);
    right = std::min(right, int(m.columns) - 1);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    if (lines <= 0 || lines > height) lines = height;
    if (text()) {
        for (int i = 0; i < height; ++i) {
            // Rows are visited in the direction of the scroll so that each source is read before
            // it is overwritten. Up by 1 over rows 0-24 copies 1 to 0, 2 to 1 and so on, then
            // fills row 24; the opposite order would repeat one row throughout.
            const int dst = up ? top + i : bottom - i;
            const int src = up ? dst + lines : dst - lines;
            const bool keep = i < height - lines;
            for (int c = left; c <= right; ++c) {
                const uint32_t d = cell(b.page, dst, c);
                if (keep) {
                    const uint32_t s = cell(b.page, src, c);
                    text_char(d) = text_char(s);
                    text_attr(d) = text_attr(s);
                } else {
                    text_char(d) = ' ';
                    text_attr(d) = attr;
                }
            }
        }
        changed();
        return;
    }
    const int h = cell_height();
    const int x0 = left * 8, x1 = right * 8 + 7;
    // The same walk in pixel rows: with 25 rows of height 8 and one line, the first 192 of 200
    // pixel rows are copied from 8 away and the last 8 are filled.
    for (int i = 0; i < height * h; ++i) {
        const int dst = up ? top * h + i : bottom * h + h - 1 - i;
        const int src = up ? dst + lines * h : dst - lines * h;
        const bool keep = i < (height - lines) * h;
        for (int x = x0; x <= x1; ++x) pixel_set(m, x, dst, keep ? pixel_get(m, x, src) : attr);
    }
}

void write_chars(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count, bool with_attr)
{
    const mode_info& m = mode();
    // These are copies, so the stored cursor stays where it was. Text wraps at the right edge but
    // never scrolls: from row 24, column 78 of an 80 by 25 screen, a count of 5 writes two cells.
    int row = b.row[page], col = b.col[page];
    for (uint32_t n = 0; n < count && row < m.rows; ++n) {
        if (text()) {
            const uint32_t c = cell(page, row, col);
            text_char(c) = ch;
            if (with_attr) text_attr(c) = attr;
        } else {
            draw_char(row, col, ch, attr);
        }
        if (++col >= m.columns) {
            col = 0;
            ++row;
        }
    }
    changed();
}

void teletype(uint8_t ch, uint8_t colour)
{
    const mode_info& m = mode();
    // References into the state, so the moves below advance the active page's cursor itself.
    // Backspace stops at column 0 and erases nothing.
    uint8_t& row = b.row[b.page];
    uint8_t& col = b.col[b.page];
    switch (ch) {
    case 7: return;
    case 8:
        if (col > 0) --col;
        break;
    case 10: ++row; break;
    case 13: col = 0; break;
    default:
        if (text()) {
            text_char(cell(b.page, row, col)) = ch;
            changed();
        } else {
            draw_char(row, col, ch, colour);
        }
        if (++col >= m.columns) {
            col = 0;
            ++row;
        }
        break;
    }
    // Both a line feed and a wrap can step past the last row. The cursor goes back to the last row
    // and its attribute is read before the scroll, which needs it to fill the new row.
    if (row >= m.rows) {
        row = uint8_t(m.rows - 1);
        const uint8_t attr = text() ? text_attr(cell(b.page, row, col)) : 0;
        scroll(true, 1, 0, 0, m.rows - 1, m.columns - 1, attr);
    }
    show_cursor();
}

void palette_services(regs& r)
{
    // A copy from before the call's write; cases 03h and 13h use it to change some bits of mode
    // control and keep the others.
    attr_registers a = attr_state();
    switch (r.al()) {
    case 0x00: attr_write(uint8_t(r.bl() & 0x1F), r.bh()); break;
    case 0x01: attr_write(0x11, r.bh()); break;
    case 0x03: attr_write(0x10, uint8_t((a.mode_control & ~0x08) | (r.bl() ? 0x08 : 0))); break;
    case 0x07: r.set_bh(attr_read(uint8_t(r.bl() & 0x1F))); break;
    case 0x08: r.set_bh(attr_read(0x11)); break;
    case 0x10: dac_set(uint8_t(r.bx), r.dh(), r.ch(), r.cl()); break;
    case 0x13:
        if (r.bl() == 0x00) {
            // Bit 7 of mode control chooses between 4 pages of 64 colours (clear) and 16 pages of
            // 16 (set). Selecting a page below depends on it, so the paging mode has to be set
            // first: with 4 pages, page 3 is stored as 0Ch, and 1Ah shifts it back to 3.
            attr_write(0x10, uint8_t((a.mode_control & 0x7F) | (r.bh() ? 0x80 : 0)));
        } else if (r.bl() == 0x01) {
            attr_write(0x14, (a.mode_control & 0x80) ? uint8_t(r.bh() & 0x0F) : uint8_t((r.bh() & 3) << 2));
        }
        break;
    case 0x15: {
        const dac_registers& d = dac_state();
        const uint8_t i = r.bl();
        r.set_dh(d.rgb[i][0]);
        r.set_ch(d.rgb[i][1]);
        r.set_cl(d.rgb[i][2]);
        break;
    }
    case 0x1A:
        r.set_bl((a.mode_control >> 7) & 1);
        r.set_bh((a.mode_control & 0x80) ? (a.colour_select & 0x0F) : ((a.colour_select >> 2) & 3));
        break;
    default: break;
    }
}

}  // namespace

void bios_reset()
{
    // Homes the cursor on all pages and returns to page 0. show_cursor works from the current
    // mode, so a new mode must be in place before this call.
    b = bios_state{};
    if (text()) show_cursor();
}

uint8_t bios_active_page() { return b.page; }

void bios_cursor(uint8_t page, uint8_t& row, uint8_t& col)
{
    row = b.row[page & 7];
    col = b.col[page & 7];
}

}  // namespace vpc::dev::video

namespace vpc::dev {

using namespace video;

void video_int10(regs& r)
{
    const board_profile& p = profile();
    switch (r.ah()) {
    case 0x00: {
        // Bit 7 of AL is not part of the mode number but asks for memory to be kept: 83h sets mode
        // 3 without clearing. Mode 7Fh is taken as the vendor call on boards that have it and
        // never reaches set_mode there.
        const uint8_t number = r.al() & 0x7F;
        if (number == 0x7F && p.memory_query) {
            // Vendor call: BH=02h answers the memory in 64 KB units in CH.
            if (r.bh() == 0x02) r.set_ch(uint8_t(p.memory >> 16));
            return;
        }
        set_mode(number, r.bl(), !(r.al() & 0x80));
        return;
    }
    case 0x01:
        crtc_write(crtc_reg::cursor_start, r.ch());
        crtc_write(crtc_reg::cursor_end, r.cl());
        return;
    case 0x02: {
        const uint8_t page = r.bh() & 7;
        b.row[page] = r.dh();
        b.col[page] = r.dl();
        // A position on a hidden page is only stored; it reaches the CRTC when service 05h shows
        // that page.
        if (page == b.page && text()) show_cursor();
        return;
    }
    case 0x03: {
        const uint8_t page = r.bh() & 7;
        r.set_dh(b.row[page]);
        r.set_dl(b.col[page]);
        r.set_ch(crtc_state().reg[crtc_reg::cursor_start]);
        r.set_cl(crtc_state().reg[crtc_reg::cursor_end]);
        return;
    }
    case 0x05:
        if (text() && r.al() < pages) {
            // The CRTC's cursor address counts from the start of memory, not of the page, so the
            // cursor is moved after the page changes. Page 2 with 80 columns starts at 1000h.
            b.page = r.al();
            const uint32_t start = b.page * page_cells();
            crtc_write(crtc_reg::start_high, uint8_t(start >> 8));
            crtc_write(crtc_reg::start_low, uint8_t(start));
            show_cursor();
        }
        return;
    case 0x06:
    case 0x07: scroll(r.ah() == 0x06, r.al(), r.ch(), r.cl(), r.dh(), r.dl(), r.bh()); return;
    case 0x08: {
        const uint8_t page = r.bh() & 7;
        if (text()) {
            const uint32_t c = cell(page, b.row[page], b.col[page]);
            r.set_al(text_char(c));
            r.set_ah(text_attr(c));
        } else {
            r.ax = 0;
        }
        return;
    }
    case 0x09:
    // The last argument matters in text modes only, where 0Ah keeps the attributes already there;
    // draw_char takes BL as the colour for both calls.
    case 0x0A: write_chars(r.bh() & 7, r.al(), r.bl(), r.cx, r.ah() == 0x09 || !text()); return;
    case 0x0E: teletype(r.al(), r.bl()); return;
    case 0x0F:
        r.set_al(current_mode().number);
        r.set_ah(current_mode().columns);
        r.set_bh(b.page);
        return;
    case 0x10:
        if (p.colour) palette_services(r);
        return;
    case 0x12:
        if (p.colour && r.bl() == 0x10) {
            r.set_bh(0x00);
            r.set_bl(0x03);
            r.cx = 0;
        }
        return;
    case 0x1A:
        if (p.colour && r.al() == 0x00) {
            // AL=1Ah tells the caller that the service exists, and BL=08h reports a VGA with a
            // colour display. A monochrome board leaves the registers as they were, which is how
            // programs notice that there is no VGA.
            r.set_al(0x1A);
            r.bx = 0x0008;
        }
        return;
    default: return;
    }
}

// Bits 4-5 give the initial video mode: 10b is 80-column colour, 11b is monochrome.
uint16_t bios_equipment_word() { return profile().colour ? 0x0026 : 0x0036; }

}  // namespace vpc::dev
