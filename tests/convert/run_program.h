// Helpers of the converter tests: a scratch directory per test, whole-file
// reads and writes, and a run of a built program with a time limit.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

namespace convert_test {

namespace fs = std::filesystem;

struct scratch_dir : test_support::scratch_dir {
    scratch_dir() : test_support::scratch_dir("convert") {}
};

using test_support::dir_names;
using test_support::read_file;
using test_support::run_result;
using test_support::write_file;

// Runs program with args in dir, standard input empty, as a terminal-front-end
// program. Killed after timeout_ms.
inline run_result run_program(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
                              int timeout_ms = 20000)
{
    test_support::run_options o;
    o.dir = dir;
    o.env = {"VPC_DISPLAY=terminal", "VPC_SCRIPT"};
    o.timeout_ms = timeout_ms;
    return test_support::run_program(program, args, o);
}

}  // namespace convert_test
