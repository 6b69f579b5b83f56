// The georeferencer's hot paths: the fit on 30 control points, and the
// forward and inverse projections on a million points of a map area for each
// projection; and each projection side by side with PROJ's proj_trans_array
// on the same points of its whole domain, as the ratio of PROJ's time to
// ours in one run.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "georef/fit.h"
#include "georef/projection.h"

using namespace georef;

namespace {

// Times the georeferencer's projections and its control-point fit with Google Benchmark. One
// integer, the benchmark argument, picks a test projection and must mean the same entry in the
// local centre table, the PROJ definitions and the library's projection table, so the orders have
// to agree. Each benchmark builds a constants record from that entry before its timed loop; the
// projection ones also take points from a cache filled on first use, whose planar coordinates come
// from our own forward conversion. The comparison runs take a prefix of those points and time both
// libraries with their own clock.
constexpr double k = deg_to_rad;

// The letter selects the case in make_record and is stored as the record's projection; the centre
// places both the test points and, for most letters, the projection itself.
struct bench_projection {
    char key;
    double lat, lon;  // centre of the test area
};

// Each projection set up around its own test area.
const bench_projection projections[projection_count] = {
    {'m', 20, 15}, {'u', 35, -72},  {'o', 45, -90}, {'p', 45, 5},    {'a', 35, -96},  {'l', 35, -96},
    {'b', 35, 12}, {'t', 40, -100}, {'s', -60, 30}, {'g', 40, -100}, {'V', 40, -100}, {'P', 40, -100},
    {'L', 60, 20}, {'z', -50, 45},  {'S', 10, -20}, {'y', 30, -96},
};

// Fills only the inputs that the chosen letter needs. The values have to match the PROJ definition
// at the same index, or the side-by-side runs would compare different projections.
projection_constants make_record(const bench_projection& bp)
{
    projection_constants c;
    c.proj = bp.key;
    c.R = earth_radius_km;
    switch (bp.key) {
    case 'm': c.lon[0] = bp.lon; break;
    case 'u':
        c.lat[0] = bp.lat;
        c.lon[0] = bp.lon;
        break;
    // This case takes two points instead of the centre: (40, -100) and (50, -80), whose midpoint
    // in degrees, (45, -90), is the centre in the table.
    case 'o':
        c.lat[1] = 40;
        c.lon[1] = -100;
        c.lat[2] = 50;
        c.lon[2] = -80;
        break;
    case 'p':
        c.lat[0] = bp.lat;
        c.lon[0] = bp.lon;
        break;
    case 'a':
    case 'l':
        c.lat[0] = bp.lat;
        c.lon[0] = bp.lon;
        c.lat[1] = 29.5;
        c.lat[2] = 45.5;
        break;
    case 'S': c.lon[0] = bp.lon; break;
    case 'y':
        c.lon[0] = bp.lon;
        c.lat[0] = bp.lat;
        break;
    // The remaining letters share one set of values, with the latitude in lat[1] rather than
    // lat[0]. The height of 3000 is in kilometres like R, and corresponds to +h=3000000 metres in
    // the PROJ strings; 30 and 20 correspond to +azi and +tilt there.
    default:
        c.lat[1] = bp.lat;
        c.lon[0] = bp.lon;
        c.k0 = 1;
        c.h = 3000;
        c.gamma = 30;
        c.omega = 20;
    }
    // Has to come last, as it works from the fields set above.
    derive_constants(c);
    return c;
}

constexpr int million = 1000000;

// A million points inside the area (within 8 degrees of its centre).
struct point_set {
    std::vector<double> lat, lon, x, y;
};

// Builds the set on the first request for an index and returns the same one afterwards. Callers
// ask for it before their timed loop, so the filling is not measured.
const point_set& points_for(int index)
{
    // Kept until the program ends; each index used holds four million doubles, 32 MB.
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
            // The differing step factors keep latitude and longitude from moving together. For a
            // centre of (20, 15) latitudes run from 12 to 28 and longitudes from 7 to 23.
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
            // Summing both results and handing the sum to DoNotOptimize keeps the compiler from
            // dropping the conversions.
            sx += x + y;
        }
        benchmark::DoNotOptimize(sx);
    }
    state.SetLabel(projection_table[index].name);
    state.SetItemsProcessed(state.iterations() * million);
}

