// The projection set-up of Albers and Mercator descriptions, and the menu
// update after a description was read.
#include "imageview/label_tarnu.h"
#include "imageview/state.h"
#include "mapproj/mapproj.h"
#include "pc/vpc.h"

namespace {

void setup_albers(int16_t row, double lat0, double lat1, double lat2, double lon0)
{
    albers_setup(row, lat0, lat1, lat2, lon0);
}

// The Mercator of the description on an all-zero window; X0, Y0 are the
// window position of the first pixel of the first line.
bool setup_mercator(double lat, double lon, double pixsize, double& x0, double& y0)
{
    image_window = window_rect{0, 0, 0, 0};
    map_params p;
    p.pixsize = pixsize;
    if (set_map_control('m', &p) != map_ok) return false;
    return cc_ll2xy(&x0, &y0, lat, lon) == map_ok;
}

void menus_after_read(int16_t slot)
{
    if (label_menu_table) update_menus(label_menu_table, slot);
}

}  // namespace

menu_item* label_menu_table = nullptr;

label_reader_mode full_label_mode()
{
    label_reader_mode m;
    m.albers = setup_albers;
    m.mercator = setup_mercator;
    m.after_read = menus_after_read;
    return m;
}

bool graph_files_present()
{
    vpc::dos_find f;
    return vpc::dos_findfirst("*.grf", f);
}

bool menu_code_enabled(char code, int16_t slot, bool graph_files)
{
    if (slot < 0 || slot >= label_slot_count) return false;
    switch (code) {
    case 'c': return image_labels[slot].caption_block.caption_count >= 1;
    case 'l': return projection_code != 0 && graph_files && mouse_found != 0;
    case 'b': return projection_code != 0 && vector_set_table.vector_set_count != 0;
    default: return true;
    }
}

void update_menus(menu_item* table, int16_t slot)
{
    if (!table) return;
    bool graph_files = graph_files_present();
    for (menu_item* e = table; e->title && e->title[0] != '*'; ++e) {
        int n = e->count < 0 ? 0 : (e->count > menu_max_subitems ? menu_max_subitems : e->count);
        for (int i = 0; i < n; ++i)
            e->sub[i].enabled = menu_code_enabled(char(e->sub[i].code), slot, graph_files) ? 1 : 0;
    }
}
