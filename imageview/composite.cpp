#include "imageview/composite.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "imageview/display.h"
#include "imageview/label.h"
#include "imageview/scaling.h"
#include "imageview/search_dirs.h"
#include "imageview/state.h"
#include "imageview/view.h"
#include "pc/vpc.h"
#include "screen/draw.h"
#include "screen/driver.h"
#include "screen/keys.h"
#include "pc/binio.h"

namespace {

constexpr size_t stream_buffer_bytes = 64 * 1024;
// Lines of one sample step are read in one block up to this size; beyond
// it one line is read and the rest skipped.
constexpr size_t block_read_limit = 256 * 1024;

bool valid_slot(int16_t k) { return k >= 0 && k < label_slot_count; }

// Bytes a sample of a set image's data file; a 16-bit sample is taken by
// its high byte (the second of the little-endian pair), as it is shown.
size_t sample_bytes(int16_t k) { return image_labels[k].sample_bits == 16 ? 2 : 1; }

// An open file with its own stream buffer, closed when it goes (before its
// buffer).
struct channel_file {
    // Declared before f on purpose: members are destroyed in reverse order, so the stream closes
    // while the buffer it uses still exists.
    std::unique_ptr<char[]> buffer;
    vpc::dos_file f;

    bool open(const char* name)
    {
        // The buffer is allocated only once the file is open, and setvbuf has to come before the
        // first read of the stream.
        f = vpc::dos_file(open_in_dirs_rb(name));
        if (!f) return false;
        buffer = std::make_unique<char[]>(stream_buffer_bytes);
        std::setvbuf(f.get(), buffer.get(), _IOFBF, stream_buffer_bytes);
        return true;
    }
};

using binio::read_int16;
using binio::write_int16;

// Reads one line of `line_bytes` into buf and passes over the next `skip`
// lines: in one block when small, else with a seek. False when the line is
// short or the seek fails.
bool read_line_and_skip(std::FILE* f, uint8_t* buf, size_t line_bytes, int32_t skip_lines, size_t block_bytes)
{
    // The block holds the wanted line and the skipped ones. One full line is enough for success,
    // so a file that ends within the skipped lines still yields its last wanted line.
    if (skip_lines > 0 && block_bytes > 0) { return std::fread(buf, 1, block_bytes, f) >= line_bytes; }
    if (std::fread(buf, 1, line_bytes, f) != line_bytes) return false;
    // The skip is a seek relative to the line just read, used when block_bytes is 0 because the
    // block would be too large.
    return skip_lines <= 0 || std::fseek(f, long(int64_t(line_bytes) * skip_lines), SEEK_CUR) == 0;
}

// Per channel, the share of the cube entry of each 8-bit sample.
struct cube_tables {
    // Each share is already multiplied by its channel's weight, so a pixel costs three lookups and
    // two additions.
    uint8_t part[3][256];

    cube_tables(const int16_t* images, int16_t lr, int16_t lg, int16_t lb)
    {
        // A level count below 1 would divide by zero in the next step.
        lr = std::max<int16_t>(lr, 1);
        lg = std::max<int16_t>(lg, 1);
        lb = std::max<int16_t>(lb, 1);
        // Rounding the divisor up keeps the quotient below the level count: 7 levels give 255 / 7
        // + 1 = 37 and 255 / 37 = 6; 5 levels give 52 and 255 / 52 = 4.
        const int div[3] = {255 / lr + 1, 255 / lg + 1, 255 / lb + 1};
        // Blue varies fastest, then green, then red. With 7, 7, 5 the weights are 35, 5, 1, the
        // order in which load_colour_cube fills the palette.
        const int weight[3] = {lb * lg, lb, 1};
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v) {
                const int t = stretch_table[images[c]][v] & 0xFF;
                // The limit matters only for level counts whose product exceeds 256; with 7, 7, 5
                // the largest sum is 210 + 30 + 4 = 244.
                part[c][v] = uint8_t(std::min(255, (t / div[c]) * weight[c]));
            }
    }
    uint8_t entry(uint8_t r, uint8_t g, uint8_t b) const
    {
        return uint8_t(std::min(255, part[0][r] + part[1][g] + part[2][b]));
    }
};

void write_row(int32_t r, const uint8_t* row, int32_t columns)
{
    // The last column is inclusive, hence the 1 taken off. Columns beyond the screen are cut, and
    // a row of no columns gives -1 and draws nothing.
    const int32_t last = std::min<int32_t>(columns, screen_width) - 1;
    if (last < 0 || r < 0 || r >= screen_height) return;
    write_span(0, 0, int16_t(last), int16_t(r), row);
}

