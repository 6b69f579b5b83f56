// quendle end to end: line datasets made here, the .raw text it writes
// compared with the expected text.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/convert/cut_short.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"
#include "tests/lineedit/line_fixture.h"

using namespace test_support;
using namespace line_fixture;

namespace {

const std::string coast_raw =
    "  101\n30.00000  -130.00000  36.00000  -120.00000//\n"
    "  202\n45.50000  -110.00000  50.00000  -105.00000  47.00000  -107.00000\n46.00000  -108.00000//\n"
    "  303\n40.00000  -110.00000//\n";

// The status of a run that could not do its job.
constexpr int run_failed = 1;

run_result run_quendle(const std::vector<std::string>& args, const fs::path& dir, int status = 0)
{
    run_result r = run_in_terminal(QUENDLE_PATH, args, dir);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, status) << r.output;
    return r;
}

bool has(const run_result& r, const std::string& text) { return r.output.find(text) != std::string::npos; }

// The attribute lines of a .raw text: those without a decimal point.
std::vector<std::string> attributes_in(const std::string& raw)
{
    std::vector<std::string> a;
    std::istringstream in(raw);
    for (std::string line; std::getline(in, line);)
        if (line.find('.') == std::string::npos) a.push_back(line);
    return a;
}

}  // namespace

// No argument: the usage lines and nothing written.
TEST(quendle, no_argument_prints_usage)
{
    scratch_dir dir;
    run_result r = run_quendle({}, dir.path, run_failed);
    EXPECT_EQ(r.output,
              "quendle [source name] [dest. name] <max lat><min lat><max lon><min lon>\n\n"
              "example:\n\n"
              "quendle l:\\demo\\road1a d:\\mydir\\m_road1a  45.0 35.0 -100.0 -124.0\n\n");
    EXPECT_TRUE(dir_names(dir.path).empty());
}

// Two arguments: every segment, under its attribute, or under its number
// from 1 in the same width when there is no .atr.
TEST(quendle, two_arguments_write_every_segment)
{
    scratch_dir dir;
    write(dir / "coast", make(coast()));
    run_result r = run_quendle({"coast", "out"}, dir.path);
    EXPECT_EQ(read_file(dir / "out.raw"), coast_raw);
    EXPECT_TRUE(has(r,
                    "input file = coast.bin  \nOutput name is 'out.raw'\nfile = 'coast'\n"
                    "Attribute file present.\nnumseg = 3\n     101"))
        << r.output;
    EXPECT_TRUE(has(r, "     303     3      3 of      3\r\n")) << r.output;
    EXPECT_FALSE(has(r, "Maxlat")) << r.output;

    fs::remove(dir / "coast.atr");
    r = run_quendle({"coast", "bare"}, dir.path);
    std::string numbered = coast_raw;
    numbered.replace(numbered.find("  101"), 5, "    1");
    numbered.replace(numbered.find("  202"), 5, "    2");
    numbered.replace(numbered.find("  303"), 5, "    3");
    EXPECT_EQ(read_file(dir / "bare.raw"), numbered);
    EXPECT_TRUE(has(r, "No attribute file found.\nnumseg = 3\n     1      1 of      3\r")) << r.output;
}

// Exactly six arguments give the window; other counts keep the one that
// every segment meets. A box that only touches the window is inside.
TEST(quendle, window_forms)
{
    scratch_dir dir;
    write(dir / "road", make({{1, {{30.0f, -130.0f}, {36.0f, -120.0f}}},  // overlaps
                              {2, {{45.5f, -110.0f}, {50.0f, -105.0f}}},  // north of it
                              {3, {{45.0f, -110.0f}, {47.0f, -108.0f}}},  // touches the top
                              {4, {{40.0f, -99.5f}, {41.0f, -90.0f}}},    // east of it
                              {5, {{20.0f, -124.0f}, {35.0f, -140.0f}}},  // touches a corner
                              {6, {{-89.0f, 170.0f}}}}));                 // far away
    struct form {
        std::vector<std::string> args;
        std::vector<std::string> kept;
    } forms[] = {
        {{"road", "w6", "45.0", "35.0", "-100.0", "-124.0"}, {"    1", "    3", "    5"}},
        {{"road", "w4", "45.0", "35.0"}, {"    1", "    2", "    3", "    4", "    5", "    6"}},
        {{"road", "w5", "45.0", "35.0", "-100.0"}, {"    1", "    2", "    3", "    4", "    5", "    6"}},
        {{"road", "w7", "45.0", "35.0", "-100.0", "-124.0", "x"},
         {"    1", "    2", "    3", "    4", "    5", "    6"}},
    };
    for (const form& f : forms) {
        run_result r = run_quendle(f.args, dir.path);
        EXPECT_EQ(attributes_in(read_file(dir / (f.args[1] + ".raw"))), f.kept) << f.args[1];
        EXPECT_EQ(has(r, "\nMaxlat = 45.000000 MinLat = 35.000000 MaxLon = -100.000000 MinLon = -124.000000\n"),
                  f.args.size() == 6)
            << r.output;
    }
}

