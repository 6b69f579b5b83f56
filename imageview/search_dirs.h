// Search directories: the ordered directory prefixes through which tarnu
// opens its menu file, descriptions, colour tables, images, display files,
// line files, the point file to digitize and its screen dumps. Names are DOS
// names (drives, '\', any case), opened through the virtual PC.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/vpc.h"

constexpr int search_dir_max = 100;  // prefixes in the list
constexpr int search_path_max = 99;  // characters of a prefix or a joined path
// Argument directories: each also gives its per-type subdirectory, and the
// list keeps two more entries, so at most 49 fit.
constexpr int search_arg_max = (search_dir_max - 2) / 2;

extern char search_dirs[search_dir_max][search_path_max + 1];
extern int16_t search_dir_count;  // 1 at start: the empty prefix
// Name (as passed, without prefix) of the file opened last through the list.
extern char last_file_name[search_path_max + 1];

// Back to the start: one empty prefix; the text files read are forgotten.
void reset_search_dirs();

// Splits a path into drive (the result, 0 for none), directory (from the
// first to the last '\'), file name and extension (at most 3 characters).
// A path longer than 99 characters gives 0 and empty parts.
char split_path(const char* path, std::string& dir, std::string& name, std::string& ext);

// The drive and directory of a command-line argument as a new search
// directory: 1 when added, 0 when it gives nothing new (or is refused with a
// message: too long, or too many directories).
int16_t add_search_dir(const char* arg);

// Completes the list once the display type is known (display_ext): the
// per-type subdirectory of the current directory, the current directory,
// the argument directories, then their per-type subdirectories.
void build_search_dirs();

// Opens name through each prefix in turn (mode "wt", "at", "rt", "wb",
// "rb"); the first that opens wins and its name goes to last_file_name.
// A joined path longer than 99 characters is not tried; a name with a drive
// or a leading '\' or '/' is opened as it stands. None when nothing opens.
std::FILE* open_in_dirs(const char* name, const char* mode);
std::FILE* open_in_dirs_wt(const char* name);
std::FILE* open_in_dirs_at(const char* name);
std::FILE* open_in_dirs_rt(const char* name);
std::FILE* open_in_dirs_wb(const char* name);
std::FILE* open_in_dirs_rb(const char* name);

// Identity (device and inode) and modification time of a file.
using file_stamp = vpc::dos_stamp;
inline bool same_file(const file_stamp& a, const file_stamp& b) { return a.device == b.device && a.inode == b.inode; }
// Whether a file of this identity is in the list.
inline bool in_list(const file_stamp& s, const std::vector<file_stamp>& list)
{
    return std::any_of(list.begin(), list.end(), [&](const file_stamp& k) { return same_file(s, k); });
}

// The stamp of an open file; false when it has none.
bool stamp_of(std::FILE* f, file_stamp& out);
// The stamp of the file that name opens through the list for reading; false
// when none opens. last_file_name stays as it is.
bool stamp_in_dirs(const char* name, file_stamp& out);
// Whether a file of this identity was opened through the list in text read
// mode ("rt": descriptions, colour tables, menu files) since the start.
bool read_as_text(const file_stamp& s);

// The replacing forms of open_in_dirs_wt and open_in_dirs_wb: the new file
// goes where those would write, the first search directory that takes the
// name, and replaces the file of that name there once committed; the name
// goes to last_file_name. Where that directory holds the file but cannot
// take a new one beside it, nothing is held (a later directory would leave
// the old file to be found first).
vpc::dos_replace replace_in_dirs_wt(const char* name);
vpc::dos_replace replace_in_dirs_wb(const char* name);
// As replace_in_dirs_wb, except that it never replaces a file of `keep` or
// one read as text: nothing is held then.
vpc::dos_replace replace_in_dirs_except(const char* name, const std::vector<file_stamp>& keep);
