#include <gtest/gtest.h>

#include "pc/frontend.h"

using namespace vpc;

namespace {

regs mouse(uint16_t fn, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
{
    regs r;
    r.ax = fn;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    int86(0x33, r);
    return r;
}

void set_mode(uint16_t mode)
{
    regs r;
    r.ax = mode;
    int86(0x10, r);
}

struct mouse_driver : ::testing::Test {
    void SetUp() override
    {
        fe::select(front_end::headless, fe::input_source::none);
        dev::key_clear();
        dev::mouse_set_installed(true);
        fe::mouse_power_on();
        set_mode(0x0003);
    }
    void TearDown() override
    {
        dev::mouse_set_installed(true);
        set_mode(0x0003);
    }
};

}  // namespace

// Reset answers the driver and two buttons, centres the pointer on the
// mode's virtual screen (640 wide for text and 320-wide modes) and hides it.
TEST_F(mouse_driver, reset_per_mode)
{
    struct row {
        uint16_t mode;
        int cx, cy, max_x, max_y;
    };
    const row rows[] = {{0x03, 320, 100, 639, 199}, {0x13, 320, 100, 639, 199}, {0x12, 320, 240, 639, 479}};
    for (const row& m : rows) {
        set_mode(m.mode);
        mouse(1);
        const regs r = mouse(0);
        EXPECT_EQ(r.ax, 0xFFFF);
        EXPECT_EQ(r.bx, 2);
        EXPECT_FALSE(fe::mouse_state().shown);
        const regs p = mouse(3);
        EXPECT_EQ(p.cx, m.cx) << m.mode;
        EXPECT_EQ(p.dx, m.cy) << m.mode;
        mouse(4, 0, 30000, 30000);
        const regs q = mouse(3);
        EXPECT_EQ(q.cx, m.max_x) << m.mode;
        EXPECT_EQ(q.dx, m.max_y) << m.mode;
    }
    // Show and hide nest as a counter.
    mouse(1);
    EXPECT_TRUE(fe::mouse_state().shown);
    mouse(2);
    mouse(2);
    mouse(1);
    EXPECT_FALSE(fe::mouse_state().shown);
    mouse(1);
    EXPECT_TRUE(fe::mouse_state().shown);
}

// Every transition counts; reading the count clears it; the position is the
// one of the last such transition.
TEST_F(mouse_driver, press_and_release_counters)
{
    mouse(0);
    dev::mouse_host_move(10, 20);
    dev::mouse_host_button(0, true);
    dev::mouse_host_button(0, true);  // no transition
    dev::mouse_host_button(0, false);
    dev::mouse_host_move(30, 40);
    dev::mouse_host_button(0, true);
    dev::mouse_host_button(1, true);
    dev::mouse_host_move(50, 60);

    regs r = mouse(3);
    EXPECT_EQ(r.bx, 3);
    EXPECT_EQ(r.cx, 50);
    EXPECT_EQ(r.dx, 60);
    r = mouse(5, 0);
    EXPECT_EQ(r.ax, 3);
    EXPECT_EQ(r.bx, 2);
    EXPECT_EQ(r.cx, 30);
    EXPECT_EQ(r.dx, 40);
    EXPECT_EQ(mouse(5, 0).bx, 0);
    r = mouse(6, 0);
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 10);
    EXPECT_EQ(r.dx, 20);
    EXPECT_EQ(mouse(6, 0).bx, 0);
    r = mouse(5, 1);
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 30);
    EXPECT_EQ(mouse(6, 1).bx, 0);
    // A reset clears the counters.
    dev::mouse_host_button(1, false);
    mouse(0);
    EXPECT_EQ(mouse(6, 1).bx, 0);
}

// Ranges are taken in either order, clamp the position (set by the program
// or by the host) and persist across mode sets until a reset.
TEST_F(mouse_driver, ranges)
{
    mouse(0);
    mouse(7, 0, 500, 100);
    mouse(8, 0, 50, 150);
    regs r = mouse(3);
    EXPECT_EQ(r.cx, 320);
    EXPECT_EQ(r.dx, 100);
    mouse(4, 0, 0, 0);
    r = mouse(3);
    EXPECT_EQ(r.cx, 100);
    EXPECT_EQ(r.dx, 50);
    dev::mouse_host_move(900, 900);
    r = mouse(3);
    EXPECT_EQ(r.cx, 500);
    EXPECT_EQ(r.dx, 150);
    mouse(7, 0, 200, 300);  // narrowing clamps the position at once
    EXPECT_EQ(mouse(3).cx, 300);

    set_mode(0x0012);
    dev::mouse_host_move(0, 0);
    r = mouse(3);
    EXPECT_EQ(r.cx, 200);
    EXPECT_EQ(r.dx, 50);

    mouse(0);
    dev::mouse_host_move(639, 479);
    r = mouse(3);
    EXPECT_EQ(r.cx, 639);
    EXPECT_EQ(r.dx, 479);
}

// Without a driver a reset answers 0 and the other functions change nothing.
TEST_F(mouse_driver, not_installed)
{
    dev::mouse_set_installed(false);
    const regs r = mouse(0, 5);
    EXPECT_EQ(r.ax, 0);
    const regs p = mouse(3, 7, 8, 9);
    EXPECT_EQ(p.ax, 3);
    EXPECT_EQ(p.bx, 7);
    EXPECT_EQ(p.cx, 8);
    EXPECT_EQ(p.dx, 9);
}
