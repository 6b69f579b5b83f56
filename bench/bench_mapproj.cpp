// Conversion speed of the map projections, side by side with PROJ's
// proj_trans_array on the same points: a million points each way per
// projection, over its whole domain. The time shown is ours; the counter
// vs_proj is PROJ's time over ours in the same run (above 1: ours is faster).
#include <benchmark/benchmark.h>
#include <proj.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mapproj/mapproj.h"

namespace {

constexpr int64_t point_count = 1000000;

// One view a letter, as the line editor sets them up (pixel size 1 km), and
// the ellipsoidal Albers (type 0) on Clarke 1866; each with the same
// projection in PROJ on the same sphere or ellipsoid.
struct view {
    char type;
    map_params p;
    const char* proj;
};

const view views[] = {
    {'s', {1.0, 70.0, -40.0, -45.0, 0, 0}, "+proj=stere +lat_0=90 +lon_0=-45 +k_0=0.9335351 +R=6367400"},
    {'p', {1.0, 10.0, 20.0, 0, 0, 0}, "+proj=eqc +lat_ts=10 +lon_0=20 +R=6367400"},
    {'m', {1.0, 45.0, 10.0, 0, 0, 0}, "+proj=merc +R=6367400"},
    {'l', {1.0, 45.0, -100.0, 0, 0, 0}, "+proj=lcc +lat_1=45 +lat_0=45 +lon_0=-100 +R=6367400"},
    {'a', {1.0, 40.0, -100.0, -96.0, 30.0, 50.0}, "+proj=aea +lat_0=40 +lat_1=30 +lat_2=50 +lon_0=-96 +R=6367400"},
    {'S', {1.0, 0.0, 0.0, 0.0, 0, 0}, "+proj=sinu +lon_0=0 +R=6367400"},
    {0, {0, 38.0, -96.0, 0, 0, 0}, "+proj=aea +lat_0=23 +lat_1=29.5 +lat_2=45.5 +lon_0=-96 +ellps=clrk66"},
};
constexpr int view_count = int(sizeof views / sizeof views[0]);

const char* view_name(int index)
{
    static const char* const names[] = {"polar_stereographic", "plate_carree", "mercator",
                                        "lambert_conformal",   "albers",       "sinusoidal",
                                        "albers_ellipsoid"};
    return names[index];
}

// The whole domain of a view centred on longitude lon: a 61 x 61 grid over
// every latitude and the turn of longitudes around the centre, both poles
// and the date line at 61 places each, and the edges (a thousandth of a
// degree from the poles, the fold bounds, the longitudes just inside them);
// repeated to point_count points.
std::vector<std::pair<double, double>> domain_points(double lon)
{
    std::vector<std::pair<double, double>> domain;
    for (int i = 0; i <= 60; ++i)
        for (int j = 0; j <= 60; ++j) domain.emplace_back(-90.0 + 3.0 * i, lon - 180.0 + 6.0 * j);
    for (int j = 0; j <= 60; ++j) {
        const double other = -180.0 + 6.0 * j, lat = -90.0 + 3.0 * j;
        for (double pole : {-90.0, 90.0, -89.999, 89.999}) domain.emplace_back(pole, other);
        for (double edge : {-180.0, 180.0, lon - 180.0, lon + 180.0, lon - 179.999, lon + 179.999})
            domain.emplace_back(lat, edge);
    }
    std::vector<std::pair<double, double>> pts;
    pts.reserve(point_count);
    while (int64_t(pts.size()) < point_count) pts.push_back(domain[pts.size() % domain.size()]);
    return pts;
}

void set_view(int index)
{
    const view& v = views[index];
    if (v.type == 0) {
        albers_setup(7, 23.0, 29.5, 45.5, -96.0);
        return;
    }
    image_window = {0, 0, 640, 480};
    set_map_control(v.type, &v.p);
}

// Latitudes and longitudes in columns, as the block conversion takes them.
struct columns {
    std::vector<double> lat, lon, x, y;
    explicit columns(const std::vector<std::pair<double, double>>& pts) : x(pts.size()), y(pts.size())
    {
        for (const auto& p : pts) {
            lat.push_back(p.first);
            lon.push_back(p.second);
        }
    }
};

// Our forward conversions of one view, writing every result: the window
// projection a block at a time (as the line editor plots), the ellipsoidal
// Albers point by point.
void ours_forward(int index, columns& c)
{
    const size_t n = c.lat.size();
    if (views[index].type == 0) {
        for (size_t i = 0; i < n; ++i) albers_ll2xy(&c.x[i], &c.y[i], c.lat[i], c.lon[i]);
    } else {
        cc_ll2xy_block(c.lat.data(), c.lon.data(), int32_t(n), c.x.data(), c.y.data(), nullptr);
    }
}

void ours_inverse(int index, const std::vector<std::pair<double, double>>& in,
                  std::vector<std::pair<double, double>>& out)
{
    const size_t n = in.size();
    if (views[index].type == 0) {
        for (size_t i = 0; i < n; ++i) albers_xy2ll(in[i].first, in[i].second, &out[i].first, &out[i].second);
    } else {
        for (size_t i = 0; i < n; ++i) cc_xy2ll(in[i].first, in[i].second, &out[i].first, &out[i].second);
    }
}

// The same projection in PROJ, with its points: radians forward, metres back.
struct proj_side {
    PJ_CONTEXT* ctx = nullptr;
    PJ* pj = nullptr;
    std::vector<PJ_COORD> geo, map, work;
    proj_side(int index, const std::vector<std::pair<double, double>>& pts)
    {
        ctx = proj_context_create();
        pj = proj_create(ctx, views[index].proj);
        if (pj == nullptr) {
            std::fprintf(stderr, "PROJ refuses '%s'\n", views[index].proj);
            std::exit(1);
        }
        geo.resize(pts.size());
        for (size_t i = 0; i < pts.size(); ++i)
            geo[i] = proj_coord(proj_torad(pts[i].second), proj_torad(pts[i].first), 0, 0);
        map = geo;
        proj_trans_array(pj, PJ_FWD, map.size(), map.data());
        work.resize(pts.size());
    }
    proj_side(const proj_side&) = delete;
    proj_side& operator=(const proj_side&) = delete;
    ~proj_side()
    {
        proj_destroy(pj);
        proj_context_destroy(ctx);
    }
    // Seconds for one pass over the points in the direction.
    double pass(PJ_DIRECTION dir)
    {
        const std::vector<PJ_COORD>& from = dir == PJ_FWD ? geo : map;
        std::memcpy(work.data(), from.data(), from.size() * sizeof(PJ_COORD));
        const auto t0 = std::chrono::steady_clock::now();
        proj_trans_array(pj, dir, work.size(), work.data());
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(work.data());
        return std::chrono::duration<double>(t1 - t0).count();
    }
};

template <typename Pass>
double timed(Pass pass)
{
    const auto t0 = std::chrono::steady_clock::now();
    pass();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

// Each iteration runs our pass and PROJ's on the same points, one after the
// other, so that both see the same machine.
void run_side_by_side(benchmark::State& state, bool forward)
{
    const int index = int(state.range(0));
    set_view(index);
    const view& v = views[index];
    const auto geo = domain_points(v.p.clon);
    std::vector<std::pair<double, double>> map(geo.size()), out(geo.size());
    columns cols(geo);
    ours_forward(index, cols);
    for (size_t i = 0; i < geo.size(); ++i) map[i] = {cols.x[i], cols.y[i]};
    proj_side proj(index, geo);
    state.SetLabel(view_name(index));
    double ours_s = 0, proj_s = 0;
    for (auto _ : state) {
        const double t =
            forward ? timed([&] { ours_forward(index, cols); }) : timed([&] { ours_inverse(index, map, out); });
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(cols.x.data());
        state.SetIterationTime(t);
        ours_s += t;
        proj_s += proj.pass(forward ? PJ_FWD : PJ_INV);
    }
    state.SetItemsProcessed(state.iterations() * point_count);
    state.counters["vs_proj"] = ours_s > 0 ? proj_s / ours_s : 0;
}

void bm_forward(benchmark::State& state) { run_side_by_side(state, true); }
void bm_inverse(benchmark::State& state) { run_side_by_side(state, false); }

}  // namespace

BENCHMARK(bm_forward)->DenseRange(0, view_count - 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bm_inverse)->DenseRange(0, view_count - 1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
