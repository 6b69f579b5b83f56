// Start-up of tarnu: the command line, the display check and the four run
// modes (menu file, slide show, one description after /O, file chooser).
//
// Menu file (text): line 1 the title; every further line one entry, blank
// lines included: its first word the description name (with its
// extension), the rest after one separator character the menu text.
#pragma once

#include <cstdint>
#include <string>

constexpr int menu_entry_max = 200;    // entries a menu holds
constexpr int menu_name_field = 25;    // description name: 24 characters
constexpr int menu_text_field = 40;    // menu text: 39 characters
constexpr int menu_title_field = 100;  // title: 99 characters

struct menu_file_record {
    char title[menu_title_field] = {};
    int16_t count = 0;
    char names[menu_entry_max][menu_name_field] = {};
    char texts[menu_entry_max][menu_text_field] = {};
};
extern menu_file_record menu_entries;

// The slide show's wait on each image, in milliseconds (3000).
extern int32_t wait_count;
extern int16_t direct_open;
extern char direct_name[100];
extern bool slide_show;

// What the argument scan found.
struct start_options {
    bool menu_file = false;  // a menu file was read
    std::string error;       // a fatal message: print it and end
};

// Resets the start-up state (options, menu entries, wait count).
void reset_startup();

// Waits wait_count milliseconds by the clock, without using the processor;
// in a headless run the virtual clock moves on by that time instead.
void slide_show_pause();
// Returns 0; nothing calls it.
int16_t empty_stub();

// Reads the menu file `name` through the search directories known now:
// 1 when entries were read; otherwise a fatal message in `error`.
int16_t read_menu_file(const char* name, std::string& error);
// Splits one menu line into its name and text (each cut to its field); false
// when the name is longer than the field holds.
bool split_menu_line(const std::string& line, char* name, char* text);

// Tests each argument (argv[1] on) against every option in turn: MOUSE ON,
// drive:directory, /m, /O, the display types, "scan". A fatal case leaves its
// message in the result.
start_options scan_arguments(int argc, const char* const* argv);

// The help text printed before each chooser list.
void print_chooser_help();

// The four modes; each returns when the program is to end.
void run_menu_mode();
void run_slide_show();
void run_direct_mode();
void run_chooser_mode();

// The whole program: returns the exit status (fatal paths end the program
// through the virtual PC at once).
int tarnu_main(int argc, const char* const* argv);
