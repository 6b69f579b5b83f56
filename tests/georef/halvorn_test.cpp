// halvorn end to end: the program runs on small digitizing files written here,
// with its answers on standard input, and its report, line text and console
// output are compared with what they must hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "georef/fit.h"
#include "georef/projection.h"
#include "tests/support/format.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

using namespace georef;
namespace fs = std::filesystem;

namespace {

// The status of a run that could not do its job.
constexpr int run_failed = 1;

constexpr double k = deg_to_rad;

using test_support::read_file;
using test_support::write_file;

using test_support::format;

struct run_result {
    int status = -1;
    std::string out;
    int signal = 0;
};

// A fresh working directory per test, kept when the test fails.
class halvorn_run : public ::testing::Test {
protected:
    std::unique_ptr<test_support::scratch_dir> scratch;
    fs::path dir;
    void SetUp() override
    {
        scratch = std::make_unique<test_support::scratch_dir>("halvorn");
        dir = scratch->path;
    }
    void TearDown() override { scratch->keep = HasFailure(); }
    // Runs halvorn in dir with the arguments (split at blanks) and the answers
    // on standard input, bounded by a timeout; no file it writes may pass
    // file_limit bytes (-1: no limit), and with die_at_limit the write that
    // would kills it.
    run_result run(const std::string& args, const std::string& answers, long long file_limit = -1,
                   bool die_at_limit = false)
    {
        std::vector<std::string> argv;
        std::istringstream words(args);
        for (std::string w; words >> w;) argv.push_back(w);
        test_support::run_options o = test_support::terminal_options(dir, answers);
        o.timeout_ms = 60000;
        o.file_size_limit = file_limit;
        o.die_at_limit = die_at_limit;
        const test_support::run_result rr = test_support::run_program(HALVORN_PATH, argv, o);
        return {rr.status, rr.output, rr.signal};
    }
};

// Splits at LF and leaves any CR in the line. Empty lines in the middle are kept, so "a\n\nb"
// gives three entries, but "a\n" and "a" both give one: a missing last line end goes unnoticed by
// the comparison built on this.
std::vector<std::string> split_lines(const std::string& s)
{
    std::vector<std::string> lines;
    std::string cur;
    for (char ch : s) {
        if (ch == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(ch);
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

// A line with each number (and the blanks before it) replaced by " #", and
// the numbers themselves.
std::string number_shape(const std::string& line, std::vector<double>& numbers)
{
    std::string shape;
    size_t i = 0;
    // The bounds check lets the scanner look one character ahead at the end of the line. The cast
    // is needed because isdigit is undefined for negative char values.
    auto digit = [&](size_t j) { return j < line.size() && std::isdigit(static_cast<unsigned char>(line[j])); };
    while (i < line.size()) {
        // A sign belongs to a number only when a digit follows directly, so the "->" of a table
        // row and the dashes of its rules stay text. Digits inside names count as numbers too:
        // "X0" yields 0, which does no harm since both texts are treated alike.
        bool sign = (line[i] == '-' || line[i] == '+') && digit(i + 1);
        if (!sign && !digit(i)) {
            shape.push_back(line[i++]);
            continue;
        }
        size_t start = i;
        if (sign) ++i;
        while (digit(i)) ++i;
        // A point is taken only with a digit after it, and exponents are not recognised.
        // "40000000:1" therefore gives 40000000 and 1 with the colon left between them.
        if (i < line.size() && line[i] == '.' && digit(i + 1)) {
            ++i;
            while (digit(i)) ++i;
        }
        numbers.push_back(std::stod(line.substr(start, i - start)));
        while (!shape.empty() && shape.back() == ' ') shape.pop_back();
        // The blanks before the number were dropped above, so "X0 =   1234.500" and "X0 = 1234.5"
        // both become "X # = #". Column padding and even a missing blank, as in "map =10.000", are
        // thus not compared here; exact widths need a comparison of the raw text.
        shape += " #";
    }
    return shape;
}

// Compares a text with the expected one line by line: the text between the
// numbers must match exactly, each number within the tolerance.
void expect_text_close(const std::string& actual, const std::string& expected, double tol)
{
    auto a = split_lines(actual), e = split_lines(expected);
    // The line counts must agree before lines are paired by index. ASSERT leaves just this
    // function, which is why it returns void; the calling test carries on with its next check.
    ASSERT_EQ(a.size(), e.size()) << "actual:\n" << actual << "\nexpected:\n" << expected;
    for (size_t i = 0; i < a.size(); ++i) {
        // Identical lines skip the number scan, so fixed text is settled here and the tolerance
        // matters just for lines that differ.
        if (a[i] == e[i]) continue;
        std::vector<double> na, ne;
        EXPECT_EQ(number_shape(a[i], na), number_shape(e[i], ne)) << "line " << i + 1;
        // Guards the loop below, which uses one index for both number lists.
        ASSERT_EQ(na.size(), ne.size()) << "line " << i + 1 << ": " << a[i] << " | " << e[i];
        // The relative part is there for the large map ratios. For 10188240:1 the allowance is
        // 0.05 + 10.19, about 10.24, while a value near zero gets little more than tol. A residual
        // printed as -0.00 also passes, since its sign is read as part of the number.
        for (size_t j = 0; j < na.size(); ++j)
            EXPECT_NEAR(na[j], ne[j], tol + 1e-6 * std::fabs(ne[j]))
                << "line " << i + 1 << ": " << a[i] << " | " << e[i];
    }
}

// ---------------------------------------------------------------- fixtures

struct param_line {
    // Copied into the expected report as it stands, trailing blank or none: the Mercator label
    // ends at "=", so its report line reads "map =10.000". One entry stands for one typed answer
    // line holding one or two values.
    const char* label;
    std::vector<double> values;
};

// One projection with its dialogue. The order of params is the order of the questions, and
// case_record picks the values by their position in that order, so the two must be changed
// together.
struct projection_case {
    char key;
    const char* name;
    std::vector<param_line> params;
    double lat, lon, span;  // where the control points lie
};

// Position matters. Several tests take entry 0 as Mercator and entry 7 as orthographic, and the
// test over all projections derives its transform from the index. With 16 entries the rotations
// run from -170 to 175 degrees; a 17th would ask for 198, outside the half-turn range.
const projection_case projection_cases[] = {
    {'m', "Mercator", {{"longitude of central meridian of map =", {10}}}, 20, 15, 3},
    {'u',
     "Transverse Mercator",
     {{"central latitude of map = ", {30}}, {"longitude (degrees) of central meridian of map = ", {-75}}},
     35,
     -72,
     3},
    {'o',
     "Oblique Mercator",
     {{"latitude and longitude of first point = ", {40, -100}},
      {"Give latitude and longitude of second point = ", {50, -80}}},
     45,
     -90,
     3},
    {'p', "Modified Plate Carree", {{"latitude and longitude of origin = ", {45, 5}}}, 45, 5, 3},
    {'a',
     "Albers Equal-Area Conic",
     {{"latitude and longitude of origin = ", {23, -96}}, {"latitude of 2 standard parallels = ", {29.5, 45.5}}},
     35,
     -96,
     3},
    {'l',
     "Lambert Conformal Conic",
     {{"latitude and longitude of origin = ", {-23, 140}}, {"latitude of 2 standard parallels = ", {-33, -45}}},
     -35,
     140,
     3},
    {'b',
     "Bonne",
     {{"latitude of standard parallel = ", {-40}}, {"longitude of central meridian = ", {10}}},
     -35,
     12,
     3},
    {'t',
     "Orthographic",
     {{"latitude of standard parallel = ", {40}}, {"longitude of central meridian = ", {-100}}},
     40,
     -100,
     3},
    {'s',
     "Stereographic",
     {{"latitude of standard parallel = ", {-60}},
      {"longitude of central meridian = ", {30}},
      {"scale factor = ", {0.994}}},
     -60,
     30,
     3},
    {'g',
     "Gnomonic",
     {{"latitude of standard parallel = ", {40}}, {"longitude of central meridian = ", {-100}}},
     40,
     -100,
     3},
    {'V',
     "Vertical Perspective",
     {{"latitude of standard parallel = ", {40}},
      {"longitude of central meridian = ", {-100}},
      {"altitude of view in kilometers = ", {35786}}},
     40,
     -100,
     3},
    {'P',
     "Tilted Perspective",
     {{"latitude of standard parallel = ", {40}},
      {"longitude of central meridian = ", {-100}},
      {"altitude of view in kilometers = ", {2000}},
      {"viewing azimuth (N=0) = ", {210}},
      {"viewing angle up from straight down = ", {30}}},
     40,
     -100,
     1},
    {'L',
     "Lambert Azimuthal Equal-Area",
     {{"latitude of standard parallel = ", {90}}, {"longitude of central meridian = ", {0}}},
     60,
     20,
     3},
    {'z',
     "Azimuthal Equidistant",
     {{"latitude of standard parallel = ", {-90}}, {"longitude of central meridian = ", {45}}},
     -50,
     45,
     3},
    {'S', "Sinusoidal", {{"longitude of central meridian = ", {-20}}}, 10, -20, 3},
    {'y', "Polyconic", {{"longitude of central meridian = ", {-96}}, {"latitude of origin = ", {30}}}, 30, -96, 3},
};

// The record that the dialogue makes from the case's answers.
projection_constants case_record(const projection_case& pc)
{
    projection_constants c;
    c.proj = pc.key;
    c.R = earth_radius_km;
    // All answers in one flat list: the two points of the oblique case become v[0] to v[3] as 40,
    // -100, 50, -80.
    std::vector<double> v;
    for (const auto& l : pc.params)
        for (double x : l.values) v.push_back(x);
    switch (pc.key) {
    case 'm': c.lon[0] = v[0]; break;
    case 'u':
        c.lat[0] = v[0];
        c.lon[0] = v[1];
        break;
    case 'o':
        c.lat[1] = v[0];
        c.lon[1] = v[1];
        c.lat[2] = v[2];
        c.lon[2] = v[3];
        break;
    case 'p':
        c.lat[0] = v[0];
        c.lon[0] = v[1];
        break;
    case 'a':
    case 'l':
        c.lat[0] = v[0];
        c.lon[0] = v[1];
        c.lat[1] = v[2];
        c.lat[2] = v[3];
        break;
    case 'S': c.lon[0] = v[0]; break;
    // The polyconic dialogue asks for the longitude first, the reverse of the other two-value
    // cases, hence the swapped indexes.
    case 'y':
        c.lon[0] = v[0];
        c.lat[0] = v[1];
        break;
    default:
        // Shared by the projections whose dialogue opens with a standard parallel and then a
        // central meridian, Bonne among them. The parallel goes into lat[1], not lat[0]. Further
        // values are read below only for the keys that ask for them, as v has just two entries for
        // the rest.
        c.lat[1] = v[0];
        c.lon[0] = v[1];
        if (pc.key == 's') c.k0 = v[2];
        if (pc.key == 'V' || pc.key == 'P') c.h = v[2];
        if (pc.key == 'P') {
            c.gamma = v[3];
            c.omega = v[4];
        }
    }
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return a record.
    EXPECT_GE(derive_constants(c).index, 0);
    return c;
}

// The text typed for the set-up: the key on a line of its own, then one line per question, as in
// "o\n40 -100\n50 -80\n". The callers append the answers to the two prompts that come after the
// fit.
std::string case_answers(const projection_case& pc)
{
    std::string s(1, pc.key);
    s += "\n";
    for (const auto& l : pc.params) {
        for (size_t i = 0; i < l.values.size(); ++i) s += format(i ? " %g" : "%g", l.values[i]);
        s += "\n";
    }
    return s;
}

// R is the earth's radius in image units, so it carries the scale: 6367.65 means 1 km a unit and
// 25000 means 6367.65 / 25000 = 0.254706 km a unit. The rotation is in degrees here and turned
// into radians where it is used.
struct transform {
    double R, theta_deg, xcor, X0, Y0;
};

struct geo {
    double lat, lon;
};

// Image position of a point under the transform.
void to_image(const projection_constants& cc0, const transform& t, geo g, double& X, double& Y)
{
    projection_constants cc = cc0;
    // The record holds the radius in kilometres; replacing it in a copy makes the projection give
    // image units and leaves the caller's record as it was.
    cc.R = t.R;
    double x = 0, y = 0;
    // The fixtures may use only points that the projection accepts. A point that has to be refused
    // must be written into the file text by hand, as refused_point_left_out_of_the_fit does.
    ASSERT_GE(ll2xy(g.lat, g.lon, x, y, cc), 0) << g.lat << " " << g.lon;
    rotation r = set_rotation(t.theta_deg * k);
    X = map2img_x(x, y, t.X0, r.s, r.c, t.xcor);
    // The stretch acts along X alone, so xcor is not passed here.
    Y = map2img_y(x, y, t.Y0, r.s, r.c);
}

// A digitizing file as the image program writes it: control points, the star
// line with the scan rate, line records.
std::string make_xyc(const projection_constants& cc, const transform& t, const std::vector<geo>& points, int ppi,
                     const std::vector<std::vector<geo>>& lines, int first_attr = 7)
{
    std::string s;
    for (geo g : points) {
        double X, Y;
        to_image(cc, t, g, X, Y);
        // %g keeps six significant digits, so coordinates with more would differ in the file from
        // those in the expected report. Positions are rounded to 0.0001 of a unit, which is why
        // the fitted values are compared with a tolerance.
        s += format("%g %g\r\n%9.4lf %9.4lf\r\n", g.lat, g.lon, X, Y);
    }
    // The star line closes the control points and is needed even without a scan rate: a bare "*"
    // selects the tablet form of the report, "*300" the image form.
    s += ppi > 0 ? format("*%d\r\n", ppi) : std::string("*\r\n");
    int attr = first_attr;
    for (const auto& line : lines) {
        // Records are numbered upwards from first_attr, and expected_raw counts in the same way,
        // so both need the same start value.
        s += format("%5d", attr++);
        for (size_t i = 0; i < line.size(); ++i) {
            double X, Y;
            to_image(cc, t, line[i], X, Y);
            // A new row starts at points 0, 3, 6 and so on, which also moves the first point off
            // the attribute's line. The explicit blanks keep the numbers apart when a value
            // outgrows its nine columns.
            s += format("%s%9.4lf %9.4lf", i % 3 == 0 ? "\r\n" : "  ", X, Y);
        }
        // Follows the last number without a blank, so the reader has to split "//" from the token
        // it is glued to.
        s += "//\r\n";
    }
    return s;
}

// The centre and four points around it, not all on one line: (20, 15) with span 3 gives (20, 15),
// (23, 12), (17, 18), (23, 18) and (18.5, 12). Their ten image coordinates are more than the five
// unknowns of the fit need.
std::vector<geo> grid_points(double lat, double lon, double span)
{
    return {{lat, lon},
            {lat + span, lon - span},
            {lat - span, lon + span},
            {lat + span, lon + span},
            {lat - span * 0.5, lon - span}};
}

// The fixed end of the report. Its words and spacing must stay exactly as the program prints them,
// since text between numbers is compared character for character.
const char* closing_lines =
    "\n------------------------------------------------------------------------\n"
    " *  control point latitude and longitude coordinates\n"
    "**  computed from the corresponding x and y coordinates\n\n"
    "X and Y values from the '.xyc' file are corrected before\n"
    "converting to lat/lon for rotation (theta), directional\n"
    "stretching (xcor), translation (X0 and Y0), scale and\n"
    "for the fact that Y is down int the '.xyc' file.\n\n"
    "   X = x*cos(theta)/xcor-y*sin(theta)/xcor-X0\n"
    "   Y =-x*sin(theta)-y*cos(theta)-Y0\n\n"
    "   where:\n"
    "      X = column of image or distance right on tablet\n"
    "      Y = row of image or distance left on tablet\n"
    "     X0 = right offset to projected map origin\n"
    "     Y0 = down offset to projected map origin\n"
    "      x = meters left on projected map\n"
    "      y = meters up on projected map\n\n"
    "   functions used to translate systems:\n\n"
    "int xy2ll(double x,double y,double *lat,double *lon,struct control cc)\n"
    "int ll2xy(double lat,double lon,double *x,double *y,struct control cc)\n";

// The report of an exact fit (residuals about 0, so errors in metres and feet).
std::string expected_report(const projection_case& pc, const transform& t, int ppi, const std::vector<geo>& points)
{
    std::string s = format("Projection = '%s' ('%c')\n", pc.name, pc.key);
    for (const auto& l : pc.params) {
        s += l.label;
        // Values answered on one line are printed on one line, so the choice follows the size of
        // the entry. It handles one or two values; an entry with three would lose its last.
        s += l.values.size() == 2 ? format("%0.3lf %0.3lf\n", l.values[0], l.values[1])
                                  : format("%0.3lf\n", l.values[0]);
    }
    s += format("\nx correction = %8.6lf       (xcor)\n", t.xcor);
    s += format("    rotation = %8.6lf deg.  (theta)\n", t.theta_deg);
    if (ppi > 0) {
        // An inch has 25.4 mm, and 6367.65 / 25.4 gives the factor 250.69. With 300 pixels an inch
        // and R = 26000 the line reads 0.24491 km/pixel, 2.8926 km/mm and 2892633:1; the ratio is
        // the km/mm value times a million.
        double q = ppi / t.R;
        s += format("\nscale = %8.5lf km/pixel   or %10.4lf km/mm   or %0.0lf:1\n", 6367.65 / t.R,
                    q * 250.6948818897638, q * 250694881.88876095);
        s += format("image scale = %0.3lf Pixels/Inch\n", double(ppi));
        s += "image root mean error =      0.000 mm\n";
        s += "image root mean error =      0.000 pixels\n";
    } else {
        // A tablet has 40 counts a millimetre, and 6367.65 * 40 = 254706. With R = 25000 this
        // gives 0.25471 km/count, 10.1882 km/mm and 10188240:1.
        s += format("\nscale = %8.5lf km/count   or %10.4lf km/mm   or %0.0lf:1\n", 6367.65 / t.R, 254706.0 / t.R,
                    254706000000.0 / t.R);
        s += "tablet root mean error =      0.000 mm\n";
    }
    s += "earth root mean error =      0.000 m =      0.000 ft\n";
    s += format("X0 = %10.3lf  Y0 = %10.3lf\n", t.X0, t.Y0);
    s += "\n------------------------------------------------------------------------\n";
    s += "         input*                output**                 errors (m) \n"
         "-- ------------------   -------------------   --------------------------\n"
         "      Lat      Lon         Lat       Lon         X        Y       Total\n"
         "-- -------- ---------   --------- ---------   -------  -------   -------\n";
    int i = 1;
    // An exact fit returns the input coordinates, so both halves of a row are the same and the
    // three errors are zero.
    for (geo g : points)
        s += format("%2d %8.4lf %9.4lf -> %8.4lf %9.4lf: %8.2lf %8.2lf  %8.2lf\n", i++, g.lat, g.lon, g.lat, g.lon, 0.0,
                    0.0, 0.0);
    s += closing_lines;
    return s;
}

std::string expected_raw(const std::vector<std::vector<geo>>& lines, int first_attr = 7)
{
    std::string s;
    int attr = first_attr;
    for (const auto& line : lines) {
        // The attribute takes four columns here against five in the digitizing file, and lines end
        // in LF alone. Callers compare this text exactly, widths included.
        s += format("%4d", attr++);
        for (size_t i = 0; i < line.size(); ++i)
            s += format("%s%8.4lf %9.4lf", i % 3 == 0 ? "\n" : "  ", line[i].lat, line[i].lon);
        s += "//\n";
    }
    return s;
}

}  // namespace

// Every projection: control points made from a known scale, rotation,
// stretch and offsets give those values back in the report, residuals of
// about zero, and digitized lines converted to their latitudes and longitudes.
TEST_F(halvorn_run, every_projection_report_and_line_text)
{
    int index = 0;
    for (const auto& pc : projection_cases) {
        SCOPED_TRACE(testing::Message() << "projection " << pc.key);
        // Each projection gets its own scale, rotation, stretch and offsets, so a value left at a
        // default or swapped with another shows up. The stretch cycles from 0.98 to 1.02 and is
        // exactly 1 at every fifth case.
        transform t{25000.0 + 1000 * index, -170.0 + 23 * index, 1.0 + 0.01 * (index % 5 - 2), 1234.5 - 100 * index,
                    -987.25 + 50 * index};
        // Alternates between tablet and image files so that both forms of the scale block are
        // covered.
        int ppi = index % 2 ? 300 : 0;
        ++index;
        projection_constants cc = case_record(pc);
        std::vector<geo> points = grid_points(pc.lat, pc.lon, pc.span);
        double h = pc.span / 2;
        // Four points make the first record wrap after three, and the second holds a single point.
        // They lie inside the control points, and no coordinate is 0, which could come back as
        // -0.0000 and break the exact comparison.
        std::vector<std::vector<geo>> lines = {
            {{pc.lat + h, pc.lon + 0.25},
             {pc.lat + 0.5, pc.lon - h},
             {pc.lat - 0.75, pc.lon + h},
             {pc.lat - h, pc.lon - 0.5}},
            {{pc.lat + 0.25, pc.lon + 0.75}},
        };
        write_file(dir / "survey.xyc", make_xyc(cc, t, points, ppi, lines));
        // Without this the text left by the previous projection could be read as the result of
        // this one.
        fs::remove(dir / "survey.raw");
        run_result r = run("survey.xyc", case_answers(pc) + "y\ny\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find(format("Constant.proj = %c\nGive parameters.\n\n", pc.key)), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("There are 5 control points.\n\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("HIT ANY KEY TO GET lat/lon comparisons\n\n"), std::string::npos);
        EXPECT_NE(r.out.find("\nDo you want to create 'survey.raw'?  (y or n)\n"), std::string::npos);
        expect_text_close(read_file(dir / "survey.txt"), expected_report(pc, t, ppi, points), 0.05);
        // An exact match is possible although the file is rounded: at R = 25000 a unit is about
        // 0.0023 degrees, so an error of 0.00005 units is near 0.0000001 degrees, far below the
        // four decimals printed.
        EXPECT_EQ(read_file(dir / "survey.raw"), expected_raw(lines));
    }
}

TEST_F(halvorn_run, console_results_and_decline)
{
    const projection_case& pc = projection_cases[0];
    // A radius equal to the earth's in kilometres, with no rotation, stretch or offset, makes the
    // scale 1 km a count and the console figures round.
    transform t{6367.65, 0, 1, 0, 0};
    projection_constants cc = case_record(pc);
    std::vector<geo> points = grid_points(20, 15, 3);
    // A line record is present, so the missing line text can be put down to the answer and not to
    // a lack of data.
    write_file(dir / "survey.xyc", make_xyc(cc, t, points, 0, {{{21, 14}, {22, 15}}}));
    run_result r = run("survey", "m\n10\nY\nY\n");  // upper-case Y declines
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists(dir / "survey.raw"));
    // 1 km a tablet count: 40 km a millimetre, 40000000:1.
    EXPECT_NE(r.out.find("\nscale =  1.00000 km/count   or    40.0000 km/mm   or 400000"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n\nx correction = 1.000000\nrotation =      0.00000 deg.\n"), std::string::npos);
    EXPECT_NE(r.out.find(" 20.00000   15.00000 "), std::string::npos);
    EXPECT_NE(r.out.find(" 1  20.0000   15.0000 ->  20.0000   15.0000:"), std::string::npos);
}

// The base name ends at the first dot after the last directory separator, and input and report
// names are both built from it. The steps share one directory, so their order matters.
TEST_F(halvorn_run, base_names)
{
    const projection_case& pc = projection_cases[0];
    projection_constants cc = case_record(pc);
    transform t{6367.65, 0, 1, 0, 0};
    std::string xyc = make_xyc(cc, t, grid_points(20, 15, 3), 0, {});
    // The directory name has a dot of its own: cutting at the first dot of the whole path would
    // lose the file name.
    fs::create_directories(dir / "data.d");
    write_file(dir / "data.d" / "survey.xyc", xyc);
    run_result r = run("./data.d/survey.xyc", "m\n10\nn\nn\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(dir / "data.d" / "survey.txt")) << r.out;

    write_file(dir / "survey.xyc", xyc);
    // Both ".old" and ".xyc" are dropped, so survey.xyc is read. No survey.txt exists at the top
    // level before this run, as the first one wrote its report beside its input in data.d.
    r = run("survey.old.xyc", "m\n10\nn\nn\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists(dir / "survey.txt"));
    EXPECT_NE(read_file(dir / "survey.txt").find("Projection = 'Mercator' ('m')\n"), std::string::npos);

    r = run(std::string(120, 'a'), "m\n10\nn\nn\n");
    EXPECT_EQ(r.status, run_failed);
    EXPECT_NE(r.out.find("longer than 99 characters"), std::string::npos) << r.out;

    // A report that cannot be created: the run goes on with the console alone.
    fs::remove(dir / "survey.txt");
    // A directory of that name makes opening the report fail, even for a user whom file
    // permissions would not stop.
    fs::create_directories(dir / "survey.txt");
    r = run("survey", "m\n10\nn\nn\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("x correction"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_directory(dir / "survey.txt"));

    r = run("missing", "m\n");
    EXPECT_EQ(r.status, run_failed);
    EXPECT_NE(r.out.find("Could not open file 'missing.xyc'.\n"), std::string::npos);
    EXPECT_EQ(read_file(dir / "missing.txt"), "");
}

// Without an argument the name is typed; the projection key follows on the
// next line.
TEST_F(halvorn_run, typed_base_name)
{
    projection_constants cc = case_record(projection_cases[0]);
    write_file(dir / "survey.xyc", make_xyc(cc, {6367.65, 0, 1, 0, 0}, grid_points(20, 15, 3), 0, {}));
    run_result r = run("", "survey.xyc\nm\n10\nn\nn\n");
    EXPECT_EQ(r.status, 0);
    // A reverse search limited to offset 0 is a test for "starts with": nothing may be printed
    // ahead of the prompt.
    EXPECT_EQ(r.out.rfind("Give input file name.  Type will be '.xyc'.\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("There are 5 control points."), std::string::npos) << r.out;
}

TEST_F(halvorn_run, unknown_key_and_end_of_input)
{
    projection_constants cc = case_record(projection_cases[0]);
    write_file(dir / "survey.xyc", make_xyc(cc, {6367.65, 0, 1, 0, 0}, grid_points(20, 15, 3), 0, {}));
    // Keys are case-sensitive: 'V' is Vertical Perspective while 'v' is no key. The run ends with
    // 255, a status distinct from run_failed.
    run_result r = run("survey", "v\n10\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(read_file(dir / "survey.txt"), "");

    r = run("survey", "");  // a key read at the end of input counts as no key
    EXPECT_EQ(r.status, 255);

    r = run("survey", "m\n");  // no parameter: the dialogue stops
    EXPECT_EQ(r.status, run_failed);
    EXPECT_NE(r.out.find("End of input"), std::string::npos) << r.out;
    // The run has to stop in the dialogue, before the points are read and counted.
    EXPECT_EQ(r.out.find("control points"), std::string::npos);

    // Nothing follows the accepted 10, yet the run must succeed: input that ends at the later
    // prompts is no failure, unlike input that ends at a parameter.
    r = run("survey", "m\nten\n10\n");  // a word that is no number is asked again
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("'ten' is not a number"), std::string::npos) << r.out;
    EXPECT_NE(read_file(dir / "survey.txt").find("longitude of central meridian of map =10.000\n"), std::string::npos);
}

TEST_F(halvorn_run, refused_set_up)
{
    projection_constants cc = case_record(projection_cases[0]);
    // A good input file, so that a failure can come only from the answers.
    write_file(dir / "survey.xyc", make_xyc(cc, {6367.65, 0, 1, 0, 0}, grid_points(20, 15, 3), 0, {}));
    struct refusal {
        const char* answers;
        const char* message;
    };
    // The answers stop at the refused value. For 'l' the standard parallels are not typed at all,
    // so the origin must be refused as soon as it is read; otherwise the run would end with the
    // end-of-input message instead.
    const refusal cases[] = {
        {"o\n0 -100\n50 -80\n", "The first point may not lie on the equator."},
        {"o\n40 -100\n40 -100\n", "may not be the same or antipodal"},
        {"V\n40\n-100\n0\n", "The altitude of view must be greater than 0."},
        {"l\n0 -96\n", "The latitude of origin may not be 0."},
        {"p\n90 0\n", "The latitude of origin may not be 90 or -90."},
    };
    for (const auto& rc : cases) {
        run_result r = run("survey", rc.answers);
        EXPECT_EQ(r.status, run_failed);
        EXPECT_NE(r.out.find(rc.message), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("control points"), std::string::npos) << r.out;
        EXPECT_NE(read_file(dir / "survey.txt").find(rc.message), std::string::npos);
    }
}

TEST_F(halvorn_run, control_point_counts)
{
    projection_constants cc = case_record(projection_cases[0]);
    transform t{6367.65, 10, 1, 0, 0};
    std::vector<geo> thirty;
    // Exactly the limit: latitudes 10 to 15 from the remainder and, by integer division,
    // longitudes 10 to 14, with no point repeated.
    for (int i = 0; i < 30; ++i) thirty.push_back({10.0 + i % 6, 10.0 + i / 6});
    write_file(dir / "survey.xyc", make_xyc(cc, t, thirty, 0, {}));
    run_result r = run("survey", "m\n10\nn\nn\n");
    EXPECT_NE(r.out.find("There are 30 control points."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("x correction"), std::string::npos);

    thirty.push_back({20, 20});
    write_file(dir / "survey.xyc", make_xyc(cc, t, thirty, 0, {}));
    r = run("survey", "m\n10\nn\nn\n");
    EXPECT_EQ(r.status, run_failed);
    EXPECT_NE(r.out.find("There are more than 30 control points.\n\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("x correction"), std::string::npos);
    // The whole report is compared, which shows that nothing is written to it after the
    // projection's parameters when the points are refused.
    EXPECT_EQ(read_file(dir / "survey.txt"),
              "Projection = 'Mercator' ('m')\nlongitude of central meridian of map =10.000\n");

    // The star comes first, so there are no points although a scan rate and a line record follow.
    write_file(dir / "survey.xyc", "*300\n    7\n 1 2  3 4//\n");
    r = run("survey", "m\n10\nn\nn\n");
    EXPECT_EQ(r.status, run_failed);
    EXPECT_NE(r.out.find("There are no control points to fit.\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("x correction"), std::string::npos);
    EXPECT_NE(read_file(dir / "survey.txt").find("There are no control points to fit.\n"), std::string::npos);

    // Two points give four image coordinates for scale, rotation, stretch and two offsets. That is
    // a warning and not a failure, so the status stays 0.
    write_file(dir / "survey.xyc", make_xyc(cc, t, {{20, 15}, {22, 17}}, 0, {}));
    r = run("survey", "m\n10\nn\nn\n");
    EXPECT_EQ(r.status, 0);
    const char* too_few = "2 control point(s) cannot fix the five unknowns";
    EXPECT_NE(r.out.find(too_few), std::string::npos) << r.out;
    EXPECT_NE(read_file(dir / "survey.txt").find(too_few), std::string::npos);

    // Three points on one line of the image leave the stretch free.
    write_file(dir / "survey.xyc", "40 -100\n100 200\n41 -99\n180 120\n39 -101\n20 280\n*\n");
    r = run("survey", "m\n-100\nn\nn\n");
    EXPECT_EQ(r.status, 0);
    const char* one_line = "The control points lie on one line: they cannot fix the rotation and x stretch";
    EXPECT_NE(r.out.find(one_line), std::string::npos) << r.out;
    EXPECT_NE(read_file(dir / "survey.txt").find(one_line), std::string::npos);
    // The counterpart: (21, 18) lies off the line through the other two, so the warning must not
    // appear.
    write_file(dir / "survey.xyc", make_xyc(cc, t, {{20, 15}, {22, 17}, {21, 18}}, 0, {}));
    r = run("survey", "m\n10\nn\nn\n");
    EXPECT_EQ(r.out.find("one line"), std::string::npos) << r.out;
}

// A point past the orthographic horizon is named in the report and left out;
// the others still fit exactly.
TEST_F(halvorn_run, refused_point_left_out_of_the_fit)
{
    const projection_case& pc = projection_cases[7];  // orthographic at (40, -100)
    projection_constants cc = case_record(pc);
    transform t{25000, 40, 1, 10, 20};
    std::vector<geo> points = grid_points(40, -100, 3);
    std::string xyc = make_xyc(cc, t, points, 0, {});
    // Added as text because to_image would fail on this point. Being first, it is the one reported
    // as control point 1. Its made-up position would spoil the fit if it were given any weight.
    xyc = "-40 80\r\n  500.0000   600.0000\r\n" + xyc;  // the antipode of the centre
    write_file(dir / "survey.xyc", xyc);
    run_result r = run("survey", case_answers(pc) + "n\nn\n");
    EXPECT_EQ(r.status, 0);
    std::string report = read_file(dir / "survey.txt");
    EXPECT_NE(report.find(
                  "Control point 1 (-40.00000, 80.00000) cannot be projected (code -7): it is left out of the fit.\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("tablet root mean error =      0.000 mm\n"), std::string::npos) << report;
    size_t at = report.find("    rotation = ");
    ASSERT_NE(at, std::string::npos);
    // The label is 15 characters long with its leading blanks, so the number starts at this
    // offset; stod stops at the blank before "deg.".
    EXPECT_NEAR(std::stod(report.substr(at + 15)), 40, 1e-5) << report;
}

TEST_F(halvorn_run, unreadable_control_point)
{
    write_file(dir / "survey.xyc", "20 15\n100 200\n21 16\nabc 200\n*\n");
    run_result r = run("survey", "m\n10\nn\nn\n");
    EXPECT_EQ(r.status, run_failed);
    EXPECT_NE(r.out.find("Control point 2: its X 'abc' is not a number.\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("x correction"), std::string::npos);

    // The text stops right after the X of point 2, without a line end, so the message has to name
    // the missing Y and not a bad number.
    write_file(dir / "survey.xyc", "20 15\n100 200\n21 16\n300");
    r = run("survey", "m\n10\nn\nn\n");
    EXPECT_NE(r.out.find("Control point 2: the file ends before its Y.\n"), std::string::npos) << r.out;
}

// Longitudes that come back on the other side of 180 are compared as the
// same meridian.
TEST_F(halvorn_run, comparison_folds_longitude)
{
    // The centre at 170 and points from -179 to -175 lie on both sides of the date line: -177 is
    // 13 degrees east of the centre and may come back as 183. Taken as it stands, that difference
    // would be a full turn and a huge error.
    projection_case pc = {'z',
                          "Azimuthal Equidistant",
                          {{"latitude of standard parallel = ", {10}}, {"longitude of central meridian = ", {170}}},
                          10,
                          -177,
                          2};
    projection_constants cc = case_record(pc);
    transform t{25000, 0, 1, 0, 0};
    write_file(dir / "survey.xyc", make_xyc(cc, t, grid_points(10, -177, 2), 0, {}));
    run_result r = run("survey", case_answers(pc) + "n\nn\n");
    EXPECT_EQ(r.status, 0);
    std::string report = read_file(dir / "survey.txt");
    EXPECT_NE(report.find("errors (m)"), std::string::npos) << report;
    // Each row's total error stays below a metre.
    int rows = 0;
    for (const std::string& line : split_lines(report)) {
        // The arrow marks the comparison rows; headings and rules lack it.
        if (line.find(" -> ") == std::string::npos) continue;
        ++rows;
        EXPECT_LT(std::stod(line.substr(line.find_last_of(' ') + 1)), 1.0) << line;
    }
    // Makes sure the loop checked something: with no rows found it would pass without a single
    // comparison.
    EXPECT_EQ(rows, 5) << report;
}

// The conversion ends at the end of the file inside a record and at a "//"
// that stands alone, and writes only numbers; a word that is no number stops
// it, and the run ends as failed.
TEST_F(halvorn_run, conversion_ends_on_damaged_records)
{
    const projection_case& pc = projection_cases[0];
    projection_constants cc = case_record(pc);
    transform t{6367.65, 0, 1, 0, 0};
    std::string xyc = make_xyc(cc, t, grid_points(20, 15, 3), 0, {});
    double X1, Y1, X2, Y2;
    to_image(cc, t, {21, 14}, X1, Y1);
    to_image(cc, t, {22, 15}, X2, Y2);
    xyc += format("    3\n%9.4lf %9.4lf\n//\n", X1, Y1);        // "//" on its own
    // The second point has its X but no Y. The first point must still be written and the record
    // closed with "//", and a file that simply ends here is not a failed run.
    xyc += format("    4\n%9.4lf %9.4lf  %9.4lf", X1, Y1, X2);  // ends inside a point
    write_file(dir / "survey.xyc", xyc);
    run_result r = run("survey", "m\n10\ny\ny\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file(dir / "survey.raw"), "   3\n 21.0000   14.0000//\n   4\n 21.0000   14.0000//\n");
    EXPECT_NE(r.out.find("The file ends inside line record 2"), std::string::npos) << r.out;

    // Built afresh, since the text above already carries the two damaged records.
    xyc = make_xyc(cc, t, grid_points(20, 15, 3), 0, {});
    xyc += format("    5\n%9.4lf %9.4lf  oops 1//\n", X1, Y1);
    write_file(dir / "survey.xyc", xyc);
    r = run("survey", "m\n10\ny\ny\n");
    EXPECT_EQ(r.status, run_failed);
    EXPECT_EQ(read_file(dir / "survey.raw"), "   5\n 21.0000   14.0000//\n");
    EXPECT_NE(r.out.find("Line record 1, point 2: 'oops' is not a number"), std::string::npos) << r.out;

    // Line text that cannot be written whole fails the run.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // The earlier runs left a regular file here, and a link cannot be created over an existing
    // name.
    fs::remove(dir / "survey.raw");
    fs::create_symlink("/dev/full", dir / "survey.raw");
    r = run("survey", "m\n10\ny\ny\n");
    EXPECT_EQ(r.status, run_failed) << r.out;
    EXPECT_NE(r.out.find("Could not write 'survey.raw'."), std::string::npos) << r.out;
}

// A line text or a report that cannot be written: its message and the status
// of a failed run.
TEST_F(halvorn_run, outputs_that_cannot_be_written)
{
    const std::vector<geo> line = {{21, 14}, {22, 15}};
    const std::string xyc =
        make_xyc(case_record(projection_cases[0]), {6367.65, 0, 1, 0, 0}, grid_points(20, 15, 3), 0, {line});
    // One output at a time is sent to the full device while the other stays an ordinary file.
    // Unlike a report that cannot be opened, which base_names expects to be tolerated, a report
    // that opens and then fails to write must fail the run.
    const std::pair<const char*, const char*> outputs[] = {
        {"survey.raw", "Could not write 'survey.raw'."},
        {"survey.txt", "Could not write the report 'survey.txt'."},
    };
    for (const auto& [output, message] : outputs) {
        write_file(dir / "survey.xyc", xyc);
        // Removes what the previous turn left, including its link; remove deletes the link itself
        // and not the device it points to.
        fs::remove(dir / "survey.raw");
        fs::remove(dir / "survey.txt");
        fs::create_symlink("/dev/full", dir / output);
        run_result r = run("survey", "m\n10\ny\ny\n");
        EXPECT_EQ(r.status, run_failed) << output << "\n" << r.out;
        EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
    }
}

// The line text's widths: the attribute in four columns, three points a row,
// "//" glued to the last number.
TEST_F(halvorn_run, line_text_widths)
{
    const std::vector<geo> line = {{21, 14}, {22, 15}, {21, 14}, {22, 15}};
    // Starting at 101 gives an attribute of three digits, so its padding to four columns shows as
    // one leading blank.
    write_file(dir / "survey.xyc", make_xyc(case_record(projection_cases[0]), {6367.65, 0, 1, 0, 0},
                                            grid_points(20, 15, 3), 0, {line}, 101));
    run_result r = run("survey", "m\n10\ny\ny\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file(dir / "survey.raw"),
              " 101\n 21.0000   14.0000   22.0000   15.0000   21.0000   14.0000\n 22.0000   15.0000//\n");
}

// A converted point that the inverse projection cannot take back is left out.
TEST_F(halvorn_run, conversion_skips_points_off_the_map)
{
    const projection_case& pc = projection_cases[7];  // orthographic at (40, -100)
    projection_constants cc = case_record(pc);
    transform t{25000, 0, 1, 0, 0};
    std::string xyc = make_xyc(cc, t, grid_points(40, -100, 3), 0, {{{41, -99}}});
    // An orthographic map is a disc with radius R, here 25000 units. Both points lie about 141000
    // units from its centre, so they have no latitude and longitude.
    xyc += "    9\n 99999.0 99999.0  -99999.0 -99999.0//\n";
    write_file(dir / "survey.xyc", xyc);
    run_result r = run("survey", case_answers(pc) + "y\ny\n");
    EXPECT_EQ(r.status, 0);
    // A record that loses all its points still keeps its attribute and closing "//", so records in
    // the line text match those of the input one for one. Skipped points are counted on the
    // console and do not fail the run.
    EXPECT_EQ(read_file(dir / "survey.raw"), "   7\n 41.0000  -99.0000//\n   9//\n");
    EXPECT_NE(r.out.find("2 point(s) could not be converted"), std::string::npos) << r.out;
}

// ------------------------------------------------- outputs replaced whole

namespace {

// A survey whose line text is more than twice as long as its report, so that
// a disk full in the middle of the line text or at its last byte still takes
// the whole report.
std::string long_survey()
{
    std::vector<std::vector<geo>> lines(4);
    for (int l = 0; l < 4; ++l)
        for (int i = 0; i < 120; ++i) lines[size_t(l)].push_back({18.0 + 0.03 * i, 12.0 + 1.5 * l + 0.01 * i});
    return make_xyc(case_record(projection_cases[0]), {6367.65, 0, 1, 0, 0}, grid_points(20, 15, 3), 0, lines);
}

const char* const declined = "m\n10\nn\nn\n";
const char* const converted = "m\n10\ny\ny\n";

}  // namespace

// The last good report stays when the digitizing file is missing.
TEST_F(halvorn_run, missing_digitizing_file_keeps_the_report)
{
    write_file(dir / "survey.txt", "last good report\n");
    run_result r = run("survey", declined);
    EXPECT_EQ(r.status, run_failed);
    EXPECT_NE(r.out.find("Could not open file 'survey.xyc'.\n"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(dir / "survey.txt"), "last good report\n");
    EXPECT_EQ(test_support::dir_names(dir), std::vector<std::string>{"survey.txt"});
}

// Line text that cannot be created fails the run; the report is still
// written whole.
TEST_F(halvorn_run, line_text_not_created_report_written)
{
    write_file(dir / "survey.xyc", long_survey());
    ASSERT_EQ(run("survey", converted).status, 0);
    const std::string report = read_file(dir / "survey.txt");
    fs::remove(dir / "survey.txt");
    fs::remove(dir / "survey.raw");
    fs::create_directory(dir / "survey.raw");
    run_result r = run("survey", converted);
    EXPECT_EQ(r.status, run_failed);
    EXPECT_NE(r.out.find("Could not open 'survey.raw' to write.\n\n"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(dir / "survey.txt"), report);
}

// A disk that is full at the start, in the middle or at the last byte of the
// report or of the line text: the old file stays byte for byte (or there is
// none), the run says so and fails, and a file that was written whole takes
// its place.
TEST_F(halvorn_run, outputs_cut_short_leave_the_old_files)
{
    const std::string xyc = long_survey();
    write_file(dir / "survey.xyc", xyc);
    ASSERT_EQ(run("survey", converted).status, 0);
    const std::string report = read_file(dir / "survey.txt"), raw = read_file(dir / "survey.raw");
    ASSERT_GT(raw.size(), 2 * report.size() + 2);

    const std::string old_report = "old report\n", old_raw = "   1\n 10.0000   20.0000//\n";
    // The message of a file that could not be written, and what is left of it.
    auto kept = [](const std::string& failed, const char* name, bool old) {
        return failed +
               (old ? format("The old '%s' is kept as it was.\n", name) : format("No '%s' is written.\n", name));
    };
    struct cut_case {
        const char* answers;
        long long limit;
        bool report_cut, raw_cut;
    };
    const long long rs = (long long)report.size(), ws = (long long)raw.size();
    const cut_case cases[] = {
        {declined, 0, true, false}, {declined, rs / 2, true, false},  {declined, rs - 1, true, false},
        {converted, 0, true, true}, {converted, ws / 2, false, true}, {converted, ws - 1, false, true},
    };
    for (const cut_case& c : cases) {
        for (bool old_files : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.answers << " limit " << c.limit << (old_files ? " old files" : ""));
            fs::remove(dir / "survey.txt");
            fs::remove(dir / "survey.raw");
            if (old_files) {
                write_file(dir / "survey.txt", old_report);
                write_file(dir / "survey.raw", old_raw);
            }
            const bool conversion = c.answers == converted;
            run_result r = run("survey", c.answers, c.limit);
            EXPECT_EQ(r.status, run_failed) << r.out;
            const std::string report_failed = "Could not write the report 'survey.txt'.\n";
            if (c.report_cut) {
                EXPECT_EQ(read_file(dir / "survey.txt"), old_files ? old_report : "");
                EXPECT_NE(r.out.find(kept(report_failed, "survey.txt", old_files)), std::string::npos) << r.out;
            } else {
                EXPECT_EQ(read_file(dir / "survey.txt"), report);
                EXPECT_EQ(r.out.find(report_failed), std::string::npos) << r.out;
            }
            if (c.raw_cut) {
                EXPECT_EQ(read_file(dir / "survey.raw"), old_files ? old_raw : "");
                EXPECT_NE(r.out.find(kept("Could not write 'survey.raw'.\n", "survey.raw", old_files)),
                          std::string::npos)
                    << r.out;
            } else {
                EXPECT_EQ(read_file(dir / "survey.raw"), conversion ? raw : old_files ? old_raw : "");
            }
            // Nothing else is left behind, no partial file either.
            std::vector<std::string> left;
            if (old_files || (conversion && !c.raw_cut)) left.push_back("survey.raw");
            if (old_files || !c.report_cut) left.push_back("survey.txt");
            left.push_back("survey.xyc");
            EXPECT_EQ(test_support::dir_names(dir), left);
        }
    }
}

// Killed while it writes the line text, then run again: the first run leaves
// both old files whole, the second replaces them.
TEST_F(halvorn_run, killed_while_writing_then_run_again)
{
    write_file(dir / "survey.xyc", long_survey());
    ASSERT_EQ(run("survey", converted).status, 0);
    const std::string report = read_file(dir / "survey.txt"), raw = read_file(dir / "survey.raw");
    write_file(dir / "survey.txt", "old report\n");
    write_file(dir / "survey.raw", "old line text\n");

    run_result r = run("survey", converted, (long long)raw.size() / 2, true);
    EXPECT_EQ(r.signal, SIGXFSZ) << r.out;
    EXPECT_EQ(read_file(dir / "survey.txt"), "old report\n");
    EXPECT_EQ(read_file(dir / "survey.raw"), "old line text\n");

    r = run("survey", converted);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file(dir / "survey.txt"), report);
    EXPECT_EQ(read_file(dir / "survey.raw"), raw);
}
