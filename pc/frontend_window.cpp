// The window front end (SDL2): the whole PC screen scaled by a whole factor,
// host keys to ASCII and scan codes, the host pointer to the mouse driver,
// and the driver's pointer drawn over the picture when it is shown.
#include <SDL.h>

#include <algorithm>
#include <chrono>

#include "pc/frontend.h"

namespace vpc::fe {

namespace {

// Shows the emulated screen in an SDL2 window and turns host keys and pointer events into calls on
// the program. The program enters through the ops table given out by the module's entry, and calls
// go back through host, which that entry sets first. A pump presents the picture if something
// changed, then handles the queued events. Presenting renders into sw.frame, fits window and
// texture to it, and draws the pointer on a copy. All of it shares the one sw object, where a null
// window means closed.
struct sdl_window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int tex_w = 0, tex_h = 0;  // the picture's own size
    int scale_setting = 0;     // VPC_SCALE, 0 = fit the host screen
    bool wanted = false;       // opened once: reopened after a failed program replacement
    bool dirty = true;         // redraw even when the picture did not change
    // Starts at all ones, so an ordinary first generation number counts as a change.
    uint64_t shown_generation = ~uint64_t(0);
    mouse_view shown_pointer;
    std::chrono::steady_clock::time_point last_present;
    // The picture as rendered, never with the pointer in it; composed is the copy that gets the
    // pointer, so a pointer move can be redrawn without rendering again.
    dev::screen_image frame;
    std::vector<uint8_t> composed;
    // Taken together with frame in render_frame, so that pointer scaling matches the picture being
    // shown.
    int mode = 3;
};

// Never destroyed: the module is loaded after the program's shut-down was
// registered at exit, so a destructor of its own would run before that
// shut-down closes the window through it.
sdl_window& sw = *new sdl_window;
// Used without a null test throughout, which holds because the entry refuses a null host and sets
// this before the ops can be called. Only the pointer is kept, so the table must outlive the
// module's use.
const window_host* host = nullptr;

// Picks the largest whole factor at which the picture fits the first display, unless a positive
// setting overrides it. With 1920 by 1040 usable and a 640 by 400 picture, 1904 / 640 and 992 /
// 400 both give 2. A picture larger than the display still gets 1.
int fit_scale(int w, int h)
{
    if (sw.scale_setting > 0) return sw.scale_setting;
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 || w <= 0 || h <= 0) return 1;
    return std::max(1, std::min((r.w - 16) / w, (r.h - 48) / h));
}

void destroy()
{
    // The renderer owns its textures and draws to the window, so they go in the reverse order of
    // their creation. The pointers are then nulled because the other functions test them to tell
    // whether a window is open.
    if (sw.texture) SDL_DestroyTexture(sw.texture);
    if (sw.renderer) SDL_DestroyRenderer(sw.renderer);
    if (sw.window) SDL_DestroyWindow(sw.window);
    sw.texture = nullptr;
    sw.renderer = nullptr;
    sw.window = nullptr;
    sw.tex_w = sw.tex_h = 0;
}

void render_frame()
{
    host->video_render(sw.frame);
    // Later code indexes rgb by width and height and gives its data to SDL, so a buffer that does
    // not match its size is replaced here rather than passed on.
    if (sw.frame.width <= 0 || sw.frame.height <= 0 ||
        sw.frame.rgb.size() != size_t(sw.frame.width) * size_t(sw.frame.height) * 3) {
        sw.frame.width = 640;  // a card that shows nothing: a black screen
        sw.frame.height = 400;
        sw.frame.rgb.assign(640 * 400 * 3, 0);
    }
    sw.mode = host->current_mode();
}

