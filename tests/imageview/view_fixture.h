// Helpers of the view, read-out and pop-up tests: a graphics screen on the
// virtual card, the screen read back as palette indices, keys in the BIOS
// queue, and raw image files.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "imageview/display.h"
#include "imageview/label.h"
#include "imageview/palette.h"
#include "imageview/scaling.h"
#include "imageview/search_dirs.h"
#include "imageview/state.h"
#include "imageview/view.h"
#include "imageview_fixture.h"
#include "pc/devices.h"
#include "pc/frontend.h"
#include "pc/vpc.h"
#include "screen/draw.h"
#include "screen/driver.h"
#include "screen/keys.h"
#include "screen/mouse.h"

namespace view_test {

using key = std::pair<uint8_t, uint8_t>;
inline constexpr key enter{13, 0x1C}, esc{27, 0x01}, up{0, 0x48}, down{0, 0x50}, left{0, 0x4B}, right{0, 0x4D},
    pgdn{0, 0x51}, pgup{0, 0x49}, home{0, 0x47}, end_key{0, 0x4F}, alt_m{0, 0x32};
inline key ch(char c) { return {uint8_t(c), 0}; }

// DAC entry i as 6-bit components.
inline std::array<int, 3> dac(int i)
{
    vpc::outp(0x3C7, uint8_t(i));
    std::array<int, 3> c{};
    for (int& v : c) v = vpc::inp(0x3C9);
    return c;
}

// Keys straight into the BIOS queue; when it runs dry a read gets Esc.
inline void keys(const std::vector<key>& list)
{
    ui_keys_clear();
    vpc::dev::key_clear();
    for (auto [a, s] : list) vpc::dev::key_push(a, s);
}

// The screen as palette indices, row after row.
struct screen_copy {
    int width = 0, height = 0;
    std::vector<uint8_t> px;
    screen_copy()
    {
        width = screen_width;
        height = screen_height;
        px.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            read_span(0, 0, int16_t(width - 1), int16_t(y), px.data() + size_t(y) * size_t(width));
    }
    uint8_t at(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
    bool operator==(const screen_copy& o) const { return width == o.width && height == o.height && px == o.px; }
};

// The pixel indices of a video dump (the card's own memory), row after row.
inline std::vector<uint8_t> parse_dump(const std::string& text)
{
    std::vector<uint8_t> px;
    size_t at = text.find("pixels\n");
    size_t end = text.find("palette", at);
    if (at == std::string::npos || end == std::string::npos) return px;
    for (size_t i = at + 7; i + 1 < end; ++i) {
        if (std::isxdigit(static_cast<unsigned char>(text[i])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
            px.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
            ++i;
        }
    }
    return px;
}
// The pixels of a script's `dump` file.
inline std::vector<uint8_t> dumped_pixels(const std::string& path)
{
    return parse_dump(imageview_test::read_file(path));
}
// The pixels the card holds now.
inline std::vector<uint8_t> monitor_pixels()
{
    std::FILE* f = std::tmpfile();
    if (!f) return {};
    vpc::dev::video_dump(f);
    std::rewind(f);
    const std::vector<uint8_t> px = parse_dump(imageview_test::read_stream(f));
    std::fclose(f);
    return px;
}

// Fills the screen with a pattern that tells positions apart.
inline void fill_pattern(int colours = 256)
{
    std::vector<uint8_t> row(static_cast<size_t>(screen_width));
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) row[size_t(x)] = uint8_t((x * 7 + y * 13 + (x >> 3) * y) % colours);
        write_span(0, 0, int16_t(screen_width - 1), int16_t(y), row.data());
    }
}

// A raw image: lines x samples values of value(sample, line), 1 or 2 bytes
// (little-endian) each, after `header` bytes.
inline std::string raw_image(int lines, int samples, const std::function<int(int, int)>& value, int bytes = 1,
                             const std::string& header = "")
{
    std::string s = header;
    s.reserve(header.size() + size_t(lines) * size_t(samples) * size_t(bytes));
    for (int l = 0; l < lines; ++l)
        for (int c = 0; c < samples; ++c) {
            int v = value(c, l);
            s.push_back(char(v & 0xFF));
            if (bytes == 2) s.push_back(char((v >> 8) & 0xFF));
        }
    return s;
}

// Input from a headless script (keys and mouse steps taken as the program
// polls) for the life of the object.
class scripted {
public:
    explicit scripted(const std::string& text)
    {
        std::vector<vpc::fe::script_step> steps;
        std::string err;
        EXPECT_TRUE(vpc::fe::script_parse(text, steps, err)) << err;
        keys({});
        vpc::fe::select(vpc::front_end::headless, vpc::fe::input_source::script);
        vpc::fe::script_load(std::move(steps));
    }
    ~scripted()
    {
        vpc::fe::select(vpc::front_end::headless, vpc::fe::input_source::none);
        keys({});
    }
    bool used_up() const { return vpc::fe::script_used_up(); }
    scripted(const scripted&) = delete;
    scripted& operator=(const scripted&) = delete;
};

// Fresh program state over scratch drives, the card on, display type X set.
class view_fixture : public ::testing::Test {
protected:
    imageview_test::dos_drives drives;

    void SetUp() override
    {
        vpc::dev::video_reset(vpc::dev::board::et4000);
        vpc::dev::mouse_set_installed(false);
        keys({});
        reset_imageview_state();
        mouse_present = 0;
        start('X');
    }
    void TearDown() override
    {
        if (image_fp.fp) {
            vpc::dos_fclose(image_fp.fp);
            image_fp.fp = nullptr;
        }
        keys({});
        text_mode();
        display_type = 'X';
        text_divisor = 2;
    }
    void start(char type)
    {
        display_type = type;
        text_divisor = 2;
        ASSERT_EQ(setup_display(), 1);
        set_palette('G', "");
    }
    // An image description in slot 0 for a raw file on C:.
    image_label& describe(const char* file, int16_t lines, int16_t samples, int16_t bits = 8)
    {
        image_label& l = image_labels[0];
        l = image_label{};
        std::strcpy(l.image_pointer, file);
        l.image_lines = lines;
        l.line_samples = samples;
        l.sample_bits = bits;
        return l;
    }
};

// The view fixture with what the console prints captured.
class console_fixture : public view_fixture {
protected:
    void SetUp() override
    {
        view_fixture::SetUp();
        vpc::fe::console_reset();
        vpc::fe::transcript_capture(true);
    }
    void TearDown() override
    {
        vpc::fe::transcript_capture(false);
        view_fixture::TearDown();
    }
};

// The set scaling and composite tests: a set of three images and identity
// stretch tables.
class image_set_fixture : public console_fixture {
protected:
    void SetUp() override
    {
        console_fixture::SetUp();
        set_size = 3;
        for (int k = 0; k < label_slot_count; ++k)
            for (int i = 0; i < 256; ++i) stretch_table[k][i] = int16_t(i);
    }
};

}  // namespace view_test
