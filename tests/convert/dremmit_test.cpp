// dremmit end to end: screen images made here, the description and colour
// table it writes compared byte for byte.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/convert/cut_short.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

using namespace test_support;

namespace {

// The palette starts at byte 53966 and takes 3 * 256 = 768 bytes, so it ends exactly at the
// header's end: 53966 + 768 = 54734.
constexpr size_t header_size = 54734;
constexpr size_t pixel_bytes = 640 * 480;

struct rgb {
    uint8_t r, g, b;
};

// The palette of every fixture: distinct components, entry 255 = 255, 0, 128.
rgb palette_entry(int i)
{
    // The formula below would give a blue of 219 here (255 * 37 = 9435, which is 219 modulo 256);
    // colour_table_fields spells out the line that 128 gives instead.
    if (i == 255) return {255, 0, 128};
    // The casts keep the low eight bits: entry 7 has a blue of 7 * 37 = 259, stored as 3. Red
    // rises while green falls, so swapped components show up in a comparison.
    return {uint8_t(i), uint8_t(255 - i), uint8_t(i * 37)};
}

// Wraps at 256. The first pixel is 1, which differs from the filler bytes 5Ah, B1h, B2h and B3h,
// so an offset that lands in a block cannot pass for the first pixel.
uint8_t pixel_value(size_t row, size_t col) { return uint8_t(row * 7 + col * 3 + 1); }

void put_i16(std::vector<uint8_t>& b, size_t off, int16_t v)
{
    // Low byte first. Going through uint16_t gives negative counts their two's complement bytes:
    // -4 is stored as FCh, FFh.
    b[off] = uint8_t(uint16_t(v));
    b[off + 1] = uint8_t(uint16_t(v) >> 8);
}

// A screen image: the header (unused bytes 5Ah), the announced filler blocks
// (each filled with its own byte), then the pixels.
std::vector<uint8_t> make_xmp(int16_t blocks, int16_t extra, int16_t extra2)
{
    std::vector<uint8_t> b(header_size, 0x5A);
    put_i16(b, 13048, blocks);
    put_i16(b, 13050, extra);
    put_i16(b, 13052, extra2);
    for (int i = 0; i < 256; ++i) {
        rgb c = palette_entry(i);
        b[53966 + 3 * size_t(i)] = c.r;
        b[53966 + 3 * size_t(i) + 1] = c.g;
        b[53966 + 3 * size_t(i) + 2] = c.b;
    }
    // Without the guard a negative count cast to size_t would ask for an enormous insertion. Three
    // blocks add 3 * 232 = 696 bytes.
    if (blocks > 0) b.insert(b.end(), 232u * size_t(blocks), 0xB1);
    if (extra == 1) b.insert(b.end(), 10000u, 0xB2);
    // Any positive value adds one block of fixed size, so 2 adds no more than 1 does.
    if (extra2 > 0) b.insert(b.end(), 15840u, 0xB3);
    for (size_t row = 0; row < 480; ++row)
        for (size_t col = 0; col < 640; ++col) b.push_back(pixel_value(row, col));
    return b;
}

// The base goes in exactly as the program received it, directory included, and the byte count is
// not padded. The blanks around the equals signs count in the comparison.
std::string expected_description(const std::string& base, long header_bytes)
{
    return "FILE_TYPE          = IMAGE\n"
           "IMAGE_LINES        =  480\n"
           "LINE_SAMPLES       =  640\n"
           "HEADER_BYTES       =  " +
           std::to_string(header_bytes) +
           "\n"
           "IMAGE_POINTER      = '" +
           base +
           ".xmp'\n"
           "PAL_POINTER        = '" +
           base +
           ".pal'\n"
           "PALETTE_POINTER    = '" +
           base + ".pal'\n";
}

std::string expected_colour_table()
{
    std::string s;
    for (int i = 0; i < 256; ++i) {
        rgb c = palette_entry(i);
        // Widths 4, 3, 3 and 3 with three blanks and a newline make 17 characters, well inside the
        // buffer.
        char line[40];
        std::snprintf(line, sizeof line, "%4d %3d %3d %3d\n", i, c.r, c.g, c.b);
        s += line;
    }
    return s;
}

// The status of a run that could not do its job.
constexpr int run_failed = 1;

run_result run_dremmit(const std::vector<std::string>& args, const fs::path& dir, int status = 0)
{
    run_result r = run_in_terminal(DREMMIT_PATH, args, dir);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, status) << r.output;
    return r;
}

