// The projection menu and the parameter dialogue.
#include <vector>

#include "georef/console_io.h"
#include "georef/projection.h"
#include "pc/vpc.h"

namespace georef {

// Stores the typed key in the record even when it names no projection, so a caller must go by the
// returned row and not by proj. On -1 nothing goes to the report, and the caller has no parameters
// to ask for.
int choose_projection(projection_constants* cc, std::FILE* report)
{
    vpc::con_puts("\nChoose projection type\n\n");
    // The menu is printed from the same table that the key lookup is built from, so a new row
    // appears here with no change to this loop.
    for (const auto& row : projection_table) vpc::con_printf("     %c -- %s\n", row.key, row.name);
    int key = vpc::getche();
    vpc::con_puts("\n");
    // The range test below works on the int, because narrowing alone would turn 365 into 109, the
    // code of 'm'.
    cc->proj = char(key);
    // An extended key (0, then its scan code) names no projection either.
    int index = (key > 0 && key < 256) ? projection_index(char(key)) : -1;
    // The guard also keeps -1 from being used as a subscript of the table.
    if (index >= 0) report_printf(report, "Projection = '%s' ('%c')\n", projection_table[index].name, cc->proj);
    return index;
}

namespace {

// One question of the dialogue. The pointers lead straight into the caller's projection record, so
// a line may be used only while that record exists.
struct parameter_line {
    const char* label;   // written to the report
    const char* prompt;  // printed on the console
    double* first;
    double* second;  // nullptr for a one-value line
};

// Asks one line of values and echoes it into the report; false at the end
// of the input.
bool ask(const parameter_line& line, std::FILE* report)
{
    // The label goes out before anything is read, so the report shows which value was being asked
    // for if the input ends here.
    report_printf(report, "%s", line.label);
    vpc::con_puts(line.prompt);
    // Values are read into locals first: when the second number of a pair is missing, the record
    // keeps both of its old values.
    double a = 0, b = 0;
    if (!read_number(a)) return false;
    if (line.second && !read_number(b)) return false;
    *line.first = a;
    if (line.second) {
        *line.second = b;
        // The report rounds to three decimals while the record keeps the full value: 33.12345 is
        // echoed as 33.123.
        report_printf(report, "%0.3lf %0.3lf\n", a, b);
    } else {
        report_printf(report, "%0.3lf\n", a);
    }
    return true;
}

// Puts the reason on the console and in the report, and returns -1 so that a caller can refuse in
// a single return statement.
int refuse(const char* reason, std::FILE* report)
{
    vpc::con_printf("%s\n", reason);
    report_printf(report, "%s\n", reason);
    return -1;
}

}  // namespace

// Works in three stages: the key selects the list of questions, the list is asked in order, and
// the typed values are turned into constants. The order of the push_back calls is therefore the
// order in which the input must supply the numbers.
int get_projection_parameters(projection_constants* cc, std::FILE* report)
{
    // The radius has to be in place before derive_constants runs at the end.
    cc->R = earth_radius_km;
    const char* origin_label = "latitude and longitude of origin = ";
    const char* origin_prompt = "Give latitude and longitude (degrees) of origin.\n";
    const parameter_line parallel_line = {"latitude of standard parallel = ", "Give latitude of standard parallel.\n",
                                          &cc->lat[1], nullptr};
    const parameter_line meridian_line = {
        "longitude of central meridian = ", "Give longitude (degrees) of central meridian.\n", &cc->lon[0], nullptr};
    std::vector<parameter_line> lines;
    switch (cc->proj) {
    case 'm':
        lines.push_back({"longitude of central meridian of map =",
                         "Give longitude (degrees) of central meridian of map\n", &cc->lon[0], nullptr});
        break;
    case 'u':
        lines.push_back(
            {"central latitude of map = ", "Give central latitude (degrees) of map\n", &cc->lat[0], nullptr});
        lines.push_back({"longitude (degrees) of central meridian of map = ",
                         "Give longitude (degrees) of central meridian of map\n", &cc->lon[0], nullptr});
        break;
    case 'o':
        // The two points go into slots 1 and 2; slot 0 is not filled by this dialogue.
        lines.push_back({"latitude and longitude of first point = ",
                         "Give latitude and longitude (degrees) of first point.\n", &cc->lat[1], &cc->lon[1]});
        lines.push_back({"Give latitude and longitude of second point = ",
                         "Give latitude and longitude (degrees) of second point.\n", &cc->lat[2], &cc->lon[2]});
        break;
    case 'p': lines.push_back({origin_label, origin_prompt, &cc->lat[0], &cc->lon[0]}); break;
    case 'a':
    case 'l':
        lines.push_back({origin_label, origin_prompt, &cc->lat[0], &cc->lon[0]});
        lines.push_back({"latitude of 2 standard parallels = ", "Give latitude of 2 standard parallels.\n", &cc->lat[1],
                         &cc->lat[2]});
        break;
    case 'b':
    case 't':
    case 's':
    case 'g':
    case 'V':
    case 'P':
    case 'L':
    case 'z':
        // These eight keys share the parallel in lat[1] and the meridian in lon[0]. Extra values
        // for 's', 'V' and 'P' follow, so 'P' reads five numbers: parallel, meridian, altitude,
        // azimuth, angle.
        lines.push_back(parallel_line);
        lines.push_back(meridian_line);
        if (cc->proj == 's') lines.push_back({"scale factor = ", "Give scale factor (usually 1).\n", &cc->k0, nullptr});
        if (cc->proj == 'V')
            lines.push_back(
                {"altitude of view in kilometers = ", "Give altitude of view in kilometers.\n", &cc->h, nullptr});
        if (cc->proj == 'P') {
            lines.push_back(
                {"altitude of view in kilometers = ", "GIve altitude of view in kilometers.\n", &cc->h, nullptr});
            lines.push_back(
                {"viewing azimuth (N=0) = ", "Give viewing azimuth (N=0,E=90,S=180,W=270).\n", &cc->gamma, nullptr});
            lines.push_back({"viewing angle up from straight down = ", "Give viewing angle up from straight down.\n",
                             &cc->omega, nullptr});
        }
        break;
    case 'S':
    case 'y':
        lines.push_back(meridian_line);
        if (cc->proj == 'y')
            lines.push_back({"latitude of origin = ", "Give latitude of origin = ", &cc->lat[0], nullptr});
        break;
    default: return -1;
    }
    // Stops at the first line that cannot be read; lines answered before it have already changed
    // the record.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!ask(lines[i], report)) return -1;
        // The conformal conic refuses its origin before the parallels are asked.
        if (i == 0 && cc->proj == 'l' && cc->lat[0] == 0) return refuse("The latitude of origin may not be 0.", report);
    }
    setup_result r = derive_constants(*cc);
    // A negative index comes with a non-null reason, so refuse has a string to print.
    if (r.index < 0) return refuse(r.reason, report);
    return r.index;
}

}  // namespace georef
