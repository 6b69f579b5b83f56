// The description reader shared by tarnu and morvane.
#include <cctype>
#include <cstdint>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imageview/label.h"
#include "pc/binio.h"
#include "pc/text_scan.h"
#include "pc/vpc.h"

// Reads an image description as a stream of words and fills one image record plus the program-wide
// values defined here. read_label_core builds a reader, clears the old state, then hands each word
// to key(), which picks the handler that consumes the words or lines belonging to that key. A
// handler answers with a step that continues or ends the loop, while the reader's message carries
// a fatal error out to the caller. What tarnu and morvane do differently comes in through
// label_reader_mode, so the parsing exists once. The last function is separate: it reads the size
// header of an image file into a record that has been read before.
char projection_code = 0;
map_origin_record map_origin;
int16_t ellipsoid_index = 0;
poly_coef_record poly_coefs;
channel_input_record channel_input;
int32_t sample_rate = 1;
// Changes only through a set_pointer key; a reset for a new description leaves it as it was.
int16_t set_size = 0;
vector_set_record vector_set_table;
// Filled for the images of a set by set_pointer_key, and not touched by the reset.
scale_param scale_params[label_slot_count];
// Cleared at the start of a description for as many images as the mode's negative_flags says.
int16_t negative_flag[label_slot_count];

// Runs before the first key is read, so a description that leaves out a key gets the default and
// not the value of the description before it. The count 0 in each polynomial marks it as not
// available, and a projection_code of 0 means that no projection was named.
void reset_description_values()
{
    projection_code = 0;
    map_origin = map_origin_record{};
    ellipsoid_index = 0;
    poly_coefs = poly_coef_record{};
    channel_input = channel_input_record{};
    sample_rate = 1;
}

label_reader_mode reduced_label_mode()
{
    label_reader_mode m;
    // set_pointer_key refuses counts that reach this limit, so 2 admits a set of exactly one
    // image, which matches the single record that read_label_file_reduced passes.
    m.set_limit = 2;
    m.negative_flags = 2;
    m.caption_key = false;
    m.scan_rate_key = false;
    // The three lines after Projection 'm' are then not taken as a block: the main loop meets
    // their words one by one and skips those that are no key.
    m.mercator_block = false;
    m.coef_projection = false;
    return m;
}

// Saves the fields that dst must keep, assigns the whole record and puts them back. A field added
// to image_label is therefore copied unless it is saved here too.
void copy_record(image_label& dst, const image_label& src)
{
    // This happens for the first image of a set, where set_pointer_key copies slots[0] onto
    // itself.
    if (&dst == &src) return;
    int16_t scan_rate = dst.scan_rate, data_max = dst.data_max, data_min = dst.data_min;
    caption_record caption = dst.caption_block;
    dst = src;
    dst.scan_rate = scan_rate;
    dst.data_max = data_max;
    dst.data_min = data_min;
    dst.caption_block = caption;
}

namespace {

// The attribute lets the compiler check literal format strings against their arguments.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    // Text beyond 511 characters is cut off and still ends in a zero. Words quoted in messages are
    // at most 99 characters, so mainly a long file name could reach this limit.
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Removes every single quote, also those inside the word: 'a.img' gives a.img.
std::string without_quotes(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (c != '\'') out.push_back(c);
    return out;
}

// Words of a line, in order.
std::vector<std::string> line_words(const std::string& l)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < l.size()) {
        while (i < l.size() && std::isspace(static_cast<unsigned char>(l[i]))) ++i;
        size_t b = i;
        while (i < l.size() && !std::isspace(static_cast<unsigned char>(l[i]))) ++i;
        // Blanks at the end of a line leave i equal to b; without this test they would add an
        // empty word, and callers take an empty list to mean a blank line.
        if (i > b) words.push_back(l.substr(b, i - b));
    }
    return words;
}

