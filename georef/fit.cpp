/*
 * Finds the sphere radius, rotation, x stretch and offsets that bring the projected control points
 * closest to their digitized positions. fit_transform takes a linear estimate from
 * closed_form_start and refines it with set_scale, set_theta and set_xcor, which share
 * line_search. Their trials go through eval_fit, which projects the points and overwrites the
 * caller's offsets and predicted table. Those outputs thus belong to the latest trial until the
 * final evaluation. Of the projection record only R changes.
 */
#include "georef/fit.h"

#include <cmath>

#include "pc/vpc.h"

namespace georef {

// The result is brace-filled as sine, then cosine, and both branches depend on that order of the
// members.
rotation set_rotation(double theta)
{
    if (theta == 0) return {0.0, 1.0};
    return {std::sin(theta), std::cos(theta)};
}

// Adds the offset, stretches X, then rotates. With X 10, Y 20, X0 -4, Y0 -5, no rotation and xcor
// 2, x is 6 * 2 = 12 and img2map_y gives -15.
double img2map_x(double X, double Y, double X0, double Y0, double s, double c, double xcor)
{
    return (X + X0) * xcor * c - (Y + Y0) * s;
}

// The minus on the Y term turns an image Y that grows downward into a map y that grows upward.
double img2map_y(double X, double Y, double X0, double Y0, double s, double c, double xcor)
{
    return -(X + X0) * xcor * s - (Y + Y0) * c;
}

// Undoes img2map_x and img2map_y together, which holds because s and c are the sine and cosine of
// one angle. xcor must not be zero. For x 12, y -15, xcor 2 and X0 -4 it gives 12 / 2 + 4 = 10.
double map2img_x(double x, double y, double X0, double s, double c, double xcor) { return (x * c - y * s) / xcor - X0; }

// Takes no xcor, because the stretch acts along the image X axis alone.
double map2img_y(double x, double y, double Y0, double s, double c) { return -x * s - y * c - Y0; }

// The offsets are not searched for: with the other parameters fixed, the mean difference between
// predicted and read positions gives the smallest squared error, so they are computed directly.
double eval_fit(const control_table& pts, predicted_table& pred, const projection_constants& cc, double theta,
                double xcor, double& X0, double& Y0)
{
    rotation r = set_rotation(theta);
    // The work arrays have a fixed size, so pts.n must not exceed max_control_points.
    double mx[max_control_points], my[max_control_points];
    bool used[max_control_points];
    int m = 0;
    for (int i = 0; i < pts.n; ++i) {
        // A negative code, including the orthographic's -7 that does write a position, leaves the
        // point out of every sum below.
        used[i] = ll2xy(pts.lat[i], pts.lon[i], mx[i], my[i], cc) >= 0;
        if (used[i]) {
            ++m;
            pred.X[i] = (mx[i] * r.c - my[i] * r.s) / xcor;
            pred.Y[i] = -mx[i] * r.s - my[i] * r.c;
        } else {
            pred.X[i] = pred.Y[i] = 0;
        }
    }
    if (m == 0) {
        X0 = Y0 = 0;
        // No trial can be less than this value, so a search that starts from it stays where it is
        // unless another trial can project some points.
        return HUGE_VAL;
    }
    double x0 = 0, y0 = 0;
    for (int i = 0; i < pts.n; ++i) {
        if (!used[i]) continue;
        // Predicted 12 and 16 against read 10 and 12 give x0 = 2/2 + 4/2 = 3, leaving x residuals
        // of 1 and -1.
        x0 += (pred.X[i] - pts.X[i]) / m;
        y0 += (pred.Y[i] - pts.Y[i]) / m;
    }
    double sum = 0;
    for (int i = 0; i < pts.n; ++i) {
        if (!used[i]) continue;
        double dx = pts.X[i] - map2img_x(mx[i], my[i], x0, r.s, r.c, xcor);
        double dy = pts.Y[i] - map2img_y(mx[i], my[i], y0, r.s, r.c);
        sum += (dx * dx + dy * dy) / m;
    }
    X0 = x0;
    Y0 = y0;
    return std::sqrt(sum);
}

namespace {

// Bounds a search whose error would keep falling step after step.
constexpr int max_search_steps = 100;

// The up/down search on one parameter p; eval(p) gives the error and sets
// the offsets.
template <class Eval, class Up, class Down>
double line_search(double& p, Eval eval, Up up, Down down)
{
    double e0 = 0;
    for (int step = 0; step < max_search_steps; ++step) {
        e0 = eval(p);
        double pu = up(p), pd = down(p);
        double eu = eval(pu);
        // The downward trial runs last, so on return whatever eval writes belongs to that trial
        // and not to p.
        double ed = eval(pd);
        // The comparisons are strict, so equal errors end the search, as does a NaN. Up wins when
        // both directions improve. With error |p - 5|, start 1 and factor 2, p goes 1, 2, 4 and
        // stops, since 8 and 2 both give 3 against 1.
        if (eu < e0)
            p = pu;
        else if (ed < e0)
            p = pd;
        else
            break;
    }
    return e0;
}

}  // namespace

double set_scale(const control_table& pts, predicted_table& pred, projection_constants& cc, double f, double theta,
                 double xcor, double& X0, double& Y0)
{
    double R = cc.R;
    double e = line_search(
        R,
        [&](double p) {
            cc.R = p;
            return eval_fit(pts, pred, cc, theta, xcor, X0, Y0);
        },
        [f](double p) { return p * f; }, [f](double p) { return p / f; });
    // The trials leave their own radius in cc.R, so the accepted one has to be written back.
    cc.R = R;
    return e;
}

// Steps are added rather than multiplied, because a factor could never move the angle away from 0.
double set_theta(const control_table& pts, predicted_table& pred, const projection_constants& cc, double step_deg,
                 double& theta, double xcor, double& X0, double& Y0)
{
    double d = step_deg * deg_to_rad;
    return line_search(
        theta, [&](double p) { return eval_fit(pts, pred, cc, p, xcor, X0, Y0); }, [d](double p) { return p + d; },
        [d](double p) { return p - d; });
}

// Multiplying and dividing by a positive f keeps a positive stretch positive, so eval_fit does not
// come to divide by zero through a step across it.
double set_xcor(const control_table& pts, predicted_table& pred, const projection_constants& cc, double f, double theta,
                double& xcor, double& X0, double& Y0)
{
    return line_search(
        xcor, [&](double p) { return eval_fit(pts, pred, cc, theta, p, X0, Y0); }, [f](double p) { return p * f; },
        [f](double p) { return p / f; });
}

namespace {

// A start for the searches from the least-squares solution of the linear
// problem on the sphere of radius 1: an affine fit when the points fix one
// (giving scale, rotation and stretch), else a similarity, else the plain
// start (R 1, no rotation, no stretch). The searches alone cannot turn far
// from their start, nor find a scale from 1 when the rotation is wrong.
void closed_form_start(const control_table& pts, const projection_constants& unit, double& R, double& theta,
                       double& xcor)
{
    // The plain start is stored first, so each early return below leaves usable values.
    R = 1.0;
    theta = 0;
    xcor = 1.0;
    double u[max_control_points], v[max_control_points];
    bool used[max_control_points];
    int m = 0;
    double mu = 0, mv = 0, mp = 0, mq = 0;
    for (int i = 0; i < pts.n; ++i) {
        used[i] = ll2xy(pts.lat[i], pts.lon[i], u[i], v[i], unit) >= 0;
        if (!used[i]) continue;
        ++m;
        mu += u[i];
        mv += v[i];
        mp += pts.X[i];
        // Y is negated to match the upward map y, as in the image-to-map formulas.
        mq += -pts.Y[i];
    }
    if (m == 0) return;
    mu /= m;
    mv /= m;
    mp /= m;
    mq /= m;
    double suu = 0, suv = 0, svv = 0, sup = 0, svp = 0, suq = 0, svq = 0;
    for (int i = 0; i < pts.n; ++i) {
        if (!used[i]) continue;
        // Taking differences from the means removes the unknown offsets from the problem.
        double du = u[i] - mu, dv = v[i] - mv, dp = pts.X[i] - mp, dq = -pts.Y[i] - mq;
        suu += du * du;
        suv += du * dv;
        svv += dv * dv;
        sup += du * dp;
        svp += dv * dp;
        suq += du * dq;
        svq += dv * dq;
    }
    double spread = suu + svv;
    // Zero spread means a single usable point or coinciding ones, which fix neither scale nor
    // rotation. The negated test catches NaN too.
    if (!(spread > 0) || !std::isfinite(spread)) return;
    double det = suu * svv - suv * suv;
    // The determinant is compared relative to suu * svv, so the test for points on one line does
    // not depend on the units.
    if (m >= 3 && det > 1e-12 * suu * svv) {
        // X = a1 u + b1 v + ..., -Y = a2 u + b2 v + ...
        double a1 = (sup * svv - svp * suv) / det, b1 = (svp * suu - sup * suv) / det;
        double a2 = (suq * svv - svq * suv) / det, b2 = (svq * suu - suq * suv) / det;
        // In the model a2 = R sin and b2 = R cos, free of the stretch, so the -Y equation alone
        // gives radius and angle. The X equation then gives 1 / xcor: a1 4, b1 0, a2 0, b2 2 yield
        // R 2, angle 0, inv 2 and xcor 0.5.
        double r = std::hypot(a2, b2);
        if (r > 0 && std::isfinite(r)) {
            double th = std::atan2(a2, b2);
            double inv = (a1 * std::cos(th) - b1 * std::sin(th)) / r;
            // A negative inv would mean a mirrored X axis, which a positive stretch cannot
            // express; the similarity below is used instead.
            if (inv > 0 && std::isfinite(inv)) {
                R = r;
                theta = th;
                xcor = 1 / inv;
                return;
            }
        }
    }
    // Least squares for X = a u - b v and -Y = b u + a v, with a = R cos and b = R sin once
    // divided by the spread. Two distinct points suffice, and xcor stays 1.
    double a = sup + svq, b = suq - svp;
    double r = std::hypot(a, b) / spread;
    if (r > 0 && std::isfinite(r)) {
        R = r;
        theta = std::atan2(b, a);
    }
}

}  // namespace

fit_parameters fit_transform(const control_table& pts, predicted_table& pred, projection_constants& cc, bool show)
{
    fit_parameters fp;
    projection_constants unit = cc;
    unit.R = 1.0;
    double R0 = 1.0;
    closed_form_start(pts, unit, R0, fp.theta, fp.xcor);
    cc.R = R0;
    double fR = 2.0, fX = 2.0;
    double dtheta = 10.0;  // degrees
    double e = set_scale(pts, pred, cc, fR, fp.theta, fp.xcor, fp.X0, fp.Y0);
    if (show) vpc::con_printf("Error after 'set_scale' = %lf\n", e);
    for (int round = 0; round < fit_rounds; ++round) {
        set_scale(pts, pred, cc, fR, fp.theta, fp.xcor, fp.X0, fp.Y0);
        if (show) vpc::con_printf("%cscale = %10.1lf  ", '\r', cc.R);
        set_theta(pts, pred, cc, dtheta, fp.theta, fp.xcor, fp.X0, fp.Y0);
        if (show) vpc::con_printf("theta = %10.6lf  ", fp.theta * 57.29577954572424);
        set_xcor(pts, pred, cc, fX, fp.theta, fp.xcor, fp.X0, fp.Y0);
        if (show) vpc::con_printf("x stretch = %10.6lf", fp.xcor);
        // The excess over 1 is halved each round: factors 2, 1.5, 1.25 and so on, down to 1 +
        // 2^-19 in the twentieth. The angle step shrinks alike, from 10 degrees to about 0.00002.
        fR = (fR - 1) * 0.5 + 1;
        dtheta *= 0.5;
        fX = (fX - 1) * 0.5 + 1;
    }
    // Rotation into -180..180 degrees, and the offsets and error of the final
    // values themselves rather than of the last trial.
    fp.theta = std::remainder(fp.theta, 2 * 3.14159265358979323846);
    fp.error = eval_fit(pts, pred, cc, fp.theta, fp.xcor, fp.X0, fp.Y0);
    return fp;
}

}  // namespace georef
