// PATH set to one directory for the life of an object, so that a program
// started by name is not found.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace test_support {

// PATH holds only dir (made when missing) until the end of the object.
class path_only {
public:
    explicit path_only(const std::filesystem::path& dir)
    {
        if (const char* p = std::getenv("PATH")) saved_ = p;
        std::filesystem::create_directories(dir);
        setenv("PATH", dir.c_str(), 1);
    }
    ~path_only()
    {
        if (saved_)
            setenv("PATH", saved_->c_str(), 1);
        else
            unsetenv("PATH");
    }
    path_only(const path_only&) = delete;
    path_only& operator=(const path_only&) = delete;

private:
    std::optional<std::string> saved_;
};

}  // namespace test_support
