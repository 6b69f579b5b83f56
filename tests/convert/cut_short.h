// Runs of a converter whose output is cut short: by a disk that is full at
// the output's first, middle or last byte, and by a kill part way through,
// over an old output and over none.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

namespace test_support {

// What a converter says is left of an output it could not write.
inline std::string kept(const std::string& name, bool old)
{
    return old ? "The old '" + name + "' is kept as it was." : "No '" + name + "' is written.";
}

struct cut_short_run {
    std::string program;
    std::vector<std::string> args;
    std::string cut;                   // the output whose bytes the full disk cuts
    std::vector<std::string> outputs;  // every output of the run (cut among them)
    // The message of a run cut short, given whether old outputs were there.
    std::function<std::string(bool old)> message;
};

inline run_result run_limited(const cut_short_run& c, const fs::path& dir, long long limit, bool die)
{
    run_options o = terminal_options(dir);
    o.file_size_limit = limit;
    o.die_at_limit = die;
    return run_program(c.program, c.args, o);
}

// dir holds the run's inputs and nothing else. The run is made once whole;
// then, cut short, it must leave every old output byte for byte (or none
// where there was none) and nothing beside them, say so, and end with
// status 1. Killed part way, it leaves the old outputs whole, and the next
// run writes what the whole one wrote.
inline void expect_cut_short_keeps_old_outputs(const cut_short_run& c, const fs::path& dir)
{
    const std::vector<std::string> inputs = dir_names(dir);
    run_result r = run_limited(c, dir, -1, false);
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::string> whole;
    for (const std::string& o : c.outputs) whole.push_back(read_file(dir / o));
    const long long size = (long long)read_file(dir / c.cut).size();
    ASSERT_GT(size, 2);
    auto old_bytes = [](const std::string& name) { return "old " + name + " \x01\x1a\n"; };
    auto set_old = [&](bool old) {
        for (const std::string& o : c.outputs) {
            fs::remove(dir / o);
            if (old) write_file(dir / o, old_bytes(o));
        }
    };
    auto expect_old = [&](bool old) {
        for (const std::string& o : c.outputs) {
            if (old)
                EXPECT_EQ(read_file(dir / o), old_bytes(o)) << o;
            else
                EXPECT_FALSE(fs::exists(dir / o)) << o;
        }
        std::vector<std::string> names = inputs;
        if (old) names.insert(names.end(), c.outputs.begin(), c.outputs.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(dir_names(dir), names);
    };

    for (long long limit : {0LL, size / 2, size - 1}) {
        for (bool old : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.cut << " cut at " << limit << " of " << size
                                            << (old ? ", old outputs" : ", no old outputs"));
            set_old(old);
            r = run_limited(c, dir, limit, false);
            EXPECT_EQ(r.status, 1) << r.output;
            EXPECT_NE(r.output.find(c.message(old)), std::string::npos) << r.output;
            expect_old(old);
        }
    }

    SCOPED_TRACE(c.cut + " killed part way");
    set_old(true);
    r = run_limited(c, dir, size / 2, true);
    EXPECT_EQ(r.signal, SIGXFSZ) << r.output;
    for (const std::string& o : c.outputs) EXPECT_EQ(read_file(dir / o), old_bytes(o)) << o;
    r = run_limited(c, dir, -1, false);
    EXPECT_EQ(r.status, 0) << r.output;
    for (size_t i = 0; i < c.outputs.size(); ++i) EXPECT_EQ(read_file(dir / c.outputs[i]), whole[i]) << c.outputs[i];
}

}  // namespace test_support
