// Scratch space for the tests: a fresh host directory removed at the end,
// and whole-file writes and reads.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_support {

namespace fs = std::filesystem;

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
    }
    ~scratch_dir()
    {
        std::error_code ec;
        if (!keep) fs::remove_all(path, ec);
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
