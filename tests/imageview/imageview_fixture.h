// Helpers of the image display tests: a scratch tree whose directories are
// the DOS drives C: and D:, and whole-file writes and reads.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "pc/devices.h"
#include "pc/frontend.h"
#include "pc/vpc.h"

namespace imageview_test {

namespace fs = std::filesystem;

inline void write_file(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

inline std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string read_stream(std::FILE* f) {
    std::string s;
    int c;
    while ((c = std::fgetc(f)) != EOF) s.push_back(char(c));
    return s;
}

// Exit status of the program after a fatal message.
constexpr int fatal_status = 0;

// In a death test's child: what the console prints from here on goes to
// standard error, where the death test reads it.
inline void console_to_stderr() {
    vpc::fe::transcript_capture(false);
    vpc::fe::transcript_flush();
    dup2(2, 1);
}

// The statement prints exactly `message` on the console and ends the
// program with the fatal status.
#define EXPECT_FATAL(statement, message)                                                  \
    EXPECT_EXIT(                                                                          \
        {                                                                                 \
            imageview_test::console_to_stderr();                                          \
            statement;                                                                    \
        },                                                                                \
        ::testing::ExitedWithCode(imageview_test::fatal_status), ::testing::Eq(std::string(message)))

// C: and D: on fresh directories; back to the start directory at the end.
struct dos_drives {
    fs::path root, c, d;
    dos_drives() {
        std::string templ = (fs::temp_directory_path() / "imageview_XXXXXX").string();
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        root = templ;
        c = root / "c";
        d = root / "d";
        fs::create_directories(c);
        fs::create_directories(d);
        setenv("VPC_DRIVE_C", c.c_str(), 1);
        setenv("VPC_DRIVE_D", d.c_str(), 1);
        unsetenv("VPC_DRIVE_E");
        vpc::dev::dos_reset_from_settings();
    }
    ~dos_drives() {
        vpc::dos_close_all();
        unsetenv("VPC_DRIVE_C");
        unsetenv("VPC_DRIVE_D");
        vpc::dev::dos_reset_from_settings();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    dos_drives(const dos_drives&) = delete;
    dos_drives& operator=(const dos_drives&) = delete;
};

}  // namespace imageview_test
