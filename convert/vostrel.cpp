// vostrel: packs text record files (.lab) into one file of 20-byte binary
// records (.blb). Every argument names an input, <name>.lab, read in order;
// the first also names the output, <name>.blb.
//
// A .lab file is a title line, then records of six numbers separated by white
// space (integer, unsigned integer, two reals, two integers). Only whole
// records are packed; a record cut short at the end of a file, or by a word
// that is no number, is reported and left out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "convert/kept.h"
#include "pc/binio.h"
#include "pc/vpc.h"

namespace {

// One text record as read.
struct lab_record {
    int16_t field1 = 0;  // shown as progress only
    uint16_t field2 = 0;
    double field3 = 0;
    double field4 = 0;
    int16_t field5 = 0;  // not kept
    int16_t field6 = 0;
};

// One binary record as written: 20 bytes, little-endian.
struct blb_record {
    uint16_t field1 = 0;  // field 2 of the text record
    int16_t field2 = 0;   // field 6
    double field3 = 0;    // field 3
    double field4 = 0;    // field 4
};
constexpr size_t blb_record_size = 20;

using vpc::dos_file;

bool write_blb_record(std::FILE* f, const blb_record& r)
{
    uint8_t b[blb_record_size];
    binio::put_uint16(b + 0, r.field1);
    binio::put_int16(b + 2, r.field2);
    binio::put_float64(b + 4, r.field3);
    binio::put_float64(b + 12, r.field4);
    return std::fwrite(b, 1, sizeof b, f) == sizeof b;
}

// Characters of a .lab file with one character of look-ahead. A Ctrl-Z ends
// the file, as in DOS text files.
struct lab_reader {
    std::FILE* f = nullptr;
    int ahead = -2;  // -2: nothing looked at yet

