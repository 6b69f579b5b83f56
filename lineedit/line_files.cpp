// Line files, the line editor's work files and the .raw line text writers.
#include "lineedit/line_files.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "pc/binio.h"
#include "pc/vpc.h"

// Number of rows of segment_state in use. The rows below the .bin count stand for the line's own
// segments in file order; add_segment puts new ones after them.
int16_t segment_count = 0;
// One state per segment: zero or more is the number of a skarvel.tmp record that replaces the
// segment's data, and a negative value is a code such as state_deleted. write_raw picks the source
// of each segment from this alone.
int16_t segment_state[max_segments + 1];
// Byte offset in skarvel.tmp of each record, indexed by record number; only the first temp_count
// entries are valid.
int32_t temp_offsets[max_temp_records];
int16_t temp_count = 0;
working_segment segment_buffer;

// The two shifts count only while shift_count is above zero, and they are added when text is
// written, so the stored points stay unshifted.
int16_t shift_count = 0;
double shift_dlat = 0.0;
double shift_dlon = 0.0;

std::FILE* temp_file = nullptr;
std::FILE* scratch_file = nullptr;

const raw_format skarvel_raw_format = {6, "%10.6f %11.6f", "\n\n"};
const raw_format quendle_raw_format = {5, "%8.5f %11.5f", ""};

namespace {

// Unchanged segments until the first plot says otherwise.
const bool state_ready = [] {
    // Static storage starts at 0, which would read as "replaced by record 0", so every row needs a
    // real state before first use.
    std::fill(std::begin(segment_state), std::end(segment_state), state_outside);
    return true;
}();

// Takes the pointer by reference and clears it, so a second close does nothing and later tests of
// the pointer see the file as closed.
void close_file(std::FILE*& f)
{
    if (f) vpc::dos_fclose(f);
    f = nullptr;
}

bool write_box(std::FILE* f, const float box[4])
{
    for (int k = 0; k < 4; ++k)
        if (!binio::write_float32(f, box[k])) return false;
    return true;
}

// A box from the `got` bytes read of it: its whole fields in order, as
// field by field reading would fill them; line_short unless all four are
// there.
int16_t box_from(const uint8_t* bytes, size_t got, float box[4])
{
    // With 10 bytes, for example, box[0] and box[1] are filled, box[2] and box[3] keep their old
    // values and the result is line_short.
    for (size_t k = 0; k < 4; ++k) {
        if (got < 4 * (k + 1)) return line_short;
        box[k] = binio::get_float32(bytes + 4 * k);
    }
    return line_ok;
}

// One segment read whole before anything of it is written.
struct segment_data {
    int32_t attribute = 0;
    line_segment head{};
    // A vector, not a working_segment, so that a segment of more than 1000 points can still be
    // copied to the text.
    std::vector<line_point> points;
};

// Leaves s.attribute alone, because the .bin holds none; the caller sets it beforehand. The resize
// is sound since read_segment_head has already refused a negative count.
int16_t read_bin_data(std::FILE* bin, int32_t offset, segment_data& s)
{
    int16_t r = seek_line_file(bin, offset);
    if (r == line_ok) r = read_segment_head(bin, s.head);
    if (r != line_ok) return r;
    s.points.resize(size_t(s.head.npts));
    return read_points(bin, s.head.npts, s.points.data());
}

// Unlike read_bin_data, this replaces s.attribute, because a work-file record begins with its own
// attribute.
int16_t read_temp_data(int16_t record, segment_data& s)
{
    if (!temp_file) return line_no_work_file;
    if (record < 0 || record >= temp_count) return line_no_record;
    int16_t r = seek_line_file(temp_file, temp_offsets[record]);
    if (r != line_ok) return r;
    if (!binio::read_int32(temp_file, s.attribute)) return line_short;
    r = read_segment_head(temp_file, s.head);
    if (r != line_ok) return r;
    s.points.resize(size_t(s.head.npts));
    return read_points(temp_file, s.head.npts, s.points.data());
}

double shift_of(double d) { return shift_count > 0 ? d : 0.0; }

void say_counts_differ(const std::string& line, int16_t bin_count, int16_t hdr_count)
{
    vpc::con_printf("'%s.bin' holds %d segments but '%s.hdr' indexes %d: the line files do not agree.\n\n",
                    line.c_str(), bin_count, line.c_str(), hdr_count);
}

// The count at the head of one line file; a message when it cannot be read.
bool read_count_of(const std::string& file, int16_t& count)
{
    vpc::dos_file f(file, "rb");
    if (!f) {
        vpc::con_printf("Could not open '%s' to read.\n\n", file.c_str());
        return false;
    }
    const int16_t r = read_segment_total(f.get(), count);
    if (r != line_ok) vpc::con_printf("The segment count of '%s': %s.\n\n", file.c_str(), line_error_text(r));
    return r == line_ok;
}

}  // namespace

