// The digitizer tablet through a pseudo-terminal on a virtual COM port, the
// test playing the tablet.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lineedit/tablet.h"
#include "pc/devices.h"
#include "pc/vpc.h"
#include "tests/screen/screen_helpers.h"
#include "tests/support/scratch_drive.h"

namespace {

namespace fs = std::filesystem;

// Plays a digitizer on the far end of a pseudo-terminal and checks what the tablet code makes of
// its bytes. A report is five bytes: the first has bit 7 set and carries the buttons, then X and Y
// follow as two 7-bit halves each, low half first, so 12000 is sent as 96 and 93 (93 * 128 + 96).
// A test connects the terminal to a COM port through the environment, fills the fake tablet's
// answers and then starts its thread, which replies to the requests the program writes. Tests of
// pure conversions use no port.
std::string report(int buttons, int x, int y)
{
    return {char(0x80 | buttons), char(x & 0x7F), char((x >> 7) & 0x7F), char(y & 0x7F), char((y >> 7) & 0x7F)};
}

// Removes port settings left by an earlier test or inherited from the caller's environment, which
// would otherwise connect ports the test does not expect.
void clear_settings()
{
    for (const char* v : {"VPC_COM1", "VPC_COM2", "VPC_COM3", "VPC_COM4"}) ::unsetenv(v);
}

// The tablet's side of the line: answers 'a' with a report of X = answer_x,
// answers 'w' with the next status byte, sends the next scripted stream after
// each tracking request ('@', 'b', letter) and, once a stream is sent,
// repeats its last report so that the program sees a steady puck.
struct fake_tablet {
    int master = -1;
    std::string slave;
    int answer_x = 9000;
    std::vector<std::string> streams;
    std::vector<uint8_t> statuses;
    bool repeat_last = true;
    // The repeats go out in bursts with a rest between them, so that the
    // program gets a steady stream without this side spinning on the line.
    static constexpr int repeat_interval_ms = 5;
    static constexpr int reports_a_burst = 256;

    // Guards received, which the worker extends while the test thread reads it.
    std::mutex lock;
    std::condition_variable arrived;
    std::string received;
    std::thread worker;
    std::atomic<bool> stop{false};

    bool open()
    {
        // Non-blocking, so that a full line makes write fail at once and send can look at stop
        // between attempts instead of hanging.
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
        slave = ::ptsname(master);
        return true;
    }

    // A write may take only part of the string, so the rest is offered again, after a
    // millisecond's pause if nothing went out. Setting stop abandons what is left.
    void send(const std::string& s)
    {
        size_t done = 0;
        while (done < s.size() && !stop) {
            const ssize_t n = ::write(master, s.data() + done, s.size() - done);
            if (n > 0)
                done += size_t(n);
            else
                ::usleep(1000);
        }
    }

    void start()
    {
        worker = std::thread([this] {
            size_t next_stream = 0, next_status = 0;
            int tracking = 0;  // bytes of '@', 'b', letter seen
            std::string idle;
            while (!stop) {
                pollfd p{master, POLLIN, 0};
                if (::poll(&p, 1, idle.empty() ? 20 : repeat_interval_ms) > 0) {
                    char buf[64];
                    const ssize_t n = ::read(master, buf, sizeof buf);
                    for (ssize_t k = 0; k < n; ++k) {
                        const char c = buf[k];
                        {
                            std::lock_guard<std::mutex> g(lock);
                            received += c;
                        }
                        arrived.notify_all();
                        if (tracking == 2) {
                            tracking = 0;
                            if (next_stream < streams.size()) {
                                const std::string& s = streams[next_stream++];
                                send(s);
                                if (repeat_last && s.size() >= 5) idle = s.substr(s.size() - 5);
                            }
                        } else if (c == '@') {
                            tracking = 1;
                        } else if (c == 'b' && tracking == 1) {
                            tracking = 2;
                        } else if (c == 'a') {
                            send(report(0, answer_x, 4321));
                        } else if (c == 'w' && next_status < statuses.size()) {
                            send(std::string(1, char(statuses[next_status++])));
                        }
                    }
                } else if (!idle.empty()) {
                    std::string burst;
                    for (int k = 0; k < reports_a_burst; ++k) burst += idle;
                    send(burst);
                }
            }
        });
    }

    std::string bytes()
    {
        std::lock_guard<std::mutex> g(lock);
        return received;
    }

