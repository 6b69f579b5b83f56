// The line editor's shared records and globals: the run state, the parsed
// control file, the screen geometry and colours, the view and its zoom
// stack, the cursor, the prompt field and the pointer input.
//
// Defined in: run.cpp (run state), control_file.cpp (editor_control),
// map_display.cpp (geometry, palette, view window, plotting),
// command_loop.cpp (view, zoom stack, cursor, menus, prompts, pointer).
#pragma once

#include <cstdint>
#include <string>

#include "imageview/vector_file.h"
#include "lineedit/line_files.h"
#include "screen/driver.h"

// ---------------------------------------------------------------- colours

// Indices of the built-in 16-colour palette.
constexpr int16_t colour_black = 0;
constexpr int16_t colour_background_line = 1;  // background lines, menu area, cleared prompt
constexpr int16_t colour_saved_marker = 2;     // markers of a segment just saved, added or cut
constexpr int16_t colour_text = 3;             // legend and prompt text
constexpr int16_t colour_marker = 4;           // picked markers, cursor marks, zoom box, rubber lines
constexpr int16_t colour_picked = 5;           // the picked segment, lines entered by add
constexpr int16_t colour_saved = 6;            // a segment just saved or added
constexpr int16_t colour_edited = 7;           // the edited line
constexpr int16_t colour_cut = 8;              // a segment just cut; move read-out mark
constexpr int16_t colour_exit_move = 10;       // tablet legend "Exit Move"
constexpr int16_t colour_prompt_field = 13;    // the red prompt field
constexpr int16_t colour_map = 15;             // map background; erases a segment

// ---------------------------------------------------------------- run state (run.cpp)

constexpr int max_background = 625;
constexpr int path_size = 100;

extern int16_t tablet_on;    // 1 after /d: the pointer is the tablet
extern char display_mode;    // 'X' unless /v gave 'V'; boot_display may lower it
extern int16_t tablet_port;  // UART base that find_tablet stores
extern int16_t edited_line;  // row of list_lines chosen to edit
extern int16_t background_lines[max_background];
extern int16_t background_count;
extern int16_t change_count;  // changes made by the commands
extern int16_t failed_dumps;  // screen dumps that could not be written
extern char control_path[path_size];
extern char output_name[path_size];
extern int16_t line_name_count;  // rows of list_lines filled from the control file

// The name of the edited line (a row of list_lines) and of a background line.
const char* edited_name();
const char* line_name(int16_t row);

// ---------------------------------------------------------------- control file (control_file.cpp)

constexpr int colour_slots = 16;
constexpr int group_slots = 25;
constexpr int group_max = 24;        // groups counted
constexpr int group_entry_max = 25;  // line files of a group
constexpr int symbol_max = 24;
constexpr int fill_range_max = 5;
constexpr int fill_colour_max = 256;

struct colour_entry {
    char name[30];
    int16_t red, green, blue;
};

struct vector_group {
    char name[30];
    int16_t count;
    int16_t on;
    vector_file_entry entries[group_entry_max];
};

struct group_label {
    char off[50];
    char on[50];
};

struct symbol_entry {
    char name[50];
    char text[50];
    float a, b;
    int16_t colour;
    char on;
    char rows[11][12];
};

struct fill_range {
    char name[100];
    float maximum, minimum;
};

struct fill_colour {
    float v[3];
    char name[20];
};

// Keyword colour slots.
enum keyword_slot {
    key_menu_background = 0,
    key_text = 1,
    key_highlight = 2,
    key_background = 3,
    key_graticule = 4,
    key_unused = 5,
    key_latlon = 6,
    key_black = 7
};

