// Line files, the work files, the attribute rewrite and the .raw writers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include <filesystem>
#include <string>

#include "lineedit/line_files.h"
#include "pc/devices.h"
#include "pc/frontend.h"
#include "pc/vpc.h"
#include "tests/lineedit/editor_fixture.h"
#include "tests/lineedit/line_fixture.h"

namespace fs = std::filesystem;
using namespace line_fixture;

namespace {

// The editor's scratch drive C:, no input but the keys a test pushes, the
// console captured.
struct line_files : editor_fixture::scratch {
    std::FILE* open(const std::string& name, const char* mode = "rb")
    {
        std::FILE* f = vpc::dos_fopen(name, mode);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
};

working_segment& buffer_of(std::initializer_list<std::pair<float, float>> pts, int32_t attribute)
{
    static working_segment b;
    b.npts = int16_t(pts.size());
    b.attribute = attribute;
    int k = 0;
    for (auto [lat, lon] : pts) b.points[k++] = {lat, lon};
    b.box[0] = b.box[1] = b.box[2] = b.box[3] = 0;
    return b;
}

std::string raw_text(const raw_format& f, int32_t attribute, const std::vector<line_point>& pts)
{
    std::FILE* t = std::tmpfile();
    write_raw_segment(t, f, attribute, pts.data(), int32_t(pts.size()));
    std::string s(size_t(std::ftell(t)), '\0');
    std::rewind(t);
    EXPECT_EQ(std::fread(s.data(), 1, s.size(), t), s.size());
    std::fclose(t);
    return s;
}

}  // namespace

// The .hdr entries point at the .bin segments; boxes, points and attributes
// come back as written.
TEST_F(line_files, reads_the_three_files)
{
    const std::vector<seg> segs = coast();
    write(dir / "coast", make(segs));
    std::FILE* bin = open("coast.bin");
    std::FILE* hdr = open("COAST.HDR");
    std::FILE* atr = open("coast.atr");
    int16_t n = -1;
    ASSERT_EQ(read_segment_total(bin, n), line_ok);
    EXPECT_EQ(n, 3);
    ASSERT_EQ(read_segment_total(hdr, n), line_ok);
    for (int i = 0; i < 3; ++i) {
        segment_index_entry e{};
        ASSERT_EQ(read_index_entry(hdr, e), line_ok);
        working_segment& b = segment_buffer;
        ASSERT_EQ(load_bin_segment(bin, e.offset, b), line_ok);
        const seg& want = segs[size_t(i)];
        ASSERT_EQ(b.npts, int16_t(want.points.size()));
        for (int k = 0; k < b.npts; ++k) {
            EXPECT_EQ(b.points[k].lat, want.points[size_t(k)].first);
            EXPECT_EQ(b.points[k].lon, want.points[size_t(k)].second);
        }
        float box[4];
        box_of(want, box);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(b.box[k], box[k]) << k;
        EXPECT_EQ(e.box[box_max_lat], box[box_max_lat]);
        int32_t a = 0;
        ASSERT_EQ(read_attribute_at(atr, i, a), line_ok);
        EXPECT_EQ(a, want.attribute);
    }
    segment_index_entry e{};
    EXPECT_EQ(read_index_entry(hdr, e), line_short);  // past the last entry
    int32_t a = 0;
    EXPECT_EQ(read_attribute_at(atr, 3, a), line_short);
    for (std::FILE* f : {bin, hdr, atr}) vpc::dos_fclose(f);
}

// Segments whose counts or offsets lie are refused, and the buffer's count
// and box stay as they were.
TEST_F(line_files, lying_counts_are_refused)
{
    struct lie {
        const char* what;
        int16_t npts;    // count in the file
        int points;      // points really present
        int32_t offset;  // where the segment is looked for
        int16_t expected;
    } lies[] = {
        {"count beyond the file", 5, 1, 2, line_short},
        {"negative count", -1, 0, 2, line_negative_count},
        {"more than the buffer", 1001, 1001, 2, line_too_many_points},
        {"offset past the end", 1, 1, 4000, line_bad_offset},
        {"negative offset", 1, 1, -4, line_bad_offset},
    };
    for (const lie& l : lies) {
        std::string bin;
        put16(bin, 1);
        put16(bin, l.npts);
        for (int k = 0; k < 4; ++k) putf(bin, 7.0f);
        for (int k = 0; k < l.points; ++k) {
            putf(bin, 1.0f);
            putf(bin, 2.0f);
        }
        save(dir / "lie.bin", bin);
        std::FILE* f = open("lie.bin");
        segment_buffer.npts = 42;
        segment_buffer.box[0] = 9.0f;
        EXPECT_EQ(load_bin_segment(f, l.offset, segment_buffer), l.expected) << l.what;
        EXPECT_EQ(segment_buffer.npts, 42) << l.what;
        EXPECT_EQ(segment_buffer.box[0], 9.0f) << l.what;
        EXPECT_STRNE(line_error_text(l.expected), "no error");
        vpc::dos_fclose(f);
    }
    std::string neg;
    put16(neg, -3);
    save(dir / "neg.bin", neg);
    std::FILE* f = open("neg.bin");
    int16_t n = 0;
    EXPECT_EQ(read_segment_total(f, n), line_negative_count);
    EXPECT_EQ(read_segment_total(f, n), line_short);
    vpc::dos_fclose(f);
}

// Temp records append one after another, come back by number, and become
// new segments of the line.
TEST_F(line_files, temp_records_round_trip)
{
    EXPECT_EQ(append_temp_record(buffer_of({{1, 2}}, 5)), -6);  // no work file yet
    ASSERT_EQ(open_work_files(), 0);
    EXPECT_TRUE(fs::exists(dir / "skarvel.tmp"));
    EXPECT_TRUE(fs::exists(dir / "skarvel.out"));

    working_segment& a = buffer_of({{1.5f, 2.5f}, {3.5f, 4.5f}}, 77);
    a.box[0] = -1.0f;
    a.box[3] = 8.0f;
    EXPECT_EQ(append_temp_record(a), 0);
    EXPECT_EQ(append_temp_record(buffer_of({}, -9)), 1);
    EXPECT_EQ(temp_count, 2);
    EXPECT_EQ(temp_offsets[0], 0);
    EXPECT_EQ(temp_offsets[1], 4 + 2 + 16 + 2 * 8);

    ASSERT_EQ(load_temp_record(0, segment_buffer), line_ok);
    EXPECT_EQ(segment_buffer.attribute, 77);
    EXPECT_EQ(segment_buffer.npts, 2);
    EXPECT_EQ(segment_buffer.box[0], -1.0f);
    EXPECT_EQ(segment_buffer.box[3], 8.0f);
    EXPECT_EQ(segment_buffer.points[1].lon, 4.5f);
    ASSERT_EQ(load_temp_record(1, segment_buffer), line_ok);
    EXPECT_EQ(segment_buffer.attribute, -9);
    EXPECT_EQ(segment_buffer.npts, 0);
    EXPECT_EQ(load_temp_record(2, segment_buffer), line_no_record);
    EXPECT_EQ(load_temp_record(-1, segment_buffer), line_no_record);

    working_segment& big = buffer_of({}, 0);
    big.npts = 1001;
    EXPECT_EQ(append_temp_record(big), -5);
    EXPECT_EQ(temp_count, 2);

    segment_count = 3;
    EXPECT_EQ(add_segment(1), 3);
    EXPECT_EQ(segment_count, 4);
    EXPECT_EQ(segment_state[3], 1);
    segment_count = max_segments;
    EXPECT_EQ(add_segment(0), -1);
}

// One attribute is overwritten in place; segments with a temp record and
// numbers that the file does not reach are refused and leave it untouched.
TEST_F(line_files, attribute_rewrite_in_place)
{
    const dataset d = make(coast());
    write(dir / "coast", d);
    ASSERT_EQ(open_work_files(), 0);
    segment_count = 3;
    segment_state[0] = state_in_view;
    ASSERT_EQ(append_temp_record(buffer_of({{1, 2}}, 7)), 0);
    segment_state[1] = 0;

    working_segment& b = buffer_of({}, 1);
    EXPECT_EQ(write_attribute(b, "coast", 2, -555), 0);
    EXPECT_EQ(b.attribute, -555);
    std::string want = d.atr;
    std::string v;
    put32(v, -555);
    want.replace(8, 4, v);
    EXPECT_EQ(load(dir / "coast.atr"), want);

    b.attribute = 1;
    EXPECT_EQ(write_attribute(b, "coast", 1, 9), -1);  // has a temp record
    EXPECT_EQ(write_attribute(b, "coast", 3, 9), -1);  // past the end of the .atr
    EXPECT_EQ(write_attribute(b, "coast", -1, 9), -1);
    EXPECT_EQ(b.attribute, 1);
    EXPECT_EQ(load(dir / "coast.atr"), want);
    fs::remove(dir / "coast.atr");
    EXPECT_EQ(write_attribute(b, "coast", 0, 9), -1);
    EXPECT_FALSE(fs::exists(dir / "coast.atr"));
}

// Each writer's widths: the attribute line, three points a row, "//" glued
// to the last number.
TEST(raw_text, field_widths_of_every_writer)
{
    const std::vector<line_point> two = {{30.0f, -130.0f}, {36.0f, -120.0f}};
    const std::vector<line_point> four = {{45.5f, -110.0f}, {50.0f, -105.0f}, {47.0f, -107.0f}, {46.0f, -108.0f}};
    struct row {
        const raw_format* f;
        int32_t attribute;
        std::vector<line_point> pts;
        std::string text;
    } rows[] = {
        {&skarvel_raw_format, 101, {}, "   101//\n"},
        {&skarvel_raw_format, 101, two, "   101\n 30.000000 -130.000000   36.000000 -120.000000//\n"},
        {&skarvel_raw_format, 202, four,
         "   202\n 45.500000 -110.000000   50.000000 -105.000000   47.000000 -107.000000\n"
         " 46.000000 -108.000000//\n"},
        {&skarvel_raw_format, 1234567, {{-5.25f, 1.5f}}, "1234567\n -5.250000    1.500000//\n"},
        {&quendle_raw_format, 101, two, "  101\n30.00000  -130.00000  36.00000  -120.00000//\n"},
        {&quendle_raw_format, 3, {{40.0f, -110.0f}}, "    3\n40.00000  -110.00000//\n"},
    };
    for (const row& r : rows) EXPECT_EQ(raw_text(*r.f, r.attribute, r.pts), r.text);
    EXPECT_STREQ(skarvel_raw_format.after_last, "\n\n");
    EXPECT_STREQ(quendle_raw_format.after_last, "");
}

// The edited line: unchanged segments from the .bin, changed and added ones
// from the work file, deleted ones into "skarvel.raw"; a shift moves both.
TEST_F(line_files, write_raw_of_an_edited_line)
{
    std::vector<seg> segs = coast();
    segs.push_back({404, {{10.0f, 20.0f}}});
    write(dir / "coast", make(segs));
    ASSERT_EQ(open_work_files(), 0);
    segment_count = 4;
    segment_state[0] = state_in_view;
    segment_state[1] = append_temp_record(buffer_of({{1.0f, 2.0f}, {3.0f, 4.0f}}, 77));
    segment_state[2] = state_deleted;
    segment_state[3] = state_outside;
    ASSERT_EQ(add_segment(append_temp_record(buffer_of({{5.0f, 6.0f}}, 9999))), 4);
    shift_count = 1;
    shift_dlat = 0.5;
    shift_dlon = -1.0;

    std::string name = "out";
    EXPECT_EQ(write_raw(name, "coast"), 0);
    EXPECT_EQ(name, "out.raw");
    EXPECT_EQ(load(dir / "out.raw"),
              "   101\n 30.500000 -131.000000   36.500000 -121.000000//\n"
              "    77\n  1.500000    1.000000    3.500000    3.000000//\n"
              "   404\n 10.500000   19.000000//\n"
              "  9999\n  5.500000    5.000000//\n"
              "\n\n");
    EXPECT_EQ(load(dir / "skarvel.raw"), "   303\n 40.500000 -111.000000//\n");
    const std::string said = vpc::fe::transcript_take();
    EXPECT_NE(said.find("Deleted line going into 'skarvel.raw'\n\n"), std::string::npos) << said;
    EXPECT_NE(said.find("2 + 2 + 1 = 5 of 5\nPrinted 4 lines into 'out.raw'-- 2 line(s) changed and 1 deleted.\n\n"),
              std::string::npos)
        << said;
}

// No deleted segment: no "skarvel.raw"; no .atr: numbers from 1 and a note.
TEST_F(line_files, write_raw_without_deletions_or_attributes)
{
    write(dir / "coast", make(coast()), false);
    ASSERT_EQ(open_work_files(), 0);
    segment_count = 3;
    std::string name = "coast";
    EXPECT_EQ(write_raw(name, "coast"), 0);
    EXPECT_FALSE(fs::exists(dir / "skarvel.raw"));
    const std::string out = load(dir / "coast.raw");
    EXPECT_EQ(out.substr(0, 7), "     1\n");
    EXPECT_NE(out.find("\n     2\n"), std::string::npos);
    EXPECT_NE(out.find("\n     3\n 40.000000 -110.000000//\n\n\n"), std::string::npos) << out;
    EXPECT_NE(vpc::fe::transcript_take().find("\nNo attribute file found.\n"), std::string::npos);
}

// Declining to overwrite and typing coast2.txt writes coast2.raw and leaves
// the old file alone.
TEST_F(line_files, write_raw_asks_before_overwriting)
{
    write(dir / "coast", make(coast()));
    save(dir / "out.raw", "keep me");
    ASSERT_EQ(open_work_files(), 0);
    segment_count = 3;
    type("n");
    type("coast2.txt\r");
    std::string name = "out";
    EXPECT_EQ(write_raw(name, "coast"), 0);
    EXPECT_EQ(name, "coast2.raw");
    EXPECT_EQ(load(dir / "out.raw"), "keep me");
    EXPECT_EQ(load(dir / "coast2.raw").substr(0, 7), "   101\n");
    const std::string said = vpc::fe::transcript_take();
    EXPECT_NE(
        said.find("\n\nFile 'out.raw' already exits.  Do you want to overwrite it?  (y or n)\n\nGive new file name.\n"),
        std::string::npos)
        << said;
    EXPECT_NE(said.find("into 'coast2.raw'--"), std::string::npos) << said;

    type("y");
    name = "out";
    EXPECT_EQ(write_raw(name, "coast"), 0);
    EXPECT_EQ(load(dir / "out.raw"), load(dir / "coast2.raw"));
}

// Line files that lie or are missing: a clear message and -1, never a crash;
// a missing line leaves an existing output untouched.
TEST_F(line_files, write_raw_of_broken_line_files)
{
    dataset d = make(coast());
    d.hdr.replace(2 + 20, 4, std::string("\x9f\x86\x01\x00", 4));  // segment 1 at byte 99999
    write(dir / "coast", d);
    ASSERT_EQ(open_work_files(), 0);
    segment_count = 3;
    std::string name = "out";
    EXPECT_EQ(write_raw(name, "coast"), -1);
    EXPECT_EQ(load(dir / "out.raw"), "   101\n 30.000000 -130.000000   36.000000 -120.000000//\n\n\n");
    EXPECT_NE(vpc::fe::transcript_take().find("Segment 1 of 'coast': its offset lies outside the file."),
              std::string::npos);

    // A live segment past the .bin's count with no work-file record cannot
    // be written: the output is incomplete.
    write(dir / "coast", make(coast()));
    segment_count = 4;
    segment_state[3] = state_outside;
    name = "out";
    type("y");
    EXPECT_EQ(write_raw(name, "coast"), -1);
    EXPECT_NE(vpc::fe::transcript_take().find("Segment 3 has no data and is left out."), std::string::npos);

    save(dir / "old.raw", "old");
    save(dir / "skarvel.raw", "old deleted");
    segment_state[0] = state_deleted;
    type("y");
    name = "old";
    EXPECT_EQ(write_raw(name, "nothing"), -1);
    EXPECT_EQ(load(dir / "old.raw"), "old");
    EXPECT_EQ(load(dir / "skarvel.raw"), "old deleted");
    EXPECT_NE(vpc::fe::transcript_take().find("Could not read the line files of 'nothing'."), std::string::npos);
}

// The work files of a run that left its mark (no line text holds its
// changes) are kept aside at the next start, under the first number that
// no copy of either work file has; an empty work file, or one of a run
// whose changes were written, is started anew with no copy.
TEST_F(line_files, unwritten_work_files_kept_aside_at_the_next_start)
{
    const auto run_with_a_record = [&] {
        EXPECT_GE(append_temp_record(buffer_of({{1.0f, 2.0f}}, 7)), 0);
        close_work_files();
        return load(dir / "skarvel.tmp");
    };
    ASSERT_EQ(open_work_files(), 0);
    EXPECT_TRUE(fs::exists(dir / "skarvel.run"));
    const std::string work = run_with_a_record();
    save(dir / "kept1.out", "taken");
    ASSERT_EQ(open_work_files(), 0);
    EXPECT_EQ(load(dir / "kept2.tmp"), work);
    EXPECT_EQ(fs::file_size(dir / "skarvel.tmp"), 0u);
    EXPECT_NE(console().find("'skarvel.tmp' of an earlier run, whose changes no line text holds, is kept as "
                             "'kept2.tmp'.\n\n"),
              std::string::npos);
    run_with_a_record();
    ASSERT_EQ(open_work_files(), 0);
    EXPECT_EQ(load(dir / "kept2.tmp"), work);
    EXPECT_EQ(load(dir / "kept3.tmp"), work);
    EXPECT_NE(console().find("is kept as 'kept3.tmp'"), std::string::npos);

    close_work_files();
    ASSERT_EQ(open_work_files(), 0);  // an empty work file
    EXPECT_GE(append_temp_record(buffer_of({{1.0f, 2.0f}}, 7)), 0);
    mark_changes_written();
    EXPECT_FALSE(fs::exists(dir / "skarvel.run"));
    close_work_files();
    ASSERT_EQ(open_work_files(), 0);
    EXPECT_FALSE(fs::exists(dir / "kept4.tmp"));
    EXPECT_EQ(console().find("is kept as"), std::string::npos);
    EXPECT_EQ(fs::file_size(dir / "skarvel.tmp"), 0u);
    EXPECT_EQ(load(dir / "kept1.out"), "taken");
}

// Points read a block at a time: a whole run over several blocks reads back
// exactly; a file cut anywhere is short and still gives every whole float it
// holds, leaving the rest as it was.
TEST(line_points, read_in_blocks_and_cut_anywhere)
{
    constexpr int16_t n = 1100;
    std::string bytes;
    for (int k = 0; k < 2 * n; ++k) {
        const float v = float(k) * 0.25f - 100.0f;
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int b = 0; b < 4; ++b) bytes += char(uint8_t(bits >> (8 * b)));
    }
    const auto expected = [](int k) { return float(k) * 0.25f - 100.0f; };
    const size_t cuts[] = {bytes.size(), 0, 3, 4, 8 * 513 + 4, 8 * 512, bytes.size() - 1};
    for (size_t cut : cuts) {
        SCOPED_TRACE(cut);
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, cut, f);
        std::rewind(f);
        std::vector<line_point> points(n, line_point{7.0f, 7.0f});
        EXPECT_EQ(read_points(f, n, points.data()), cut == bytes.size() ? line_ok : line_short);
        std::fclose(f);
        for (int k = 0; k < 2 * n; ++k) {
            const float got = k % 2 ? points[size_t(k / 2)].lon : points[size_t(k / 2)].lat;
            ASSERT_EQ(got, size_t(k + 1) * 4 <= cut ? expected(k) : 7.0f) << k;
        }
    }
}

