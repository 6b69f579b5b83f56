// Console keys read between drawing steps, with a look-ahead: a drawing that
// tests for Esc may keep any other key it took, and the next read here
// returns it first, so keys typed ahead during a drawing are not lost.
#pragma once

// The next key (waiting for one), a kept key first; an extended key comes as
// 0, then its scan code, as from the console.
int ui_getch();
// Whether a key is waiting (kept or at the console).
bool ui_kbhit();
// Forgets the kept keys.
void ui_keys_clear();

// The Esc test between drawing steps, two ways. Both answer false at once
// when no key is waiting, and true when the key taken is Esc.
//
// Takes one waiting key (a kept one first); any key other than Esc is
// dropped, an extended key with its scan code.
bool esc_dropping_others();
// Takes one key waiting at the console (past any kept keys); any key other
// than Esc is kept for ui_getch, an extended key with its scan code.
bool esc_keeping_others();
