// morvane end to end: descriptions, images and colour tables made here, the
// Targa files it writes checked byte by byte and read back by an ordinary
// image library when one is at hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/convert/cut_short.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

using namespace test_support;

namespace {

// The components are int so that the red of 300 survives until it is printed or cut to a byte.
struct rgb {
    int r, g, b;
};

// Colour table row i: distinct components; row 5 has a red of 300.
rgb table_entry(int i)
{
    if (i == 5) return {300, 1, 2};
    // Row 7 has a blue of 7 * 37 = 259, which becomes 3.
    return {i, 255 - i, (i * 37) % 256};
}

// Row 0 is printed with the number 255 and row 5 with 250. A reader that sorted or indexed by the
// printed number would turn the table upside down, and the comparison with colour_map would fail.
std::string colour_table(int rows)
{
    std::string s;
    for (int i = 0; i < rows; ++i) {
        rgb c = table_entry(i);
        char line[64];
        // Rows numbered out of order: the file order decides.
        std::snprintf(line, sizeof line, "%4d %3d %3d %3d\n", 255 - i, c.r, c.g, c.b);
        s += line;
    }
    return s;
}

// Builds the 18 bytes of a Targa header with 16-bit values low byte first: a map length of 256
// becomes 0, 1. Image type 1 is colour-mapped and 3 is grey. The final 20h marks rows as stored
// from the top down, so the pixels follow in the order of the source image.
std::vector<uint8_t> tga_header(int map_type, int image_type, int map_length, int width, int height)
{
    return {0,
            uint8_t(map_type),
            uint8_t(image_type),
            0,
            0,
            uint8_t(map_length),
            uint8_t(map_length >> 8),
            24,
            0,
            0,
            0,
            0,
            uint8_t(width),
            uint8_t(width >> 8),
            uint8_t(height),
            uint8_t(height >> 8),
            8,
            0x20};
}

// Expects 256 entries however few rows the table has; entry i beyond them is the grey i, i, i.
// Targa stores blue first, and the cast keeps the low byte, so row 5 (300, 1, 2) becomes 2, 1, 44.
std::vector<uint8_t> colour_map(int rows)
{
    std::vector<uint8_t> m;
    for (int i = 0; i < 256; ++i) {
        rgb c = i < rows ? table_entry(i) : rgb{i, i, i};
        m.push_back(uint8_t(c.b));
        m.push_back(uint8_t(c.g));
        m.push_back(uint8_t(c.r));
    }
    return m;
}

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The first argument is taken by value and extended, so calls can be nested and the caller's
// vector stays as it was.
std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// With at most five columns the column part stays below 16, so no two pixels of these small images
// are equal and a misplaced one is noticed.
uint8_t pixel(int row, int col) { return uint8_t(row * 16 + col * 3 + 1); }

std::vector<uint8_t> pixels(int rows, int cols)
{
    std::vector<uint8_t> p;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) p.push_back(pixel(r, c));
    return p;
}

// The status of a run that could not do its job.
constexpr int run_failed = 1;

run_result morvane(const scratch_dir& dir, const std::vector<std::string>& args, int status = 0)
{
    run_result r = run_in_terminal(MORVANE_PATH, args, dir.path);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, status) << r.output;
    return r;
}

