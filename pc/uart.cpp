// The serial ports: an 8250 UART register model at each configured base,
// connected to a host serial device or pseudo-terminal (VPC_COM1..VPC_COM4).
// Line settings go to the host line through termios whenever the line
// control register or the divisor changes; transmitted bytes go out at once;
// the line status polls the host line without blocking. A base without a
// backend is not claimed, so its registers read FFh and probes fail.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>

#include "pc/devices.h"
#include "pc/uart_line.h"

namespace vpc::dev {

namespace {

// The COM bases in order, and the two further bases that serial software
// probes on some machines; a setting may place a port on any of them.
constexpr std::array<uint16_t, 6> known_bases = {0x3F8, 0x2F8, 0x3E8, 0x2E8, 0x3220, 0x3228};

constexpr size_t rx_capacity = 16;    // bytes read ahead from the host line
constexpr size_t tx_capacity = 4096;  // bytes held while the host line is full

// Polls that find nothing: after a few, each counts as this much line time
// and a poll ahead of that time waits on the host line, so that a program's
// polled time-out lasts about as long as on the real bus (1999 polls, about
// 50 ms) without spinning a core. The wait ends as soon as a byte arrives, so
// a live stream is never slowed.
constexpr unsigned fast_empty_polls = 16;
constexpr int64_t empty_poll_ns = 25000;

constexpr uint8_t lcr_dlab = 0x80, lcr_break = 0x40, lcr_stick = 0x20, lcr_even = 0x10, lcr_parity = 0x08,
                  lcr_stop2 = 0x04;
constexpr uint8_t mcr_dtr = 0x01, mcr_rts = 0x02, mcr_out1 = 0x04, mcr_out2 = 0x08, mcr_loop = 0x10;
constexpr uint8_t lsr_dr = 0x01, lsr_oe = 0x02, lsr_thre = 0x20, lsr_temt = 0x40;
constexpr uint8_t msr_dcts = 0x01, msr_ddsr = 0x02, msr_teri = 0x04, msr_ddcd = 0x08, msr_cts = 0x10, msr_dsr = 0x20,
                  msr_ri = 0x40, msr_dcd = 0x80;
constexpr uint8_t ier_rx = 0x01, ier_thre = 0x02, ier_lsr = 0x04, ier_msr = 0x08;

struct uart {
    int number = 0;  // COM number of the setting
    uint16_t base = 0;
    int fd = -1;
    termios saved{};
    bool modem_lines = false;  // the host line reports CTS/DSR/RI/DCD

    uint8_t rbr = 0, ier = 0, lcr = 0, mcr = 0, dll = 0x0C, dlm = 0, scr = 0;
    uint8_t lsr_errors = 0;
    uint8_t msr_status = 0, msr_delta = 0;
    bool thre_pending = false;