// A segment head and an index entry, each read in one go: cut anywhere, they
// are short and give every whole field they hold, leaving the rest as it
// was; a negative count stops just past itself, where the next read starts.
TEST(line_records, heads_and_entries_cut_anywhere)
{
    std::string head_bytes, entry_bytes;
    put16(head_bytes, 7);
    put32(entry_bytes, 1234);
    for (int k = 0; k < 4; ++k) {
        putf(head_bytes, float(k) + 0.5f);
        putf(entry_bytes, float(k) + 0.5f);
    }
    const auto file_of = [](const std::string& bytes, size_t cut) {
        std::FILE* f = std::tmpfile();
        std::fwrite(bytes.data(), 1, cut, f);
        std::rewind(f);
        return f;
    };
    // Each cut of a record whose leading field (lead bytes) reads as want.
    const auto check = [&](const std::string& bytes, size_t lead, auto record, auto read, auto lead_of, int32_t want) {
        for (size_t cut = 0; cut <= bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            std::FILE* f = file_of(bytes, cut);
            auto r = record;
            EXPECT_EQ(read(f, r), cut == bytes.size() ? line_ok : line_short);
            EXPECT_EQ(lead_of(r), cut >= lead ? want : -5);
            for (size_t k = 0; k < 4; ++k) EXPECT_EQ(r.box[k], cut >= lead + 4 * (k + 1) ? float(k) + 0.5f : 9.0f) << k;
            std::fclose(f);
        }
    };
    check(head_bytes, 2, line_segment{-5, {9, 9, 9, 9}}, read_segment_head,
          [](const line_segment& r) { return int32_t(r.npts); }, 7);
    check(entry_bytes, 4, segment_index_entry{-5, {9, 9, 9, 9}}, read_index_entry,
          [](const segment_index_entry& r) { return r.offset; }, 1234);
    std::string negative;
    put16(negative, -2);
    put16(negative, 3);
    for (int k = 0; k < 4; ++k) putf(negative, 1.0f);
    std::FILE* f = file_of(negative, negative.size());
    line_segment h{};
    EXPECT_EQ(read_segment_head(f, h), line_negative_count);
    EXPECT_EQ(std::ftell(f), 2);
    EXPECT_EQ(read_segment_head(f, h), line_ok);
    EXPECT_EQ(h.npts, 3);
    std::fclose(f);
}

