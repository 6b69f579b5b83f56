// Exit statuses of every program: 0 for a run that did its job or that the
// user ended, 1 for a run that could not do what it was asked, with its
// message; skarvel without its tablet 1, halvorn after a key that names no
// projection 255.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

using namespace test_support;

namespace {

// The cases fill this by position, so the order of the fields matters; settings comes last with a
// default so that a case can leave it out.
struct status_case {
    const char* what;
    const char* program;
    // Pasted unquoted into a shell command, so the shell splits it at blanks: "/m menu.txt"
    // arrives as two arguments. A name with a blank or a shell character would need its own
    // quoting.
    std::string args;
    std::vector<std::pair<std::string, std::string>> files;  // written in the run's directory
    std::string script;                                      // keys of a screen program; answers of a console one
    int status;
    std::string message;        // printed by the run
    // The blank at the end is required, because the text is joined directly to the "timeout" that
    // follows it.
    std::string settings = {};  // further virtual-PC settings, "NAME=value "
};

// Runs the program headless in a fresh directory (drive C:), keys from the
// script for a screen program, standard input from it for a console one.
run_result run_case(const status_case& c)
{
    scratch_dir dir;
    for (const auto& [name, bytes] : c.files) write_file(dir / name, bytes);
    // Written even when the script is empty, since the command redirects standard input from it
    // and the shell would otherwise refuse to run the program.
    write_file(dir / "steps.txt", c.script);
    // A std::string makes the comparisons below compare text; two const char pointers would
    // compare addresses.
    const std::string program = c.program;
    const bool screen = program == TARNU_PATH || program == SKARVEL_PATH;
    // Inherited variables are cleared so that the result does not depend on the desktop or shell
    // the tests run from. A console program must not see VPC_SCRIPT, and a screen program gets no
    // display.
    const std::string env = screen
                                ? "env -u DISPLAY -u WAYLAND_DISPLAY VPC_SCRIPT=steps.txt VPC_MOUSE=off VPC_DRIVE_C=. "
                                : "env -u VPC_SCRIPT VPC_DISPLAY=terminal VPC_DRIVE_C=. ";
    // The cd comes first because steps.txt, out.txt and drive C: are all relative to the fresh
    // directory. A program that hangs is stopped after 60 seconds and timeout then exits with 124,
    // which matches no case. Standard error is joined to the output so that messages on either
    // stream are found.
    const std::string cmd = "cd '" + dir.path.string() + "' && " + env + c.settings + "timeout 60 '" + program + "' " +
                            c.args + " < steps.txt > out.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    run_result r;
    // std::system returns a wait status, not an exit code. Here -1 stands for a shell that could
    // not be started or did not exit normally; a real exit code lies within 0 to 255, so the two
    // cannot be confused.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.output = read_file(dir / "out.txt");
    return r;
}

// One row of the 256. A short table does not fail the run, so the case that converts still expects
// 0.
const std::string pal = "0 10 20 30\n";
// Describes a single pixel, which is why a one-byte f.img is enough. The cases that use it leave
// out or supply f.img and f.pal to choose the outcome.
const std::string lbl = "image_lines = 1\nline_samples = 1\nimage_pointer = f.img\npal_pointer = f.pal\n";

}  // namespace

