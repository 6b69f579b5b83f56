// Scratch space for the tests: a fresh host directory removed at the end,
// and whole-file writes and reads.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_support {

namespace fs = std::filesystem;

// Directories made by this process and not yet removed, with the process
// that made them: a test that ends its process by exit (a death test run in
// a process of its own) removes them then; a forked child leaves its
// parent's alone.
struct held_dir {
    pid_t owner;
    fs::path path;
};

inline std::vector<held_dir>& held_dirs()
{
    static std::vector<held_dir> dirs;
    static const bool registered = [] {
        std::atexit([] {
            std::error_code ec;
            for (const held_dir& h : held_dirs())
                if (h.owner == getpid()) fs::remove_all(h.path, ec);
        });
        return true;
    }();
    (void)registered;
    return dirs;
}

// A fresh directory, removed with everything in it at the end unless keep is
// set (a failed test may keep its files to be looked at).
struct scratch_dir {
    fs::path path;
    bool keep = false;
    explicit scratch_dir(const std::string& prefix = "scratch")
    {
        std::string templ = (fs::temp_directory_path() / (prefix + "_XXXXXX")).string();
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        path = templ;
        held_dirs().push_back({getpid(), path});
    }
    ~scratch_dir()
    {
        std::error_code ec;
        if (!keep) fs::remove_all(path, ec);
        auto& held = held_dirs();
        held.erase(std::remove_if(held.begin(), held.end(), [this](const held_dir& h) { return h.path == path; }),
                   held.end());
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    fs::path operator/(const std::string& name) const { return path / name; }
};

// Writes the bytes, making the directories on the way.
inline void write_file(const fs::path& p, const std::string& bytes)
{
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

inline void write_file(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    write_file(p, std::string(bytes.begin(), bytes.end()));
}

// The whole file; empty when it cannot be read.
inline std::string read_file(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Names of the entries of a directory, sorted.
inline std::vector<std::string> dir_names(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace test_support