// Feeds back the planar coordinates that points_for got from ll2xy with an identical record, so
// the inputs are real images of the test points.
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
    // The index advances on every try but n only on a point that projects, so rejected points
    // leave no gaps; 200 tries bound the loop.
    for (int i = 0; pts.n < max_control_points && i < 200; ++i) {
        double lat = bp.lat + 3 * std::sin(i * 1.3), lon = bp.lon + 3 * std::cos(i * 0.9);
        double x, y;
        if (ll2xy(lat, lon, x, y, truth) < 0) continue;
        int n = pts.n++;
        pts.lat[n] = lat;
        pts.lon[n] = lon;
        // The known transform is a rotation of 57 degrees, a stretch of 1.03 in x and offsets of
        // 300 and -200. The sine and cosine terms scatter each coordinate by up to 0.7, so no
        // exact fit exists.
        pts.X[n] = map2img_x(x, y, 300, r.s, r.c, 1.03) + 0.7 * std::sin(i * 2.1);
        pts.Y[n] = map2img_y(x, y, -200, r.s, r.c) + 0.7 * std::cos(i * 1.9);
    }
    predicted_table pred;
    for (auto _ : state) {
        // A fresh copy gives every iteration the same starting record, whatever the fit leaves in
        // it.
        projection_constants cc = base;
        fit_parameters fp = fit_transform(pts, pred, cc, false);
        benchmark::DoNotOptimize(fp);
    }
    state.SetLabel(projection_table[index].name);
}

// The same projection in PROJ's terms (metres on the sphere of radius R).
const char* proj_definition[projection_count] = {
    "+proj=merc +R=6367650 +lon_0=15",
    "+proj=tmerc +R=6367650 +lat_0=35 +lon_0=-72 +k_0=0.9996",
    "+proj=omerc +R=6367650 +lat_1=40 +lon_1=-100 +lat_2=50 +lon_2=-80 +k_0=0.9996",
    "+proj=eqc +R=6367650 +lat_ts=45 +lat_0=45 +lon_0=5",
    "+proj=aea +R=6367650 +lat_0=35 +lon_0=-96 +lat_1=29.5 +lat_2=45.5",
    "+proj=lcc +R=6367650 +lat_0=35 +lon_0=-96 +lat_1=29.5 +lat_2=45.5",
    "+proj=bonne +R=6367650 +lat_1=35 +lon_0=12",
    "+proj=ortho +R=6367650 +lat_0=40 +lon_0=-100",
    "+proj=stere +R=6367650 +lat_0=-60 +lon_0=30 +k_0=1",
    "+proj=gnom +R=6367650 +lat_0=40 +lon_0=-100",
    "+proj=nsper +R=6367650 +lat_0=40 +lon_0=-100 +h=3000000",
    "+proj=tpers +R=6367650 +lat_0=40 +lon_0=-100 +h=3000000 +azi=30 +tilt=20",
    "+proj=laea +R=6367650 +lat_0=60 +lon_0=20",
    "+proj=aeqd +R=6367650 +lat_0=-50 +lon_0=45",
    "+proj=sinu +R=6367650 +lon_0=-20",
    "+proj=poly +R=6367650 +lat_0=30 +lon_0=-96",
};

