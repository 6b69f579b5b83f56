#include <gtest/gtest.h>

#include <cstdio>

#include "pc/frontend.h"
#include "tests/pc/tools/run_probe.h"
#include "tests/support/scratch.h"

using namespace vpc;

namespace {

struct script : ::testing::Test {
    void SetUp() override
    {
        fe::select(front_end::headless, fe::input_source::script);
        dev::key_clear();
        fe::console_reset();
        fe::mouse_power_on();
        fe::transcript_capture(true);
    }
    void TearDown() override
    {
        fe::transcript_capture(false);
        fe::script_load({});
        fe::select(front_end::headless, fe::input_source::none);
    }
    static void load(const std::string& text)
    {
        std::vector<fe::script_step> steps;
        std::string err;
        ASSERT_TRUE(fe::script_parse(text, steps, err)) << err;
        fe::script_load(std::move(steps));
    }
};

regs mouse(uint16_t fn, uint16_t bx = 0)
{
    regs r;
    r.ax = fn;
    r.bx = bx;
    int86(0x33, r);
    return r;
}

// Writes a script into the scratch directory; its path.
std::string write_script(const test_support::scratch_dir& dir, const std::string& name, const std::string& text)
{
    const std::string path = (dir / name).string();
    test_support::write_file(path, text);
    return path;
}

}  // namespace

TEST(script_parse, errors_name_the_line)
{
    struct row {
        const char* text;
        const char* err;
    };
    const row rows[] = {
        {"bogus 1\n", "line 1: unknown step 'bogus'"},
        {"# note\n\nkey Nope\n", "line 3: unknown key 'Nope'"},
        {"key a\r\nmouse 1\r\n", "line 2: usage: mouse X Y"},
        {"mouse 1 y\n", "line 1: 'mouse' needs two whole numbers"},
        {"press middle\n", "line 1: button 'middle' is not left or right"},
        {"type\n", "line 1: 'type' needs a text"},
        {"shot\n", "line 1: usage: shot FILE.png"},
        {"key a b\n", "line 1: usage: key NAME [ahead]"},
    };
    for (const row& r : rows) {
        std::vector<fe::script_step> steps;
        std::string err;
        EXPECT_FALSE(fe::script_parse(r.text, steps, err)) << r.text;
        EXPECT_EQ(err, r.err);
    }
    std::vector<fe::script_step> steps;
    std::string err;
    ASSERT_TRUE(
        fe::script_parse("  # comment\nKEY Esc ahead # trailing\ntype a #b\nclick right\nkey #\n\x1a", steps, err))
        << err;
    ASSERT_EQ(steps.size(), 8u);
    EXPECT_TRUE(steps[0].ahead);
    EXPECT_EQ(steps[0].ascii, 27);
    EXPECT_EQ(steps[3].ascii, '#');  // type keeps the whole text
    EXPECT_EQ(steps[5].kind, fe::script_step::press);
    EXPECT_EQ(steps[6].kind, fe::script_step::release);
    EXPECT_EQ(steps[7].ascii, '#');
}

// A drawing loop that tests for a key takes no step; a read does. A loop
// that only polls is waiting, and gets the next step.
TEST_F(script, steps_only_at_input_waits)
{
    load("key a\nkey b\n");
    for (int i = 0; i < 50000; ++i) {
        pokeb(0xB800, uint16_t((i * 2) % 4000), uint8_t(i));
        ASSERT_FALSE(kbhit());
    }
    EXPECT_EQ(getch(), 'a');
    bool hit = false;
    for (int i = 0; i < 20000 && !hit; ++i) hit = kbhit();
    EXPECT_TRUE(hit);
    EXPECT_EQ(getch(), 'b');
    EXPECT_TRUE(fe::script_used_up());
}

// A key typed ahead goes into the queue with the step before it, so that a
// drawing loop sees it; the step after it waits for the next read.
TEST_F(script, typed_ahead)
{
    load("key Esc ahead\nkey x\nkey Enter ahead\nkey y\n");
    EXPECT_TRUE(kbhit());  // a leading step typed ahead is there from the start
    EXPECT_EQ(getch(), 27);
    EXPECT_EQ(getch(), 'x');
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 13);
    EXPECT_FALSE(kbhit());
    EXPECT_EQ(getch(), 'y');
}

// A pointer poll with no key waiting takes one input step; a click is a
// press and a release at two polls; shots and dumps are not input.
TEST_F(script, pointer_polls)
{
    const test_support::scratch_dir dir("script");
    const std::string dump = (dir / "script_dump.txt").string();
    load("mouse 100 50\nclick left\ndump " + dump + "\nkey Up\n");
    mouse(0);
    regs r = mouse(3);
    EXPECT_EQ(r.bx, 0);
    EXPECT_EQ(r.cx, 100);
    EXPECT_EQ(r.dx, 50);
    EXPECT_EQ(mouse(3).bx, 1);
    EXPECT_EQ(mouse(3).bx, 0);
    r = mouse(5, 0);  // takes the dump and the key
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 100);
    EXPECT_TRUE(dev::key_pending());
    EXPECT_EQ(mouse(6, 0).bx, 1);  // a key is waiting: no step
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 0x48);
    std::FILE* f = std::fopen(dump.c_str(), "r");
    EXPECT_NE(f, nullptr);
    if (f) std::fclose(f);
}

// A script that runs out while the program waits ends the run with a
// message and status 3; a bad script is refused before the program runs.
TEST(script_run, used_up_and_refused)
{
    if (probe::path().empty()) GTEST_SKIP() << "vpc_probe is not built";
    const test_support::scratch_dir dir("script");
    const std::string s1 = write_script(dir, "script_a.txt", "key a\nmouse 5 5\n");
    struct row {
        std::vector<std::string> args;
        int status;
        const char* out;
        const char* err;
    };
    const row rows[] = {
        {{"graphics", "k", "k"}, 3, "k:97\n", "script ended (after line 2) while the program waits for input"},
        {{"graphics", "k", "m", "m"}, 3, "k:97\nm:0,5,5\n", "script ended"},
        {{"graphics", "k", "h"}, 3, "k:97\n", "script ended"},
        {{"graphics", "k", "d", "x"}, 7, "k:97\nd:done\n", ""},
    };
    for (const row& r : rows) {
        const probe::result res = probe::run(r.args, {"VPC_SCRIPT=" + s1}, "", 60);
        EXPECT_FALSE(res.timed_out);
        EXPECT_EQ(res.status, r.status) << res.err;
        EXPECT_EQ(res.out, r.out);
        EXPECT_NE(res.err.find(r.err), std::string::npos) << res.err;
    }
    const std::string bad = write_script(dir, "script_b.txt", "key a\n\nwiggle 3\n");
    const probe::result res = probe::run({"graphics", "k"}, {"VPC_SCRIPT=" + bad}, "");
    EXPECT_EQ(res.status, 2);
    EXPECT_EQ(res.out, "");
    EXPECT_NE(res.err.find("line 3: unknown step 'wiggle'"), std::string::npos) << res.err;
}
