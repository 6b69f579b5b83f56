// morvane: turns an image description, the raw image it names and its colour
// table into an uncompressed 8-bit Targa file, colour-mapped when the
// description names a colour table, grey otherwise, top row first.
//
//   morvane base      reads base.lbl, writes base.tga
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convert/kept.h"
#include "imageview/label.h"
#include "pc/text_scan.h"
#include "pc/binio.h"
#include "pc/vpc.h"

namespace {

// Checks all its inputs first, then writes the Targa file strictly front to back: header, colour
// map if there is one, pixel rows. The label supplies the file names, the sample width and the
// place where pixels start, while the line and sample counts come from read_image_header. Errors
// that stop the conversion go through fatal, which never returns, so the code after a check can
// rely on it. A short colour table or image does not stop it: the gaps are filled and reported.
constexpr size_t base_name_max = 49;

// The 18-byte Targa header.
struct tga_header {
    uint8_t bytes[18] = {};
};

// Fields are placed byte by byte because the format packs them without padding; the map length,
// for one, sits at odd offset 5.
tga_header make_tga_header(uint8_t id_length, uint8_t map_type, uint8_t run_length, uint8_t image_type,
                           uint16_t first_entry, uint16_t map_length, uint8_t entry_bits, uint16_t x_origin,
                           uint16_t y_origin, uint16_t width, uint16_t height, uint8_t pixel_bits, uint8_t top_first,
                           uint8_t right_first)
{
    tga_header h;
    h.bytes[0] = id_length;
    h.bytes[1] = map_type;
    // Run-length coding adds 8 to the image type, so colour-mapped 1 would become 9 and grey 3
    // would become 11.
    h.bytes[2] = uint8_t(image_type + 8 * run_length);
    binio::put_uint16(h.bytes + 3, first_entry);
    binio::put_uint16(h.bytes + 5, map_length);
    h.bytes[7] = entry_bits;
    binio::put_uint16(h.bytes + 8, x_origin);
    binio::put_uint16(h.bytes + 10, y_origin);
    binio::put_uint16(h.bytes + 12, width);
    binio::put_uint16(h.bytes + 14, height);
    h.bytes[16] = pixel_bits;
    // Bit 5 marks the top row as first and bit 4 the right column as first; main passes 1 and 0,
    // which gives 32.
    h.bytes[17] = uint8_t(32 * top_first + 16 * right_first);
    return h;
}

// morvane's one fatal end: the message (a printf format), every file
// closed, then vpc::exit_failed.
[[noreturn]] __attribute__((format(printf, 1, 2))) void fatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vpc::con_vprintf(format, args);
    va_end(args);
    vpc::dos_close_all();
    vpc::pc_exit(vpc::exit_failed);
}

// Items of size 1 make the result a byte count, so a partial write also counts as a failure.
bool write_bytes(std::FILE* f, const uint8_t* p, size_t n) { return std::fwrite(p, 1, n, f) == n; }

}  // namespace

