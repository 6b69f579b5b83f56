#include <gtest/gtest.h>

#include <string>

#include <vector>

#include "pc/devices.h"
#include "pc/video_internal.h"
#include "pc/vpc.h"

using vpc::regs;
namespace dev = vpc::dev;

namespace {

regs int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
{
    regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    vpc::int86(0x10, r);
    return r;
}

uint8_t current_mode() { return int10(0x0F00).al(); }

void gc(uint8_t index, uint8_t value)
{
    vpc::outp(0x3CE, index);
    vpc::outp(0x3CF, value);
}

void seq(uint8_t index, uint8_t value)
{
    vpc::outp(0x3C4, index);
    vpc::outp(0x3C5, value);
}

uint8_t seq_read(uint8_t index)
{
    vpc::outp(0x3C4, index);
    return vpc::inp(0x3C5);
}

// Pixel colour of a rendered frame.
struct rgb {
    uint8_t r, g, b;
    bool operator==(const rgb&) const = default;
};

rgb pixel(const dev::screen_image& img, int x, int y)
{
    const size_t i = (size_t(y) * img.width + x) * 3;
    return {img.rgb[i], img.rgb[i + 1], img.rgb[i + 2]};
}

rgb widened(uint8_t r, uint8_t g, uint8_t b)
{
    auto w = [](uint8_t v) { return uint8_t((v << 2) | (v >> 4)); };
    return {w(r), w(g), w(b)};
}

rgb dac_colour(uint8_t index)
{
    const regs r = int10(0x1015, index);
    return widened(r.dh(), r.ch(), r.cl());
}

// 16-colour pixel write as the drawing routines do it: write mode 2, bit
// mask of the pixel, a read to load the latches, then the colour.
void put_pixel_16(int x, int y, uint8_t colour)
{
    gc(5, 0x02);
    gc(8, uint8_t(0x80 >> (x & 7)));
    const uint16_t off = uint16_t(y * 80 + x / 8);
    vpc::peekb(0xA000, off);
    vpc::pokeb(0xA000, off, colour);
}

uint8_t get_pixel_16(int x, int y)
{
    const uint16_t off = uint16_t(y * 80 + x / 8);
    uint8_t v = 0;
    for (int plane = 3; plane >= 0; --plane) {
        gc(4, uint8_t(plane));
        v = uint8_t((v << 1) | ((vpc::peekb(0xA000, off) >> (7 - (x & 7))) & 1));
    }
    return v;
}

}  // namespace

TEST(video, write_mode_2_changes_one_pixel_of_a_byte)
{
    dev::video_reset(dev::board::vga);
    int10(0x0012);
    ASSERT_EQ(current_mode(), 0x12);
    // Eight pixels of different colours in one byte, then one of them changed.
    for (int x = 0; x < 8; ++x) put_pixel_16(16 + x, 100, uint8_t(x + 3));
    put_pixel_16(16 + 5, 100, 0x0E);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(get_pixel_16(16 + x, 100), x == 5 ? 0x0E : x + 3) << x;
    EXPECT_EQ(get_pixel_16(15, 100), 0);
    EXPECT_EQ(get_pixel_16(24, 100), 0);

    // Read mode 1: bits set where the pixel matches the colour compare.
    gc(5, 0x08);
    gc(2, 0x0E);
    gc(7, 0x0F);
    EXPECT_EQ(vpc::peekb(0xA000, 100 * 80 + 2), 0x04);
    gc(7, 0x00);  // no plane counts: every pixel matches
    EXPECT_EQ(vpc::peekb(0xA000, 100 * 80 + 2), 0xFF);

    // Write mode 0 with set/reset and the map mask.
    gc(5, 0x00);
    gc(8, 0xFF);
    gc(0, 0x09);
    gc(1, 0x0F);
    seq(2, 0x0F);
    vpc::pokeb(0xA000, 0, 0x00);
    gc(1, 0x00);
    seq(2, 0x02);  // only plane 1 takes the CPU byte
    vpc::pokeb(0xA000, 0, 0xF0);
    seq(2, 0x0F);
    EXPECT_EQ(get_pixel_16(0, 0), 0x0B);
    EXPECT_EQ(get_pixel_16(7, 0), 0x09);
}

