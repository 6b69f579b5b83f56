// The profile in force and the library's own.
#include "screen/host_profile.h"

#include "screen/textscreen.h"

const host_profile default_host_profile = {"default", 113, 79, true, true, true, nullptr, nullptr};

host_profile host = default_host_profile;

void set_host_profile(const host_profile& profile)
{
    host = profile;
    text_colours.frame = profile.frame_attribute;
    text_colours.title = profile.title_attribute;
}
