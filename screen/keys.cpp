/*
 * Feeds console keys through a first-in, first-out queue. Of the functions here esc_keeping_others
 * alone fills it, and ui_getch empties it before it asks the console, so keys come out in the
 * order they were typed.
 */
#include "screen/keys.h"

#include <deque>

#include "pc/vpc.h"

namespace {

std::deque<int> kept_keys;

}  // namespace

int ui_getch()
{
    if (!kept_keys.empty()) {
        int k = kept_keys.front();
        kept_keys.pop_front();
        return k;
    }
    return vpc::getch();
}

bool ui_kbhit() { return !kept_keys.empty() || vpc::kbhit(); }

void ui_keys_clear() { kept_keys.clear(); }

bool esc_dropping_others()
{
    if (!ui_kbhit()) return false;
    const int k = ui_getch();
    if (k == 27) return true;
    if (k == 0 && ui_kbhit()) ui_getch();  // the scan code belongs to it
    return false;
}

bool esc_keeping_others()
{
    // Asks the console itself: ui_kbhit would be true for a kept key, and vpc::getch would then
    // wait.
    if (!vpc::kbhit()) return false;
    int k = vpc::getch();
    if (k == 27) return true;
    kept_keys.push_back(k);
    if (k == 0) kept_keys.push_back(vpc::getch());  // the scan code belongs to it
    return false;
}