TEST(video, planar_pixels_shown_in_their_dac_colours)
{
    dev::video_reset(dev::board::et4000);
    // The driver's mode 12h set-up: 16 colour pages of 16, page 0, palette
    // register 6 := 6, then its own colours through the DAC.
    int10(0x0012);
    int10(0x1013, 0x0100);
    int10(0x1013, 0x0001);
    int10(0x1000, 0x06C6);
    for (uint8_t i = 0; i < 16; ++i) int10(0x1010, i, uint16_t((i * 2) << 8 | (63 - i)), uint16_t((i * 4) << 8));
    for (int x = 0; x < 16; ++x) put_pixel_16(x * 3, 7, uint8_t(x));
    dev::screen_image img;
    dev::video_render(img);
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 480);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(pixel(img, x * 3, 7), widened(uint8_t(x * 4), uint8_t(x * 2), uint8_t(63 - x))) << x;
    EXPECT_EQ(pixel(img, 1, 7), widened(0, 0, 63));

    // Colour select pages the DAC.
    int10(0x1013, 0x0101);
    vpc::outp(0x3C8, 16 + 5);
    for (uint8_t v : {1, 2, 3}) vpc::outp(0x3C9, v);
    dev::video_render(img);
    EXPECT_EQ(pixel(img, 15, 7), widened(1, 2, 3));
}

namespace {

// The chipsets' bank sequences of the drawing routines.
void bank_write(dev::board b, int bank)
{
    switch (b) {
    case dev::board::paradise:
    case dev::board::paradise256:
        gc(0x0F, 0x05);
        gc(0x09, uint8_t(bank * 16));
        break;
    case dev::board::ati: {
        vpc::outp(0x1CE, 0xB2);
        const uint8_t v = vpc::inp(0x1CF);
        vpc::outp(0x1CE, 0xB2);
        vpc::outp(0x1CF, uint8_t((v & 0xE1) | (bank << 1)));
        break;
    }
    case dev::board::et3000:
    case dev::board::et4000: vpc::outp(0x3CD, uint8_t(bank | 0x40)); break;
    case dev::board::trident: seq(0x0E, uint8_t(bank ^ 2)); break;
    case dev::board::everex: {
        const uint8_t s = seq_read(0x08);
        seq(0x08, uint8_t((s & 0x3F) | ((bank & 1) << 7) | ((bank & 4) << 4)));
        const uint8_t misc = vpc::inp(0x3CC);
        vpc::outp(0x3C2, uint8_t((misc & ~0x20) | ((bank & 2) ? 0 : 0x20)));
        break;
    }
    default: break;
    }
}

void bank_read(dev::board b, int bank)
{
    if (b == dev::board::et4000)
        vpc::outp(0x3CD, uint8_t(bank << 4));
    else if (b == dev::board::et3000)
        vpc::outp(0x3CD, uint8_t((bank << 3) | 0x40));
    else
        bank_write(b, bank);
}

// 640 x 480 x 256 the way the driver sets it on each board.
void set_640x480x256(dev::board b)
{
    switch (b) {
    case dev::board::paradise: int10(0x005F); break;
    case dev::board::ati: int10(0x0062); break;
    case dev::board::et3000:
    case dev::board::et4000: int10(0x002E); break;
    case dev::board::trident:
        int10(0x005D);
        seq_read(0x0B);
        gc(0x06, 0x05);
        break;
    case dev::board::everex: int10(0x0070, 0x0030); break;
    default: break;
    }
}

uint8_t pattern(int row, int col) { return uint8_t((row * 7 + col * 3) ^ (col >> 4)); }

}  // namespace

