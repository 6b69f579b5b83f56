// skarvel: the interactive editor of line files.
#include "lineedit/editor.h"
#include "lineedit/run.h"
#include "pc/vpc.h"
#include "screen/host_profile.h"

int main(int argc, char** argv)
{
    vpc::pc_start(vpc::program_kind::graphics, "skarvel");
    host_profile profile = skarvel_profile;
    profile.display_type = &display_mode;
    profile.set_palette = set_palette_hook;
    set_host_profile(profile);
    vpc::pc_exit(skarvel_run(argc, argv));
}
