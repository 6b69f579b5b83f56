// Quick colour, the composite files and the hand-over to welgrun.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "imageview/composite.h"
#include "imageview/scaling.h"
#include "imageview/sets.h"
#include "tests/support/path_env.h"
#include "view_fixture.h"

namespace {

using namespace view_test;
using imageview_test::read_file;
using imageview_test::write_file;

int red_value(int c, int l) { return (c * 7 + l * 11) & 0xFF; }
int green_value(int c, int l) { return (c * 3 + l * 50 + 9) & 0xFF; }
int blue_value(int c, int l) { return (255 - c - l) & 0xFF; }

class composite : public image_set_fixture {
protected:
    // Set images 0-2: r.img, g.img, b.img of lines x samples after `header` bytes.
    // With bits 16 each sample is value << 8 plus a low byte that must not
    // show anywhere.
    void three_images(int16_t lines, int16_t samples, int32_t header = 0, int16_t bits = 8)
    {
        const std::string pad(size_t(header), 'h');
        const char* names[3] = {"r.img", "g.img", "b.img"};
        int (*values[3])(int, int) = {red_value, green_value, blue_value};
        for (int k = 0; k < 3; ++k) {
            std::string data;
            if (bits == 16)
                data = raw_image(
                    lines, samples, [&](int c, int l) { return values[k](c, l) << 8 | ((c * 13 + l + k) & 0xFF); }, 2);
            else
                data = raw_image(lines, samples, values[k]);
            write_file(drives.c / names[k], pad + data);
            image_label& l = image_labels[k];
            l = image_label{};
            std::strcpy(l.image_pointer, names[k]);
            l.image_lines = lines;
            l.line_samples = samples;
            l.header_bytes = header;
            l.sample_bits = bits;
        }
    }
};

TEST(colour_cube, entries_and_palette)
{
    // Red and green are divided by 37 and blue by 52, then weighted 35, 5 and 1. White gives 6 *
    // 35 + 6 * 5 + 4 = 244, the last entry of the cube.
    EXPECT_EQ(cube_entry(255, 255, 255), 244);
    EXPECT_EQ(cube_entry(0, 0, 0), 0);
    EXPECT_EQ(cube_entry(36, 37, 51), 5);  // 36 / 37 = 0, 37 / 37 = 1, 51 / 52 = 0
    EXPECT_EQ(cube_entry(37, 0, 52), 35 + 1);
    rgb_palette p;
    // The filler colour makes it visible which entries load_colour_cube leaves alone.
    for (auto& c : p.colour) c = rgb_colour{1, 2, 3};
    load_colour_cube(p);
    // One level is 42 in each channel: red and green reach 6 * 42 = 252, blue only 4 * 42 = 168.
    EXPECT_EQ(p.colour[244].red, 252);
    EXPECT_EQ(p.colour[244].green, 252);
    EXPECT_EQ(p.colour[244].blue, 168);
    EXPECT_EQ(p.colour[35 * 2 + 5 * 3 + 1].green, 126);
    EXPECT_EQ(p.colour[245].red, 1);  // entries 245-255 keep what they held
    EXPECT_EQ(p.colour[255].blue, 3);
}

TEST(colour_image, size_argument_and_command_line)
{
    // The results agree with lines times samples over 25000, rounded down and held at 10 or more:
    // 307200 / 25000 gives 12, while 10000 / 25000 would give 0.
    EXPECT_EQ(colour_image_size(480, 640), 12);
    EXPECT_EQ(colour_image_size(100, 100), 10);
    EXPECT_EQ(colour_image_size(32767, 32767), 42947);  // the product needs 32 bits
    const std::vector<std::string> want = {"welgrun", "tarnu", "scene", "5", "/m", "12", "/c", "240"};
    EXPECT_EQ(welgrun_arguments("scene", 12), want);
}

TEST_F(composite, files_byte_by_byte)
{
    three_images(3, 4, 2);
    // The flag only adds "(Negative)" to the info file. The red bytes expected below are not
    // inverted.
    negative_flag[0] = 1;
    scale_params[0] = scale_param{5, 60, 200};
    scale_params[2] = scale_param{1, 2, 3};
    // Entries above 255 show that only the low byte is written: value 0 maps to 0x1FF and comes
    // out as 255.
    for (int i = 0; i < 256; ++i) stretch_table[1][i] = int16_t(0x100 | (255 - i));  // low byte only
    ASSERT_EQ(write_composite(0, 1, 2, 1, "out"), 1);

    // The file starts with the line and sample counts as 16-bit words, low byte first. Each line
    // then follows as a full row of red, one of green and one of blue.
    std::string cmg = {3, 0, 4, 0};
    for (int l = 0; l < 3; ++l) {
        for (int c = 0; c < 4; ++c) cmg.push_back(char(red_value(c, l)));
        for (int c = 0; c < 4; ++c) cmg.push_back(char(255 - green_value(c, l)));
        for (int c = 0; c < 4; ++c) cmg.push_back(char(blue_value(c, l)));
    }
    EXPECT_EQ(read_file(drives.c / "out.cmg"), cmg);
    EXPECT_EQ(read_file(drives.c / "out.chn"),
              "SAMPLE_RATE = 1\n"
              "CHANNEL_INPUT:\n"
              "     RED   = r.img Range =   5  60 200 (Negative)\n"
              "     GREEN = g.img Range =   0 127 255\n"
              "     BLUE  = b.img Range =   1   2   3\n");
    EXPECT_NE(vpc::fe::transcript_take().find("sample = 1  offset = 0\n      of 3"), std::string::npos);
}

TEST_F(composite, sample_rate_takes_every_nth_line_and_sample)
{
    three_images(481, 641);
    // The first three arguments are the slots for red, green and blue in that order. Slot 2 goes
    // in as red here, so the first row of each line holds blue_value.
    ASSERT_EQ(write_composite(2, 0, 1, 2, "half"), 1);
    const std::string cmg = read_file(drives.c / "half.cmg");
    // The counts are divided by the rate and rounded down: 481 / 2 = 240 lines and 641 / 2 = 320
    // samples. The odd last line and sample are dropped.
    ASSERT_EQ(cmg.size(), size_t(4 + 3 * 240 * 320));
    // The explicit length is needed because the header contains a zero byte, at which a plain C
    // string would end.
    EXPECT_EQ(cmg.substr(0, 4), std::string("\xF0\x00\x40\x01", 4));
    for (int l : {0, 1, 117, 239})
        for (int i : {0, 5, 319}) {
            const size_t at = 4 + size_t(l) * 3 * 320;
            EXPECT_EQ(uint8_t(cmg[at + size_t(i)]), blue_value(2 * i, 2 * l));
            EXPECT_EQ(uint8_t(cmg[at + 320 + size_t(i)]), red_value(2 * i, 2 * l));
            EXPECT_EQ(uint8_t(cmg[at + 640 + size_t(i)]), green_value(2 * i, 2 * l));
        }
    EXPECT_NE(vpc::fe::transcript_take().find("sample = 2  offset = 641\n"), std::string::npos);
    // A rate above the line count: a composite of no lines.
    ASSERT_EQ(write_composite(0, 1, 2, 500, "tiny"), 1);
    // 481 / 500 is 0 lines but 641 / 500 is still 1 sample, so the file is just its four header
    // bytes.
    EXPECT_EQ(read_file(drives.c / "tiny.cmg"), std::string("\x00\x00\x01\x00", 4));
}

// A 16-bit set: every byte of the composite and every quick colour pixel
// comes from the high byte of its sample, at rate 1 and 2 alike.
TEST_F(composite, sixteen_bit_sets_by_high_byte)
{
    three_images(5, 7, 3, 16);
    for (int i = 0; i < 256; ++i) stretch_table[2][i] = int16_t(255 - i);
    for (int16_t rate : {1, 2}) {
        ASSERT_EQ(write_composite(0, 1, 2, rate, "deep"), 1) << rate;
        const int lines = 5 / rate, samples = 7 / rate;
        std::string cmg = {char(lines), 0, char(samples), 0};
        for (int l = 0; l < lines; ++l) {
            for (int c = 0; c < samples; ++c) cmg.push_back(char(red_value(c * rate, l * rate)));
            for (int c = 0; c < samples; ++c) cmg.push_back(char(green_value(c * rate, l * rate)));
            for (int c = 0; c < samples; ++c) cmg.push_back(char(255 - blue_value(c * rate, l * rate)));
        }
        EXPECT_EQ(read_file(drives.c / "deep.cmg"), cmg) << rate;
    }
    ASSERT_EQ(quick_color_display(0, 1, 2), 1);
    const screen_copy s;
    for (int y : {0, 2, 4})
        for (int x : {0, 3, 6})
            EXPECT_EQ(s.at(x, y), cube_entry(red_value(x, y), green_value(x, y), 255 - blue_value(x, y)))
                << x << "," << y;
    // Column 7 is the first one right of the image and must stay 0.
    EXPECT_EQ(s.at(7, 0), 0);
}

TEST_F(composite, failures_write_nothing_or_nothing_half_done)
{
    three_images(4, 4);
    // A rate of 0 is refused with 0, while a channel file that is missing or too short gives -1.
    EXPECT_EQ(write_composite(0, 1, 2, 0, "zero"), 0);
    EXPECT_FALSE(std::filesystem::exists(drives.c / "zero.chn"));
    EXPECT_FALSE(std::filesystem::exists(drives.c / "zero.cmg"));

    std::strcpy(image_labels[1].image_pointer, "gone.img");
    EXPECT_EQ(write_composite(0, 1, 2, 1, "miss"), -1);
    EXPECT_FALSE(std::filesystem::exists(drives.c / "miss.chn"));
    EXPECT_FALSE(std::filesystem::exists(drives.c / "miss.cmg"));

    // A channel file shorter than its description: no composite is left
    // that would pass for a whole one.
    std::strcpy(image_labels[1].image_pointer, "g.img");
    // The label still says 4 lines but the file now holds 2, so the failure comes only after
    // writing could have begun.
    write_file(drives.c / "b.img", raw_image(2, 4, blue_value));
    // Earlier output is taken and dropped, so the search below sees only the messages of the next
    // call.
    vpc::fe::transcript_take();
    EXPECT_EQ(write_composite(0, 1, 2, 1, "short"), -1);
    EXPECT_FALSE(std::filesystem::exists(drives.c / "short.cmg"));
    EXPECT_NE(vpc::fe::transcript_take().find("Image file 'b.img' ends early.\n"), std::string::npos);
}

// No file this process writes grows past limit bytes from here on (a disk
// that is full there: a write past it fails); RLIM_INFINITY lifts it.
void full_disk_at(rlim_t limit)
{
    rlimit cap{};
    getrlimit(RLIMIT_FSIZE, &cap);
    cap.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &cap);
    std::signal(SIGXFSZ, SIG_IGN);
}

