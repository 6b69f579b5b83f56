// The keyboard: the BIOS queue of (ASCII, scan code) pairs, the key-waiting
// test and the unbuffered reads. An extended key (ASCII 0) arrives as 0 and
// then its scan code on the next read.
#include <cctype>
#include <deque>
#include <utility>

#include "pc/frontend.h"

namespace vpc {

namespace {

// Queues keys as pairs of ASCII and scan code and gives them to the program one value at a time.
// key_push fills the queue, key_read takes pairs off it and waits when it is empty, and getch
// splits an extended key over two calls through pending_scan. A half-read key still counts as
// waiting for kbhit, while key_pending looks at the queue alone.
std::deque<std::pair<uint8_t, uint8_t>> queue;
int pending_scan = -1;  // second half of an extended key, -1 when none

struct named_key {
    const char* name;
    uint8_t ascii, scan;
};

constexpr named_key named_keys[] = {
    {"Enter", 13, 0x1C}, {"Esc", 27, 0x01}, {"Backspace", 8, 0x0E}, {"Tab", 9, 0x0F},   {"Space", 32, 0x39},
    {"Up", 0, 0x48},     {"Down", 0, 0x50}, {"Left", 0, 0x4B},      {"Right", 0, 0x4D}, {"Home", 0, 0x47},
    {"End", 0, 0x4F},    {"PgUp", 0, 0x49}, {"PgDn", 0, 0x51},      {"Ins", 0, 0x52},   {"Del", 0, 0x53},
    {"F1", 0, 0x3B},     {"F2", 0, 0x3C},   {"F3", 0, 0x3D},        {"F4", 0, 0x3E},    {"F5", 0, 0x3F},
    {"F6", 0, 0x40},     {"F7", 0, 0x41},   {"F8", 0, 0x42},        {"F9", 0, 0x43},    {"F10", 0, 0x44},
};

bool same_ignoring_case(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
    // Both must end together, or "F1" would match "F10".
    return i == a.size() && !b[i];
}

}  // namespace

namespace fe {

uint8_t scan_of_char(uint8_t c)
{
    static const char* const rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
    static const char* const shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
    static const uint8_t first[] = {0x02, 0x10, 0x1E, 0x2B};
    if (c == ' ') return 0x39;
    if (c == 13 || c == 10) return 0x1C;
    if (c == 27) return 0x01;
    if (c == 8 || c == 127) return 0x0E;
    if (c == 9) return 0x0F;
    // Codes 8, 9, 10 and 13 were answered above, so Ctrl-H gets Backspace's scan code and not that
    // of H.
    if (c >= 1 && c <= 26) return scan_of_char(uint8_t('a' + c - 1));  // Ctrl-letter
    // Scan codes run on along a keyboard row, so the code is the row's first plus the column: 'S'
    // is column 1 of the third row, 0x1E + 1 = 0x1F. Each shifted row must stay as long as its
    // plain one, as one index serves both.
    for (int r = 0; r < 4; ++r)
        for (int i = 0; rows[r][i]; ++i)
            if (rows[r][i] == char(c) || shifted[r][i] == char(c)) return uint8_t(first[r] + i);
    return 0;
}

bool key_from_name(const std::string& name, uint8_t& ascii, uint8_t& scan)
{
    if (name.size() == 1) {
        ascii = uint8_t(name[0]);
        scan = scan_of_char(ascii);
        return true;
    }
    for (const named_key& k : named_keys)
        if (same_ignoring_case(name, k.name)) {
            ascii = k.ascii;
            scan = k.scan;
            return true;
        }
    // Only letters are taken after "Alt-": "Alt-X" gives ASCII 0 and scan code 0x2D.
    if (name.size() == 5 && same_ignoring_case(name.substr(0, 4), "Alt-") && std::isalpha(uint8_t(name[4]))) {
        ascii = 0;
        scan = scan_of_char(uint8_t(std::tolower(uint8_t(name[4]))));
        return true;
    }
    return false;
}

int key_read(bool line_mode)
{
    if (queue.empty() && !wait_key(line_mode)) {
        end_of_input_read();
        return -1;
    }
    // A wait can succeed without having queued a key; that also returns -1, but without reporting
    // the end of input.
    if (queue.empty()) return -1;
    const auto [ascii, scan] = queue.front();
    queue.pop_front();
    return ascii | (scan << 8);
}

}  // namespace fe

namespace dev {

void key_push(uint8_t ascii, uint8_t scan)
{
    // When the queue is full the new key is dropped and the older ones stay.
    if (queue.size() < fe::key_queue_capacity) queue.emplace_back(ascii, scan);
}

bool key_pending() { return !queue.empty(); }

void key_clear()
{
    queue.clear();
    pending_scan = -1;
}

}  // namespace dev

bool kbhit()
{
    if (pending_scan >= 0 || !queue.empty()) return true;
    // This call may queue a key, so the queue is tested again after it.
    fe::kbhit_empty();
    return !queue.empty();
}

int getch()
{
    if (pending_scan >= 0) {
        const int s = pending_scan;
        pending_scan = -1;
        return s;
    }
    const int k = fe::key_read(false);
    // With no key to be had, the program reads Esc.
    if (k < 0) return 27;
    const int ascii = k & 0xFF, scan = k >> 8;
    // Up arrives as 0x4800, so this call returns 0 and the next 0x48. 0xE0 marks an extended key
    // only with a scan code; without one it is an ordinary character.
    if (ascii == 0 || (ascii == 0xE0 && scan != 0)) {
        pending_scan = scan;
        return 0;
    }
    return ascii;
}

int getche()
{
    // Must be noted before getch clears it: the second half of F1 is 0x3B, which would otherwise
    // be echoed as a semicolon.
    const bool second_half = pending_scan >= 0;
    const int c = getch();
    // The parts of an extended key and control keys other than CR and
    // Backspace are not shown.
    if (!second_half && (c >= 32 || c == 13 || c == 8) && c != 127) con_putc(char(c == 13 ? '\r' : c));
    return c;
}

}  // namespace vpc
