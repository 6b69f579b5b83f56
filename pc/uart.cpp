// Placeholder serial ports: replaced by the 8250 model.
#include "pc/devices.h"

namespace vpc::dev {
bool uart_claims_port(uint16_t) { return false; }
uint8_t uart_in(uint16_t) { return 0xFF; }
void uart_out(uint16_t, uint8_t) {}
void uart_reset_from_settings() {}
void uart_shutdown() {}
}  // namespace vpc::dev
