// Line plotting throughput of the line editor: a line file of 200,000 points
// (2,000 wandering segments of 100 points) drawn over the map, in the
// 640 x 480 x 256 mode and in the 640 x 480 x 16 mode; and a file of
// 1,000,000 points opened and drawn beside a plain reading of its points.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "lineedit/editor.h"
#include "lineedit/map_display.h"
#include "pc/devices.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

constexpr int segments = 2000;
constexpr int points_per_segment = 100;

void put16(std::string& s, int16_t v)
{
    s += char(uint16_t(v) & 0xFF);
    s += char(uint16_t(v) >> 8);
}

void put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s += char(uint8_t(v >> (8 * i)));
}

void putf(std::string& s, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    put32(s, bits);
}

// A line file of `count` wandering segments of 100 points, in the scratch
// directory made drive C:.
void write_dataset(const fs::path& d, const char* name, int count)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> start_lat(32.0f, 48.0f), start_lon(-128.0f, -102.0f), step(-0.05f, 0.05f);
    std::string bin, hdr;
    put16(bin, int16_t(count));
    put16(hdr, int16_t(count));
    for (int s = 0; s < count; ++s) {
        float lat = start_lat(rng), lon = start_lon(rng);
        float pts[points_per_segment][2];
        float box[4] = {1e9f, -1e9f, 1e9f, -1e9f};
        for (auto& p : pts) {
            lat += step(rng);
            lon += step(rng);
            p[0] = lat;
            p[1] = lon;
            box[0] = std::min(box[0], lon);
            box[1] = std::max(box[1], lon);
            box[2] = std::min(box[2], lat);
            box[3] = std::max(box[3], lat);
        }
        put32(hdr, uint32_t(bin.size()));
        for (float b : box) putf(hdr, b);
        put16(bin, points_per_segment);
        for (float b : box) putf(bin, b);
        for (auto& p : pts) {
            putf(bin, p[0]);
            putf(bin, p[1]);
        }
    }
    std::ofstream(d / (std::string(name) + ".bin"), std::ios::binary) << bin;
    std::ofstream(d / (std::string(name) + ".hdr"), std::ios::binary) << hdr;
}

constexpr int big_segments = 10000;

// The datasets "many" (2,000 segments) and "big" (10,000).
const fs::path& dataset_dir()
{
    static const test_support::scratch_dir dir("bench_lineedit");
    static const bool written = [] {
        write_dataset(dir.path, "many", segments);
        write_dataset(dir.path, "big", big_segments);
        setenv("VPC_DRIVE_C", dir.path.c_str(), 1);
        vpc::dev::dos_reset_from_settings();
        return true;
    }();
    (void)written;
    return dir.path;
}

void plot_many(benchmark::State& state, char mode)
{
    dataset_dir();
    vpc::dev::video_reset(vpc::dev::board::et4000);
    display_mode = mode;
    ec.projection = 'm';
    boot_display();
    set_palette('v');
    set_view(8.0, 40.0, -115.0);
    int64_t drawn = 0;
    for (auto _ : state) {
        const int16_t n = plot_line(colour_background_line, "many", 0);
        if (n < 0) {
            state.SkipWithError("line file not readable");
            return;
        }
        drawn += n;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(segments) * points_per_segment);
    state.counters["points_per_second"] =
        benchmark::Counter(double(state.iterations()) * segments * points_per_segment, benchmark::Counter::kIsRate);
    state.counters["segments_drawn"] = double(drawn) / double(state.iterations());
}

// The yardstick: a plain C reading of a line file's points, written here:
// each segment's head and its points in one fread each, summed.
double read_points_plainly(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    double sum = 0;
    unsigned char count[2];
    if (std::fread(count, 1, 2, f) == 2) {
        const int n = count[0] | (count[1] << 8);
        unsigned char head[18];
        float points[2 * points_per_segment];
        for (int s = 0; s < n && std::fread(head, 1, sizeof head, f) == sizeof head; ++s) {
            const int npts = head[0] | (head[1] << 8);
            if (npts > points_per_segment || std::fread(points, 8, size_t(npts), f) != size_t(npts)) break;
            for (int k = 0; k < 2 * npts; ++k) sum += points[k];
        }
    }
    std::fclose(f);
    return sum;
}

// Opening and drawing "big" in the 640 x 480 x 256 mode, with the plain
// reading timed beside every run: plain_read_ratio is the first's time over
// the second's.
void open_and_draw_big(benchmark::State& state)
{
    const std::string bin = (dataset_dir() / "big.bin").string();
    vpc::dev::video_reset(vpc::dev::board::et4000);
    display_mode = 'X';
    ec.projection = 'm';
    boot_display();
    set_palette('v');
    set_view(8.0, 40.0, -115.0);
    using clock = std::chrono::steady_clock;
    clock::duration drawing{}, reading{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        const int16_t n = plot_line(colour_background_line, "big", 0);
        const auto t1 = clock::now();
        if (n < 0) {
            state.SkipWithError("line file not readable");
            return;
        }
        state.PauseTiming();
        const auto t2 = clock::now();
        benchmark::DoNotOptimize(read_points_plainly(bin));
        reading += clock::now() - t2;
        drawing += t1 - t0;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(big_segments) * points_per_segment);
    if (reading.count() > 0) state.counters["plain_read_ratio"] = double(drawing.count()) / double(reading.count());
}

void plot_256(benchmark::State& state) { plot_many(state, 'X'); }
void plot_16(benchmark::State& state) { plot_many(state, 'V'); }

}  // namespace

BENCHMARK(plot_256)->Unit(benchmark::kMillisecond);
BENCHMARK(plot_16)->Unit(benchmark::kMillisecond);
BENCHMARK(open_and_draw_big)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
