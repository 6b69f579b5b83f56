// The console projection dialogue and the print-out of the record.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "mapproj/console_input.h"
#include "mapproj/mapproj.h"
#include "mapproj/projection_math.h"
#include "pc/vpc.h"

namespace mapproj_detail {

// Builds a projection record from words typed at the console and prints the record out. The
// readers report ok, bad or end; the asking helpers repeat on bad and give up on end, so a failed
// ask means that the input has run out. enter_projection fills a local copy of cc and stores it,
// together with lon_max and lon_min, only after derive_constants and centre have both succeeded.
// print_map_control runs that dialogue when no type is set, then passes one shared set of format
// lines to the console and, on request, to a file.
read_status read_number(double& v)
{
    std::string word;
    if (!vpc::con_read_word(word)) return read_status::end;
    const char* begin = word.c_str();
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(begin, &end);
    // The whole word must be a number: 12km stops at the k and is bad. The finite test also
    // refuses inf, nan and an overflow such as 1e999, which strtod returns as infinity. v is
    // written only on success.
    if (end == begin || *end != '\0' || !std::isfinite(d)) {
        vpc::con_discard_line();
        return read_status::bad;
    }
    v = d;
    return read_status::ok;
}

read_status read_integer(long& v)
{
    std::string word;
    if (!vpc::con_read_word(word)) return read_status::end;
    const char* begin = word.c_str();
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(begin, &end, 10);
    // strtol clamps a value too large for a long and reports it only through errno, which is why
    // errno is cleared before the call. In base 10, 12.5 stops at the point and is bad, while 010
    // is ten.
    if (end == begin || *end != '\0' || errno == ERANGE) {
        vpc::con_discard_line();
        return read_status::bad;
    }
    v = n;
    return read_status::ok;
}

int read_key()
{
    // An extended key (0 and its scan code) is no letter: skip both halves.
    for (;;) {
        const int c = vpc::getch();
        if (c != 0) return c;
        vpc::getch();
    }
}

}  // namespace mapproj_detail

using namespace mapproj_detail;

namespace {

constexpr int esc_key = 27;

const char* const bad_number_text = "\n\nNUMBER INVALID !  TRY AGAIN !\n\n";

void say_input_ended() { vpc::con_printf("\n\nEND OF INPUT !  MAP CONTROL NOT SET.\n"); }

// Asks `prompt` until a number is typed; false at the end of the input.
bool ask_number(const char* prompt, const char* where, double& v)
{
    for (;;) {
        vpc::con_printf(prompt, where);
        switch (read_number(v)) {
        case read_status::ok: return true;
        case read_status::end: say_input_ended(); return false;
        case read_status::bad: vpc::con_printf("%s", bad_number_text); break;
        }
    }
}

// Two numbers after one prompt; a bad one asks for both again.
bool ask_two_numbers(const char* prompt, double& a, double& b)
{
    for (;;) {
        vpc::con_printf("%s", prompt);
        read_status st = read_number(a);
        // b is read only after a good a, so a may already hold a new value when the pair fails: 45
        // followed by x stores 45 and then asks for both.
        if (st == read_status::ok) st = read_number(b);
        if (st == read_status::ok) return true;
        if (st == read_status::end) {
            say_input_ended();
            return false;
        }
        vpc::con_printf("%s", bad_number_text);
    }
}

const char* meridian_prompt(double clat)
{
    return clat > 0 ? "Give longitude pointing down.\n" : "Give longitude pointing up.\n";
}

}  // namespace

