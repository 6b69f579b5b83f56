#include "imageview/search_dirs.h"

#include <algorithm>
#include <cstring>

#include "imageview/display.h"
#include "pc/text_scan.h"
#include "pc/vpc.h"

char search_dirs[search_dir_max][search_path_max + 1] = {};
// Starts at 1 because entry 0 is reserved: it stays empty until build_search_dirs moves it up and
// puts a subdirectory in its place.
int16_t search_dir_count = 1;
char last_file_name[search_path_max + 1] = {};

namespace {

// Text files opened for reading through the list.
std::vector<file_stamp> text_files_read;

}  // namespace

void reset_search_dirs()
{
    for (auto& d : search_dirs) d[0] = '\0';
    search_dir_count = 1;
    last_file_name[0] = '\0';
    text_files_read.clear();
}

char split_path(const char* path, std::string& dir, std::string& name, std::string& ext)
{
    dir.clear();
    name.clear();
    ext.clear();
    // Examples: "C:\maps\a.xmg" gives drive C, dir "\maps\", name "a", ext "xmg"; "C:\maps"
    // without a dot counts as a directory and gives dir "\maps\" with no name.
    std::string p(path);
    if (p.size() > search_path_max) return 0;
    auto npos = std::string::npos;
    size_t back = p.rfind('\\'), dot = p.rfind('.');
    if (dot == npos && back != npos && back + 1 != p.size())
        p += '\\';  // the whole path is a directory
    else if (dot == npos && back == npos)
        p += '.';  // the whole path is a file name with an empty extension
    size_t colon = p.rfind(':'), first_back = p.find('\\');
    back = p.rfind('\\');
    dot = p.rfind('.');
    char drive = (colon != npos && colon > 0) ? p[0] : 0;
    if (first_back != npos) dir = p.substr(first_back, back - first_back + 1);
    if (back != npos && dot != npos) {
        if (back + 1 != p.size() && dot > back) name = p.substr(back + 1, dot - back - 1);
    } else if (back == npos && dot != npos) {
        size_t from = colon == npos ? 0 : colon + 1;
        if (dot > from) name = p.substr(from, dot - from);
    }
    // Cut to three characters, the length of a DOS extension.
    if (dot != npos && dot + 1 != p.size()) ext = p.substr(dot + 1, 3);
    return drive;
}

int16_t add_search_dir(const char* arg)
{
    std::string dir, name, ext;
    if (std::strlen(arg) > search_path_max) {
        vpc::con_printf("Directory name too long (at most %d characters): '%s'\n", search_path_max, arg);
        return 0;
    }
    char drive = split_path(arg, dir, name, ext);
    // A bare word has neither drive nor backslash and was split as a file name, so there is no
    // directory to add.
    if (drive == 0 && dir.empty()) return 0;
    std::string entry = drive ? std::string(1, drive) + ":" + dir : dir;
    // The entry must leave room for its per-type subdirectory ("xmg\").
    if (entry.size() + 4 > search_path_max) {
        vpc::con_printf("Directory name too long (at most %d characters): '%s'\n", search_path_max - 4, entry.c_str());
        return 0;
    }
    for (int i = 0; i < search_dir_count; ++i)
        if (same_word(search_dirs[i], entry)) return 0;
    // The 1 stands for the reserved entry 0, which does not use up an argument.
    if (search_dir_count >= 1 + search_arg_max || search_dir_count >= search_dir_max) {
        vpc::con_printf("Too many search directories: '%s' not added\n", entry.c_str());
        return 0;
    }
    set_field(search_dirs[search_dir_count], entry);
    ++search_dir_count;
    return 1;
}

void build_search_dirs()
{
    int n = search_dir_count - 1;
    std::string e(display_ext[0] == '.' ? display_ext + 1 : display_ext);
    // Copies from the top down, since going upwards would overwrite entries not yet moved. With
    // two arguments the result is: 0 the current directory's subdirectory, 1 empty (the plain
    // name), 2 and 3 the arguments, 4 and 5 their subdirectories. A second run would treat all of
    // these as arguments.
    for (int i = n; i >= 0; --i) std::memcpy(search_dirs[i + 1], search_dirs[i], sizeof search_dirs[i]);
    for (int i = 0; i < n; ++i) {
        std::string sub = std::string(search_dirs[i + 2]) + e + "\\";
        set_field(search_dirs[n + 2 + i], sub);  // fits: add_search_dir left room
    }
    search_dir_count = int16_t(2 * n + 2);
    std::string cwd = vpc::dos_getcwd(0);
    // A root directory already ends in a backslash and gets no second one; an empty result leaves
    // a relative subdirectory name.
    if (!cwd.empty() && cwd.back() != '\\') cwd += '\\';
    std::string first = cwd + e + "\\";
    // A current directory too deep for the field: the same subdirectory by
    // its relative name, never a shortened one.
    if (first.size() > search_path_max) first = e + "\\";
    set_field(search_dirs[0], first);
}

