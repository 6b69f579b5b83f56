// Console keys of tarnu's views and menus, with a look-ahead: a drawing that
// tests for Esc between rows keeps any other key it took for the next read
// here, so keys typed ahead during a drawing are not lost.
#pragma once

#include <cstdint>

// The next key (waiting for one); an extended key comes as 0, then its scan
// code, as from the console.
int ui_getch();
// Whether a key is waiting (kept or at the console).
bool ui_kbhit();
// Takes a waiting key: true when it is Esc; any other key is kept for
// ui_getch. False at once when no key is waiting.
bool esc_waiting();
// Forgets the kept keys.
void ui_keys_clear();
