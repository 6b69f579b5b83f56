// tarnu's description reader: the core with the search directories, the
// projection set-up, captions and the menu update.
#include <string>

#include "imageview/label_tarnu.h"
#include "imageview/search_dirs.h"
#include "imageview/state.h"
#include "pc/vpc.h"
#include "screen/driver.h"

void text_mode_for_message() {
    vpc::regs r;
    r.ax = 0x0F00;  // current video mode
    vpc::int86(0x10, r);
    uint8_t mode = r.al() & 0x7F;
    if (!(mode <= 3 || mode == 7)) text_mode();
}

void label_fatal(const std::string& message) {
    // The message must be seen: leave a graphics mode first.
    text_mode_for_message();
    vpc::con_printf("%s", message.c_str());
    vpc::pc_exit(0);
}

int16_t read_label_file(const char* name, int16_t slot) {
    std::string own(name);  // the name may be a field of the slot
    if (slot < 0 || slot >= label_slot_count) return -1;
    vpc::dos_file f(open_in_dirs_rt(own.c_str()));
    if (!f) return -1;
    label_read_result r = read_label_core(f.get(), own.c_str(), image_labels, slot, full_label_mode());
    f.close();
    if (!r.message.empty()) label_fatal(r.message);
    return r.result;
}

void copy_image_record(int16_t dst, int16_t src) {
    if (dst < 0 || dst >= label_slot_count || src < 0 || src >= label_slot_count) return;
    copy_record(image_labels[dst], image_labels[src]);
}
