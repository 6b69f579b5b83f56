// What the monitor shows: the current mode's memory through the attribute
// controller and the DAC (6-bit components widened as (v << 2) | (v >> 4)),
// text through the character generator; and the plain dump of the state.
#include <cstring>

#include "pc/video_internal.h"

namespace vpc::dev {

using namespace video;

namespace {

// Turns the emulated card's state into an RGB image of three bytes per pixel, or into a text
// listing. video_render sizes the caller's buffer from the current mode and picks a renderer by
// the mode's kind; the renderer resolves its colours into a local table before it touches pixels.
// The graphics renderers write in row order through one moving pointer, while the text renderer
// computes the place of each glyph row. The registers are read afresh on each call, so no colour
// is kept between frames.
struct rgb {
    uint8_t c[3];
};

// Repeating the top bits at the bottom makes full scale reach 255: 3Fh gives FFh, 20h gives 82h
// and 0 stays 0.
inline uint8_t widen(uint8_t v) { return uint8_t(((v & 0x3F) << 2) | ((v & 0x3F) >> 4)); }

rgb dac_colour(uint8_t index)
{
    const dac_registers& d = dac_state();
    // The mask acts before the lookup: with a mask of 0Fh, index 12h shows entry 02h.
    const uint8_t i = uint8_t(index & d.pel_mask);
    return {{widen(d.rgb[i][0]), widen(d.rgb[i][1]), widen(d.rgb[i][2])}};
}

// A 4-bit pixel or text colour through the palette registers and the colour
// select to its DAC index.
uint8_t attribute_index(uint8_t p)
{
    const attr_registers& a = attr_state();
    // A plane that is switched off counts as 0: with plane_enable 07h, pixel 0Ch uses palette
    // register 4.
    uint8_t v = a.palette[p & a.plane_enable & 0x0F];
    // Bit 7 takes index bits 4-5 from the colour select instead of the palette register: 3Ah with
    // colour select 01h becomes 1Ah.
    if (a.mode_control & 0x80) v = uint8_t((v & 0x0F) | ((a.colour_select & 0x03) << 4));
    // Colour select bits 2-3 become index bits 6-7, so 04h moves the colours to the block at 40h.
    return uint8_t((v & 0x3F) | ((a.colour_select & 0x0C) << 4));
}

void colours16(rgb (&out)[16])
{
    for (int i = 0; i < 16; ++i) out[i] = dac_colour(attribute_index(uint8_t(i)));
}

// The pointer is taken by reference, so successive calls lay pixels side by side.
inline void put(uint8_t*& p, const rgb& c)
{
    p[0] = c.c[0];
    p[1] = c.c[1];
    p[2] = c.c[2];
    p += 3;
}

// Cells are 8 by 16 pixels, so the mode's width and height must cover columns * 8 and rows * 16,
// or the writes leave the buffer.
void render_text(const mode_info& m, uint8_t* out)
{
    rgb colour[16];
    if (profile().colour) {
        colours16(colour);
    } else {
        // A monochrome monitor: off, normal and intense.
        for (int i = 0; i < 16; ++i) {
            const uint8_t v = i == 0 ? 0 : (i & 8) ? 0xFF : 0xAA;
            colour[i] = {{v, v, v}};
        }
    }
    const attr_registers& a = attr_state();
    // With this bit set, attribute bit 7 no longer belongs to the background: 9Fh has background 1
    // with it and 9 without it.
    const bool blink = a.mode_control & 0x08;
    const crtc_registers& c = crtc_state();
    const uint32_t start = crtc_start_address();
    const uint32_t cursor = crtc_cursor_address();
    const bool cursor_on = !(c.reg[crtc_reg::cursor_start] & 0x20);
    const int cursor_from = c.reg[crtc_reg::cursor_start] & 0x1F;
    const int cursor_to = c.reg[crtc_reg::cursor_end] & 0x1F;
    const size_t stride = size_t(m.width) * 3;
    for (int row = 0; row < m.rows; ++row) {
        for (int col = 0; col < m.columns; ++col) {
            // Counted in character cells, not bytes, which lets it be compared directly with the
            // cursor address.
            const uint32_t cell = start + uint32_t(row) * m.columns + uint32_t(col);
            const uint8_t ch = text_char(cell);
            const uint8_t at = text_attr(cell);
            uint8_t fg = at & 0x0F, bg = blink ? (at >> 4) & 7 : at >> 4;
            if (!profile().colour) {
                // Monochrome attributes: 70h reverse, 00h/08h hidden.
                if ((at & 0x77) == 0x70) {
                    fg = 0;
                    bg = 7;
                } else {
                    bg = 0;
                    if ((at & 7) == 0)
                        fg = 0;
                    else
                        fg = uint8_t(at & 8 ? 15 : 7);
                }
            }
            const uint8_t* g = glyph(ch);
            for (int y = 0; y < 16; ++y) {
                uint8_t bits = g[y];
                if (!profile().colour && y == 15 && (at & 7) == 1) bits = 0xFF;  // underline
                // Comes after the underline, so the cursor wins. A start line below the end line's
                // position (from greater than to) shows no cursor.
                if (cursor_on && cell == cursor && y >= cursor_from && y <= cursor_to) bits = 0xFF;
                uint8_t* p = out + size_t(row * 16 + y) * stride + size_t(col) * 8 * 3;
                for (int x = 0; x < 8; ++x) put(p, (bits & (0x80 >> x)) ? colour[fg] : colour[bg]);
            }
        }
    }
}

// Bit i of a plane byte as nibble 7 - i: eight pixels of one plane at once.
struct spread_table {
    uint32_t v[256];
    spread_table()
    {
        for (int b = 0; b < 256; ++b) {
            uint32_t s = 0;
            // The leftmost pixel, bit 7, lands in the lowest nibble: 80h gives 1 and 81h gives
            // 10000001h.
            for (int i = 0; i < 8; ++i)
                if (b & (0x80 >> i)) s |= 1u << (4 * i);
            v[b] = s;
        }
    }
};

// Each row writes pitch * 8 pixels, so the pitch must equal m.width / 8 for the rows to line up
// and fit the buffer.
void render_planar(const mode_info& m, uint8_t* out)
{
    static const spread_table spread;
    rgb colour[16];
    colours16(colour);
    const uint8_t* mem = mem_bytes();
    const uint32_t pitch = planar_pitch(m);
    // Works as a wrap only while the size per plane is a power of two.
    const uint32_t mask = mem_size() / 4 - 1;
    uint8_t* p = out;
    for (uint32_t y = 0; y < m.height; ++y) {
        for (uint32_t x8 = 0; x8 < pitch; ++x8) {
            const uint8_t* g = mem + ((y * pitch + x8) & mask) * 4;
            // Plane k supplies bit k of each nibble, so a pixel set in planes 0 and 2 becomes
            // colour 5.
            const uint32_t nib = spread.v[g[0]] | spread.v[g[1]] << 1 | spread.v[g[2]] << 2 | spread.v[g[3]] << 3;
            for (int i = 0; i < 8; ++i) put(p, colour[(nib >> (4 * i)) & 15]);
        }
    }
}

void render_packed(const mode_info& m, uint8_t* out)
{
    rgb colour[256];
    for (int i = 0; i < 256; ++i) colour[i] = dac_colour(uint8_t(i));
    const uint8_t* mem = mem_bytes();
    const uint32_t mask = mem_size() - 1;
    const uint32_t n = uint32_t(m.width) * m.height;
    uint8_t* p = out;
    // A picture that fits in memory needs no wrap. 640 by 480 takes 307200 bytes: it fits in 512
    // KB, but with 256 KB the reads start again at offset 0.
    if (n <= mask + 1) {
        for (uint32_t i = 0; i < n; ++i) put(p, colour[mem[i]]);
    } else {
        for (uint32_t i = 0; i < n; ++i) put(p, colour[mem[i & mask]]);
    }
}

// The value from pixel_get indexes the table directly and must stay below 16.
void render_cga(const mode_info& m, uint8_t* out)
{
    rgb colour[16];
    colours16(colour);
    uint8_t* p = out;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) put(p, colour[pixel_get(m, x, y)]);
}

}  // namespace

