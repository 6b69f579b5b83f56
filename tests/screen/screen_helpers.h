// Shared set-up of the screen library tests: a board profile in a mode, a
// palette that codes each index into its colour, and the monitor's picture
// decoded back into indices.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "pc/devices.h"
#include "screen/screen.h"

namespace screen_test {

using vpc::dev::board;

// True once the virtual card answers (a mode 13h byte reads back).
inline bool card_ready()
{
    vpc::dev::video_reset(board::vga);
    vpc::regs r;
    r.ax = 0x0013;
    vpc::int86(0x10, r);
    vpc::pokeb(0xA000, 0, 0x5A);
    return vpc::peekb(0xA000, 0) == 0x5A;
}

#define REQUIRE_CARD() \
    if (!screen_test::card_ready()) GTEST_SKIP() << "the video card does not answer yet"

// Index i shows as red (i & 63) and green (i >> 6), in DAC units.
inline rgb_palette coding_palette()
{
    rgb_palette p;
    for (int i = 0; i < 256; ++i) p.colour[i] = {uint8_t((i & 63) << 2), uint8_t((i >> 6) << 2), 0};
    return p;
}

// Powers the card on with the profile, detects it and sets the mode; the
// screen size follows the report as the hosts do.
inline mode_report start(board b, int16_t request)
{
    vpc::dev::video_reset(b);
    chipset_id = chipset_unknown;
    detect_video_board();
    mode_report rep;
    set_video_mode(request, &rep);
    if (rep.rows > 0) {
        screen_width = rep.columns;
        screen_height = rep.rows;
        const rgb_palette p = coding_palette();
        gfx_set_palette(&p);
    }
    return rep;
}

// The picture on the monitor as indices (coding palette loaded).
struct shown {
    int width = 0, height = 0;
    std::vector<int> index;

    shown()
    {
        vpc::dev::screen_image img;
        vpc::dev::video_render(img);
        width = img.width;
        height = img.height;
        index.resize(size_t(width) * size_t(height));
        for (size_t i = 0; i < index.size(); ++i) index[i] = (img.rgb[3 * i] >> 2) | ((img.rgb[3 * i + 1] >> 2) << 6);
    }
    int at(int x, int y) const { return index[size_t(y) * size_t(width) + size_t(x)]; }
    bool operator==(const shown& o) const { return width == o.width && height == o.height && index == o.index; }
};

// Fills the screen with a pattern that tells positions apart.
inline void fill_pattern(int colours = 256)
{
    std::vector<uint8_t> row(static_cast<size_t>(screen_width));
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) row[size_t(x)] = uint8_t((x * 7 + y * 13 + (x >> 3) * y) % colours);
        gfx_put_line_buffer(int16_t(y), 0, int16_t(y), int16_t(screen_width - 1), row.data());
    }
}

// Pixels that differ between two pictures.
inline int differences(const shown& a, const shown& b)
{
    int n = 0;
    for (size_t i = 0; i < a.index.size() && i < b.index.size(); ++i) n += a.index[i] != b.index[i];
    return n;
}

}  // namespace screen_test