int main(int argc, char** argv)
{
    vpc::pc_start(vpc::program_kind::console, "morvane");
    if (argc < 2) { fatal("\n\nmorvane image02\n\n"); }
    std::string base = argv[1];
    if (base.size() > base_name_max) {
        fatal("Base name longer than %zu characters -- '%s'\n\n", base_name_max, base.c_str());
    }
    std::string label_name = base + ".lbl";
    std::string tga_name = base + ".tga";

    static image_label label;
    std::string bad_value;
    const int16_t read = read_label_file_reduced(label_name.c_str(), label, bad_value);
    if (read == -2) fatal("%s", bad_value.c_str());
    if (read < 1) { fatal("Could not process '%s'\n\n", label_name.c_str()); }

    vpc::dos_file pal(label.pal_pointer, "r");
    if (!pal) { fatal("Could not open Color Table File -- '%s'\n\n", label.pal_pointer); }
    vpc::dos_file image(label.image_pointer, "rb");
    if (!image) { fatal("Could not open Image -- '%s'\n\n", label.image_pointer); }

    int16_t sample_bits = label.sample_bits == 0 ? 8 : label.sample_bits;
    if (sample_bits != 8 && sample_bits != 16) {
        fatal("Cannot convert SAMPLE_BITS = %d in '%s': 8 or 16 only\n\n", sample_bits, label_name.c_str());
    }
    // The image file's own size, as tarnu shows it: lines, then samples.
    int16_t header_lines = 0, header_samples = 0;
    const image_header header = read_image_header(image.get(), label, header_lines, header_samples);
    if (header == image_header::too_short) {
        fatal("Could not read the row/column header of Image -- '%s'\n\n", label.image_pointer);
    }
    const int32_t lines = header_lines, samples = header_samples;
    const long pixel_start = label.row_col_header ? 4 : label.header_bytes > 0 ? long(label.header_bytes) : 0;
    if (header == image_header::no_size) {
        fatal("No image size in '%s': %d rows x %d columns\n\n", label_name.c_str(), int(lines), int(samples));
    }

    bool colour = std::strlen(label.pal_pointer) > 3;
    if (colour) vpc::con_printf("Color Image -- Lut File = '%s'\n", label.pal_pointer);
    vpc::con_printf("Image File = '%s'\n", label.image_pointer);

    // Written beside an old file of the name, which it replaces once whole.
    vpc::dos_replace out(tga_name, "wb");
    if (!out) { fatal("Could not open Targa output file -- '%s'\n\n", tga_name.c_str()); }
    vpc::con_printf("Image Size = %d rows x %d columns\n", int(lines), int(samples));
    if (label.header_bytes > 0) vpc::con_printf("Image Header Bytes = %d\n\n", int(label.header_bytes));

    auto write_failed = [&]() {
        fatal("Could not write Targa output file -- '%s'\n\n%s\n\n", tga_name.c_str(),
              convert::what_is_kept(tga_name).c_str());
    };

    tga_header h = make_tga_header(0, colour ? 1 : 0, 0, colour ? 1 : 3, 0, colour ? 256 : 0, 24, 0, 0,
                                   uint16_t(samples), uint16_t(lines), 8, 1, 0);
    if (!write_bytes(out.get(), h.bytes, sizeof h.bytes)) write_failed();

    if (colour) {
        uint8_t map[256 * 3];
        text_scanner in(pal.get());
        int entries = 0;
        for (; entries < 256; ++entries) {
            long v[4];
            if (!in.integer(v[0]) || !in.integer(v[1]) || !in.integer(v[2]) || !in.integer(v[3])) break;
            uint8_t* m = map + 3 * entries;
            m[0] = uint8_t(static_cast<unsigned long>(v[3]));
            m[1] = uint8_t(static_cast<unsigned long>(v[2]));
            m[2] = uint8_t(static_cast<unsigned long>(v[1]));
            vpc::con_printf("%3ld  %3d %3d %3ld    %3ld %3ld %3ld\n", v[0], m[0], m[1], v[1], v[1], v[2], v[3]);
        }
        if (entries < 256) {
            // The rest of the map stays a grey ramp, never undefined bytes.
            for (int i = entries; i < 256; ++i) map[3 * i] = map[3 * i + 1] = map[3 * i + 2] = uint8_t(i);
            vpc::con_printf("Color Table File holds %d of 256 entries: entries %d to 255 are grey\n", entries, entries);
        }
        if (!write_bytes(out.get(), map, sizeof map)) write_failed();
    }
    pal.close();

    if (pixel_start > 0 && std::fseek(image.get(), pixel_start, SEEK_SET) != 0) {
        fatal("Could not seek Image -- '%s'\n\n", label.image_pointer);
    }

    // One stored line at a time; a 16-bit sample is shown by its high byte.
    size_t sample_bytes = sample_bits == 16 ? 2 : 1;
    std::vector<uint8_t> stored(size_t(samples) * sample_bytes);
    std::vector<uint8_t> row(static_cast<size_t>(samples));
    int64_t missing = 0;
    for (int32_t y = 0; y < lines; ++y) {
        size_t got = std::fread(stored.data(), 1, stored.size(), image.get());
        size_t whole = got / sample_bytes;
        for (size_t x = 0; x < size_t(samples); ++x)
            row[x] = x < whole ? stored[x * sample_bytes + sample_bytes - 1] : 0xFF;
        missing += int64_t(samples) - int64_t(whole);
        if (!write_bytes(out.get(), row.data(), row.size())) write_failed();
    }
    image.close();
    if (!out.commit()) write_failed();
    if (missing > 0)
        vpc::con_printf("Image File ended early: %lld of %lld pixels written as 255\n", (long long)missing,
                        (long long)lines * samples);
    vpc::dos_close_all();
    vpc::pc_exit(0);
}
