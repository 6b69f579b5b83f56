// Digitizing of lines and control points over the shown image, the
// digitizing file (.xyc) and the work files.
//
// Points are kept in full-image position: X the sample, Y the line, doubles.
//
// Segment file ("tarnu.xyd"): segment records appended one after another,
// little-endian, no header: int16 attr (1..255, the palette index of the
// line; negated in place to delete the record), int16 n (1..1000), float64
// X[n], float64 Y[n].
//
// Control point header ("tarnu.xyh"): per control point the latitude and
// longitude texts as typed, one blank apart, then a line "%9.4lf %9.4lf"
// of X and Y; closed by a line "*" once the user ends an empty entry. A
// control point entered after that goes before the "*" line.
//
// Digitizing file (.xyc), text: the control point part (everything before
// the first '*'), then "*" with the scan rate of image record 0 glued to it
// when above 0, then per live record the attribute ("%5d") and its points
// ("%9.4lf %9.4lf", three to a line, two blanks apart), "//" after the last.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int16_t line_point_max = 1000;  // points of a line

// The line being entered or edited: image and screen positions.
struct digitized_line {
    double X[line_point_max];
    double Y[line_point_max];
    int16_t column[line_point_max];
    int16_t row[line_point_max];
};
extern digitized_line current_line;

// The records read by read_next_segment (and by the searches), apart from
// current_line.
struct segment_scratch {
    double X[line_point_max];
    double Y[line_point_max];
};
extern segment_scratch scratch_line;

// Names of the work files.
extern const char* const error_file_name;    // "tarnu.err"
extern const char* const header_file_name;   // "tarnu.xyh"
extern const char* const segment_file_name;  // "tarnu.xyd"
// An empty file that is there while the work files may hold changes that
// are nowhere else: made before a run's first change reaches them, removed
// once the changes are written out.
extern const char* const unsaved_file_name;  // "tarnu.chg"

// The "Digitize" command. When a run before it left changes that it could
// not write out, the work files are first renamed to the first free
// "keptN.xyh" and "keptN.xyd", which is said (-1 when that cannot be done:
// they are left alone). -1 when a work file cannot be created, 0 when the
// user quits with nothing changed; after a line was saved, edited or deleted
// or a control point entered it asks whether to rewrite the digitizing file
// (else the whole updated file goes to "tarnu.xyc", or to the first free
// "tarnuN.xyc" when that name is taken) and ends the program: status 0, or 1
// when the file could not be written (the changes are then only in the work
// files, and the message says so).
int16_t digitize_lines();

// Writes the digitizing file dest (current directory) from the work files of
// the base name of src (up to its first '.'): 1, or -1 when a file cannot be
// opened or the writing fails. dest is replaced only once written whole, so
// a failure leaves it as it was.
int16_t write_xyc(const char* dest, const char* src);

// Loads an open digitizing file: its control point part (CR and NUL left
// out) into header, its line records into segments. 1; the fatal errors of
// the format (no '*', an incomplete point pair, a record of more than 1000
// points) print their message in text mode and end the program, as does a
// header that cannot be written.
int16_t load_xyc(std::FILE* in, const char* name, std::FILE* header, std::FILE* segments);

// Appends current_line[0..n-1] as a record at the end of the segment file. A
// record that cannot be written ends the program with a message in text mode.
void append_segment(std::FILE* segments, int16_t attr, int16_t n);
// Reads the record at offset into current_line, *n and *attr: 1, or -1 when
// the record is short or its count is outside 1..1000 (current_line is then
// left as it was).
int16_t read_segment_at(std::FILE* segments, int32_t offset, int16_t* n, int16_t* attr);
// Reads the record at the current position into scratch_line (its offset in
// *offset): 1, or -1 at the end of the file (or a short or bad record).
int16_t read_next_segment(std::FILE* segments, int32_t* offset, int16_t* n, int16_t* attr);
// *offset := the offset of the live record holding the point nearest to the
// screen position (x, y) when one lies within 10000 image pixels; else left.
void find_nearest_segment(std::FILE* segments, int16_t x, int16_t y, int32_t* offset);
// Draws every live record in its attribute colour: the number of records
// read, or -2 when Esc was pressed.
int16_t plot_all_segments(std::FILE* segments);

// Screen positions of current_line[0..n-1] from their image positions.
void line_to_screen(int16_t n);
// The view rule at view_factor, both ways.
double image_x_to_screen(double X);
double image_y_to_screen(double Y);
double screen_x_to_image(double x);
double screen_y_to_image(double y);