TEST(video, banks_of_every_board_reach_rows_408_409_and_479)
{
    const dev::board boards[] = {dev::board::paradise, dev::board::ati,     dev::board::et3000,
                                 dev::board::et4000,   dev::board::trident, dev::board::everex};
    for (dev::board b : boards) {
        SCOPED_TRACE(int(b));
        dev::video_reset(b);
        set_640x480x256(b);
        const int rows[] = {408, 409, 479};
        for (int row : rows) {
            for (int col = 0; col < 640; ++col) {
                const uint32_t a = uint32_t(row) * 640 + uint32_t(col);
                bank_write(b, int(a >> 16));
                vpc::pokeb(0xA000, uint16_t(a), pattern(row, col));
            }
        }
        // Read back through the read bank.
        for (int row : rows) {
            for (int col = 0; col < 640; col += 37) {
                const uint32_t a = uint32_t(row) * 640 + uint32_t(col);
                bank_read(b, int(a >> 16));
                ASSERT_EQ(vpc::peekb(0xA000, uint16_t(a)), pattern(row, col)) << row << "," << col;
            }
        }
        // The monitor shows each byte at its place: row 409 crosses into bank
        // 4 at column 384, row 479 column 639 is the last byte of bank 4.
        dev::screen_image img;
        dev::video_render(img);
        ASSERT_EQ(img.width, 640);
        ASSERT_EQ(img.height, 480);
        for (int row : rows)
            for (int col : {0, 383, 384, 385, 639})
                EXPECT_EQ(pixel(img, col, row), dac_colour(pattern(row, col))) << row << "," << col;
        EXPECT_EQ(pixel(img, 5, 407), dac_colour(0));
    }
}

// A block of bytes lands exactly as one pokeb a byte: on the copy path of
// the packed modes (banks, the end of the segment, the end of a 512 KB
// memory, the ends of a 32 KB window) and on every other write path, with
// the same count of changes.
TEST(video, poke_block_is_one_pokeb_a_byte)
{
    struct row {
        const char* name;
        dev::board board;
        void (*setup)();
        uint16_t seg, off;
        uint32_t count;
    };
    const row rows[] = {
        {"packed, bank 3, past the segment's end", dev::board::et4000,
         [] {
             set_640x480x256(dev::board::et4000);
             bank_write(dev::board::et4000, 3);
         },
         0xA000, 0xFF00, 0x300},
        {"packed, bit mask", dev::board::et4000,
         [] {
             set_640x480x256(dev::board::et4000);
             gc(8, 0x3C);
         },
         0xA000, 0x1000, 0x200},
        {"packed, map mask", dev::board::et4000,
         [] {
             set_640x480x256(dev::board::et4000);
             seq(2, 0x05);
         },
         0xA000, 0x0, 0x100},
        {"packed, past the end of 512 KB", dev::board::paradise,
         [] {
             set_640x480x256(dev::board::paradise);
             gc(0x0F, 0x05);
             gc(0x09, 0x7F);
         },
         0xA000, 0x0, 0x10000},
        {"planar, write mode 0", dev::board::et4000,
         [] {
             int10(0x0012);
             gc(3, 0x08);
         },
         0xA000, 0x100, 0x400},
        {"text, past the window", dev::board::et4000, [] { int10(0x0003); }, 0xB800, 0x7FE0, 0x40},
        {"from below the window", dev::board::et4000, [] { set_640x480x256(dev::board::et4000); }, 0x9FFF, 0x0, 0x40},
        {"packed, window at B0000h, from below it", dev::board::et4000,
         [] {
             set_640x480x256(dev::board::et4000);
             gc(6, 0x09);
         },
         0xA800, 0x7F00, 0x200},
        {"packed, window at B0000h, past its end", dev::board::et4000,
         [] {
             set_640x480x256(dev::board::et4000);
             gc(6, 0x09);
         },
         0xB000, 0x7FE0, 0x40},
    };
    std::vector<uint8_t> bytes(0x10000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 13 + (i >> 8));
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<uint8_t> memory[2];
        uint64_t changes[2];
        for (int way = 0; way < 2; ++way) {
            dev::video_reset(r.board);
            r.setup();
            uint8_t* vram = dev::video::mem_bytes();
            for (uint32_t i = 0; i < dev::video::mem_size(); ++i) vram[i] = uint8_t(i ^ (i >> 11));
            const uint64_t before = dev::video_generation();
            if (way == 0)
                for (uint32_t i = 0; i < r.count; ++i) vpc::pokeb(r.seg, uint16_t(r.off + i), bytes[i]);
            else
                vpc::poke_block(r.seg, r.off, bytes.data(), r.count);
            changes[way] = dev::video_generation() - before;
            memory[way].assign(vram, vram + dev::video::mem_size());
        }
        EXPECT_EQ(changes[0], changes[1]);
        EXPECT_TRUE(memory[0] == memory[1]);
    }
}