    int peek()
    {
        if (ahead == -2) {
            ahead = std::fgetc(f);
            if (ahead == 0x1A) ahead = EOF;
        }
        return ahead;
    }
    int get()
    {
        int c = peek();
        if (c != EOF) ahead = -2;
        return c;
    }
};

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

enum class scan { ok, no_number, end };

scan skip_space(lab_reader& in)
{
    while (is_space(in.peek())) in.get();
    return in.peek() == EOF ? scan::end : scan::ok;
}

// A decimal integer with an optional sign, kept to its low 16 bits as the
// 16-bit fields of the record hold it (so -1 read as unsigned is 65535).
scan read_integer(lab_reader& in, uint16_t& value)
{
    if (skip_space(in) == scan::end) return scan::end;
    bool negative = false;
    if (in.peek() == '+' || in.peek() == '-') negative = in.get() == '-';
    if (!is_digit(in.peek())) return scan::no_number;
    uint32_t acc = 0;  // wraps; only the low 16 bits are kept
    while (is_digit(in.peek())) acc = acc * 10u + uint32_t(in.get() - '0');
    value = uint16_t(negative ? 0u - acc : acc);
    return scan::ok;
}

// A decimal real: sign, digits with an optional point, optional exponent.
scan read_real(lab_reader& in, double& value)
{
    if (skip_space(in) == scan::end) return scan::end;
    std::string text;
    if (in.peek() == '+' || in.peek() == '-') text += char(in.get());
    int digits = 0;
    while (is_digit(in.peek())) {
        text += char(in.get());
        ++digits;
    }
    if (in.peek() == '.') {
        text += char(in.get());
        while (is_digit(in.peek())) {
            text += char(in.get());
            ++digits;
        }
    }
    if (digits == 0) return scan::no_number;
    if (in.peek() == 'e' || in.peek() == 'E') {
        text += char(in.get());
        if (in.peek() == '+' || in.peek() == '-') text += char(in.get());
        if (!is_digit(in.peek())) return scan::no_number;
        while (is_digit(in.peek())) text += char(in.get());
    }
    value = std::strtod(text.c_str(), nullptr);
    return scan::ok;
}

// Reads one record; returns how many of its six fields were read and, when
// fewer, whether the file ended or a word that is no number stood there.
int read_lab_record(lab_reader& in, lab_record& r, scan& stop)
{
    uint16_t v = 0;
    stop = read_integer(in, v);
    if (stop != scan::ok) return 0;
    r.field1 = int16_t(v);
    stop = read_integer(in, r.field2);
    if (stop != scan::ok) return 1;
    stop = read_real(in, r.field3);
    if (stop != scan::ok) return 2;
    stop = read_real(in, r.field4);
    if (stop != scan::ok) return 3;
    stop = read_integer(in, v);
    if (stop != scan::ok) return 4;
    r.field5 = int16_t(v);
    stop = read_integer(in, v);
    if (stop != scan::ok) return 5;
    r.field6 = int16_t(v);
    return 6;
}

const char* records_word(long n) { return n == 1 ? "record" : "records"; }

void print_usage()
{
    vpc::con_printf(
        "\n\nUsage: vostrel <name> [<name> ...]\n"
        "       packs the records of <name>.lab of every name, in order,\n"
        "       into <first name>.blb\n\n");
}

enum class pack_result { packed, not_opened, write_failed };

// Packs the records of one .lab file onto the output.
pack_result pack_file(const std::string& lab_name, std::FILE* out, long& total)
{
    dos_file file(lab_name, "rb");
    if (!file) {
        vpc::con_printf("Could not open '%s'\n", lab_name.c_str());
        return pack_result::not_opened;
    }
    vpc::con_printf("Working '%s'\n", lab_name.c_str());

    // The title: every byte up to the end of its line or of the file.
    lab_reader in{file.get()};
    for (int c = in.get(); c != EOF && c != '\r' && c != '\n'; c = in.get()) vpc::con_putc(char(c));
    vpc::con_printf("\n");

    long packed = 0;
    lab_record rec;
    scan stop = scan::ok;
    int fields = 0;
    while ((fields = read_lab_record(in, rec, stop)) == 6) {
        vpc::con_printf("%c%6d", 13, int(rec.field1));
        blb_record out_rec;
        out_rec.field1 = rec.field2;
        out_rec.field2 = rec.field6;
        out_rec.field3 = rec.field3;
        out_rec.field4 = rec.field4;
        if (!write_blb_record(out, out_rec)) {
            vpc::con_printf("\nWrite error\n\n");
            return pack_result::write_failed;
        }
        ++packed;
    }
    bool read_failed = std::ferror(file.get()) != 0;
    file.reset();
    vpc::con_printf("\n");

    if (read_failed) {
        vpc::con_printf("Could not read all of '%s'\n", lab_name.c_str());
    } else if (fields > 0 && stop == scan::end) {
        vpc::con_printf("Record %ld of '%s' is cut short by the end of the file (%d of 6 numbers): not packed\n",
                        packed + 1, lab_name.c_str(), fields);
    } else if (fields > 0) {
        vpc::con_printf(
            "Record %ld of '%s' has a word that is no number after %d of 6 numbers: "
            "not packed, reading stopped\n",
            packed + 1, lab_name.c_str(), fields);
    } else if (stop == scan::no_number) {
        vpc::con_printf("Reading of '%s' stopped after record %ld at a word that is no number\n", lab_name.c_str(),
                        packed);
    }
    vpc::con_printf("%ld %s packed from '%s'\n", packed, records_word(packed), lab_name.c_str());
    total += packed;
    return pack_result::packed;
}

int run(int argc, char** argv)
{
    if (argc < 2) {
        print_usage();
        return vpc::exit_failed;
    }
    const std::string out_name = std::string(argv[1]) + ".blb";
    // Written beside an old file of the name, which it replaces once whole.
    vpc::dos_replace out(out_name, "wb");
    if (!out) { return vpc::con_failed("Could not open '%s'\n", out_name.c_str()); }
    long total = 0;
    pack_result result = pack_result::packed;
    for (int i = 1; i < argc && result == pack_result::packed; ++i)
        result = pack_file(std::string(argv[i]) + ".lab", out.get(), total);

    // Buffered records reach the disk only here: a failure now is a write error too.
    if (result == pack_result::write_failed || !out.commit()) {
        if (result != pack_result::write_failed) vpc::con_printf("Write error\n\n");
        return vpc::con_failed("%s\n\n", convert::what_is_kept(out_name).c_str());
    }
    vpc::con_printf("%ld %s written to '%s'\n", total, records_word(total), out_name.c_str());
    return result == pack_result::packed ? 0 : vpc::exit_failed;
}

}  // namespace

int main(int argc, char** argv)
{
    vpc::pc_start(vpc::program_kind::console, "vostrel");
    return run(argc, argv);
}