bool contains(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

TEST(morvane, colour_mapped_targa)
{
    scratch_dir dir;
    // The description has CR LF line ends and quoted names, and it says Scene.IMG while the file
    // is scene.img: the program must find it whatever the case, yet print the name as written.
    write_file(dir / "scene.lbl",
               "image_lines = 3\r\nline_samples = 5\r\nheader_bytes = 7\r\n"
               "image_pointer = 'Scene.IMG'\r\npal_pointer = 'scene.pal'\r\n");
    // The seven EEh bytes are the announced header; if they were not skipped they would appear as
    // the first pixels.
    write_file(dir / "scene.img", concat(std::vector<uint8_t>(7, 0xEE), pixels(3, 5)));
    write_file(dir / "scene.pal", colour_table(256));
    run_result r = morvane(dir, {"scene"});
    // Width comes before height in the Targa header, so 3 rows of 5 columns are passed as 5, 3.
    std::vector<uint8_t> want = concat(concat(tga_header(1, 1, 256, 5, 3), colour_map(256)), pixels(3, 5));
    EXPECT_EQ(bytes(read_file(dir / "scene.tga")), want);
    EXPECT_TRUE(contains(r.output, "Color Image -- Lut File = 'scene.pal'\n")) << r.output;
    EXPECT_TRUE(contains(r.output, "Image File = 'Scene.IMG'\n")) << r.output;
    EXPECT_TRUE(contains(r.output, "Image Size = 3 rows x 5 columns\n")) << r.output;
    EXPECT_TRUE(contains(r.output, "Image Header Bytes = 7\n\n")) << r.output;
    // The listing shows the row's printed number, then blue, green, red, then red, green, blue.
    // This is the first row of the file, numbered 255.
    EXPECT_TRUE(contains(r.output, "255    0 255   0      0 255   0\n")) << r.output;
    // Row 5 is listed with its full 300, although the file written can hold just the low byte, 44.
    EXPECT_TRUE(contains(r.output, "250    2   1 300    300   1   2\n")) << r.output;
}

TEST(morvane, grey_targa_with_a_three_character_table_name)
{
    scratch_dir dir;
    write_file(dir / "g.lbl", "image_lines = 4\nline_samples = 2\nimage_pointer = g.img\npal_pointer = g.p\n");
    write_file(dir / "g.img", pixels(4, 2));
    // A complete colour table, so the grey result comes from the length of its name and not from
    // its content.
    write_file(dir / "g.p", colour_table(256));
    run_result r = morvane(dir, {"g"});
    EXPECT_EQ(bytes(read_file(dir / "g.tga")), concat(tga_header(0, 3, 0, 2, 4), pixels(4, 2)));
    EXPECT_FALSE(contains(r.output, "Color Image")) << r.output;
    EXPECT_FALSE(contains(r.output, "Header Bytes")) << r.output;
}

TEST(morvane, sixteen_bit_samples_give_their_high_bytes)
{
    scratch_dir dir;
    write_file(dir / "w.lbl",
               "SAMPLE_BITS = 16\nimage_lines = 2\nline_samples = 3\nimage_pointer = w.img\n"
               "pal_pointer = w.p\n");
    // The samples are A010h, A111h and so on. Low and high bytes use separate ranges, so taking
    // the wrong half would give 10h to 15h instead of A0h to A5h.
    std::vector<uint8_t> img, high;
    for (int i = 0; i < 6; ++i) {
        img.push_back(uint8_t(0x10 + i));  // low byte first
        img.push_back(uint8_t(0xA0 + i));
        high.push_back(uint8_t(0xA0 + i));
    }
    write_file(dir / "w.img", img);
    write_file(dir / "w.p", "");
    morvane(dir, {"w"});
    EXPECT_EQ(bytes(read_file(dir / "w.tga")), concat(tga_header(0, 3, 0, 3, 2), high));
}

TEST(morvane, row_column_header_gives_the_size)
{
    scratch_dir dir;
    write_file(dir / "h.lbl", "row_col_header = yes\nimage_pointer = h.img\npal_pointer = h.p\n");
    // The file itself starts with two 16-bit numbers, low byte first: 2 rows, then 3 columns. The
    // description gives no size, and the four bytes must not reach the output as pixels.
    write_file(dir / "h.img", concat({2, 0, 3, 0}, pixels(2, 3)));
    write_file(dir / "h.p", "");
    run_result r = morvane(dir, {"h"});
    EXPECT_EQ(bytes(read_file(dir / "h.tga")), concat(tga_header(0, 3, 0, 3, 2), pixels(2, 3)));
    EXPECT_TRUE(contains(r.output, "Image Size = 2 rows x 3 columns\n")) << r.output;
}

TEST(morvane, short_image_and_short_table_are_reported)
{
    scratch_dir dir;
    write_file(dir / "s.lbl",
               "image_lines = 3\nline_samples = 4\nheader_bytes = 2\nimage_pointer = s.img\n"
               "pal_pointer = s.pal\n");
    // The six bytes are read as a stream for an image four columns wide: they fill row 0 and the
    // first two pixels of row 1.
    write_file(dir / "s.img", concat({9, 9}, pixels(2, 3)));  // 6 of 12 pixels
    write_file(dir / "s.pal", colour_table(10));
    run_result r = morvane(dir, {"s"});
    std::vector<uint8_t> px = pixels(2, 3);
    // The missing six pixels are expected as 255. The run still counts as a success, so the
    // messages below are the sign that data was lacking.
    px.resize(12, 0xFF);
    EXPECT_EQ(bytes(read_file(dir / "s.tga")), concat(concat(tga_header(1, 1, 256, 4, 3), colour_map(10)), px));
    EXPECT_TRUE(contains(r.output, "Image File ended early: 6 of 12 pixels written as 255\n")) << r.output;
    EXPECT_TRUE(contains(r.output, "Color Table File holds 10 of 256 entries: entries 10 to 255 are grey\n"))
        << r.output;
}

struct failure_case {
    const char* title;
    std::string description;  // written as f.lbl; empty for none
    std::vector<std::string> args;
    std::string message;
    // Has a default, so that the cases before the last can leave it out.
    bool output_full = false;  // f.tga stands for a full device
};

TEST(morvane, failures_say_what_is_wrong)
{
    // A one-byte image and a full colour table are written for each case, so what is wrong comes
    // from the description, the argument or the output device. The name of 50 characters is one
    // over the limit of 49, and the header_bytes value does not fit a 32-bit int.
    const failure_case cases[] = {
        {"no argument", "", {}, "\n\nmorvane image02\n\n"},
        {"no description", "", {"none"}, "Could not process 'none.lbl'\n\n"},
        {"no colour table name",
         "image_lines = 1\nline_samples = 1\nimage_pointer = f.img\n",
         {"f"},
         "Could not open Color Table File -- ''\n\n"},
        {"no image",
         "image_lines = 1\nline_samples = 1\nimage_pointer = x.img\npal_pointer = f.pal\n",
         {"f"},
         "Could not open Image -- 'x.img'\n\n"},
        {"no size",
         "image_pointer = f.img\npal_pointer = f.pal\n",
         {"f"},
         "No image size in 'f.lbl': 0 rows x 0 columns\n\n"},
        {"a value the reader refuses",
         "set_pointer = 2\na.img\nb.img\n",
         {"f"},
         "Invalid number of images in set.\n\n"},
        {"a value beyond its field",
         "image_lines = 1\nline_samples = 1\nheader_bytes = 99999999999\n"
         "image_pointer = f.img\npal_pointer = f.pal\n",
         {"f"},
         "Invalid header_bytes = 99999999999 (the value must lie within -2147483648 to 2147483647)\n\n"},
        {"sample width",
         "SAMPLE_BITS = 12\nimage_lines = 1\nline_samples = 1\nimage_pointer = f.img\n"
         "pal_pointer = f.pal\n",
         {"f"},
         "Cannot convert SAMPLE_BITS = 12 in 'f.lbl': 8 or 16 only\n\n"},
        {"base name too long",
         "",
         {std::string(50, 'b')},
         "Base name longer than 49 characters -- '" + std::string(50, 'b') + "'\n\n"},
        {"output full",
         "image_lines = 1\nline_samples = 1\nimage_pointer = f.img\npal_pointer = f.pal\n",
         {"f"},
         "Could not write Targa output file -- 'f.tga'\n\n",
         true},
    };
    for (const failure_case& c : cases) {
        scratch_dir dir;
        if (!c.description.empty()) write_file(dir / "f.lbl", c.description);
        write_file(dir / "f.img", "\x01");
        write_file(dir / "f.pal", colour_table(256));
        if (c.output_full) {
            // Systems without /dev/full skip this one case and not the whole test.
            if (!fs::exists("/dev/full")) continue;
            // The program can open this output but not write to it, so the failure appears during
            // writing or closing.
            fs::create_symlink("/dev/full", dir / "f.tga");
        }
        run_result r = morvane(dir, c.args, run_failed);
        EXPECT_TRUE(contains(r.output, c.message)) << c.title << ":\n" << r.output;
        // symlink_status looks at the link itself, so the link made above does not count as a
        // regular file, and neither does a missing file. A partial f.tga left by a failed run
        // would.
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(dir / "f.tga"))) << c.title;
    }
}