TEST(video, bank_registers_locked_or_bounded)
{
    // Paradise: the bank register takes writes only while unlocked.
    dev::video_reset(dev::board::paradise);
    int10(0x005F);
    gc(0x0F, 0x00);
    gc(0x09, 0x10);
    vpc::pokeb(0xA000, 0, 0x11);
    gc(0x0F, 0x05);
    gc(0x09, 0x10);
    vpc::pokeb(0xA000, 0, 0x22);
    gc(0x09, 0x00);
    EXPECT_EQ(vpc::peekb(0xA000, 0), 0x11);
    // Trident: sequencer 0Eh is the bank only in the new register set.
    dev::video_reset(dev::board::trident);
    int10(0x005D);
    seq(0x0E, 0x01 ^ 2);
    vpc::pokeb(0xA000, 0, 0x33);
    seq_read(0x0B);
    seq(0x0E, 0x01 ^ 2);
    vpc::pokeb(0xA000, 0, 0x44);
    seq(0x0E, 0x00 ^ 2);
    EXPECT_EQ(vpc::peekb(0xA000, 0), 0x33);
    seq(0x0E, 0x01 ^ 2);
    EXPECT_EQ(vpc::peekb(0xA000, 0), 0x44);

    // Every value of every bank register is reduced to the board's memory.
    dev::video_reset(dev::board::paradise256);
    int10(0x005E);
    gc(0x0F, 0x05);
    for (int v = 0; v < 256; ++v) {
        gc(0x09, uint8_t(v));
        vpc::pokeb(0xA000, 0xFFFF, uint8_t(v));
        EXPECT_EQ(vpc::peekb(0xA000, 0xFFFF), uint8_t(v));
    }
    dev::video_reset(dev::board::et4000);
    int10(0x0012);
    vpc::outp(0x3CD, 0xFF);
    put_pixel_16(639, 479, 9);
    EXPECT_EQ(get_pixel_16(639, 479), 9);
}

