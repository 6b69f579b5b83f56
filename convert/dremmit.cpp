// dremmit: makes a 640 x 480 screen image (.xmp) showable by tarnu. It reads
// the file's fixed header, works out where the pixels start, and writes a
// colour table (.pal) from the header's palette and a description (.lbl) that
// points at the pixels inside the .xmp itself. No pixel is copied.
//
// The .xmp is checked to hold its whole header, its blocks and all 640 x 480
// pixels before anything is written. Both files are written whole beside
// the old ones before either takes its old file's place, the colour table
// first, so a description is only put in place when the table it names is.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "convert/kept.h"
#include "pc/binio.h"
#include "pc/vpc.h"

namespace {

// The .xmp header as far as it is used here.
constexpr int32_t xmp_header_size = 54734;
constexpr int32_t xmp_block_count_at = 13048;  // int16: number of 232-byte blocks
constexpr int32_t xmp_extra_flag_at = 13050;   // int16: 1 adds a 10000-byte block
constexpr int32_t xmp_extra2_flag_at = 13052;  // int16: > 0 adds a 15840-byte block
constexpr int32_t xmp_palette_at = 53966;      // 256 x red, green, blue
constexpr int32_t xmp_block_size = 232;
constexpr int32_t xmp_extra_size = 10000;
constexpr int32_t xmp_extra2_size = 15840;
constexpr int32_t image_lines = 480;
constexpr int32_t line_samples = 640;
constexpr int32_t xmp_pixel_bytes = image_lines * line_samples;

// The description reader takes words of at most 99 characters; the longest
// word written is the quoted image name, '<name>.xmp'.
constexpr size_t max_base_name = 99 - 6;

using vpc::dos_file;
using vpc::dos_replace;

// Offset of the first pixel: the header, then the blocks it announces.
int32_t pixel_start(const std::vector<uint8_t>& header)
{
    int32_t start = xmp_header_size;
    int16_t blocks = binio::get_int16(header.data() + xmp_block_count_at);
    if (blocks > 0) start += xmp_block_size * int32_t(blocks);
    if (binio::get_int16(header.data() + xmp_extra_flag_at) == 1) start += xmp_extra_size;
    if (binio::get_int16(header.data() + xmp_extra2_flag_at) > 0) start += xmp_extra2_size;
    return start;
}

// Sends what is buffered of a file written beside its old one; false when
// anything of it did not reach the disk.
bool sent(dos_replace& f, bool ok) { return ok && std::fflush(f.get()) == 0 && std::ferror(f.get()) == 0; }

// Puts the colour table and the description, both written whole, in the
// places of their old files, the table first: a description is only put in
// place when the table it names is. False after a message that names the
// file that could not be written and says what is kept.
bool put_in_place(dos_replace& pal, const std::string& pal_name, bool pal_ok, dos_replace& lbl,
                  const std::string& lbl_name, bool lbl_ok)
{
    const std::string* failed = nullptr;
    if (!sent(pal, pal_ok))
        failed = &pal_name;
    else if (!sent(lbl, lbl_ok))
        failed = &lbl_name;
    else if (!pal.commit())
        failed = &pal_name;
    if (failed) {
        vpc::con_printf("Write error on '%s'\n\n%s\n%s\n\n", failed->c_str(), convert::what_is_kept(pal_name).c_str(),
                        convert::what_is_kept(lbl_name).c_str());
        return false;
    }
    if (lbl.commit()) return true;
    vpc::con_printf("Write error on '%s'\n\n%s\n\n", lbl_name.c_str(), convert::what_is_kept(lbl_name).c_str());
    return false;
}

void print_usage()
{
    vpc::con_printf(
        "\n\nUsage: dremmit <name>\n"
        "       reads <name>.xmp, a 640 x 480 screen image, and writes\n"
        "       <name>.pal, its colour table, and <name>.lbl, its description\n\n");
}

// False when a write failed.
bool write_colour_table(std::FILE* f, const std::vector<uint8_t>& header)
{
    bool ok = true;
    for (int i = 0; i < 256 && ok; ++i) {
        size_t p = size_t(xmp_palette_at) + size_t(3 * i);
        ok = std::fprintf(f, "%4d %3d %3d %3d\n", i, header[p], header[p + 1], header[p + 2]) > 0;
    }
    return ok;
}

bool write_description(std::FILE* f, const std::string& base, int32_t start)
{
    const char* b = base.c_str();
    return std::fprintf(f, "FILE_TYPE          = IMAGE\n") > 0 &&
           std::fprintf(f, "IMAGE_LINES        =  %d\n", int(image_lines)) > 0 &&
           std::fprintf(f, "LINE_SAMPLES       =  %d\n", int(line_samples)) > 0 &&
           std::fprintf(f, "HEADER_BYTES       =  %ld\n", long(start)) > 0 &&
           std::fprintf(f, "IMAGE_POINTER      = '%s.xmp'\n", b) > 0 &&
           std::fprintf(f, "PAL_POINTER        = '%s.pal'\n", b) > 0 &&
           std::fprintf(f, "PALETTE_POINTER    = '%s.pal'\n", b) > 0;
}

int run(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '\0') {
        print_usage();
        return vpc::exit_failed;
    }
    const std::string base = argv[1];
    if (base.size() > max_base_name) {
        return vpc::con_failed("Name too long: '%s' (at most %d characters)\n\n", base.c_str(), int(max_base_name));
    }
    // The description is read word by word and its names are quoted.
    for (char c : base) {
        if (c == ' ' || (c >= '\t' && c <= '\r') || c == '\'') {
            return vpc::con_failed("A description cannot name '%s': no spaces or quotes in the name\n\n", base.c_str());
        }
    }
    const std::string xmp_name = base + ".xmp";
    const std::string lbl_name = base + ".lbl";
    const std::string pal_name = base + ".pal";

