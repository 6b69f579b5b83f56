// The video card's memory path against a plain copy of the same bytes, and
// the cost of drawing a frame for the monitor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "pc/devices.h"
#include "pc/vpc.h"
#include "screen/screen.h"

namespace {

void set_mode(uint16_t ax)
{
    vpc::regs r;
    r.ax = ax;
    vpc::int86(0x10, r);
}

constexpr uint32_t frame_256 = 640 * 480;
constexpr uint32_t frame_16 = 640 * 480;  // one CPU byte written per pixel

// 640 x 480 x 256 row by row through the window, the bank register switched
// at every 64 KB.
void fill_640x480x256_et4000(benchmark::State& state)
{
    vpc::dev::video_reset(vpc::dev::board::et4000);
    set_mode(0x002E);
    uint8_t colour = 0;
    for (auto _ : state) {
        int bank = -1;
        for (uint32_t row = 0; row < 480; ++row) {
            for (uint32_t col = 0; col < 640; ++col) {
                const uint32_t a = row * 640 + col;
                if (int(a >> 16) != bank) {
                    bank = int(a >> 16);
                    vpc::outp(0x3CD, uint8_t(bank | 0x40));
                }
                vpc::pokeb(0xA000, uint16_t(a), uint8_t(col + colour));
            }
        }
        ++colour;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * frame_256);
}
BENCHMARK(fill_640x480x256_et4000);

void memcpy_640x480x256(benchmark::State& state)
{
    std::vector<uint8_t> src(frame_256, 7), dst(frame_256);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), frame_256);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * frame_256);
}
BENCHMARK(memcpy_640x480x256);

// A whole 640 x 480 x 256 screen through the driver's line entry, a row at a
// time, with a memcpy of the same bytes timed beside every frame:
// memcpy_ratio is the frame's time over the copy's.
void put_line_buffer_640x480x256(benchmark::State& state, vpc::dev::board b)
{
    vpc::dev::video_reset(b);
    chipset_id = chipset_unknown;
    detect_video_board();
    mode_report rep;
    if (set_video_mode(480, &rep) != 480 || rep.columns != 640) {
        state.SkipWithError("mode not served");
        return;
    }
    std::vector<uint8_t> frame(frame_256), copy(frame_256);
    for (uint32_t i = 0; i < frame_256; ++i) frame[i] = uint8_t(i * 7 + i / 640);
    using clock = std::chrono::steady_clock;
    clock::duration drawing{}, copying{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        for (int16_t y = 0; y < 480; ++y) gfx_put_line_buffer(y, 0, y, 639, frame.data() + 640 * size_t(y));
        const auto t1 = clock::now();
        state.PauseTiming();
        const auto t2 = clock::now();
        std::memcpy(copy.data(), frame.data(), frame_256);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        copying += clock::now() - t2;
        drawing += t1 - t0;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * frame_256);
    if (copying.count() > 0) state.counters["memcpy_ratio"] = double(drawing.count()) / double(copying.count());
}
BENCHMARK_CAPTURE(put_line_buffer_640x480x256, et4000, vpc::dev::board::et4000);
BENCHMARK_CAPTURE(put_line_buffer_640x480x256, paradise, vpc::dev::board::paradise);

// Mode 12h pixel by pixel: write mode 2, the bit mask of the pixel, a read
// that loads the latches, the colour: one byte through the window a pixel.
void fill_640x480x16_write_mode_2(benchmark::State& state)
{
    vpc::dev::video_reset(vpc::dev::board::et4000);
    set_mode(0x0012);
    uint8_t colour = 0;
    for (auto _ : state) {
        for (uint32_t row = 0; row < 480; ++row) {
            vpc::outp(0x3CE, 5);
            vpc::outp(0x3CF, 2);
            for (uint32_t col = 0; col < 640; ++col) {
                vpc::outp(0x3CE, 8);
                vpc::outp(0x3CF, uint8_t(0x80 >> (col & 7)));
                const uint16_t off = uint16_t(row * 80 + col / 8);
                benchmark::DoNotOptimize(vpc::peekb(0xA000, off));
                vpc::pokeb(0xA000, off, uint8_t(col + colour));
            }
        }
        ++colour;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * frame_16);
}
BENCHMARK(fill_640x480x16_write_mode_2);

void memcpy_640x480x16(benchmark::State& state)
{
    std::vector<uint8_t> src(frame_16, 7), dst(frame_16);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), frame_16);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * frame_16);
}
BENCHMARK(memcpy_640x480x16);

// One frame for the monitor, as the window front end asks for it.
void render(benchmark::State& state, uint16_t mode)
{
    vpc::dev::video_reset(vpc::dev::board::et4000);
    set_mode(mode);
    vpc::dev::screen_image img;
    for (auto _ : state) {
        vpc::dev::video_render(img);
        benchmark::DoNotOptimize(img.rgb.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(img.rgb.size()));
}
BENCHMARK_CAPTURE(render, text_mode_3, uint16_t(0x0003));
BENCHMARK_CAPTURE(render, planar_640x480x16, uint16_t(0x0012));
BENCHMARK_CAPTURE(render, packed_640x480x256, uint16_t(0x002E));

}  // namespace

BENCHMARK_MAIN();