TEST(video, mode_table_per_board)
{
    struct mode_case {
        dev::board b;
        uint8_t mode, sub;
        bool accepted;
        int width, height;
    };
    const mode_case cases[] = {
        {dev::board::vga, 0x12, 0, true, 640, 480},
        {dev::board::vga, 0x13, 0, true, 320, 200},
        {dev::board::vga, 0x10, 0, true, 640, 350},
        {dev::board::vga, 0x0D, 0, true, 320, 200},
        {dev::board::vga, 0x2E, 0, false, 0, 0},
        {dev::board::vga, 0x07, 0, false, 0, 0},
        {dev::board::vga, 0x08, 0, false, 0, 0},
        {dev::board::et4000, 0x2E, 0, true, 640, 480},
        {dev::board::et4000, 0x5E, 0, false, 0, 0},
        {dev::board::et4000, 0x58, 0, false, 0, 0},
        {dev::board::et4000, 0x38, 0, true, 1024, 768},
        {dev::board::et3000, 0x38, 0, false, 0, 0},
        {dev::board::et3000, 0x30, 0, true, 800, 600},
        {dev::board::paradise, 0x5F, 0, true, 640, 480},
        {dev::board::paradise, 0x58, 0, true, 800, 600},
        {dev::board::paradise256, 0x5F, 0, false, 0, 0},
        {dev::board::paradise256, 0x5E, 0, true, 640, 400},
        {dev::board::paradise, 0x2E, 0, false, 0, 0},
        {dev::board::ati, 0x62, 0, true, 640, 480},
        {dev::board::ati, 0x5E, 0, false, 0, 0},
        {dev::board::trident, 0x5D, 0, true, 640, 480},
        {dev::board::trident, 0x2E, 0, false, 0, 0},
        {dev::board::everex, 0x70, 0x30, true, 640, 480},
        {dev::board::everex, 0x70, 0x44, false, 0, 0},
        {dev::board::mono, 0x07, 0, true, 640, 400},
        {dev::board::mono, 0x03, 0, false, 0, 0},
        {dev::board::mono, 0x12, 0, false, 0, 0},
    };
    for (const mode_case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.b)) + " mode " + std::to_string(c.mode));
        dev::video_reset(c.b);
        const uint8_t before = current_mode();
        vpc::pokeb(c.b == dev::board::mono ? 0xB000 : 0xB800, 0, 'Z');
        int10(c.mode, c.sub);
        dev::screen_image img;
        dev::video_render(img);
        if (c.accepted) {
            EXPECT_EQ(current_mode(), c.mode);
            EXPECT_EQ(img.width, c.width);
            EXPECT_EQ(img.height, c.height);
        } else {
            EXPECT_EQ(current_mode(), before);
            EXPECT_EQ(vpc::peekb(c.b == dev::board::mono ? 0xB000 : 0xB800, 0), 'Z');
        }
    }
    // AH=0Fh: columns; a mode set clears the screen unless AL bit 7 asks not to.
    dev::video_reset(dev::board::et4000);
    EXPECT_EQ(int10(0x0F00).ah(), 80);
    int10(0x0013);
    EXPECT_EQ(int10(0x0F00).ah(), 40);
    vpc::pokeb(0xA000, 10, 0x42);
    int10(0x0093);
    EXPECT_EQ(vpc::peekb(0xA000, 10), 0x42);
    int10(0x0013);
    EXPECT_EQ(vpc::peekb(0xA000, 10), 0x00);

    // Every picture change counts; a read does not.
    const uint64_t g = dev::video_generation();
    vpc::peekb(0xA000, 10);
    EXPECT_EQ(dev::video_generation(), g);
    vpc::pokeb(0xA000, 10, 1);
    EXPECT_GT(dev::video_generation(), g);

    // The dump: mode, size, colours, then the pixel rows and the DAC.
    vpc::pokeb(0xA000, 321, 0xAB);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    dev::video_dump(f);
    std::rewind(f);
    std::string text;
    for (int ch; (ch = std::fgetc(f)) != EOF;) text += char(ch);
    std::fclose(f);
    EXPECT_EQ(text.rfind("mode 13\nwidth 320\nheight 200\ncolours 256\npixels\n", 0), 0u);
    const size_t row1 = text.find('\n', text.find("pixels\n") + 7) + 1;
    EXPECT_EQ(text.substr(row1, 6), "00 AB ");
    EXPECT_NE(text.find("\ndac\n00 00 00 00\n01 00 00 2A\n"), std::string::npos);
}