void reset_line_state()
{
    segment_count = 0;
    std::fill(std::begin(segment_state), std::end(segment_state), state_outside);
    temp_count = 0;
    shift_count = 0;
    shift_dlat = 0.0;
    shift_dlon = 0.0;
}

int deleted_segment_count()
{
    return int(std::count(segment_state, segment_state + std::max<int16_t>(segment_count, 0), state_deleted));
}

const char* line_error_text(int16_t code)
{
    switch (code) {
    case line_ok: return "no error";
    case line_short: return "the file ends inside it";
    case line_negative_count: return "its count is negative";
    case line_too_many_points: return "it has more than 1000 points";
    case line_bad_offset: return "its offset lies outside the file";
    case line_no_record: return "its work-file record does not exist";
    case line_no_work_file: return "the work file is not open";
    case line_write_failed: return "it could not be written";
    default: return "it cannot be read";
    }
}

// ---------------------------------------------------------------- line files

int16_t read_segment_total(std::FILE* f, int16_t& count)
{
    if (!binio::read_int16(f, count)) return line_short;
    return count < 0 ? line_negative_count : line_ok;
}

int16_t check_line_counts(const std::string& line)
{
    int16_t bin_count = 0, hdr_count = 0;
    // The .hdr is not opened once the .bin has failed, so the user gets one message for the first
    // file that cannot be read.
    if (!read_count_of(line + ".bin", bin_count) || !read_count_of(line + ".hdr", hdr_count)) return -1;
    if (bin_count == hdr_count) return 0;
    say_counts_differ(line, bin_count, hdr_count);
    return -1;
}

// Both records are read in one call each.
int16_t read_index_entry(std::FILE* hdr, segment_index_entry& e)
{
    // An index entry is 20 bytes: a 4-byte offset into the .bin, then the box as four floats.
    // Entries follow one another, so repeated calls walk the segments in order.
    uint8_t b[20];
    const size_t got = std::fread(b, 1, sizeof b, hdr);
    if (got < 4) return line_short;
    e.offset = binio::get_int32(b);
    return box_from(b + 4, got - 4, e.box);
}

int16_t read_segment_head(std::FILE* bin, line_segment& s)
{
    // A segment head is 18 bytes: a 2-byte point count and a 16-byte box. The points follow
    // directly.
    uint8_t b[18];
    const size_t got = std::fread(b, 1, sizeof b, bin);
    if (got < 2) return line_short;
    s.npts = binio::get_int16(b);
    // Tested before the box, so a bad count is reported as such even when the file ends early.
    // After a full 18-byte read the seek goes back 16.
    if (s.npts < 0) {
        // The file is left just past the count, where reading stopped.
        std::fseek(bin, 2 - long(got), SEEK_CUR);
        return line_negative_count;
    }
    return box_from(b + 2, got - 2, s.box);
}

// Sets no upper limit: the caller must provide room for n points, and checks n against a fixed
// buffer first. With n of 0 nothing is read and the result is line_ok.
int16_t read_points(std::FILE* f, int16_t n, line_point* points)
{
    if (n < 0) return line_negative_count;
    // The points' bytes a block at a time, then converted: a short file
    // still fills every whole float that it holds, as field by field would.
    constexpr size_t block_points = 512;
    uint8_t bytes[block_points * 8];
    const auto value = [&bytes](size_t i) { return binio::get_float32(bytes + i); };
    for (size_t done = 0; done < size_t(n);) {
        const size_t want = std::min(size_t(n) - done, block_points) * 8;
        const size_t got = std::fread(bytes, 1, want, f);
        if constexpr (std::endian::native == std::endian::little && sizeof(line_point) == 8) {
            // The file's order is the host's: the whole points are its bytes.
            std::memcpy(points + done, bytes, got / 8 * 8);
            done += got / 8;
        } else {
            for (size_t i = 0; i + 8 <= got; i += 8) {
                points[done].lat = value(i);
                points[done].lon = value(i + 4);
                ++done;
            }
        }
        if (got != want) {
            // Four to seven bytes left over hold one more latitude. If 20 of 24 bytes arrive,
            // points 0 and 1 are whole and point 2 gets its lat only. The index stays below n
            // because fewer bytes came than were wanted.
            if (got % 8 >= 4) points[done].lat = value(got - got % 8);
            return line_short;
        }
    }
    return line_ok;
}