    dos_file xmp(xmp_name, "rb");
    if (!xmp) { return vpc::con_failed("could not open '%s'\n", xmp_name.c_str()); }
    std::vector<uint8_t> header(size_t(xmp_header_size), 0);
    size_t got = std::fread(header.data(), 1, header.size(), xmp.get());
    if (std::ferror(xmp.get())) { return vpc::con_failed("Could not read '%s'\n\n", xmp_name.c_str()); }
    if (got < header.size()) {
        return vpc::con_failed("'%s' is too short for a screen image: %ld bytes, its header alone takes %ld\n\n",
                               xmp_name.c_str(), long(got), long(xmp_header_size));
    }
    const int32_t start = pixel_start(header);
    const int32_t needed = start + xmp_pixel_bytes;

    // Count the bytes after the header, up to what the pixels need.
    int32_t have = xmp_header_size;
    std::vector<uint8_t> chunk(65536);
    while (have < needed) {
        size_t want = size_t(needed - have) < chunk.size() ? size_t(needed - have) : chunk.size();
        size_t n = std::fread(chunk.data(), 1, want, xmp.get());
        have += int32_t(n);
        if (n < want) break;
    }
    if (std::ferror(xmp.get())) { return vpc::con_failed("Could not read '%s'\n\n", xmp_name.c_str()); }
    if (have < needed) {
        return vpc::con_failed("'%s' is too short: %ld bytes, but its header, blocks and %d x %d pixels take %ld\n\n",
                               xmp_name.c_str(), long(have), int(line_samples), int(image_lines), long(needed));
    }
    xmp.reset();

    dos_replace pal(pal_name, "w");
    if (!pal) { return vpc::con_failed("Could not open '%s' to write.\n\n", pal_name.c_str()); }
    dos_replace lbl(lbl_name, "w");
    if (!lbl) { return vpc::con_failed("Could not open '%s' to write.\n\n", lbl_name.c_str()); }
    const bool pal_ok = write_colour_table(pal.get(), header);
    const bool lbl_ok = write_description(lbl.get(), base, start);
    return put_in_place(pal, pal_name, pal_ok, lbl, lbl_name, lbl_ok) ? 0 : vpc::exit_failed;
}

}  // namespace

int main(int argc, char** argv)
{
    vpc::pc_start(vpc::program_kind::console, "dremmit");
    return run(argc, argv);
}