// Draws from the three display files; -2 Esc, 1 drawn, 0 when they do not
// match each other (nothing drawn).
int16_t plot_display_files(channel_file* files, const cube_tables& cube)
{
    // Each display file starts with two int16 values, rows then columns. The first file sets the
    // size and the other two must repeat it.
    int16_t rows = 0, columns = 0;
    for (int c = 0; c < 3; ++c) {
        int16_t r = 0, s = 0;
        if (!read_int16(files[c].f.get(), r) || !read_int16(files[c].f.get(), s)) return 0;
        if (c > 0 && (r != rows || s != columns)) return 0;
        rows = r;
        columns = s;
    }
    if (rows < 1 || columns < 1) return 0;
    // Only whole files are drawn; a short one is drawn from the data instead.
    for (int c = 0; c < 3; ++c) {
        std::FILE* f = files[c].f.get();
        // The 4 is the length of the two int16 values. The size test moves the position to the
        // end, so the second seek returns to the first pixel.
        if (std::fseek(f, 0, SEEK_END) != 0 || std::ftell(f) < 4 + long(rows) * columns ||
            std::fseek(f, 4, SEEK_SET) != 0)
            return 0;
    }
    std::vector<uint8_t> in[3];
    std::vector<uint8_t> out(static_cast<size_t>(columns));
    for (auto& v : in) v.resize(size_t(columns));
    for (int32_t r = 0; r < rows && r < screen_height; ++r) {
        bool whole = true;
        for (int c = 0; c < 3; ++c)
            whole = std::fread(in[c].data(), 1, in[c].size(), files[c].f.get()) == in[c].size() && whole;
        // A read failure here ends the picture but keeps the rows already drawn, and the result is
        // still 1.
        if (!whole) break;
        if (esc_dropping_others()) return -2;
        for (size_t i = 0; i < out.size(); ++i) out[i] = cube.entry(in[0][i], in[1][i], in[2][i]);
        write_row(r, out.data(), columns);
    }
    return 1;
}

}  // namespace

void load_colour_cube(rgb_palette& p)
{
    // Entry 35 + 10 + 3 = 48, for i = 1, j = 2, k = 3, becomes (42, 84, 126). Red and green reach
    // 252, blue only 168.
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            for (int k = 0; k < 5; ++k)
                p.colour[35 * i + 5 * j + k] = rgb_colour{uint8_t(42 * i), uint8_t(42 * j), uint8_t(42 * k)};
}

// Takes values that are already stretched and uses the same divisors and order as cube_tables,
// without its limit of 255. With the default levels (255, 128, 0) gives i = 6, j = 3, k = 0 and so
// 5 * (3 + 7 * 6) = 225.
int16_t cube_entry(int t_red, int t_green, int t_blue, int16_t levels_red, int16_t levels_green, int16_t levels_blue)
{
    levels_red = std::max<int16_t>(levels_red, 1);
    levels_green = std::max<int16_t>(levels_green, 1);
    levels_blue = std::max<int16_t>(levels_blue, 1);
    const int i = t_red / (255 / levels_red + 1), j = t_green / (255 / levels_green + 1),
              k = t_blue / (255 / levels_blue + 1);
    return int16_t(k + levels_blue * (j + levels_green * i));
}

int16_t quick_color_display(int16_t red, int16_t green, int16_t blue)
{
    const int16_t images[3] = {red, green, blue};
    for (int16_t k : images)
        if (!valid_slot(k)) return -1;
    {
        // Opened only as a test, before the palette, the view or the display is touched. The files
        // close at the end of this block and quick_color_plot opens them again.
        channel_file files[3];
        for (int c = 0; c < 3; ++c)
            if (!files[c].open(image_labels[images[c]].image_pointer)) return -1;
    }
    load_colour_cube(scratch_palette);
    image_label& first = image_labels[0];
    view.view_lines = first.image_lines;
    view.view_samples = first.line_samples;
    if (display_type == 'S') view.zoom_step = 8;
    if (first.sample_bits == 0) first.sample_bits = 8;
    // A zero size is accepted when the label has a row_col_header; a negative size is refused in
    // either case.
    if ((first.image_lines == 0 || first.line_samples == 0) && first.row_col_header == 0) return -1;
    if (first.image_lines < 0 || first.line_samples < 0) return -1;

    setup_display();
    gfx_set_palette(&scratch_palette);
    const int16_t g = fit_full_view(first);
    // The level counts must match the cube that load_colour_cube put in the palette, or the
    // indexes would pick other colours.
    return quick_color_plot(g, red, green, blue, 7, 7, 5);
}

