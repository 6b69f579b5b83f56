// halvorn: fits the control points of a digitizing file to a map projection,
// reports the residuals and converts the digitized lines to line text.
#include <string>

#include "georef/control.h"
#include "georef/fit.h"
#include "georef/projection.h"
#include "pc/vpc.h"

namespace {

georef::control_table control_points;
georef::predicted_table predicted;

// Puts the report in place of the last one; false, after a message, when it
// could not be written.
bool close_report(vpc::dos_replace& report, const std::string& name)
{
    if (!report) return true;
    if (report.commit()) return true;
    vpc::con_printf("Could not write the report '%s'.\n%s\n", name.c_str(), georef::what_is_kept(name).c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    vpc::pc_start(vpc::program_kind::console, "halvorn");
    std::string name;
    if (argc > 1) {
        name = argv[1];
    } else {
        vpc::con_puts("Give input file name.  Type will be '.xyc'.\n");
        if (!vpc::con_read_word(name)) { georef::fatal("\nEnd of input: no file name given.\n"); }
    }
    std::string base;
    if (!georef::make_base_name(name, base)) georef::fatal("%s", "");

    std::string xyc_name = base + ".xyc";
    vpc::dos_file xyc(xyc_name, "r");
    if (!xyc) {
        vpc::con_printf("Could not open file '%s'.\n", xyc_name.c_str());
        georef::fatal("%s", "");
    }
    // The report is written beside the last one and takes its place at the
    // end of the run; a run that ends before leaves the last one as it was.
    std::string report_name = base + ".txt";
    vpc::dos_replace report(report_name, "w");
    if (georef::choose_projection(&georef::Constant, report.get()) < 0) {
        if (!close_report(report, report_name)) georef::fatal("%s", "");
        return 255;
    }
    vpc::con_printf("Constant.proj = %c\n", georef::Constant.proj);
    vpc::con_puts("Give parameters.\n\n");
    bool failed = false;
    if (georef::get_projection_parameters(&georef::Constant, report.get()) >= 0) {
        const int rc = georef::fit_control(&georef::Constant, control_points, predicted, georef::max_control_points,
                                           xyc.get(), base, report.get());
        failed = rc == georef::too_many_points || rc == georef::bad_control_points || rc == georef::conversion_failed;
    } else {
        failed = true;  // parameters refused
    }
    xyc.close();
    if (!close_report(report, report_name)) failed = true;
    if (failed) georef::fatal("%s", "");
    return 0;
}