// The .atr has no count at its head: attribute i lies at byte 4 * i, so number 3 is at byte 12.
// The upper limit on i keeps that product within 32 bits.
int16_t read_attribute_at(std::FILE* atr, int32_t i, int32_t& attribute)
{
    if (i < 0 || i > INT32_MAX / 4) return line_bad_offset;
    const int16_t r = seek_line_file(atr, 4 * i);
    if (r != line_ok) return r;
    return binio::read_int32(atr, attribute) ? line_ok : line_short;
}

// The size is measured because fseek may accept a position past the end. An offset equal to the
// size passes, and the read that follows then reports line_short.
int16_t seek_line_file(std::FILE* f, int32_t offset)
{
    if (offset < 0 || std::fseek(f, 0, SEEK_END) != 0) return line_bad_offset;
    const long size = std::ftell(f);
    if (size < 0 || offset > size || std::fseek(f, offset, SEEK_SET) != 0) return line_bad_offset;
    return line_ok;
}

// Measures the file once and returns to where it stood. If a step fails, size and at keep their
// initial values.
bin_reader::bin_reader(std::FILE* file) : f(file)
{
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return;
    const long end = std::ftell(f);
    if (std::fseek(f, here, SEEK_SET) != 0) return;
    size = end;
    at = here;
}

int16_t bin_reader::head_at(int32_t offset, line_segment& head)
{
    if (offset < 0 || size < 0 || offset > size) return line_bad_offset;
    // Segments read in file order need no seek. A head at offset 2 ends at 20, ten points end at
    // 100, and a next head at 100 is read straight on.
    if (offset != at) {
        at = -1;
        if (std::fseek(f, offset, SEEK_SET) != 0) return line_bad_offset;
    }
    // The position counts as unknown until the read succeeds, so after a failure the next head_at
    // has to seek.
    at = -1;
    const int16_t r = read_segment_head(f, head);
    if (r == line_ok) at = long(offset) + 18;
    return r;
}

// Reads from the current position without seeking, so it belongs right after head_at, with the
// npts of that head.
int16_t bin_reader::points(int16_t n, line_point* out)
{
    const long start = at;
    at = -1;
    const int16_t r = read_points(f, n, out);
    if (r == line_ok && start >= 0) at = start + 8L * n;
    return r;
}

// The head goes into a local first, so a bad offset, head or count leaves buf untouched. A short
// read of the points may replace some of them while npts and box stay old. The attribute is not
// set here.
int16_t load_bin_segment(std::FILE* bin, int32_t offset, working_segment& buf)
{
    int16_t r = seek_line_file(bin, offset);
    line_segment head{};
    if (r == line_ok) r = read_segment_head(bin, head);
    if (r != line_ok) return r;
    // Must come before read_points, which would otherwise write past the end of buf.points.
    if (head.npts > max_segment_points) return line_too_many_points;
    r = read_points(bin, head.npts, buf.points);
    if (r != line_ok) return r;
    buf.npts = head.npts;
    std::copy(head.box, head.box + 4, buf.box);
    return line_ok;
}

// ---------------------------------------------------------------- work files

