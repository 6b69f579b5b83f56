// The 8250 UART through a pseudo-terminal, and ports without a backend.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "pc/devices.h"
#include "pc/uart_line.h"
#include "pc/vpc.h"

namespace {

constexpr uint16_t com1 = 0x3F8;
constexpr uint16_t rbr = 0, ier = 1, iir = 2, lcr = 3, mcr = 4, lsr = 5, msr = 6, scr = 7;

void clear_settings()
{
    for (const char* v : {"VPC_COM1", "VPC_COM2", "VPC_COM3", "VPC_COM4"}) ::unsetenv(v);
}

// COM1 on the slave side of a fresh pseudo-terminal; the test holds the master.
class uart_fixture : public ::testing::Test {
protected:
    int master = -1;
    std::string slave;

    void SetUp() override
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        slave = ::ptsname(master);
        clear_settings();
        ::setenv("VPC_COM1", slave.c_str(), 1);
        vpc::dev::uart_reset_from_settings();
    }

    void TearDown() override
    {
        vpc::dev::uart_shutdown();
        clear_settings();
        if (master >= 0) ::close(master);
    }

    // The line settings as the host line has them.
    termios slave_termios()
    {
        termios t{};
        const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(fd, 0);
        if (fd >= 0) {
            EXPECT_EQ(::tcgetattr(fd, &t), 0);
            ::close(fd);
        }
        return t;
    }

    // Bytes the UART sent, waiting at most a second for the first.
    std::string master_read(int timeout_ms = 1000)
    {
        std::string got;
        pollfd p{master, POLLIN, 0};
        while (::poll(&p, 1, got.empty() ? timeout_ms : 50) > 0) {
            char buf[64];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, size_t(n));
        }
        return got;
    }

    // Polls the line status for data ready, a bounded number of times.
    bool wait_data_ready(uint16_t base)
    {
        for (int i = 0; i < 20000; ++i)
            if (vpc::inp(uint16_t(base + lsr)) & 0x01) return true;
        return false;
    }
};

// Line control and divisor as host line settings.
TEST(uart, line_settings_table)
{
    const struct {
        uint8_t line;
        uint16_t divisor;
        speed_t speed;
        tcflag_t bits;  // CSIZE, CSTOPB, PARENB, PARODD, CMSPAR
    } cases[] = {
        {0x0B, 0x0C, B9600, CS8 | PARENB | PARODD},            // 8O1
        {0x1E, 0x60, B1200, CS7 | CSTOPB | PARENB},            // 7E2
        {0x03, 0x01, B115200, CS8},                            // 8N1
        {0x00, 0x0417, B110, CS5},                             // 5N1 at 110 baud
        {0x2A, 0x03, B38400, CS7 | PARENB | PARODD | CMSPAR},  // 7, mark parity
        {0x3A, 0x06, B19200, CS7 | PARENB | CMSPAR},           // 7, space parity
        {0xCB, 0x0C, B9600, CS8 | PARENB | PARODD},            // DLAB and break do not count
    };
    const tcflag_t mask = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;
    for (const auto& k : cases) {
        termios t{};
        t.c_cflag = CSTOPB | PARENB | CREAD | CLOCAL;
        vpc::dev::uart_line_settings(k.line, k.divisor, t);
        EXPECT_EQ(t.c_cflag & mask, k.bits) << std::hex << int(k.line);
        EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
        EXPECT_EQ(::cfgetospeed(&t), k.speed) << std::hex << int(k.line);
        EXPECT_EQ(::cfgetispeed(&t), k.speed);
    }
}