int16_t quick_color_plot(int16_t reduction, int16_t red, int16_t green, int16_t blue, int16_t levels_red,
                         int16_t levels_green, int16_t levels_blue)
{
    const int16_t images[3] = {red, green, blue};
    for (int16_t k : images)
        if (!valid_slot(k)) return -1;
    // Below 1 the reduction counts as 1, which keeps g - 1 from going negative and the block sizes
    // from becoming 0 or huge.
    const int16_t g = std::max<int16_t>(reduction, 1);
    const cube_tables cube(images, levels_red, levels_green, levels_blue);

    // The display files, when all three exist (and agree in size).
    {
        // This block's end closes the display files before the data files are opened.
        channel_file files[3];
        bool all = true;
        for (int c = 0; c < 3 && all; ++c)
            all = files[c].open(display_file_name(image_labels[images[c]].image_pointer).c_str());
        if (all) {
            const int16_t r = plot_display_files(files, cube);
            // A result of 0 means nothing was drawn, so control falls through to the data files; 1
            // and -2 are final.
            if (r != 0) return r;
        }
    }

    channel_file files[3];
    for (int c = 0; c < 3; ++c)
        if (!files[c].open(image_labels[images[c]].image_pointer)) return -1;
    size_t line_bytes[3], block_bytes[3], bytes[3];
    std::vector<uint8_t> rows[3];
    for (int c = 0; c < 3; ++c) {
        const image_label& l = image_labels[images[c]];
        if (l.header_bytes > 0 && std::fseek(files[c].f.get(), long(l.header_bytes), SEEK_SET) != 0) return -1;
        bytes[c] = sample_bytes(images[c]);
        line_bytes[c] = size_t(std::max<int16_t>(l.line_samples, 0)) * bytes[c];
        // Zero tells read_line_and_skip to read one line and seek. At g = 4, lines of 4000 bytes
        // make a block of 16000; at g = 20, lines of 20000 bytes would need 400000, above the
        // limit of 262144.
        block_bytes[c] = size_t(g) * line_bytes[c] <= block_read_limit ? size_t(g) * line_bytes[c] : 0;
        // The extra byte keeps the buffer from being empty when a channel has no samples.
        rows[c].assign(std::max(block_bytes[c], line_bytes[c]) + 1, 0);
    }
    const int32_t lines = view.view_lines, samples = view.view_samples;
    std::vector<uint8_t> out(size_t(std::max<int32_t>(samples, 1)));
    for (int32_t r = 0; r < lines; ++r) {
        bool whole = true;
        for (int c = 0; c < 3; ++c)
            whole = read_line_and_skip(files[c].f.get(), rows[c].data(), line_bytes[c], g - 1, block_bytes[c]) && whole;
        // A channel that runs short ends the picture at this row; the rows above stay and the
        // result is 1.
        if (!whole) break;
        if (esc_dropping_others()) return -2;
        for (int32_t i = 0; i < samples; ++i) {
            const size_t sample = size_t(i) * size_t(g);
            uint8_t v[3];
            for (int c = 0; c < 3; ++c) {
                // Points at the last byte of the sample, the high one for 16-bit data. For i = 3,
                // g = 2 and 2 bytes a sample it is 6 * 2 + 1 = 13.
                const size_t at = sample * bytes[c] + bytes[c] - 1;
                // A channel narrower than the view counts as sample value 0 to the right of its
                // data.
                v[c] = at < line_bytes[c] ? rows[c][at] : 0;
            }
            out[size_t(i)] = cube.entry(v[0], v[1], v[2]);
        }
        write_row(r, out.data(), samples);
    }
    return 1;
}

