// skarvel end to end: the built program run headless with a script on a
// small dataset written here.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/lineedit/line_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;
using namespace line_fixture;

namespace {

const char* const control_text =
    "m 10.0 40.0 -115.0 5.0\n"
    "begin_color\nwhite = 255 255 255\nred = 255 0 0\ngrey = 128 128 128\nend_color\n"
    "background = grey\n"
    "begin_vector\nCoasts = 2 ON\ncoast 100 0 red\nborder 100 0 grey\nend_vector\n";

struct skarvel_run : ::testing::Test {
    test_support::scratch_dir scratch{"skarvel_e2e"};
    fs::path dir = scratch.path;
    std::string out;
    int signal = 0;

    void SetUp() override
    {
        write(dir / "coast", make(coast()));
        write(dir / "border", make({{1, {{35.0f, -125.0f}, {45.0f, -115.0f}}}}));
        std::ofstream(dir / "test.map") << control_text;
        fs::create_directory(dir / "nobin");
    }
    // Runs skarvel with the arguments (split at blanks) and the script, with
    // no file to pass limit bytes (-1: none; die: killed at that write); the
    // exit status.
    int run(const std::string& args, const std::string& steps, long long limit = -1, bool die = false)
    {
        std::ofstream(dir / "steps.txt") << steps;
        std::vector<std::string> argv;
        std::istringstream words(args);
        for (std::string w; words >> w;) argv.push_back(w);
        test_support::run_options o;
        o.dir = dir;
        o.env = {"PATH=" + (dir / "nobin").string(), "VPC_SCRIPT=steps.txt", "VPC_DRIVE_C=."};
        o.timeout_ms = 60000;
        o.file_size_limit = limit;
        o.die_at_limit = die;
        const test_support::run_result r = test_support::run_program(SKARVEL_PATH, argv, o);
        out = r.output;
        signal = r.signal;
        return r.status;
    }

