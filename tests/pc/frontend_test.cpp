#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "pc/frontend.h"
#include "tests/pc/tools/run_probe.h"
#include "tests/support/scratch.h"

using namespace vpc;

namespace {

// Each test's files in a scratch directory of its own.
struct scratch_files {
    test_support::scratch_dir dir{"frontend"};
    std::string operator()(const std::string& name) const { return (dir / name).string(); }
    // Writes the text into the directory; its path.
    std::string write(const std::string& name, const std::string& text) const
    {
        const std::string path = (*this)(name);
        test_support::write_file(path, text);
        return path;
    }
};

uint8_t widen(int v) { return uint8_t((v << 2) | (v >> 4)); }

// What the probe's pattern looks like: mode 13h, DAC entry i = (i, 2i, 63 - i)
// (6 bits), pixel (x, y) = x / 5 + y / 50.
dev::screen_image expected_pattern()
{
    dev::screen_image img;
    img.width = 320;
    img.height = 200;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int i = (x / 5 + y / 50) & 63;
            img.rgb.push_back(widen(i));
            img.rgb.push_back(widen((i * 2) & 63));
            img.rgb.push_back(widen(63 - i));
        }
    return img;
}

void expect_same(const dev::screen_image& a, const dev::screen_image& b)
{
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    size_t diff = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) diff += a.rgb[i] != b.rgb[i];
    EXPECT_EQ(diff, 0u);
}

}  // namespace

// A screenshot is the picture in 8-bit RGB, read back the same.
TEST(frontend_png, write_and_read_back)
{
    const scratch_files temp;
    dev::screen_image img;
    img.width = 3;
    img.height = 2;
    img.rgb = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 12, 34, 56, 255, 255, 255};
    std::string err;
    const std::string path = temp("fe_small.png");
    ASSERT_TRUE(fe::png_write(path, img, err)) << err;
    dev::screen_image back;
    ASSERT_TRUE(fe::png_read(path, back, err)) << err;
    expect_same(img, back);
    EXPECT_FALSE(fe::png_write(temp("no/such/dir/x.png"), img, err));
    EXPECT_FALSE(fe::png_write(path, dev::screen_image{}, err));
}

// Both writers, the compressing one of the screen programs and the stored
// one of the console programs, give back exactly the picture, also when it
// spans several stored blocks, and report a file they cannot create.
TEST(frontend_png, both_writers_keep_the_pixels)
{
    const scratch_files temp;
    dev::screen_image small;
    small.width = 1;
    small.height = 1;
    small.rgb = {1, 2, 3};
    const struct {
        const char* name;
        fe::png_writer write;
    } writers[] = {{"plugged", fe::png_write}, {"stored", fe::png_write_stored}};
    for (const auto& w : writers)
        for (const dev::screen_image& img : {small, expected_pattern()}) {
            SCOPED_TRACE(w.name);
            std::string err;
            const std::string path = temp(std::string("fe_writer_") + w.name + ".png");
            ASSERT_TRUE(w.write(path, img, err)) << err;
            dev::screen_image back;
            ASSERT_TRUE(fe::png_read(path, back, err)) << err;
            expect_same(img, back);
            EXPECT_FALSE(w.write(temp("no/such/dir/x.png"), img, err));
            EXPECT_NE(err.find("no/such/dir/x.png"), std::string::npos) << err;
        }
}

// A headless `shot` of a known pattern holds exactly its pixels; the same
// script in a window gives the same file.
TEST(frontend_shot, headless_and_window_agree)
{
    const scratch_files temp;
    if (probe::path().empty()) GTEST_SKIP() << "vpc_probe is not built";
    const std::string headless_png = temp("fe_headless.png"), window_png = temp("fe_window.png");
    const std::string s1 = temp.write("fe_shot1.txt", "shot " + headless_png + "\nkey q\n");
    probe::result res = probe::run({"graphics", "p", "k"}, {"VPC_SCRIPT=" + s1}, "");
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(res.out, "k:113\n");
    dev::screen_image shot;
    std::string err;
    ASSERT_TRUE(fe::png_read(headless_png, shot, err)) << err;
    expect_same(shot, expected_pattern());

    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display for the window front end";
    const std::string s2 = temp.write("fe_shot2.txt", "shot " + window_png + "\nkey q\n");
    // Leaks inside the host's display libraries are not ours to report.
    res = probe::run({"graphics", "r", "p", "k"},
                     {"VPC_SCRIPT=" + s2, "VPC_DISPLAY=window", "VPC_SCALE=2", std::string("DISPLAY=") + display,
                      "ASAN_OPTIONS=detect_leaks=0"},
                     "", 60);
    if (res.status == 1 && res.err.find("no display") != std::string::npos)
        GTEST_SKIP() << "SDL cannot open the display: " << res.err;
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(res.out, "r:65535,2\nk:113\n");
    dev::screen_image in_window;
    ASSERT_TRUE(fe::png_read(window_png, in_window, err)) << err;
    expect_same(in_window, shot);
}

