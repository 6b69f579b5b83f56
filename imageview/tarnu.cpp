// tarnu: image display and analysis.
#include "imageview/startup.h"
#include "pc/vpc.h"

int main(int argc, char** argv)
{
    vpc::pc_start(vpc::program_kind::graphics, "tarnu");
    vpc::pc_exit(tarnu_main(argc, argv));
}
