// Segment search, cut and add: the pick of a segment of the edited line by
// the cursor, the placing of a single point, the cut of a segment at marked
// points into new segments and the entry of a new segment point by point.
// Every change goes to the work file "skarvel.tmp" as a temp record.
#pragma once

#include <cstdint>
#include <string>

#include "lineedit/editor.h"

// Pixels around the cursor within which a point is picked: the squared
// distance must be below 100 x 100.
constexpr double pick_radius_squared = 10000.0;

// The cursor mark: a cross of arm 5 with its save-under and a plus of half
// length 5 in a colour; erase() puts the pixels back.
struct cursor_mark {
    int16_t colour = colour_marker;
    int16_t x = 0, y = 0;
    bool shown = false;
    uint8_t save[20] = {};

    void draw(int16_t at_x, int16_t at_y);
    void erase();
};

// A prompt shown in the prompt field until the object ends or clear().
struct prompt_line {
    std::string text;
    bool shown = false;
    explicit prompt_line(std::string t);
    ~prompt_line();
    prompt_line(const prompt_line&) = delete;
    prompt_line& operator=(const prompt_line&) = delete;
    void clear();
    void replace(std::string t);
};

// One key without echo; an extended key is read whole and gives 0.
int16_t wait_key();
// A message in the prompt field until a key is pressed.
void tell(const char* text);
// Moves the cursor with the pointer (input_key, mode 0) until Enter or Esc
// and returns that key; without the tablet a cross and a plus mark it.
int16_t point_until_enter(int16_t* x, int16_t* y, int16_t* step);
// The pixel of a point in the current view (no shift).
void point_pixel(const line_point& p, int16_t* x, int16_t* y);
// "line number %d  attribute %ld:   CHOOSE OPTION:" for the segment.
std::string line_prompt(int16_t segment, int32_t attribute);

// Picks a segment of the edited line: the cursor is moved (input_key, mode
// 0) until Enter or Esc, then the nearest point of a drawn segment within
// 100 pixels is found. The segment number, with *position where its data
// lie (in "skarvel.tmp" for a segment with a temp record, else in the .bin)
// and (*x, *y) moved onto the point; -4 after Esc while pointing, -2 when Esc
// stopped the search, -1 when nothing lies near or the line files cannot be
// opened.
int16_t find_segment(const char* line, int32_t* position, int16_t* x, int16_t* y);
// The search of find_segment alone, from the cursor as it stands.
int16_t search_segment(const char* line, int32_t* position, int16_t* x, int16_t* y);

// Moves the cursor until Enter or Esc; the position reached is kept.
void mark_point(int16_t* x, int16_t* y, int16_t* step);

// The point of the buffer nearest to (lat, lon) in squared degrees (the
// first of equal ones); -1 for an empty buffer.
int16_t nearest_point(const working_segment& buf, double lat, double lon);

// The 'c' command: 1 when the new segments were written, 0 when nothing was
// cut (Esc, no cut, a failed pick or a failed write).
int16_t cut_segment(int16_t* x, int16_t* y);
// The pieces of the buffer between its marked points (each from the previous
// cut to the next, neighbours sharing their cut point) appended as temp
// records with the buffer's attribute and box, and made new segments of the
// line: the number of pieces, or -1 (nothing made a segment) when a record
// cannot be written or the line has no room for them.
int16_t write_cut_pieces(const working_segment& buf, const bool* cut_marks);

// The 'a' command: 1 when a segment was saved, -1 when left at the first
// point, 0 when left later (or its record could not be written).
int16_t add_segment(int16_t* x, int16_t* y);

// box := min lon, max lon, min lat, max lat of the n points; with n = 0
// (400, -400, 100, -100).
void segment_bounds(const line_point* points, int16_t n, float box[4]);

// The buffer appended to "skarvel.tmp" as a new segment of the line: its
// number, or -1 when the record cannot be written or the line is full.
int16_t save_new_segment(const working_segment& buf);