namespace {

// The work files that every run starts anew, and the mark of a run whose
// changes no line text holds yet.
const char* const work_file_names[] = {"skarvel.tmp", "skarvel.out"};
const char* const unwritten_mark = "skarvel.run";

bool file_exists(const std::string& name)
{
    vpc::dos_stamp st;
    return vpc::dos_stamp_of(name, st);
}

// The work files of an earlier run that are not empty, kept aside
// (vpc::dos_keep_aside); false, with a message, when one cannot be.
bool keep_work_files_aside()
{
    std::vector<std::string> now;
    const bool all = vpc::dos_keep_aside({std::begin(work_file_names), std::end(work_file_names)}, now);
    for (size_t k = 0; k < now.size(); ++k) {
        const char* work = work_file_names[k];
        if (now[k].empty()) continue;
        if (now[k] == work)
            vpc::con_printf("Could not keep '%s' of an earlier run aside, so it is not started anew.\n\n", work);
        else
            vpc::con_printf("'%s' of an earlier run, whose changes no line text holds, is kept as '%s'.\n\n", work,
                            now[k].c_str());
    }
    return all;
}

}  // namespace

int16_t open_work_files()
{
    close_work_files();
    reset_line_state();
    if (file_exists(unwritten_mark) && !keep_work_files_aside()) return -3;
    temp_file = vpc::dos_fopen("skarvel.tmp", "w+b");
    if (!temp_file) return -1;
    scratch_file = vpc::dos_fopen("skarvel.out", "wb");
    if (!scratch_file) return -2;
    if (!vpc::dos_file(unwritten_mark, "wb")) return -4;
    return 0;
}

void mark_changes_written() { vpc::dos_remove(unwritten_mark); }

void close_work_files()
{
    close_file(temp_file);
    close_file(scratch_file);
}

// A record is the attribute, the point count, the box and the points: 22 bytes plus 8 per point,
// so 46 for three points. The negative result tells which part failed.
int16_t append_temp_record(const working_segment& buf)
{
    if (!temp_file) return -6;
    if (temp_count >= max_temp_records || buf.npts < 0 || buf.npts > max_segment_points) return -5;
    // Reading records moves the file position, so each append first goes back to the end.
    if (std::fseek(temp_file, 0, SEEK_END) != 0) return -1;
    const long offset = std::ftell(temp_file);
    if (offset < 0 || offset > INT32_MAX) return -1;
    if (!binio::write_int32(temp_file, buf.attribute)) return -1;
    if (!binio::write_int16(temp_file, buf.npts)) return -2;
    if (!write_box(temp_file, buf.box)) return -3;
    for (int16_t k = 0; k < buf.npts; ++k)
        if (!binio::write_float32(temp_file, buf.points[k].lat) || !binio::write_float32(temp_file, buf.points[k].lon))
            return -4;
    // Flushing makes a failed write show up before the record is counted. Until then temp_count is
    // unchanged, so a partial record has no number and the next append goes after it.
    if (std::fflush(temp_file) != 0) return -4;
    temp_offsets[temp_count] = int32_t(offset);
    // Returns the number before the increment: the first record is 0, which is also the value to
    // store in segment_state.
    return temp_count++;
}

// Trusts that offset is the start of a record; load_temp_record gets it from temp_offsets after
// checking the number.
int16_t read_temp_record(int32_t offset, working_segment& buf)
{
    if (!temp_file) return line_no_work_file;
    int16_t r = seek_line_file(temp_file, offset);
    if (r != line_ok) return r;
    int32_t attribute;
    line_segment head{};
    if (!binio::read_int32(temp_file, attribute)) return line_short;
    r = read_segment_head(temp_file, head);
    if (r != line_ok) return r;
    if (head.npts > max_segment_points) return line_too_many_points;
    r = read_points(temp_file, head.npts, buf.points);
    if (r != line_ok) return r;
    buf.attribute = attribute;
    buf.npts = head.npts;
    std::copy(head.box, head.box + 4, buf.box);
    return line_ok;
}

int16_t load_temp_record(int16_t record, working_segment& buf)
{
    if (record < 0 || record >= temp_count) return line_no_record;
    return read_temp_record(temp_offsets[record], buf);
}

// The new row holds a record number from the start, since the segment has no data in the line
// files. Returns its row, or -1 when the table is full.
int16_t add_segment(int16_t record)
{
    if (segment_count < 0 || segment_count >= max_segments) return -1;
    segment_state[segment_count] = record;
    return segment_count++;
}

// ---------------------------------------------------------------- .raw text

