// The screen library's tests run under profiles with the values of its three
// hosts (each host defines its own; the library knows none of them).
#pragma once

#include "screen/host_profile.h"

inline const host_profile tarnu_profile = {"tarnu", 113, 79, true, true, true, nullptr, nullptr};
inline const host_profile skarvel_profile = {"skarvel", 112, 112, false, false, false, nullptr, nullptr};
inline const host_profile quendle_profile = {"quendle", 112, 112, false, true, false, nullptr, nullptr};
