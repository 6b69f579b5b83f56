// The cylindrical, conic and pseudo-cylindrical projections, each with its
// set-up, forward and inverse side by side.
#include <cmath>
#include <cstring>

#include "georef/projection_forms.h"

namespace georef::forms {

using namespace fast_math;

namespace {
// Degrees a radian: a product in place of a quotient by k, within a unit of
// the last place of it.
constexpr double per_k = 1 / k;
}  // namespace

// ---------------------------------------------------------------- m, Mercator
// lon[0] stays in degrees.

const char* setup_mercator(projection_constants&, bool) { return nullptr; }

int16_t fwd_mercator(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    if (lat == 90.0 || lat == -90.0) return -100;
    double dlon = reduce_degrees(lon - c.lon[0]);
    return store_xy(row_mercator, dlon * c.R * k, c.R * std::log(fast_tan((lat / 2 + 45) * k)), x, y);
}

int16_t inv_mercator(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    return store_ll(row_mercator, 90 - 2 * std::atan(std::exp(-y / c.R)) / k, x / c.R / k + c.lon[0], lat, lon);
}

// ---------------------------------------------------------------- u, Transverse Mercator

namespace {

// Hyperbolic sine and cosine of a from one exponential less one, which keeps
// the sine's precision near 0; the library's own far out.
void sinh_cosh(double a, double& sh, double& ch)
{
    if (!(std::fabs(a) < 20)) {
        sh = std::sinh(a);
        ch = std::cosh(a);
        return;
    }
    double em = std::expm1(a), e = em + 1;
    sh = em * (em + 2) / (2 * e);
    ch = 1 + em * em / (2 * e);
}

// The hyperbolic sine and cosine from the short exponential, for |a| < 20;
// below 1/4 from their series (the first omitted terms below 1e-20 of them).
void short_sinh_cosh(double a, double& sh, double& ch)
{
    if (std::fabs(a) < 0.25) {
        double t = a * a;
        sh = a + a * t *
                     (1.0 / 6 +
                      t * (1.0 / 120 +
                           t * (1.0 / 5040 + t * (1.0 / 362880 + t * (1.0 / 39916800 + t * (1.0 / 6227020800.0))))));
        ch = 1 + t * (0.5 + t * (1.0 / 24 +
                                 t * (1.0 / 720 + t * (1.0 / 40320 + t * (1.0 / 3628800 + t * (1.0 / 479001600.0))))));
        return;
    }
    double e = fast_exp(a), ei = 1 / e;
    sh = (e - ei) / 2;
    ch = (e + ei) / 2;
}
}  // namespace

const char* setup_transverse_mercator(projection_constants& cc, bool)
{
    cc.lat[0] *= k;
    cc.lon[0] *= k;
    cc.k0 = 0.9996;
    return nullptr;
}

int16_t fwd_transverse_mercator(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    auto [phi, dlam] = in_radians(lat, lon, c);
    if (dlam <= -1.5707963 || dlam >= 1.5707963) return -101;
    double sp, cp, sl, cl;
    fast_sincos2(phi, dlam, sp, cp, sl, cl);
    double B = cp * sl;
    if (B >= 1 || B <= -1) return -101;
    // atan2(tan phi, cos dlam) as an arc tangent of the quotient: cos phi > 0
    // on the whole sphere and cos dlam > 0 inside the quarter turns.
    return store_xy(row_transverse_mercator, fast_log_ratio(B) * c.R * c.k0 * 0.5,
                    (fast_atan_lean(sp / (cp * cl)) - c.lat[0]) * c.R * c.k0, x, y);
}

int16_t inv_transverse_mercator(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double Rk = c.R * c.k0;
    double D = y / Rk + c.lat[0], X = x / Rk;
    auto standard = [&] {
        double latv = std::asin(std::sin(D) / std::cosh(X)) / k;
        double lonv = (std::atan(std::sinh(X) / std::cos(D)) + c.lon[0]) / k;
        return store_ll(row_transverse_mercator, latv, lonv, lat, lon);
    };
    if (!(std::fabs(X) < 20)) return standard();
    double sD, cD, sh, ch;
    fast_sincos_symmetric(D, sD, cD);
    short_sinh_cosh(X, sh, ch);
    // asin(sin D / cosh X), 1 / cosh X worked out while the sine and cosine
    // of D are: the library's arc sine where it is well conditioned, nearer
    // the poles the short one from the angle's cosine, which times cosh X is
    // the root of cosh^2 X - sin^2 D = sinh^2 X + cos^2 D.
    double per_ch = 1 / ch;
    double sphi = sD * per_ch;
    double phi =
        std::fabs(sphi) < 0.99 ? std::asin(sphi) : fast_asin_of_sin_cos(sphi, std::sqrt(sh * sh + cD * cD) * per_ch);
    double lam = fast_atan_near_zero(sh / cD);
    double latv = phi * per_k, lonv = (lam + c.lon[0]) * per_k;
    if (near_pole_or_date_line(latv, lonv)) return standard();
    return store_ll(row_transverse_mercator, latv, lonv, lat, lon);
}

// ---------------------------------------------------------------- o, Oblique Mercator
// The central line through two points (kept in degrees); lat[3] and lon[3]
// its pole, lon[0] the pole's longitude plus a quarter turn, in radians.

const char* setup_oblique_mercator(projection_constants& cc, bool pole_by_atan2)
{
    double p1 = cc.lat[1] * k, l1 = cc.lon[1] * k, p2 = cc.lat[2] * k, l2 = cc.lon[2] * k;
    if (cc.lat[1] == 0) return "The first point may not lie on the equator.";
    // Two points that are the same or antipodal fix no central line.
    double ax = std::cos(p1) * std::cos(l1), ay = std::cos(p1) * std::sin(l1), az = std::sin(p1);
    double bx = std::cos(p2) * std::cos(l2), by = std::cos(p2) * std::sin(l2), bz = std::sin(p2);
    double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    if (std::sqrt(cx * cx + cy * cy + cz * cz) < 1e-6) return "The two points may not be the same or antipodal.";
    cc.lon[3] = std::atan2(std::cos(p1) * std::sin(p2) * std::cos(l1) - std::sin(p1) * std::cos(p2) * std::cos(l2),
                           std::sin(p1) * std::cos(p2) * std::sin(l2) - std::cos(p1) * std::sin(p2) * std::sin(l1));
    // The dialogue takes the pole's latitude with the one-argument arc
    // tangent, the set-up without dialogue with the two-argument one (the
    // same for a first point north of the equator; south of it the pole
    // opposite, which turns the map half a turn).
    cc.lat[3] = pole_by_atan2 ? std::atan2(-std::cos(cc.lon[3] - l1), std::tan(p1))
                              : std::atan(-std::cos(cc.lon[3] - l1) / std::tan(p1));
    cc.lon[0] = cc.lon[3] + 1.57079635;
    cc.k0 = 0.9996;
    return nullptr;
}

namespace {

void pole_trig(const projection_constants& c, double& s, double& co)
{
    static thread_local constant_trig pole;
    pole.of(c.lat[3], s, co);
}

}  // namespace

int16_t fwd_oblique_mercator(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    auto [phi, dlam] = in_radians(lat, lon, c);
    double spp, cpp, sp, cp, sl, cl;
    pole_trig(c, spp, cpp);
    fast_sincos2(phi, dlam, sp, cp, sl, cl);
    double A = spp * sp - cpp * cp * sl;
    double tp = sp / cp;
    if (near_unit(A)) {
        sp = std::sin(phi);
        cp = std::cos(phi);
        sl = std::sin(dlam);
        cl = std::cos(dlam);
        tp = std::tan(phi);
        A = spp * sp - cpp * cp * sl;
    }
    // Both A = 1 and A = -1 are the poles of the central line, at infinity.
    if (A >= 1 || A <= -1) return -102;
    double xv = fast_atan2(tp * cpp + spp * sl, cl) * c.R * c.k0;
    double yv = (c.R / 2) * std::log((1 + A) / (1 - A)) * c.k0;
    return store_xy(row_oblique_mercator, xv, yv, x, y);
}

int16_t inv_oblique_mercator(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double spp, cpp, sX, cX, sh, ch;
    pole_trig(c, spp, cpp);
    double X = x / (c.R * c.k0), Y = y / (c.R * c.k0);
    fast_sincos(X, sX, cX);
    sinh_cosh(Y, sh, ch);
    double a = cpp * sX / ch + spp * (sh / ch);
    if (!unit_arg(a)) return inverse_fail(row_oblique_mercator);
    double latv = fast_asin(a) / k;
    double lonv = (fast_atan2(spp * sX - cpp * sh, cX) + c.lon[0]) / k;
    return store_ll(row_oblique_mercator, latv, lonv, lat, lon);
}

// ---------------------------------------------------------------- p, Modified Plate Carree
// Origin in degrees; two factors of their own instead of k.

const char* setup_plate_carree(projection_constants& cc, bool)
{
    if (cc.lat[0] == 90 || cc.lat[0] == -90) return "The latitude of origin may not be 90 or -90.";
    cc.lat_factor = 0.01745329277777778;
    cc.lon_factor = std::cos(cc.lat[0] * k) * 0.01745329277777778;
    return nullptr;
}

int16_t fwd_plate_carree(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    double dlon = reduce_degrees(lon - c.lon[0]);
    return store_xy(row_plate_carree, dlon * c.lon_factor * c.R, (lat - c.lat[0]) * c.lat_factor * c.R, x, y);
}

int16_t inv_plate_carree(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    return store_ll(row_plate_carree, y / (c.lat_factor * c.R) + c.lat[0], x / (c.lon_factor * c.R) + c.lon[0], lat,
                    lon);
}

// ---------------------------------------------------------------- the two conics
// A southern origin is worked as its mirror image: the set-up mirrors the
// standard parallels, the forms mirror the point.

namespace {

double hemisphere(const projection_constants& c) { return c.lat[0] < 0 ? -1.0 : 1.0; }

// Radius and angle of a conic map position; the radius takes the sign of the
// cone constant, so that a cone opening south inverts as well.
void cone_polar(double x, double yp, const projection_constants& c, double& rho, double& theta)
{
    double sn = c.n < 0 ? -1.0 : 1.0;
    rho = sn * std::sqrt(x * x + (c.rho0 - yp) * (c.rho0 - yp));
    theta = std::atan2(sn * x, sn * (c.rho0 - yp));
}

// The same, the angle within a quarter turn of the cone's axis as the short
// arc tangent of one quotient; by_atan2 tells where it took atan2 all the
// same.
void cone_polar_quick(double x, double yp, const projection_constants& c, double& rho, double& theta, bool& by_atan2)
{
    double sn = c.n < 0 ? -1.0 : 1.0;
    double d = c.rho0 - yp;
    rho = sn * std::sqrt(x * x + d * d);
    by_atan2 = !(sn * d > 0);
    theta = by_atan2 ? std::atan2(sn * x, sn * d) : fast_atan_near_zero(x / d);
}

}  // namespace

// ---------------------------------------------------------------- a, Albers Equal-Area Conic
// Origin and parallels in degrees.

const char* setup_albers(projection_constants& cc, bool)
{
    double s = cc.lat[0] < 0 ? -1.0 : 1.0;
    cc.lat[1] *= s;
    cc.lat[2] *= s;
    double s1 = std::sin(cc.lat[1] * k), c1 = std::cos(cc.lat[1] * k);
    cc.n = (s1 + std::sin(cc.lat[2] * k)) / 2;
    if (cc.n == 0) return "The standard parallels may not lie symmetric about the equator.";
    cc.C = c1 * c1 + 2 * cc.n * s1;
    double q = cc.C - 2 * cc.n * std::sin(cc.lat[0] * k);
    if (q < 0) return "The latitude of origin lies outside the cone of these standard parallels.";
    cc.rho0 = cc.R * std::sqrt(q) / cc.n;
    return nullptr;
}

int16_t fwd_albers(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    if (c.n == 0) return -104;
    double s = hemisphere(c);
    double theta = reduce_degrees(lon - c.lon[0]) * c.n * k;
    double sp, cp, st, ct;
    fast_sincos2(s * lat * k, theta, sp, cp, st, ct);
    double q = c.C - 2 * c.n * sp;
    if (!(q >= 0)) return -104;
    // R / n beside the square root rather than after it.
    double rho = std::sqrt(q) * (c.R / c.n);
    return store_xy(row_albers, rho * st, (c.rho0 - rho * ct) * s, x, y);
}

int16_t inv_albers(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    if (c.n == 0) return inverse_fail(row_albers);
    double s = hemisphere(c);
    double rho, theta;
    bool by_atan2;
    cone_polar_quick(x, s * y, c, rho, theta, by_atan2);
    // The quotients by R and 2 n as products by factors worked out beside
    // the radius; near the poles, where the arc sine would weigh the last
    // places, near the equator, where C and q^2 cancel, and at the domain's
    // edge, the quotients themselves.
    double q = rho * (c.n / c.R);
    double per_2n = 0.5 / c.n;
    double a = (c.C - q * q) * per_2n;
    double latv;
    if (std::fabs(a) < 0.999 && !cancels(a, c.C * per_2n)) {
        latv = std::asin(a) * (s * per_k);
    } else {
        q = c.n * rho / c.R;
        a = (c.C - q * q) / (2 * c.n);
        if (!unit_arg(a)) return inverse_fail(row_albers);
        latv = std::asin(a) / (s * k);
    }
    double lonv = theta / c.n / k + c.lon[0];
    // Near a pole, the date line or a longitude that cancels the central
    // meridian, the angle from atan2.
    if (!by_atan2 && (near_pole_or_date_line(latv, lonv) || cancels(lonv, c.lon[0]))) {
        cone_polar(x, s * y, c, rho, theta);
        lonv = theta / c.n / k + c.lon[0];
    }
    return store_ll(row_albers, latv, lonv, lat, lon);
}

// ---------------------------------------------------------------- l, Lambert Conformal Conic
// Origin and parallels in radians.

const char* setup_lambert_conformal(projection_constants& cc, bool)
{
    if (cc.lat[0] == 0) return "The latitude of origin may not be 0.";
    double typed0 = cc.lat[0] * k;
    cc.lat[0] *= k;
    cc.lon[0] *= k;
    double s = cc.lat[0] < 0 ? -1.0 : 1.0;
    cc.lat[1] = s * cc.lat[1] * k;
    cc.lat[2] = s * cc.lat[2] * k;
    auto q = [](double phi) { return std::tan(0.7853981 + phi / 2); };
    if (cc.lat[1] == cc.lat[2])
        cc.n = std::sin(cc.lat[1]);
    else
        cc.n = std::log(std::cos(cc.lat[1]) / std::cos(cc.lat[2])) / std::log(q(cc.lat[2]) / q(cc.lat[1]));
    const char* singular = "The standard parallels may not lie symmetric about the equator or at a pole.";
    if (cc.n == 0 || !std::isfinite(cc.n)) return singular;
    cc.F = std::cos(cc.lat[1]) * std::pow(q(cc.lat[1]), cc.n) / cc.n;
    cc.rho0 = cc.F * 6367.65 / std::pow(q(typed0), cc.n);
    if (!std::isfinite(cc.F) || !std::isfinite(cc.rho0) || cc.F == 0) return singular;
    return nullptr;
}

int16_t fwd_lambert_conformal(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    auto [phi, dlam] = in_radians(lat, lon, c);
    double s = hemisphere(c);
    double php = s * phi;
    if (php / 2 + 0.7853981 <= 0) return -105;
    double theta = dlam * c.n;
    double sq, cq, st, ct;
    fast_sincos2(php / 2 + 0.7853981, theta, sq, cq, st, ct);
    double rho = c.R * c.F * std::exp(-c.n * std::log(sq / cq));
    return store_xy(row_lambert_conformal, rho * st, (c.rho0 - rho * ct) * s, x, y);
}

int16_t inv_lambert_conformal(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    if (c.n == 0) return inverse_fail(row_lambert_conformal);
    double s = hemisphere(c);
    double rho, theta;
    bool by_atan2;
    cone_polar_quick(x, s * y, c, rho, theta, by_atan2);
    // The quotients by n and k as products by factors worked out beside the
    // radius; near a pole, past the date line or for a longitude that cancels
    // the central meridian, the longitude as the standard form gives it.
    //
    // 2 atan(e^w) - pi/2 is the Gudermannian of w: the held quarter turn
    // falls short of pi/2 by a constant.
    constexpr double held_short = 1.5707963267948966 - 1.5707962;
    double per_n = 1 / c.n;
    double w = std::log(c.R * c.F / rho) * per_n;
    double php = fast_gd(w) + held_short;
    // Near the equator the difference leaves only the last places of the
    // arc tangent: there the library's.
    if (cancels(php, 1.5707962)) php = 2 * std::atan(std::exp(w)) - 1.5707962;
    double latv = php * (s * per_k), lonv = (theta * per_n + c.lon[0]) * per_k;
    if (near_pole_or_past_date_line(latv, lonv) || cancels(lonv, c.lon[0] * per_k)) {
        cone_polar(x, s * y, c, rho, theta);
        lonv = (theta / c.n + c.lon[0]) / k;
    }
    return store_ll(row_lambert_conformal, latv, lonv, lat, lon);
}

// ---------------------------------------------------------------- b, Bonne
// Standard parallel lat[1] and lon[0] in radians.

const char* setup_bonne(projection_constants& cc, bool)
{
    if (cc.lat[1] == 0) return "The standard parallel of the Bonne may not be 0.";
    cc.lat[1] *= k;
    cc.lon[0] *= k;
    return nullptr;
}

namespace {

// cos / sin of the standard parallel, kept with the parallel it belongs to
// like constant_trig's pair, so that a run of conversions divides once.
double cotangent_of_parallel(const projection_constants& c)
{
    static thread_local struct {
        uint64_t bits = ~uint64_t(0);
        double K = 0;
    } kept;
    if (!same_bits(&kept.bits, {c.lat[1]})) {
        kept.K = std::cos(c.lat[1]) / std::sin(c.lat[1]);
        keep_bits(&kept.bits, {c.lat[1]});
    }
    return kept.K;
}

}  // namespace

int16_t fwd_bonne(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    auto [phi, dlam] = in_radians(lat, lon, c);
    if (c.lat[1] == 0) return -106;
    double K = cotangent_of_parallel(c);
    double rho = (K + c.lat[1] - phi) * c.R;
    if (rho == 0) return -106;
    // The quotient beside the cosine rather than after it.
    double E = dlam / (K + c.lat[1] - phi) * fast_cos_even(phi);
    double sE, cE;
    fast_sincos_symmetric(E, sE, cE);
    return store_xy(row_bonne, rho * sE, K * c.R - rho * cE, x, y);
}

int16_t inv_bonne(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    if (c.lat[1] == 0) return inverse_fail(row_bonne);
    double K = cotangent_of_parallel(c);
    // The cone radius takes the sign of the standard parallel.
    double s = c.lat[1] < 0 ? -1.0 : 1.0;
    double ky = K * c.R - y;
    double rho = s * std::sqrt(ky * ky + x * x);
    double u = rho / c.R;
    double phi = c.lat[1] - u + K;
    if (!std::isfinite(phi) || std::fabs(phi) > half_pi_tolerance) return inverse_fail(row_bonne);
    double latv = phi * per_k;
    // The apex angle within a quarter turn as the short arc tangent of a
    // quotient.
    double theta = s * ky > 0 ? fast_atan_near_zero(x / ky) : std::atan2(s * x, s * ky);
    double lonv = (c.lon[0] + theta * (u / fast_cos_even(phi))) * per_k;
    if (near_pole_or_past_date_line(latv, lonv) || cancels(lonv, c.lon[0] * per_k)) {
        latv = phi / k;
        double cphi = std::cos(phi);
        double lam = c.lon[0];
        if (std::fabs(cphi) > 1e-12) lam += std::atan2(s * x, s * ky) * rho / (cphi * c.R);
        lonv = lam / k;
    }
    return store_ll(row_bonne, latv, lonv, lat, lon);
}

// ---------------------------------------------------------------- S, Sinusoidal
// lon[0] in radians.

const char* setup_sinusoidal(projection_constants& cc, bool)
{
    cc.lon[0] *= k;
    return nullptr;
}

int16_t fwd_sinusoidal(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    auto [phi, dlam] = in_radians(lat, lon, c);
    return store_xy(row_sinusoidal, dlam * fast_cos(phi) * c.R, c.R * phi, x, y);
}

int16_t inv_sinusoidal(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double phi = y / c.R;
    double latv = phi / k;
    if (!std::isfinite(latv) || std::fabs(latv) > 90) return inverse_fail(row_sinusoidal);
    double lonv = 0;
    if (latv != 90 && latv != -90) {
        // The short cosine, but for a longitude that would wrap (near a pole,
        // at the date line) or cancel the central meridian.
        double sum = x / (c.R * fast_cos_even(phi)) + c.lon[0];
        lonv = sum * per_k;
        if (!(std::fabs(lonv) < 180 - 1e-7) || cancels(sum, c.lon[0]))
            lonv = (x / (c.R * std::cos(phi)) + c.lon[0]) / k;
    }
    return store_ll(row_sinusoidal, latv, lonv, lat, lon);
}

// ---------------------------------------------------------------- y, Polyconic
// Origin in radians.

const char* setup_polyconic(projection_constants& cc, bool)
{
    cc.lon[0] *= k;
    cc.lat[0] *= k;
    return nullptr;
}

int16_t fwd_polyconic(double lat, double lon, double& x, double& y, const projection_constants& c)
{
    auto [phi, dlam] = in_radians(lat, lon, c);
    if (phi == 0) return store_xy(row_polyconic, dlam * c.R, -c.R * c.lat[0], x, y);
    double sp, cp, sE, cE;
    fast_sincos_symmetric(phi, sp, cp);
    double E = dlam * sp;
    // The cotangent, worked out beside the second sine and cosine, in place
    // of two quotients by the tangent after them.
    double cot = cp / sp;
    fast_sincos_symmetric(E, sE, cE);
    return store_xy(row_polyconic, sE * c.R * cot, ((1 - cE) * cot + phi - c.lat[0]) * c.R, x, y);
}

namespace {

constexpr int polyconic_max_steps = 100;

// The latitude as the standard library's tangent in Newton's iteration
// gives it, and the point from it.
int16_t polyconic_standard(double x, double A, double B, double& lat, double& lon, const projection_constants& c)
{
    double phi = A;
    bool converged = false;
    for (int step = 0; step < polyconic_max_steps; ++step) {
        double T = std::tan(phi);
        if (T == 0 || !std::isfinite(T)) return inverse_fail(row_polyconic);
        double next = phi - (A * (phi * T + 1) - phi - 0.5 * (phi * phi + B) * T) / ((phi - A) / T - 1);
        double d = (phi - next) * (phi - next);
        phi = next;
        if (!std::isfinite(phi)) return inverse_fail(row_polyconic);
        if (d <= 3.046e-18) {
            converged = true;
            break;
        }
    }
    if (!converged || std::fabs(phi) > half_pi_tolerance || std::sin(phi) == 0) return inverse_fail(row_polyconic);
    double a = std::tan(phi) * x / c.R;
    if (!unit_arg(a)) return inverse_fail(row_polyconic);
    return store_ll(row_polyconic, phi / k, (std::asin(a) / std::sin(phi) + c.lon[0]) / k, lat, lon);
}

// Where the start lies this far from the poles the iteration converges to
// the same latitude from short sines and cosines; nearer, and wherever that
// iteration stops short of a point, the standard one decides.
constexpr double polyconic_short_limit = 1.4;

// Where u (1 + tan^2 A) lies below this, u = (x / R)^2, the latitude's
// offset from A as a series in u starts the iteration within a step of its
// end. Within polyconic_equator_band of the equator it starts from A all the
// same: there the step's quotient is exact only at the root, which leaves the
// latitude a part in (step / tan A)^2 off, and a start nearer the root would
// move a small latitude by more than its last places.
constexpr double polyconic_series_limit = 0.1;
constexpr double polyconic_equator_band = 0.02;

// A - phi, where x^2 + (A - phi)^2 = 2 (A - phi) cot phi, as its series in u
// to the fourth power, t = tan A.
double polyconic_offset(double u, double t)
{
    double s = t * t;
    double a4 = -(((5.0 / 128 * s + 19.0 / 192) * s + 1.0 / 12) * s + 1.0 / 16);
    double a3 = (s / 16 + 1.0 / 8) * s + 1.0 / 8;
    double a2 = -(s / 8 + 1.0 / 4);
    return t * u * (0.5 + u * (a2 + u * (a3 + u * a4)));
}

}  // namespace

int16_t inv_polyconic(double x, double y, double& lat, double& lon, const projection_constants& c)
{
    double A = y / c.R + c.lat[0];
    if (y == -c.R * c.lat[0] || A == 0) return store_ll(row_polyconic, 0, (x / c.R + c.lon[0]) / k, lat, lon);
    double B = x * x / (c.R * c.R) + A * A;
    if (!(std::fabs(A) < polyconic_short_limit)) return polyconic_standard(x, A, B, lat, lon, c);
    double xr = x / c.R, u = xr * xr;
    double phi = A, sp = 0, cp = 1;
    fast_sincos_symmetric(A, sp, cp);
    double t = sp / cp;
    if (u * (1 + t * t) < polyconic_series_limit && std::fabs(t) >= polyconic_equator_band) {
        // The start's sine and cosine from those of A and the offset's short
        // series (|d| < 0.03, the first omitted terms below 1e-19).
        double d = polyconic_offset(u, t), d2 = d * d;
        double sd = d - d * d2 * (1.0 / 6 - d2 * (1.0 / 120 - d2 * (1.0 / 5040)));
        double cd = 1 - d2 * (0.5 - d2 * (1.0 / 24 - d2 * (1.0 / 720 - d2 * (1.0 / 40320))));
        phi = A - d;
        double s0 = sp * cd - cp * sd, c0 = cp * cd + sp * sd;
        sp = s0;
        cp = c0;
    }
    for (int step = 0;; ++step) {
        if (step == polyconic_max_steps) return polyconic_standard(x, A, B, lat, lon, c);
        // Newton's step f / f' with f = A (phi T + 1) - phi - (phi^2 + B) T / 2
        // and f' = (phi - A) / T - 1, T = tan phi = sp / cp: both multiplied
        // by cp and the quotient taken once.
        if (step > 0) fast_sincos_symmetric(phi, sp, cp);
        double f = A * (phi * sp + cp) - phi * cp - 0.5 * (phi * phi + B) * sp;
        double h = f * sp / (cp * ((phi - A) * cp - sp));
        phi -= h;
        if (!(std::fabs(phi) < polyconic_short_limit) || sp == 0) return polyconic_standard(x, A, B, lat, lon, c);
        if (h * h <= 3.046e-18) {
            // The sine and cosine of the last step's end from those of its
            // start: the step is below 1.8e-9, its cube far below rounding.
            double h2 = 0.5 * h * h;
            double s1 = sp - cp * h - sp * h2, c1 = cp + sp * h - cp * h2;
            sp = s1;
            cp = c1;
            break;
        }
    }
    double a = sp / cp * xr;
    if (phi == 0 || !unit_arg(a)) return polyconic_standard(x, A, B, lat, lon, c);
    double latv = phi * per_k, lonv = (std::asin(a) / sp + c.lon[0]) * per_k;
    if (near_pole_or_date_line(latv, lonv) || cancels(lonv, c.lon[0] * per_k))
        return polyconic_standard(x, A, B, lat, lon, c);
    return store_ll(row_polyconic, latv, lonv, lat, lon);
}

}  // namespace georef::forms