// Makes the window and texture fit the picture's size.
bool fit_window()
{
    // The usual case: the texture is kept from frame to frame and only a new picture size, as
    // after a mode set, rebuilds it.
    if (sw.texture && sw.tex_w == sw.frame.width && sw.tex_h == sw.frame.height) return true;
    if (sw.texture) SDL_DestroyTexture(sw.texture);
    sw.tex_w = sw.frame.width;
    sw.tex_h = sw.frame.height;
    const int s = fit_scale(sw.tex_w, sw.tex_h);
    SDL_SetWindowSize(sw.window, sw.tex_w * s, sw.tex_h * s);
    // RGB24 is three bytes per pixel in the order of frame.rgb, so the pixels can be uploaded
    // without conversion. On failure the texture is null and the next call tries again.
    sw.texture = SDL_CreateTexture(sw.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, sw.tex_w, sw.tex_h);
    return sw.texture != nullptr;
}

// The pointer: an arrow, 'X' black outline, 'o' white inside.
constexpr const char* arrow[] = {
    "X",          "XX",         "XoX",     "XooX",     "XoooX",    "XooooX",    "XoooooX",   "XooooooX", "XoooooooX",
    "XooooooooX", "XoooooXXXX", "XooXooX", "XoX XooX", "XX  XooX", "X    XooX", "     XooX", "      XX",
};

// Scales the driver's coordinates to picture pixels and paints the arrow with its tip there. In a
// 320 by 200 graphics mode the driver's width is 640, so x = 320 lands on pixel 320 * 320 / 640 =
// 160.
void draw_pointer(std::vector<uint8_t>& rgb, int w, int h, const mouse_view& m)
{
    int vw = 640, vh = 200;
    host->mouse_virtual_size_of(sw.mode, w, h, vw, vh);
    const int px = int(int64_t(m.x) * w / vw), py = int(int64_t(m.y) * h / vh);
    for (int r = 0; r < int(std::size(arrow)); ++r)
        for (int c = 0; arrow[r][c]; ++c) {
            const char k = arrow[r][c];
            const int x = px + c, y = py + r;
            // Blanks leave the picture visible, and the parts beyond an edge are cut off; without
            // the range test they would wrap into the next row or write outside the buffer.
            if (k == ' ' || x < 0 || y < 0 || x >= w || y >= h) continue;
            const uint8_t v = k == 'X' ? 0 : 255;
            uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            p[0] = p[1] = p[2] = v;
        }
}

bool pointer_shown(const mouse_view& m) { return m.installed && m.shown; }

// Uploads the picture and copies it over the whole render target, but does not present it: present
// shows the result, while capture reads it back first.
void draw(bool with_pointer)
{
    if (!fit_window()) return;
    const mouse_view m = host->mouse_state();
    const std::vector<uint8_t>* pixels = &sw.frame.rgb;
    if (with_pointer && pointer_shown(m)) {
        sw.composed = sw.frame.rgb;
        draw_pointer(sw.composed, sw.frame.width, sw.frame.height, m);
        pixels = &sw.composed;
    }
    SDL_UpdateTexture(sw.texture, nullptr, pixels->data(), sw.frame.width * 3);
    SDL_RenderClear(sw.renderer);
    SDL_RenderCopy(sw.renderer, sw.texture, nullptr, nullptr);
}

// Brings the window up to date, or returns early when neither picture nor pointer changed. A
// pointer move alone redraws from the frame already held, since render_frame runs only for a new
// generation, a dirty window, a forced call or an empty frame.
void present(bool force)
{
    if (!sw.window) return;
    // Read before rendering, so that a change made during the rendering still differs from the
    // stored number at the next call.
    const uint64_t g = host->video_generation();
    const mouse_view m = host->mouse_state();
    // Movement of a hidden pointer does not count, which spares a redraw that would look the same.
    const bool pointer_moved = pointer_shown(m) != pointer_shown(sw.shown_pointer) ||
                               (pointer_shown(m) && (m.x != sw.shown_pointer.x || m.y != sw.shown_pointer.y));
    if (!force && !sw.dirty && g == sw.shown_generation && !pointer_moved) return;
    if (g != sw.shown_generation || sw.dirty || force || sw.frame.rgb.empty()) render_frame();
    draw(true);
    SDL_RenderPresent(sw.renderer);
    // Over the window the driver's pointer stands in for the host's.
    if (pointer_shown(m) != pointer_shown(sw.shown_pointer) || force)
        SDL_ShowCursor(pointer_shown(m) ? SDL_DISABLE : SDL_ENABLE);
    sw.shown_generation = g;
    sw.shown_pointer = m;
    sw.dirty = false;
    sw.last_present = std::chrono::steady_clock::now();
}

