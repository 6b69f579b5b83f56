// tarnu's form of the description reader.
#pragma once

#include <cstdint>
#include <string>

#include "imageview/label.h"
#include "screen/menubar.h"

// Reads the description `name` (through the search directories) into
// image_labels[slot] and the program-wide values: 1, N after a set_pointer
// key, -1 when the file cannot be opened. A bad value prints its message in
// text mode and ends the program.
int16_t read_label_file(const char* name, int16_t slot);

// The full reader's mode: fifteen records, captions, scan rate, Albers and
// Mercator set-up, polynomial projection, menu update.
label_reader_mode full_label_mode();

// Copies slot src into slot dst: all fields but scan_rate, data_max,
// data_min and the caption.
void copy_image_record(int16_t dst, int16_t src);

// Whether the menu item of `code` is enabled after the description of
// `slot`: 'c' (caption) needs caption lines; 'l' (graph labels) a projection,
// a graph file and the mouse; 'b' (boundary) a projection and vector sets.
// Every other code is enabled.
bool menu_code_enabled(char code, int16_t slot, bool graph_files);
// Whether the current directory holds a graph file ("*.grf").
bool graph_files_present();

// Sets the enabled flag of every sub-item of the entries before the table's
// "*" entry by menu_code_enabled; the entries' own flags stay.
void update_menus(menu_item* table, int16_t slot);
// The menu bar that read_label_file updates after each description; none
// until the image command loop sets it.
extern menu_item* label_menu_table;

// tarnu's one fatal end: leaves a graphics mode (text_mode_for_message),
// prints the message (a printf format) and ends the program with
// vpc::exit_failed.
[[noreturn]] void tarnu_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