// Owns a PROJ context and the transformation created in it. The context is declared first because
// members are initialised in that order and the transformation needs it; destruction goes the
// other way round. Copying is deleted, since two owners would destroy the same handles twice.
struct proj_handle {
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* pj = nullptr;
    explicit proj_handle(const char* definition) : pj(proj_create(ctx, definition)) {}
    ~proj_handle()
    {
        if (pj) proj_destroy(pj);
        proj_context_destroy(ctx);
    }
    proj_handle(const proj_handle&) = delete;
    proj_handle& operator=(const proj_handle&) = delete;
};

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The whole domain of a projection: the 61 x 61 grid of the sphere (every
// 3 degrees of latitude from pole to pole, every 6 degrees of longitude from
// -180 to 180, so the poles and the date line are on it), less the points
// that ours or PROJ's forward refuses; the horizons, the quarter turns and
// the antipodes thus bound it. Each point with its map position by ours and
// by PROJ, for the inverses. The inverse's domain leaves out the positions
// that either inverse refuses as well (the polyconic's iteration converges
// on no latitude for points a quarter turn and more from the central
// meridian).
struct domain_set {
    std::vector<double> lat, lon, x, y;
    std::vector<PJ_COORD> geographic, projected;
};

bool finite_coord(const PJ_COORD& p) { return std::isfinite(p.xy.x) && std::isfinite(p.xy.y) && p.xy.x != HUGE_VAL; }

domain_set whole_domain(const projection_constants& c, PJ* pj, PJ_DIRECTION direction)
{
    domain_set d;
    for (int i = 0; i <= 60; ++i)
        for (int j = 0; j <= 60; ++j) {
            double lat = -90.0 + 3 * i, lon = -180.0 + 6 * j;
            double x = 0, y = 0;
            if (ll2xy(lat, lon, x, y, c) < 0) continue;
            PJ_COORD g = proj_coord(lon * M_PI / 180, lat * M_PI / 180, 0, 0);
            PJ_COORD p = proj_trans(pj, PJ_FWD, g);
            if (!finite_coord(p)) continue;
            if (direction == PJ_INV) {
                double lat2 = 0, lon2 = 0;
                if (xy2ll(x, y, lat2, lon2, c) < 0 || !finite_coord(proj_trans(pj, PJ_INV, p))) continue;
            }
            d.lat.push_back(lat);
            d.lon.push_back(lon);
            d.x.push_back(x);
            d.y.push_back(y);
            d.geographic.push_back(g);
            d.projected.push_back(p);
        }
    return d;
}

// Ours and proj_trans_array on the same points, each timed in every
// iteration; the counters give ns a point for both and PROJ's time over ours.
void side_by_side(benchmark::State& state, PJ_DIRECTION direction)
{
    int index = int(state.range(0));
    projection_constants c = make_record(projections[index]);
    proj_handle ph(proj_definition[index]);
    if (!ph.pj) {
        state.SkipWithError("PROJ refuses the definition");
        return;
    }
    const domain_set d = whole_domain(c, ph.pj, direction);
    const int n_points = int(d.lat.size());
    // PROJ's input: radians forward, its own metres of the same points inverse.
    const std::vector<PJ_COORD>& source = direction == PJ_FWD ? d.geographic : d.projected;
    std::vector<PJ_COORD> work(source.size());
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        double s = 0;
        if (direction == PJ_FWD) {
            for (int i = 0; i < n_points; ++i) {
                double x = 0, y = 0;
                ll2xy(d.lat[i], d.lon[i], x, y, c);
                s += x + y;
            }
        } else {
            for (int i = 0; i < n_points; ++i) {
                double lat = 0, lon = 0;
                xy2ll(d.x[i], d.y[i], lat, lon, c);
                s += lat + lon;
            }
        }
        benchmark::DoNotOptimize(s);
        ours += seconds_since(t0);
        work = source;
        t0 = std::chrono::steady_clock::now();
        proj_trans_array(ph.pj, direction, work.size(), work.data());
        benchmark::DoNotOptimize(work.data());
        theirs += seconds_since(t0);
    }
    double n = double(state.iterations()) * n_points;
    state.counters["points"] = n_points;
    state.counters["ours_ns"] = ours / n * 1e9;
    state.counters["proj_ns"] = theirs / n * 1e9;
    state.counters["x_faster"] = theirs / ours;
    state.SetLabel(projection_table[index].name);
}

void bm_forward_vs_proj(benchmark::State& state) { side_by_side(state, PJ_FWD); }
void bm_inverse_vs_proj(benchmark::State& state) { side_by_side(state, PJ_INV); }

}  // namespace

// DenseRange includes both ends, hence the minus one.
BENCHMARK(bm_forward_vs_proj)->DenseRange(0, projection_count - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_inverse_vs_proj)->DenseRange(0, projection_count - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_ll2xy)->DenseRange(0, projection_count - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_xy2ll)->DenseRange(0, projection_count - 1)->Unit(benchmark::kMillisecond);
// The fit runs on four entries only: 'm', 'o', 'P' and 'y'.
BENCHMARK(bm_fit_30_points)->Arg(0)->Arg(2)->Arg(11)->Arg(15)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