// Host pointer position in the window to mouse-driver coordinates.
void host_pointer(int px, int py)
{
    // The inverse of the scaling in draw_pointer, but from window pixels. In a 960 by 600 window
    // showing a 320 by 200 graphics mode, pixel (480, 300) becomes 480 * 640 / 960 = 320 and 300 *
    // 200 / 600 = 100.
    int ww = 1, wh = 1;
    SDL_GetWindowSize(sw.window, &ww, &wh);
    int vw = 640, vh = 200;
    host->mouse_virtual_size_of(sw.mode, sw.tex_w, sw.tex_h, vw, vh);
    if (ww <= 0 || wh <= 0) return;
    host->mouse_host_move(int(int64_t(px) * vw / ww), int(int64_t(py) * vh / wh));
}

// Pushes the keys that give no usable text: named keys first, then the keypad, then letters held
// with Alt or Ctrl. A plain letter pushes nothing here because its text event follows, and pushing
// both would double it.
void key_down(const SDL_KeyboardEvent& k)
{
    const SDL_Keycode sym = k.keysym.sym;
    const Uint16 mod = k.keysym.mod;
    struct special {
        SDL_Keycode sym;
        uint8_t ascii, scan;
    };
    static const special specials[] = {
        {SDLK_RETURN, 13, 0x1C},  {SDLK_KP_ENTER, 13, 0x1C}, {SDLK_ESCAPE, 27, 0x01}, {SDLK_BACKSPACE, 8, 0x0E},
        {SDLK_TAB, 9, 0x0F},      {SDLK_UP, 0, 0x48},        {SDLK_DOWN, 0, 0x50},    {SDLK_LEFT, 0, 0x4B},
        {SDLK_RIGHT, 0, 0x4D},    {SDLK_HOME, 0, 0x47},      {SDLK_END, 0, 0x4F},     {SDLK_PAGEUP, 0, 0x49},
        {SDLK_PAGEDOWN, 0, 0x51}, {SDLK_INSERT, 0, 0x52},    {SDLK_DELETE, 0, 0x53},  {SDLK_F1, 0, 0x3B},
        {SDLK_F2, 0, 0x3C},       {SDLK_F3, 0, 0x3D},        {SDLK_F4, 0, 0x3E},      {SDLK_F5, 0, 0x3F},
        {SDLK_F6, 0, 0x40},       {SDLK_F7, 0, 0x41},        {SDLK_F8, 0, 0x42},      {SDLK_F9, 0, 0x43},
        {SDLK_F10, 0, 0x44},
    };
    for (const special& s : specials)
        if (s.sym == sym) {
            host->key_push(s.ascii, s.scan);
            return;
        }
    // The keypad without Num Lock is the cursor block; with it, its digits
    // arrive as text input.
    static const special keypad[] = {
        {SDLK_KP_8, 0, 0x48}, {SDLK_KP_2, 0, 0x50},      {SDLK_KP_4, 0, 0x4B}, {SDLK_KP_6, 0, 0x4D},
        {SDLK_KP_7, 0, 0x47}, {SDLK_KP_1, 0, 0x4F},      {SDLK_KP_9, 0, 0x49}, {SDLK_KP_3, 0, 0x51},
        {SDLK_KP_0, 0, 0x52}, {SDLK_KP_PERIOD, 0, 0x53},
    };
    if (!(mod & KMOD_NUM))
        for (const special& s : keypad)
            if (s.sym == sym) {
                host->key_push(s.ascii, s.scan);
                return;
            }
    if (sym >= SDLK_a && sym <= SDLK_z) {
        const uint8_t scan = host->scan_of_char(uint8_t(sym));
        // Alt is tested first and so wins when both are held. Ctrl-C gives 'c' - 'a' + 1 = 3 with
        // the scan code of C.
        if (mod & KMOD_ALT)
            host->key_push(0, scan);
        else if (mod & KMOD_CTRL)
            host->key_push(uint8_t(sym - SDLK_a + 1), scan);
    }
    // Other characters arrive as text input.
}