    bool has(const std::string& text) const { return out.find(text) != std::string::npos; }
    bool exists(const std::string& name) const { return fs::exists(dir / name); }
    // Files of the directory whose names begin with '.': partial files of
    // replacements.
    std::vector<std::string> hidden() const
    {
        std::vector<std::string> names;
        for (const std::string& n : test_support::dir_names(dir))
            if (n[0] == '.') names.push_back(n);
        return names;
    }
};

// Where a test cuts a write short: a file-size limit of 0, half the size, or
// one byte less than the size of the file that a run without a fault writes.
enum cut_at { at_start, in_middle, at_last_byte };
long long limit_for(cut_at at, uintmax_t size)
{
    return at == at_start ? 0 : at == in_middle ? (long long)(size / 2) : (long long)(size - 1);
}

// Keys of a script: the line to edit and no background, then edits.
const std::string choose_keys = "key Enter\nkey Esc\n";
const std::string add_keys = "key a\nkey Enter\nkey Up\nkey Enter\nkey e\n";
const std::string shift_keys = "key S\nkey Enter\nkey Right\nkey Enter\n";
const std::string delete_keys = "key e\nkey Enter\nkey D\n";  // the segment nearest the centre
const std::string view_keys = choose_keys + "key x\n";        // no change

// Choosing the line and no background, drawing, and leaving without changes.
TEST_F(skarvel_run, view_and_quit_without_changes)
{
    EXPECT_EQ(run("/a test.xyz /v", "key Enter\nkey Esc\nshot view.png\nkey z\nkey Enter\nkey l\nkey x\n"), 0) << out;
    EXPECT_TRUE(has("Working 'test.map'\n\n")) << out;
    EXPECT_TRUE(has("\n\nEditing ------- 'coast'\n")) << out;
    EXPECT_FALSE(has("Do you wish to keep changes?")) << out;
    EXPECT_TRUE(fs::exists(dir / "view.png"));
    EXPECT_TRUE(fs::exists(dir / "skarvel.tmp"));
    EXPECT_TRUE(fs::exists(dir / "skarvel.out"));
    EXPECT_FALSE(fs::exists(dir / "coast.raw"));
}

// An added segment kept: the .raw holds the three segments and the new one;
// reorder is not on the path, so its command line is printed.
TEST_F(skarvel_run, change_kept_and_hand_over_refused)
{
    const std::string add = "key a\nkey Enter\nkey Right\nkey Right\nkey Enter\nkey e\n";
    EXPECT_EQ(run("/a test", "key Enter\nkey Down\nkey Enter\nkey Esc\n" + add + "key x\nkey N\nkey n\nkey y\n"), 0)
        << out;
    EXPECT_TRUE(has("Background   1  'border'\n")) << out;
    EXPECT_TRUE(has("Now set to save output into 'coast.raw'.\n\n")) << out;
    EXPECT_TRUE(
        has("Could not run 'reorder'\n\nTry running by entering following command line:\n\n"
            "     reorder coast p\n\n"))
        << out;
    const std::string raw = load(dir / "coast.raw");
    EXPECT_EQ(raw.rfind("   101\n", 0), 0u) << raw;
    EXPECT_NE(raw.find("  9999\n"), std::string::npos) << raw;
    ASSERT_GE(raw.size(), 5u);
    EXPECT_EQ(raw.substr(raw.size() - 5), "//\n\n\n") << raw;
}

TEST_F(skarvel_run, new_name_and_discarded_changes)
{
    const std::string add = "key a\nkey Enter\nkey Up\nkey Enter\nkey e\n";
    EXPECT_EQ(run("/a test", "key Enter\nkey Esc\n" + add + "key x\nkey y\nkey y\ntype new.txt\nkey Enter\nkey n\n"), 0)
        << out;
    EXPECT_TRUE(fs::exists(dir / "new.raw"));
    EXPECT_TRUE(has("To process files type:\n\n     reorder new p\n\n")) << out;

    fs::remove(dir / "new.raw");
    EXPECT_EQ(run("/a test", "key Enter\nkey Esc\n" + add + "key x\nkey n\n"), 0) << out;
    EXPECT_TRUE(has("No changes or entries made to file 'coast'.raw.\n\n")) << out;
    EXPECT_FALSE(fs::exists(dir / "coast.raw"));
}

// With reorder on the path the program is replaced by it, with the base
// name and "p".
TEST_F(skarvel_run, hand_over_to_reorder)
{
    const fs::path fake = dir / "nobin" / "reorder";
    std::ofstream(fake) << "#!/bin/sh\necho \"$0 $@\" > reorder_args.txt\n";
    fs::permissions(fake, fs::perms::owner_all);
    const std::string add = "key a\nkey Enter\nkey Up\nkey Enter\nkey e\n";
    EXPECT_EQ(run("/a test", "key Enter\nkey Esc\n" + add + "key x\nkey y\nkey n\nkey y\n"), 0) << out;
    EXPECT_FALSE(has("Could not run 'reorder'")) << out;
    const std::string args = load(dir / "reorder_args.txt");
    EXPECT_NE(args.find("reorder coast p\n"), std::string::npos) << args;
    EXPECT_TRUE(fs::exists(dir / "coast.raw"));
}

// A line text that cannot hold the whole line is never handed to reorder:
// the stub on the path is not started, what the work file keeps (the added
// segment) is said, and the run ends as failed.
TEST_F(skarvel_run, no_hand_over_of_an_incomplete_line_text)
{
    const fs::path fake = dir / "nobin" / "reorder";
    std::ofstream(fake) << "#!/bin/sh\necho \"$0 $@\" > reorder_args.txt\n";
    fs::permissions(fake, fs::perms::owner_all);
    const dataset whole = make(coast());
    dataset short_hdr = whole, long_hdr = whole;
    short_hdr.hdr = short_hdr.hdr.substr(0, 2 + 2 * 20);  // 2 of the 3 segments
    short_hdr.hdr[0] = 2;
    long_hdr.hdr[0] = 4;
    struct {
        const char* what;
        const dataset& line;
        const char* said;
    } cases[] = {
        {"short .hdr", short_hdr,
         "'coast.bin' holds 3 segments but 'coast.hdr' indexes 2: the line files do not agree.\n\n"},
        {"long .hdr", long_hdr,
         "'coast.bin' holds 3 segments but 'coast.hdr' indexes 4: the line files do not agree.\n\n"},
    };
    const std::string add = "key a\nkey Enter\nkey Up\nkey Enter\nkey e\n";
    for (const auto& c : cases) {
        write(dir / "coast", c.line);
        // keep the changes, keep the name, process
        EXPECT_EQ(run("/a test", "key Enter\nkey Esc\n" + add + "key x\nkey y\nkey n\nkey y\n"), 1) << out;
        EXPECT_TRUE(has(c.said)) << c.what << out;
        // said when the line is chosen, before any editing
        EXPECT_LT(out.find(c.said), out.find("Editing -------")) << c.what << out;
        EXPECT_FALSE(fs::exists(dir / "coast.raw")) << c.what;
        EXPECT_FALSE(has("Do you want to process")) << c.what << out;
        EXPECT_FALSE(has("reorder coast p")) << c.what << out;
        EXPECT_TRUE(
            has("The line text 'coast.raw' was not written in full, so it is not to be processed into binary "
                "files.\nThe work file 'skarvel.tmp' holds the points of 1 segment(s) saved, cut or added, but "
                "not where they belong in the line.\n\nThe next run keeps 'skarvel.tmp' aside"))
            << c.what << out;
        EXPECT_FALSE(has("skarvel.out")) << c.what << out;
        EXPECT_FALSE(fs::exists(dir / "reorder_args.txt")) << c.what;
        EXPECT_GT(fs::file_size(dir / "skarvel.tmp"), 0u) << c.what;
        EXPECT_TRUE(fs::exists(dir / "skarvel.out")) << c.what;
    }
}

// Declining to overwrite and typing the name of another existing file asks
// again; a new name is then written and the existing files are left alone.
TEST_F(skarvel_run, overwrite_question_asked_again_for_an_existing_name)
{
    std::ofstream(dir / "coast.raw") << "first";
    std::ofstream(dir / "other.raw") << "second";
    const std::string add = "key a\nkey Enter\nkey Up\nkey Enter\nkey e\n";
    EXPECT_EQ(
        run("/a test", "key Enter\nkey Esc\n" + add +
                           "key x\nkey y\nkey n\nkey n\ntype other\nkey Enter\nkey n\ntype third\nkey Enter\nkey n\n"),
        0)
        << out;
    EXPECT_TRUE(has("File 'coast.raw' already exits.  Do you want to overwrite it?  (y or n)\n\nGive new file name.\n"))
        << out;
    EXPECT_TRUE(has("File 'other.raw' already exits.  Do you want to overwrite it?  (y or n)\n\nGive new file name.\n"))
        << out;
    EXPECT_EQ(load(dir / "coast.raw"), "first");
    EXPECT_EQ(load(dir / "other.raw"), "second");
    EXPECT_EQ(load(dir / "third.raw").rfind("   101\n", 0), 0u);
    EXPECT_TRUE(has("To process files type:\n\n     reorder third p\n\n")) << out;
}

TEST_F(skarvel_run, refusals)
{
    EXPECT_EQ(run("/d /a test", "key Enter\n"), 1) << out;  // no tablet on any port
    EXPECT_TRUE(has("\n  Digitizer Not Connected To Valid COM Port!")) << out;
    EXPECT_FALSE(fs::exists(dir / "skarvel.tmp"));

    EXPECT_EQ(run("/a nothing", ""), 1);
    EXPECT_TRUE(has("Could not open control file 'nothing.map'\n\n")) << out;

    EXPECT_EQ(run("/a test", "key Esc\n"), 0) << out;  // no line chosen: a silent end
    EXPECT_FALSE(has("Editing")) << out;

    std::ofstream(dir / "bad.map") << "m 10 40 -115 5\nbegin_color\nred = 1 2 3\nend_color\nbegin_vector\n"
                                      "G = 1 on\ncoast 1 0 blue\n";
    EXPECT_EQ(run("/a bad", ""), 1);
    EXPECT_TRUE(has("'coast' 1.000000 0.000000 'blue'\nBad color name in file 'bad.map'\n\n")) << out;
}

// The line text cut short at its start, in its middle and at its last byte
// (a disk full there): the old coast.raw stays byte for byte and no partial
// file is left; the run says what the work file keeps and what only memory
// holds, asks for another name, and 'x' gives the changes up with status 1.
// The next run keeps a work file that holds records aside, each time under
// a new name, before it starts the work files anew.
TEST_F(skarvel_run, line_text_cut_short)
{
    std::string old_text;
    for (int k = 0; k < 1000; ++k) old_text += "   old line text " + std::to_string(k) + "//\n";
    const std::string give_up = "key x\nkey y\nkey n\nkey y\ntype x\nkey Enter\n";  // keep, name, overwrite, x
    const std::string records =
        "The work file 'skarvel.tmp' holds the points of 1 segment(s) saved, cut or added, "
        "but not where they belong in the line.\n";
    struct {
        cut_at at;
        std::string edits;
        std::string kept;  // what the run says is kept
        const char* copy;  // where the next run keeps skarvel.tmp, if it does
    } rows[] = {
        {at_start, shift_keys, "Held only in memory: the shift.\n\n", nullptr},
        {in_middle, add_keys + shift_keys, records + "Held only in memory: the shift.\n\n", "kept1.tmp"},
        {at_last_byte, delete_keys + add_keys + shift_keys,
         records + "Held only in memory: 1 deletion(s) and the shift.\n\n", "kept2.tmp"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.at);
        save(dir / "coast.raw", old_text);
        ASSERT_EQ(run("/a test", choose_keys + r.edits + "key x\nkey y\nkey n\nkey y\nkey n\n"), 0) << out;
        const uintmax_t size = fs::file_size(dir / "coast.raw");
        save(dir / "coast.raw", old_text);
        fs::remove(dir / "skarvel.raw");

        EXPECT_EQ(run("/a test", choose_keys + r.edits + give_up, limit_for(r.at, size)), 1) << out;
        EXPECT_TRUE(load(dir / "coast.raw") == old_text);
        EXPECT_FALSE(exists("skarvel.raw"));
        EXPECT_EQ(hidden(), std::vector<std::string>{});
        const std::string said = std::string("Could not write 'coast.raw' in full: it is left as it was") +
                                 (r.at == at_last_byte ? ", and so is 'skarvel.raw'" : "") + ".\n\n" + r.kept +
                                 "Give another file name without extension, or x to give the changes up.\n\n" +
                                 "x\nQuiting -- changes will be lost.\n\n";  // the x echoed
        EXPECT_TRUE(has(said)) << said << "\n----\n" << out;
        EXPECT_EQ(has("The next run keeps 'skarvel.tmp' aside"), r.copy != nullptr) << out;
        EXPECT_FALSE(has("Do you want to process")) << out;

        const std::string work = load(dir / "skarvel.tmp");
        EXPECT_EQ(run("/a test", view_keys), 0) << out;
        if (r.copy) {
            EXPECT_TRUE(has(std::string("'skarvel.tmp' of an earlier run, whose changes no line text holds, is kept "
                                        "as '") +
                            r.copy + "'.\n\n"))
                << out;
            EXPECT_EQ(load(dir / r.copy), work);
        }
        if (!r.copy) { EXPECT_FALSE(has("is kept as")) << out; }
    }
    EXPECT_EQ(load(dir / "kept1.tmp").size(), load(dir / "kept2.tmp").size());
    EXPECT_FALSE(exists("kept1.out"));  // skarvel.out is never written
    EXPECT_FALSE(exists("kept3.tmp"));
}

// An output that cannot be made (its directory does not exist) is not the
// end: the line text goes to the next name given, and the run ends well.
TEST_F(skarvel_run, another_name_after_a_failed_write)
{
    EXPECT_EQ(run("/a test", choose_keys + add_keys +
                                 "key x\nkey y\nkey y\ntype nodir/coast\nkey Enter\ntype other\nkey Enter\nkey n\n"),
              0)
        << out;
    EXPECT_TRUE(
        has("Could not open 'nodir/coast.raw' to write.\n\nThe work file 'skarvel.tmp' holds the points of 1 "
            "segment(s) saved, cut or added, but not where they belong in the line.\n\nGive another file name "
            "without extension, or x to give the changes up.\n\n"))
        << out;
    EXPECT_TRUE(has("To process files type:\n\n     reorder other p\n\n")) << out;
    EXPECT_EQ(load(dir / "other.raw").rfind("   101\n", 0), 0u);
    EXPECT_FALSE(exists("skarvel.run"));
}

// The deleted segments' text cut short: the line text is written, the old
// skarvel.raw stays byte for byte, the run says so and ends with status 1.
TEST_F(skarvel_run, deleted_segments_cut_short)
{
    // One segment of 300 points about the centre of the view, deleted: the
    // line text is "\n\n" alone.
    seg big{505, {}};
    for (int k = 0; k < 300; ++k) big.points.push_back({40.0f + 0.001f * float(k), -115.0f + 0.002f * float(k)});
    write(dir / "coast", make({big}));
    const std::string old_deleted = "   1\n 1.0 2.0//\n";
    const std::string keys = choose_keys + delete_keys + "key x\nkey y\nkey n\nkey n\n";  // keep, name, no reorder
    ASSERT_EQ(run("/a test", keys), 0) << out;
    const uintmax_t size = fs::file_size(dir / "skarvel.raw");
    ASSERT_GT(size, 7000u);
    for (cut_at at : {at_start, in_middle, at_last_byte}) {
        SCOPED_TRACE(at);
        save(dir / "skarvel.raw", old_deleted);
        fs::remove(dir / "coast.raw");
        // The line text takes 2 bytes, so a cut at the start leaves it whole.
        EXPECT_EQ(run("/a test", keys, at == at_start ? 2 : limit_for(at, size)), 1) << out;
        EXPECT_EQ(load(dir / "coast.raw"), "\n\n");
        EXPECT_EQ(load(dir / "skarvel.raw"), old_deleted);
        EXPECT_EQ(hidden(), std::vector<std::string>{});
        EXPECT_TRUE(
            has("Could not write 'skarvel.raw' in full: it is left as it was.  Deleted lines will be lost.\n\n"
                "Do you want to process 'coast.raw' into binary files?  (y or n)\n\n"))
            << out;
    }
}

// A screen dump cut short in each of its files: no file of the dump is
// left, a stray image of its number stays as it was, the run goes on and
// ends with status 1.
TEST_F(skarvel_run, screen_dump_cut_short)
{
    const std::string keys = choose_keys + "key I\nkey Enter\nkey x\n";  // Enter after the dump's message
    ASSERT_EQ(run("/a test", keys), 0) << out;
    const std::string palette = load(dir / "kv.pal");
    const uintmax_t sizes[] = {palette.size(), fs::file_size(dir / "kv01.lbl"), fs::file_size(dir / "kv01.dat")};
    ASSERT_EQ(sizes[0], 256u * 16u);
    ASSERT_EQ(sizes[2], 640u * 480u);
    const char* const names[] = {"kv.pal", "kv01.lbl", "kv01.dat"};
    for (int file = 0; file < 3; ++file) {
        for (cut_at at : {at_start, in_middle, at_last_byte}) {
            SCOPED_TRACE(std::string(names[file]) + " " + std::to_string(at));
            for (const char* name : names) fs::remove(dir / name);
            // The colour table is written only when there is none.
            if (file > 0) save(dir / "kv.pal", palette);
            save(dir / "kv01.dat", "stray");
            EXPECT_EQ(run("/a test", keys, limit_for(at, sizes[file])), 1) << out;
            EXPECT_EQ(exists("kv.pal"), file > 0);
            EXPECT_FALSE(exists("kv01.lbl"));
            EXPECT_EQ(load(dir / "kv01.dat"), "stray");
            EXPECT_EQ(hidden(), std::vector<std::string>{});
            EXPECT_TRUE(has("Could not write 1 screen dump(s); the files of earlier dumps are as they were.\n\n"))
                << out;
        }
    }
}

// Killed while it writes the line text, then started again: the old
// coast.raw is whole, and the new run keeps the work file that held the
// added segment aside, saying where, before it starts the work files anew.
TEST_F(skarvel_run, killed_while_writing_the_line_text_then_started_again)
{
    const std::string old_text(5000, 'o');
    save(dir / "coast.raw", old_text);
    // The work file's record (38 bytes) fits under the limit, the text does not.
    const int status = run("/a test", choose_keys + add_keys + "key x\nkey y\nkey n\nkey y\nkey n\n", 100, true);
    EXPECT_EQ(signal, SIGXFSZ) << status << out;
    EXPECT_TRUE(load(dir / "coast.raw") == old_text);
    const std::string work = load(dir / "skarvel.tmp");
    EXPECT_EQ(work.size(), 38u);

    EXPECT_EQ(run("/a test", view_keys), 0) << out;
    EXPECT_TRUE(
        has("'skarvel.tmp' of an earlier run, whose changes no line text holds, is kept as 'kept1.tmp'.\n\n"))
        << out;
    EXPECT_EQ(load(dir / "kept1.tmp"), work);
    EXPECT_EQ(fs::file_size(dir / "skarvel.tmp"), 0u);
    EXPECT_TRUE(load(dir / "coast.raw") == old_text);
    // That run made no change: the one after it keeps nothing.
    EXPECT_EQ(run("/a test", view_keys), 0) << out;
    EXPECT_FALSE(has("is kept as")) << out;
}

}  // namespace
