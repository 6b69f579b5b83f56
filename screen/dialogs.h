// Small dialogs on the graphics screen: a one-line text entry that can hand
// over to the text-mode file chooser (Alt-F), a two-line message, two pop-up
// menus that keep what they cover in "image1.sav", and two console routines
// that read a file name and create or open the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Buffer of the pop-up menus and of the save-file rows (bytes).
constexpr int popup_buffer_size = 16384;
// Length of a row text of popup_check_menu, its NUL included.
constexpr int check_text_size = 50;

// Text entry in the box (x, y, w, h): prompt 1 at (x + 2, y + 1), prompt 2
// at (x + 2, y + 16), the k-th typed character at (x + 7k, y + 32). With
// save 1 the box is saved into save (w * h bytes) and cleared to colour 0;
// with restore 1 save is put back over the box at the end (Enter or Esc),
// whether this call or an earlier one filled it. The text holds
// at most text_size - 1 characters and no more than fit the box (w / 7).
// Returns the length typed (the text ended with its NUL), 0 after Esc (text
// empty); after Alt-F, the file chooser's index with the path in text, or 0
// when no file was chosen (the screen is then in the 640 x 480 256-colour
// mode, empty, and host.set_palette has been called with 'G'), or -1 when
// that mode cannot be set (text empty, the screen left in text mode).
int16_t graph_input(char* text, size_t text_size, uint8_t* save, const char* prompt1, const char* prompt2, int16_t x,
                    int16_t y, int16_t w, int16_t h, int16_t save_flag, int16_t restore_flag, const uint16_t* font,
                    int16_t colour);
// Two lines at (x + 1, y + 1) and (x + 1, y + 16); waits for a key and
// returns it (0 for an extended key).
int16_t graph_message(uint8_t* save, const char* line1, const char* line2, int16_t x, int16_t y, int16_t w, int16_t h,
                      int16_t save_flag, int16_t restore_flag, const uint16_t* font, int16_t colour);
// A menu of n texts at (x, y), 15 rows a text; Up and Down move, a key
// chooses the last row whose text begins with it, Enter the highlighted one,
// Alt-M shows what lies under the menu until a key. The row chosen; -1 when
// every text is empty, the menu does not fit the screen or what it covers
// cannot be saved in image1.sav.
int16_t popup_menu(const char* const* texts, int16_t n, int16_t x, int16_t y, int16_t start, int16_t background,
                   int16_t text_colour, int16_t highlight, const uint16_t* font);
// Options (all rows but the last three) show their first text when their
// state is 0, else the second; Enter toggles an option, sets every state on
// the first fixed row, clears them on the second and ends on the last. The
// row on which it ended; -1 as popup_menu, or with fewer than three rows.
int16_t popup_check_menu(const char (*rows)[2][check_text_size], int16_t* states, int16_t n, int16_t x, int16_t y,
                         int16_t start, int16_t background, int16_t text_colour, int16_t highlight,
                         const uint16_t* font);

// Writes the box as a save record (int16 h, int16 w, then h rows of w
// pixels, little-endian) from the start of the stream. 1, or -1 when a write
// fails or the box is not wholly on the screen.
int16_t save_box_file(int16_t x, int16_t y, int16_t w, int16_t h, std::FILE* stream);
// Puts the saved box back (its own h and w replace the arguments; it is
// moved left and up to fit the screen). Returns h; -1 when the record is
// short, its sizes do not fit the screen or the row buffer, or it cannot be
// placed on the screen.
int16_t restore_box_file(int16_t x, int16_t y, int16_t w, int16_t h, std::FILE* stream);

// Read a file name from the console (one word, at most name_size - 1
// characters; a longer one is refused and asked again) and create the file
// (ordinary permissions), or open it read-only. Null at the end of input or,
// for create_named_file, when the file cannot be created (said on the
// console); open_named_file asks again after explaining a failure.
std::FILE* create_named_file(char* name, size_t name_size);
std::FILE* open_named_file(char* name, size_t name_size);