struct header_case {
    int16_t blocks, extra, extra2;
    long header_bytes;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// header_case; without it a failing case would be printed as raw bytes.
void PrintTo(const header_case& c, std::ostream* os)
{
    *os << "blocks " << c.blocks << ", extra " << c.extra << ", extra2 " << c.extra2;
}

class dremmit_headers : public testing::TestWithParam<header_case> {};

}  // namespace

// The description points at the first pixel inside the .xmp, whatever blocks
// precede it; the colour table is the header's palette.
TEST_P(dremmit_headers, description_and_colour_table)
{
    const header_case c = GetParam();
    scratch_dir dir;
    std::vector<uint8_t> xmp = make_xmp(c.blocks, c.extra, c.extra2);
    write_file(dir / "pic.xmp", xmp);

    run_dremmit({"pic"}, dir.path);

    EXPECT_EQ(read_file(dir / "pic.lbl"), expected_description("pic", c.header_bytes));
    EXPECT_EQ(read_file(dir / "pic.pal"), expected_colour_table());
    // This checks the fixture against the sum in the table. It is an ASSERT because the next two
    // checks index xmp at offsets that a shorter image would not have.
    ASSERT_EQ(xmp.size(), size_t(c.header_bytes) + pixel_bytes);
    EXPECT_EQ(xmp[size_t(c.header_bytes)], pixel_value(0, 0));
    // 641 = 640 + 1 is one row down and one column right, where the value is 7 + 3 + 1 = 11.
    EXPECT_EQ(xmp[size_t(c.header_bytes) + 641], pixel_value(1, 1));
    EXPECT_EQ(dir_names(dir.path), (std::vector<std::string>{"pic.lbl", "pic.pal", "pic.xmp"}));
}

// The sums are written out by hand: {3, 1, 2} has 54734 + 696 + 10000 + 15840 = 81270 bytes before
// its pixels. The last three cases hold values that must add nothing.
INSTANTIATE_TEST_SUITE_P(blocks, dremmit_headers,
                         testing::Values(header_case{0, 0, 0, 54734}, header_case{3, 1, 2, 54734 + 696 + 10000 + 15840},
                                         header_case{1, 0, 1, 54734 + 232 + 15840},
                                         header_case{2, 1, 0, 54734 + 464 + 10000},
                                         header_case{0, 2, 0, 54734},  // only exactly 1 adds a block
                                         header_case{0, 0, -1, 54734}, header_case{-4, 0, 0, 54734}),
                         [](const testing::TestParamInfo<header_case>& i) {
                             // Test names cannot hold a minus sign, so -4 becomes m4 and its case
                             // is named nm4_extra0_extra2_0. Two cases with the same three values
                             // would clash.
                             auto num = [](int v) { return v < 0 ? "m" + std::to_string(-v) : std::to_string(v); };
                             return "n" + num(i.param.blocks) + "_extra" + num(i.param.extra) + "_extra2_" +
                                    num(i.param.extra2);
                         });

// The colour table lines as tarnu's and morvane's readers take them.
TEST(dremmit, colour_table_fields)
{
    scratch_dir dir;
    write_file(dir / "pic.xmp", make_xmp(0, 0, 0));
    run_dremmit({"pic"}, dir.path);
    std::string pal = read_file(dir / "pic.pal");
    // An ASSERT, because substr(255 * 17) throws when the string is shorter than that offset.
    ASSERT_EQ(pal.size(), 256u * 17u);
    EXPECT_EQ(pal.substr(0, 17), "   0   0 255   0\n");
    EXPECT_EQ(pal.substr(255 * 17), " 255 255   0 128\n");
}