TEST(video, dac_index_and_data_sequencing)
{
    dev::video_reset(dev::board::et4000);
    int10(0x0013);
    vpc::outp(0x3C8, 0xFE);
    const uint8_t values[] = {1, 2, 3, 4, 5, 6, 7, 8, 0xFF};
    for (uint8_t v : values) vpc::outp(0x3C9, v);
    EXPECT_EQ(vpc::inp(0x3C8), 0x01);  // wrapped after entries FEh, FFh, 0
    vpc::outp(0x3C7, 0xFE);
    EXPECT_EQ(vpc::inp(0x3C7), 0x03);
    const uint8_t expect[] = {1, 2, 3, 4, 5, 6, 7, 8, 0x3F};
    for (uint8_t v : expect) EXPECT_EQ(vpc::inp(0x3C9), v);
    // An unfinished triple is not stored; a new write index starts afresh.
    vpc::outp(0x3C8, 0x20);
    vpc::outp(0x3C9, 9);
    vpc::outp(0x3C8, 0x21);
    for (uint8_t v : {10, 11, 12}) vpc::outp(0x3C9, v);
    const regs r = int10(0x1015, 0x21);
    EXPECT_EQ(r.dh(), 10);
    EXPECT_EQ(r.ch(), 11);
    EXPECT_EQ(r.cl(), 12);
    EXPECT_NE(int10(0x1015, 0x20).dh(), 9);
    // The default 256-colour table after a mode set.
    EXPECT_EQ(dac_colour(15), widened(63, 63, 63));
    EXPECT_EQ(dac_colour(32), widened(0, 0, 63));
    EXPECT_EQ(dac_colour(40), widened(63, 0, 0));
    EXPECT_EQ(dac_colour(250), widened(0, 0, 0));
    // The pixel mask applies on the way to the monitor.
    vpc::pokeb(0xA000, 0, 0x21);
    vpc::outp(0x3C6, 0x0F);
    dev::screen_image img;
    dev::video_render(img);
    EXPECT_EQ(pixel(img, 0, 0), dac_colour(0x01));
}

TEST(video, memory_query_answers_on_paradise_only)
{
    const struct {
        dev::board b;
        uint8_t ch;
    } cases[] = {{dev::board::paradise, 8}, {dev::board::paradise256, 4}, {dev::board::et4000, 0x55},
                 {dev::board::ati, 0x55},   {dev::board::vga, 0x55},      {dev::board::trident, 0x55}};
    for (const auto& c : cases) {
        dev::video_reset(c.b);
        const regs r = int10(0x007F, 0x0200, 0x5500);
        EXPECT_EQ(r.ch(), c.ch) << int(c.b);
        EXPECT_EQ(current_mode(), 0x03) << int(c.b);
    }
}

TEST(video, rom_names_and_tseng_probes)
{
    // The chipset search of the screen driver: names in table order.
    const struct {
        const char* name;
        int id;
    } table[] = {{"PARADISE", 2}, {"EVEREX", 8}, {"76129", 5}, {"estern", 2},  {"ESTERN", 2},
                 {"Tseng", 3},    {"Orchid", 3}, {"STB", 3},   {"TRIDENT", 6}, {"VGA", 1}};
    auto detect = [&] {
        std::string rom;
        for (uint16_t i = 0; i < 256; ++i) rom += char(vpc::peekb(0xC000, i));
        for (const auto& t : table)
            if (rom.find(t.name) != std::string::npos) return t.id;
        return 0;
    };
    const struct {
        const char* board;
        int id;
    } boards[] = {{"vga", 1},    {"paradise", 2}, {"paradise256", 2}, {"ati", 5}, {"et3000", 3},
                  {"et4000", 3}, {"trident", 6},  {"everex", 8},      {"mono", 0}};
    for (const auto& b : boards) {
        dev::board id;
        ASSERT_TRUE(dev::board_from_name(b.board, id)) << b.board;
        dev::video_reset(id);
        EXPECT_EQ(detect(), b.id) << b.board;
    }
    dev::board id;
    EXPECT_FALSE(dev::board_from_name("cga", id));
    // The ATI digits stand at offset 31h.
    dev::video_reset(dev::board::ati);
    std::string digits;
    for (uint16_t i = 0; i < 9; ++i) digits += char(vpc::peekb(0xC000, uint16_t(0x31 + i)));
    EXPECT_EQ(digits, "761295520");

    // CRTC 33h reads back on the ET4000 only; 3CDh exists on both Tseng chips.
    auto crtc33_holds = [] {
        vpc::outp(0x3D4, 0x33);
        vpc::outp(0x3D5, 0x0A);
        if ((vpc::inp(0x3D5) & 0x0F) != 0x0A) return false;
        vpc::outp(0x3D5, 0x05);
        return (vpc::inp(0x3D5) & 0x0F) == 0x05;
    };
    auto segment_holds = [] {
        vpc::outp(0x3CD, 0xAA);
        if (vpc::inp(0x3CD) != 0xAA) return false;
        vpc::outp(0x3CD, 0x55);
        return vpc::inp(0x3CD) == 0x55;
    };
    dev::video_reset(dev::board::et4000);
    EXPECT_TRUE(crtc33_holds());
    EXPECT_TRUE(segment_holds());
    dev::video_reset(dev::board::et3000);
    EXPECT_FALSE(crtc33_holds());
    EXPECT_TRUE(segment_holds());
    dev::video_reset(dev::board::paradise);
    EXPECT_FALSE(segment_holds());
    EXPECT_EQ(vpc::inp(0x3CD), 0xFF);
}

