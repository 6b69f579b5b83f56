// skarvel: the interactive editor of line files.
#include "lineedit/editor.h"
#include "lineedit/run.h"
#include "pc/vpc.h"
#include "screen/host_profile.h"

int main(int argc, char** argv)
{
    vpc::pc_start(vpc::program_kind::graphics, "skarvel");
    // skarvel's screen-library profile: frame and title 112, every code
    // written, the pointer and the menu bar leave the keys alone.
    const host_profile profile = {"skarvel", 112, 112, false, false, false, &display_mode, set_palette_hook};
    set_host_profile(profile);
    vpc::pc_exit(skarvel_run(argc, argv));
}