// The items of an image set line as "%s %d %d %d" takes them: a word, then
// integers for as long as each one starts where the one before ended, so
// "a.img 10.5 200" holds two items and "a.img 20x 30" too.
int set_line_items(const std::string& l, std::string& name, long v[3])
{
    // The cast matters because isspace and isdigit are undefined for negative char values, which
    // bytes above 127 can be.
    auto space = [&](size_t i) { return std::isspace(static_cast<unsigned char>(l[i])) != 0; };
    auto digit = [&](size_t i) { return std::isdigit(static_cast<unsigned char>(l[i])) != 0; };
    size_t i = 0;
    while (i < l.size() && space(i)) ++i;
    size_t b = i;
    while (i < l.size() && !space(i)) ++i;
    name = l.substr(b, i - b);
    if (name.empty()) return 0;
    int items = 1;
    while (items < 4) {
        while (i < l.size() && space(i)) ++i;
        size_t from = i;
        // A sign must be followed directly by a digit. For "a.img - 5" no digit follows the minus,
        // the loop ends and one item is counted.
        if (i < l.size() && (l[i] == '+' || l[i] == '-')) ++i;
        size_t digits = i;
        while (i < l.size() && digit(i)) ++i;
        if (i == digits) break;
        // items already counts the name, so the first integer goes to v[0]. Entries of v past the
        // returned count are left unset, and callers must look only at the first items - 1.
        long_from(std::string_view(l).substr(from, i - from), v[items - 1]);
        ++items;
    }
    return items;
}

// go_on reads the next key; finish ends the reading, normally or with an error depending on
// whether message is set; set_read ends it after an image set and makes set_count the result.
enum class step { go_on, finish, set_read };

// State of one description while it is read. A non-empty message doubles as the error flag: word()
// refuses to read on once it is set, so a handler that notes an error need not stop the loop
// itself.
struct reader {
    text_scanner in;
    const char* name;
    std::span<image_label> slots;
    int16_t slot;
    const label_reader_mode& mode;
    std::string message;  // set on a fatal error
    int16_t set_count = 0;
    std::string key_word;  // the key being read, as written

    // The record the keys write to. The caller must pass a slot inside the span, since the index
    // is not checked here.
    image_label& rec() { return slots[slot]; }

    // Keeps the first message, so a general complaint made later cannot replace the precise one.
    // The false return suits the bool readers; handlers write "fail(...), step::finish" to record
    // the message and return the step in one statement.
    bool fail(std::string m)
    {
        if (message.empty()) message = std::move(m);
        return false;
    }

    // The next word; false at the end of the file or when it is too long.
    bool word(std::string& w)
    {
        // This is where a bad number found by int16_value takes effect: its handler still returns
        // go_on, and the next call here ends the main loop.
        if (!message.empty()) return false;
        if (!in.word(w)) return false;
        if (in.too_long || w.size() > name_field - 1)
            return fail(format("Word longer than %d characters in '%s'\n\n", name_field - 1, name));
        return true;
    }

    // Separator and value of an ordinary key; false when either is "end" or
    // missing (reading then stops as at "end").
    bool separator_value(std::string& value)
    {
        std::string sep;
        if (!word(sep) || !word(value)) return false;
        // Stopping at "end" keeps an unfinished key from swallowing the end of the description as
        // its value. No message is set, so what was read so far counts as a normal result.
        return !same_word(sep, "end") && !same_word(value, "end");
    }

    // Clears the record field by field. Fields not named here, such as reduction, colour16 and the
    // palettes, keep their contents.
    void reset()
    {
        image_label& r = rec();
        // A clean record: nothing of the previous description's geometry stays.
        r.image_lines = 0;
        r.line_samples = 0;
        r.record_bytes = 0;
        r.file_records = 0;
        r.row_col_header = 0;
        r.scan_rate = 0;
        r.header_bytes = 0;
        r.sample_bits = 8;
        r.data_max = 255;
        r.data_min = 0;
        r.base_name[0] = r.image_pointer[0] = r.pal_pointer[0] = r.label_name[0] = '\0';
        r.pal_type = 0;
        r.caption_block = caption_record{};
        reset_description_values();
        // Only the count is cleared; the old names and entries stay in the table, so readers must
        // go by the counts.
        vector_set_table.vector_set_count = 0;
        for (int i = 0; i < mode.negative_flags && i < label_slot_count; ++i) negative_flag[i] = 0;
    }

