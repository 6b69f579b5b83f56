// Image display throughput: a 4000 x 3000 8-bit image reduced to the
// 640 x 480 x 256 screen (read from the image, and from its display file),
// and a zoomed part at full resolution. Reports images a second.
//
// Large images side by side with a plain reader of the same lines (the
// yardstick, same run): the full view of 8192 x 8192 and 16384 x 16384
// 8-bit and 8192 x 8192 16-bit images, and one pan step of the zoomed view.
// The large files are sparse: only the lines that are shown hold data.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imageview/display.h"
#include "imageview/palette.h"
#include "imageview/search_dirs.h"
#include "imageview/state.h"
#include "imageview/view.h"
#include "pc/devices.h"
#include "pc/vpc.h"
#include "screen/draw.h"
#include "screen/driver.h"

namespace {

namespace fs = std::filesystem;

constexpr int image_lines = 3000, image_samples = 4000;

// A scratch drive C: holding the image, the screen in display type X.
struct bench_setup {
    fs::path root;
    bench_setup()
    {
        std::string templ = (fs::temp_directory_path() / "bench_imageview_XXXXXX").string();
        if (!mkdtemp(templ.data())) return;
        root = templ;
        setenv("VPC_DRIVE_C", root.c_str(), 1);
        vpc::dev::dos_reset_from_settings();
        std::vector<char> line(image_samples);
        std::ofstream f(root / "big.img", std::ios::binary);
        for (int l = 0; l < image_lines; ++l) {
            for (int c = 0; c < image_samples; ++c) line[size_t(c)] = char((c + 3 * l) & 0xFF);
            f.write(line.data(), std::streamsize(line.size()));
        }
        f.close();
        vpc::dev::video_reset(vpc::dev::board::et4000);
        display_type = 'X';
        setup_display();
        reset_search_dirs();
        describe();
        current_slot = 0;
        set_palette('G', "");
    }
    // The 4000 x 3000 image in slot 0.
    static void describe()
    {
        image_label& label = image_labels[0];
        label = image_label{};
        std::strcpy(label.image_pointer, "big.img");
        label.image_lines = image_lines;
        label.line_samples = image_samples;
    }
    ~bench_setup()
    {
        vpc::dos_close_all();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

bench_setup& setup()
{
    static bench_setup s;
    return s;
}

void report(benchmark::State& state)
{
    state.counters["images/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void full_view_from_image(benchmark::State& state)
{
    bench_setup& s = setup();
    s.describe();
    const int16_t g = full_view_reduction(image_lines, image_samples);
    std::FILE* fp = vpc::dos_fopen("big.img", "rb");
    if (!fp) {
        state.SkipWithError("no image");
        return;
    }
    for (auto _ : state) {
        std::error_code ec;
        fs::remove(s.root / "big.xmg", ec);  // draw from the image every time
        if (plot_full_image(fp, g, 0) != 0) state.SkipWithError("drawing failed");
    }
    vpc::dos_fclose(fp);
    report(state);
}

void full_view_from_display_file(benchmark::State& state)
{
    setup().describe();
    const int16_t g = full_view_reduction(image_lines, image_samples);
    std::FILE* fp = vpc::dos_fopen("big.img", "rb");
    if (!fp || plot_full_image(fp, g, 0) != 0) {
        state.SkipWithError("no image");
        return;
    }
    for (auto _ : state)
        if (plot_full_image(fp, g, 0) != 0) state.SkipWithError("drawing failed");
    vpc::dos_fclose(fp);
    report(state);
}

void zoomed_part(benchmark::State& state)
{
    setup().describe();
    std::FILE* fp = vpc::dos_fopen("big.img", "rb");
    if (!fp) {
        state.SkipWithError("no image");
        return;
    }
    view.reduction = full_view_reduction(image_lines, image_samples);
    view.pan_x = 100;
    view.pan_y = 100;
    const int16_t f = int16_t(state.range(0));
    for (auto _ : state)
        if (plot_zoom_image(fp, f, 0) != 1) state.SkipWithError("drawing failed");
    vpc::dos_fclose(fp);
    report(state);
}

// A large image on the scratch drive: a sparse file of its full size whose
// lines of the full view (every g-th) and of the zoomed part hold a pattern.
struct large_image {
    std::string name;
    int lines = 0, samples = 0, bytes = 1;
    int16_t g = 1;
    int pan_line = 0;  // first line of the zoomed part
    bool made = false;

    large_image(const char* file, int l, int s, int b) : name(file), lines(l), samples(s), bytes(b)
    {
        bench_setup& st = setup();
        g = full_view_reduction(int16_t(lines), int16_t(samples));
        pan_line = lines / 2;
        const fs::path path = st.root / name;
        const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        if (fd < 0) return;
        const size_t line_bytes = size_t(samples) * size_t(bytes);
        made = ::ftruncate(fd, off_t(line_bytes) * lines) == 0;
        std::vector<char> line(line_bytes);
        auto put = [&](int l) {
            for (size_t k = 0; k < line_bytes; ++k) line[k] = char((k + 7 * size_t(l)) & 0xFF);
            made = made && ::pwrite(fd, line.data(), line_bytes, off_t(line_bytes) * l) == ssize_t(line_bytes);
        };
        for (int l = 0; l < lines; l += g) put(l);
        for (int l = pan_line; l < pan_line + screen_height && l < lines; ++l) put(l);
        ::close(fd);
        // A directory in the display file's place: the full view is drawn
        // from the image every time and no display file is written.
        fs::path shown = path;
        shown.replace_extension(".xmg");
        std::error_code ec;
        fs::create_directory(shown, ec);
    }
    void describe() const
    {
        image_label& label = image_labels[0];
        label = image_label{};
        std::strcpy(label.image_pointer, name.c_str());
        label.image_lines = int16_t(lines);
        label.line_samples = int16_t(samples);
        label.sample_bits = int16_t(8 * bytes);
    }
};

large_image& large(int which)
{
    static large_image a("l8k.img", 8192, 8192, 1);
    static large_image b("l16k.img", 16384, 16384, 1);
    static large_image c("w8k.img", 8192, 8192, 2);
    return which == 0 ? a : which == 1 ? b : c;
}

// The full view drawn from the open image: every shown row on the screen.
void full_view_large(benchmark::State& state)
{
    const large_image& im = large(int(state.range(0)));
    if (!im.made) {
        state.SkipWithError("no image");
        return;
    }
    im.describe();
    std::FILE* fp = vpc::dos_fopen(im.name, "rb");
    if (!fp) {
        state.SkipWithError("no image");
        return;
    }
    for (auto _ : state)
        if (plot_full_image(fp, im.g, 0) != 0) state.SkipWithError("drawing failed");
    vpc::dos_fclose(fp);
    report(state);
}

// Yardstick: a plain reader of the lines the full view shows, each read
// whole at its place, every g-th sample kept.
void full_view_large_plain(benchmark::State& state)
{
    const large_image& im = large(int(state.range(0)));
    const int fd = ::open((setup().root / im.name).c_str(), O_RDONLY);
    if (!im.made || fd < 0) {
        state.SkipWithError("no image");
        return;
    }
    const size_t line_bytes = size_t(im.samples) * size_t(im.bytes);
    const int rows = im.lines / im.g, columns = im.samples / im.g;
    std::vector<uint8_t> line(line_bytes), row(static_cast<size_t>(columns));
    for (auto _ : state) {
        for (int r = 0; r < rows; ++r) {
            if (::pread(fd, line.data(), line_bytes, off_t(line_bytes) * r * im.g) != ssize_t(line_bytes))
                state.SkipWithError("short read");
            for (int c = 0; c < columns; ++c) row[size_t(c)] = line[size_t(c) * im.g * im.bytes + (im.bytes - 1)];
            benchmark::DoNotOptimize(row.data());
        }
    }
    ::close(fd);
    report(state);
}

// One pan step of the zoomed view at factor 1: the box moved right by 16
// pixels of the full view, and the part drawn again.
void pan_step_large(benchmark::State& state)
{
    const large_image& im = large(0);
    im.describe();
    std::FILE* fp = vpc::dos_fopen(im.name, "rb");
    if (!im.made || !fp) {
        state.SkipWithError("no image");
        return;
    }
    view.reduction = im.g;
    view.pan_y = int16_t(im.pan_line / im.g);
    int step = 0;
    for (auto _ : state) {
        view.pan_x = int16_t(16 * (step++ % 8));
        if (plot_zoom_image(fp, 1, 0) != 1) state.SkipWithError("drawing failed");
    }
    vpc::dos_fclose(fp);
    report(state);
}

// Yardstick: a plain read of the part of each line that the pan step shows.
void pan_step_large_plain(benchmark::State& state)
{
    const large_image& im = large(0);
    const int fd = ::open((setup().root / im.name).c_str(), O_RDONLY);
    if (!im.made || fd < 0) {
        state.SkipWithError("no image");
        return;
    }
    const size_t width = size_t(screen_width);
    std::vector<uint8_t> part(width);
    const int first = (im.pan_line / im.g) * im.g;
    int step = 0;
    for (auto _ : state) {
        const int x = 16 * (step++ % 8) * im.g;
        for (int r = 0; r < screen_height; ++r) {
            if (::pread(fd, part.data(), width, off_t(im.samples) * (first + r) + x) != ssize_t(width))
                state.SkipWithError("short read");
            benchmark::DoNotOptimize(part.data());
        }
    }
    ::close(fd);
    report(state);
}

}  // namespace

BENCHMARK(full_view_large)->Arg(0)->Arg(1)->Arg(2)->ArgName("image")->Unit(benchmark::kMillisecond);
BENCHMARK(full_view_large_plain)->Arg(0)->Arg(1)->Arg(2)->ArgName("image")->Unit(benchmark::kMillisecond);
BENCHMARK(pan_step_large)->Unit(benchmark::kMillisecond);
BENCHMARK(pan_step_large_plain)->Unit(benchmark::kMillisecond);
BENCHMARK(full_view_from_image)->Unit(benchmark::kMillisecond);
BENCHMARK(full_view_from_display_file)->Unit(benchmark::kMillisecond);
BENCHMARK(zoomed_part)->Arg(1)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
