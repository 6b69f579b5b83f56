// Helpers of the image display tests: a scratch tree whose directories are
// the DOS drives C: and D:, and whole-file writes and reads.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "pc/frontend.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_drive.h"

namespace imageview_test {

namespace fs = std::filesystem;

using test_support::read_file;
using test_support::write_file;

inline std::string read_stream(std::FILE* f)
{
    std::string s;
    int c;
    while ((c = std::fgetc(f)) != EOF) s.push_back(char(c));
    return s;
}

// Exit status of the program after a fatal message.
constexpr int fatal_status = 1;

// In a death test's child: what the console prints from here on goes to
// standard error, where the death test reads it.
inline void console_to_stderr()
{
    vpc::fe::transcript_capture(false);
    vpc::fe::transcript_flush();
    dup2(2, 1);
}

// The statement prints exactly `message` on the console and ends the
// program with the fatal status.
#define EXPECT_FATAL(statement, message)         \
    EXPECT_EXIT(                                 \
        {                                        \
            imageview_test::console_to_stderr(); \
            statement;                           \
        },                                       \
        ::testing::ExitedWithCode(imageview_test::fatal_status), ::testing::Eq(std::string(message)))

// C: and D: on fresh directories; the files left open are closed at the end.
inline test_support::drive_layout two_drives()
{
    test_support::drive_layout l;
    l.with_d = true;
    l.close_all = true;
    l.prefix = "imageview";
    return l;
}

struct dos_drives : test_support::scratch_drive {
    dos_drives() : test_support::scratch_drive(two_drives()) {}
};

}  // namespace imageview_test