    // Whether v, read from the word `value` of the current key, fits the
    // range of its field; a value that does not is refused.
    bool fits(long v, long lo, long hi, const std::string& value)
    {
        if (v >= lo && v <= hi) return true;
        return fail(format("Invalid %s = %s (the value must lie within %ld to %ld)\n\n", key_word.c_str(),
                           value.c_str(), lo, hi));
    }
    bool fits16(long v, const std::string& value) { return fits(v, INT16_MIN, INT16_MAX, value); }

    // A word that long_from does not accept leaves the field as it was and is no error, but a
    // number outside 16 bits is fatal: "image_lines = 40000" stops the reading with the message
    // from fits.
    void int16_value(const std::string& value, int16_t& field)
    {
        long v;
        if (long_from(value, v) && fits16(v, value)) field = int16_t(v);
    }

    step channel_input_key()
    {
        // The three file names stand on the lines after the key, so the rest of the key's own line
        // is dropped first.
        in.skip_line();
        // Works on a copy and stores it only after all three lines are good, so channel_input
        // never holds a half-read set of files.
        channel_input_record ch = channel_input;
        for (int k = 0; k < 3; ++k) {
            std::string l;
            if (!in.line(l)) return fail("Invalid CHANNEL_INPUT:\n"), step::finish;
            // The first 13 characters of a line are passed over unread, and the first word after
            // them is the file name. The length test comes first because substr throws when it
            // starts past the end of the string.
            std::vector<std::string> w = l.size() >= 14 ? line_words(l.substr(13)) : std::vector<std::string>{};
            if (w.empty())
                return fail(
                           format("Invalid CHANNEL_INPUT: line %d holds no file name from character 14 on\n\n", k + 1)),
                       step::finish;
            if (in.too_long || !set_field(ch.files[k], w[0]))
                return fail(format("Invalid CHANNEL_INPUT: file name of line %d longer than %d characters\n\n", k + 1,
                                   name_field - 1)),
                       step::finish;
        }
        ch.flag = 1;
        channel_input = ch;
        return step::go_on;
    }

    step caption_key()
    {
        // Nine words follow CAPTION. Counted from 0, word 1 is the number of lines, word 5 the
        // colour and word 8 the size; the others are read only to get past them.
        std::string w[9];
        for (auto& x : w)
            if (!word(x)) return step::finish;
        caption_record& c = rec().caption_block;
        long count = c.caption_count;
        if (long_from(w[1], count) && !fits16(count, w[1])) return step::finish;
        int16_value(w[5], c.caption_colour);
        int16_value(w[8], c.caption_size);
        // int16_value reports a bad colour or size through message only, so it is tested here
        // before any caption line is taken.
        if (!message.empty()) return step::finish;
        in.skip_line();
        c.caption_count = 0;
        c.caption_width = 0;
        // The record holds five lines: those past them are read and dropped.
        for (long i = 0; i < count; ++i) {
            std::string l;
            if (!in.line(l)) break;  // the caption holds the lines that the file has
            // With a count of 7, seven lines are consumed and the first five kept, giving a
            // caption_count of 5. Leaving the loop early would make the main loop take the
            // remaining caption text for keys.
            if (i >= caption_line_count) continue;
            if (in.too_long || l.size() > name_field - 1)
                return fail(format("CAPTION line %ld longer than %d characters\n\n", i + 1, name_field - 1)),
                       step::finish;
            set_field(c.caption_lines[i], l);
            // Counting as lines are stored keeps caption_count right when the file ends before the
            // announced number of lines.
            c.caption_count = int16_t(i + 1);
            if (int16_t(l.size()) > c.caption_width) c.caption_width = int16_t(l.size());
        }
        // The loop did not run in this case, and the count is stored as it was given.
        if (count < 1) c.caption_count = int16_t(count);
        return step::go_on;
    }

