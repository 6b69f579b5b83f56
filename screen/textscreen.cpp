// Text-mode screen services.
#include "screen/textscreen.h"

#include "pc/vpc.h"
#include "screen/host_profile.h"

// Draws on the text page by two routes. Strings and frames go through put_cell, which writes
// character and attribute straight into the segment chosen by text_screen_index; scrolling,
// clearing and the cursor go through INT 10h and do not use that index. read_equipment only
// returns the mode bits, so its caller has to store them in text_screen_index for direct writes to
// follow them.
text_colour_table text_colours = {79, 113, 112, 31, 71, 7, 12};
int16_t text_screen_index = 0;
const uint16_t text_screens[4] = {0xB800, 0xB800, 0xB800, 0xB000};
int16_t tab_width = 5;

namespace {

// The mask keeps the index inside the four-entry table.
uint16_t text_segment() { return text_screens[text_screen_index & 3]; }

// One cell of the page; cells outside it are not written.
void put_cell(int32_t cell, uint8_t ch, int16_t attribute)
{
    if (cell < 0 || cell >= text_cells) return;
    const uint16_t off = uint16_t(cell * 2);
    vpc::pokeb(text_segment(), off, ch);
    vpc::pokeb(text_segment(), uint16_t(off + 1), uint8_t(attribute));
}

// The column is not checked on its own: column 80 of row 0 gives cell 80, the first of row 1.
inline int32_t cell_of(int32_t column, int32_t row) { return row * text_columns + column; }

void scroll(uint8_t function, int16_t lines, int16_t left, int16_t right, int16_t top, int16_t bottom,
            int16_t attribute)
{
    vpc::regs r;
    r.set_ah(function);
    // A count of 0 makes the BIOS blank the whole window, which is what text_clear_window relies
    // on.
    r.set_al(uint8_t(lines));
    r.set_bh(uint8_t(attribute));
    r.set_cl(uint8_t(left));
    r.set_ch(uint8_t(top));
    r.set_dl(uint8_t(right));
    r.set_dh(uint8_t(bottom));
    vpc::int86(0x10, r);
}

}  // namespace

void text_box(int16_t left, int16_t right, int16_t top, int16_t bottom, int16_t attribute)
{
    put_cell(cell_of(left, top), 201, attribute);
    put_cell(cell_of(right, top), 187, attribute);
    put_cell(cell_of(left, bottom), 200, attribute);
    put_cell(cell_of(right, bottom), 188, attribute);
    for (int32_t c = left + 1; c < right; ++c) {
        put_cell(cell_of(c, top), 205, attribute);
        put_cell(cell_of(c, bottom), 205, attribute);
    }
    for (int32_t r = top + 1; r < bottom; ++r) {
        put_cell(cell_of(left, r), 186, attribute);
        put_cell(cell_of(right, r), 186, attribute);
    }
}

void text_scroll_up(int16_t lines, int16_t left, int16_t right, int16_t top, int16_t bottom, int16_t attribute)
{
    scroll(0x06, lines, left, right, top, bottom, attribute);
}

void text_scroll_down(int16_t lines, int16_t left, int16_t right, int16_t top, int16_t bottom, int16_t attribute)
{
    scroll(0x07, lines, left, right, top, bottom, attribute);
}

void text_set_cursor(int16_t column, int16_t row)
{
    vpc::regs r;
    r.set_ah(0x02);
    r.set_bh(0);
    r.set_dl(uint8_t(column));
    r.set_dh(uint8_t(row));
    vpc::int86(0x10, r);
}

void text_clear_window(int16_t left, int16_t right, int16_t top, int16_t bottom, int16_t attribute)
{
    scroll(0x06, 0, left, right, top, bottom, attribute);
}

void text_clear_screen(int16_t attribute) { text_clear_window(0, text_columns - 1, 0, text_rows - 1, attribute); }

void text_put_string(int16_t column, int16_t row, int16_t max_length, int16_t attribute, const char* text)
{
    if (!text) return;
    int32_t cell = cell_of(column, row);
    if (cell < 0) return;
    int32_t left = max_length;
    for (const char* p = text; *p && cell < text_cells; ++p) {
        const uint8_t ch = uint8_t(*p);
        if (ch == 9) {
            for (int i = 0; i < tab_width && cell < text_cells; ++i) put_cell(cell++, ' ', attribute);
            left -= tab_width;
        } else {
            // A skipped code takes no cell but still uses up one of max_length: A, line feed, B
            // with a limit of 2 writes only A.
            if (ch >= 32 && !(ch >= 128 && host.skip_high_codes)) put_cell(cell++, ch, attribute);
            left -= 1;
        }
        // Tested after writing, so a tab under a limit of 3 still writes 5 blanks at the default
        // tab_width. A negative limit acts like 0.
        if (max_length > 0 && left <= 0) break;
    }
}

int16_t read_equipment(equipment_info* info)
{
    // For example, 4021h decodes to one printer, mode 2, one floppy drive and floppy_present 1.
    const uint16_t w = vpc::peek(0x0040, 0x0010);
    const int16_t mode = int16_t((w >> 4) & 3);
    if (info) {
        info->printers = int16_t((w >> 14) & 3);
        info->bit13 = int16_t(w & 0x2000);
        info->game_port = int16_t(w & 0x1000);
        info->serial_ports = int16_t((w >> 9) & 7);
        info->bit8 = int16_t(w & 0x0100);
        // The count is at least 1, even when floppy_present is 0.
        info->floppy_drives = int16_t(((w >> 6) & 3) + 1);
        info->video_mode = mode;
        info->floppy_present = int16_t(w & 1);
        info->memory = int16_t(vpc::peek(0x0040, 0x0013));
    }
    return mode;
}

int16_t text_attribute(int16_t foreground, int16_t background, int16_t mono, int16_t blink)
{
    // 15 on 1 gives 31, or 159 with blink. Mono keeps only the intensity bit, so 15 gives 8 and
    // the background is ignored.
    int16_t a = mono == 1 ? int16_t(foreground & 8) : int16_t(foreground + 16 * background);
    if (blink == 1) a = int16_t(a + 128);
    return a;
}
