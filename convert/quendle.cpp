// quendle: writes the segments of a line dataset (.bin, optional .atr) whose
// bounding box meets a latitude/longitude window as .raw line text.
//
//   quendle                       usage
//   quendle x                     choose the .bin file in the text-mode file chooser
//   quendle source dest           source.bin (and source.atr) into dest.raw
//   quendle source dest maxlat minlat maxlon minlon
//                                 only the segments that meet the window
//
// The file chooser's mouse picker is never reached: mouse_present stays 0,
// so the pickers take the keyboard path and the screen library's pointer
// services are linked but never called.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "convert/kept.h"
#include "lineedit/line_files.h"
#include "pc/binio.h"
#include "pc/vpc.h"
#include "screen/chooser.h"
#include "screen/host_profile.h"

namespace {

// quendle's screen-library profile for the file chooser: frame and title 112,
// every code written, keys read by the pointer, none by a menu bar.
const host_profile quendle_profile = {"quendle", 112, 112, false, true, false, nullptr, nullptr};

// The window; the starting values let every segment meet it.
struct line_window {
    float max_lat = 90.1f;
    float min_lat = -90.1f;
    float max_lon = 360.1f;
    float min_lon = -360.1f;
};

constexpr int path_size = 100;  // the chooser's path buffer

void usage()
{
    vpc::con_printf("quendle [source name] [dest. name] <max lat><min lat><max lon><min lon>\n\n");
    vpc::con_printf("example:\n\n");
    vpc::con_printf("quendle l:\\demo\\road1a d:\\mydir\\m_road1a  45.0 35.0 -100.0 -124.0\n\n");
}

// A whole argument as a real; false when it is not one.
bool parse_real(const char* text, float& value)
{
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text, &end);
    if (end == text || errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return false;
    value = v;
    return true;
}

// Single-precision comparisons; a box that only touches the window meets it.
bool outside(const line_segment& s, const line_window& w)
{
    return s.box[box_min_lon] > w.max_lon || s.box[box_min_lat] > w.max_lat || s.box[box_max_lon] < w.min_lon ||
           s.box[box_max_lat] < w.min_lat;
}

// The segments of the .bin into the output: false after a message when the
// files say more than they hold.
bool extract(std::FILE* bin, std::FILE* atr, std::FILE* out, const std::string& bin_name, const std::string& base,
             const std::string& out_name, const line_window& w)
{
    int16_t numseg = 0;
    const int16_t r = read_segment_total(bin, numseg);
    if (r == line_short) {
        vpc::con_printf("'%s' is too short to hold a segment count.\n", bin_name.c_str());
        return false;
    }
    vpc::con_printf("numseg = %d\n", numseg);
    if (r != line_ok) {
        vpc::con_printf("'%s' gives a negative segment count.\n", bin_name.c_str());
        return false;
    }

    std::vector<line_point> points;
    int written = 0;
    for (int i = 0; i < numseg; ++i) {
        // The whole segment is read before any of it is written, so that the
        // output holds complete segments only.
        line_segment head{};
        int16_t e = read_segment_head(bin, head);
        int32_t attribute = i + 1;
        if (e == line_ok && atr && !binio::read_int32(atr, attribute)) {
            vpc::con_printf("\n'%s.atr' ends before segment %d of %d.\n", base.c_str(), i + 1, int(numseg));
            vpc::con_printf("'%s' holds the %d segments written before it.\n", out_name.c_str(), written);
            return false;
        }
        if (e == line_ok) {
            points.resize(size_t(head.npts));
            e = read_points(bin, head.npts, points.data());
        }
        if (e != line_ok) {
            vpc::con_printf("\nSegment %d of %d in '%s': %s.\n", i + 1, int(numseg), bin_name.c_str(),
                            line_error_text(e));
            vpc::con_printf("'%s' holds the %d segments written before it.\n", out_name.c_str(), written);
            return false;
        }
        if (!outside(head, w)) {
            write_raw_attribute(out, quendle_raw_format, attribute);
            if (atr) vpc::con_printf("%8ld", long(attribute));
            for (int j = 0; j < head.npts; ++j)
                write_raw_point(out, quendle_raw_format, j, double(points[size_t(j)].lat),
                                double(points[size_t(j)].lon));
            write_raw_end(out);
            ++written;
        }
        vpc::con_printf("%6d %6d of %6d%c", i + 1, written, int(numseg), 13);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int nargs = argc - 1;
    // Only the file chooser needs a screen; with file names the program is
    // an ordinary command-line program.
    vpc::pc_start(nargs == 1 ? vpc::program_kind::graphics : vpc::program_kind::console, "quendle");
    if (nargs <= 0) {
        usage();
        return vpc::exit_failed;
    }

    line_window w;
    if (nargs == 6) {
        float* fields[4] = {&w.max_lat, &w.min_lat, &w.max_lon, &w.min_lon};
        for (int k = 0; k < 4; ++k)
            if (!parse_real(argv[3 + k], *fields[k])) {
                return vpc::con_failed("'%s' is not a number: the window is max lat, min lat, max lon, min lon.\n",
                                       argv[3 + k]);
            }
    }

    std::string base, bin_name, out_name;
    vpc::dos_file bin;
    vpc::dos_replace out;  // beside an old file of its name, which it replaces once whole
    if (nargs == 1) {
        set_host_profile(quendle_profile);
        char path[path_size];
        if (choose_file("*.bin", path, sizeof path) < 0) return 0;
        bin_name = path;
        base = bin_name.substr(0, bin_name.find('.'));
        bin = vpc::dos_file(bin_name, "rb");
        if (!bin) { return vpc::con_failed("Could not open '%s'\n", bin_name.c_str()); }
        out_name = base + ".raw";
        out = vpc::dos_replace(out_name, "wt");
        if (!out) { return vpc::con_failed("Could not open '%s' to write.\n", out_name.c_str()); }
        vpc::con_printf("\nOutput is in '%s'\n", out_name.c_str());
    } else {
        base = argv[1];
        bin_name = base + ".bin";
        bin = vpc::dos_file(bin_name, "rb");
        if (!bin) { return vpc::con_failed("Could not open '%s'\n", bin_name.c_str()); }
        vpc::con_printf("input file = %s  ", bin_name.c_str());
        out_name = std::string(argv[2]) + ".raw";
        out = vpc::dos_replace(out_name, "wt");
        if (!out) { return vpc::con_failed("\nCould not open '%s' to write.\n", out_name.c_str()); }
        vpc::con_printf("\nOutput name is '%s'\n", out_name.c_str());
        if (nargs == 6)
            vpc::con_printf("\nMaxlat = %f MinLat = %f MaxLon = %f MinLon = %f\n", double(w.max_lat), double(w.min_lat),
                            double(w.max_lon), double(w.min_lon));
    }

    vpc::con_printf("file = '%s'\n", base.c_str());
    vpc::dos_file atr(base + ".atr", "rb");
    vpc::con_printf(atr ? "Attribute file present.\n" : "No attribute file found.\n");

    const bool complete = extract(bin.get(), atr.get(), out.get(), bin_name, base, out_name, w);
    if (complete) vpc::con_printf("\n");
    if (!out.commit()) {
        return vpc::con_failed("Could not write '%s'.\n%s\n", out_name.c_str(),
                               convert::what_is_kept(out_name).c_str());
    }
    return complete ? 0 : vpc::exit_failed;
}
