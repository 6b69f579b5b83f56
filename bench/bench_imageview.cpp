// Image display throughput: a 4000 x 3000 8-bit image reduced to the
// 640 x 480 x 256 screen (read from the image, and from its display file),
// and a zoomed part at full resolution. Reports images a second.
#include <benchmark/benchmark.h>
#include <stdlib.h>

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
    bench_setup() {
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
        image_label& label = image_labels[0];
        label = image_label{};
        std::strcpy(label.image_pointer, "big.img");
        label.image_lines = image_lines;
        label.line_samples = image_samples;
        current_slot = 0;
        set_palette('G', "");
    }
    ~bench_setup() {
        vpc::dos_close_all();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

bench_setup& setup() {
    static bench_setup s;
    return s;
}

void report(benchmark::State& state) {
    state.counters["images/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void full_view_from_image(benchmark::State& state) {
    bench_setup& s = setup();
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

void full_view_from_display_file(benchmark::State& state) {
    setup();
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

void zoomed_part(benchmark::State& state) {
    setup();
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

}  // namespace

BENCHMARK(full_view_from_image)->Unit(benchmark::kMillisecond);
BENCHMARK(full_view_from_display_file)->Unit(benchmark::kMillisecond);
BENCHMARK(zoomed_part)->Arg(1)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
