// The georeferencer's run: control-point reading, results, the comparison
// table and the conversion of digitized lines to line text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "georef/fit.h"
#include "georef/projection.h"

namespace georef {

// Scan rate after the '*' of the digitizing file, and whether it gave one.
extern double pixels_per_inch;
extern int16_t image_mode;

// The program-wide records back to their start values: the scan rate, the
// image mode and the projection constants.
void reset_state();

// Longest name that the base-name buffer holds.
inline constexpr size_t max_name_length = 99;

// The base name of a typed or given name: the last path component cut at its
// first '.'. False (with a message on the console) when the name is too long
// or names no file.
bool make_base_name(const std::string& name, std::string& base);

// Result codes of read_control_points and fit_control besides 0 and -1.
inline constexpr int too_many_points = -3;
inline constexpr int conversion_failed = -2;   // the line text stopped early or could not be written
inline constexpr int bad_control_points = -4;  // unreadable, none, or none projectable

// Reads the control points up to the '*' token and the scan rate glued to it.
// 0, too_many_points or bad_control_points (a message names the point).
int read_control_points(std::FILE* xyc, control_table& pts, int max, std::FILE* report);

// Counts of a conversion of line records.
struct conversion_counts {
    int records = 0;
    int points = 0;        // points written
    int skipped = 0;       // points that could not be converted
    bool stopped = false;  // a bad number ended the conversion early
};

// Writes the line records that follow the '*' token as line text, through
// the fitted transform and the inverse projection.
conversion_counts convert_lines(std::FILE* xyc, std::FILE* raw, const fit_parameters& fp,
                                const projection_constants& cc);

// Longitude difference folded into -180..180.
double fold_longitude(double d);

// Reads the points, fits, prints and files the results and the comparison
// table, and offers the conversion. -3 too many points, -4 nothing to fit,
// -1 conversion declined, 0 conversion written, -2 conversion stopped, or the
// line text not created or not written (an earlier one then kept as it was).
// The digitizing file stays open for its caller to close.
int fit_control(projection_constants* cc, control_table& pts, predicted_table& pred, int max, std::FILE* xyc,
                const std::string& base, std::FILE* report);

// What is left under the name of a file that could not be written in its
// place: the old file as it was, or none.
std::string what_is_kept(const std::string& name);

// halvorn's one fatal end: the message (a printf format), then the program
// ends with vpc::exit_failed.
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace georef