void write_raw_attribute(std::FILE* out, const raw_format& format, int32_t attribute)
{
    // The width is a minimum: with 6, attribute 42 gets four leading spaces, and a longer number
    // is printed whole. No line break follows, because point 0 brings its own.
    std::fprintf(out, "%*ld", format.attribute_width, long(attribute));
}

void write_raw_point(std::FILE* out, const raw_format& format, int32_t k, double lat, double lon)
{
    // Puts three points on a line: k = 0, 3, 6 start a new one, the others follow after two
    // spaces.
    std::fputs(k % 3 == 0 ? "\n" : "  ", out);
    std::fprintf(out, format.point, lat, lon);
}

// The mark follows the last point on the same line, or the attribute when the segment has no
// points.
void write_raw_end(std::FILE* out) { std::fputs("//\n", out); }

void write_raw_segment(std::FILE* out, const raw_format& format, int32_t attribute, const line_point* points,
                       int32_t npts, double dlat, double dlon)
{
    write_raw_attribute(out, format, attribute);
    for (int32_t k = 0; k < npts; ++k)
        write_raw_point(out, format, k, double(points[k].lat) + dlat, double(points[k].lon) + dlon);
    write_raw_end(out);
}

// ---------------------------------------------------------------- the editor's writers

namespace {

// "%s.raw" of the name, asking before an existing file is replaced, again
// for every other name typed while it names an existing file; false when no
// name is typed.
bool choose_raw_path(std::string& name, std::string& path)
{
    for (path = name + ".raw"; vpc::dos_file(path, "rt"); path = name + ".raw") {
        vpc::con_printf("\n\nFile '%s' already exits.  Do you want to overwrite it?  (y or n)\n\n", path.c_str());
        if (vpc::getch() == 'y') break;
        vpc::con_printf("Give new file name.\n");
        std::string word;
        if (!vpc::con_read_word(word)) {
            vpc::con_printf("No file name given.  Nothing is written.\n\n");
            return false;
        }
        name = word.substr(0, word.find('.'));
    }
    return true;
}

// The edited line's .bin and .hdr, each at its first entry, and their
// count; false, with a message, when they cannot be read or their counts
// differ.
bool open_line_files(const std::string& line, vpc::dos_file& bin, vpc::dos_file& hdr, int16_t& count)
{
    bin = vpc::dos_file(line + ".bin", "rb");
    hdr = vpc::dos_file(line + ".hdr", "rb");
    int16_t hdr_count = 0;
    if (!bin || !hdr || read_segment_total(bin.get(), count) != line_ok ||
        read_segment_total(hdr.get(), hdr_count) != line_ok) {
        vpc::con_printf("Could not read the line files of '%s'.  Nothing is written.\n\n", line.c_str());
        return false;
    }
    if (count == hdr_count) return true;
    say_counts_differ(line, count, hdr_count);
    vpc::con_printf("The line text of '%s' could not hold every segment.  Nothing is written.\n\n", line.c_str());
    return false;
}

}  // namespace