    std::deque<uint8_t> rx, tx;
    unsigned empty_polls = 0;    // polls in a row that found nothing
    int64_t empty_since_ns = 0;  // when the first of them was made
    int applied_format = -1;     // LCR bits 0-5 and divisor last given to the host
    int applied_divisor = -1;
};

std::vector<uart> ports;

uart* port_of(uint16_t port)
{
    for (uart& u : ports)
        if (port >= u.base && port < u.base + 8) return &u;
    return nullptr;
}

bool loopback(const uart& u) { return u.mcr & mcr_loop; }

void fill_rx(uart& u)
{
    if (u.fd < 0 || loopback(u) || u.rx.size() >= rx_capacity) return;
    uint8_t buf[rx_capacity];
    const ssize_t n = ::read(u.fd, buf, rx_capacity - u.rx.size());
    if (n > 0) {
        u.rx.insert(u.rx.end(), buf, buf + n);
        u.empty_polls = 0;
    }
}

void flush_tx(uart& u)
{
    while (!u.tx.empty() && u.fd >= 0) {
        const uint8_t b = u.tx.front();
        if (::write(u.fd, &b, 1) != 1) return;
        u.tx.pop_front();
    }
}

int64_t now_ns()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// An empty poll: after a few in a row, wait for the host line until the
// polls' line time has passed.
void idle(uart& u)
{
    if (u.fd < 0 || loopback(u)) return;
    const unsigned n = ++u.empty_polls;
    if (n == 1) u.empty_since_ns = now_ns();
    if (n <= fast_empty_polls) return;
    const int64_t now = now_ns();
    int64_t due = u.empty_since_ns + int64_t(n) * empty_poll_ns;
    // Polls spread out by other work are paced from now on, not from the first.
    if (now - due > 2000000) {
        u.empty_since_ns = now - int64_t(n) * empty_poll_ns;
        due = now;
    }
    const int64_t wait = due - now;
    if (wait <= 0) return;
    pollfd p{u.fd, short(POLLIN | (u.tx.empty() ? 0 : POLLOUT)), 0};
    const timespec t{time_t(wait / 1000000000), long(wait % 1000000000)};
    if (::ppoll(&p, 1, &t, nullptr) > 0) {
        flush_tx(u);
        fill_rx(u);
        // A line that has hung up stays "ready" with nothing to read.
        if (u.rx.empty() && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) ::nanosleep(&t, nullptr);
    }
}

speed_t speed_of(long baud)
{
    static constexpr struct {
        long baud;
        speed_t speed;
    } table[] = {{50, B50},     {75, B75},       {110, B110},     {134, B134},     {150, B150},      {200, B200},
                 {300, B300},   {600, B600},     {1200, B1200},   {1800, B1800},   {2400, B2400},    {4800, B4800},
                 {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    // The nearest standard rate by ratio.
    speed_t best = B9600;
    double best_ratio = 1e30;
    for (const auto& e : table) {
        const double r = e.baud > baud ? double(e.baud) / double(baud) : double(baud) / double(e.baud);
        if (r < best_ratio) {
            best_ratio = r;
            best = e.speed;
        }
    }
    return best;
}

// Word length, stop bits, parity and speed to the host, when they changed.
void apply_line(uart& u)
{
    if (u.fd < 0) return;
    const int format = u.lcr & 0x3F;
    const int divisor = u.dll | (u.dlm << 8);
    if (format == u.applied_format && divisor == u.applied_divisor) return;
    termios t{};
    if (::tcgetattr(u.fd, &t) != 0) return;
    uart_line_settings(u.lcr, uint16_t(divisor), t);
    ::tcsetattr(u.fd, TCSANOW, &t);
    u.applied_format = format;
    u.applied_divisor = divisor;
}

// DTR and RTS to the host line; in loopback the outputs are held inactive.
void apply_modem_control(uart& u)
{
    if (u.fd < 0 || !u.modem_lines) return;
    int on = 0, off = 0;
    const uint8_t out = loopback(u) ? 0 : u.mcr;
    ((out & mcr_dtr) ? on : off) |= TIOCM_DTR;
    ((out & mcr_rts) ? on : off) |= TIOCM_RTS;
    if (on) ::ioctl(u.fd, TIOCMBIS, &on);
    if (off) ::ioctl(u.fd, TIOCMBIC, &off);
}

uint8_t modem_status(const uart& u)
{
    if (loopback(u)) {
        uint8_t s = 0;
        if (u.mcr & mcr_rts) s |= msr_cts;
        if (u.mcr & mcr_dtr) s |= msr_dsr;
        if (u.mcr & mcr_out1) s |= msr_ri;
        if (u.mcr & mcr_out2) s |= msr_dcd;
        return s;
    }
    if (u.fd < 0) return 0;
    if (!u.modem_lines) return msr_cts | msr_dsr | msr_dcd;  // a pseudo-terminal: always ready
    int bits = 0;
    if (::ioctl(u.fd, TIOCMGET, &bits) != 0) return msr_cts | msr_dsr | msr_dcd;
    uint8_t s = 0;
    if (bits & TIOCM_CTS) s |= msr_cts;
    if (bits & TIOCM_DSR) s |= msr_dsr;
    if (bits & TIOCM_RNG) s |= msr_ri;
    if (bits & TIOCM_CD) s |= msr_dcd;
    return s;
}

// Refreshes the modem status and gathers its deltas.
void update_modem_status(uart& u)
{
    const uint8_t s = modem_status(u);
    const uint8_t changed = s ^ u.msr_status;
    if (changed & msr_cts) u.msr_delta |= msr_dcts;
    if (changed & msr_dsr) u.msr_delta |= msr_ddsr;
    if ((u.msr_status & msr_ri) && !(s & msr_ri)) u.msr_delta |= msr_teri;
    if (changed & msr_dcd) u.msr_delta |= msr_ddcd;
    u.msr_status = s;
}

uint8_t read_lsr(uart& u)
{
    flush_tx(u);
    if (u.rx.empty()) fill_rx(u);
    if (u.rx.empty()) idle(u);
    uint8_t v = u.lsr_errors;
    if (!u.rx.empty()) v |= lsr_dr;
    if (u.tx.empty()) v |= lsr_thre | lsr_temt;
    u.lsr_errors = 0;
    return v;
}

uint8_t read_rbr(uart& u)
{
    if (u.rx.empty()) fill_rx(u);
    if (!u.rx.empty()) {
        u.rbr = u.rx.front();
        u.rx.pop_front();
    }
    return u.rbr;
}

uint8_t read_iir(uart& u)
{
    if (u.rx.empty()) fill_rx(u);
    if ((u.ier & ier_lsr) && (u.lsr_errors & lsr_oe)) return 0x06;
    if ((u.ier & ier_rx) && !u.rx.empty()) return 0x04;
    if ((u.ier & ier_thre) && u.thre_pending && u.tx.empty()) {
        u.thre_pending = false;
        return 0x02;
    }
    if (u.ier & ier_msr) {
        update_modem_status(u);
        if (u.msr_delta) return 0x00;
    }
    return 0x01;
}

void write_thr(uart& u, uint8_t v)
{
    u.empty_polls = 0;
    if (loopback(u)) {
        // The one-byte receiver: a byte not yet read is overrun.
        if (!u.rx.empty()) {
            u.lsr_errors |= lsr_oe;
            u.rx.back() = v;
        } else {
            u.rx.push_back(v);
        }
    } else if (u.fd >= 0) {
        flush_tx(u);
        if (u.tx.empty() && ::write(u.fd, &v, 1) == 1) {
            // sent
        } else if (u.tx.size() < tx_capacity) {
            u.tx.push_back(v);
        }
    }
    u.thre_pending = true;
}

void close_port(uart& u)
{
    if (u.fd < 0) return;
    flush_tx(u);
    ::tcsetattr(u.fd, TCSANOW, &u.saved);
    ::close(u.fd);
    u.fd = -1;
}

// "DEVICE" or "DEVICE@BASE" with BASE one of the known bases in hexadecimal.
bool parse_setting(const std::string& value, int number, std::string& device, uint16_t& base)
{
    device = value;
    base = known_bases[number - 1];
    const size_t at = value.rfind('@');
    if (at == std::string::npos) return true;
    const std::string hex = value.substr(at + 1);
    char* end = nullptr;
    const unsigned long b = std::strtoul(hex.c_str(), &end, 16);
    bool known = false;
    for (uint16_t k : known_bases) known = known || k == b;
    if (hex.empty() || *end != '\0' || !known) {
        std::fprintf(stderr,
                     "vpc: VPC_COM%d: '%s' is not a port base (3F8, 2F8, 3E8, 2E8, 3220 or 3228); COM%d is absent\n",
                     number, hex.c_str(), number);
        return false;
    }
    device = value.substr(0, at);
    base = uint16_t(b);
    return true;
}

void open_port(int number, const std::string& device, uint16_t base)
{
    for (const uart& u : ports) {
        if (u.base == base) {
            std::fprintf(stderr, "vpc: VPC_COM%d: base %X is taken by COM%d; COM%d is absent\n", number, base, u.number,
                         number);
            return;
        }
    }
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "vpc: COM%d: cannot open '%s': %s; the port is absent\n", number, device.c_str(),
                     std::strerror(errno));
        return;
    }
    termios t{};
    if (!::isatty(fd) || ::tcgetattr(fd, &t) != 0) {
        std::fprintf(stderr, "vpc: COM%d: '%s' is not a serial device or terminal; the port is absent\n", number,
                     device.c_str());
        ::close(fd);
        return;
    }
    uart u;
    u.number = number;
    u.base = base;
    u.fd = fd;
    u.saved = t;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &t);
    int bits = 0;
    u.modem_lines = ::ioctl(fd, TIOCMGET, &bits) == 0;
    apply_modem_control(u);
    u.msr_status = modem_status(u);
    ports.push_back(std::move(u));
}

}  // namespace