int16_t write_composite(int16_t red, int16_t green, int16_t blue, int16_t rate, const char* name)
{
    if (rate < 1) return 0;
    const int16_t images[3] = {red, green, blue};
    for (int16_t k : images)
        if (!valid_slot(k)) return -1;
    const image_label& first = image_labels[0];
    vpc::con_printf("sample = %d  offset = %ld\n", int(rate), long(int32_t(rate - 1) * first.line_samples));
    const int16_t lines = int16_t(std::max<int16_t>(first.image_lines, 0) / rate);
    const int16_t samples = int16_t(std::max<int16_t>(first.line_samples, 0) / rate);

    channel_file files[3];
    for (int c = 0; c < 3; ++c)
        if (!files[c].open(image_labels[images[c]].image_pointer)) return -1;

    // The two files replace their namesakes only once both are written, so
    // that a failure leaves an earlier pair as it was. An information file
    // that cannot be created is passed over.
    const std::string base = name ? name : "";
    const std::string info_name = base + ".chn", image_name = base + ".cmg";
    vpc::dos_replace info = vpc::dos_replace(info_name, "w");
    if (info) {
        std::fprintf(info.get(), "SAMPLE_RATE = %d\n", int(rate));
        std::fprintf(info.get(), "CHANNEL_INPUT:\n");
        static const char* labels[3] = {"RED  ", "GREEN", "BLUE "};
        for (int c = 0; c < 3; ++c) {
            const int16_t k = images[c];
            std::fprintf(info.get(), "     %s = %s Range = %3d %3d %3d%s\n", labels[c], image_labels[k].image_pointer,
                         int(scale_params[k].min), int(scale_params[k].mid), int(scale_params[k].max),
                         negative_flag[k] ? " (Negative)" : "");
        }
    }

    auto out_buffer = std::make_unique<char[]>(stream_buffer_bytes);
    vpc::dos_replace out = vpc::dos_replace(image_name, "wb");
    if (!out) return -1;
    std::setvbuf(out.get(), out_buffer.get(), _IOFBF, stream_buffer_bytes);

    // Bytes of one stored line of each channel (twice the samples for
    // 16-bit data) and of one sample step of lines read in one block.
    size_t bytes[3], line_bytes[3], block_bytes[3];
    size_t in_bytes = 1;
    for (int c = 0; c < 3; ++c) {
        bytes[c] = sample_bytes(images[c]);
        line_bytes[c] = size_t(std::max<int16_t>(first.line_samples, 0)) * bytes[c];
        block_bytes[c] = size_t(rate) * line_bytes[c] <= block_read_limit ? size_t(rate) * line_bytes[c] : 0;
        in_bytes = std::max({in_bytes, block_bytes[c] + 1, line_bytes[c] + 1});
    }
    std::vector<uint8_t> in(in_bytes);
    std::vector<uint8_t> record(3 * size_t(samples) + 1);
    bool ok = true;
    const char* short_file = nullptr;
    for (int c = 0; c < 3 && ok; ++c) {
        const int32_t header = image_labels[images[c]].header_bytes;
        if (std::fseek(files[c].f.get(), long(header > 0 ? header : 0), SEEK_SET) != 0) {
            short_file = image_labels[images[c]].image_pointer;
            ok = false;
        }
    }
    ok = ok && write_int16(out.get(), lines) && write_int16(out.get(), samples);
    vpc::con_printf("      of %d", int(lines));
    for (int32_t l = 0; l < lines && ok; ++l) {
        vpc::con_printf("%c%5d", '\r', int(l + 1));
        for (int c = 0; c < 3 && ok; ++c) {
            if (!read_line_and_skip(files[c].f.get(), in.data(), line_bytes[c], rate - 1, block_bytes[c])) {
                short_file = image_labels[images[c]].image_pointer;
                ok = false;
                break;
            }
            const int16_t* t = stretch_table[images[c]];
            uint8_t* o = record.data() + size_t(c) * size_t(samples);
            const size_t step = size_t(rate) * bytes[c], high = bytes[c] - 1;
            for (int32_t i = 0; i < samples; ++i) o[i] = uint8_t(t[in[size_t(i) * step + high]] & 0xFF);
        }
        if (ok) ok = std::fwrite(record.data(), 1, 3 * size_t(samples), out.get()) == 3 * size_t(samples);
    }
    vpc::con_printf("\n");
    // Both written out before either is put in place.
    const auto written = [](const vpc::dos_replace& f) { return std::fflush(f.get()) == 0 && !std::ferror(f.get()); };
    const char* failed = short_file ? short_file : ok ? nullptr : image_name.c_str();
    bool image_replaced = false;
    if (!failed && !written(out)) failed = image_name.c_str();
    if (!failed && info && !written(info)) failed = info_name.c_str();
    if (!failed && !(image_replaced = out.commit())) failed = image_name.c_str();
    if (!failed && info && !info.commit()) failed = info_name.c_str();
    if (!failed) return 1;
    if (short_file)
        vpc::con_printf("Image file '%s' ends early.\n", short_file);
    else
        vpc::con_printf("Could not write '%s'.\n", failed);
    if (image_replaced)
        vpc::con_printf("'%s' is written; '%s' is as it was.\n", image_name.c_str(), info_name.c_str());
    else
        vpc::con_printf("No composite is written; '%s' and '%s' are as they were.\n", image_name.c_str(),
                        info_name.c_str());
    return -1;
}