    // What has been received once n bytes are in, or when the line has
    // stayed short for far longer than any answer takes.
    std::string bytes_when(size_t n)
    {
        std::unique_lock<std::mutex> g(lock);
        arrived.wait_for(g, std::chrono::seconds(10), [&] { return received.size() >= n; });
        return received;
    }

    // The worker uses master until it ends, so the descriptor may be closed only after the join.
    ~fake_tablet()
    {
        stop = true;
        if (worker.joinable()) worker.join();
        if (master >= 0) ::close(master);
    }
};

class tablet : public ::testing::Test {
protected:
    fake_tablet t;
    std::unique_ptr<test_support::scratch_drive> drive;
    fs::path dir;

    // The tablet on COMn (optionally at another base).
    static void connect_to(fake_tablet& ft, int n, const char* base = nullptr)
    {
        ASSERT_TRUE(ft.open());
        std::string value = ft.slave;
        if (base) value += std::string("@") + base;
        ::setenv(("VPC_COM" + std::to_string(n)).c_str(), value.c_str(), 1);
        // Reads the VPC_COM settings again, so it has to follow setenv. With a base the value has
        // the form name@3220.
        vpc::dev::uart_reset_from_settings();
    }
    void connect(int n, const char* base = nullptr) { connect_to(t, n, base); }
    void SetUp() override
    {
        clear_settings();
        vpc::dev::key_clear();
        test_support::drive_layout layout;
        layout.enter = true;
        layout.prefix = "skarvel_tablet";
        drive = std::make_unique<test_support::scratch_drive>(layout);
        dir = drive->root;
    }
    void TearDown() override
    {
        // Set first so that a send still retrying gives up once the port is shut down; the thread
        // itself is joined later, when t is destroyed.
        t.stop = true;
        vpc::dev::uart_shutdown();
        clear_settings();
        drive.reset();
    }
};

TEST(tablet_mapping, screen_positions_follow_the_resolution)
{
    // With shrink the raw count is divided by w, otherwise multiplied, and then the offset is
    // taken off. For 'q' with pick, 9144 / 24 - 61 = 320 and 6096 / 24 - 14 = 240; 18 * 1016 gives
    // 701, which is held to 639. For 'l', 2 * 40 - 40 = 40. A negative offset adds: 18288 / 29 is
    // 630, plus 5 is 635.
    struct row {
        char letter;
        tablet_fit fit;
        int w;
        bool shrink;
        int offset_x, offset_y;
        int x, y, sx, sy;  // a raw position and where it lands
    } rows[] = {
        {'q', tablet_fit::pick, 24, true, 61, 14, 0, 0, 0, 0},                 // clamped from -61, -14
        {'q', tablet_fit::pick, 24, true, 61, 14, 18 * 1016, 6096, 639, 240},  // clamped from 701
        {'q', tablet_fit::pick, 24, true, 61, 14, 9144, 6096, 320, 240},
        {'l', tablet_fit::pick, 40, false, 40, 0, 2, 3, 40, 120},  // each count 40 pixels
        {'q', tablet_fit::round, 29, true, -5, -30, 18 * 1016, 12 * 1016, 635, 450},
        {'q', tablet_fit::plain, 25, true, 45, 3, 2000, 2000, 35, 77},
        {'d', tablet_fit::pick, 1, true, 580, 360, 1000, 600, 420, 240},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.letter << " fit " << int(r.fit));
        tablet_mapping m{};
        ASSERT_TRUE(tablet_map_for(counts_per_inch(r.letter), r.fit, m));
        EXPECT_EQ(m.w, r.w);
        EXPECT_EQ(m.shrink, r.shrink);
        EXPECT_EQ(m.offset_x, r.offset_x);
        EXPECT_EQ(m.offset_y, r.offset_y);
        int16_t sx, sy;
        tablet_to_screen(m, int16_t(r.x), int16_t(r.y), &sx, &sy);
        EXPECT_EQ(sx, r.sx);
        EXPECT_EQ(sy, r.sy);
    }
    tablet_mapping m{};
    // An unknown letter has 0 counts per inch, and no mapping is made from that.
    EXPECT_EQ(counts_per_inch('z'), 0.0f);
    EXPECT_FALSE(tablet_map_for(counts_per_inch('z'), tablet_fit::pick, m));
}

