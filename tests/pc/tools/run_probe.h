// Runs tests/pc/tools/vpc_probe as a subprocess with settings, standard
// input and a timeout, for the front-end tests.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace probe {

struct result {
    int status = -1;  // exit status; -1 when killed (timeout or signal)
    bool timed_out = false;
    std::string out, err;
};

// vpc_probe beside the test program.
inline std::string path() { return test_support::program_beside_test("vpc_probe"); }

// env: "NAME=VALUE" to set, "NAME" to remove. Every VPC_* variable and
// DISPLAY are removed first unless env sets them. exe: another copy of the
// probe to run.
inline result run(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& input,
                  int timeout_s = 30, const std::string& exe = path())
{
    if (exe.empty()) return {};
    test_support::run_options o;
    o.input = input;
    o.env = env;
    o.clear_vpc = true;
    o.separate_err = true;
    o.timeout_ms = timeout_s * 1000;
    const test_support::run_result r = test_support::run_program(exe, args, o);
    return {r.status, r.timed_out, r.output, r.err};
}

}  // namespace probe