// The screen programs load the window and the compressing PNG writer as a
// module found beside them or in the lib directory next to theirs. A copy of
// such a program without the module writes its shots with the same pixels,
// uncompressed, and says plainly why it cannot open a window.
TEST(frontend_module, loaded_when_needed_and_missed_plainly)
{
    const scratch_files temp;
    namespace fs = std::filesystem;
    dev::screen_image flat;
    flat.width = 320;
    flat.height = 200;
    flat.rgb.assign(320 * 200 * 3, 7);
    std::string err;
    const std::string packed = temp("fe_module_packed.png"), stored = temp("fe_module_stored.png");
    ASSERT_TRUE(fe::png_write(packed, flat, err)) << err;
    ASSERT_TRUE(fe::png_write_stored(stored, flat, err)) << err;
    EXPECT_LT(fs::file_size(packed) * 10, fs::file_size(stored));

    if (probe::path().empty()) GTEST_SKIP() << "vpc_probe is not built";
    const fs::path dir = temp("fe_module_alone");
    fs::create_directories(dir);
    const fs::path alone = dir / "vpc_probe";
    fs::copy_file(probe::path(), alone, fs::copy_options::overwrite_existing);
    const fs::path shot = dir / "shot.png";
    const std::string script = temp.write("fe_module.txt", "shot " + shot.string() + "\nkey q\n");
    probe::result res = probe::run({"graphics", "p", "k"}, {"VPC_SCRIPT=" + script}, "", 30, alone.string());
    ASSERT_EQ(res.status, 0) << res.err;
    dev::screen_image back;
    ASSERT_TRUE(fe::png_read(shot.string(), back, err)) << err;
    expect_same(back, expected_pattern());
    EXPECT_GT(fs::file_size(shot), 320u * 200u * 3u);

    res = probe::run({"graphics", "k"}, {"VPC_DISPLAY=window", "DISPLAY=:0"}, "", 30, alone.string());
    EXPECT_EQ(res.status, 1);
    EXPECT_NE(res.err.find("the window front end vpc_window.so cannot be loaded: not in " + dir.string() + "/"),
              std::string::npos)
        << res.err;
    EXPECT_EQ(std::count(res.err.begin(), res.err.end(), '\n'), 1) << res.err;
}

// Settings: a value that means nothing is refused in one line naming the
// variable; a graphics program without a display says so and fails; a
// console program runs without one; VPC_MOUSE=off removes the driver.
TEST(frontend_settings, values_and_display)
{
    const scratch_files temp;
    if (probe::path().empty()) GTEST_SKIP() << "vpc_probe is not built";
    const std::string s = temp.write("fe_settings.txt", "key a\n");
    struct row {
        std::vector<std::string> env;
        std::vector<std::string> args;
        int status;
        const char* out;
        const char* err;
    };
    const row rows[] = {
        {{"VPC_DISPLAY=tv"}, {"console"}, 2, "", "VPC_DISPLAY=tv"},
        {{"VPC_BOARD=nope"}, {"console"}, 2, "", "VPC_BOARD=nope"},
        {{"VPC_MOUSE=maybe"}, {"console"}, 2, "", "VPC_MOUSE=maybe"},
        {{"VPC_SCALE=0"}, {"console"}, 2, "", "VPC_SCALE=0"},
        {{"VPC_SCRIPT=/no/such/script"}, {"graphics"}, 2, "", "VPC_SCRIPT=/no/such/script"},
        {{"VPC_SCRIPT=/"}, {"graphics", "k"}, 2, "", "VPC_SCRIPT=/ is a directory"},
        {{}, {"graphics", "k"}, 1, "", "no display is reachable"},
        {{"VPC_DISPLAY=window"}, {"graphics", "k"}, 1, "", "no display is reachable"},
        {{}, {"console", "k"}, 0, "k:97\n", ""},
        {{"VPC_BOARD=vga", "VPC_MOUSE=off", "VPC_SCRIPT=" + s}, {"graphics", "r", "k"}, 0, "r:0,0\nk:97\n", ""},
        {{"VPC_SCRIPT=" + s}, {"graphics", "r", "k"}, 0, "r:65535,2\nk:97\n", ""},
    };
    for (const row& r : rows) {
        const probe::result res = probe::run(r.args, r.env, "a\n");
        EXPECT_EQ(res.status, r.status) << r.err << res.err;
        EXPECT_EQ(res.out, r.out) << r.err;
        EXPECT_NE(res.err.find(r.err), std::string::npos) << res.err;
        if (r.status != 0) { EXPECT_EQ(std::count(res.err.begin(), res.err.end(), '\n'), 1) << res.err; }
    }
}

// The window turns host keys into ASCII and scan codes and host pointer
// events into the driver's coordinates of the mode (the probe pushes the
// events as the host would send them).
TEST(frontend_window, host_keys_and_pointer)
{
    if (probe::path().empty()) GTEST_SKIP() << "vpc_probe is not built";
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display for the window front end";
    std::vector<std::string> args{"graphics", "r", "S"};
    for (int i = 0; i < 10; ++i) args.push_back("k");
    args.push_back("b");
    const probe::result res = probe::run(
        args, {"VPC_DISPLAY=window", "VPC_SCALE=2", std::string("DISPLAY=") + display, "ASAN_OPTIONS=detect_leaks=0"},
        "", 60);
    if (res.status == 1 && res.err.find("no display") != std::string::npos)
        GTEST_SKIP() << "SDL cannot open the display: " << res.err;
    EXPECT_EQ(res.status, 0) << res.err;
    // Up, F10, Alt-X, Ctrl-C, Enter, Esc, a typed q; a click a quarter across
    // a 320-wide mode is at 160 of the driver's 640.
    EXPECT_EQ(res.out, "r:65535,2\nk:0\nk:72\nk:0\nk:68\nk:0\nk:45\nk:3\nk:13\nk:27\nk:113\nb:1,160,100/1\n");
}
