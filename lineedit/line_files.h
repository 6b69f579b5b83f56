// Line files and line text.
//
// A line is a dataset of three binary files made by reorder:
//   <name>.bin  int16 segment count, then per segment int16 npts, float32
//               box[4] (min lon, max lon, min lat, max lat) and npts points
//               of float32 latitude, float32 longitude;
//   <name>.hdr  int16 segment count, then per segment int32 byte offset of
//               the segment in the .bin and float32 box[4];
//   <name>.atr  optional, one int32 attribute per segment, no header.
// All numbers little-endian. The .raw line text (read by reorder) holds per
// segment the attribute, then the points three to a line, then "//".
//
// The line editor keeps its changed segments in the work file "skarvel.tmp"
// as temp records (int32 attribute, int16 npts, float32 box[4], points),
// appended and never rewritten, and its per-segment state in segment_state.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// ---------------------------------------------------------------- records

constexpr int16_t max_segment_points = 1000;  // points that the segment buffer holds
constexpr int16_t max_segments = 32767;       // segments of the edited line (int16 numbers)
constexpr int16_t max_temp_records = 32767;   // records of the work file

// Box order of every line file: min lon, max lon, min lat, max lat.
enum box_index { box_min_lon = 0, box_max_lon = 1, box_min_lat = 2, box_max_lat = 3 };

struct line_point {
    float lat;
    float lon;
};

// The head of one segment of the .bin (its points follow it in the file).
struct line_segment {
    int16_t npts;
    float box[4];
};

// One entry of the .hdr.
struct segment_index_entry {
    int32_t offset;  // of the segment's line_segment in the .bin, from the start of the file
    float box[4];
};

using segment_attribute = int32_t;

// The one segment being worked on.
struct working_segment {
    int16_t npts;
    float box[4];
    line_point points[max_segment_points];
    int32_t attribute;
};

// Segment states besides a temp record number (0 or more).
constexpr int16_t state_in_view = -1;  // unchanged, inside the view of the first plot
constexpr int16_t state_outside = -2;  // unchanged, outside it
constexpr int16_t state_deleted = -3;
constexpr int16_t state_end_marker = -4;  // one past the last segment after the first plot

// ---------------------------------------------------------------- editor state

extern int16_t segment_count;                    // segments of the edited line
extern int16_t segment_state[max_segments + 1];  // per segment, see the state constants
extern int32_t temp_offsets[max_temp_records];   // offset of each temp record in "skarvel.tmp"
extern int16_t temp_count;                       // temp records written
extern working_segment segment_buffer;

// The shift of the edited line: while shift_count is above 0, shift_dlat and
// shift_dlon (degrees) are added where the line is plotted and written.
extern int16_t shift_count;
extern double shift_dlat;
extern double shift_dlon;

extern std::FILE* temp_file;     // "skarvel.tmp", "w+b", open for the whole run
extern std::FILE* scratch_file;  // "skarvel.out", "wb", never written

// segment_count := 0, every state := state_outside, no temp records, no shift.
void reset_line_state();
// Segments of the edited line whose state is state_deleted.
int deleted_segment_count();

// ---------------------------------------------------------------- results

// Results of the readers and loaders.
constexpr int16_t line_ok = 0;
constexpr int16_t line_short = -1;            // the file ends inside the record
constexpr int16_t line_negative_count = -2;   // a count below 0
constexpr int16_t line_too_many_points = -3;  // more points than the segment buffer holds
constexpr int16_t line_bad_offset = -4;       // an offset outside the file
constexpr int16_t line_no_record = -5;        // a temp record number that was never written
constexpr int16_t line_no_work_file = -6;     // "skarvel.tmp" is not open
constexpr int16_t line_write_failed = -7;

// A clause for a message ("the file ends inside it", ...).
const char* line_error_text(int16_t code);

// ---------------------------------------------------------------- line files

// The int16 count at the start of a .bin or .hdr: line_ok, line_short or
// line_negative_count.
int16_t read_segment_total(std::FILE* f, int16_t& count);
// Reads the counts at the heads of <line>.bin and <line>.hdr: 0 when both
// can be read and agree; else -1, with a message that says which file
// cannot be read or that the counts differ.
int16_t check_line_counts(const std::string& line);
// The next .hdr entry.
int16_t read_index_entry(std::FILE* hdr, segment_index_entry& e);
// The head of the segment at the file position (npts checked not negative).
int16_t read_segment_head(std::FILE* bin, line_segment& s);
// n points at the file position.
int16_t read_points(std::FILE* f, int16_t n, line_point* points);
// The attribute of segment i (byte 4 x i).
int16_t read_attribute_at(std::FILE* atr, int32_t i, int32_t& attribute);
// Moves to an absolute offset: line_bad_offset when it is negative or past
// the end of the file.
int16_t seek_line_file(std::FILE* f, int32_t offset);