// Files whose counts lie: a clear message, the status of a failed run, and an
// output of the complete segments before the fault.
TEST(quendle, lying_counts)
{
    const dataset good = make(coast());
    const size_t seg2 = 2 + (2 + 16 + 2 * 8);  // byte of segment 2 in the .bin
    struct lie {
        const char* what;
        std::string bin, atr;
        std::string message;
        size_t segments_kept;
    } lies[] = {
        {"more segments than the file", std::string("\x05\x00", 2) + good.bin.substr(2), good.atr,
         "Segment 4 of 5 in 'coast.bin': the file ends inside it.\n'out.raw' holds the 3 segments", 3},
        {"points beyond the file", good.bin.substr(0, seg2) + std::string("\x30\x75", 2) + good.bin.substr(seg2 + 2),
         good.atr, "Segment 2 of 3 in 'coast.bin': the file ends inside it.\n'out.raw' holds the 1 segments", 1},
        {"negative point count", good.bin.substr(0, seg2) + std::string("\xff\xff", 2) + good.bin.substr(seg2 + 2),
         good.atr, "Segment 2 of 3 in 'coast.bin': its count is negative.", 1},
        {"negative segment count", std::string("\xfe\xff", 2) + good.bin.substr(2), good.atr,
         "numseg = -2\n'coast.bin' gives a negative segment count.\n", 0},
        {"short attribute file", good.bin, good.atr.substr(0, 8),
         "'coast.atr' ends before segment 3 of 3.\n'out.raw' holds the 2 segments", 2},
        {"empty segment file", "", good.atr, "'coast.bin' is too short to hold a segment count.\n", 0},
    };
    for (const lie& l : lies) {
        scratch_dir dir;
        write_file(dir / "coast.bin", l.bin);
        write_file(dir / "coast.atr", l.atr);
        run_result r = run_quendle({"coast", "out"}, dir.path, run_failed);
        EXPECT_TRUE(has(r, l.message)) << l.what << "\n" << r.output;
        std::string want;
        size_t at = 0;
        for (size_t k = 0; k < l.segments_kept; ++k) at = coast_raw.find("//\n", at) + 3;
        want = coast_raw.substr(0, at);
        EXPECT_EQ(read_file(dir / "out.raw"), want) << l.what;
    }
}

// A missing source or a window value that is no number: a message and
// nothing written.
TEST(quendle, bad_arguments)
{
    scratch_dir dir;
    run_result r = run_quendle({"nope", "out"}, dir.path, run_failed);
    EXPECT_EQ(r.output, "Could not open 'nope.bin'\n");
    write(dir / "coast", make(coast()));
    r = run_quendle({"coast", "out", "45", "35", "west", "-124"}, dir.path, run_failed);
    EXPECT_TRUE(has(r, "'west' is not a number")) << r.output;
    EXPECT_EQ(dir_names(dir.path), (std::vector<std::string>{"coast.atr", "coast.bin", "coast.hdr"}));
}

// An output that cannot take the text is reported, not passed over.
TEST(quendle, write_failure_reported)
{
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    scratch_dir dir;
    write(dir / "coast", make(coast()));
    fs::create_symlink("/dev/full", dir / "out.raw");
    run_result r = run_quendle({"coast", "out"}, dir.path, run_failed);
    EXPECT_TRUE(has(r, "Could not write 'out.raw'.\n")) << r.output;
}

// One argument: the .bin is chosen in the file chooser (headless, keys from
// a script) and the output takes its name; Esc ends without a word.
TEST(quendle, one_argument_uses_the_file_chooser)
{
    scratch_dir dir;
    write(dir / "coast", make(coast()));
    write_file(dir / "enter.txt", "key Enter\n");
    write_file(dir / "esc.txt", "key Esc\n");
    const auto chooser_run = [&](const char* script) {
        run_result r = run_in_terminal(
            "/usr/bin/env",
            {"VPC_DISPLAY=headless", std::string("VPC_SCRIPT=") + (dir / script).string(), QUENDLE_PATH, "x"},
            dir.path);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0) << r.output;
        return r;
    };
    run_result r = chooser_run("esc.txt");
    EXPECT_FALSE(fs::exists(dir / "coast.raw"));
    EXPECT_FALSE(has(r, "Output")) << r.output;

    r = chooser_run("enter.txt");
    EXPECT_EQ(read_file(dir / "coast.raw"), coast_raw);
    EXPECT_TRUE(has(r, "\nOutput is in 'coast.raw'\nfile = 'coast'\nAttribute file present.\nnumseg = 3\n"))
        << r.output;
}

// A disk full at the line text's first, middle or last byte, or a run killed
// part way: the old line text stays as it was.
TEST(quendle, cut_short_keeps_the_old_line_text)
{
    scratch_dir dir;
    write(dir / "coast", make(coast()));
    expect_cut_short_keeps_old_outputs(
        {QUENDLE_PATH,
         {"coast", "out"},
         "out.raw",
         {"out.raw"},
         [](bool old) { return "Could not write 'out.raw'.\n" + kept("out.raw", old) + "\n"; }},
        dir.path);
}