TEST(video, attribute_flip_flop_and_palette_registers)
{
    dev::video_reset(dev::board::vga);
    int10(0x0012);
    vpc::inp(0x3DA);
    vpc::outp(0x3C0, 0x03);
    vpc::outp(0x3C0, 0x2A);
    vpc::outp(0x3C0, 0x20);  // index again: the flip-flop alternates
    EXPECT_EQ(int10(0x1007, 0x0003).bh(), 0x2A);
    vpc::outp(0x3C0, 0x05);  // an index left pending ...
    vpc::inp(0x3DA);         // ... is forgotten after a status read
    vpc::outp(0x3C0, 0x24);
    vpc::outp(0x3C0, 0x11);
    EXPECT_EQ(int10(0x1007, 0x0004).bh(), 0x11);
    EXPECT_EQ(int10(0x1007, 0x0005).bh(), 0x05);
    int10(0x1000, 0x3FC7);  // register number from the low five bits
    EXPECT_EQ(int10(0x1007, 0x0007).bh(), 0x3F);
    // A retrace wait ends.
    int n = 0;
    while (!(vpc::inp(0x3DA) & 8) && n < 100) ++n;
    EXPECT_LT(n, 100);
}

TEST(video, teletype_and_scroll_into_text_memory)
{
    dev::video_reset(dev::board::et4000);
    auto cell = [](int row, int col) { return vpc::peekb(0xB800, uint16_t((row * 80 + col) * 2)); };
    auto attr = [](int row, int col) { return vpc::peekb(0xB800, uint16_t((row * 80 + col) * 2 + 1)); };
    for (char ch : std::string("ab\bc\x07\r\nxy")) int10(uint16_t(0x0E00 | uint8_t(ch)));
    EXPECT_EQ(cell(0, 0), 'a');
    EXPECT_EQ(cell(0, 1), 'c');
    EXPECT_EQ(cell(0, 2), ' ');
    EXPECT_EQ(cell(1, 0), 'x');
    regs r = int10(0x0300);
    EXPECT_EQ(r.dh(), 1);
    EXPECT_EQ(r.dl(), 2);
    // Row 25 scrolls the screen up.
    int10(0x0200, 0, 0, 0x184E);
    for (char ch : std::string("PQ")) int10(uint16_t(0x0E00 | uint8_t(ch)));
    EXPECT_EQ(cell(23, 78), 'P');
    EXPECT_EQ(cell(23, 79), 'Q');
    EXPECT_EQ(cell(0, 0), 'x');
    EXPECT_EQ(cell(24, 0), ' ');
    r = int10(0x0300);
    EXPECT_EQ(r.dh(), 24);
    EXPECT_EQ(r.dl(), 0);

    // Window scrolls: up by 1 inside columns 10-12 of rows 5-7, then down.
    for (int row = 5; row <= 7; ++row)
        for (int col = 9; col <= 13; ++col) vpc::pokeb(0xB800, uint16_t((row * 80 + col) * 2), uint8_t('A' + row));
    int10(0x0601, 0x1E00, 0x050A, 0x070C);
    EXPECT_EQ(cell(5, 10), 'A' + 6);
    EXPECT_EQ(cell(6, 12), 'A' + 7);
    EXPECT_EQ(cell(7, 11), ' ');
    EXPECT_EQ(attr(7, 11), 0x1E);
    EXPECT_EQ(cell(5, 9), 'A' + 5);
    EXPECT_EQ(cell(7, 13), 'A' + 7);
    int10(0x0702, 0x4F00, 0x050A, 0x070C);
    EXPECT_EQ(cell(7, 10), 'A' + 6);
    EXPECT_EQ(cell(5, 10), ' ');
    EXPECT_EQ(attr(6, 10), 0x4F);
    int10(0x0600, 0x7000, 0x0000, 0x184F);  // 0 lines: clear
    EXPECT_EQ(cell(23, 78), ' ');
    EXPECT_EQ(attr(0, 0), 0x70);

    // Character write and read at the cursor.
    int10(0x0200, 0, 0, 0x0203);
    int10(0x0941, 0x0017, 3);
    EXPECT_EQ(cell(2, 5), 'A');
    EXPECT_EQ(attr(2, 5), 0x17);
    r = int10(0x0800);
    EXPECT_EQ(r.al(), 'A');
    EXPECT_EQ(r.ah(), 0x17);

    // In a graphics mode the teletype draws the glyph in the colour of BL.
    int10(0x0013);
    int10(0x0E48, 0x000C);
    int lit = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t v = vpc::peekb(0xA000, uint16_t(y * 320 + x));
            EXPECT_TRUE(v == 0 || v == 0x0C);
            lit += v == 0x0C;
        }
    EXPECT_GT(lit, 8);
    EXPECT_EQ(int10(0x0300).dl(), 1);

    // The monochrome adapter keeps its text at B000h.
    dev::video_reset(dev::board::mono);
    EXPECT_EQ(dev::bios_equipment_word() & 0x30, 0x30);
    EXPECT_EQ(vpc::peek(0x40, 0x10) & 0x30, 0x30);
    int10(0x0E4D);
    EXPECT_EQ(vpc::peekb(0xB000, 0), 'M');
    EXPECT_EQ(vpc::peekb(0xB800, 0), 0xFF);
    dev::video_reset(dev::board::vga);
    EXPECT_EQ(dev::bios_equipment_word() & 0x30, 0x20);
}

