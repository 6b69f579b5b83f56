// Conversion speed of the map projections: a million points each way per
// projection, reported as points a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "mapproj/mapproj.h"

namespace {

constexpr int64_t point_count = 1000000;

struct view {
    char type;
    map_params p;
};

// One view a letter, as the line editor sets them up (pixel size 1 km).
const view views[] = {
    {'s', {1.0, 70.0, -40.0, -45.0, 0, 0}}, {'p', {1.0, 10.0, 20.0, 0, 0, 0}},
    {'m', {1.0, 45.0, 10.0, 0, 0, 0}},      {'l', {1.0, 45.0, -100.0, 0, 0, 0}},
    {'a', {1.0, 40.0, -100.0, -96.0, 30.0, 50.0}}, {'S', {1.0, 0.0, 0.0, 0.0, 0, 0}},
};

// Points spread over 30 degrees around the view's centre.
std::vector<std::pair<double, double>> points_around(double lat, double lon)
{
    std::vector<std::pair<double, double>> pts;
    pts.reserve(point_count);
    uint32_t seed = 12345;
    for (int64_t i = 0; i < point_count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double u = (seed >> 8) / 16777216.0 - 0.5;
        seed = seed * 1664525u + 1013904223u;
        const double v = (seed >> 8) / 16777216.0 - 0.5;
        double la = lat + 30.0 * u;
        if (la > 89.0) la = 89.0;
        pts.emplace_back(la, lon + 30.0 * v);
    }
    return pts;
}

void set_view(int index)
{
    image_window = {0, 0, 640, 480};
    const view& v = views[index];
    set_map_control(v.type, &v.p);
}

void bm_ll2xy(benchmark::State& state)
{
    const int index = int(state.range(0));
    set_view(index);
    const auto pts = points_around(views[index].p.clat, views[index].p.clon);
    state.SetLabel(std::string(1, views[index].type));
    for (auto _ : state) {
        double sum = 0;
        for (const auto& [lat, lon] : pts) {
            double x = 0, y = 0;
            cc_ll2xy(&x, &y, lat, lon);
            sum += x + y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * point_count);
}

void bm_xy2ll(benchmark::State& state)
{
    const int index = int(state.range(0));
    set_view(index);
    auto pts = points_around(views[index].p.clat, views[index].p.clon);
    for (auto& [a, b] : pts) {
        double x = 0, y = 0;
        cc_ll2xy(&x, &y, a, b);
        a = x;
        b = y;
    }
    state.SetLabel(std::string(1, views[index].type));
    for (auto _ : state) {
        double sum = 0;
        for (const auto& [x, y] : pts) {
            double lat = 0, lon = 0;
            cc_xy2ll(x, y, &lat, &lon);
            sum += lat + lon;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * point_count);
}

void bm_albers_ll2xy(benchmark::State& state)
{
    albers_setup(7, 23.0, 29.5, 45.5, -96.0);
    const auto pts = points_around(38.0, -96.0);
    for (auto _ : state) {
        double sum = 0;
        for (const auto& [lat, lon] : pts) {
            double x = 0, y = 0;
            albers_ll2xy(&x, &y, lat, lon);
            sum += x + y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * point_count);
}

void bm_albers_xy2ll(benchmark::State& state)
{
    albers_setup(7, 23.0, 29.5, 45.5, -96.0);
    auto pts = points_around(38.0, -96.0);
    for (auto& [a, b] : pts) {
        double x = 0, y = 0;
        albers_ll2xy(&x, &y, a, b);
        a = x;
        b = y;
    }
    for (auto _ : state) {
        double sum = 0;
        for (const auto& [x, y] : pts) {
            double lat = 0, lon = 0;
            albers_xy2ll(x, y, &lat, &lon);
            sum += lat + lon;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * point_count);
}

}  // namespace

BENCHMARK(bm_ll2xy)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_xy2ll)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_albers_ll2xy)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_albers_xy2ll)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