struct editor_control {
    int16_t projection;  // 'S' 'a' 'l' 'm' 'p' 's', 0 when none
    float pixsize;       // km per pixel of the start view
    float clat, clon;
    float graticule;
    int16_t keyword_colour[8];
    colour_entry colours[colour_slots];
    int16_t group_count;
    vector_group groups[group_slots];
    group_label labels[group_slots + 3];
    int16_t symbol_count;
    symbol_entry symbols[symbol_max];
    int16_t fill_kind, fill_group;
    int16_t fill_range_count;
    fill_range fill_ranges[fill_range_max];
    fill_colour fills[fill_colour_max];
    int16_t fill_highest;
    int16_t fill_order_count;
    int16_t fill_order[fill_colour_max + 1];
};

extern editor_control ec;

// ---------------------------------------------------------------- map display (map_display.cpp)

extern int16_t full_width;    // columns of the mode
extern int16_t full_height;   // rows of the mode; screen_height is the map area
extern int16_t menu_divisor;  // 2, or 3 in 320 x 200
extern const rgb_colour builtin_palette[16];
extern rgb_palette palette_buffer;

// Latitude/longitude window of the current view (view_window).
extern float view_min_lat, view_max_lat, view_min_lon, view_max_lon;

// skarvel's one fatal end: leaves a graphics mode (text_mode_for_message),
// prints the message (a printf format), closes the work files and ends the
// program with vpc::exit_failed.
[[noreturn]] void skarvel_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

void boot_display();
void set_palette(char letter);
// Screen-library host hook: the same as set_palette.
void set_palette_hook(uint8_t letter);
int16_t plot_map(double pixsize, double clat, double clon, int16_t mode);
void view_window();
// true when a box (min lon, max lon, min lat, max lat) lies outside the view window.
bool box_outside_view(const float box[4]);
int16_t plot_line(int16_t colour, const char* line, int16_t mode);
int16_t plot_segment(working_segment& buf, int16_t line_colour, int16_t marker_colour, const char* line,
                     int32_t position, int16_t i);
void draw_segment(const working_segment& buf, int16_t line_colour, int16_t marker_colour);

// ---------------------------------------------------------------- command loop (command_loop.cpp)

struct zoom_entry {
    float pixsize;
    float clat, clon;
};

constexpr int zoom_max = 100;

// The current view.
extern float view_pixsize, view_clat, view_clon;
extern zoom_entry zoom_stack[zoom_max];
extern int16_t zoom_depth;  // index of the current entry, 0 to 99

// The cursor shared by all commands, and the prune box.
extern int16_t cursor_x, cursor_y, cursor_step;
extern int16_t prune_x, prune_y, prune_w, prune_h, prune_step;
extern int16_t cursor_readout;  // 1 while the move-point read-out is on

// Keys as returned by input_key / cursor_key.
constexpr int16_t key_enter = 13;
constexpr int16_t key_esc = 27;

void edit_map();
void show_menu(int16_t mode);
void show_prompt(const char* text, int16_t field, int16_t colour);
void clear_prompt(const char* text, int16_t field, int16_t colour);
int16_t input_key(const void* unused, int16_t* x, int16_t* y, int16_t* step, int16_t mode);
int16_t zoom_box(int16_t x, int16_t y, int16_t w, int16_t h, float* pixsize, float* clat, float* clon);
void zoom_box_corners(int16_t x, int16_t y, int16_t w, int16_t h, double pixsize, double clat, double clon,
                      double new_pixsize, double new_clat, double new_clon, int16_t xs[4], int16_t ys[4]);
void show_location(int16_t* x, int16_t* y, int16_t* step);

// Zoom and stack helpers shared by the command loop, cut and edit:
// zoom_command: view := the current entry, zoom legend, zoom_box over the map
// area, then show_menu(menu_after); unless Esc, pushes the new view and
// replots it (mode 2). Returns the zoom box key (Enter, 'S' or Esc); does
// nothing and returns 0 at depth 99.
int16_t zoom_command(int16_t menu_after);
// Replot of the current entry (mode 2).
int16_t replot_view();
// Back to entry 0 / one entry back and replot; 0 without a plot at depth 0.
int16_t reset_zoom();
int16_t last_zoom();
// Plots the view of the current stack entry in the given mode.
int16_t plot_current(int16_t mode);