// The divisor latch and line control reach the host line's termios. A
// pseudo-terminal keeps the speed, the stop bits and PARODD, but its kernel
// driver always forces 8 data bits and clears parity enable.
TEST_F(uart_fixture, line_settings_reach_the_host)
{
    ASSERT_TRUE(vpc::dev::uart_claims_port(com1));
    const struct {
        uint8_t divisor_lo, divisor_hi, line;
        speed_t speed;
        bool odd, two_stop;
    } cases[] = {
        {0x0C, 0x00, 0x0B, B9600, true, false},     // 9600 8O1
        {0x60, 0x00, 0x1E, B1200, false, true},     // 1200 7E2
        {0x01, 0x00, 0x03, B115200, false, false},  // 115200 8N1
        {0x0C, 0x00, 0x0B, B9600, true, false},     // 9600 8O1 again
    };
    for (const auto& k : cases) {
        vpc::outp(com1 + lcr, 0x80);
        vpc::outp(com1 + 0, k.divisor_lo);
        vpc::outp(com1 + 1, k.divisor_hi);
        vpc::outp(com1 + lcr, k.line);
        vpc::outp(com1 + ier, 0x00);
        vpc::outp(com1 + mcr, 0x0B);
        EXPECT_EQ(vpc::inp(com1 + lcr), k.line);
        EXPECT_EQ(vpc::inp(com1 + mcr), 0x0B);
        const termios t = slave_termios();
        EXPECT_EQ(::cfgetospeed(&t), k.speed);
        EXPECT_EQ(::cfgetispeed(&t), k.speed);
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_EQ(bool(t.c_cflag & PARODD), k.odd);
        EXPECT_EQ(bool(t.c_cflag & CSTOPB), k.two_stop);
        EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));  // raw
        EXPECT_FALSE(t.c_oflag & OPOST);
    }
    // The latch reads back while DLAB is on; IER is its own register again after.
    vpc::outp(com1 + lcr, 0x8B);
    EXPECT_EQ(vpc::inp(com1 + 0), 0x0C);
    EXPECT_EQ(vpc::inp(com1 + 1), 0x00);
    vpc::outp(com1 + lcr, 0x0B);
    vpc::outp(com1 + ier, 0x05);
    EXPECT_EQ(vpc::inp(com1 + ier), 0x05);
    vpc::outp(com1 + ier, 0x00);
    EXPECT_EQ(vpc::inp(com1 + iir), 0x01);  // no interrupt pending
    vpc::outp(com1 + scr, 0x5A);
    EXPECT_EQ(vpc::inp(com1 + scr), 0x5A);
}

// THR goes out on the host line; bytes from the host line raise data ready
// and arrive through RBR in order, binary bytes included.
TEST_F(uart_fixture, bytes_both_ways)
{
    vpc::outp(com1 + lcr, 0x80);
    vpc::outp(com1 + 0, 0x0C);
    vpc::outp(com1 + 1, 0x00);
    vpc::outp(com1 + lcr, 0x0B);
    vpc::outp(com1 + mcr, 0x0B);

    EXPECT_EQ(vpc::inp(com1 + lsr) & 0x60, 0x60);  // transmitter empty
    for (uint8_t b : {uint8_t(0x00), uint8_t('a'), uint8_t(0x0D), uint8_t(0xFF)}) vpc::outp(com1 + rbr, b);
    EXPECT_EQ(master_read(), std::string("\x00"
                                         "a\r\xFF",
                                         4));

    const std::string report("\x81\x28\x46\x3A\x2D\x0A\x00", 7);  // a five-byte report, then LF and NUL
    ASSERT_EQ(::write(master, report.data(), report.size()), ssize_t(report.size()));
    std::string got;
    for (size_t i = 0; i < report.size(); ++i) {
        ASSERT_TRUE(wait_data_ready(com1)) << "byte " << i;
        got += char(vpc::inp(com1 + rbr));
    }
    EXPECT_EQ(got, report);
    EXPECT_EQ(vpc::inp(com1 + lsr) & 0x01, 0);

    // A pseudo-terminal reports CTS, DSR and DCD.
    EXPECT_EQ(vpc::inp(com1 + msr) & 0xF0, 0xB0);
}

