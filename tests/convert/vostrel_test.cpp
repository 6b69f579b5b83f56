// vostrel end to end: .lab files made here, the .blb it writes compared byte
// for byte with 20-byte little-endian records.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/convert/cut_short.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

using namespace test_support;

namespace {

// One packed record: uint16, int16, double, double, little-endian.
std::string blb(uint16_t a, int16_t b, double x, double y)
{
    std::string s;
    s += char(a & 0xFF);
    s += char(a >> 8);
    s += char(uint16_t(b) & 0xFF);
    s += char(uint16_t(b) >> 8);
    for (double v : {x, y}) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i) s += char(uint8_t(bits >> (8 * i)));
    }
    return s;
}

// The status of a run that could not do its job.
constexpr int run_failed = 1;

run_result run_vostrel(const std::vector<std::string>& args, const fs::path& dir, int status = 0)
{
    run_result r = run_in_terminal(VOSTREL_PATH, args, dir);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, status) << r.output;
    return r;
}

bool has(const run_result& r, const std::string& text) { return r.output.find(text) != std::string::npos; }

}  // namespace

// Two files, one with CR LF and one with LF lines: the first names the
// output, and the records follow in command-line order.
TEST(vostrel, packs_files_in_order)
{
    scratch_dir dir;
    write_file(dir / "a.lab", "Title of A\r\n1 10 1.5 2.5 0 -1\r\n2 20 3.5 4.5 0 -2\r\n");
    write_file(dir / "b.lab", "Title of B\n3 30 5.5 6.5 0 -3\n");

    run_result r = run_vostrel({"a", "b"}, dir.path);

    EXPECT_EQ(read_file(dir / "a.blb"), blb(10, -1, 1.5, 2.5) + blb(20, -2, 3.5, 4.5) + blb(30, -3, 5.5, 6.5));
    EXPECT_FALSE(fs::exists(dir / "b.blb"));
    EXPECT_TRUE(has(r, "Working 'a.lab'\nTitle of A\n")) << r.output;
    EXPECT_TRUE(has(r, "\r     1\r     2\n")) << r.output;
    EXPECT_TRUE(has(r, "2 records packed from 'a.lab'\n")) << r.output;
    EXPECT_TRUE(has(r, "Working 'b.lab'\nTitle of B\n")) << r.output;
    EXPECT_TRUE(has(r, "1 record packed from 'b.lab'\n")) << r.output;
    EXPECT_TRUE(has(r, "3 records written to 'a.blb'\n")) << r.output;
}

// Edge values of every field: signs, the largest unsigned value, -1 read as
// unsigned, reals in every written form, records spread over lines.
TEST(vostrel, field_edge_values)
{
    const struct {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"7 65535 1.5 -2.25 9 -3", blb(65535, -3, 1.5, -2.25)},
        {"-32768 0 0 0 -32768 -32768", blb(0, -32768, 0.0, 0.0)},
        {"32767 32768 -0.0 1e300 32767 32767", blb(32768, 32767, -0.0, 1e300)},
        {"1 -1 3 .5 0 1", blb(65535, 1, 3.0, 0.5)},
        {"+2 +65535 -7.5E+2 1.25e-3 0 -1", blb(65535, -1, -750.0, 0.00125)},
        {"3 7 123456789.125 -4.9e-324 1 2", blb(7, 2, 123456789.125, -4.9e-324)},
        {"4\t5\n6.0   7.\r\n8\n9", blb(5, 9, 6.0, 7.0)},
    };
    std::string lab = "edge values\r\n";
    std::string expected;
    for (const auto& c : cases) {
        lab += std::string(c.text) + "\r\n";
        expected += c.bytes;
    }
    scratch_dir dir;
    write_file(dir / "e.lab", lab);
    run_result r = run_vostrel({"e"}, dir.path);
    EXPECT_EQ(read_file(dir / "e.blb"), expected);
    EXPECT_TRUE(has(r, "7 records packed from 'e.lab'")) << r.output;

    // The record of the example, byte for byte.
    const char example[] = "\xFF\xFF\xFD\xFF\x00\x00\x00\x00\x00\x00\xF8\x3F\x00\x00\x00\x00\x00\x00\x02\xC0";
    EXPECT_EQ(expected.substr(0, 20), std::string(example, 20));
}