// The system's Python with its imaging library, when installed.
std::string python_with_pil()
{
    // The fixed path is tried first because a python3 found through PATH may be another
    // installation without the library. The import is really run, and its exit status decides.
    for (const char* py : {"/usr/bin/python3", "python3"}) {
        std::string cmd = std::string(py) + " -c \"import PIL\" >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0) return py;
    }
    return "";
}

TEST(morvane, image_library_reads_the_same_picture)
{
    std::string py = python_with_pil();
    if (py.empty()) GTEST_SKIP() << "python3 with PIL (python3-pil) is not installed";
    scratch_dir dir;
    write_file(dir / "c.lbl", "image_lines = 3\nline_samples = 5\nimage_pointer = c.img\npal_pointer = c.pal\n");
    write_file(dir / "c.img", pixels(3, 5));
    write_file(dir / "c.pal", colour_table(256));
    write_file(dir / "g.lbl", "image_lines = 3\nline_samples = 5\nimage_pointer = c.img\npal_pointer = c.p\n");
    // Same image under a three-character table name, which makes the second conversion a grey one.
    write_file(dir / "c.p", "");
    morvane(dir, {"c"});
    morvane(dir, {"g"});
    write_file(dir / "read.py",
               "import sys\n"
               "from PIL import Image\n"
               "for name in ('c.tga', 'g.tga'):\n"
               "    im = Image.open(name)\n"
               "    print(name, im.format, im.mode, im.size[0], im.size[1])\n"
               "    rgb = im.convert('RGB')\n"
               "    print(' '.join('%d,%d,%d' % rgb.getpixel((x, y)) for y in range(im.size[1])"
               " for x in range(im.size[0])))\n");
    std::string out_file = (dir / "read.out").string();
    // Errors go into the same file as the output, so a Python traceback is shown when the ASSERT
    // below fails.
    std::string cmd = "cd '" + dir.path.string() + "' && timeout 60 " + py + " read.py > '" + out_file + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << read_file(dir / "read.out");
    // P is the library's mode for palette images and L the one for grey. Sizes are printed as
    // width then height, hence 5 3.
    std::string want_c = "c.tga TGA P 5 3\n", want_g = "g.tga TGA L 5 3\n";
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            int i = pixel(y, x);
            rgb c = table_entry(i);
            char buf[64];
            // The first pixel has no blank before it, matching Python's join. The mask mirrors the
            // single byte a component has in the file: 300 & 255 = 44.
            std::snprintf(buf, sizeof buf, "%s%d,%d,%d", (x || y) ? " " : "", c.r & 255, c.g, c.b);
            want_c += buf;
            std::snprintf(buf, sizeof buf, "%s%d,%d,%d", (x || y) ? " " : "", i, i, i);
            want_g += buf;
        }
    // Each print ends its line, so the picture's line of pixels needs a newline after it, and the
    // colour picture comes before the grey one as in the script's loop.
    EXPECT_EQ(read_file(dir / "read.out"), want_c + "\n" + want_g + "\n");
}

