// Helpers of the image display tests: a scratch tree whose directories are
// the DOS drives C: and D:, and whole-file writes and reads.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/scratch.h"
#include "tests/support/scratch_drive.h"

namespace imageview_test {

namespace fs = std::filesystem;

using test_support::read_file;
using test_support::write_file;

inline std::string read_stream(std::FILE* f) {
    std::string s;
    int c;
    while ((c = std::fgetc(f)) != EOF) s.push_back(char(c));
    return s;
}

// C: and D: on fresh directories; the files left open are closed at the end.
inline test_support::drive_layout two_drives() {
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