// Old outputs are replaced, and absolute names work from any directory.
TEST(dremmit, absolute_name_replaces_old_files)
{
    scratch_dir dir, elsewhere;
    write_file(dir / "pic.xmp", make_xmp(3, 1, 2));
    // Both old files are longer than their replacements (the new table has 256 * 17 = 4352 bytes),
    // so a tail of x or y would remain if the program wrote over them without truncating.
    write_file(dir / "pic.lbl", std::string(5000, 'x'));
    write_file(dir / "pic.pal", std::string(9000, 'y'));
    const std::string base = (dir / "pic").string();

    // The run starts in the other directory, so the outputs must follow the name given, and the
    // second argument must change nothing.
    run_dremmit({base, "ignored"}, elsewhere.path);

    EXPECT_EQ(read_file(dir / "pic.lbl"), expected_description(base, 54734 + 696 + 10000 + 15840));
    EXPECT_EQ(read_file(dir / "pic.pal"), expected_colour_table());
    EXPECT_TRUE(dir_names(elsewhere.path).empty());
}

TEST(dremmit, usage_without_arguments)
{
    scratch_dir dir;
    run_result r = run_dremmit({}, dir.path, run_failed);
    EXPECT_NE(r.output.find("Usage: dremmit <name>"), std::string::npos) << r.output;
    EXPECT_TRUE(dir_names(dir.path).empty());
}

TEST(dremmit, missing_screen_image)
{
    scratch_dir dir;
    run_result r = run_dremmit({"pic"}, dir.path, run_failed);
    EXPECT_NE(r.output.find("could not open 'pic.xmp'\n"), std::string::npos) << r.output;
    EXPECT_TRUE(dir_names(dir.path).empty());
}

