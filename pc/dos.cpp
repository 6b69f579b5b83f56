// DOS services on the host: drive letters mapped onto host directories, DOS
// names looked up without regard to case, the per-drive current directory,
// find first and next with DOS wildcards, DOS date and time words, the time
// of day and program replacement along the host PATH.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "pc/devices.h"
#include "pc/dos_match.h"
#include "pc/frontend.h"

namespace vpc {

namespace {

constexpr int drive_count = 26;
constexpr int drive_c = 2;

struct drive_state {
    std::string root;              // host directory; empty: no disk
    std::vector<std::string> cwd;  // current directory below the root, in host case
};

struct dos_state {
    bool ready = false;
    std::array<drive_state, drive_count> drives;
    int current = drive_c;
    std::vector<std::FILE*> open_files;
};

dos_state dos;

void ensure_ready()
{
    if (!dos.ready) dev::dos_reset_from_settings();
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool equal_nocase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

bool is_sep(char c) { return c == '\\' || c == '/'; }

// A DOS name ends at its first NUL, as the C string it stands for.
std::string_view c_string(std::string_view s)
{
    const size_t nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

std::string join(const std::string& dir, std::string_view name)
{
    std::string r = dir;
    if (r.empty() || r.back() != '/') r += '/';
    r += name;
    return r;
}

bool is_directory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of `dir` whose name equals `name` without regard to case: the
// exact spelling when it exists, else the first such entry in byte order.
bool lookup(const std::string& dir, const std::string& name, std::string& found)
{
    struct stat st;
    if (::lstat(join(dir, name).c_str(), &st) == 0) {
        found = name;
        return true;
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    bool any = false;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        if (equal_nocase(n, name) && (!any || n < std::string_view(found))) {
            found = std::string(n);
            any = true;
        }
    }
    ::closedir(d);
    return any;
}

// A DOS name resolved onto the host.
struct resolved {
    bool ok = false;
    int drive = -1;                  // -1: an absolute host path
    std::vector<std::string> parts;  // components below the drive's root, host case
    std::string host;
};

// Drives, '\' and '/', "." and ".." (never above a root) and lookup of every
// existing component without regard to case; a missing last component keeps
// the case given. A name beginning with '/' is an absolute host path.
resolved resolve(std::string_view name)
{
    ensure_ready();
    resolved r;
    name = c_string(name);
    if (name.empty()) return r;

    std::string base;
    std::vector<std::string> parts;
    size_t pos = 0;
    if (name[0] == '/') {
        base = "/";
    } else {
        int drive = dos.current;
        if (name.size() >= 2 && name[1] == ':') {
            const char letter = upper(name[0]);
            if (letter < 'A' || letter > 'Z') return r;
            drive = letter - 'A';
            pos = 2;
        }
        if (dos.drives[drive].root.empty()) return r;
        r.drive = drive;
        base = dos.drives[drive].root;
        if (pos >= name.size() || !is_sep(name[pos])) parts = dos.drives[drive].cwd;
    }

    while (pos < name.size()) {
        size_t end = pos;
        while (end < name.size() && !is_sep(name[end])) ++end;
        const std::string_view part = name.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.emplace_back(part);
    }

    std::string path = base;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        std::string actual;
        if (!lookup(path, parts[i], actual)) {
            if (!last) return r;
            actual = parts[i];
        }
        path = join(path, actual);
        if (!last && !is_directory(path)) return r;
        parts[i] = actual;
    }
    r.ok = true;
    r.parts = std::move(parts);
    r.host = std::move(path);
    return r;
}

// A mapped drive's host directory: absolute, normalised, no trailing '/'.
std::string host_directory(const char* value)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(value, ec);
    if (ec) return {};
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

uint32_t clamp_size(off_t size)
{
    if (size < 0) return 0;
    if (uint64_t(size) > UINT32_MAX) return UINT32_MAX;
    return uint32_t(size);
}

bool local_time(std::time_t t, std::tm& out) { return ::localtime_r(&t, &out) != nullptr; }

bool ends_with_nocase(std::string_view s, std::string_view tail)
{
    return s.size() > tail.size() && equal_nocase(s.substr(s.size() - tail.size()), tail);
}

bool is_executable_file(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// One field of a DOS wildcard match: '*' matches the rest of the field, '?'
// one character or the blank padding beyond the name.
bool field_match(std::string_view pat, std::string_view name)
{
    size_t i = 0;
    for (; i < pat.size(); ++i) {
        const char p = pat[i];
        if (p == '*') return true;
        if (i >= name.size()) {
            if (p != '?') return false;
            continue;
        }
        if (p != '?' && upper(p) != upper(name[i])) return false;
    }
    return i >= name.size();
}

void split_at_last_dot(std::string_view s, std::string_view& base, std::string_view& ext)
{
    const size_t dot = s.rfind('.');
    if (dot == std::string_view::npos) {
        base = s;
        ext = {};
    } else {
        base = s.substr(0, dot);
        ext = s.substr(dot + 1);
    }
}

}  // namespace

namespace dev {

bool dos_wild_match(std::string_view pattern, std::string_view name)
{
    if (pattern.empty() || name.empty()) return false;
    std::string_view pb, pe, nb, ne;
    split_at_last_dot(pattern, pb, pe);
    split_at_last_dot(name, nb, ne);
    return field_match(pb, nb) && field_match(pe, ne);
}

void dos_reset_from_settings()
{
    dos.ready = true;
    dos.current = drive_c;
    for (auto& d : dos.drives) d = drive_state{};

    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd)) dos.drives[drive_c].root = cwd;

    for (int d = drive_c; d < drive_count; ++d) {
        const std::string var = std::string("VPC_DRIVE_") + char('A' + d);
        const char* value = std::getenv(var.c_str());
        if (!value || !*value) continue;
        std::string dir = host_directory(value);
        if (dir.empty() || !is_directory(dir)) {
            std::fprintf(stderr, "vpc: %s: '%s' is not a directory; drive %c: has no disk\n", var.c_str(), value,
                         char('A' + d));
            dir.clear();
        }
        dos.drives[d].root = dir;
    }
}

}  // namespace dev

std::string dos_host_path(std::string_view dos_name, bool for_create)
{
    // Lookup is the same either way: an existing file is found whatever the
    // case asked for (so a "create" overwrites it, as DOS does), and a new
    // last component keeps the case given.
    (void)for_create;
    resolved r = resolve(dos_name);
    return r.ok ? r.host : std::string();
}

std::FILE* dos_fopen(std::string_view dos_name, const char* mode)
{
    if (!mode) return nullptr;
    const resolved r = resolve(dos_name);
    if (!r.ok) {
        errno = ENOENT;
        return nullptr;
    }
    if (is_directory(r.host)) {
        errno = EISDIR;
        return nullptr;
    }
    // DOS text mode ('t') is the host's only mode; the readers handle CR LF.
    std::string m;
    for (const char* p = mode; *p; ++p)
        if (*p != 't') m += *p;
    std::FILE* f = std::fopen(r.host.c_str(), m.c_str());
    if (f) dos.open_files.push_back(f);
    return f;
}

int dos_fclose(std::FILE* f)
{
    // Only a file this layer holds is closed: closing a stranger's stream,
    // or one twice, would be undefined.
    auto it = std::find(dos.open_files.begin(), dos.open_files.end(), f);
    if (!f || it == dos.open_files.end()) return EOF;
    dos.open_files.erase(it);
    return std::fclose(f);
}

bool dos_file::close()
{
    if (!f_) return true;
    const bool ok = std::ferror(f_) == 0;
    const bool closed = dos_fclose(f_) == 0;
    f_ = nullptr;
    return ok && closed;
}

namespace {

// Host paths of the partial files of replacements being written, in fixed
// slots so that a signal handler can read them while nothing is allocated.
constexpr int partial_slots = 32;
char partial_paths[partial_slots][PATH_MAX];
volatile sig_atomic_t partial_used[partial_slots];

void drop_partials_on_signal(int sig)
{
    dev::dos_drop_partials();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// The first replacement sets up the removal at exit and on the signals that
// end a run (where the program has no handler of its own).
void watch_partials()
{
    static bool watching = false;
    if (watching) return;
    watching = true;
    std::atexit(dev::dos_drop_partials);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) std::signal(sig, drop_partials_on_signal);
    }
}

void hold_partial(const std::string& path)
{
    watch_partials();
    for (int i = 0; i < partial_slots; ++i) {
        if (partial_used[i]) continue;
        std::snprintf(partial_paths[i], PATH_MAX, "%s", path.c_str());
        partial_used[i] = 1;
        return;
    }
    // More at once than the slots hold: that one is removed by its holder only.
}

void let_go_partial(const std::string& path)
{
    for (int i = 0; i < partial_slots; ++i)
        if (partial_used[i] && path == partial_paths[i]) partial_used[i] = 0;
}

}  // namespace