namespace {

bool absolute_name(const char* name)
{
    // "C:a.dat" also counts, as a drive cannot be put behind a directory. The test for an empty
    // name keeps name[1] inside the string.
    return name[0] == '\\' || name[0] == '/' || (name[0] != '\0' && name[1] == ':');
}

// The DOS paths that name is tried under, in the order of the list.
std::vector<std::string> paths_in_dirs(const std::string& name)
{
    std::vector<std::string> paths;
    if (name.size() > search_path_max) return paths;
    if (absolute_name(name.c_str())) {
        paths.push_back(name);
        return paths;
    }
    for (int i = 0; i < search_dir_count; ++i) {
        std::string path = std::string(search_dirs[i]) + name;
        // A path that is too long is skipped, not shortened, since a shortened one could name
        // another file.
        if (path.size() <= search_path_max) paths.push_back(std::move(path));
    }
    return paths;
}

void remember_text_file(std::FILE* f)
{
    file_stamp s;
    if (stamp_of(f, s) && !read_as_text(s)) text_files_read.push_back(s);
}

}  // namespace

std::FILE* open_in_dirs(const char* name, const char* mode)
{
    std::string own(name);  // name may be last_file_name itself
    std::string m;
    for (const char* c = mode; *c; ++c)
        if (*c != 't') m += *c;
    for (const std::string& path : paths_in_dirs(own)) {
        if (std::FILE* f = vpc::dos_fopen(path, m.c_str())) {
            // Keeps the name as asked for, not the path it was found under; a failed search leaves
            // the previous name.
            set_field(last_file_name, own);
            if (std::strcmp(mode, "rt") == 0) remember_text_file(f);
            return f;
        }
    }
    return nullptr;
}

bool stamp_of(std::FILE* f, file_stamp& out) { return vpc::dos_stamp_of(f, out); }

bool stamp_in_dirs(const char* name, file_stamp& out)
{
    // Uses the same order as open_in_dirs and stops at the first file that opens, so the stamp
    // belongs to the file a read would get.
    for (const std::string& path : paths_in_dirs(name)) {
        if (std::FILE* f = vpc::dos_fopen(path, "rb")) {
            const bool known = stamp_of(f, out);
            vpc::dos_fclose(f);
            return known;
        }
    }
    return false;
}

bool read_as_text(const file_stamp& s) { return in_list(s, text_files_read); }

namespace {

// An existing file that cannot be opened for writing where it is.
bool unwritable(const std::string& path) { return !vpc::dos_file(path, "r+b"); }

// The replacement through the list. With keep, a file found where the new
// one would go that is in keep or was read as text stops the search with
// nothing.
vpc::dos_replace replace_in_dirs(const char* name, const char* mode, const std::vector<file_stamp>* keep)
{
    const std::string own(name);
    for (const std::string& path : paths_in_dirs(own)) {
        if (vpc::dos_host_path(path, true).empty()) continue;  // no such directory
        file_stamp s;
        const bool exists = vpc::dos_stamp_of(path, s);
        if (exists && keep && (read_as_text(s) || in_list(s, *keep))) return {};
        // As a write in place: a directory or a file that cannot be written
        // is passed over.
        if (exists && unwritable(path)) continue;
        vpc::dos_replace r(path, mode);
        if (r) {
            set_field(last_file_name, own);
            return r;
        }
        if (exists) return {};
    }
    return {};
}

}  // namespace

vpc::dos_replace replace_in_dirs_wt(const char* name) { return replace_in_dirs(name, "wt", nullptr); }
vpc::dos_replace replace_in_dirs_wb(const char* name) { return replace_in_dirs(name, "wb", nullptr); }

vpc::dos_replace replace_in_dirs_except(const char* name, const std::vector<file_stamp>& keep)
{
    return replace_in_dirs(name, "wb", &keep);
}

std::FILE* open_in_dirs_wt(const char* name) { return open_in_dirs(name, "wt"); }
std::FILE* open_in_dirs_at(const char* name) { return open_in_dirs(name, "at"); }
// The one wrapper whose files are recorded as read text and so protected from
// create_in_dirs_except.
std::FILE* open_in_dirs_rt(const char* name) { return open_in_dirs(name, "rt"); }
std::FILE* open_in_dirs_wb(const char* name) { return open_in_dirs(name, "wb"); }
std::FILE* open_in_dirs_rb(const char* name) { return open_in_dirs(name, "rb"); }