void uart_line_settings(uint8_t lcr, uint16_t divisor, termios& t)
{
    t.c_cflag &= ~tcflag_t(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= sizes[lcr & 3];
    if (lcr & lcr_stop2) t.c_cflag |= CSTOPB;
    if (lcr & lcr_parity) {
        t.c_cflag |= PARENB;
        if (lcr & lcr_stick) {
            // Stick parity: mark (always 1) when even is clear, space when set.
            t.c_cflag |= CMSPAR;
            if (!(lcr & lcr_even)) t.c_cflag |= PARODD;
        } else if (!(lcr & lcr_even)) {
            t.c_cflag |= PARODD;
        }
    }
    if (divisor != 0) {
        const speed_t s = speed_of(115200L / divisor);
        ::cfsetispeed(&t, s);
        ::cfsetospeed(&t, s);
    }
}

bool uart_claims_port(uint16_t port) { return port_of(port) != nullptr; }

uint8_t uart_in(uint16_t port)
{
    uart* u = port_of(port);
    if (!u) return 0xFF;
    switch (port - u->base) {
    case 0: return (u->lcr & lcr_dlab) ? u->dll : read_rbr(*u);
    case 1: return (u->lcr & lcr_dlab) ? u->dlm : u->ier;
    case 2: return read_iir(*u);
    case 3: return u->lcr;
    case 4: return u->mcr;
    case 5: return read_lsr(*u);
    case 6: {
        update_modem_status(*u);
        const uint8_t v = uint8_t(u->msr_status | u->msr_delta);
        u->msr_delta = 0;
        return v;
    }
    default: return u->scr;
    }
}

void uart_out(uint16_t port, uint8_t value)
{
    uart* u = port_of(port);
    if (!u) return;
    switch (port - u->base) {
    case 0:
        if (u->lcr & lcr_dlab) {
            u->dll = value;
            apply_line(*u);
        } else {
            write_thr(*u, value);
        }
        break;
    case 1:
        if (u->lcr & lcr_dlab) {
            u->dlm = value;
            apply_line(*u);
        } else {
            u->ier = value & 0x0F;
            if ((u->ier & ier_thre) && u->tx.empty()) u->thre_pending = true;
        }
        break;
    case 3: {
        const uint8_t old = u->lcr;
        u->lcr = value;
        if (u->fd >= 0 && ((old ^ value) & lcr_break)) ::ioctl(u->fd, (value & lcr_break) ? TIOCSBRK : TIOCCBRK);
        apply_line(*u);
        break;
    }
    case 4:
        u->mcr = value & 0x1F;
        apply_modem_control(*u);
        break;
    case 7: u->scr = value; break;
    default: break;  // 8250 has no FIFO control; LSR and MSR writes are factory tests
    }
}

void uart_reset_from_settings()
{
    uart_shutdown();
    for (int n = 1; n <= 4; ++n) {
        const std::string var = "VPC_COM" + std::to_string(n);
        const char* value = std::getenv(var.c_str());
        if (!value || !*value) continue;
        std::string device;
        uint16_t base = 0;
        if (parse_setting(value, n, device, base)) open_port(n, device, base);
    }
}

void uart_shutdown()
{
    for (uart& u : ports) close_port(u);
    ports.clear();
}

}  // namespace vpc::dev