void dev::dos_drop_partials()
{
    for (int i = 0; i < partial_slots; ++i) {
        if (!partial_used[i]) continue;
        ::unlink(partial_paths[i]);
        partial_used[i] = 0;
    }
}

dos_replace::dos_replace(std::string_view dos_name, const char* mode)
{
    if (!mode || mode[0] != 'w') return;
    const resolved r = resolve(dos_name);
    if (!r.ok) {
        errno = ENOENT;
        return;
    }
    // Through a link, the file it names is replaced, not the link.
    std::string target = r.host;
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char real[PATH_MAX];
        if (!::realpath(target.c_str(), real)) return;
        target = real;
    }
    if (is_directory(target)) {
        errno = EISDIR;
        return;
    }
    // A file that could not be written over in place is not replaced either.
    if (::lstat(target.c_str(), &st) == 0 && ::access(target.c_str(), W_OK) != 0) return;
    std::string m;
    for (const char* p = mode; *p; ++p)
        if (*p != 't') m += *p;
    // A device or a pipe is no file to put another in place of: it is
    // written where it is, and commit() reports how the writes went.
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        f_ = std::fopen(target.c_str(), m.c_str());
        return;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_bits_ = int(::stat(target.c_str(), &st) == 0 ? st.st_mode & 07777 : 0666 & ~mask);

    const size_t slash = target.rfind('/');
    std::string partial = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".new-XXXXXX";
    const int fd = ::mkstemp(partial.data());
    if (fd < 0) return;
    f_ = ::fdopen(fd, m.c_str());
    if (!f_) {
        ::close(fd);
        ::unlink(partial.c_str());
        return;
    }
    partial_ = std::move(partial);
    target_ = std::move(target);
    hold_partial(partial_);
}

