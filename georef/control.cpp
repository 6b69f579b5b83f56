#include "georef/control.h"

#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "georef/console_io.h"
#include "pc/text_scan.h"
#include "pc/vpc.h"

namespace georef {

// Both are set from a number attached to the '*' that ends the control points, as in "*300". Mode
// 1 makes write_scale print pixel units, 0 tablet counts.
double pixels_per_inch = 0;
int16_t image_mode = 0;

// read_control_points sets the resolution and mode but does not clear them, so without this a file
// whose '*' carries no number would keep the values of the file before it.
void reset_state()
{
    pixels_per_inch = 0;
    image_mode = 0;
    Constant = projection_constants{};
}

namespace {

constexpr size_t max_token = 99;

enum class token_status { ok, end, too_long };

// Next white-space-separated token of at most 99 characters; a Ctrl-Z ends
// the file. A longer token is read whole and reported as too long.
token_status read_token(std::FILE* f, std::string& tok)
{
    text_scanner in(f);
    if (!in.word(tok, max_token)) return token_status::end;
    return in.too_long ? token_status::too_long : token_status::ok;
}

// The number at the start of a token, as a decimal read takes it ("45N"
// gives 45); false when none is there or it is not finite.
bool leading_number(const std::string& tok, double& v)
{
    const char* s = tok.c_str();
    char* end = nullptr;
    // strtod stops at the first character that does not fit, so "12.5/" gives 12.5. convert_lines
    // depends on this: closing slashes may sit directly on a coordinate.
    double d = std::strtod(s, &end);
    if (end == s || !std::isfinite(d)) return false;
    v = d;
    return true;
}

// A whole token that is an integer.
bool whole_integer(const std::string& tok, long& v)
{
    if (tok.empty()) return false;
    // strtol reports overflow through errno and leaves it alone on success, so an old ERANGE would
    // refuse a good token.
    errno = 0;
    char* end = nullptr;
    long d = std::strtol(tok.c_str(), &end, 10);
    // Where long is wider than int, 3000000000 passes strtol; the INT limits refuse it because the
    // caller prints the number through a cast to int.
    if (end != tok.c_str() + tok.size() || errno == ERANGE || d < INT_MIN || d > INT_MAX) return false;
    v = d;
    return true;
}

// One slash closes a record as well as "//" or a longer run does; an empty token does not.
bool all_slashes(const std::string& tok)
{
    if (tok.empty()) return false;
    for (char ch : tok)
        if (ch != '/') return false;
    return true;
}

// Takes finished text, not a format: callers build it with snprintf first, and "%s" keeps a
// percent sign from a quoted token from being read as a conversion. With a null report only the
// console gets it.
void both_printf(std::FILE* report, const char* text)
{
    vpc::con_puts(text);
    report_printf(report, "%s", text);
}

// In the order of the columns in the file, since read_control_points indexes this with the number
// of the field it is reading.
const char* field_names[4] = {"latitude", "longitude", "X", "Y"};

// Whether the n positions lie on one line (or on one spot): the smaller
// spread across their main direction is nil against the spread along it.
bool collinear(const double* u, const double* v, int n)
{
    double mu = 0, mv = 0;
    for (int i = 0; i < n; ++i) {
        mu += u[i] / n;
        mv += v[i] / n;
    }
    // Sums are taken about the mean so that a large common offset of the coordinates does not
    // swamp the spread.
    double suu = 0, svv = 0, suv = 0;
    for (int i = 0; i < n; ++i) {
        suu += (u[i] - mu) * (u[i] - mu);
        svv += (v[i] - mv) * (v[i] - mv);
        suv += (u[i] - mu) * (v[i] - mv);
    }
    double trace = suu + svv;
    double det = suu * svv - suv * suv;
    // For a narrow cloud det / trace^2 is close to the ratio of the two squared spreads, so 1e-10
    // stands for a width of 1e-5 of the length, such as 0.01 across 1000. Being a ratio, it does
    // not depend on units. The negated comparisons make a single spot (trace 0) and NaN count as
    // collinear too.
    return !(trace > 0) || !(det > 1e-10 * trace * trace);
}

}  // namespace

// Cuts at the first dot after the last separator: "maps.old/a.b.xyc" gives "maps.old/a", and a
// name without a dot is kept whole.
bool make_base_name(const std::string& name, std::string& base)
{
    if (name.size() > max_name_length) {
        vpc::con_printf("The file name '%.40s...' is longer than %d characters.\n", name.c_str(), int(max_name_length));
        return false;
    }
    size_t sep = name.find_last_of("/\\:");
    size_t start = sep == std::string::npos ? 0 : sep + 1;
    size_t dot = name.find('.', start);
    base = name.substr(0, dot);
    // base still includes the directory part, so a length equal to start means that nothing stood
    // before the dot, as in "maps/.xyc".
    if (base.size() == start) {
        vpc::con_printf("'%s' names no file.\n", name.c_str());
        return false;
    }
    return true;
}

// The result lies in [-180, 180] with both ends kept: 190 gives -170, -359.8 gives 0.2, 540 gives
// 180. Non-finite input is returned as it came.
double fold_longitude(double d)
{
    if (!std::isfinite(d)) return d;
    d = std::fmod(d, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

int read_control_points(std::FILE* xyc, control_table& pts, int max, std::FILE* report)
{
    pts.n = 0;
    std::string tok;
    char msg[200];
    for (;;) {
        token_status st = read_token(xyc, tok);
        if (st == token_status::end) break;
        // The resolution has to touch the star. In "* 300" the 300 stays in the stream and
        // convert_lines reads it as the first record number. A missing, zero or negative value
        // leaves the mode as it was.
        if (!tok.empty() && tok[0] == '*') {
            double ppi = 0;
            if (tok.size() > 1 && leading_number(tok.substr(1), ppi) && ppi > 0) {
                pixels_per_inch = ppi;
                image_mode = 1;
            }
            break;
        }
        // Tested after the end of file and the '*', so exactly max points are accepted and only a
        // further token is refused.
        if (pts.n >= max) {
            vpc::con_printf("There are more than %d control points.\n\n", max);
            return too_many_points;
        }
        double v[4] = {};
        int point = pts.n + 1;
        for (int field = 0; field < 4; ++field) {
            // Field 0 is the token already read for the '*' test; reading again here would lose
            // the latitude.
            if (field > 0) st = read_token(xyc, tok);
            if (st == token_status::end) {
                std::snprintf(msg, sizeof msg, "Control point %d: the file ends before its %s.\n", point,
                              field_names[field]);
                both_printf(report, msg);
                return bad_control_points;
            }
            if (st == token_status::too_long || !leading_number(tok, v[field])) {
                std::snprintf(msg, sizeof msg, "Control point %d: its %s '%.40s' is not a number.\n", point,
                              field_names[field], tok.c_str());
                both_printf(report, msg);
                return bad_control_points;
            }
        }
        pts.lat[pts.n] = v[0];
        pts.lon[pts.n] = v[1];
        pts.X[pts.n] = v[2];
        pts.Y[pts.n] = v[3];
        vpc::con_printf("%9.5lf %10.5lf %5.0lf %5.0lf\n", v[0], v[1], v[2], v[3]);
        // Counted only when all four fields are stored, so a broken point is not part of n.
        ++pts.n;
    }
    vpc::con_printf("There are %d control points.\n\n", pts.n);
    return 0;
}

// A record is an integer, then X Y pairs, closed by slashes that stand alone or touch the last Y:
// "7 10 20 30 40//" holds two points. Every record begun is also closed with "//" in the output,
// even when its input breaks off. Only a coordinate that is not a number sets stopped and ends the
// whole run.
conversion_counts convert_lines(std::FILE* xyc, std::FILE* raw, const fit_parameters& fp,
                                const projection_constants& cc)
{
    conversion_counts cnt;
    rotation r = set_rotation(fp.theta);
    std::string tok;
    for (;;) {
        token_status st = read_token(xyc, tok);
        long attr = 0;
        if (st == token_status::end) break;
        // A bad record number ends the reading as the end of the file does: stopped stays false,
        // so fit_control does not count it as a failed conversion.
        if (st == token_status::too_long || !whole_integer(tok, attr)) {
            vpc::con_printf("The line records end at '%.40s', which is no record number.\n", tok.c_str());
            break;
        }
        ++cnt.records;
        std::fprintf(raw, "%4d", int(attr));
        int counter = 0;
        int point = 0;
        for (;;) {
            ++point;
            st = read_token(xyc, tok);
            if (st == token_status::end) {
                vpc::con_printf("The file ends inside line record %d; the record is closed there.\n", cnt.records);
                break;
            }
            // A "//" where a point should begin closes the record.
            if (st == token_status::ok && all_slashes(tok)) break;
            double X = 0, Y = 0;
            if (st == token_status::too_long || !leading_number(tok, X)) {
                vpc::con_printf("Line record %d, point %d: '%.40s' is not a number; the conversion stops.\n",
                                cnt.records, point, tok.c_str());
                cnt.stopped = true;
                break;
            }
            // leading_number accepts "120//" as 120, so the slash must be looked for here;
            // otherwise the next record's number would be read as this point's Y.
            if (tok.back() == '/') {
                vpc::con_printf("Line record %d, point %d has no Y; the record is closed there.\n", cnt.records, point);
                break;
            }
            st = read_token(xyc, tok);
            if (st == token_status::end) {
                vpc::con_printf("The file ends inside line record %d; the record is closed there.\n", cnt.records);
                break;
            }
            if (st == token_status::ok && all_slashes(tok)) {
                vpc::con_printf("Line record %d, point %d has no Y; the record is closed there.\n", cnt.records, point);
                break;
            }
            if (st == token_status::too_long || !leading_number(tok, Y)) {
                vpc::con_printf("Line record %d, point %d: '%.40s' is not a number; the conversion stops.\n",
                                cnt.records, point, tok.c_str());
                cnt.stopped = true;
                break;
            }
            double x = img2map_x(X, Y, fp.X0, fp.Y0, r.s, r.c, fp.xcor);
            double y = img2map_y(X, Y, fp.X0, fp.Y0, r.s, r.c, fp.xcor);
            double lat = 0, lon = 0;
            if (xy2ll(x, y, lat, lon, cc) >= 0 && std::isfinite(lat) && std::isfinite(lon)) {
                // Three points to a line: the newline comes before points 1, 4, 7 and so on.
                // counter rises only for points written, so skipped ones leave no gap in the
                // layout.
                std::fputs(counter % 3 == 0 ? "\n" : "  ", raw);
                std::fprintf(raw, "%8.4lf %9.4lf", lat, lon);
                ++counter;
                ++cnt.points;
            } else {
                ++cnt.skipped;
            }
            // Stands outside the branch above so that a last point that was skipped still closes
            // its record.
            if (tok.back() == '/') break;
        }
        std::fputs("//\n", raw);
        if (cnt.stopped) break;
    }
    return cnt;
}

namespace {

// Writes to one destination per call; out_report is not touched when console is set, so null may
// be passed there. The tails carry the newlines, and the columns have to match the row formats in
// fit_control.
void table_heading(bool metres, std::FILE* out_report, bool console)
{
    const char* lines[4] = {
        "         input*                output**      ",
        "-- ------------------   -------------------  ",
        "      Lat      Lon         Lat       Lon     ",
        "-- -------- ---------   --------- ---------  ",
    };
    const char* tails[4] = {
        metres ? "           errors (m) \n" : "           errors (km)\n",
        " --------------------------\n",
        "    X        Y       Total\n",
        " -------  -------   -------\n",
    };
    for (int i = 0; i < 4; ++i) {
        if (console) {
            vpc::con_puts(lines[i]);
            vpc::con_puts(tails[i]);
        } else {
            report_printf(out_report, "%s%s", lines[i], tails[i]);
        }
    }
}

const char* separator_head = "\n---------------------------------------------";
const char* separator_tail = "---------------------------\n";

// metres is set when the earth error is at most 1 km. fit_control passes it to table_heading and
// scales the rows by it, so that heading and figures share a unit.
struct scale_lines {
    bool metres = false, feet = false;
};

// The scale, error and earth-error lines, the same on the console and in
// the report.
template <class Out>
scale_lines write_scale(Out out, double R, double e)
{
    // R is the earth's radius in pixels or tablet counts, so 6367.65 / R is kilometres per pixel
    // or count. With R = 6367.65 a pixel covers 1 km, and at 300 pixels per inch a millimetre
    // covers 300 / 25.4 = 11.811 km. The tablet figures have 40 counts to the millimetre built in,
    // matching the 0.025 below. All these constants come from one radius and must change together.
    if (image_mode) {
        double q = pixels_per_inch / R;
        out("\nscale = %8.5lf km/pixel   or %10.4lf km/mm   or %0.0lf:1\n", 6367.65 / R, q * 250.6948818897638,
            q * 250694881.88876095);
        out("image scale = %0.3lf Pixels/Inch\n", pixels_per_inch);
        out("image root mean error = %10.3lf mm\n", 25.4 / pixels_per_inch * e);
        out("image root mean error = %10.3lf pixels\n", e);
    } else {
        out("\nscale = %8.5lf km/count   or %10.4lf km/mm   or %0.0lf:1\n", 6367.65 / R, 254706.0 / R,
            254706000000.0 / R);
        out("tablet root mean error = %10.3lf mm\n", 0.025 * e);
    }
    scale_lines sl;
    out("%s", "earth root mean error = ");
    double km = 6367.65 / R * e;
    if (km > 1.0) {
        out("%10.3lf km = ", km);
    } else {
        out("%10.3lf m = ", 6367650.0 / R * e);
        sl.metres = true;
    }
    // Miles are judged apart from kilometres: an error of 1.2 km is 0.746 mi and prints as 1.200
    // km = 3937 ft.
    double mi = 3956.6742707388 / R * e;
    if (mi > 1.0) {
        out("%10.3lf mi\n", mi);
    } else {
        out("%10.3lf ft\n", 20891240.14950086 / R * e);
        sl.feet = true;
    }
    return sl;
}

// The first two lines are the footnotes to the * and ** in the table heading, so this has to
// follow the table.
void closing_block(std::FILE* report)
{
    static const char* const lines[] = {
        " *  control point latitude and longitude coordinates\n",
        "**  computed from the corresponding x and y coordinates\n\n",
        "X and Y values from the '.xyc' file are corrected before\n",
        "converting to lat/lon for rotation (theta), directional\n",
        "stretching (xcor), translation (X0 and Y0), scale and\n",
        "for the fact that Y is down int the '.xyc' file.\n\n",
        "   X = x*cos(theta)/xcor-y*sin(theta)/xcor-X0\n",
        "   Y =-x*sin(theta)-y*cos(theta)-Y0\n\n",
        "   where:\n",
        "      X = column of image or distance right on tablet\n",
        "      Y = row of image or distance left on tablet\n",
        "     X0 = right offset to projected map origin\n",
        "     Y0 = down offset to projected map origin\n",
        "      x = meters left on projected map\n",
        "      y = meters up on projected map\n\n",
        "   functions used to translate systems:\n\n",
        "int xy2ll(double x,double y,double *lat,double *lon,struct control cc)\n",
        "int ll2xy(double lat,double lon,double *x,double *y,struct control cc)\n",
    };
    report_printf(report, "%s%s", separator_head, separator_tail);
    for (const char* l : lines) report_printf(report, "%s", l);
}

}  // namespace

int fit_control(projection_constants* cc, control_table& pts, predicted_table& pred, int max, std::FILE* xyc,
                const std::string& base, std::FILE* report)
{
    int rc = read_control_points(xyc, pts, max, report);
    if (rc < 0) return rc;
    char msg[240];
    if (pts.n == 0) {
        both_printf(report, "There are no control points to fit.\n");
        return bad_control_points;
    }
    // Points that the projection refuses are left out of the fit.
    control_table usable;
    for (int i = 0; i < pts.n; ++i) {
        double x = 0, y = 0;
        int16_t res = ll2xy(pts.lat[i], pts.lon[i], x, y, *cc);
        if (res < 0) {
            std::snprintf(msg, sizeof msg,
                          "Control point %d (%.5lf, %.5lf) cannot be projected (code %d): it is left out of the fit.\n",
                          i + 1, pts.lat[i], pts.lon[i], int(res));
            both_printf(report, msg);
            continue;
        }
        int u = usable.n++;
        usable.lat[u] = pts.lat[i];
        usable.lon[u] = pts.lon[i];
        usable.X[u] = pts.X[i];
        usable.Y[u] = pts.Y[i];
    }
    if (usable.n == 0) {
        both_printf(report, "No control point can be projected: there is nothing to fit.\n");
        return bad_control_points;
    }
    if (usable.n < 3) {
        std::snprintf(msg, sizeof msg,
                      "%d control point(s) cannot fix the five unknowns (scale, rotation, x stretch, X0, Y0): "
                      "at least 3 are needed, and the results below are not determined.\n",
                      int(usable.n));
        both_printf(report, msg);
    } else {
        // Points on one line, on the image or on the map, leave the stretch
        // free: the searches drift towards an endless stretch.
        projection_constants unit = *cc;
        unit.R = 1.0;
        double mx[max_control_points], my[max_control_points];
        for (int i = 0; i < usable.n; ++i) ll2xy(usable.lat[i], usable.lon[i], mx[i], my[i], unit);
        if (collinear(usable.X, usable.Y, usable.n) || collinear(mx, my, usable.n))
            both_printf(report,
                        "The control points lie on one line: they cannot fix the rotation and x stretch, "
                        "and the results below are not determined.\n");
    }

    fit_parameters fp = fit_transform(usable, pred, *cc, true);
    double R = cc->R, e = fp.error;

    vpc::con_printf("\n\nx correction = %8.6lf\n", fp.xcor);
    vpc::con_printf("rotation = %12.5lf deg.\n", fp.theta * 57.29577954572424);
    scale_lines sl = write_scale([](const char* fmt, auto... a) { vpc::con_printf(fmt, a...); }, R, e);
    vpc::con_puts("HIT ANY KEY TO GET lat/lon comparisons\n\n");
    vpc::getch();
    table_heading(sl.metres, nullptr, true);

    if (report) {
        std::fprintf(report, "\nx correction = %8.6lf       (xcor)\n", fp.xcor);
        std::fprintf(report, "    rotation = %8.6lf deg.  (theta)\n", fp.theta * 57.29577954572424);
        write_scale([report](const char* fmt, auto... a) { std::fprintf(report, fmt, a...); }, R, e);
        std::fprintf(report, "X0 = %10.3lf  Y0 = %10.3lf\n", fp.X0, fp.Y0);
        std::fprintf(report, "%s%s", separator_head, separator_tail);
        table_heading(sl.metres, report, false);
    }

    rotation r = set_rotation(fp.theta);
    for (int i = 0; i < pts.n; ++i) {
        double x = img2map_x(pts.X[i], pts.Y[i], fp.X0, fp.Y0, r.s, r.c, fp.xcor);
        double y = img2map_y(pts.X[i], pts.Y[i], fp.X0, fp.Y0, r.s, r.c, fp.xcor);
        double lat2 = 0, lon2 = 0;
        if (xy2ll(x, y, lat2, lon2, *cc) < 0) continue;
        double dx = fold_longitude(lon2 - pts.lon[i]) * std::cos(pts.lat[i] * 0.01745329251) * 111.13645975641666;
        double dy = (lat2 - pts.lat[i]) * 111.13645975641666;
        double total = std::sqrt(dy * dy + dx * dx);
        const char* fmt = "%2d %8.4lf %9.4lf -> %8.4lf %9.4lf: %8.3lf %8.3lf  %8.3lf\n";
        if (sl.metres) {
            dx *= 1000.0;
            dy *= 1000.0;
            total *= 1000.0;
            fmt = "%2d %8.4lf %9.4lf -> %8.4lf %9.4lf: %8.2lf %8.2lf  %8.2lf\n";
        }
        report_printf(report, fmt, i + 1, pts.lat[i], pts.lon[i], lat2, lon2, dx, dy, total);
        vpc::con_printf(fmt, i + 1, pts.lat[i], pts.lon[i], lat2, lon2, dx, dy, total);
    }
    closing_block(report);

    std::string raw_name = base + ".raw";
    vpc::con_printf("\nDo you want to create '%s'?  (y or n)\n", raw_name.c_str());
    if (vpc::getch() != 'y') return -1;
    // The line text takes the place of an earlier one only once written whole.
    vpc::dos_replace raw(raw_name, "w");
    if (!raw) {
        vpc::con_printf("Could not open '%s' to write.\n\n", raw_name.c_str());
        return conversion_failed;
    }
    conversion_counts cnt = convert_lines(xyc, raw.get(), fp, *cc);
    const bool write_failed = !raw.commit();
    if (write_failed) {
        vpc::con_printf("Could not write '%s'.\n%s\n", raw_name.c_str(), what_is_kept(raw_name).c_str());
    }
    if (cnt.skipped > 0)
        vpc::con_printf("%d point(s) could not be converted to latitude/longitude and are left out of '%s'.\n",
                        cnt.skipped, raw_name.c_str());
    return cnt.stopped || write_failed ? conversion_failed : 0;
}

std::string what_is_kept(const std::string& name)
{
    vpc::dos_stamp old;
    return vpc::dos_stamp_of(name, old) ? "The old '" + name + "' is kept as it was." : "No '" + name + "' is written.";
}

// Writes to the console alone, so a message also wanted in the report must be written there before
// the call.
void fatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vpc::con_vprintf(format, args);
    va_end(args);
    vpc::pc_exit(vpc::exit_failed);
}

}  // namespace georef
