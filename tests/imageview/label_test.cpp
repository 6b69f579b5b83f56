// The description reader's core: a table of descriptions read into records
// and compared field by field, in both forms of the reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "imageview/label.h"
#include "pc/text_scan.h"

namespace {

// Projection set-up calls seen by the test mode.
struct albers_call {
    // Counts the hook's calls since the last reset. The hook carries the old value forward, so a
    // second call for one description would show as 2 instead of being hidden by the overwrite.
    int calls = 0;
    // Starts outside the ellipsoid table, so a row of 0 in a check can only have come from a call.
    int16_t row = -1;
    double lat0 = 0, lat1 = 0, lat2 = 0, lon0 = 0;
} albers_seen;
// Arguments of the latest Mercator set-up. It works as the Albers record does: calls adds up,
// while the other fields hold the last call's values.
struct mercator_call {
    int calls = 0;
    double lat = 0, lon = 0, pixsize = 0;
} mercator_seen;
// Raised by the after_read hook. The table test expects exactly 1 after a full read that succeeds
// and 0 after a refused description or a reduced read.
int menu_updates = 0;

// Stands in for the Albers set-up and computes nothing, so the checks see the numbers as the
// reader passed them.
void test_albers(int16_t row, double lat0, double lat1, double lat2, double lon0)
{
    // The braces fill the members in declaration order, so a new member must be added at the
    // matching place here. The right side is built before the assignment, which is why calls can
    // still be read from the old record.
    albers_seen = {albers_seen.calls + 1, row, lat0, lat1, lat2, lon0};
}
// Stands in for the Mercator set-up with a formula that is easy to check: latitude 40 and
// longitude -105 give x0 = -1050 and y0 = -400, which the reader must store as the map origin. A
// pixel size of 0 returns false, and that drives the case of a projection that cannot be set up.
bool test_mercator(double lat, double lon, double pixsize, double& x0, double& y0)
{
    mercator_seen = {mercator_seen.calls + 1, lat, lon, pixsize};
    x0 = lon * 10;
    y0 = -lat * 10;
    return pixsize > 0;
}
void test_menus(int16_t) { ++menu_updates; }

// Full form of the reader: the default mode with its three hooks replaced by the recorders above.
// The reduced form comes from reduced_label_mode() and reaches none of these recorders, so their
// counters must stay 0 there.
label_reader_mode full_test_mode()
{
    label_reader_mode m;
    m.albers = test_albers;
    m.mercator = test_mercator;
    m.after_read = test_menus;
    return m;
}

// Shared by the tests, because the checks of image sets look at slots 1 and 2 as well as the
// record they are handed. Contents survive from one read to the next unless a test assigns fresh
// records first.
std::vector<image_label> slots(label_slot_count);

// Reads text as a description into slot 0 of the test slots.
label_read_result read_text(const std::string& text, const label_reader_mode& mode)
{
    // tmpfile opens in binary update mode, so carriage returns and the Ctrl-Z byte reach the
    // reader exactly as written in the case.
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    // An update stream needs a repositioning call between writing and reading; this also puts the
    // reader at the first byte.
    std::rewind(f);
    label_read_result r = read_label_core(f, "test.lbl", slots, 0, mode);
    // The caller owns the stream: the core must leave it open, also when it returns with a
    // message, or this would close it twice.
    std::fclose(f);
    return r;
}

// One description and what must come of it. An empty message means success: result is compared and
// check, if set, is run on slot 0. With a message, result and check are ignored, which is why
// those rows carry 0 and nullptr.
struct label_case {
    const char* title;
    std::string text;
    bool reduced;
    int result;           // expected result when no message
    std::string message;  // expected fatal message, empty for none
    std::function<void(const image_label&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// label_case. Without it a failing case would be printed as raw bytes.
void PrintTo(const label_case& c, std::ostream* os) { *os << c.title; }

using L = const image_label&;

// Mixes upper and lower case keys, quoted names, a header size beyond 16 bits and a negative
// minimum. SAMPLE_RATE stands after scan_rate so that the reduced reader, which does not know
// scan_rate, must still find the key behind it.
const std::string all_plain_keys =
    "FILE_TYPE          = IMAGE\n"
    "image_lines = 480\n"
    "line_samples = 640\n"
    "header_bytes = 70000\n"
    "SAMPLE_BITS = 16\n"
    "data_max = 1000\n"
    "data_min = -5\n"
    "image_pointer = 'scene.img'\n"
    "pal_pointer = 'scene.pal'\n"
    "pal_type = 'i'\n"
    "scan_rate = 7\n"
    "SAMPLE_RATE = 4\n";

// Holds what both forms of the reader must agree on. scan_rate is left to the callers because the
// full reader gives 7 and the reduced one 0. The sample rate is a global and not a field of the
// record.
void check_plain(L r)
{
    EXPECT_EQ(r.image_lines, 480);
    EXPECT_EQ(r.line_samples, 640);
    EXPECT_EQ(r.header_bytes, 70000);
    EXPECT_EQ(r.sample_bits, 16);
    EXPECT_EQ(r.data_max, 1000);
    EXPECT_EQ(r.data_min, -5);
    EXPECT_STREQ(r.image_pointer, "scene.img");
    EXPECT_STREQ(r.pal_pointer, "scene.pal");
    EXPECT_EQ(r.pal_type, 'i');
    EXPECT_EQ(r.record_bytes, 0);
    EXPECT_EQ(r.file_records, 0);
    EXPECT_EQ(r.row_col_header, 0);
    EXPECT_EQ(sample_rate, 4);
}

// Puts a carriage return before each line feed, "a\nb" becoming "a\r\nb". The input must have
// plain line feeds, since an existing CR LF would get a second carriage return.
std::string crlf(std::string s)
{
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// One value at the start of each line, with the words behind it ignored. The order is fixed: the
// first four go to the Albers hook as lat0, lat1, lat2 and lon0, the next three to map_origin, and
// the last is the ellipsoid row, which the hook also receives.
const std::string albers_block =
    "Projection = A\n"
    "  23.0   latitude of origin\n"
    "  29.5   first standard parallel\n"
    "  45.5   second standard parallel\n"
    " -96.0   central meridian\n"
    " -2356000.0 X0\n"
    "  3172000.0 Y0\n"
    "  1000.0 pixel size\n"
    "  0      ellipsoid\n";

// Latitude, longitude and pixel size in the order of the hook's arguments. It has no origin lines,
// because the hook returns the origin.
const std::string mercator_block =
    "Projection = m\n"
    "  40.0\n"
    " -105.0\n"
    "  1.1\n";

// Each line gives its count first and then that many coefficients. The counts 3, 2, 6 and 2 differ
// so that a mix-up between the tables shows, and both ends of the accepted range, 2 and 6, occur.
const std::string polynomials =
    "latitude_coef = 3 10.5 0.25 -1e-3\n"
    "longitude_coef = 2 -100 0.5\n"
    "y_coef = 6 1 2 3 4 5 6\n"
    "x_coef = 2 7 8\n";

// The table of descriptions. A successful read returns the number of images: 1, or the size of the
// set. The checks look at slot 0 and at the globals the reader fills, so they hold only directly
// after their own read.
std::vector<label_case> cases()
{
    return {
        {"every plain key, LF", all_plain_keys + "end\nimage_lines = 3\n", false, 1, "",
         [](L r) {
             // The text goes on with image_lines = 3 after the word end; the 480 expected here
             // shows that nothing behind it is read.
             check_plain(r);
             EXPECT_EQ(r.scan_rate, 7);
         }},
        {"every plain key, CR LF and a Ctrl-Z", crlf(all_plain_keys) + "\x1a" + "image_lines = 3\n", false, 1, "",
         [](L r) {
             // Here the Ctrl-Z byte ends the description, so the image_lines = 3 behind it must
             // not replace 480.
             check_plain(r);
             EXPECT_EQ(r.scan_rate, 7);
         }},
        {"reduced reader: scan_rate is no key", all_plain_keys, true, 1, "",
         [](L r) {
             check_plain(r);
             EXPECT_EQ(r.scan_rate, 0);
         }},
        {"keys in any case", "IMAGE_LINES = 12\nLine_Samples = 34\nPAL_POINTER = x.pal\n", false, 1, "",
         [](L r) {
             EXPECT_EQ(r.image_lines, 12);
             EXPECT_EQ(r.line_samples, 34);
             EXPECT_STREQ(r.pal_pointer, "x.pal");
         }},
        {"file_records wins over image_lines, either order",
         "image_lines = 100\nfile_records = 200\nline_samples = 50\nrecord_bytes = 60\nline_samples = 70\n", false, 1,
         "",
         [](L r) {
             // The record keys win in both orders: file_records replaces the earlier 100 with 200,
             // and record_bytes sets 60, which the later line_samples = 70 must not change.
             EXPECT_EQ(r.image_lines, 200);
             EXPECT_EQ(r.file_records, 200);
             EXPECT_EQ(r.line_samples, 60);
             EXPECT_EQ(r.record_bytes, 60);
         }},
        {"file_records then image_lines", "file_records = 200\nimage_lines = 100\nimage_record_bytes = 9\n", false, 1,
         "",
         [](L r) {
             // image_record_bytes works as record_bytes does: its 9 lands in record_bytes and in
             // line_samples.
             EXPECT_EQ(r.image_lines, 200);
             EXPECT_EQ(r.line_samples, 9);
             EXPECT_EQ(r.record_bytes, 9);
         }},
        {"a key glued to its separator is an unknown word",
         "image_lines=480 = 480\nline_samples = 640\nsome unknown words here\n", false, 1, "",
         [](L r) {
             // Words are split at white space, so the key read is "image_lines=480", which matches
             // nothing. It is passed over without a message and reading goes on to the next key.
             EXPECT_EQ(r.image_lines, 0);
             EXPECT_EQ(r.line_samples, 640);
         }},
        {"pal_pointer = end ends the description", "image_lines = 5\npal_pointer = end\nline_samples = 7\n", false, 1,
         "",
         [](L r) {
             EXPECT_EQ(r.image_lines, 5);
             EXPECT_EQ(r.line_samples, 0);
             // The ending word is not stored as a file name; the field keeps its empty default.
             EXPECT_STREQ(r.pal_pointer, "");
         }},
        {"end as separator ends it; END in capitals too", "image_lines end 5\nline_samples = 7\n", false, 1, "",
         [](L r) {
             EXPECT_EQ(r.image_lines, 0);
             EXPECT_EQ(r.line_samples, 0);
         }},
        {"END where a key stands", "image_lines = 5 END line_samples = 7\n", false, 1, "",
         [](L r) {
             EXPECT_EQ(r.image_lines, 5);
             EXPECT_EQ(r.line_samples, 0);
         }},
        {"a key without its value at the end of the file", "image_lines = 5\nline_samples =", false, 1, "",
         [](L r) {
             EXPECT_EQ(r.image_lines, 5);
             // A value missing at the end of the file is no error for this key: the field keeps
             // its default. A missing polynomial coefficient, in contrast, is refused with a
             // message.
             EXPECT_EQ(r.line_samples, 0);
         }},
        {"values that are no numbers leave their fields", "image_lines = abc\nheader_bytes = 12abc\ndata_max = x\n",
         false, 1, "",
         [](L r) {
             // "abc" has no leading digits and leaves 0, "12abc" gives its leading 12, and "x"
             // leaves data_max at its default of 255.
             EXPECT_EQ(r.image_lines, 0);
             EXPECT_EQ(r.header_bytes, 12);
             EXPECT_EQ(r.data_max, 255);
         }},
        {"row_col_header with any value", "header_bytes = 100\nrow_col_header = 0\n", false, 1, "",
         [](L r) {
             // The key alone sets the flag, even with the value 0, and the header size becomes 4
             // in place of the 100 read before.
             EXPECT_EQ(r.row_col_header, 1);
             EXPECT_EQ(r.header_bytes, 4);
         }},
        {"quotes are removed from names only", "image_pointer = 'a''b.img'\npal_type = P\nProjection = 'x'\n", false, 1,
         "",
         [](L r) {
             // Every quote goes, also the inner pair, so 'a''b.img' becomes ab.img. The projection
             // code is simply the first character of its word, which here is the quote itself.
             EXPECT_STREQ(r.image_pointer, "ab.img");
             EXPECT_EQ(r.pal_type, 'P');
             EXPECT_EQ(projection_code, '\'');
         }},
        {"empty file", "", false, 1, "",
         [](L r) {
             // These are the defaults a description starts from, and they must be set even when no
             // key follows.
             EXPECT_EQ(r.image_lines, 0);
             EXPECT_EQ(r.sample_bits, 8);
             EXPECT_EQ(r.data_max, 255);
             EXPECT_EQ(r.caption_block.caption_count, 0);
             EXPECT_EQ(projection_code, 0);
             EXPECT_EQ(sample_rate, 1);
         }},
        {"line editor screen dump",
         "FILE_TYPE          = IMAGE\nIMAGE_LINES        =  480\nLINE_SAMPLES       =  640\n"
         "IMAGE_POINTER      = 'kv03.dat'\nPAL_POINTER        = 'kv.pal'\nPALETTE_POINTER    = 'kv.pal'\n",
         false, 1, "",
         [](L r) {
             EXPECT_EQ(r.image_lines, 480);
             EXPECT_EQ(r.line_samples, 640);
             EXPECT_STREQ(r.image_pointer, "kv03.dat");
             EXPECT_STREQ(r.pal_pointer, "kv.pal");
         }},
        {"screen-image converter description",
         "FILE_TYPE          = IMAGE\nIMAGE_LINES        =  480\nLINE_SAMPLES       =  640\n"
         "HEADER_BYTES       =  128\nIMAGE_POINTER      = 'pic.xmp'\nPAL_POINTER        = 'pic.pal'\n"
         "PALETTE_POINTER    = 'pic.pal'\n",
         true, 1, "",
         [](L r) {
             EXPECT_EQ(r.header_bytes, 128);
             EXPECT_STREQ(r.image_pointer, "pic.xmp");
             EXPECT_STREQ(r.pal_pointer, "pic.pal");
         }},
        // Captions.
        {"caption of two lines, CR LF",
         crlf("CAPTION = 2 lines colour is 200 size is 3 rest of line\nFirst line\nA longer second line\n"
              "image_lines = 9\n"),
         false, 1, "",
         [](L r) {
             // Count, colour and size are picked from between the filler words, and the rest of
             // that line is dropped. The width is the length of the longest line: "A longer second
             // line" has 20 characters, with the carriage return not counted.
             const caption_record& c = r.caption_block;
             EXPECT_EQ(c.caption_count, 2);
             EXPECT_EQ(c.caption_colour, 200);
             EXPECT_EQ(c.caption_size, 3);
             EXPECT_EQ(c.caption_width, 20);
             EXPECT_STREQ(c.caption_lines[0], "First line");
             EXPECT_STREQ(c.caption_lines[1], "A longer second line");
             EXPECT_EQ(r.image_lines, 9);
         }},
        {"caption with fewer lines than its count at the end of the file",
         "CAPTION = 3 lines colour is 1 size is 2\nonly line\n", false, 1, "",
         [](L r) {
             // The count is lowered from 3 to the lines really found, so code that loops over it
             // meets no empty entries.
             EXPECT_EQ(r.caption_block.caption_count, 1);
             EXPECT_STREQ(r.caption_block.caption_lines[0], "only line");
         }},
        // The record holds five lines; the rest of the count is read and
        // dropped, and the keys after it are read.
        {"caption count above 5",
         "CAPTION = 7 lines colour is 1 size is 2\nl1\nl2\nl3\nl4\nline 5\n" + std::string(150, 'x') +
             "\nimage_lines = 40\nimage_lines = 6\n",
         false, 1, "",
         [](L r) {
             const caption_record& c = r.caption_block;
             EXPECT_EQ(c.caption_count, 5);
             EXPECT_STREQ(c.caption_lines[4], "line 5");
             EXPECT_EQ(c.caption_width, 6);
             EXPECT_EQ(r.image_lines, 6);  // the 7th line was dropped as a caption line
         }},
        {"caption line over 99 characters", "CAPTION = 1 lines colour is 1 size is 2\n" + std::string(100, 'c') + "\n",
         false, 0, "CAPTION line 1 longer than 99 characters\n\n", nullptr},
        {"reduced reader: CAPTION is no key", "CAPTION = 1 lines colour is 1 size is 2\nimage_lines = 4\n", true, 1, "",
         [](L r) {
             // The words of the CAPTION line pass as unknown ones, and the reader finds its place
             // again at image_lines.
             EXPECT_EQ(r.caption_block.caption_count, 0);
             EXPECT_EQ(r.image_lines, 4);
         }},
        // Sample rate and channel files.
        {"composite information file",
         "SAMPLE_RATE = 2\nCHANNEL_INPUT:\n     RED   = r.img Range =  10 127 255\n"
         "     GREEN = g.img Range =   0 127 255 (Negative)\n     BLUE  = b.img Range =   0 127 255\n",
         false, 1, "",
         [](L) {
             // Names are taken by position: five blanks, the colour name padded to five, a blank,
             // "=" and a blank make 13 characters, so the name starts at character 14 and ends at
             // the next blank. That is why a line such as "short" is refused below.
             EXPECT_EQ(sample_rate, 2);
             EXPECT_EQ(channel_input.flag, 1);
             EXPECT_STREQ(channel_input.files[0], "r.img");
             EXPECT_STREQ(channel_input.files[1], "g.img");
             EXPECT_STREQ(channel_input.files[2], "b.img");
         }},
        {"SAMPLE_RATE above 30", "SAMPLE_RATE = 31\n", false, 0, "Invalid SAMPLE_RATE = 31\n", nullptr},
        {"SAMPLE_RATE below 1", "SAMPLE_RATE = 0\n", true, 0, "Invalid SAMPLE_RATE = 0\n", nullptr},
        {"SAMPLE_RATE = end is no number", "SAMPLE_RATE = end image_lines = 3\n", false, 1, "",
         [](L r) {
             // In this place "end" counts as a value that is no number, not as the end of the
             // description: the rate stays 1 and image_lines is still read.
             EXPECT_EQ(sample_rate, 1);
             EXPECT_EQ(r.image_lines, 3);
         }},
        {"CHANNEL_INPUT: as the last line", "image_lines = 3\nCHANNEL_INPUT:\n", false, 0, "Invalid CHANNEL_INPUT:\n",
         nullptr},
        {"CHANNEL_INPUT: line shorter than 14 characters",
         "CHANNEL_INPUT:\n     RED   = r.img\nshort\n     BLUE  = b.img\n", false, 0,
         "Invalid CHANNEL_INPUT: line 2 holds no file name from character 14 on\n\n", nullptr},
        // Projections.
        {"Albers block", albers_block + "image_lines = 8\n", false, 1, "",
         [](L r) {
             // The letter selects the block, and the reader must take exactly eight lines for it;
             // image_lines = 8 behind the block shows that it stops at the right one.
             EXPECT_EQ(projection_code, 'A');
             EXPECT_EQ(albers_seen.calls, 1);
             EXPECT_EQ(albers_seen.row, 0);
             EXPECT_DOUBLE_EQ(albers_seen.lat0, 23.0);
             EXPECT_DOUBLE_EQ(albers_seen.lat1, 29.5);
             EXPECT_DOUBLE_EQ(albers_seen.lat2, 45.5);
             EXPECT_DOUBLE_EQ(albers_seen.lon0, -96.0);
             EXPECT_DOUBLE_EQ(map_origin.X0, -2356000.0);
             EXPECT_DOUBLE_EQ(map_origin.Y0, 3172000.0);
             EXPECT_DOUBLE_EQ(map_origin.pixel_size, 1000.0);
             EXPECT_EQ(ellipsoid_index, 0);
             EXPECT_EQ(r.image_lines, 8);
         }},
        {"Albers block, CR LF, reduced reader keeps the values only", crlf(albers_block), true, 1, "",
         [](L) {
             // The reduced reader still has to consume the block and keep the origin and pixel
             // size, but it sets up no projection, so the hook count stays 0.
             EXPECT_EQ(projection_code, 'A');
             EXPECT_EQ(albers_seen.calls, 0);
             EXPECT_DOUBLE_EQ(map_origin.X0, -2356000.0);
             EXPECT_DOUBLE_EQ(map_origin.pixel_size, 1000.0);
         }},
        {"Albers ellipsoid outside the table", "Projection = A\n1\n2\n3\n4\n5\n6\n7\n12\n", false, 0,
         "Invalid ellipsoid 12: the table has rows 0 to 9\n\n", nullptr},
        {"Mercator block", mercator_block + "line_samples = 3\n", false, 1, "",
         [](L r) {
             EXPECT_EQ(projection_code, 'm');
             EXPECT_EQ(mercator_seen.calls, 1);
             EXPECT_DOUBLE_EQ(mercator_seen.lat, 40.0);
             EXPECT_DOUBLE_EQ(mercator_seen.lon, -105.0);
             EXPECT_DOUBLE_EQ(mercator_seen.pixsize, 1.1);
             EXPECT_DOUBLE_EQ(map_origin.X0, -1050.0);
             EXPECT_DOUBLE_EQ(map_origin.Y0, -400.0);
             EXPECT_DOUBLE_EQ(map_origin.pixel_size, 1.1);
             EXPECT_EQ(r.line_samples, 3);
         }},
        {"Mercator that cannot be set up", "Projection = m\n40\n-105\n0\n", false, 0,
         "Invalid Mercator projection: latitude 40, longitude -105, pixel size 0 km\n\n", nullptr},
        {"reduced reader: Mercator has no block", "Projection = m\nline_samples = 3\n", true, 1, "",
         [](L r) {
             // In this form the letter is stored and the next line is read as an ordinary key, so
             // a Mercator block is not expected.
             EXPECT_EQ(projection_code, 'm');
             EXPECT_EQ(mercator_seen.calls, 0);
             EXPECT_EQ(r.line_samples, 3);
         }},
        {"another projection letter converts nothing", "Projection = Q\nimage_lines = 2\n", false, 1, "",
         [](L r) {
             // An unknown letter is kept as the code without a message, and no lines are taken as
             // its block.
             EXPECT_EQ(projection_code, 'Q');
             EXPECT_EQ(albers_seen.calls + mercator_seen.calls, 0);
             EXPECT_EQ(r.image_lines, 2);
         }},
        {"polynomials", polynomials, false, 1, "",
         [](L) {
             // Either a latitude or a y polynomial belongs to this text, and the code becomes 'P';
             // the case with only longitude and x lines leaves it at 0.
             const poly_coef_record& p = poly_coefs;
             EXPECT_EQ(projection_code, 'P');
             EXPECT_EQ(p.lat_count, 3);
             EXPECT_DOUBLE_EQ(p.lat[0], 10.5);
             EXPECT_DOUBLE_EQ(p.lat[1], 0.25);
             EXPECT_DOUBLE_EQ(p.lat[2], -1e-3);
             EXPECT_EQ(p.lon_count, 2);
             EXPECT_DOUBLE_EQ(p.lon[0], -100);
             EXPECT_EQ(p.y_count, 6);
             EXPECT_DOUBLE_EQ(p.y[5], 6);
             EXPECT_EQ(p.x_count, 2);
             EXPECT_DOUBLE_EQ(p.x[1], 8);
         }},
        {"reduced reader: polynomials set no projection", polynomials, true, 1, "",
         [](L) {
             // The coefficients are stored as in the full reader; just the projection code is left
             // alone.
             EXPECT_EQ(projection_code, 0);
             EXPECT_EQ(poly_coefs.lat_count, 3);
         }},
        {"longitude and x polynomials alone set no projection", "longitude_coef = 2 1 2\nx_coef = 2 3 4\n", false, 1,
         "", [](L) { EXPECT_EQ(projection_code, 0); }},
        {"latitude count 7", "latitude_coef = 7 1 2 3 4 5 6 7\n", false, 0,
         "Invalid number of Latitude coefficients '7'\n\n", nullptr},
        {"latitude coefficient no number", "latitude_coef = 2 1 north\n", false, 0, "Invalid latitude 'north'\n\n",
         nullptr},
        {"y count 1", "y_coef = 1 5\n", false, 0, "Invalid number of Y coefficients '1'\n\n", nullptr},
        {"y coefficient no number", "y_coef = 2 x 5\n", true, 0, "Invalid Y coef. 'x'\n\n", nullptr},
        {"longitude count no number", "longitude_coef = two 1 2\n", false, 0,
         "Invalid number of longitude coefficients 'two'\n\n", nullptr},
        {"longitude coefficient missing at the end", "longitude_coef = 3 1 2", false, 0, "Invalid longitude ''\n\n",
         nullptr},
        {"x count 9", "x_coef = 9\n", false, 0, "Invalid number of X coefficients '9'\n\n", nullptr},
        {"x coefficient no number", "x_coef = 2 1 end\n", false, 0, "Invalid X coef. 'end'\n\n", nullptr},
        // Image sets.
        {"image set of three",
         "image_lines = 10\nline_samples = 20\ndata_max = 99\nset_pointer = 3\n"
         "a.img 20 220\nb.img 10 50 90\n\nc.img\nimage_lines = 77\n",
         false, 3, "",
         [](L r) {
             // Two numbers on a set line are minimum and maximum with the middle halfway, (20 +
             // 220) / 2 = 120; three are taken as they stand; none gives 0, 127, 255. The blank
             // line before c.img is skipped. The set ends the description, so image_lines = 77 is
             // not read, and the size 10 by 20 is copied to the other slots.
             EXPECT_EQ(set_size, 3);
             EXPECT_STREQ(r.image_pointer, "a.img");
             EXPECT_STREQ(slots[1].image_pointer, "b.img");
             EXPECT_STREQ(slots[2].image_pointer, "c.img");
             EXPECT_EQ(slots[2].image_lines, 10);
             EXPECT_EQ(slots[2].line_samples, 20);
             EXPECT_EQ(r.image_lines, 10);
             EXPECT_EQ(slots[1].data_max, 255);  // not copied
             EXPECT_EQ(scale_params[0].min, 20);
             EXPECT_EQ(scale_params[0].mid, 120);
             EXPECT_EQ(scale_params[0].max, 220);
             EXPECT_EQ(scale_params[1].min, 10);
             EXPECT_EQ(scale_params[1].mid, 50);
             EXPECT_EQ(scale_params[1].max, 90);
             EXPECT_EQ(scale_params[2].min, 0);
             EXPECT_EQ(scale_params[2].mid, 127);
             EXPECT_EQ(scale_params[2].max, 255);
         }},
        {"set lines read as a word and integers", "set_pointer = 2\na.img 10.5 200\nb.img 5 -7x 9\n", false, 2, "",
         [](L) {
             // A single number is not enough for a range, so a.img gets the defaults. For b.img
             // the two integers 5 and -7 give the middle (5 - 7) / 2 = -1; the 9 behind the "x" is
             // not reached, and minimum above maximum is accepted.
             EXPECT_STREQ(slots[1].image_pointer, "b.img");
             EXPECT_EQ(scale_params[0].min, 0);  // "10.5" ends the integers after 10
             EXPECT_EQ(scale_params[0].mid, 127);
             EXPECT_EQ(scale_params[0].max, 255);
             EXPECT_EQ(scale_params[1].min, 5);  // "-7x": -7 is the last one
             EXPECT_EQ(scale_params[1].mid, -1);
             EXPECT_EQ(scale_params[1].max, -7);
         }},
        {"set_pointers of one image", "set_pointers = 1 'one.img'\n", true, 1, "",
         [](L r) { EXPECT_STREQ(r.image_pointer, "'one.img'"); }},
        {"set of 15", "set_pointer = 15\n", false, 0, "Invalid number of images in set.\n\n", nullptr},
        {"set of 0", "set_pointer = 0\n", false, 0, "Invalid number of images in set.\n\n", nullptr},
        {"reduced reader: set of 2", "set_pointer = 2\na\nb\n", true, 0, "Invalid number of images in set.\n\n",
         nullptr},
        {"set_pointer = end", "set_pointer = end\n", false, 0, "invalid 'set_pointer' format\n\n", nullptr},
        {"set_pointer without a number", "set_pointer = many\n", false, 0, "invalid 'set_pointer' format\n\n", nullptr},
        {"set lines missing", "set_pointer = 2\na.img\n", false, 0, "Error reading 'set_pointer'\n", nullptr},
        {"set line over 98 characters", "set_pointer = 1\n" + std::string(99, 'n') + "\n", false, 0,
         "Line of image 1 of the set longer than 98 characters\n\n", nullptr},
        // Vector sets.
        {"vector sets",
         "vector_sets = 2\ncoast = 2\n coast1 1000 0 255\n coast2 500.5 0.5 254\n"
         "rivers = 1\n riv 100 0 12\nimage_lines = 5\n",
         false, 1, "",
         [](L r) {
             // Entries are indexed by set and then by line, both from 0, whereas the messages
             // count from 1: "i=1 j=2" means entries[0][1]. The numbers on a line are upper, lower
             // and colour in that order.
             const vector_set_record& t = vector_set_table;
             EXPECT_EQ(t.vector_set_count, 2);
             EXPECT_STREQ(t.set_name[0], "coast");
             EXPECT_EQ(t.entry_count[0], 2);
             EXPECT_STREQ(t.entries[0][1].name, "coast2");
             EXPECT_FLOAT_EQ(t.entries[0][1].upper, 500.5f);
             EXPECT_FLOAT_EQ(t.entries[0][1].lower, 0.5f);
             EXPECT_EQ(t.entries[0][1].colour, 254);
             EXPECT_STREQ(t.set_name[1], "rivers");
             EXPECT_EQ(t.entry_count[1], 1);
             EXPECT_STREQ(t.entries[1][0].name, "riv");
             EXPECT_EQ(t.entries[1][0].colour, 12);
             EXPECT_EQ(r.image_lines, 5);  // reading goes on
         }},
        {"vector_sets = end", "vector_sets = end\n", false, 0, "invalid 'vector_sets' format\n\n", nullptr},
        {"vector set count 25", "vector_sets = 25\n", false, 0, "Invalid number of vector sets.\n", nullptr},
        {"vector set count 0", "vector_sets = 0\n", true, 0, "Invalid number of vector sets.\n", nullptr},
        {"vector set with end", "vector_sets = 1\ncoast = end\n", false, 0, "invalid 'vector_set' format at set 1\n\n",
         nullptr},
        {"vector set at the end of the file", "vector_sets = 2\ncoast = 1\nc 1 0 3\nrivers =", false, 0,
         "invalid 'vector_set' format at set 2\n\n", nullptr},
        {"vector entry count 25", "vector_sets = 1\ncoast = 25\n", false, 0, "Invalid number of vectors.\n", nullptr},
        {"vector entry count 0", "vector_sets = 1\ncoast = 0\n", false, 0, "Invalid number of vectors.\n", nullptr},
        {"vector entry not a number", "vector_sets = 1\ncoast = 2\nc1 1 0 3\nc2 big 0 3\n", false, 0,
         "invalid 'vector' format at set i=1 j=2\n\n", nullptr},
        {"vector set name over 29 characters", "vector_sets = 1\n" + std::string(30, 's') + " = 1\nc 1 0 3\n", false, 0,
         "Vector set name longer than 29 characters at set 1\n\n", nullptr},
        {"line file name over 53 characters", "vector_sets = 1\ncoast = 1\n" + std::string(54, 'f') + " 1 0 3\n", false,
         0, "Vector file name longer than 53 characters at set i=1 j=1\n\n", nullptr},
        // Integers that do not fit their fields are refused, key and value named.
        {"header_bytes beyond 32 bits", "header_bytes = 99999999999\n", false, 0,
         "Invalid header_bytes = 99999999999 (the value must lie within -2147483648 to 2147483647)\n\n", nullptr},
        {"reduced reader: header_bytes beyond 32 bits", "HEADER_BYTES = 99999999999\n", true, 0,
         "Invalid HEADER_BYTES = 99999999999 (the value must lie within -2147483648 to 2147483647)\n\n", nullptr},
        {"header_bytes at the 32-bit limit", "header_bytes = 2147483647\n", true, 1, "",
         [](L r) { EXPECT_EQ(r.header_bytes, 2147483647); }},
        {"image_lines beyond 16 bits", "image_lines = 70000\n", true, 0,
         "Invalid image_lines = 70000 (the value must lie within -32768 to 32767)\n\n", nullptr},
        {"data_min below 16 bits", "data_min = -32769\n", false, 0,
         "Invalid data_min = -32769 (the value must lie within -32768 to 32767)\n\n", nullptr},
        {"16-bit limits", "line_samples = 32767\ndata_min = -32768\n", false, 1, "",
         [](L r) {
             // The limits themselves are accepted; -32769 in the case above is the first value
             // refused at the low end.
             EXPECT_EQ(r.line_samples, 32767);
             EXPECT_EQ(r.data_min, -32768);
         }},
        {"caption colour beyond 16 bits", "CAPTION = 1 lines colour is 65536 size is 2\nc\n", false, 0,
         "Invalid CAPTION = 65536 (the value must lie within -32768 to 32767)\n\n", nullptr},
        {"set image minimum beyond 16 bits", "set_pointer = 2\na.img 0 40000\nb.img\n", false, 0,
         "Invalid set_pointer = 40000 (the value must lie within -32768 to 32767)\n\n", nullptr},
        {"line file colour beyond 16 bits", "vector_sets = 1\ncoast = 1\nc 1 0 99999\n", true, 0,
         "Invalid vector_sets = 99999 (the value must lie within -32768 to 32767)\n\n", nullptr},
        // Names over their fields.
        {"word over 99 characters", "image_pointer = " + std::string(100, 'w') + "\n", false, 0,
         "Word longer than 99 characters in 'test.lbl'\n\n", nullptr},
        {"name of 99 characters", "image_pointer = " + std::string(99, 'w') + "\n", true, 1, "",
         [](L r) { EXPECT_EQ(std::string(r.image_pointer), std::string(99, 'w')); }},
    };
}

class label_table : public ::testing::TestWithParam<label_case> {};

// Runs one row of the table through the form of the reader it names and compares message, result,
// hook calls and fields.
TEST_P(label_table, reads_fields)
{
    const label_case& c = GetParam();
    // Fresh records and zeroed counters keep the cases independent. Globals such as
    // projection_code and sample_rate are not reset here: the reader must do that itself, and the
    // checks on defaults depend on it.
    slots.assign(label_slot_count, image_label{});
    albers_seen = {};
    mercator_seen = {};
    menu_updates = 0;
    label_read_result r = read_text(c.text, c.reduced ? reduced_label_mode() : full_test_mode());
    // Compared for both outcomes, so a case meant to succeed fails here if the reader returns any
    // message.
    EXPECT_EQ(r.message, c.message);
    if (c.message.empty()) {
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(menu_updates, c.reduced ? 0 : 1);
        if (c.check) c.check(slots[0]);
    } else {
        // A refusal is marked by a negative result whose exact value is left open. The after_read
        // hook must not run, as the record may be half filled.
        EXPECT_LT(r.result, 0);
        EXPECT_EQ(menu_updates, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(descriptions, label_table, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<label_case>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // other characters of a title become '_'. The index in front keeps
                             // names unique when two titles turn into the same text, and the cast
                             // is needed because isalnum is undefined for negative characters.
                             std::string n;
                             for (const char* p = info.param.title; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return std::to_string(info.index) + "_" + n;
                         });

// A description keeps nothing of the one read before it into the same slot.
TEST(label_reader, each_description_starts_from_a_clean_record)
{
    slots.assign(label_slot_count, image_label{});
    // The first read fills nearly every group of values: sizes, projection, polynomials, channels,
    // vector sets and a caption. The slots are not reassigned before the second read, so any value
    // it fails to reset shows up below.
    ASSERT_EQ(read_text("image_lines = 480\nline_samples = 640\nscan_rate = 9\nheader_bytes = 8\n" + albers_block +
                            polynomials +
                            "SAMPLE_RATE = 3\nCHANNEL_INPUT:\n     RED   = r\n     GREEN = g\n"
                            "     BLUE  = b\nvector_sets = 1\nc = 1\nc 1 0 3\n"
                            "CAPTION = 1 lines colour is 1 size is 2\ncaption\n",
                        full_test_mode())
                  .result,
              1);
    // Set by hand between the two reads. The reader must reset its own fields one by one, for
    // clearing the whole record would lose the palette and reduction.
    slots[0].reduction = 3;
    slots[0].palette.colour[5] = rgb_colour{1, 2, 3};
    ASSERT_EQ(read_text("image_pointer = other.img\n", full_test_mode()).result, 1);
    const image_label& r = slots[0];
    EXPECT_EQ(r.image_lines, 0);
    EXPECT_EQ(r.line_samples, 0);
    EXPECT_EQ(r.scan_rate, 0);
    EXPECT_EQ(r.header_bytes, 0);
    EXPECT_EQ(r.caption_block.caption_count, 0);
    EXPECT_EQ(projection_code, 0);
    EXPECT_EQ(map_origin.X0, 0);
    EXPECT_EQ(map_origin.Y0, 0);
    EXPECT_EQ(map_origin.pixel_size, 0);
    EXPECT_EQ(poly_coefs.lat_count, 0);
    EXPECT_EQ(poly_coefs.lon_count, 0);
    EXPECT_EQ(poly_coefs.y_count, 0);
    EXPECT_EQ(poly_coefs.x_count, 0);
    EXPECT_EQ(poly_coefs.lat[0], 0);
    EXPECT_EQ(sample_rate, 1);
    EXPECT_EQ(channel_input.flag, 0);
    EXPECT_EQ(vector_set_table.vector_set_count, 0);
    // What belongs to the display stays.
    EXPECT_EQ(r.reduction, 3);
    EXPECT_EQ(r.palette.colour[5].blue, 3);
    EXPECT_STREQ(r.image_pointer, "other.img");
}

TEST(label_reader, reset_clears_negative_flags_of_the_form)
{
    // Non-zero marks let each read show which entries it clears. An empty text is enough, since
    // the reset does not depend on any key.
    for (auto& f : negative_flag) f = 1;
    read_text("", reduced_label_mode());
    // The reduced form clears entries 0 and 1 and leaves the third; the full form, run next,
    // clears the whole array.
    EXPECT_EQ(negative_flag[0], 0);
    EXPECT_EQ(negative_flag[1], 0);
    EXPECT_EQ(negative_flag[2], 1);
    read_text("", full_test_mode());
    for (int16_t f : negative_flag) EXPECT_EQ(f, 0);
}

TEST(label_reader, copy_record_leaves_scan_rate_data_range_and_caption)
{
    image_label a, b;
    a.image_lines = 5;
    a.scan_rate = 9;
    a.data_max = 100;
    a.data_min = 3;
    a.caption_block.caption_count = 2;
    set_field(a.image_pointer, "a.img");
    // Differs from both the source's 9 and the default 0, so the check tells a field left alone
    // from one copied or cleared.
    b.scan_rate = 1;
    // The target comes first and the source second. Image sets rely on the fields left out: a
    // later slot keeps its own data range, 255 as maximum, even when the description gave data_max
    // = 99.
    copy_record(b, a);
    EXPECT_EQ(b.image_lines, 5);
    EXPECT_STREQ(b.image_pointer, "a.img");
    EXPECT_EQ(b.scan_rate, 1);
    EXPECT_EQ(b.data_max, 255);
    EXPECT_EQ(b.data_min, 0);
    EXPECT_EQ(b.caption_block.caption_count, 0);
}

TEST(text_scanner, words_lines_and_numbers)
{
    std::FILE* f = std::tmpfile();
    std::fputs("  one two\r\nthree -12x +7 - 5\n\nlast", f);
    std::rewind(f);
    // The calls below share one position in the stream, so their order matters: each starts where
    // the one before stopped.
    text_scanner in(f);
    std::string w, l;
    long v = 0;
    EXPECT_TRUE(in.word(w));
    EXPECT_EQ(w, "one");
    EXPECT_TRUE(in.line(l));
    EXPECT_EQ(l, " two");  // the rest of the line, without CR LF
    EXPECT_TRUE(in.word(w));
    EXPECT_EQ(w, "three");
    // Stops at the first character that cannot belong to the number and leaves it unread, so
    // "-12x" gives -12 and the "x" is still there for word().
    EXPECT_TRUE(in.integer(v));
    EXPECT_EQ(v, -12);
    EXPECT_FALSE(in.integer(v));  // "x" stays
    EXPECT_TRUE(in.word(w));
    EXPECT_EQ(w, "x");
    EXPECT_TRUE(in.integer(v));
    EXPECT_EQ(v, 7);
    EXPECT_FALSE(in.integer(v));  // a lone sign
    // Drops what is left of the line after the failed number, so the next line() starts at the
    // empty line whatever became of the sign.
    in.skip_line();
    EXPECT_TRUE(in.line(l));
    EXPECT_EQ(l, "");
    // The last line has no line feed and still counts as a line; false is returned once nothing is
    // left to read.
    EXPECT_TRUE(in.line(l));
    EXPECT_EQ(l, "last");
    EXPECT_FALSE(in.line(l));
    EXPECT_FALSE(in.word(w));
    std::fclose(f);

    double d = 0;
    // Takes the longest leading number, 1.5 x 100 = 150, and ignores the letters behind it. A
    // number needs digits of its own, so "e5" is refused, and so is "inf", which strtod would
    // accept.
    EXPECT_TRUE(real_from("1.5e2abc", d));
    EXPECT_DOUBLE_EQ(d, 150);
    EXPECT_TRUE(real_from("-.5", d));
    EXPECT_DOUBLE_EQ(d, -0.5);
    EXPECT_FALSE(real_from("inf", d));
    EXPECT_FALSE(real_from("e5", d));
    EXPECT_TRUE(same_word("Image_Lines", "IMAGE_LINES"));
    // Case is ignored but length is not: a word that is merely the beginning of a key does not
    // match it.
    EXPECT_FALSE(same_word("image_lines", "image_line"));
    // Keeps the low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(low16(70000), 4464);
}

}  // namespace