    step sample_rate_key()
    {
        std::string sep, value;
        if (!word(sep) || !word(value)) return step::finish;
        long v;
        if (long_from(value, v)) {
            // Only 1 to 30 is accepted; a value that is no number leaves the rate unchanged.
            if (v < 1 || v > 30) return fail(format("Invalid SAMPLE_RATE = %ld\n", v)), step::finish;
            sample_rate = int32_t(v);
        }
        return step::go_on;
    }

    // Only the first character of the value counts, and its case matters. 'A' and, where the mode
    // allows it, 'm' are followed by lines of parameters; for other letters just the code is
    // recorded.
    step projection_key()
    {
        std::string value;
        if (!separator_value(value)) return step::finish;
        projection_code = value[0];
        if (projection_code == 'A') {
            in.skip_line();
            double lat0 = 0, lat1 = 0, lat2 = 0, lon0 = 0;
            // The order of this table is the order of the lines in the file; an eighth line holds
            // the ellipsoid row. The last three targets are program-wide, so these values are
            // stored even when the mode has no Albers set-up.
            double* reals[7] = {&lat0, &lat1, &lat2, &lon0, &map_origin.X0, &map_origin.Y0, &map_origin.pixel_size};
            long row = ellipsoid_index;
            for (int k = 0; k < 8; ++k) {
                std::string l;
                // When the file ends early, the values not reached keep their defaults of 0 or,
                // for the row, the present ellipsoid_index.
                if (!in.line(l)) break;
                if (k < 7)
                    real_from_line(l, *reals[k]);
                else if (long_from_line(l, row) && !fits16(row, std::to_string(row)))
                    return step::finish;
            }
            // The table range matters only to a form that sets up the projection; otherwise the
            // row need only fit 16 bits.
            if (mode.albers) {
                if (row < 0 || row > 9)
                    return fail(format("Invalid ellipsoid %ld: the table has rows 0 to 9\n\n", row)), step::finish;
            }
            ellipsoid_index = int16_t(row);
            if (mode.albers) mode.albers(ellipsoid_index, lat0, lat1, lat2, lon0);
        } else if (projection_code == 'm' && mode.mercator_block) {
            in.skip_line();
            double lat = 0, lon = 0, pixsize = 0;
            double* reals[3] = {&lat, &lon, &pixsize};
            for (int k = 0; k < 3; ++k) {
                std::string l;
                if (!in.line(l)) break;
                real_from_line(l, *reals[k]);
            }
            map_origin.pixel_size = pixsize;
            // The callback also computes the map origin, writing X0 and Y0 by reference. Without
            // one they stay at the values from the reset.
            if (mode.mercator && !mode.mercator(lat, lon, pixsize, map_origin.X0, map_origin.Y0))
                return fail(format("Invalid Mercator projection: latitude %g, longitude %g, pixel size %g km\n\n", lat,
                                   lon, pixsize)),
                       step::finish;
        }
        return step::go_on;
    }

    // Reads a count and then that many numbers, which may run over several lines because they are
    // taken as words. count_msg and coef_msg serve as format strings and must each contain exactly
    // one %s.
    step coef_key(const char* count_msg, const char* coef_msg, int16_t& count, double* coefs, bool sets_projection)
    {
        std::string value;
        if (!separator_value(value)) return step::finish;
        long n = count;
        long_from(value, n);
        // The upper limit is the size of the coefficient arrays in poly_coef_record, so the loop
        // below cannot write past them.
        if (n < 2 || n > 6) return fail(format(count_msg, value.c_str())), step::finish;
        for (long k = 0; k < n; ++k) {
            std::string w;
            if (!word(w)) {
                if (!message.empty()) return step::finish;
                return fail(format(coef_msg, "")), step::finish;
            }
            if (!real_from(w, coefs[k])) return fail(format(coef_msg, w.c_str())), step::finish;
        }
        // Set only after the last coefficient was read, so a non-zero count stands for a complete
        // polynomial.
        count = int16_t(n);
        if (sets_projection && mode.coef_projection) projection_code = 'P';
        return step::go_on;
    }