// A .bin read segment after segment: its size taken once and the position
// followed, so that an offset where the last read ended needs no seek. The
// file must not change while it is read.
struct bin_reader {
    std::FILE* f;
    long size = -1;  // -1 when it cannot be told: every offset is refused
    long at = -1;    // the file position, -1 when not known

    explicit bin_reader(std::FILE* file);
    // The head of the segment at the offset; the offsets that seek_line_file
    // refuses give line_bad_offset.
    int16_t head_at(int32_t offset, line_segment& head);
    // The next n points, as read_points.
    int16_t points(int16_t n, line_point* out);
};

// The segment at the .bin offset into the buffer (npts, box, points; the
// attribute is left alone).
int16_t load_bin_segment(std::FILE* bin, int32_t offset, working_segment& buf);

// ---------------------------------------------------------------- work files

// Creates "skarvel.tmp" ("w+b") and "skarvel.out" ("wb") in the current
// directory, resets the line state and sets the mark "skarvel.run", which
// stays until mark_changes_written: while it is there no line text holds
// the run's changes. When an earlier run left the mark, its work files that
// are not empty are first kept aside as kept<N>.tmp and .out (the first
// number that neither name has), each with a message. 0; -1 when the temp
// file cannot be created, -2 when the scratch file cannot, -3 when a work
// file to be kept cannot be (a message says so; nothing is emptied), -4
// when the mark cannot be set.
int16_t open_work_files();
// Removes the mark: the run's changes are written to a line text, given up
// with 'n', or none were made.
void mark_changes_written();
// Closes whatever of the work files is open. Call it before
// vpc::dos_close_all, which would leave these handles dangling.
void close_work_files();

// Appends the buffer as a temp record (flushed) and notes its offset: the
// record number, or -1, -2, -3, -4 when the write of the attribute, the
// count, the box or the points fell short, -5 when the table of records is
// full or the buffer's count is outside 0 to 1000, -6 without a work file.
int16_t append_temp_record(const working_segment& buf);
// The temp record at the offset into the buffer (attribute, npts, box, points).
int16_t read_temp_record(int32_t offset, working_segment& buf);
// The temp record by number.
int16_t load_temp_record(int16_t record, working_segment& buf);

// A new segment of the edited line whose data is the temp record: its
// number, or -1 when the line holds max_segments segments already.
int16_t add_segment(int16_t record);

// ---------------------------------------------------------------- .raw text

// Field widths of one writer of .raw text.
struct raw_format {
    int attribute_width;     // the attribute right-aligned in this many columns
    const char* point;       // printf format of latitude and longitude (two doubles)
    const char* after_last;  // written after the last segment
};

extern const raw_format skarvel_raw_format;  // "%6ld", "%10.6f %11.6f", "\n\n"
extern const raw_format quendle_raw_format;  // "%5ld", "%8.5f %11.5f", nothing

// The attribute, with no line break after it.
void write_raw_attribute(std::FILE* out, const raw_format& format, int32_t attribute);
// Point k (from 0): "\n" when k is a multiple of 3, else "  ", then the point.
void write_raw_point(std::FILE* out, const raw_format& format, int32_t k, double lat, double lon);
// "//\n" after the last point.
void write_raw_end(std::FILE* out);
// A whole segment, with dlat and dlon added to every point.
void write_raw_segment(std::FILE* out, const raw_format& format, int32_t attribute, const line_point* points,
                       int32_t npts, double dlat = 0.0, double dlon = 0.0);

// ---------------------------------------------------------------- the editor's writers

// Results of write_raw.
constexpr int16_t raw_written = 0;
// The line files cannot give every live segment: nothing is written when
// they cannot be read, their counts differ or no name is typed; else the
// text ends before the segment that cannot be read or leaves it out.
constexpr int16_t raw_incomplete = -1;
// The output could not be created or written whole: any file of its name,
// and "skarvel.raw", are as they were.
constexpr int16_t raw_not_written = -2;
// The line text is written whole; "skarvel.raw" could not be, and any
// earlier one is as it was.
constexpr int16_t raw_deleted_lost = -3;

// Writes <name>.raw from the edited line (line: its base name) and, when
// segments were deleted, "skarvel.raw" from them; each replaces any earlier
// file whole, "skarvel.raw" only together with a whole line text. name is
// the base name on entry and the name of the file written (with ".raw") on
// return; the user may give another one when the file exists, and is asked
// again while the name typed is that of an existing file. One of the raw_
// results.
int16_t write_raw(std::string& name, const std::string& line);

// Overwrites the attribute of segment i in <line>.atr and sets the buffer's
// attribute: 0, or -1 when refused (the segment has a temp record, the .atr
// is missing or does not reach segment i, or the write fails).
int16_t write_attribute(working_segment& buf, const std::string& line, int16_t i, int32_t attribute);
