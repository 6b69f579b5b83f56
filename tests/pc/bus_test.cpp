#include <gtest/gtest.h>

#include "pc/vpc.h"

// The BIOS data area reports a machine with 640 KB.
TEST(bus, bios_memory_size) { EXPECT_EQ(vpc::peek(0x40, 0x13), 640); }