// The project's sample (scripts/make_sample) in morvane's Targa has the
// colours that tarnu shows it in: the Targa's colour map is the colour
// table that tarnu loads into the video DAC (6 bits a component), entry by
// entry.
TEST(morvane, the_sample_in_the_colours_tarnu_shows)
{
    scratch_dir dir;
    const run_result made = run_program(SAMPLE_SCRIPT, {dir.path.string()});
    if (made.status == 127) GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(made.status, 0) << made.output;
    morvane(dir, {"sample"});
    const std::string tga = read_file(dir / "sample.tga");
    ASSERT_GE(tga.size(), 18u + 768u);
    ASSERT_EQ(tga[1], 1) << "not colour-mapped";

    std::string steps = "dump shown.txt\nkey Esc\n";
    for (int i = 0; i < 5; ++i) steps += "key Right\n";  // Quit, the last title of the menu bar
    write_file(dir / "steps.txt", steps + "key Enter\n");
    run_options o;
    o.dir = dir.path;
    o.clear_vpc = true;
    o.env = {"VPC_SCRIPT=steps.txt", "VPC_MOUSE=off"};
    const run_result shown = run_program(TARNU_PATH, {"/O", "sample.lbl"}, o);
    ASSERT_EQ(shown.status, 0) << shown.output;
    const std::string dump = read_file(dir / "shown.txt");
    const size_t at = dump.find("\ndac\n");
    ASSERT_NE(at, std::string::npos) << dump.substr(0, 200);

    std::vector<int> dac, map;
    std::istringstream rows(dump.substr(at + 5));
    rows >> std::hex;
    for (int i = 0; i < 256; ++i) {
        int index = -1, r = -1, g = -1, b = -1;
        rows >> index >> r >> g >> b;
        ASSERT_EQ(index, i);
        dac.insert(dac.end(), {r, g, b});
        const auto component = [&](int k) { return uint8_t(tga[18 + 3 * size_t(i) + size_t(k)]) >> 2; };
        map.insert(map.end(), {component(2), component(1), component(0)});  // stored blue, green, red
    }
    EXPECT_EQ(map, dac);
    EXPECT_NE(dac[0], dac[2]) << "the sample's sea is blue, not grey";
}

}  // namespace

// A disk full at the Targa file's first, middle or last byte, or a run killed
// part way: the old Targa file stays as it was.
TEST(morvane, cut_short_keeps_the_old_targa_file)
{
    scratch_dir dir;
    write_file(dir / "f.lbl", "image_lines = 40\nline_samples = 50\nimage_pointer = f.img\npal_pointer = f.pal\n");
    write_file(dir / "f.img", pixels(40, 50));
    write_file(dir / "f.pal", colour_table(256));
    expect_cut_short_keeps_old_outputs(
        {MORVANE_PATH,
         {"f"},
         "f.tga",
         {"f.tga"},
         [](bool old) { return "Could not write Targa output file -- 'f.tga'\n\n" + kept("f.tga", old) + "\n\n"; }},
        dir.path);
}