int16_t enter_projection()
{
    const double cx = image_window.x + 0.5 * image_window.w;
    const double cy = image_window.y + 0.5 * image_window.h;

    vpc::con_printf("\n\nEnter projection:\n\n");
    for (const map_type& t : map_type_table) vpc::con_printf("   %c -- %s\n", t.letter, t.name);
    vpc::con_printf("\n   x -- exit without setting map control\n");

    int16_t row = -1;
    for (;;) {
        const int key = read_key();
        if (key == 'x' || key == esc_key) return map_unset;
        // The range test comes before the narrowing to char, since a larger key code could
        // otherwise wrap onto a valid letter. A key that matches no row is ignored and the next
        // one is awaited.
        if (key > 0 && key < 128 && (row = map_type_row(char(key))) >= 0) break;
    }
    const map_type& mt = map_type_table[row];
    control c = cc;
    c.type = mt.letter;
    c.tnum = row;
    c.name = mt.name;
    vpc::con_printf("\nMap type = %s\n\n", mt.name);

    double hi = 0, lo = 0;
    // Refused constants or a failed centring bring all the numbers up again, but the letter stays
    // chosen.
    for (;;) {
        for (;;) {
            if (!ask_number("\nGive pixel size %s in km.\n", mt.where, c.pixsize)) return map_unset;
            if (c.pixsize > 0) break;
            vpc::con_printf("\n\nPIXEL SIZE INVALID !  TRY AGAIN !\n\n");
        }
        vpc::con_printf("\nPixel size %s = %lf km.\n", mt.where, c.pixsize);
        if (!ask_two_numbers("\nGive latitude and longitude of image center point.\n", c.clat, c.clon))
            return map_unset;

        map_params p;
        p.pixsize = c.pixsize;
        p.clat = c.clat;
        p.clon = c.clon;
        p.lon0 = c.lon0;
        if (c.type == 'a') {
            if (!ask_two_numbers("Give standard parallels.\n", p.lat1, p.lat2)) return map_unset;
            if (!ask_number("%s", meridian_prompt(c.clat), p.lon0)) return map_unset;
        } else if (c.type == 's') {
            if (!ask_number("%s", meridian_prompt(c.clat), p.lon0)) return map_unset;
        } else if (c.type == 'S') {
            if (!ask_number("%s", "Give longitude pointing down.\n", p.lon0)) return map_unset;
        }
        const bool derived = derive_constants(c, p, hi, lo);
        if (derived && c.type == 'a') {
            vpc::con_printf("cc.n = %lf\n", c.n);
            vpc::con_printf("cc.C = %lf\n", c.C);
            vpc::con_printf("cc.rho0 = %lf\n", c.rho0);
        }
        if (derived && centre(c, hi, lo, cx, cy)) break;
        vpc::con_printf("\n\nPROJECTION PARAMETERS INVALID !  TRY AGAIN !\n\n");
    }
    cc = c;
    lon_max = hi;
    lon_min = lo;

    // This has to follow the store into cc, which cc_xy2ll reads. Rows run downward, so the second
    // point is one row higher; a latitude difference of 0.01 degrees prints as 1.111 km.
    if (cc.type == 's' || cc.type == 'S') {
        double lat_a = 0, lon_a = 0, lat_b = 0, lon_b = 0;
        cc_xy2ll(256.5, 256.5, &lat_a, &lon_a);
        cc_xy2ll(256.5, 255.5, &lat_b, &lon_b);
        vpc::con_printf("center pixel is %8.3lf km high\n", (lat_b - lat_a) * map_km_per_degree);
        vpc::con_printf("HIT ANY KEY TO CONTINUE\n");
        vpc::getch();
    }
    return map_ok;
}

namespace {

// Out takes a printf format and its arguments, so both targets share these lines. The constants of
// 'a' are written only when with_albers is true, as it is for the console and not for the file.
template <typename Out>
void write_record(Out out, bool with_albers)
{
    out("%s", "\n\nMap data -- struct control cc\n\n");
    out("   cc.type = %c\n", cc.type);
    out("   cc.tnum = %d\n", int(cc.tnum));
    out("   cc.name = %s\n", cc.name ? cc.name : "");
    out("   cc.clat = %lf    cc.clon = %lf\n", cc.clat, cc.clon);
    out("   cc.pixsize = %lf\n", cc.pixsize);
    out("   cc.scale = %lf   cc.scale2 = %lf\n", cc.scale, cc.scale2);
    out("   cc.lon0 = %lf    cc.lat1 = %lf\n", cc.lon0, cc.lat1);
    out("   cc.x0   = %lf    cc.y0   = %lf\n", cc.x0, cc.y0);
    if (cc.type == 'l') out("   cc.n = %lf   cc.F = %lf   cc.rho0 = %lf\n", cc.n, cc.F, cc.rho0);
    if (cc.type == 'a' && with_albers)
        out("   cc.n = %lf   cc.C = %lf   cc.rho0 = %lf   lat2 = %lf\n", cc.n, cc.C, cc.rho0, cc.lat2);
}

}  // namespace

void print_map_control(std::FILE* file, int16_t file_flag)
{
    if (cc.type == 0) enter_projection();
    if (cc.type == 0) return;  // left the dialogue: nothing to print
    write_record([](const char* fmt, auto... args) { vpc::con_printf(fmt, args...); }, true);
    if (file_flag == 1 && file != nullptr) {
        vpc::con_printf("\n");
        std::fputs("\n", file);
        write_record([file](const char* fmt, auto... args) { std::fprintf(file, fmt, args...); }, false);
    }
    vpc::con_printf("HIT ANY KEY TO CONTINUE\n");
    vpc::getch();
}
