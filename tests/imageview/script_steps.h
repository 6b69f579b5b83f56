// Steps of headless scripts for tarnu's pointer dialogues: the mouse driver
// counts four units a pixel (mouse divisor 4), except in the menu bar, which
// counts pixels while it runs.
#pragma once

#include <string>

namespace script_steps {

inline std::string at(int x, int y) { return "mouse " + std::to_string(x * 4) + " " + std::to_string(y * 4) + "\n"; }
inline std::string bar_at(int x, int y) { return "mouse " + std::to_string(x) + " " + std::to_string(y) + "\n"; }
// A menu bar title: its first poll (the release count) comes before the bar
// puts the pointer back, so the move is given twice.
inline std::string menu(int i) { return bar_at(80 * i + 40, 5) + bar_at(80 * i + 40, 5) + "click left\n"; }
inline std::string sub(int i, int j) { return menu(i) + bar_at(80 * i + 40, 16 + 16 * j + 8) + "click left\n"; }
inline std::string pick(int x, int y) { return at(x, y) + "click left\n"; }
// A pick closed with Esc; the release wait after it polls once more.
inline std::string close_pick(int x, int y) { return at(x, y) + "key Esc\n" + at(x, y); }
inline std::string answer(const std::string& t) { return "type " + t + "\nkey Enter\n"; }

}  // namespace script_steps