int32_t colour_image_size(int16_t lines, int16_t samples)
{
    // The product of two int16 values fits in 32 bits. 1024 x 1024 gives 41, while 400 x 500 gives
    // 8 and is raised to 10.
    const int32_t n = int32_t(lines) * int32_t(samples) / 25000;
    return n < 10 ? 10 : n;
}

std::vector<std::string> welgrun_arguments(const char* typed_name, int32_t n)
{
    char size[16];
    std::snprintf(size, sizeof size, "%ld", long(n));
    // The second word is the base name that composite_dialogue passes to write_composite, so the
    // two must change together. A null typed name becomes an empty argument, which keeps the later
    // ones in their places.
    return {"welgrun", "tarnu", typed_name ? typed_name : "", "5", "/m", size, "/c", "240"};
}

namespace {

// The output name: one word of at most 99 characters; false at the end of
// the input.
bool read_output_name(std::string& name)
{
    for (;;) {
        if (!vpc::con_read_word(name)) return false;
        if (name.size() <= size_t(name_field - 1)) return true;
        vpc::con_printf("Name too long (at most %d characters); give it again.\n", name_field - 1);
    }
}

// The sample rate: a whole number from 1 to 32767; false at the end of the
// input.
bool read_sample_rate(int16_t& rate)
{
    for (;;) {
        std::string word;
        if (!vpc::con_read_word(word)) return false;
        // strtol sets errno on overflow but never clears it, so an old value would reject a good
        // number.
        errno = 0;
        char* end = nullptr;
        const long v = std::strtol(word.c_str(), &end, 10);
        // The end test refuses "2x" and a word without digits; the range test makes the cast to
        // int16_t exact.
        if (end != word.c_str() && *end == 0 && errno == 0 && v >= 1 && v <= 32767) {
            rate = int16_t(v);
            return true;
        }
        // Drops what is left of the typed line, so that its further words are not taken as the
        // next answers.
        vpc::con_discard_line();
        vpc::con_printf("Sample rate must be a whole number from 1 to 32767; give it again.\n");
    }
}

}  // namespace

void composite_dialogue(int16_t red, int16_t green, int16_t blue, bool eight_bit)
{
    const int16_t images[3] = {red, green, blue};
    for (int16_t k : images)
        if (!valid_slot(k)) return;
    vpc::con_printf("Input Images:\n");
    vpc::con_printf("     RED -- '%s'\n", image_labels[red].image_pointer);
    vpc::con_printf("   GREEN -- '%s'\n", image_labels[green].image_pointer);
    vpc::con_printf("    BLUE -- '%s'\n", image_labels[blue].image_pointer);
    vpc::con_printf("Give output image file name.\n\n");
    std::string name;
    if (!read_output_name(name)) return;
    vpc::con_printf("Give sample rate.  ( 1 = full res 2 = 1/2 size etc.)\n");
    int16_t rate = 1;
    if (!read_sample_rate(rate)) return;

    if (!eight_bit) {
        vpc::con_printf("Making 24 bit image file -- '%s.cmg'\n", name.c_str());
        vpc::con_printf(" and info file '%s.chn'\n", name.c_str());
        write_composite(red, green, blue, rate, name.c_str());
        return;
    }
    const int32_t n = colour_image_size(image_labels[0].image_lines, image_labels[0].line_samples);
    vpc::con_printf("Making 24 bit image file -- 'tarnu.cmg'");
    vpc::con_printf(" and info file 'tarnu.chn'\n");
    // The rate is at least 1 here, so the result 0 cannot occur and a negative one covers each
    // failure.
    if (write_composite(red, green, blue, rate, "tarnu") < 0) {
        // welgrun would otherwise be handed a missing or stale composite.
        vpc::con_printf("No composite was written; 'welgrun' is not started.\n");
        return;
    }
    // The shown image's stream is closed before the hand-over, so that a
    // failed start leaves nothing dangling.
    if (image_fp.fp) {
        vpc::dos_fclose(image_fp.fp);
        // Cleared so that a later test of image_fp.fp does not find a closed stream if the menu
        // comes back.
        image_fp.fp = nullptr;
    }
    // The typed name goes only to welgrun as an argument; the composite itself is stored under
    // "tarnu".
    vpc::dos_exec("welgrun.exe", welgrun_arguments(name.c_str(), n));
}
