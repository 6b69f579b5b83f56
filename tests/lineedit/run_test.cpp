// The editor run's command line and line list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lineedit/run.h"
#include "screen/pickers.h"
#include "tests/lineedit/editor_fixture.h"

using editor_fixture::scratch;

namespace {

// Feeds argument lists to the command-line parser and line groups to the line list loader, then
// checks the globals that both fill. parse puts a program name in front of the options, points
// argv at its own copies of the strings and empties control_path, so a path left by an earlier
// case cannot pass for a new one. The list test fills the groups in ec by hand and alters them
// between loads, so its steps depend on their order.
struct run_setup : scratch {
    int16_t parse(std::vector<std::string> args)
    {
        args.insert(args.begin(), "skarvel");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        control_path[0] = 0;
        return parse_command_line(int(argv.size()), argv.data());
    }
};

}  // namespace

TEST_F(run_setup, command_line_options)
{
    struct {
        std::vector<std::string> args;
        int16_t named;
        const char* path;
        char display;
        int16_t tablet;
    } cases[] = {
        {{"/a", "coast"}, 1, "coast.map", 'X', 0},
        {{"/a", "coast.map"}, 1, "coast.map", 'X', 0},
        {{"/a", "coast.xyz", "/v"}, 1, "coast.map", 'V', 0},
        {{"/a", "..\\maps\\coast.a.b"}, 1, "..\\maps\\coast.map", 'X', 0},
        {{"/D", "/A", "coast", "/V"}, 0, "", 'X', 0},
        {{"/dx", "/v"}, 0, "", 'V', 1},
        {{"/a"}, 0, "", 'X', 0},
        {{"/a", std::string(120, 'n')}, -1, "", 'X', 0},
    };
    for (const auto& c : cases) {
        // 'X' and 0 stand for "not touched": a case that expects them shows that no option changed
        // the setting, as with /D and /V in capitals.
        display_mode = 'X';
        tablet_on = 0;
        EXPECT_EQ(parse(c.args), c.named) << c.args[0];
        if (c.named == 1) { EXPECT_STREQ(control_path, c.path); }
        EXPECT_EQ(display_mode, c.display) << c.args.back();
        EXPECT_EQ(tablet_on, c.tablet) << c.args[0];
    }
    EXPECT_EQ(cut_at_dot("new.txt"), "new");
    // The only dot lies before the last backslash, in a directory name, so nothing is cut.
    EXPECT_EQ(cut_at_dot("c:\\a.b\\new"), "c:\\a.b\\new");
}

TEST_F(run_setup, line_list_limits)
{
    ec.group_count = 2;
    ec.groups[0].count = 2;
    std::snprintf(ec.groups[0].entries[0].name, sizeof ec.groups[0].entries[0].name, "coast");
    std::snprintf(ec.groups[0].entries[1].name, sizeof ec.groups[0].entries[1].name, "isles");
    ec.groups[1].count = 1;
    std::snprintf(ec.groups[1].entries[0].name, sizeof ec.groups[1].entries[0].name, "rivers");
    EXPECT_EQ(load_line_names(), 3);
    // Rows run on across the groups: the first group's two names take rows 0 and 1, so the second
    // group starts at row 2.
    EXPECT_STREQ(list_lines[2], "rivers");
    EXPECT_STREQ(line_name(2), "rivers");

    // A name that does not fit a row of the list is refused, not cut.
    std::snprintf(ec.groups[1].entries[0].name, sizeof ec.groups[1].entries[0].name, "%s",
                  std::string(40, 'r').c_str());
    EXPECT_EQ(load_line_names(), -1);
    EXPECT_NE(console().find("is too long"), std::string::npos);

    // More names than the list holds.
    ec.group_count = 9;
    // 9 groups of 25 make 225 names, each short enough for a row, so only their number can cause
    // the refusal.
    for (int g = 0; g < 9; ++g) {
        ec.groups[g].count = 25;
        for (int e = 0; e < 25; ++e) std::snprintf(ec.groups[g].entries[e].name, 54, "l%d_%d", g, e);
    }
    EXPECT_EQ(load_line_names(), -1);
    EXPECT_NE(console().find("Too many line files"), std::string::npos);
}
