// Drawing throughput of the screen library on the virtual PC: a full
// 640 x 480 x 256 screen by rows and by pixels, and a 640 x 480 x 16 screen.
#include <benchmark/benchmark.h>

#include <vector>

#include "pc/devices.h"
#include "screen/screen.h"

namespace {

// Times filling a whole screen by two routes, whole rows through gfx_put_line_buffer and single
// pixels through plot_pixel. Each run first calls set_mode, which resets the board, runs detection
// afresh and only then requests the mode. On success it stores the reported size in the shared
// screen_width and screen_height, which set both the loop bounds and the pixel count behind the
// reported rate.
bool set_mode(vpc::dev::board b, int16_t request)
{
    vpc::dev::video_reset(b);
    chipset_id = chipset_unknown;
    detect_video_board();
    mode_report rep;
    if (set_video_mode(request, &rep) <= 0) return false;
    screen_width = rep.columns;
    screen_height = rep.rows;
    return true;
}

void full_screen_rows(benchmark::State& state, vpc::dev::board b, int16_t request)
{
    // A refused mode leaves screen_width and screen_height as they were, so the return must come
    // before the row is sized from them.
    if (!set_mode(b, request)) {
        state.SkipWithError("mode not served");
        return;
    }
    std::vector<uint8_t> row(static_cast<size_t>(screen_width));
    int frame = 0;
    for (auto _ : state) {
        for (int16_t y = 0; y < screen_height; ++y) {
            // The remainder keeps values below the mode's colour count: with 16 colours, x 10, y 5
            // and frame 3 give 18 % 16 = 2. Building the row is part of the measured time.
            for (int16_t x = 0; x < screen_width; ++x) row[size_t(x)] = uint8_t((x + y + frame) % mode_dims.colours);
            gfx_put_line_buffer(y, 0, y, int16_t(screen_width - 1), row.data());
        }
        ++frame;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(screen_width) * screen_height);
}

void full_screen_pixels(benchmark::State& state, vpc::dev::board b, int16_t request)
{
    if (!set_mode(b, request)) {
        state.SkipWithError("mode not served");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        // Same pattern as the row benchmark, so the two differ only in how pixels reach the
        // screen.
        for (int16_t y = 0; y < screen_height; ++y)
            for (int16_t x = 0; x < screen_width; ++x)
                plot_pixel(0, x, y, int16_t((x + y + frame) % mode_dims.colours));
        ++frame;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(screen_width) * screen_height);
}

}  // namespace

BENCHMARK_CAPTURE(full_screen_rows, et4000_640x480x256, vpc::dev::board::et4000, 480)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(full_screen_rows, everex_640x480x256, vpc::dev::board::everex, 480)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(full_screen_pixels, et4000_640x480x256, vpc::dev::board::et4000, 480)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(full_screen_rows, vga_640x480x16, vpc::dev::board::vga, 0x12)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(full_screen_pixels, vga_640x480x16, vpc::dev::board::vga, 0x12)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