    // Reads the count of an image set and one line per image, then ends the description. Keys that
    // stand after the image lines are therefore not read, and settings meant for the images must
    // come before this key.
    step set_pointer_key()
    {
        std::string value;
        long n;
        if (!separator_value(value) || !long_from(value, n)) {
            if (!message.empty()) return step::finish;
            return fail("invalid 'set_pointer' format\n\n"), step::finish;
        }
        set_size = low16(n);
        // The count must stay below the mode's limit and fit the span: with the limit of 15 a set
        // has at most 14 images. This guards both slots and scale_params.
        if (n < 1 || n >= mode.set_limit || n > long(slots.size()))
            return fail("Invalid number of images in set.\n\n"), step::finish;
        // Gives each image the range 0, 127, 255, which stays when its line has fewer than two
        // numbers.
        for (long k = 0; k < n; ++k) scale_params[k] = scale_param{};
        for (long k = 0; k < n; ++k) {
            std::string l;
            if (!in.line(l)) return fail("Error reading 'set_pointer'\n"), step::finish;
            std::vector<std::string> w = line_words(l);
            // One blank line before an image line is tolerated; a second in a row is not skipped
            // but taken as the image line.
            if (w.empty()) {
                if (!in.line(l)) return fail("Error reading 'set_pointer'\n"), step::finish;
                w = line_words(l);
            }
            // Tested after the blank line was replaced, so it covers the line in use. It also
            // ensures that the image name fits its field of 99 characters.
            if (in.too_long || l.size() > 98)
                return fail(format("Line of image %ld of the set longer than 98 characters\n\n", k + 1)), step::finish;
            long v[3];
            std::string image_name;
            int items = set_line_items(l, image_name, v);
            // items includes the name, so this checks just the integers that were read, before
            // they are narrowed to 16 bits below.
            for (int i = 0; i + 1 < items; ++i)
                if (!fits16(v[i], std::to_string(v[i]))) return step::finish;
            if (items == 4) {
                scale_params[k] = scale_param{int16_t(v[0]), int16_t(v[1]), int16_t(v[2])};
            } else if (items == 3) {
                // Two numbers are minimum and maximum, and the middle is their mean: "a.img 10
                // 201" gives 10, 105, 201. The sum is formed in int because two int16 values can
                // exceed 16 bits.
                int16_t lo = int16_t(v[0]), hi = int16_t(v[1]);
                scale_params[k] = scale_param{lo, int16_t((int(lo) + int(hi)) / 2), hi};
            }
            // The copy comes first because it overwrites image_pointer too; the image's own name
            // is put in afterwards. Each image thus shares the settings of slots[0] except its
            // file name and the fields that copy_record keeps.
            copy_record(slots[k], slots[0]);
            set_field(slots[k].image_pointer, image_name);
        }
        set_count = int16_t(n);
        return step::set_read;
    }

    // Reads nested lists: a count of sets, then for each set its name, a separator and a number of
    // entries, then for each entry four words: file name, upper value, lower value and colour.
    step vector_sets_key()
    {
        std::string value;
        if (!separator_value(value)) {
            if (!message.empty()) return step::finish;
            return fail("invalid 'vector_sets' format\n\n"), step::finish;
        }
        long count = 0;
        long_from(value, count);
        if (count < 1 || count > vector_set_max) return fail("Invalid number of vector sets.\n"), step::finish;
        vector_set_record& t = vector_set_table;
        t.vector_set_count = int16_t(count);
        for (int i = 0; i < count; ++i) {
            std::string set_name, sep, entries;
            if (!word(set_name) || !word(sep) || !word(entries) || same_word(sep, "end") || same_word(entries, "end")) {
                if (!message.empty()) return step::finish;
                return fail(format("invalid 'vector_set' format at set %d\n\n", i + 1)), step::finish;
            }
            if (!set_field(t.set_name[i], set_name))
                return fail(format("Vector set name longer than %d characters at set %d\n\n", set_name_field - 1,
                                   i + 1)),
                       step::finish;
            long n = 0;
            long_from(entries, n);
            // Bounded by vector_entry_max, which is one less than the room in each row of entries.
            if (n < 1 || n > vector_entry_max) return fail("Invalid number of vectors.\n"), step::finish;
            t.entry_count[i] = int16_t(n);
            for (int j = 0; j < n; ++j) {
                std::string w[4];
                double upper, lower;
                long colour;
                // The && chain stops at the first missing or bad word, so upper, lower and colour
                // have values only when ok is true and must not be used before that test.
                bool ok = word(w[0]) && word(w[1]) && real_from(w[1], upper) && word(w[2]) && real_from(w[2], lower) &&
                          word(w[3]) && long_from(w[3], colour);
                // The result is dropped on purpose: a colour out of range leaves its message,
                // which the next line tests.
                if (ok) fits16(colour, w[3]);
                if (!message.empty()) return step::finish;
                if (!ok)
                    return fail(format("invalid 'vector' format at set i=%d j=%d\n\n", i + 1, j + 1)), step::finish;
                vector_file_entry& e = t.entries[i][j];
                if (!set_field(e.name, w[0]))
                    return fail(format("Vector file name longer than %d characters at set i=%d j=%d\n\n",
                                       vector_name_field - 1, i + 1, j + 1)),
                           step::finish;
                e.upper = float(upper);
                e.lower = float(lower);
                e.colour = int16_t(colour);
            }
        }
        return step::go_on;
    }

