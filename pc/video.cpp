// The video card's ports and power-on: which ports the board answers and
// which unit each of them reaches, kept as a table so that a port access is
// one look-up.
#include "pc/video_internal.h"

namespace vpc::dev::video {

namespace {

enum class unit : uint8_t { none, attr, seq, dac, gc, crtc, chip, fixed };

unit port_unit[0x400];

}  // namespace

void port_map_update()
{
    const board_profile& p = profile();
    for (uint16_t port = 0; port < 0x400; ++port) {
        unit u = unit::none;
        if (p.chip && p.chip->claims_port && p.chip->claims_port(port)) {
            u = unit::chip;
        } else if (crtc_claims_port(port)) {
            u = unit::crtc;
        } else if (!p.colour) {
            if (port == 0x3B8) u = unit::fixed;
        } else if (port >= 0x3C0 && port <= 0x3CF && port != 0x3CD) {
            switch (port) {
            case 0x3C0:
            case 0x3C1: u = unit::attr; break;
            case 0x3C4:
            case 0x3C5: u = unit::seq; break;
            case 0x3C6:
            case 0x3C7:
            case 0x3C8:
            case 0x3C9: u = unit::dac; break;
            case 0x3CE:
            case 0x3CF: u = unit::gc; break;
            case 0x3C3: u = unit::fixed; break;
            default: u = unit::crtc; break;  // 3C2h, 3CAh, 3CCh
            }
        }
        port_unit[port] = u;
    }
}

}  // namespace vpc::dev::video

namespace vpc::dev {

using namespace video;

void video_reset(board b)
{
    boards_power_on(b);
    port_map_update();
    mem_power_on(profile().memory);
    const chipset_hooks* chip = profile().chip;
    if (chip && chip->reset) chip->reset();
    set_mode(profile().colour ? 0x03 : 0x07, 0, true);
}

bool video_claims_port(uint16_t port) { return port < 0x400 && port_unit[port] != unit::none; }

uint8_t video_in(uint16_t port)
{
    if (port >= 0x400) return 0xFF;
    switch (port_unit[port]) {
    case unit::attr: return attr_in(port);
    case unit::seq: return seq_in(port);
    case unit::dac: return dac_in(port);
    case unit::gc: return gc_in(port);
    case unit::crtc: return crtc_in(port);
    case unit::chip: return profile().chip->port_in(port);
    case unit::fixed: return port == 0x3C3 ? 0x01 : 0xFF;  // 3C3h: the card is enabled
    case unit::none: break;
    }
    return 0xFF;
}

void video_out(uint16_t port, uint8_t value)
{
    if (port >= 0x400) return;
    switch (port_unit[port]) {
    case unit::attr: attr_out(port, value); break;
    case unit::seq: seq_out(port, value); break;
    case unit::dac: dac_out(port, value); break;
    case unit::gc: gc_out(port, value); break;
    case unit::crtc: crtc_out(port, value); break;
    case unit::chip: profile().chip->port_out(port, value); break;
    case unit::fixed:
    case unit::none: break;
    }
}

}  // namespace vpc::dev

namespace {
// Powered on as the default board before any program code runs; the
// machine's start-up powers it on again with the chosen profile.
const bool powered_on = (vpc::dev::video_reset(vpc::dev::board::et4000), true);
}  // namespace
