// vpc_probe KIND STEP...: a tiny program of the virtual PC for the front-end
// tests. KIND is console or graphics; each STEP does one thing and reports
// it on the console as "letter:result":
//   w  read a word        l  read a line       k  getch       e  getche
//   K  read keys until 'q' (ignores Esc)
//   d  a drawing loop that tests for a key between rows
//   h  a key-waiting loop that draws nothing
//   m  INT 33h function 3      r  INT 33h function 0      c  wait for a click
//   b  press and release counts of the left button (INT 33h functions 5, 6)
//   S  mode 13h, then host events pushed as the window's host would send them
//   p  a test pattern in mode 13h      x  end with status 7
#include <SDL.h>

#include <string>

#include "pc/frontend.h"
#include "pc/vpc.h"

namespace {

void pattern()
{
    vpc::regs r;
    r.ax = 0x0013;
    vpc::int86(0x10, r);
    vpc::outp(0x3C8, 0);
    for (int i = 0; i < 64; ++i) {
        vpc::outp(0x3C9, uint8_t(i));
        vpc::outp(0x3C9, uint8_t((i * 2) & 63));
        vpc::outp(0x3C9, uint8_t(63 - i));
    }
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) vpc::pokeb(0xA000, uint16_t(y * 320 + x), uint8_t((x / 5 + y / 50) & 63));
}

void host_events()
{
    vpc::regs r;
    r.ax = 0x0013;
    vpc::int86(0x10, r);
    vpc::fe::window_present(true);  // the window takes the mode's size
    const auto key = [](SDL_Keycode sym, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    };
    key(SDLK_UP, 0);
    key(SDLK_F10, 0);
    key(SDLK_x, KMOD_LALT);
    key(SDLK_c, KMOD_LCTRL);
    key(SDLK_RETURN, 0);
    key(SDLK_ESCAPE, 0);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.text[0] = 'q';
    SDL_PushEvent(&t);
    int w = 0, h = 0;
    SDL_GetWindowSize(SDL_GetWindowFromID(1), &w, &h);
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.x = w / 4;
    b.button.y = h / 2;
    SDL_PushEvent(&b);
    b.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&b);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool graphics = argc > 1 && std::string(argv[1]) == "graphics";
    vpc::pc_start(graphics ? vpc::program_kind::graphics : vpc::program_kind::console, "vpc_probe");
    for (int i = 2; i < argc; ++i) {
        const char step = argv[i][0];
        std::string s;
        vpc::regs r;
        switch (step) {
        case 'w':
            if (vpc::con_read_word(s))
                vpc::con_printf("w:%s\n", s.c_str());
            else
                vpc::con_puts("w:EOF\n");
            break;
        case 'l':
            if (vpc::con_read_line(s))
                vpc::con_printf("l:%s\n", s.c_str());
            else
                vpc::con_puts("l:EOF\n");
            break;
        case 'k': vpc::con_printf("k:%d\n", vpc::getch()); break;
        case 'e': {
            const int c = vpc::getche();
            vpc::con_printf("\ne:%d\n", c);
            break;
        }
        case 'K':
            while (vpc::getch() != 'q') {}
            vpc::con_puts("K:q\n");
            break;
        case 'd': {
            int got = -1;
            for (int row = 0; row < 400 && got < 0; ++row) {
                for (int c = 0; c < 2000; ++c) vpc::pokeb(0xB800, uint16_t((c * 2) % 4000), uint8_t('A' + row % 26));
                if (vpc::kbhit()) got = vpc::getch();
            }
            if (got < 0)
                vpc::con_puts("d:done\n");
            else
                vpc::con_printf("d:key:%d\n", got);
            break;
        }
        case 'h': {
            long n = 0;
            while (!vpc::kbhit() && n < 100000000L) ++n;
            vpc::con_printf("h:%d\n", vpc::kbhit() ? vpc::getch() : -1);
            break;
        }
        case 'm':
            r.ax = 3;
            vpc::int86(0x33, r);
            vpc::con_printf("m:%u,%u,%u\n", r.bx, r.cx, r.dx);
            break;
        case 'r':
            r.ax = 0;
            vpc::int86(0x33, r);
            vpc::con_printf("r:%u,%u\n", r.ax, r.bx);
            break;
        case 'c': {
            unsigned b = 0;
            for (int n = 0; n < 1000 && !b; ++n) {
                r.ax = 3;
                vpc::int86(0x33, r);
                b = r.bx;
            }
            for (int n = 0; n < 1000 && r.bx; ++n) {
                r.ax = 3;
                vpc::int86(0x33, r);
            }
            vpc::con_printf("c:%u at %u,%u\n", b, r.cx, r.dx);
            break;
        }
        case 'p': pattern(); break;
        case 'S': host_events(); break;
        case 'b': {
            r.ax = 5;
            r.bx = 0;
            vpc::int86(0x33, r);
            const unsigned presses = r.bx, x = r.cx, y = r.dx;
            r.ax = 6;
            r.bx = 0;
            vpc::int86(0x33, r);
            vpc::con_printf("b:%u,%u,%u/%u\n", presses, x, y, r.bx);
            break;
        }
        case 'x': vpc::pc_exit(7);
        default: vpc::con_printf("?:%s\n", argv[i]); break;
        }
    }
    vpc::pc_exit(0);
}
