// Test main. Run as "mapproj_tests --drive MODE RESULT_FILE [x y w h]" it is
// instead a console program that runs one dialogue of the library with the
// answers on its standard input and writes what came of it to RESULT_FILE.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mapproj/mapproj.h"
#include "mapproj/overlay.h"
#include "pc/vpc.h"

namespace {

// Gives the test binary its second role. main passes a --drive command line to drive, which starts
// the console, sets the image window and runs the one dialogue its mode names. It then writes the
// return value, two outputs and, through this function, the library's globals as key=value lines.
// The 17 significant digits let a reader recover each double exactly.
void dump_control(std::FILE* f)
{
    std::fprintf(f, "type=%d\n", int(cc.type));
    std::fprintf(f, "tnum=%d\n", int(cc.tnum));
    std::fprintf(f, "clat=%.17g\nclon=%.17g\npixsize=%.17g\n", cc.clat, cc.clon, cc.pixsize);
    std::fprintf(f, "scale=%.17g\nscale2=%.17g\nlon0=%.17g\n", cc.scale, cc.scale2, cc.lon0);
    std::fprintf(f, "x0=%.17g\ny0=%.17g\nF=%.17g\nn=%.17g\n", cc.x0, cc.y0, cc.F, cc.n);
    std::fprintf(f, "rho0=%.17g\nC=%.17g\nlat1=%.17g\nlat2=%.17g\n", cc.rho0, cc.C, cc.lat1, cc.lat2);
    std::fprintf(f, "lon_max=%.17g\nlon_min=%.17g\n", lon_max, lon_min);
}

// Needs argv[2] and argv[3], which main has checked. The exit status is 0 even when the dialogue
// itself fails, since its own return value goes into the file; 2 means an unknown mode or a file
// that would not open.
int drive(int argc, char** argv)
{
    vpc::pc_start(vpc::program_kind::console, "mapproj_tests");
    const std::string mode = argv[2];
    const std::string result_name = argv[3];
    // Program name, --drive, mode, file and four numbers make eight arguments; with fewer, the
    // whole window falls back to 512 by 512.
    if (argc >= 8) {
        image_window.x = int16_t(std::atoi(argv[4]));
        image_window.y = int16_t(std::atoi(argv[5]));
        image_window.w = int16_t(std::atoi(argv[6]));
        image_window.h = int16_t(std::atoi(argv[7]));
    } else {
        image_window = {0, 0, 512, 512};
    }
    std::string record_name = result_name + ".rec";
    int result = 0;
    double a = 0, b = 0;
    if (mode == "enter") {
        result = enter_projection();
    } else if (mode == "convert_unset") {
        result = cc_ll2xy(&a, &b, 10.0, 20.0);
    } else if (mode == "print1" || mode == "print0" || mode == "print_null") {
        map_params p{2.0, 40.0, -100.0, -96.0, 30.0, 50.0};
        set_map_control('a', &p);
        std::FILE* rec = std::fopen(record_name.c_str(), "w");
        if (rec == nullptr) return 2;
        // For print_null the record file is still created but stays empty.
        print_map_control(mode == "print_null" ? nullptr : rec, mode == "print0" ? 0 : 1);
        std::fclose(rec);
    } else if (mode == "print_unset") {
        print_map_control(nullptr, 0);
    } else if (mode == "ellipsoid") {
        result = choose_ellipsoid();
    } else if (mode == "albers_test") {
        albers_test();
    } else if (mode == "corners") {
        print_corner_latlon();
    } else {
        return 2;
    }
    std::fflush(stdout);
    std::FILE* f = std::fopen(result_name.c_str(), "w");
    if (f == nullptr) return 2;
    std::fprintf(f, "result=%d\na=%.17g\nb=%.17g\n", result, a, b);
    dump_control(f);
    std::fclose(f);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Tested before InitGoogleTest, so a drive run never reaches the test framework.
    if (argc >= 4 && std::strcmp(argv[1], "--drive") == 0) return drive(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