dos_replace& dos_replace::operator=(dos_replace&& o) noexcept
{
    if (this != &o) {
        abandon();
        f_ = o.f_;
        partial_ = std::move(o.partial_);
        target_ = std::move(o.target_);
        mode_bits_ = o.mode_bits_;
        o.f_ = nullptr;
        o.partial_.clear();
        o.target_.clear();
    }
    return *this;
}

bool dos_replace::commit()
{
    if (!f_) return false;
    if (partial_.empty()) {  // written in place
        const bool ok = std::fflush(f_) == 0 && std::ferror(f_) == 0;
        const bool closed = std::fclose(f_) == 0;
        f_ = nullptr;
        return ok && closed;
    }
    const int fd = fileno(f_);
    bool ok = std::fflush(f_) == 0 && std::ferror(f_) == 0;
    ok = ok && ::fchmod(fd, mode_t(mode_bits_)) == 0 && ::fsync(fd) == 0;
    ok = std::fclose(f_) == 0 && ok;
    f_ = nullptr;
    ok = ok && std::rename(partial_.c_str(), target_.c_str()) == 0;
    if (!ok) ::unlink(partial_.c_str());
    let_go_partial(partial_);
    partial_.clear();
    target_.clear();
    return ok;
}

void dos_replace::abandon()
{
    if (!f_) return;
    std::fclose(f_);
    f_ = nullptr;
    if (partial_.empty()) return;  // written in place
    ::unlink(partial_.c_str());
    let_go_partial(partial_);
    partial_.clear();
    target_.clear();
}

void dos_close_all()
{
    std::vector<std::FILE*> files;
    files.swap(dos.open_files);
    for (std::FILE* f : files) std::fclose(f);
}