// The title ends at CR, LF or the end of the file; a file with a title only
// adds nothing.
TEST(vostrel, title_endings)
{
    const struct {
        const char* lab;
        const char* echo;
        size_t records;
    } cases[] = {
        {"CR LF title\r\n1 2 3 4 5 6\r\n", "CR LF title\n", 1},
        {"LF title\n1 2 3 4 5 6\n", "LF title\n", 1},
        {"CR title\r1 2 3 4 5 6", "CR title\n", 1},
        {"title only, no line end", "title only, no line end\n", 0},
        {"title only\n", "title only\n", 0},
        {"", "Working 't.lab'\n\n", 0},
        {"dos title\r\n1 2 3 4 5 6\r\n\x1A", "dos title\n", 1},
        {"only title then Ctrl-Z\x1A", "only title then Ctrl-Z\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lab);
        scratch_dir dir;
        write_file(dir / "t.lab", std::string(c.lab));
        run_result r = run_vostrel({"t"}, dir.path);
        EXPECT_TRUE(has(r, c.echo)) << r.output;
        EXPECT_EQ(read_file(dir / "t.blb").size(), 20 * c.records);
        EXPECT_TRUE(
            has(r, std::to_string(c.records) + (c.records == 1 ? " record" : " records") + " packed from 't.lab'\n"))
            << r.output;
        EXPECT_FALSE(has(r, "incomplete") || has(r, "cut short") || has(r, "no number")) << r.output;
    }
}

// Only whole records are packed; a record cut short or broken by a word that
// is no number is reported and dropped, and reading of that file stops.
TEST(vostrel, partial_and_bad_records)
{
    const std::string first = "T\n1 2 3.0 4.0 5 6\n";
    const struct {
        std::string lab;
        const char* message;
    } cases[] = {
        {first + "7 8 9.5", "Record 2 of 'p.lab' is cut short by the end of the file (3 of 6 numbers): not packed"},
        {first + "7 8 9.5 10.5\n", "Record 2 of 'p.lab' is cut short by the end of the file (4 of 6 numbers)"},
        {first + "7 8 9.5 10.5 11", "(5 of 6 numbers)"},
        {first + "7 8 abc 1 2 3 4 5 6\n", "Record 2 of 'p.lab' has a word that is no number after 2 of 6 numbers"},
        {first + "7 8 1e 1 2 3\n", "has a word that is no number after 2 of 6 numbers"},
        {first + "end\n1 2 3 4 5 6\n", "Reading of 'p.lab' stopped after record 1 at a word that is no number"},
        {first + "7 8 9.5\x1A", "cut short by the end of the file (3 of 6 numbers)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lab);
        scratch_dir dir;
        write_file(dir / "p.lab", c.lab);
        write_file(dir / "q.lab", "Q\n9 9 9 9 9 9\n");
        run_result r = run_vostrel({"p", "q"}, dir.path);
        EXPECT_EQ(read_file(dir / "p.blb"), blb(2, 6, 3.0, 4.0) + blb(9, 9, 9.0, 9.0));
        EXPECT_TRUE(has(r, c.message)) << r.output;
        EXPECT_TRUE(has(r, "1 record packed from 'p.lab'\n")) << r.output;
    }
}

TEST(vostrel, usage_without_arguments)
{
    scratch_dir dir;
    run_result r = run_vostrel({}, dir.path, run_failed);
    EXPECT_TRUE(has(r, "Usage: vostrel <name> [<name> ...]")) << r.output;
    EXPECT_TRUE(dir_names(dir.path).empty());
}

// A missing input ends the run; the records packed before it stay, whole.
TEST(vostrel, missing_input_keeps_earlier_records)
{
    scratch_dir dir;
    write_file(dir / "a.lab", "A\r\n1 10 1.5 2.5 0 -1\r\n");
    write_file(dir / "c.lab", "C\r\n1 99 1.5 2.5 0 -1\r\n");
    run_result r = run_vostrel({"a", "b", "c"}, dir.path, run_failed);
    EXPECT_TRUE(has(r, "Could not open 'b.lab'\n")) << r.output;
    EXPECT_FALSE(has(r, "Working 'c.lab'")) << r.output;
    EXPECT_EQ(read_file(dir / "a.blb"), blb(10, -1, 1.5, 2.5));
}

TEST(vostrel, output_failures_reported)
{
    {
        scratch_dir dir;
        write_file(dir / "a.lab", "A\n1 10 1.5 2.5 0 -1\n");
        fs::create_directory(dir / "a.blb");
        run_result r = run_vostrel({"a"}, dir.path, run_failed);
        EXPECT_TRUE(has(r, "Could not open 'a.blb'\n")) << r.output;
        EXPECT_FALSE(has(r, "Working")) << r.output;
    }
    if (fs::exists("/dev/full")) {
        scratch_dir dir;
        write_file(dir / "a.lab", "A\n1 10 1.5 2.5 0 -1\n");
        fs::create_symlink("/dev/full", dir / "a.blb");
        run_result r = run_vostrel({"a"}, dir.path, run_failed);
        EXPECT_TRUE(has(r, "Write error\n\n")) << r.output;
        EXPECT_FALSE(has(r, "written to")) << r.output;
    }
}

// A disk full at the record file's first, middle or last byte, or a run
// killed part way: the old record file stays as it was.
TEST(vostrel, cut_short_keeps_the_old_record_file)
{
    scratch_dir dir;
    std::string lab = "Records\r\n";
    for (int i = 0; i < 300; ++i)
        lab += std::to_string(i) + " " + std::to_string(i * 7) + " 1.5 -2.25 0 " + std::to_string(-i) + "\r\n";
    write_file(dir / "a.lab", lab);
    expect_cut_short_keeps_old_outputs({VOSTREL_PATH,
                                        {"a"},
                                        "a.blb",
                                        {"a.blb"},
                                        [](bool old) { return "Write error\n\n" + kept("a.blb", old) + "\n\n"; }},
                                       dir.path);
}