void video_render(screen_image& out)
{
    const mode_info& m = current_mode();
    out.width = m.width;
    out.height = m.height;
    out.rgb.resize(size_t(m.width) * m.height * 3);
    uint8_t* p = out.rgb.data();
    const bool screen_off = (seq_state().clocking_mode & 0x20) || !(attr_state().index & 0x20);
    // Only a colour board goes black here; a monochrome one is drawn whatever these two bits say.
    if (screen_off && profile().colour) {
        std::memset(p, 0, out.rgb.size());
        return;
    }
    switch (m.kind) {
    case mode_kind::text: render_text(m, p); break;
    case mode_kind::planar: render_planar(m, p); break;
    case mode_kind::packed: render_packed(m, p); break;
    case mode_kind::cga4:
    case mode_kind::cga2: render_cga(m, p); break;
    }
}

// Graphics pixels are listed as raw values before any palette, and DAC components as stored, not
// widened.
void video_dump(std::FILE* f)
{
    const mode_info& m = current_mode();
    std::fprintf(f, "mode %02X\nwidth %d\nheight %d\ncolours %d\n", m.number, m.width, m.height, m.colours);
    if (m.kind == mode_kind::text) {
        const uint32_t start = crtc_start_address();
        std::fprintf(f, "text %d %d\n", m.columns, m.rows);
        for (int row = 0; row < m.rows; ++row) {
            for (int col = 0; col < m.columns; ++col) {
                const uint32_t cell = start + uint32_t(row) * m.columns + uint32_t(col);
                std::fprintf(f, "%s%02X:%02X", col ? " " : "", text_char(cell), text_attr(cell));
            }
            std::fputc('\n', f);
        }
    } else {
        std::fprintf(f, "pixels\n");
        for (int y = 0; y < m.height; ++y) {
            for (int x = 0; x < m.width; ++x) std::fprintf(f, x ? " %02X" : "%02X", pixel_get(m, x, y));
            std::fputc('\n', f);
        }
    }
    std::fprintf(f, "palette");
    // These are the final DAC indices, after plane enable and colour select, not the raw palette
    // registers.
    for (int i = 0; i < 16; ++i) std::fprintf(f, " %02X", attribute_index(uint8_t(i)));
    std::fprintf(f, "\ndac\n");
    const dac_registers& d = dac_state();
    for (int i = 0; i < 256; ++i) std::fprintf(f, "%02X %02X %02X %02X\n", i, d.rgb[i][0], d.rgb[i][1], d.rgb[i][2]);
}

}  // namespace vpc::dev