bool dos_keep_aside(const std::vector<std::string>& names, std::vector<std::string>& now)
{
    auto exists = [](const std::string& name) {
        const resolved r = resolve(name);
        struct stat st;
        return r.ok && ::lstat(r.host.c_str(), &st) == 0;
    };
    auto holds_something = [](const std::string& name) {
        const resolved r = resolve(name);
        struct stat st;
        return r.ok && ::stat(r.host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    };
    auto extension = [](const std::string& name) {
        const size_t dot = name.rfind('.');
        return dot == std::string::npos ? std::string() : name.substr(dot);
    };
    std::string base;
    for (int n = 1; n <= 9999 && base.empty(); ++n) {
        base = "kept" + std::to_string(n);
        for (const std::string& name : names)
            if (exists(base + extension(name))) base.clear();
    }
    now.clear();
    bool all = true;
    for (const std::string& name : names) {
        if (!holds_something(name)) {
            now.emplace_back();
            continue;
        }
        const std::string kept = base + extension(name);
        const bool moved = !base.empty() && dos_rename(name, kept) == 0;
        now.push_back(moved ? kept : name);
        all = all && moved;
    }
    return all;
}

int dos_remove(std::string_view dos_name)
{
    const resolved r = resolve(dos_name);
    if (!r.ok) return -1;
    struct stat st;
    if (::lstat(r.host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return ::unlink(r.host.c_str()) == 0 ? 0 : -1;
}

int dos_rename(std::string_view from, std::string_view to)
{
    const resolved a = resolve(from);
    const resolved b = resolve(to);
    if (!a.ok || !b.ok) return -1;
    struct stat sa, sb;
    if (::lstat(a.host.c_str(), &sa) != 0) return -1;
    // As on DOS, an existing target is never replaced.
    if (::lstat(b.host.c_str(), &sb) == 0) {
        return (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && a.host == b.host) ? 0 : -1;
    }
    return std::rename(a.host.c_str(), b.host.c_str()) == 0 ? 0 : -1;
}

namespace {

dos_stamp stamp_from(const struct stat& st)
{
    return {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

bool dos_stamp_of(std::FILE* f, dos_stamp& out)
{
    struct stat st;
    if (!f || fileno(f) < 0 || ::fstat(fileno(f), &st) != 0) return false;
    out = stamp_from(st);
    return true;
}

bool dos_stamp_of(std::string_view dos_name, dos_stamp& out)
{
    const resolved r = resolve(dos_name);
    struct stat st;
    if (!r.ok || ::stat(r.host.c_str(), &st) != 0) return false;
    out = stamp_from(st);
    return true;
}

bool dos_read_at(std::FILE* f, int64_t offset, void* buf, size_t n)
{
    if (!f) return false;
    const int fd = fileno(f);
    if (fd < 0) return std::fseek(f, long(offset), SEEK_SET) == 0 && std::fread(buf, 1, n, f) == n;
    auto* to = static_cast<uint8_t*>(buf);
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, to + got, n - got, off_t(offset + int64_t(got)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

bool dos_findfirst(std::string_view pattern, dos_find& f)
{
    f = dos_find{};
    pattern = c_string(pattern);
    size_t cut = 0;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (is_sep(pattern[i])) cut = i + 1;
    if (cut == 0 && pattern.size() >= 2 && pattern[1] == ':') cut = 2;
    const std::string_view dir_part = pattern.substr(0, cut);
    const std::string_view file_part = pattern.substr(cut);
    if (file_part.empty()) return false;

    const resolved dir = resolve(dir_part.empty() ? std::string_view(".") : dir_part);
    if (!dir.ok || !is_directory(dir.host)) return false;

    DIR* d = ::opendir(dir.host.c_str());
    if (!d) return false;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        // Names beginning with a dot are the host's hidden files.
        if (n.empty() || n[0] == '.') continue;
        if (!dev::dos_wild_match(file_part, n)) continue;
        f.matches_.emplace_back(n);
    }
    ::closedir(d);
    std::sort(f.matches_.begin(), f.matches_.end());
    f.dir_ = dir.host;
    return dos_findnext(f);
}

bool dos_findnext(dos_find& f)
{
    while (f.next_ < f.matches_.size()) {
        const std::string& n = f.matches_[f.next_++];
        struct stat st;
        if (::stat(join(f.dir_, n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        f.name = n;
        f.size = clamp_size(st.st_size);
        f.date = dos_date_word(st.st_mtime);
        f.time = dos_time_word(st.st_mtime);
        return true;
    }
    return false;
}

int dos_getdrive()
{
    ensure_ready();
    return dos.current;
}

bool dos_setdrive(int drive)
{
    ensure_ready();
    if (drive < 0 || drive >= drive_count || dos.drives[drive].root.empty()) return false;
    dos.current = drive;
    return true;
}

std::string dos_getcwd(int drive)
{
    ensure_ready();
    const int d = drive == 0 ? dos.current : drive - 1;
    if (d < 0 || d >= drive_count || dos.drives[d].root.empty()) return {};
    std::string s;
    s += char('A' + d);
    s += ":\\";
    for (size_t i = 0; i < dos.drives[d].cwd.size(); ++i) {
        if (i) s += '\\';
        s += dos.drives[d].cwd[i];
    }
    return s;
}

bool dos_chdir(std::string_view dos_path)
{
    const resolved r = resolve(dos_path);
    if (!r.ok || r.drive < 0 || !is_directory(r.host)) return false;
    dos.drives[r.drive].cwd = r.parts;
    return true;
}

uint16_t dos_date_word(std::time_t t)
{
    std::tm lt{};
    if (!local_time(t, lt)) return (1 << 5) | 1;
    const int year = lt.tm_year + 1900;
    if (year < 1980) return (1 << 5) | 1;
    if (year > 2107) return uint16_t((127 << 9) | (12 << 5) | 31);
    return uint16_t(((year - 1980) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
}

uint16_t dos_time_word(std::time_t t)
{
    std::tm lt{};
    if (!local_time(t, lt)) return 0;
    const int year = lt.tm_year + 1900;
    if (year < 1980) return 0;
    if (year > 2107) return uint16_t((23 << 11) | (59 << 5) | 29);
    return uint16_t((lt.tm_hour << 11) | (lt.tm_min << 5) | std::min(lt.tm_sec / 2, 29));
}

namespace {

constexpr int64_t day_ms = 24LL * 3600 * 1000;
// Time waited in a headless run: the clock is that far ahead.
int64_t clock_ahead_ms = 0;

}  // namespace

uint32_t time_of_day_ms()
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::tm lt{};
    if (!local_time(ts.tv_sec, lt)) return 0;
    const int64_t ms = ((lt.tm_hour * 60 + lt.tm_min) * 60 + lt.tm_sec) * 1000LL + ts.tv_nsec / 1000000;
    return uint32_t((ms + clock_ahead_ms) % day_ms);
}

void wait_ms(uint32_t ms)
{
    if (current_front_end() == front_end::headless) {
        clock_ahead_ms = (clock_ahead_ms + ms) % day_ms;
        return;
    }
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::milliseconds(ms);
    for (auto now = clock::now(); now < end; now = clock::now()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1;
        if (fe::window_is_open())
            fe::window_pump(int(std::min<int64_t>(left, 50)));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(left, 50)));
    }
}

int dos_exec(const char* program, const std::vector<std::string>& args)
{
    if (!program || !*program) return -1;
    const std::string_view prog = program;
    // Only a bare program name is searched for: a path would run whatever a
    // directory holds.
    if (prog.find_first_of("/\\:") != std::string_view::npos) return -1;

    // DOS program names carry .exe or .com; host programs usually have none.
    std::vector<std::string> names{std::string(prog)};
    if (ends_with_nocase(prog, ".exe") || ends_with_nocase(prog, ".com"))
        names.emplace_back(prog.substr(0, prog.size() - 4));

    const char* path_var = std::getenv("PATH");
    if (!path_var) return -1;
    const std::string_view path = path_var;

    std::string found;
    for (const std::string& name : names) {
        size_t pos = 0;
        while (found.empty() && pos <= path.size()) {
            size_t end = path.find(':', pos);
            if (end == std::string_view::npos) end = path.size();
            const std::string_view dir = path.substr(pos, end - pos);
            pos = end + 1;
            // Empty and relative entries stand for the current directory.
            if (dir.empty() || dir[0] != '/') continue;
            const std::string candidate = join(std::string(dir), name);
            if (is_executable_file(candidate)) found = candidate;
        }
        if (!found.empty()) break;
    }
    if (found.empty()) return -1;

    // The argument vector as given, its first entry the program's own name.
    std::vector<std::string> argv_text = args;
    if (argv_text.empty()) argv_text.emplace_back(prog);
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    dev::frontend_before_exec();
    std::fflush(nullptr);
    ::execv(found.c_str(), argv.data());
    return -1;
}

}  // namespace vpc