// The segment reader follows its position: segments in file order, then out
// of order, after a short read and at offsets that seek_line_file refuses.
TEST_F(line_files, bin_reader_in_and_out_of_order)
{
    const std::vector<seg> segs = coast();
    const dataset d = make(segs);
    write(dir / "coast", d);
    std::FILE* bin = open("coast.bin");
    int16_t n = 0;
    ASSERT_EQ(read_segment_total(bin, n), line_ok);
    bin_reader reader(bin);
    EXPECT_EQ(reader.size, long(d.bin.size()));
    int32_t offsets[3];
    for (int i = 0, at = 2; i < 3; at += 18 + 8 * int(segs[size_t(i)].points.size()), ++i) offsets[i] = at;
    const auto read_segment = [&](int i, int16_t take) {
        line_segment head{};
        ASSERT_EQ(reader.head_at(offsets[i], head), line_ok) << i;
        ASSERT_EQ(head.npts, int16_t(segs[size_t(i)].points.size()));
        line_point p[4];
        ASSERT_EQ(reader.points(take, p), take <= head.npts ? line_ok : line_short) << i;
        EXPECT_EQ(p[0].lat, segs[size_t(i)].points[0].first) << i;
    };
    for (int i : {0, 1, 2, 1, 0, 2, 2}) read_segment(i, int16_t(segs[size_t(i)].points.size()));
    read_segment(1, 2);  // half a segment read: the next offset needs a seek
    read_segment(2, 1);
    read_segment(2, 2);  // the file ends inside the points
    read_segment(0, 2);
    line_segment head{};
    EXPECT_EQ(reader.head_at(-1, head), line_bad_offset);
    EXPECT_EQ(reader.head_at(int32_t(d.bin.size()) + 1, head), line_bad_offset);
    EXPECT_EQ(reader.head_at(int32_t(d.bin.size()), head), line_short);
    read_segment(1, 4);
    vpc::dos_fclose(bin);
}
