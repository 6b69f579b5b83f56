// The serial digitizer tablet.
#include "lineedit/tablet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "lineedit/editor.h"
#include "pc/vpc.h"
#include "screen/draw.h"
#include "screen/keys.h"

// The order matters: find_tablet stops at the first base where probe_tablet succeeds, so an
// earlier entry wins when several would answer.
const uint16_t tablet_bases[tablet_base_count] = {0x3F8, 0x2F8, 0x3E8, 0x2E8, 0x3220, 0x3228};

tablet_report last_report = {no_report, 0, 0};

namespace {

// UART registers as offsets from the base.
constexpr uint16_t uart_data = 0, uart_ier = 1, uart_lcr = 3, uart_mcr = 4, uart_lsr = 5;
constexpr uint8_t lsr_data_ready = 0x01, lsr_thr_empty = 0x20;

constexpr int16_t key_esc = 27;
constexpr int16_t cross_arm = 5;
constexpr int16_t plus_half = 5;
constexpr int16_t tablet_inches_x = 18, tablet_inches_y = 12;
constexpr int16_t screen_x = 640, screen_y = 480;

// tablet_port is signed, so it goes through uint16_t first; a base of 8000h or more, which
// parse_port_hex can store, then keeps its value when the register offset is added.
uint16_t port(uint16_t offset) { return uint16_t(uint16_t(tablet_port) + offset); }

// The empty loop turns of the self-test's pauses.
void pause_turns(int turns)
{
    // Being volatile keeps the otherwise empty loop from being optimised away, which would remove
    // the pause.
    volatile int sink = 0;
    for (int k = 0; k < turns; ++k) sink = k;
    (void)sink;
}

// The cross-hair and plus marker that follow the puck.
struct puck_marker {
    int16_t page;
    bool plus;
    int16_t colour;
    // Screen positions come clamped to 0 or more, so the pair (-1, -1) cannot collide with a real
    // one.
    int16_t x = -1, y = -1;  // (-1, -1): not shown
    uint8_t save[4 * cross_arm] = {};

    puck_marker(int16_t page_, bool plus_, int16_t colour_) : page(page_), plus(plus_), colour(colour_) {}

