// Placeholder video card: replaced by the register-level model.
#include "pc/devices.h"

namespace vpc::dev {
bool board_from_name(const std::string&, board&) { return false; }
void video_reset(board) {}
board video_board() { return board::et4000; }
bool video_claims_port(uint16_t) { return false; }
uint8_t video_in(uint16_t) { return 0xFF; }
void video_out(uint16_t, uint8_t) {}
uint8_t video_mem_read(uint32_t) { return 0; }
void video_mem_write(uint32_t, uint8_t) {}
void video_int10(regs&) {}
uint16_t bios_equipment_word() { return 0x0026; }
void video_render(screen_image& out) { out = {}; }
void video_dump(std::FILE*) {}
uint64_t video_generation() { return 0; }
}  // namespace vpc::dev
