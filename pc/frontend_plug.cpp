// Where the window front end and the compressing PNG writer plug in: loaded
// from their module the first time a window opens or a PNG file is written
// or read. A program without the loader runs without a window and writes its
// shots uncompressed.
#include "pc/frontend.h"

namespace vpc::fe {

namespace {

window_module_loader loader = nullptr;
bool load_tried = false;
std::string load_failure;
window_module module;

// The module, loaded once on the first need; false with the reason when
// this program has none or it cannot be loaded.
bool module_loaded(std::string& why)
{
    if (!load_tried) {
        load_tried = true;
        if (!loader)
            load_failure = "this program has no window front end";
        else if (!loader(module, load_failure))
            module = window_module{};
    }
    if (module.window) return true;
    why = load_failure;
    return false;
}

}  // namespace

void plug_window_loader(window_module_loader load) { loader = load; }

bool window_available(std::string& why) { return module_loaded(why); }

bool window_open(int scale, std::string& why) { return module_loaded(why) && module.window->open(scale, why); }

// The calls below only act on a window that was opened, so they never load
// the module themselves.
void window_close()
{
    if (module.window) module.window->close();
}

bool window_is_open() { return module.window && module.window->is_open(); }

void window_pump(int block_ms)
{
    if (module.window) module.window->pump(block_ms);
}

void window_present(bool force)
{
    if (module.window) module.window->present(force);
}

bool window_capture(dev::screen_image& out) { return module.window && module.window->capture(out); }

void window_warp(int x, int y)
{
    if (module.window) module.window->warp(x, y);
}

bool png_write(const std::string& path, const dev::screen_image& img, std::string& err)
{
    // Without the module the same pixels are written uncompressed.
    std::string why;
    return module_loaded(why) ? module.write(path, img, err) : png_write_stored(path, img, err);
}

bool png_read(const std::string& path, dev::screen_image& img, std::string& err)
{
    std::string why;
    if (module_loaded(why)) return module.read(path, img, err);
    err = "cannot read " + path + ": " + why;
    return false;
}

}  // namespace vpc::fe