    void erase()
    {
        if (x < 0 && y < 0) return;
        erase_cross(page, x, y, cross_arm, save);
        x = y = -1;
    }
    // There is room to save the pixels of one cross only, so the old cross goes back before the
    // new one is drawn and saved. An unchanged position returns early, which spares a redraw for
    // each report of a resting puck.
    void move(int16_t sx, int16_t sy)
    {
        if (sx == x && sy == y) return;
        erase();
        draw_cross(page, sx, sy, cross_arm, save);
        if (plus) draw_plus(0, sx, sy, colour, plus_half);
        x = sx;
        y = sy;
    }
};

void start_tracking(char letter)
{
    serial_put('@');
    serial_put('b');
    serial_put(uint8_t(letter));
}

// The pick loop shared by tablet_pick and its variants.
int16_t pick(int16_t* x, int16_t* y, char letter, int16_t* raw_x, int16_t* raw_y, tablet_fit fit, int16_t page,
             bool plus, int16_t colour)
{
    *x = -1;
    *y = -1;
    // Button code of the press in progress, -1 while none has been seen. A press only records; the
    // first report with buttons 0 after it returns the code. Reports with buttons 0, 2, 2, 0 thus
    // return 2 with the screen position of the second press report.
    int16_t pending = -1;
    tablet_mapping m{};
    if (!tablet_map_for(counts_per_inch(letter), fit, m)) return -1;
    puck_marker marker(page, plus, colour);
    start_tracking(letter);
    for (;;) {
        // Esc is tested before each report, and read_report gives up after a bounded number of
        // polls, so the key works even while the tablet sends nothing.
        if (esc_dropping_others()) {
            marker.erase();
            return -1;
        }
        const tablet_report r = read_report();
        if (r.buttons == no_report) continue;
        last_report = r;
        // The raw counts follow every report, the release included, while *x and *y are set by
        // press reports only; the two can differ slightly if the puck moves as the button is let
        // go.
        if (raw_x) *raw_x = r.x;
        if (raw_y) *raw_y = r.y;
        int16_t sx, sy;
        tablet_to_screen(m, r.x, r.y, &sx, &sy);
        if (r.buttons == 0) {
            // The marker is already off the screen here, because the press that set pending erased
            // it.
            if (pending != -1) return pending;
            marker.move(sx, sy);
        } else {
            marker.erase();
            *x = sx;
            *y = sy;
            pending = r.buttons;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- mapping

float counts_per_inch(char letter)
{
    switch (letter) {
    case 'd': return 100.0f;
    case 'e': return 200.0f;
    case 'g': return 400.0f;
    case 'h': return 500.0f;
    case 'j': return 1000.0f;
    case 'f': return 254.0f;
    case 'i': return 508.0f;
    case 'q': return 1016.0f;
    case 'l': return 1.0f;
    case 'n': return 2.0f;
    case 'p': return 4.0f;
    default: return 0.0f;
    }
}

bool tablet_map_for(float r, tablet_fit fit, tablet_mapping& m)
{
    // Written as a negated comparison so that a NaN is refused along with 0 and negative values.
    if (!(r > 0.0f)) return false;
    const float rx = r * float(tablet_inches_x), ry = r * float(tablet_inches_y);
    const int32_t W = int32_t(rx), H = int32_t(ry);
    int32_t w;
    // One axis larger than the screen is enough to choose division. Of the letters, only l, n and
    // p give so few counts that they are enlarged instead.
    m.shrink = rx > float(screen_x) || ry > float(screen_y);
    if (m.shrink) {
        const float ax = rx / float(screen_x), ay = ry / float(screen_y);
        // Truncation to a whole divisor decides the fit. Letter d gives 1800 x 1200 counts, so ax
        // = 2.8125 and ay = 2.5: pick gets 1, round gets 3, plain and draw get 2. At letter j
        // (28.125 and 25) the four differ: pick 24, round 29, plain 25, draw 28.
        switch (fit) {
        case tablet_fit::pick: w = int32_t(std::min(ax - 1.0f, ay - 1.0f)); break;
        case tablet_fit::round: w = int32_t(std::max(ax + 1.0f, ay + 1.0f)); break;
        case tablet_fit::plain: w = int32_t(std::min(ax, ay)); break;
        default: w = int32_t(std::max(ax, ay)); break;
        }
        // A divisor below 1 (no letter of the table gives one) would divide by zero.
        w = std::max<int32_t>(w, 1);
        // Half the excess over the screen is cut from each side; a negative offset centres a
        // smaller image. For letter d with round, 1800 / 3 = 600 gives -20 and 1200 / 3 = 400
        // gives -40.
        m.offset_x = int16_t((W / w - screen_x) / 2);
        m.offset_y = int16_t((H / w - screen_y) / 2);
    } else {
        // Here the smaller ratio makes everything fit and the larger fills the screen. Letter l
        // gives 18 x 12 counts and ratios 35.5 and 40: round and draw use 35 with offsets -5 and
        // -30, pick and plain use 40 with offsets 40 and 0.
        const float ax = float(screen_x) / rx, ay = float(screen_y) / ry;
        if (fit == tablet_fit::round || fit == tablet_fit::draw)
            w = int32_t(std::min(ax, ay));
        else
            w = int32_t(std::max(ax, ay));
        w = std::max<int32_t>(w, 1);
        m.offset_x = int16_t((w * W - screen_x) / 2);
        m.offset_y = int16_t((w * H - screen_y) / 2);
    }
    m.w = int16_t(w);
    return true;
}

void tablet_to_screen(const tablet_mapping& m, int16_t x, int16_t y, int16_t* sx, int16_t* sy)
{
    // 32 bits are needed before clamping: a 14-bit count of 16383 times a factor of 40 is 655320.
    // With letter d and round, the raw middle (900, 600) becomes 900 / 3 + 20 = 320 and 600 / 3 +
    // 40 = 240, the middle of the screen.
    int32_t px, py;
    if (m.shrink) {
        px = int32_t(x) / m.w - m.offset_x;
        py = int32_t(y) / m.w - m.offset_y;
    } else {
        px = int32_t(x) * m.w - m.offset_x;
        py = int32_t(y) * m.w - m.offset_y;
    }
    *sx = int16_t(std::clamp<int32_t>(px, 0, screen_x - 1));
    *sy = int16_t(std::clamp<int32_t>(py, 0, screen_y - 1));
}

// ---------------------------------------------------------------- bytes and reports

int16_t serial_get()
{
    // The data register is read only once the status shows a byte waiting. Since -1 lies outside
    // 0-255, a received 00h stays distinct from a time-out.
    for (int k = 0; k < serial_polls; ++k)
        if (vpc::inp(port(uart_lsr)) & lsr_data_ready) return int16_t(vpc::inp(port(uart_data)));
    return -1;
}

int16_t serial_put(uint8_t byte)
{
    // A byte is written only when the transmit holding register is empty, so the previous one is
    // not overwritten. For byte 00h the result is 0 whether or not it was sent.
    for (int k = 0; k < serial_polls; ++k) {
        if (vpc::inp(port(uart_lsr)) & lsr_thr_empty) {
            vpc::outp(port(uart_data), byte);
            return byte;
        }
    }
    return 0;
}

void setup_uart()
{
    // Bit 7 of line control switches offsets 0 and 1 to the divisor latch, so the next two writes
    // set its low and high byte: 115200 / 12 = 9600 baud.
    vpc::outp(port(uart_lcr), 0x80);
    vpc::outp(port(uart_data), 0x0C);
    vpc::outp(port(uart_ier), 0x00);
    // Clearing bit 7 gives offsets 0 and 1 back to data and interrupt enable; the write of 0 that
    // follows therefore turns interrupts off, whereas the same write above set the divisor.
    vpc::outp(port(uart_lcr), 0x0B);
    vpc::outp(port(uart_ier), 0x00);
    vpc::outp(port(uart_mcr), 0x0B);
}

tablet_report read_report()
{
    const tablet_report none = {no_report, 0, 0};
    int16_t b[5];
    int k = 0;
    // Bytes without bit 7 are the tail of a report whose start was missed; skipping them brings
    // the reader back into step. A time-out at any byte drops the whole report.
    for (; k < 100; ++k) {
        b[0] = serial_get();
        if (b[0] < 0) return none;
        if (b[0] & 0x80) break;
    }
    if (k == 100) return none;
    for (int i = 1; i < 5; ++i) {
        b[i] = serial_get();
        if (b[i] < 0) return none;
    }
    tablet_report r;
    // The mask leaves 0-7, so a real report cannot be mistaken for no_report.
    r.buttons = uint8_t(b[0] & 7);
    // The low seven bits come first: bytes 28h and 46h give 70 * 128 + 40 = 9000.
    r.x = int16_t((b[2] & 0x7F) * 128 + (b[1] & 0x7F));
    r.y = int16_t((b[4] & 0x7F) * 128 + (b[3] & 0x7F));
    return r;
}

int16_t probe_tablet()
{
    setup_uart();
    // Each round sends 00h and reads away whatever is still arriving, so that old bytes are not
    // taken for the answer to 'a'.
    for (int k = 0; k < 5; ++k) {
        serial_put(0x00);
        read_report();
    }
    // Clearing the shared report keeps an X left from an earlier base from passing the test at the
    // end.
    last_report = {no_report, 0, 0};
    for (int k = 0; k < 5; ++k) {
        serial_put('a');
        last_report = read_report();
        if (last_report.buttons != no_report) break;
    }
    // A well-formed report is not enough: only these two X counts are accepted as the tablet's
    // answer.
    return (last_report.x == 9000 || last_report.x == 5850) ? 1 : 0;
}

int16_t find_tablet(int16_t mode)
{
    int tried = 0;
    bool found = false;
    while (tried < tablet_base_count && !found) {
        // tablet_port is set before the probe because every serial routine addresses the UART
        // through it; on success it simply stays on the base found.
        tablet_port = int16_t(tablet_bases[tried++]);
        found = probe_tablet() == 1;
    }
    if (!found) {
        vpc::con_printf("  i = %d\n", tried);
        vpc::getch();
        skarvel_fatal("\n  Digitizer Not Connected To Valid COM Port!");
    }
    if (mode < 2) {
        serial_put(0x00);
        return 1;
    }
    vpc::con_printf("\n  Tablet Found Connected");
    switch (uint16_t(tablet_port)) {
    case 0x3F8: vpc::con_printf(" To COM1 !"); break;
    case 0x2F8: vpc::con_printf(" To COM2 !"); break;
    case 0x3220: vpc::con_printf(" To COM3 !"); break;
    case 0x3228: vpc::con_printf(" To COM4 !"); break;
    default: vpc::con_printf(" To COM = %x!(hex)", unsigned(uint16_t(tablet_port))); break;
    }
    vpc::pc_exit(1);
}

int16_t find_tablet(int16_t mode, int16_t* port_out)
{
    const int16_t r = find_tablet(mode);
    // Reached only for modes below 2, as the other paths end the program inside the call.
    if (port_out) *port_out = tablet_port;
    return r;
}

// ---------------------------------------------------------------- pointing

int16_t tablet_pick(int16_t* x, int16_t* y, char letter, int16_t* raw_x, int16_t* raw_y, int16_t colour)
{
    return pick(x, y, letter, raw_x, raw_y, tablet_fit::pick, 0, true, colour);
}

int16_t tablet_pick_round(int16_t* x, int16_t* y, char letter, int16_t* raw_x, int16_t* raw_y, int16_t colour)
{
    return pick(x, y, letter, raw_x, raw_y, tablet_fit::round, 3, true, colour);
}

int16_t tablet_pick_plain(int16_t* x, int16_t* y, char letter, int16_t* raw_x, int16_t* raw_y)
{
    return pick(x, y, letter, raw_x, raw_y, tablet_fit::plain, 3, false, 0);
}

int16_t tablet_pick_xy(int16_t* x, int16_t* y, char letter)
{
    return pick(x, y, letter, nullptr, nullptr, tablet_fit::plain, 3, false, 0);
}

int16_t tablet_draw(int16_t colour, char letter)
{
    tablet_mapping m{};
    if (!tablet_map_for(counts_per_inch(letter), tablet_fit::draw, m)) return -1;
    puck_marker marker(3, true, colour);
    start_tracking(letter);
    bool have_first = false;
    int16_t first_x = 0, first_y = 0, last_x = 0, last_y = 0;
    for (;;) {
        if (esc_dropping_others()) {
            marker.erase();
            return 1;
        }
        const tablet_report r = read_report();
        if (r.buttons == no_report) continue;
        last_report = r;
        int16_t sx, sy;
        tablet_to_screen(m, r.x, r.y, &sx, &sy);
        switch (r.buttons) {
        case 0: marker.move(sx, sy); break;
        // No press is latched here, unlike in tablet_digitize: while button 1 is held, each report
        // adds a vertex, so a dragged puck draws a continuous trace. The marker is erased first so
        // that putting its saved pixels back cannot wipe out the new line.
        case 1:
            marker.erase();
            if (!have_first) {
                plot_pixel(0, sx, sy, colour);
                first_x = sx;
                first_y = sy;
                have_first = true;
            } else {
                draw_line(0, last_x, last_y, sx, sy, colour);
            }
            last_x = sx;
            last_y = sy;
            break;
        case 2:
            marker.erase();
            // With two or more vertices this adds a last one at the puck and joins it to the
            // first. Clearing have_first afterwards makes further reports of the held button draw
            // nothing.
            if (have_first) {
                draw_line(0, last_x, last_y, sx, sy, colour);
                draw_line(0, sx, sy, first_x, first_y, colour);
            }
            have_first = false;
            break;
        case 4:
            marker.erase();
            have_first = false;
            break;
        default: break;
        }
    }
}

int16_t tablet_digitize(const char* base, int16_t colour, char letter)
{
    tablet_mapping m{};
    if (!tablet_map_for(counts_per_inch(letter), tablet_fit::round, m)) return -1;
    const std::string name = std::string(base) + ".xyc";
    vpc::dos_replace out_file(name, "wt");
    if (!out_file) return -1;
    std::FILE* out = out_file.get();
    puck_marker marker(3, true, colour);
    start_tracking(letter);

    int line_number = 1;
    int point = 0;  // points of the current line
    int16_t first_x = 0, first_y = 0, first_sx = 0, first_sy = 0;
    int16_t last_x = 0, last_y = 0, last_sx = 0, last_sy = 0;
    bool held = false;
    auto separator = [&] { std::fputs(point % 4 == 0 ? "\n" : "  ", out); };
    auto new_line = [&] {
        point = 0;
        ++line_number;
    };
    for (;;) {
        if (esc_dropping_others()) {
            marker.erase();
            return out_file.commit() ? 1 : -1;
        }
        const tablet_report r = read_report();
        if (r.buttons == no_report) continue;
        last_report = r;
        int16_t sx, sy;
        tablet_to_screen(m, r.x, r.y, &sx, &sy);
        if (r.buttons == 0) {
            held = false;
            marker.move(sx, sy);
            continue;
        }
        if (held) continue;  // a press is taken once
        held = true;
        marker.erase();
        switch (r.buttons) {
        case 1:
            // A press on the point just written adds nothing.
            if (point > 0 && r.x == last_x && r.y == last_y) break;
            if (point == 0) std::fprintf(out, "\n%3d", line_number);
            separator();
            std::fprintf(out, "%4d %4d", r.x, r.y);
            if (point == 0) {
                first_x = r.x;
                first_y = r.y;
                first_sx = sx;
                first_sy = sy;
            } else {
                draw_line(0, last_sx, last_sy, sx, sy, colour);
            }
            last_x = r.x;
            last_y = r.y;
            last_sx = sx;
            last_sy = sy;
            ++point;
            break;
        case 2:
            if (point == 0) break;
            draw_line(0, last_sx, last_sy, first_sx, first_sy, colour);
            separator();
            std::fprintf(out, "%4d %4d//", first_x, first_y);
            new_line();
            break;
        case 3: line_number = 1; break;
        case 4:
            if (point == 0) break;
            std::fputs("//", out);
            new_line();
            break;
        default: break;
        }
    }
}

int16_t tablet_self_test()
{
    // Ten rounds of 00h, each followed by a read, clear out bytes still arriving before the test
    // begins.
    for (int k = 0; k < 10; ++k) {
        serial_put(0x00);
        pause_turns(4000);
        serial_get();
    }
    int16_t verdict = 1;
    // The faults are reported in the first round only; later rounds repeat 't' and 'w' merely to
    // wait for bit 3 of the status, so an unanswered wait does not fill the screen with messages.
    for (bool first = true;; first = false) {
        pause_turns(8000);
        serial_put('t');
        pause_turns(8000);
        serial_get();
        int16_t status = -1;
        for (int k = 0; k < 10 && status < 0; ++k) {
            pause_turns(8000);
            serial_put('w');
            status = serial_get();
        }
        if (status < 0) {
            vpc::con_printf("\n    No Test Response From Digitizer!");
            return 0;
        }
        // 8Fh has all four tested bits set. The result is verdict rather than 1 because a failure
        // noted in the first round still counts when a later round reads 8Fh.
        if (status == 0x8F) return verdict;
        if (first) {
            // A clear bit means failure. Status 8Eh prints the analog message, sets verdict to 0
            // and then returns it at the bit 3 test; 87h passes these three checks and goes on to
            // the wait. A clear bit 1 ends the test at once.
            if (!(status & 1)) {
                vpc::con_printf("\n   Analog circuitry test failure!");
                verdict = 0;
            }
            if (!(status & 2)) {
                vpc::con_printf("\n   Cursor/Stylus Operation Failure!");
                vpc::con_printf("\n   Please Check Cursor/Stylus Cord Connection");
                return 0;
            }
            if (!(status & 4)) {
                vpc::con_printf("\n    Digital Circuit failure!");
                verdict = 0;
            }
        }
        if (status & 8) return verdict;
        if (first) {
            vpc::con_printf("\n E R R O R   D E T E C T E D || Either #1 or #2 is true:\n\n");
            vpc::con_printf(" 1.    The cursor/stylus is NOT in proximity");
            vpc::con_printf(" 2.    Grid operation/connection failure.\n\n");
        }
        // The wait for proximity would never end without the cursor: Esc leaves it.
        if (esc_dropping_others()) return 0;
    }
}

int16_t parse_port_hex(const char* text)
{
    const size_t n = text ? std::strlen(text) : 0;
    // At most four digits, so the value fits 16 bits. Null and empty text both have length 0 and
    // are refused.
    bool ok = n >= 1 && n <= 4;
    uint16_t value = 0;
    for (size_t k = 0; ok && k < n; ++k) {
        // Digits are taken from the right, the k-th shifted by 4 * k bits: "3f8" builds 8h, then
        // F8h, then 3F8h. Upper-case letters fall through to the error.
        const char c = text[n - 1 - k];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else {
            ok = false;
            break;
        }
        value = uint16_t(value | (digit << (4 * k)));
    }
    if (!ok) {
        vpc::con_printf(" Error Illegal Hex address specified!");
        vpc::con_printf("\n Please check your serial port address!");
        return 0;
    }
    // Stored only after the whole text has been accepted, so an error leaves the previous port in
    // use.
    tablet_port = int16_t(value);
    return 1;
}