void handle(const SDL_Event& ev)
{
    // Stands before the input source test, so the window can be closed even while a script
    // supplies the input.
    if (ev.type == SDL_QUIT || (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE)) {
        host->exit(0);
    }
    if (ev.type == SDL_WINDOWEVENT) {
        sw.dirty = true;
        return;
    }
    if (host->source() != input_source::window) return;  // a script drives the keys and the mouse
    switch (ev.type) {
    case SDL_KEYDOWN: key_down(ev.key); break;
    case SDL_TEXTINPUT:
        // key_down has already dealt with letters held with these keys, so their text must not add
        // a second key.
        if (SDL_GetModState() & (KMOD_CTRL | KMOD_ALT)) break;
        for (const char* p = ev.text.text; *p; ++p) {
            const uint8_t c = uint8_t(*p);
            // The text is UTF-8; the bytes of a character outside ASCII are all 128 or more and
            // are dropped here.
            if (c >= 32 && c < 127) host->key_push(c, host->scan_of_char(c));
        }
        break;
    case SDL_MOUSEMOTION: host_pointer(ev.motion.x, ev.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // The position goes first because the driver logs its current position with each button
        // transition.
        host_pointer(ev.button.x, ev.button.y);
        if (ev.button.button == SDL_BUTTON_LEFT)
            host->mouse_host_button(0, ev.type == SDL_MOUSEBUTTONDOWN);
        else if (ev.button.button == SDL_BUTTON_RIGHT)
            host->mouse_host_button(1, ev.type == SDL_MOUSEBUTTONDOWN);
        break;
    default: break;
    }
}

bool create(std::string& why)
{
    // Both hints must be set before what they affect: this one before SDL starts, so that it
    // leaves SIGINT and SIGTERM alone, and the next before the texture is made, so that scaling
    // picks the nearest pixel and stays sharp.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = SDL_GetError();
        return false;
    }
    // The window is sized from the picture, so a frame is needed before it can be made.
    render_frame();
    const int s = fit_scale(sw.frame.width, sw.frame.height);
    std::string title = host->program_name();
    sw.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, sw.frame.width * s,
                                 sw.frame.height * s, 0);
    if (sw.window) sw.renderer = SDL_CreateRenderer(sw.window, -1, 0);
    // Falls back to drawing in software when no default renderer can be had.
    if (sw.window && !sw.renderer) sw.renderer = SDL_CreateRenderer(sw.window, -1, SDL_RENDERER_SOFTWARE);
    if (!sw.window || !sw.renderer) {
        // The error text is taken before the clean-up, whose own SDL calls could replace it.
        why = SDL_GetError();
        destroy();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_SetRenderDrawColor(sw.renderer, 0, 0, 0, 255);
    SDL_ShowCursor(SDL_ENABLE);
    SDL_StartTextInput();
    sw.dirty = true;
    present(true);
    return true;
}

// The scale is stored even if the window is already open, where it takes effect at the next change
// of picture size. wanted is set only after a success, so pump never retries a window that failed
// to open the first time.
bool open_window(int scale, std::string& why)
{
    sw.scale_setting = scale;
    if (sw.window) return true;
    if (!create(why)) return false;
    sw.wanted = true;
    return true;
}

// Leaves sw.wanted set, so a later pump opens the window again.
void close_window()
{
    if (!sw.window) return;
    destroy();
    SDL_Quit();
}