// A full disk (a file-size limit in a process of its own) at the start, half
// way or at the last byte of the composite: no file of the name changes, and
// that is said.
TEST_F(composite, full_disk_keeps_the_earlier_pair)
{
    three_images(40, 50);
    write_file(drives.c / "out.chn", "earlier info\n");
    write_file(drives.c / "out.cmg", "earlier image");
    const std::vector<std::string> names = test_support::dir_names(drives.c);
    constexpr long size = 4 + 3 * 40 * 50;
    for (long limit : {0L, size / 2, size - 1}) {
        EXPECT_EXIT(
            {
                full_disk_at(rlim_t(limit));
                const int16_t result = write_composite(0, 1, 2, 1, "out");
                full_disk_at(RLIM_INFINITY);  // the death test reads the message from a file
                std::fputs(vpc::fe::transcript_take().c_str(), stderr);
                std::exit(result == -1 ? 3 : 4);
            },
            ::testing::ExitedWithCode(3),
            "Could not write 'out\\.cmg'\\.\nNo composite is written; 'out\\.cmg' and 'out\\.chn' are as they were\\.\n")
            << limit;
        EXPECT_EQ(read_file(drives.c / "out.chn"), "earlier info\n") << limit;
        EXPECT_EQ(read_file(drives.c / "out.cmg"), "earlier image") << limit;
        EXPECT_EQ(test_support::dir_names(drives.c), names) << limit;
    }
}

