// The directory reader and the file chooser: the files of a directory that
// match a DOS wildcard pattern, sorted by name, one row a file in a list
// picker on the right half of the text screen; and a console chooser by
// number with a console listing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/textscreen.h"

constexpr int file_capacity = 200;  // entries of file_table
constexpr int file_name_size = 41;  // a name of up to 40 characters and its NUL
constexpr int pattern_size = 100;   // a pattern of up to 99 characters and its NUL

// One directory entry.
struct file_entry {
    char name[file_name_size];  // as DOS finds it
    int32_t size;               // bytes
    uint16_t date;              // DOS date word: years since 1980 (15-9), month (8-5), day (4-0)
    uint16_t time;              // DOS time word: hours (15-11), minutes (10-5), 2-second units (4-0)
};

extern file_entry file_table[file_capacity];
extern int16_t file_order[file_capacity];  // indexes into file_table, the order of the last sort
extern int32_t directory_total_size;       // sizes of the files kept
extern int16_t directory_empty_files;      // files of size 0 (counted, not kept)
extern int16_t last_choice;                // the row the next picker starts on
extern char last_pattern[pattern_size];    // the pattern of the last choose_file
extern equipment_info chooser_equipment;   // refreshed by choose_file

// Lets the user choose a file matching the pattern; the chosen row's index,
// with the file's path (the pattern's directory in front) in path_out. -1
// when the user cancels, nothing can be listed, the pattern is longer than
// 99 characters, or the path does not fit path_out (path_out then empty).
int16_t choose_file(const char* pattern, char* path_out, size_t path_size);
// Fills list_lines with one row a file: the number of rows; -2 when no file
// was kept; -3 when more files match than file_table holds.
int16_t build_file_lines(const char* pattern);
// Reads the matching plain files of size above 0 into file_table (at most
// 200; a further one prints a warning and waits for a key). An empty pattern
// is "*.*"; a pattern without a dot gets ".*". Names longer than 40
// characters are left out. Returns the number kept.
int16_t read_directory(const char* pattern);
// True when the last read_directory met more files than the table holds.
bool directory_too_large();

// Fill file_order with 0..count-1 and sort it: by name (ascending, letters
// without regard to case, then byte order), or by date word, time word or size, largest first. Equal keys
// keep their order.
void sort_files_by_name(int16_t count);
void sort_files_by_date(int16_t count);
void sort_files_by_time(int16_t count);
void sort_files_by_size(int16_t count);

// base := the name before the first dot, extension := after it, blank-padded
// to 8 and 3 characters; a longer part is cut with '~' as its last character.
// base needs 9 bytes, extension 4.
void split_file_name(const char* name, char* base, char* extension);
// month (8-5), day (4-0), year since 1900 (15-9, plus 80).
void unpack_dos_date(uint16_t date, int16_t* month, int16_t* day, int16_t* year);
void unpack_dos_time(uint16_t time, int16_t* hours, int16_t* minutes);

// Console chooser: reads the directory, sorts it by name and lets the user
// choose by number. The file_table index (its name in name_out), or -1.
int16_t choose_file_console(const char* pattern, char* name_out, size_t name_size);
int16_t choose_file_by_number(int16_t count, char* name_out, size_t name_size);

// Results of read_page_number besides a number of 1 or more.
constexpr int16_t page_quit = -1;
constexpr int16_t page_next = -2;
constexpr int16_t page_previous = -3;
constexpr int page_number_digits = 5;  // digits read_page_number accepts
// Reads a page request or a number (at most page_number_digits digits).
int16_t read_page_number();

// Console listing of the sorted table with the totals.
void list_files(int16_t count);
// The console chooser's messages for -4, -5 and -3.
void report_choose_error(int16_t code);