bool window_shown() { return sw.window != nullptr; }

void pump(int block_ms)
{
    if (!sw.window) {
        std::string why;
        if (!sw.wanted || !create(why)) {
            // Without a window the wait is still kept, so that a caller polling in a loop does not
            // spin.
            if (block_ms > 0) SDL_Delay(Uint32(block_ms));
            return;
        }
    }
    present(false);
    SDL_Event ev;
    // Only the first event is waited for; the loop then drains the rest without blocking. The
    // picture was presented before this, so it is current during the wait.
    bool got = block_ms > 0 ? SDL_WaitEventTimeout(&ev, block_ms) != 0 : SDL_PollEvent(&ev) != 0;
    while (got) {
        handle(ev);
        got = SDL_PollEvent(&ev) != 0;
    }
    // Shows what the events changed, but no sooner than 16 ms after the last present, which limits
    // redraws when pump is called rapidly.
    if (std::chrono::steady_clock::now() - sw.last_present >= std::chrono::milliseconds(16)) present(false);
}

// Reads the pixels back from the renderer, without the pointer, and reduces them to the picture's
// own size. The readback comes before any present because the target's contents are not dependable
// afterwards. out is untouched if SDL fails.
bool capture(dev::screen_image& out)
{
    if (!sw.window) return false;
    render_frame();
    draw(false);
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(sw.renderer, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return false;
    std::vector<uint8_t> shown(size_t(ow) * size_t(oh) * 3);
    if (SDL_RenderReadPixels(sw.renderer, nullptr, SDL_PIXELFORMAT_RGB24, shown.data(), ow * 3) != 0) return false;
    out.width = sw.frame.width;
    out.height = sw.frame.height;
    out.rgb.assign(size_t(out.width) * size_t(out.height) * 3, 0);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Takes the first output pixel of each scaled block: at scale 2, picture column 5
            // reads output column 10.
            const size_t sx = size_t(int64_t(x) * ow / out.width), sy = size_t(int64_t(y) * oh / out.height);
            const uint8_t* s = &shown[(sy * size_t(ow) + sx) * 3];
            uint8_t* d = &out.rgb[(size_t(y) * size_t(out.width) + size_t(x)) * 3];
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    // The render target now holds a picture without the pointer, so a full redraw puts it back.
    sw.dirty = true;
    present(true);
    return true;
}

void warp(int x, int y)
{
    // The host pointer is moved only while it is over this window; otherwise it would be pulled
    // away from another one.
    if (!sw.window || host->source() != input_source::window || SDL_GetMouseFocus() != sw.window) return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(sw.window, &ww, &wh);
    int vw = 640, vh = 200;
    host->mouse_virtual_size_of(sw.mode, sw.tex_w, sw.tex_h, vw, vh);
    // Motion that happened before the program moved the pointer must not
    // move it back.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
    // Rounds up so that host_pointer, which rounds down, gets the same value back. With 640 units
    // over 960 pixels, x = 321 goes to pixel 482 and back to 321; rounding down would give 481 and
    // then 320.
    SDL_WarpMouseInWindow(sw.window, int((int64_t(x) * ww + vw - 1) / vw), int((int64_t(y) * wh + vh - 1) / vh));
}

const window_ops sdl_ops = {open_window, close_window, pump, present, capture, warp, window_shown};

}  // namespace

}  // namespace vpc::fe

// The module's entry: the window and the PNG writer and reader, for a
// program built with the same interface.
extern "C" __attribute__((visibility("default"))) bool vpc_window_module(int version, const vpc::fe::window_host* host,
                                                                         vpc::fe::window_module* out)
{
    // A refusal leaves out and the stored host unchanged, so the loader can try another place.
    if (version != vpc::fe::window_module_version || !host || !out) return false;
    vpc::fe::host = host;
    out->window = &vpc::fe::sdl_ops;
    out->write = vpc::fe::png_write_compressed;
    out->read = vpc::fe::png_read_file;
    return true;
}