    // Compares the word with the known keys one after another. The word itself is already
    // consumed, so each handler begins with what follows it.
    step key(const std::string& w)
    {
        image_label& r = rec();
        key_word = w;
        std::string value;
        // Shared frame of the simple keys: take separator and value, then run the action. The
        // action cannot stop the loop directly; an error it finds travels through message.
        auto plain = [&](auto&& act) {
            if (!separator_value(value)) return step::finish;
            act();
            return step::go_on;
        };
        if (same_word(w, "image_lines"))
            return plain([&] {
                // file_records wins over image_lines in either order. After "file_records = 512" a
                // later "image_lines = 480" is ignored, and an earlier one is overwritten.
                // record_bytes and line_samples work the same way.
                if (r.file_records == 0) int16_value(value, r.image_lines);
            });
        if (same_word(w, "SAMPLE_BITS")) return plain([&] { int16_value(value, r.sample_bits); });
        if (same_word(w, "CHANNEL_INPUT:")) return channel_input_key();
        if (mode.caption_key && same_word(w, "CAPTION")) return caption_key();
        if (same_word(w, "SAMPLE_RATE")) return sample_rate_key();
        if (same_word(w, "Projection")) return projection_key();
        if (same_word(w, "file_records"))
            return plain([&] {
                int16_value(value, r.image_lines);
                int16_value(value, r.file_records);
            });
        if (same_word(w, "line_samples"))
            return plain([&] {
                if (r.record_bytes == 0) int16_value(value, r.line_samples);
            });
        if (same_word(w, "record_bytes") || same_word(w, "image_record_bytes"))
            return plain([&] {
                int16_value(value, r.line_samples);
                int16_value(value, r.record_bytes);
            });
        if (mode.scan_rate_key && same_word(w, "scan_rate")) return plain([&] { int16_value(value, r.scan_rate); });
        if (same_word(w, "header_bytes"))
            return plain([&] {
                long v;
                // long may be wider than 32 bits, so the range is checked before the narrowing.
                if (long_from(value, v) && fits(v, INT32_MIN, INT32_MAX, value)) r.header_bytes = int32_t(v);
            });
        if (same_word(w, "data_max")) return plain([&] { int16_value(value, r.data_max); });
        if (same_word(w, "data_min")) return plain([&] { int16_value(value, r.data_min); });
        if (same_word(w, "image_pointer")) return plain([&] { set_field(r.image_pointer, without_quotes(value)); });
        if (same_word(w, "pal_pointer")) return plain([&] { set_field(r.pal_pointer, without_quotes(value)); });
        if (same_word(w, "pal_type")) return plain([&] { r.pal_type = without_quotes(value).c_str()[0]; });
        if (same_word(w, "row_col_header"))
            return plain([&] {
                // The key's mere presence switches the header on; its value must be there but is
                // not looked at. Four bytes are the two int16 that read_image_header reads.
                r.row_col_header = 1;
                r.header_bytes = 4;
            });
        poly_coef_record& p = poly_coefs;
        if (same_word(w, "latitude_coef"))
            return coef_key("Invalid number of Latitude coefficients '%s'\n\n", "Invalid latitude '%s'\n\n",
                            p.lat_count, p.lat, true);
        if (same_word(w, "y_coef"))
            return coef_key("Invalid number of Y coefficients '%s'\n\n", "Invalid Y coef. '%s'\n\n", p.y_count, p.y,
                            true);
        if (same_word(w, "longitude_coef"))
            return coef_key("Invalid number of longitude coefficients '%s'\n\n", "Invalid longitude '%s'\n\n",
                            p.lon_count, p.lon, false);
        if (same_word(w, "x_coef"))
            return coef_key("Invalid number of X coefficients '%s'\n\n", "Invalid X coef. '%s'\n\n", p.x_count, p.x,
                            false);
        if (same_word(w, "set_pointer") || same_word(w, "set_pointers")) return set_pointer_key();
        if (same_word(w, "vector_sets")) return vector_sets_key();
        // Only this one word is dropped. The separator and value of an unknown key come back as
        // words of their own and are tested against the keys too.
        return step::go_on;  // no key: skipped
    }
};

}  // namespace

