// The host line settings of an 8250's line control and divisor, shared by
// the UART and its tests.
#pragma once

#include <termios.h>

#include <cstdint>

namespace vpc::dev {

// Sets the word length, stop bits, parity (odd, even, stick mark and space)
// and, for a divisor other than 0, the standard speed nearest to
// 115200 / divisor in `t`; other fields are kept.
void uart_line_settings(uint8_t lcr, uint16_t divisor, termios& t);

}  // namespace vpc::dev