TEST(video, text_cells_drawn_by_the_character_generator)
{
    dev::video_reset(dev::board::et4000);
    int10(0x0100, 0, 0x2000);             // cursor off
    vpc::poke(0xB800, 0, 0x1E00 | 0xDB);  // full block, yellow on blue
    vpc::poke(0xB800, 2, 0x1E00 | 0xB3);  // single vertical frame line
    vpc::poke(0xB800, 4, 0x1E00 | 0xCD);  // double horizontal frame line
    dev::screen_image img;
    dev::video_render(img);
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 400);
    const rgb yellow = widened(63, 63, 21);
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(pixel(img, 0, y), yellow);
        EXPECT_EQ(pixel(img, 7, y), yellow);
        // The vertical line runs through every row; beside it, background.
        int lit = 0;
        for (int x = 8; x < 16; ++x) lit += pixel(img, x, y) == yellow;
        EXPECT_EQ(lit, 1) << y;
    }
    // The double line runs across the whole cell on two rows.
    int rows_lit = 0;
    for (int y = 0; y < 16; ++y) {
        int lit = 0;
        for (int x = 16; x < 24; ++x) lit += pixel(img, x, y) == yellow;
        EXPECT_TRUE(lit == 0 || lit == 8) << y;
        rows_lit += lit == 8;
    }
    EXPECT_EQ(rows_lit, 2);
    EXPECT_EQ(pixel(img, 24, 0), widened(0, 0, 0));
    EXPECT_EQ(pixel(img, 8 * 40, 200), widened(0, 0, 0));
}
