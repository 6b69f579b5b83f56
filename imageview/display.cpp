/*
 * Turns the one-letter display type into a video mode and records what that mode gives: screen
 * size, colour count, file extension and text divisor. try_setup_display does the work and reports
 * failure as -1, and setup_display ends the program on that result. Screen code such as the area
 * histogram reads these globals, so the set-up comes first.
 */
#include "imageview/display.h"

#include <cstring>

#include "imageview/label_tarnu.h"
#include "imageview/palette.h"
#include "imageview/state.h"
#include "pc/vpc.h"
#include "screen/draw.h"
#include "screen/driver.h"

char display_type = 'X';
char display_ext[5] = ".xmg";
int16_t colour_count = 256;
int16_t text_divisor = 2;

int16_t try_setup_display()
{
    last_factor = -1;
    detect_video_board();
    mode_report& report = program_mode_report;
    int16_t result = -1;
    bool grey = false;
    text_divisor = 2;
    // The types in the order X, V, Y, S, E, so that an X that falls back to Y
    // is set as Y in the same call.
    if (display_type == 'X') {
        result = set_video_mode(480, &report);
        // X is judged by the 480 rows in the report, not by result; after a fallback the Y block
        // overwrites result.
        if (report.rows == 480) {
            std::strcpy(display_ext, ".xmg");
            grey = true;
        } else {
            display_type = 'Y';
        }
    }
    if (display_type == 'V') {
        result = set_video_mode(0x12, &report);
        std::strcpy(display_ext, ".vmg");
    }
    if (display_type == 'Y') {
        result = set_video_mode(400, &report);
        std::strcpy(display_ext, ".ymg");
    }
    if (display_type == 'S') {
        result = set_video_mode(0x13, &report);
        std::strcpy(display_ext, ".smg");
        text_divisor = 3;
        grey = true;
    }
    if (display_type == 'E') {
        result = set_video_mode(0x10, &report);
        std::strcpy(display_ext, ".emg");
    }
    // result is still -1 when display_type matches none of the letters, so an unknown type also
    // ends in text mode.
    if (result < 0) {
        text_mode();
        return -1;
    }
    screen_width = report.columns;
    screen_height = report.rows;
    colour_count = report.colours;
    if (grey) set_palette('G', "");
    return 1;
}

int16_t setup_display()
{
    if (try_setup_display() < 0) { tarnu_fatal("Could not boot video board\n\n"); }
    return 1;
}
