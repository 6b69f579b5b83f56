// Shared set-up of the interaction tests: scripted input (the headless script
// language, or the same script in the window), the text screen as strings,
// and fixture directories mapped to drive D:.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "pc/devices.h"
#include "pc/frontend.h"
#include "screen/chooser.h"
#include "screen/host_profile.h"
#include "tests/screen/host_profiles.h"
#include "screen/mouse.h"
#include "screen/pickers.h"
#include "screen/state.h"
#include "screen/textscreen.h"
#include "tests/support/scratch_drive.h"

namespace ui_test {

// Input from a script for the life of the object. In the window the window
// front end takes the script; when no display is reachable, ok() is false.
class scripted {
public:
    explicit scripted(const std::string& text, bool window = false)
    {
        std::vector<vpc::fe::script_step> steps;
        std::string err;
        parsed_ = vpc::fe::script_parse(text, steps, err);
        EXPECT_TRUE(parsed_) << err;
        vpc::dev::key_clear();
        if (window) {
            // The display libraries keep allocations of their own past the
            // window's close; they are not the program's leaks.
#if defined(__SANITIZE_ADDRESS__)
            __lsan_disable();
            lsan_off_ = true;
#endif
            std::string why;
            opened_ = vpc::fe::window_open(1, why);
            if (!opened_) {
                why_ = why;
                return;
            }
            vpc::fe::select(vpc::front_end::window, vpc::fe::input_source::script);
        } else {
            vpc::fe::select(vpc::front_end::headless, vpc::fe::input_source::script);
        }
        vpc::fe::script_load(std::move(steps));
    }
    ~scripted()
    {
        if (opened_) vpc::fe::window_close();
        vpc::fe::select(vpc::front_end::headless, vpc::fe::input_source::none);
        vpc::dev::key_clear();
#if defined(__SANITIZE_ADDRESS__)
        if (lsan_off_) __lsan_enable();
#endif
    }
    bool ok() const { return parsed_ && (why_.empty()); }
    const std::string& why() const { return why_; }
    bool used_up() const { return vpc::fe::script_used_up(); }

private:
    bool parsed_ = false;
    bool opened_ = false;
    bool lsan_off_ = false;
    std::string why_;
};

// Keys straight into the BIOS queue; when it runs dry a read gets Esc.
inline void keys(const std::vector<std::pair<uint8_t, uint8_t>>& k)
{
    vpc::fe::select(vpc::front_end::headless, vpc::fe::input_source::none);
    vpc::dev::key_clear();
    for (auto [a, s] : k) vpc::dev::key_push(a, s);
}

// Keys by script name ("Enter", "PgDn", "a"), one a word.
inline void keys(const std::string& names)
{
    std::vector<std::pair<uint8_t, uint8_t>> k;
    size_t i = 0;
    while (i < names.size()) {
        while (i < names.size() && names[i] == ' ') ++i;
        size_t j = i;
        while (j < names.size() && names[j] != ' ') ++j;
        if (j > i) {
            uint8_t a = 0, s = 0;
            const std::string n = names.substr(i, j - i);
            EXPECT_TRUE(vpc::fe::key_from_name(n, a, s)) << n;
            k.emplace_back(a, s);
        }
        i = j;
    }
    keys(k);
}

// The text screen.
inline char cell_char(int column, int row) { return char(vpc::peekb(0xB800, uint16_t((row * 80 + column) * 2))); }
inline int cell_attr(int column, int row) { return vpc::peekb(0xB800, uint16_t((row * 80 + column) * 2 + 1)); }
inline std::string text_row(int row, int from = 0, int to = 79)
{
    std::string s;
    for (int c = from; c <= to; ++c) s += cell_char(c, row);
    return s;
}

// The text cells of a `dump` step: chars[row][column], attrs[row][column].
struct text_dump {
    std::vector<std::string> chars;
    std::vector<std::vector<int>> attrs;
    std::string row(int r, int from = 0, int to = 79) const
    {
        return chars.at(size_t(r)).substr(size_t(from), size_t(to - from + 1));
    }
    int attr(int column, int row) const { return attrs.at(size_t(row)).at(size_t(column)); }
};

inline text_dump load_text_dump(const std::string& path)
{
    text_dump d;
    std::ifstream in(path);
    std::string word;
    while (in >> word && word != "text") {}
    int columns = 0, rows = 0;
    in >> columns >> rows;
    for (int r = 0; r < rows; ++r) {
        std::string line;
        std::vector<int> attrs;
        for (int c = 0; c < columns; ++c) {
            unsigned ch = 0, at = 0;
            in >> word;
            std::sscanf(word.c_str(), "%X:%X", &ch, &at);
            line += char(ch);
            attrs.push_back(int(at));
        }
        d.chars.push_back(line);
        d.attrs.push_back(attrs);
    }
    return d;
}

// A file name in the scratch directory of the test program's run (a run of
// its own under ctest), removed at the end.
inline std::string scratch(const std::string& name)
{
    static const test_support::scratch_dir dir("ui_scratch");
    return (dir / name).string();
}

// Text mode 3 on a colour VGA, blank, with the tarnu profile and no mouse.
inline void text_screen()
{
    vpc::dev::video_reset(vpc::dev::board::et4000);
    vpc::fe::mouse_power_on();
    reset_screen_state();
    set_host_profile(tarnu_profile);
}

// A directory of its own, mapped to drive D: (and C: to another, so that
// scratch files stay out of the build tree).
class fixture_dir {
public:
    std::filesystem::path d() const { return drive_.d; }
    std::filesystem::path c() const { return drive_.c; }

    // A file of `size` bytes (sparse beyond a few) dated in local time.
    void file(const std::string& name, long size, int year = 1991, int month = 3, int day = 7, int hour = 14,
              int minute = 22) const
    {
        const std::filesystem::path p = d() / name;
        {
            std::ofstream(p, std::ios::binary) << std::string(size_t(std::min(size, 16L)), 'x');
        }
        if (size > 16) std::filesystem::resize_file(p, uintmax_t(size));
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_isdst = -1;
        const std::time_t when = std::mktime(&t);
        utimbuf u{when, when};
        utime(p.c_str(), &u);
    }

private:
    static test_support::drive_layout layout()
    {
        test_support::drive_layout l;
        l.with_d = true;
        l.prefix = "ui_fixture";
        return l;
    }
    test_support::scratch_drive drive_{layout()};
};

}  // namespace ui_test
