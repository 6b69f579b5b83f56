// The georeferencer's hot paths: the fit on 30 control points, and the
// forward and inverse projections on a million points for each projection.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "georef/fit.h"
#include "georef/projection.h"

using namespace georef;

namespace {

constexpr double k = deg_to_rad;

struct bench_projection {
    char key;
    double lat, lon;  // centre of the test area
};

// Each projection set up around its own test area.
const bench_projection projections[projection_count] = {
    {'m', 20, 15},   {'u', 35, -72},  {'o', 45, -90},  {'p', 45, 5},   {'a', 35, -96},  {'l', 35, -96},
    {'b', 35, 12},   {'t', 40, -100}, {'s', -60, 30},  {'g', 40, -100}, {'V', 40, -100}, {'P', 40, -100},
    {'L', 60, 20},   {'z', -50, 45},  {'S', 10, -20},  {'y', 30, -96},
};

projection_constants make_record(const bench_projection& bp)
{
    projection_constants c;
    c.proj = bp.key;
    c.R = earth_radius_km;
    switch (bp.key) {
    case 'm': c.lon[0] = bp.lon; break;
    case 'u': c.lat[0] = bp.lat; c.lon[0] = bp.lon; break;
    case 'o': c.lat[1] = 40; c.lon[1] = -100; c.lat[2] = 50; c.lon[2] = -80; break;
    case 'p': c.lat[0] = bp.lat; c.lon[0] = bp.lon; break;
    case 'a':
    case 'l': c.lat[0] = bp.lat; c.lon[0] = bp.lon; c.lat[1] = 29.5; c.lat[2] = 45.5; break;
    case 'S': c.lon[0] = bp.lon; break;
    case 'y': c.lon[0] = bp.lon; c.lat[0] = bp.lat; break;
    default:
        c.lat[1] = bp.lat;
        c.lon[0] = bp.lon;
        c.k0 = 1;
        c.h = 3000;
        c.gamma = 30;
        c.omega = 20;
    }
    derive_constants(c);
    return c;
}

constexpr int million = 1000000;

// A million points inside the area (within 8 degrees of its centre).
struct point_set {
    std::vector<double> lat, lon, x, y;
};

const point_set& points_for(int index)
{
    static point_set sets[projection_count];
    point_set& ps = sets[index];
    if (ps.lat.empty()) {
        const bench_projection& bp = projections[index];
        projection_constants c = make_record(bp);
        ps.lat.resize(million);
        ps.lon.resize(million);
        ps.x.resize(million);
        ps.y.resize(million);
        for (int i = 0; i < million; ++i) {
            ps.lat[i] = bp.lat + 8 * std::sin(i * 0.7071);
            ps.lon[i] = bp.lon + 8 * std::cos(i * 0.3183);
            ll2xy(ps.lat[i], ps.lon[i], ps.x[i], ps.y[i], c);
        }
    }
    return ps;
}

void bm_ll2xy(benchmark::State& state)
{
    int index = int(state.range(0));
    projection_constants c = make_record(projections[index]);
    const point_set& ps = points_for(index);
    for (auto _ : state) {
        double sx = 0;
        for (int i = 0; i < million; ++i) {
            double x = 0, y = 0;
            ll2xy(ps.lat[i], ps.lon[i], x, y, c);
            sx += x + y;
        }
        benchmark::DoNotOptimize(sx);
    }
    state.SetLabel(projection_table[index].name);
    state.SetItemsProcessed(state.iterations() * million);
}

void bm_xy2ll(benchmark::State& state)
{
    int index = int(state.range(0));
    projection_constants c = make_record(projections[index]);
    const point_set& ps = points_for(index);
    for (auto _ : state) {
        double s = 0;
        for (int i = 0; i < million; ++i) {
            double lat = 0, lon = 0;
            xy2ll(ps.x[i], ps.y[i], lat, lon, c);
            s += lat + lon;
        }
        benchmark::DoNotOptimize(s);
    }
    state.SetLabel(projection_table[index].name);
    state.SetItemsProcessed(state.iterations() * million);
}

// The whole fit (closed-form start, twenty cycles of the three searches) on
// 30 points of a rotated, stretched and scattered image.
void bm_fit_30_points(benchmark::State& state)
{
    int index = int(state.range(0));
    const bench_projection& bp = projections[index];
    projection_constants base = make_record(bp);
    projection_constants truth = base;
    truth.R = 25000;
    rotation r = set_rotation(57 * k);
    control_table pts;
    for (int i = 0; pts.n < max_control_points && i < 200; ++i) {
        double lat = bp.lat + 3 * std::sin(i * 1.3), lon = bp.lon + 3 * std::cos(i * 0.9);
        double x, y;
        if (ll2xy(lat, lon, x, y, truth) < 0) continue;
        int n = pts.n++;
        pts.lat[n] = lat;
        pts.lon[n] = lon;
        pts.X[n] = map2img_x(x, y, 300, r.s, r.c, 1.03) + 0.7 * std::sin(i * 2.1);
        pts.Y[n] = map2img_y(x, y, -200, r.s, r.c) + 0.7 * std::cos(i * 1.9);
    }
    predicted_table pred;
    for (auto _ : state) {
        projection_constants cc = base;
        fit_parameters fp = fit_transform(pts, pred, cc, false);
        benchmark::DoNotOptimize(fp);
    }
    state.SetLabel(projection_table[index].name);
}

}  // namespace

BENCHMARK(bm_ll2xy)->DenseRange(0, projection_count - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_xy2ll)->DenseRange(0, projection_count - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_fit_30_points)->Arg(0)->Arg(2)->Arg(11)->Arg(15)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