TEST(exit_status, each_program_on_each_kind_of_end)
{
    // Many failures share status 1, so the message is what tells the intended one from another.
    // Where the message is empty, as for vostrel and the halvorn case with 255, the status alone
    // decides. That halvorn case also has an empty script, so its standard input ends at once. The
    // two tarnu cases on scene.lbl use the same files: /Y and the VPC_BOARD setting make the
    // difference between an unreadable image and an unusable board.
    const status_case cases[] = {
        // morvane
        {"morvane converts",
         MORVANE_PATH,
         "f",
         {{"f.lbl", lbl}, {"f.img", "\x01"}, {"f.pal", pal}},
         "",
         0,
         "Image Size = 1 rows x 1 columns"},
        {"morvane without a name", MORVANE_PATH, "", {}, "", 1, "morvane image02"},
        {"morvane without a description", MORVANE_PATH, "none", {}, "", 1, "Could not process 'none.lbl'"},
        {"morvane refuses a value",
         MORVANE_PATH,
         "f",
         {{"f.lbl", "set_pointer = 2\na.img\nb.img\n"}},
         "",
         1,
         "Invalid number of images in set."},
        {"morvane without its image",
         MORVANE_PATH,
         "f",
         {{"f.lbl", lbl}, {"f.pal", pal}},
         "",
         1,
         "Could not open Image -- 'f.img'"},
        // dremmit
        {"dremmit without a name", DREMMIT_PATH, "", {}, "", 1, "Usage: dremmit <name>"},
        {"dremmit without its screen image", DREMMIT_PATH, "pic", {}, "", 1, "could not open 'pic.xmp'"},
        {"dremmit refuses a short image",
         DREMMIT_PATH,
         "pic",
         {{"pic.xmp", "xyz"}},
         "",
         1,
         "'pic.xmp' is too short for a screen image: 3 bytes"},
        // quendle
        {"quendle without arguments", QUENDLE_PATH, "", {}, "", 1, "quendle [source name] [dest. name]"},
        {"quendle without its source", QUENDLE_PATH, "nope out", {}, "", 1, "Could not open 'nope.bin'"},
        // vostrel
        {"vostrel without arguments", VOSTREL_PATH, "", {}, "", 1, ""},
        {"vostrel without an input", VOSTREL_PATH, "a", {}, "", 1, ""},
        // halvorn
        {"halvorn without its digitizing file",
         HALVORN_PATH,
         "missing",
         {},
         "",
         1,
         "Could not open file 'missing.xyc'."},
        {"halvorn refuses a long name", HALVORN_PATH, std::string(120, 'a'), {}, "", 1, "longer than 99 characters"},
        {"halvorn after a key that names no projection",
         HALVORN_PATH,
         "survey",
         {{"survey.xyc", "*300\n"}},
         "",
         255,
         ""},
        // tarnu
        {"tarnu menu ended by Esc",
         TARNU_PATH,
         "/m menu.txt",
         {{"menu.txt", "The scenes\nnone.lbl Missing\n"}},
         "key Esc\n",
         0,
         ""},
        {"tarnu without its menu file",
         TARNU_PATH,
         "/m none.txt",
         {},
         "",
         1,
         "Could not open menu file 'none.txt' to read."},
        {"tarnu refuses an empty menu",
         TARNU_PATH,
         "/m title.txt",
         {{"title.txt", "Only a title\n"}},
         "",
         1,
         "No menu entries"},
        {"tarnu without its description", TARNU_PATH, "/O none.lbl", {}, "key a\n", 1, "Could not open 'none.lbl'."},
        {"tarnu /O of an image that cannot be read",
         TARNU_PATH,
         "/O scene.lbl",
         {{"scene.lbl", "image_lines = 2\nline_samples = 2\nimage_pointer = 'none.img'\n"}},
         "",
         1,
         "Image 'none.img': the image file cannot be read"},
        {"tarnu without a usable video board",
         TARNU_PATH,
         "/Y /O scene.lbl",
         {{"scene.lbl", "image_lines = 2\nline_samples = 2\nimage_pointer = 'none.img'\n"}},
         "",
         1,
         "Could not boot video board",
         "VPC_BOARD=vga "},
        // skarvel
        {"skarvel without its control file",
         SKARVEL_PATH,
         "/a nothing",
         {},
         "",
         1,
         "Could not open control file 'nothing.map'"},
        {"skarvel refuses a control file",
         SKARVEL_PATH,
         "/a bad",
         {{"bad.map", "m 10 40 -115 5\n"}},
         "",
         1,
         "Could not find 'begin_color in file 'bad.map'"},
        {"skarvel without its tablet",
         SKARVEL_PATH,
         "/d /a test",
         {},
         "key Enter\n",
         1,
         "Digitizer Not Connected To Valid COM Port!"},
    };
    for (const status_case& c : cases) {
        const run_result r = run_case(c);
        // All cases share one test, so the label and the full output are added to tell which one
        // failed; EXPECT lets the remaining cases run.
        EXPECT_EQ(r.status, c.status) << c.what << ":\n" << r.output;
        // Finding an empty string succeeds at position 0, so a case without a message passes this
        // check whatever was printed.
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << ":\n" << r.output;
    }
}