TEST_F(composite, quick_colour_into_video_memory)
{
    three_images(20, 30, 5);
    for (int i = 0; i < 256; ++i) stretch_table[2][i] = int16_t(255 - i);
    ASSERT_EQ(quick_color_display(0, 1, 2), 1);
    EXPECT_EQ(view.reduction, 1);
    const screen_copy s;
    for (int y : {0, 7, 19})
        for (int x : {0, 13, 29})
            EXPECT_EQ(s.at(x, y), cube_entry(red_value(x, y), green_value(x, y), 255 - blue_value(x, y)))
                << x << "," << y;
    EXPECT_EQ(s.at(30, 0), 0);
    EXPECT_EQ(s.at(0, 20), 0);
    // The hardware holds the cube: entry 244 is (252, 252, 168), top six bits.
    uint8_t rgb[3];
    // Writing the entry number to port 0x3C7 selects it for reading. Three reads of 0x3C9 then
    // return red, green and blue, so all three must be made in this order.
    vpc::outp(0x3C7, 244);
    for (uint8_t& c : rgb) c = vpc::inp(0x3C9);
    EXPECT_EQ(rgb[0], 252 >> 2);
    EXPECT_EQ(rgb[2], 168 >> 2);
}

TEST_F(composite, quick_colour_reduced_from_display_files_or_data)
{
    three_images(1000, 1300);  // shown at reduction 3
    ASSERT_EQ(quick_color_display(1, 1, 1), 1);
    EXPECT_EQ(view.reduction, 3);
    // Slot 0 is not among the channels asked for, yet its label gets the reduction too.
    EXPECT_EQ(image_labels[0].reduction, 3);
    const int g = 3;
    EXPECT_EQ(read_pixel(0, 100, 200),
              cube_entry(green_value(100 * g, 200 * g), green_value(100 * g, 200 * g), green_value(100 * g, 200 * g)));
    EXPECT_EQ(read_pixel(0, 433, 0), 0);  // 1300 / 3 = 433 columns

    // When all three display files exist, they are drawn (whatever the size).
    const std::string disp = std::string("\x02\x00\x03\x00\x00\x40\x80\xC0\xFF\x10", 10);
    // The bytes describe 2 lines of 3 samples: 00 40 80, then C0 FF 10. Column 1 therefore holds
    // 0x40 in the first row and 0xFF in the second.
    for (const char* n : {"r.xmg", "g.xmg", "b.xmg"}) write_file(drives.c / n, disp);
    // The page is cleared so that the picture drawn before cannot stand in for this one. Pixel
    // (100, 200) can then be 0 only if the small display files were used.
    clear_page(0, 0);
    ASSERT_EQ(quick_color_plot(3, 0, 1, 2, 7, 7, 5), 1);
    EXPECT_EQ(read_pixel(0, 1, 0), cube_entry(0x40, 0x40, 0x40));
    EXPECT_EQ(read_pixel(0, 1, 1), cube_entry(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(read_pixel(0, 100, 200), 0);
    // A display file shorter than its header says is not used.
    write_file(drives.c / "b.xmg", disp.substr(0, 9));
    // With one byte missing from b.xmg, all three channels are drawn from the image data again,
    // not just blue.
    ASSERT_EQ(quick_color_plot(3, 0, 1, 2, 7, 7, 5), 1);
    EXPECT_EQ(read_pixel(0, 100, 200), cube_entry(red_value(300, 600), green_value(300, 600), blue_value(300, 600)));
}

TEST_F(composite, quick_colour_stops_on_esc_and_missing_files)
{
    three_images(50, 50);
    keys({esc});
    // A pressed Esc gives -2, which sets it apart from the -1 for a missing file or an image of no
    // lines.
    EXPECT_EQ(quick_color_display(0, 1, 2), -2);
    std::filesystem::remove(drives.c / "g.img");
    EXPECT_EQ(quick_color_display(0, 1, 2), -1);
    image_labels[0].image_lines = 0;
    EXPECT_EQ(quick_color_display(0, 0, 0), -1);
}

void type(const std::string& text)
{
    // Each character is queued with its scan code, as from a real keyboard, and '\r' stands for
    // Enter.
    for (char c : text) vpc::dev::key_push(uint8_t(c), vpc::fe::scan_of_char(uint8_t(c)));
}

TEST_F(composite, hand_over_refused_without_welgrun_on_path)
{
    three_images(6, 8);
    test_support::path_only path(drives.root / "bin");
    keys({});
    type("scene\r0\rtwo\r2\r");  // a rate of 0 or a word is asked again
    composite_dialogue(0, 1, 2, true);
    const std::string said = vpc::fe::transcript_take();
    EXPECT_NE(said.find("Input Images:\n     RED -- 'r.img'\n   GREEN -- 'g.img'\n    BLUE -- 'b.img'\n"
                        "Give output image file name.\n\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Making 24 bit image file -- 'tarnu.cmg' and info file 'tarnu.chn'\n"), std::string::npos);
    EXPECT_EQ(read_file(drives.c / "tarnu.cmg").size(), size_t(4 + 3 * 3 * 4));
    EXPECT_TRUE(std::filesystem::exists(drives.c / "tarnu.chn"));
    EXPECT_FALSE(std::filesystem::exists(drives.c / "scene.cmg"));  // the typed name goes to welgrun only

    // The RGB composite itself goes under the typed name.
    type("mine\r1\r");
    composite_dialogue(0, 1, 2, false);
    EXPECT_EQ(read_file(drives.c / "mine.cmg").size(), size_t(4 + 3 * 6 * 8));
    EXPECT_NE(vpc::fe::transcript_take().find("Making 24 bit image file -- 'mine.cmg'\n and info file 'mine.chn'\n"),
              std::string::npos);
    // The input ending before a rate: nothing is written.
    type("other\r");
    composite_dialogue(0, 1, 2, false);
    EXPECT_FALSE(std::filesystem::exists(drives.c / "other.cmg"));
}

}  // namespace