TEST_F(tablet, reports_resynchronise_and_time_out)
{
    connect(1);
    tablet_port = 0x3F8;
    setup_uart();
    // Bytes without bit 7 are skipped until a first byte turns up, but not without end: after 100
    // of them the read gives up, although a good report follows. Failure shows as buttons 0xFF
    // with X and Y 0. In the third row 81h and 82h count as 1 and 2, so X is 2 * 128 + 1 = 257.
    struct row {
        const char* what;
        std::string bytes;
        int buttons, x, y;
    } rows[] = {
        {"whole report", report(3, 12000, 345), 3, 12000, 345},
        {"starts mid-report", std::string("\x12\x34\x56", 3) + report(1, 127, 128), 1, 127, 128},
        {"bit 7 of the data bytes ignored", std::string("\x80\x81\x82\x83\x84", 5), 0, 2 * 128 + 1, 4 * 128 + 3},
        {"100 bytes without bit 7", std::string(100, '\x11') + report(1, 1, 1), 0xFF, 0, 0},
        {"cut short", report(2, 500, 500).substr(0, 3), 0xFF, 0, 0},
        {"silence", "", 0xFF, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        t.send(r.bytes);
        const tablet_report got = read_report();
        EXPECT_EQ(got.buttons, r.buttons);
        EXPECT_EQ(got.x, r.x);
        EXPECT_EQ(got.y, r.y);
        // Empties the line, since bytes left by a failed read, such as the report after the 100,
        // would be taken as the start of the next row.
        while (serial_get() >= 0) {}
    }
}

TEST_F(tablet, found_on_the_port_that_answers)
{
    struct row {
        int com;
        const char* base;
        int answer;
        uint16_t port;
    } rows[] = {{2, nullptr, 9000, 0x2F8}, {3, "3220", 5850, 0x3220}};
    for (const row& r : rows) {
        clear_settings();
        fake_tablet ft;
        ft.answer_x = r.answer;
        connect_to(ft, r.com, r.base);
        ft.start();
        int16_t port = 0;
        EXPECT_EQ(find_tablet(1, &port), 1);
        EXPECT_EQ(port, int16_t(r.port));
        EXPECT_EQ(tablet_port, int16_t(r.port));
        EXPECT_EQ(last_report.x, r.answer);
        // Five 00h bytes, the 'a' request, then the 00h of mode 1.
        const std::string sent("\0\0\0\0\0a\0", 7);
        // Waits, because find_tablet can return before the worker has read the last byte from the
        // line.
        EXPECT_EQ(ft.bytes_when(sent.size()), sent);
        ft.stop = true;
        vpc::dev::uart_shutdown();
    }
}

TEST_F(tablet, a_silent_or_wrong_tablet_ends_the_program_with_status_1)
{
    EXPECT_EXIT(find_tablet(1), testing::ExitedWithCode(1), "");
    // The next two statements start a thread, so the child runs the program afresh instead of only
    // forking. What they do to t stays in the child, so both can connect it from its unopened
    // state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A tablet that answers with another X is no tablet.
    EXPECT_EXIT(
        {
            connect(1);
            t.answer_x = 1234;
            t.start();
            find_tablet(0);
        },
        testing::ExitedWithCode(1), "");
    // Mode 2 tells the port and ends.
    EXPECT_EXIT(
        {
            connect(4, "2E8");
            t.start();
            find_tablet(2);
        },
        testing::ExitedWithCode(1), "");
    GTEST_FLAG_SET(death_test_style, "fast");
}

TEST_F(tablet, pick_returns_the_button_at_its_release)
{
    screen_test::start(screen_test::board::vga, 0x12);
    const screen_test::shown before;
    connect(1);
    tablet_port = 0x3F8;
    setup_uart();
    struct row {
        const char* what;
        std::string stream;
        // The screen position comes from the last report with the button down, the raw counts from
        // the report that ends the pick. In the first row 4800 / 24 - 61 = 139 and 3600 / 24 - 14
        // = 136, while the raw result is 7200, 7200.
        int result, x, y, raw_x, raw_y;
    } rows[] = {
        {"button 1 held while moving",
         report(0, 9144, 6096) + report(0, 9200, 6096) + report(1, 2400, 2400) + report(1, 4800, 3600) +
             report(0, 7200, 7200),
         1, 139, 136, 7200, 7200},
        {"button 2", report(0, 100, 100) + report(2, 9144, 6096) + report(0, 9144, 6096), 2, 320, 240, 9144, 6096},
        {"button held, then Esc", report(0, 9144, 6096) + report(3, 4800, 3600), -1, 139, 136, 4800, 3600},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each pick sends one tracking request and so receives the next stream, which keeps the
        // streams in step with the rows.
        t.streams.push_back(r.stream);
    }
    t.start();
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        int16_t x = 0, y = 0, rx = 0, ry = 0;
        EXPECT_EQ(tablet_pick(&x, &y, 'q', &rx, &ry, 4), r.result);
        EXPECT_EQ(x, r.x);
        EXPECT_EQ(y, r.y);
        EXPECT_EQ(rx, r.raw_x);
        EXPECT_EQ(ry, r.raw_y);
        // The cross-hair and the plus are gone.
        EXPECT_TRUE(screen_test::shown() == before);
        vpc::dev::key_clear();
    }
    EXPECT_NE(t.bytes().find("@bq"), std::string::npos);

    // Esc waiting and a refused letter leave at once.
    vpc::dev::key_push(27, 0x01);
    int16_t x = 0, y = 0, rx = 0, ry = 0;
    EXPECT_EQ(tablet_pick(&x, &y, 'q', &rx, &ry, 4), -1);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(tablet_pick(&x, &y, 'z', &rx, &ry, 4), -1);
}