label_read_result read_label_core(std::FILE* file, const char* name, std::span<image_label> slots, int16_t slot,
                                  const label_reader_mode& mode)
{
    // The initializers follow the order in which reader declares its fields, so a field inserted
    // there needs its place here.
    reader rd{text_scanner(file), name, slots, slot, mode, {}, 0, {}};
    rd.reset();
    std::string w;
    step s = step::go_on;
    // A file without "end" is accepted: running out of words ends the loop just as well.
    while (s == step::go_on && rd.word(w)) {
        if (same_word(w, "end")) break;
        s = rd.key(w);
    }
    // Values read before the error remain in the record and the globals, so after a failure the
    // caller must not take them for a complete description. The menu callback is not run in that
    // case.
    if (!rd.message.empty()) return {-3, rd.message};
    if (mode.after_read) mode.after_read(slot);
    return {s == step::set_read ? rd.set_count : int16_t(1), {}};
}

int16_t read_label_file_reduced(const char* name, image_label& label, std::string& message)
{
    // The reset empties the record's name fields before reading starts, while the name is still
    // needed for opening the file and for messages.
    std::string own_name(name);  // the name may be a field of the record
    vpc::dos_file f(own_name, "r");
    if (!f) return -1;
    label_read_result r =
        read_label_core(f.get(), own_name.c_str(), std::span<image_label>(&label, 1), 0, reduced_label_mode());
    f.close();
    if (!r.message.empty()) {
        message = r.message;
        return -2;
    }
    return r.result;
}

// Expects the file at its start, because the size header is read from the current position. After
// a successful return the file stands at the first byte past the header.
image_header read_image_header(std::FILE* fp, image_label& label, int16_t& lines, int16_t& samples)
{
    lines = label.image_lines;
    samples = label.line_samples;
    if (label.row_col_header == 1) {
        uint8_t b[4];
        if (std::fread(b, 1, 4, fp) != 4) return image_header::too_short;
        // The bytes E0 01 80 02 give 480 lines and 640 samples.
        lines = binio::get_int16(b);
        samples = binio::get_int16(b + 2);
        // Tested before the label is changed: lines and samples still report the bad size, while
        // the label keeps the one from the description.
        if (lines < 1 || samples < 1) return image_header::no_size;
        label.image_lines = lines;
        label.line_samples = samples;
        return image_header::read;
    }
    if (lines < 1 || samples < 1) return image_header::no_size;
    // Without header bytes the file is not moved; otherwise the position is counted from the start
    // of the file.
    if (label.header_bytes > 0 && std::fseek(fp, long(label.header_bytes), SEEK_SET) != 0) return image_header::no_seek;
    return image_header::read;
}
