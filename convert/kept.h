// What the converters say of an output that could not be written.
#pragma once

#include <string>

#include "pc/vpc.h"

namespace convert {

// What is left under the name of a file that could not be written in its
// place: the old file as it was, or none.
inline std::string what_is_kept(const std::string& name)
{
    vpc::dos_stamp old;
    return vpc::dos_stamp_of(name, old) ? "The old '" + name + "' is kept as it was." : "No '" + name + "' is written.";
}

}  // namespace convert