TEST_F(tablet, digitize_writes_raw_counts_under_line_numbers)
{
    connect(1);
    tablet_port = 0x3F8;
    setup_uart();
    // Line 1: two points (the second pressed twice, held over two
    // reports), closed with button 2; line 2: one point ended with 4.
    const std::string stream = report(1, 100, 200) + report(0, 100, 200) + report(1, 300, 400) + report(1, 310, 410) +
                               report(0, 300, 400) + report(1, 300, 400) + report(0, 300, 400) + report(2, 0, 0) +
                               report(0, 0, 0) + report(1, 7, 8) + report(0, 7, 8) + report(4, 0, 0) + report(0, 0, 0);
    const std::string text = "\n  1\n 100  200   300  400   100  200//\n  2\n   7    8//";
    // Once whole, then cut short at its start, in its middle and at its last
    // byte (a disk full there): the file of the first stays as it was.
    const rlim_t limits[] = {0, text.size() / 2, text.size() - 1};
    t.streams.assign(1 + std::size(limits), stream);
    t.start();
    EXPECT_EQ(tablet_digitize("pts", 4, 'q'), 1);
    EXPECT_EQ(test_support::read_file(dir / "pts.xyc"), text);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    for (rlim_t limit : limits) {
        rlimit cut = saved;
        cut.rlim_cur = limit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cut), 0);
        const int16_t r = tablet_digitize("pts", 4, 'q');
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(r, -1) << limit;
        EXPECT_EQ(test_support::read_file(dir / "pts.xyc"), text) << limit;
    }
    ::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(test_support::dir_names(dir), std::vector<std::string>{"pts.xyc"});
    EXPECT_EQ(tablet_digitize("pts", 4, 'x'), -1);
}

TEST_F(tablet, self_test_reads_the_status_byte)
{
    connect(1);
    tablet_port = 0x3F8;
    setup_uart();
    // Passes; fails the analog test but is in proximity; out of proximity
    // once, then passing.
    t.statuses = {0x8F, 0x8E, 0x87, 0x8F};
    t.start();
    EXPECT_EQ(tablet_self_test(), 1);
    EXPECT_EQ(tablet_self_test(), 0);
    // This call uses two status bytes: 0x87 lacks the 0x08 that 0x8F and 0x8E have, so the status
    // is asked for again and 0x8F passes.
    EXPECT_EQ(tablet_self_test(), 1);
    // No answer at all.
    EXPECT_EQ(tablet_self_test(), 0);
}

TEST(tablet_port_text, hexadecimal_digits_in_lower_case)
{
    struct row {
        const char* text;
        int result;
        int16_t port;
    } rows[] = {{"2f8", 1, 0x2F8}, {"3220", 1, 0x3220}, {"0", 1, 0},   {"3E8", 0, -1},
                {"12345", 0, -1},  {"", 0, -1},         {"2g8", 0, -1}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        // Refused texts must leave -1 here. Four digits are accepted and five are not, and a
        // single wrong character refuses the whole text.
        tablet_port = -1;
        EXPECT_EQ(parse_port_hex(r.text), r.result);
        EXPECT_EQ(tablet_port, r.port);
    }
}

}  // namespace