int16_t write_raw(std::string& name, const std::string& line)
{
    // The line files are read before any output is created, so that a
    // missing line, or one whose .bin and .hdr disagree, leaves every file
    // alone.
    std::string path;
    vpc::dos_file bin, hdr;
    int16_t bin_count = 0;
    if (!choose_raw_path(name, path) || !open_line_files(line, bin, hdr, bin_count)) return raw_incomplete;
    vpc::dos_replace out(path, "wt");
    if (!out) {
        vpc::con_printf("Could not open '%s' to write.\n\n", path.c_str());
        return raw_not_written;
    }
    name = path;
    const bool any_deleted = deleted_segment_count() > 0;
    vpc::dos_replace deleted;
    if (any_deleted) {
        deleted = vpc::dos_replace("skarvel.raw", "wt");
        vpc::con_printf(deleted ? "Deleted line going into 'skarvel.raw'\n\n"
                                : "Could not open 'skarvel.raw' to write.  Deleted lines will be lost.\n\n");
    }
    vpc::dos_file atr(line + ".atr", "rb");
    if (!atr) vpc::con_printf("\nNo attribute file found.\n");

    const double dlat = shift_of(shift_dlat), dlon = shift_of(shift_dlon);
    int unchanged = 0, changed = 0, gone = 0;
    segment_index_entry entry{};
    int32_t attribute = 0;
    bool atr_short_told = false;
    int16_t result = raw_written;
    for (int16_t i = 0; i < segment_count; ++i) {
        // Segments past the .bin count were added during the run: they have
        // no .hdr entry or attribute, and keep the last ones read.
        const bool original = i < bin_count;
        if (original && read_index_entry(hdr.get(), entry) != line_ok) {
            vpc::con_printf("\nSegment %d of '%s.hdr': the file ends inside it.\n\n", i, line.c_str());
            result = raw_incomplete;
            break;
        }
        if (!atr)
            attribute = i + 1;
        else if (original && !binio::read_int32(atr.get(), attribute) && !atr_short_told) {
            vpc::con_printf("\n'%s.atr' ends at segment %d: the later segments keep the last attribute.\n",
                            line.c_str(), i);
            atr_short_told = true;
        }

        const int16_t state = segment_state[i];
        segment_data s;
        s.attribute = attribute;
        if (state == state_deleted) {
            ++gone;
            // A segment added during the run has no data in the line files.
            if (deleted && original) {
                const int16_t r = read_bin_data(bin.get(), entry.offset, s);
                if (r == line_ok)
                    write_raw_segment(deleted.get(), skarvel_raw_format, s.attribute, s.points.data(),
                                      int32_t(s.points.size()), dlat, dlon);
                else
                    vpc::con_printf("\nDeleted segment %d of '%s': %s.  It is not kept in 'skarvel.raw'.\n", i,
                                    line.c_str(), line_error_text(r));
            }
        } else if (state < 0 && !original) {
            // A live segment that the output cannot hold: the text is incomplete.
            vpc::con_printf("\nSegment %d has no data and is left out.\n", i);
            result = raw_incomplete;
        } else {
            const int16_t r = state >= 0 ? read_temp_data(state, s) : read_bin_data(bin.get(), entry.offset, s);
            ++(state >= 0 ? changed : unchanged);
            if (r != line_ok) {
                vpc::con_printf("\nSegment %d of '%s': %s.  The output ends before it.\n\n", i, line.c_str(),
                                line_error_text(r));
                result = raw_incomplete;
                break;
            }
            write_raw_segment(out.get(), skarvel_raw_format, s.attribute, s.points.data(), int32_t(s.points.size()),
                              dlat, dlon);
        }
        vpc::con_printf("%c%d + %d + %d = %d of %d", 13, unchanged, changed, gone, unchanged + changed + gone,
                        int(segment_count));
    }

    vpc::con_printf("\nPrinted %d lines into '%s'-- %d line(s) changed and %d deleted.\n\n", unchanged + changed,
                    path.c_str(), changed, gone);
    std::fputs(skarvel_raw_format.after_last, out.get());
    if (!out.commit()) {
        vpc::con_printf("Could not write '%s' in full: it is left as it was%s.\n\n", path.c_str(),
                        deleted ? ", and so is 'skarvel.raw'" : "");
        return raw_not_written;
    }
    // The deleted segments' text replaces an earlier one only now that the
    // line text that lacks them is in place.
    if (!any_deleted) return result;
    const bool opened = bool(deleted);
    if (opened && deleted.commit()) return result;
    if (opened)
        vpc::con_printf(
            "Could not write 'skarvel.raw' in full: it is left as it was.  Deleted lines will be lost.\n\n");
    return result == raw_written ? raw_deleted_lost : result;
}

int16_t write_attribute(working_segment& buf, const std::string& line, int16_t i, int32_t attribute)
{
    // A segment with a work-file record is refused, because write_raw takes its attribute from
    // that record and would ignore the .atr.
    if (i < 0 || segment_state[i] >= 0) return -1;
    vpc::dos_file atr(line + ".atr", "r+b");
    if (!atr) return -1;
    // Only an attribute that exists is replaced: writing past the end would
    // fill the gap with zeros.
    int32_t old;
    if (read_attribute_at(atr.get(), i, old) != line_ok) return -1;
    // The check above has moved the position past the attribute, and C requires a seek between
    // reading and writing the same stream. buf.attribute follows only once the close has
    // succeeded.
    if (std::fseek(atr.get(), 4L * i, SEEK_SET) != 0 || !binio::write_int32(atr.get(), attribute) || !atr.close())
        return -1;
    buf.attribute = attribute;
    return 0;
}