// Loopback: THR comes back through RBR and never reaches the line; modem
// control feeds the modem status; an unread byte is overrun.
TEST_F(uart_fixture, loopback)
{
    vpc::outp(com1 + mcr, 0x1C);                   // loop, OUT1, OUT2
    EXPECT_EQ(vpc::inp(com1 + msr) & 0xF0, 0xC0);  // RI, DCD
    vpc::outp(com1 + mcr, 0x13);                   // loop, DTR, RTS
    EXPECT_EQ(vpc::inp(com1 + msr) & 0xF0, 0x30);  // CTS, DSR

    vpc::outp(com1 + rbr, 0x55);
    EXPECT_EQ(vpc::inp(com1 + lsr) & 0x03, 0x01);
    EXPECT_EQ(vpc::inp(com1 + rbr), 0x55);
    EXPECT_EQ(vpc::inp(com1 + lsr) & 0x01, 0x00);

    vpc::outp(com1 + rbr, 0x11);
    vpc::outp(com1 + rbr, 0x22);
    EXPECT_EQ(vpc::inp(com1 + lsr) & 0x03, 0x03);  // data ready, overrun
    EXPECT_EQ(vpc::inp(com1 + lsr) & 0x02, 0x00);  // overrun clears when read
    EXPECT_EQ(vpc::inp(com1 + rbr), 0x22);
    EXPECT_EQ(master_read(100), "");

    vpc::outp(com1 + mcr, 0x0B);
    vpc::outp(com1 + rbr, 0x33);
    EXPECT_EQ(master_read(), "\x33");
}

// A port without a backend is not there: every register reads FFh, so the
// tablet probe's reply (a report of X 9000 or 5850 to 'a') cannot come.
TEST(uart, unconfigured_ports_read_ff)
{
    clear_settings();
    ::setenv("VPC_COM2", "/nonexistent/tty", 1);
    ::setenv("VPC_COM3", "/dev/null", 1);
    ::setenv("VPC_COM4", "/dev/null@123", 1);
    testing::internal::CaptureStderr();
    vpc::dev::uart_reset_from_settings();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("COM2"), std::string::npos);
    EXPECT_NE(err.find("COM3"), std::string::npos);
    EXPECT_NE(err.find("COM4"), std::string::npos);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3);

    for (uint16_t base : {0x3F8, 0x2F8, 0x3E8, 0x2E8, 0x3220, 0x3228}) {
        vpc::outp(uint16_t(base + 3), 0x80);
        vpc::outp(uint16_t(base + 0), 0x0C);
        vpc::outp(uint16_t(base + 3), 0x0B);
        vpc::outp(uint16_t(base + 0), 'a');
        for (uint16_t r = 0; r < 8; ++r) EXPECT_EQ(vpc::inp(uint16_t(base + r)), 0xFF) << std::hex << base + r;
        // Five bytes as the report reader takes them: all FFh give X = Y = 16383.
        int bytes[5];
        for (int& b : bytes) b = vpc::inp(base) & 0x7F;
        const int x = bytes[2] * 128 + bytes[1];
        EXPECT_NE(x, 9000);
        EXPECT_NE(x, 5850);
    }
    vpc::dev::uart_shutdown();
    clear_settings();
}

// A setting may place a port on one of the further bases.
TEST_F(uart_fixture, port_on_another_base)
{
    vpc::dev::uart_shutdown();
    ::setenv("VPC_COM1", "", 1);
    ::setenv("VPC_COM3", (slave + "@3220").c_str(), 1);
    vpc::dev::uart_reset_from_settings();
    EXPECT_FALSE(vpc::dev::uart_claims_port(0x3F8));
    EXPECT_FALSE(vpc::dev::uart_claims_port(0x3E8));
    EXPECT_TRUE(vpc::dev::uart_claims_port(0x3220));
    EXPECT_TRUE(vpc::dev::uart_claims_port(0x3227));
    EXPECT_FALSE(vpc::dev::uart_claims_port(0x3228));
    vpc::outp(0x3220, 'q');
    EXPECT_EQ(master_read(), "q");
}

}  // namespace
