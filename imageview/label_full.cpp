// tarnu's description reader: the core with the search directories, the
// projection set-up, captions and the menu update.
#include <cstdarg>
#include <string>

#include "imageview/label_tarnu.h"
#include "imageview/search_dirs.h"
#include "imageview/state.h"
#include "pc/vpc.h"
#include "screen/driver.h"

void tarnu_fatal(const char* format, ...)
{
    // The message must be seen: leave a graphics mode first.
    text_mode_for_message();
    va_list args;
    va_start(args, format);
    vpc::con_vprintf(format, args);
    va_end(args);
    vpc::pc_exit(vpc::exit_failed);
}

int16_t read_label_file(const char* name, int16_t slot)
{
    std::string own(name);  // the name may be a field of the slot
    if (slot < 0 || slot >= label_slot_count) return -1;
    vpc::dos_file f(open_in_dirs_rt(own.c_str()));
    if (!f) return -1;
    label_read_result r = read_label_core(f.get(), own.c_str(), image_labels, slot, full_label_mode());
    f.close();
    if (!r.message.empty()) tarnu_fatal("%s", r.message.c_str());
    return r.result;
}

void copy_image_record(int16_t dst, int16_t src)
{
    if (dst < 0 || dst >= label_slot_count || src < 0 || src >= label_slot_count) return;
    copy_record(image_labels[dst], image_labels[src]);
}
