// Inside the virtual PC: the hooks through which the bus, the front ends and
// the devices reach each other. Programs use vpc.h only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/vpc.h"

namespace vpc::dev {

// ---------------------------------------------------------------- video card (video*.cpp)

// Board profiles; the default is et4000.
enum class board { vga, paradise, paradise256, ati, et3000, et4000, trident, everex, mono };
bool board_from_name(const std::string& name, board& out);
// Powers the card on with a profile: ROM text, memory size, text mode 3.
void video_reset(board b);
board video_board();

bool video_claims_port(uint16_t port);
uint8_t video_in(uint16_t port);
void video_out(uint16_t port, uint8_t value);

// Linear real-mode addresses A0000h-C00FFh (graphics window, text memory,
// ROM). Outside those the bus answers.
uint8_t video_mem_read(uint32_t linear);
void video_mem_write(uint32_t linear, uint8_t value);
// Bytes to consecutive linear addresses inside the window, as one
// video_mem_write each, in order; a packed 256-colour mode with the write
// path at its defaults copies them straight into video memory.
void video_mem_write_block(uint32_t linear, const uint8_t* bytes, uint32_t count);

void video_int10(regs& r);

// BIOS data area word 0040:0010 for the current profile.
uint16_t bios_equipment_word();

// What the monitor shows, at the mode's own size, 8 bits a component
// (6-bit DAC values widened as (v << 2) | (v >> 4)). Text modes are drawn
// with the card's character generator.
struct screen_image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3
};
void video_render(screen_image& out);
// The raw state for a `dump` step: mode, size, pixel indices or text cells, DAC.
void video_dump(std::FILE* f);
// Counts every change to what the monitor shows, so a front end redraws
// only when something changed.
uint64_t video_generation();

// ---------------------------------------------------------------- serial ports (uart.cpp)

bool uart_claims_port(uint16_t port);
uint8_t uart_in(uint16_t port);
void uart_out(uint16_t port, uint8_t value);
// Opens the backends named by VPC_COM1..VPC_COM4.
void uart_reset_from_settings();
void uart_shutdown();

// ---------------------------------------------------------------- keyboard, mouse, front ends (frontend*.cpp,
// input*.cpp)

// The BIOS keyboard queue.
void key_push(uint8_t ascii, uint8_t scan);
bool key_pending();
void key_clear();

void mouse_int33(regs& r);
// Front ends report the host pointer in mouse-driver coordinates.
void mouse_host_move(int x, int y);
void mouse_host_button(int button, bool down);  // 0 left, 1 right
// Tests and a program's start-up choose whether a driver answers.
void mouse_set_installed(bool on);

// Called by the bus every few thousand memory writes: lets the window
// refresh while a program draws. Cheap when nothing is due.
void frontend_tick();
// Before program replacement: restore the terminal and close the window.
void frontend_before_exec();

// ---------------------------------------------------------------- DOS (dos.cpp)

void dos_reset_from_settings();
// Removes the partial files of replacements not yet committed; safe inside
// a signal handler (the front end's calls it before the signal ends the run).
void dos_drop_partials();

}  // namespace vpc::dev
