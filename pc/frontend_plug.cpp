// Where the window front end and the compressing screenshot writer plug in.
// A program that links neither runs without a window and writes its shots
// uncompressed.
#include "pc/frontend.h"

namespace vpc::fe {

namespace {

const window_ops* window = nullptr;
png_writer writer = nullptr;

}  // namespace

void plug_window(const window_ops* ops) { window = ops; }
void plug_png_writer(png_writer w) { writer = w; }

bool window_open(int scale, std::string& why)
{
    if (window) return window->open(scale, why);
    why = "this program has no window front end";
    return false;
}

void window_close()
{
    if (window) window->close();
}

bool window_is_open() { return window && window->is_open(); }

void window_pump(int block_ms)
{
    if (window) window->pump(block_ms);
}

void window_present(bool force)
{
    if (window) window->present(force);
}

bool window_capture(dev::screen_image& out) { return window && window->capture(out); }

void window_warp(int x, int y)
{
    if (window) window->warp(x, y);
}

bool png_write(const std::string& path, const dev::screen_image& img, std::string& err)
{
    return writer ? writer(path, img, err) : png_write_stored(path, img, err);
}

}  // namespace vpc::fe
