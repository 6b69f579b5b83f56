// The three host profiles.
#include "screen/host_profile.h"

#include "screen/textscreen.h"

const host_profile tarnu_profile = {"tarnu", 113, 79, true, true, true, nullptr, nullptr};
const host_profile skarvel_profile = {"skarvel", 112, 112, false, false, false, nullptr, nullptr};
const host_profile quendle_profile = {"quendle", 112, 112, false, true, false, nullptr, nullptr};

host_profile host = tarnu_profile;

void set_host_profile(const host_profile& profile)
{
    host = profile;
    text_colours.frame = profile.frame_attribute;
    text_colours.title = profile.title_attribute;
}