// A file shorter than its header, or than its header, blocks and pixels, is
// refused and nothing is written.
TEST(dremmit, short_screen_image_refused)
{
    // The cases are prefixes of this 388470 byte image, cut at the limits: 54733 bytes still lack
    // part of the header, 54734 hold it whole and fail on the total instead, and 388469 are one
    // byte short.
    const std::vector<uint8_t> full = make_xmp(3, 1, 2);
    const struct {
        size_t size;
        const char* message;
    } cases[] = {
        {0, "'pic.xmp' is too short for a screen image: 0 bytes, its header alone takes 54734"},
        {1000, "'pic.xmp' is too short for a screen image: 1000 bytes"},
        {header_size - 1, "'pic.xmp' is too short for a screen image: 54733 bytes"},
        {header_size, "'pic.xmp' is too short: 54734 bytes, but its header, blocks and 640 x 480 pixels take 388470"},
        {full.size() - 1, "'pic.xmp' is too short: 388469 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        scratch_dir dir;
        write_file(dir / "pic.xmp", std::vector<uint8_t>(full.begin(), full.begin() + std::ptrdiff_t(c.size)));
        run_result r = run_dremmit({"pic"}, dir.path, run_failed);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(dir_names(dir.path), std::vector<std::string>{"pic.xmp"});
    }
}

// A colour table that cannot be created or written leaves no description
// that would name it.
TEST(dremmit, colour_table_failure_leaves_no_description)
{
    {
        scratch_dir dir;
        write_file(dir / "pic.xmp", make_xmp(0, 0, 0));
        // A directory of that name makes the open fail even for root, which a file without write
        // permission would not.
        fs::create_directory(dir / "pic.pal");
        run_result r = run_dremmit({"pic"}, dir.path, run_failed);
        EXPECT_NE(r.output.find("Could not open 'pic.pal' to write.\n\n"), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(dir / "pic.lbl"));
    }
    if (fs::exists("/dev/full")) {
        scratch_dir dir;
        write_file(dir / "pic.xmp", make_xmp(0, 0, 0));
        // Opening /dev/full succeeds and writing to it fails for lack of space, so this reaches
        // the write error; with buffered output that may surface as late as the flush or close.
        fs::create_symlink("/dev/full", dir / "pic.pal");
        run_result r = run_dremmit({"pic"}, dir.path, run_failed);
        EXPECT_NE(r.output.find("Write error on 'pic.pal'"), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(dir / "pic.lbl"));
    }
}

// Here the colour table can be written and the description cannot. Whether the table stays behind
// is not checked.
TEST(dremmit, description_failure_reported)
{
    {
        scratch_dir dir;
        write_file(dir / "pic.xmp", make_xmp(0, 0, 0));
        fs::create_directory(dir / "pic.lbl");
        run_result r = run_dremmit({"pic"}, dir.path, run_failed);
        EXPECT_NE(r.output.find("Could not open 'pic.lbl' to write.\n\n"), std::string::npos) << r.output;
    }
    if (fs::exists("/dev/full")) {
        scratch_dir dir;
        write_file(dir / "pic.xmp", make_xmp(0, 0, 0));
        fs::create_symlink("/dev/full", dir / "pic.lbl");
        run_result r = run_dremmit({"pic"}, dir.path, run_failed);
        EXPECT_NE(r.output.find("Write error on 'pic.lbl'"), std::string::npos) << r.output;
    }
}

// Names that a description cannot hold (its words are at most 99 characters,
// split at white space, quoted) are refused before anything is written.
TEST(dremmit, names_a_description_can_hold)
{
    scratch_dir dir;
    // The quoted word made from the name gains two quotes and a four-character suffix: 93 + 4 + 2
    // = 99, the longest word allowed.
    const std::string longest(93, 'n');
    write_file(dir / (longest + ".xmp"), make_xmp(0, 0, 0));
    run_dremmit({longest}, dir.path);
    EXPECT_EQ(read_file(dir / (longest + ".lbl")), expected_description(longest, 54734));

    // One name for each rule: a word of 100 characters, a blank that would split the word, and a
    // quote that would end it early.
    for (const std::string& bad : {std::string(94, 'n'), std::string("my pic"), std::string("it's")}) {
        SCOPED_TRACE(bad);
        scratch_dir d;
        write_file(d / (bad + ".xmp"), make_xmp(0, 0, 0));
        run_result r = run_dremmit({bad}, d.path, run_failed);
        EXPECT_NE(r.output.find(bad), std::string::npos) << r.output;
        EXPECT_EQ(dir_names(d.path), std::vector<std::string>{bad + ".xmp"});
    }
}

// A disk full within either file, or a run killed part way: both old files
// stay as they were, since neither takes its old file's place before both
// are written whole (the colour table is the larger and is sent first, so a
// disk full within the description's bytes stops at the table).
TEST(dremmit, cut_short_keeps_both_old_files)
{
    for (const char* cut : {"pic.pal", "pic.lbl"}) {
        scratch_dir dir;
        write_file(dir / "pic.xmp", make_xmp(0, 0, 0));
        expect_cut_short_keeps_old_outputs({DREMMIT_PATH,
                                            {"pic"},
                                            cut,
                                            {"pic.lbl", "pic.pal"},
                                            [](bool old) {
                                                return "Write error on 'pic.pal'\n\n" + kept("pic.pal", old) + "\n" +
                                                       kept("pic.lbl", old) + "\n\n";
                                            }},
                                           dir.path);
    }
}

// A description that cannot be created or written leaves the old colour
// table as it was.
TEST(dremmit, description_failure_keeps_the_old_colour_table)
{
    struct failure {
        bool device;  // /dev/full in the description's place, else a directory
        const char* message;
    };
    const failure cases[] = {
        {false, "Could not open 'pic.lbl' to write.\n\n"},
        {true, "Write error on 'pic.lbl'\n\nThe old 'pic.pal' is kept as it was.\n"},
    };
    for (const failure& c : cases) {
        SCOPED_TRACE(c.device ? "a full device" : "a directory");
        if (c.device && !fs::exists("/dev/full")) continue;
        scratch_dir dir;
        write_file(dir / "pic.xmp", make_xmp(0, 0, 0));
        write_file(dir / "pic.pal", "old table\n");
        if (c.device)
            fs::create_symlink("/dev/full", dir / "pic.lbl");
        else
            fs::create_directory(dir / "pic.lbl");
        run_result r = run_dremmit({"pic"}, dir.path, run_failed);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(read_file(dir / "pic.pal"), "old table\n");
        EXPECT_EQ(dir_names(dir.path), (std::vector<std::string>{"pic.lbl", "pic.pal", "pic.xmp"}));
    }
}
