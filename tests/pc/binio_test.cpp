// Little-endian fields in byte buffers and files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

#include "pc/binio.h"

namespace {

using bytes = std::vector<uint8_t>;

}  // namespace

// Pins the encoding down twice: against literal bytes in memory, then through a real stream. Each
// table row pairs the expected bytes with a function that puts a value and gets it back. Both
// checks are needed, because a put and a get sharing the same wrong byte order would still
// round-trip.
TEST(binio_buffer, byte_order_and_round_trip)
{
    uint8_t b[8];
    struct field_case {
        const char* what;
        bytes expect;
        // A plain function pointer suffices because the lambdas capture nothing and work only
        // through the buffer passed in.
        bool (*round_trip)(uint8_t*);
    };
    const field_case cases[] = {
        {"uint16 0x1234",
         {0x34, 0x12},
         [](uint8_t* p) {
             binio::put_uint16(p, 0x1234);
             return binio::get_uint16(p) == 0x1234;
         }},
        {"int16 -2",
         {0xFE, 0xFF},
         [](uint8_t* p) {
             // In two's complement -2 is 0xFFFE, so the low byte FE comes first.
             binio::put_int16(p, -2);
             return binio::get_int16(p) == -2;
         }},
        {"int16 min",
         {0x00, 0x80},
         [](uint8_t* p) {
             binio::put_int16(p, INT16_MIN);
             return binio::get_int16(p) == INT16_MIN;
         }},
        {"int32 0x12345678",
         {0x78, 0x56, 0x34, 0x12},
         [](uint8_t* p) {
             binio::put_int32(p, 0x12345678);
             return binio::get_int32(p) == 0x12345678;
         }},
        {"int32 min",
         {0x00, 0x00, 0x00, 0x80},
         [](uint8_t* p) {
             binio::put_int32(p, INT32_MIN);
             return binio::get_int32(p) == INT32_MIN;
         }},
        {"float32 1",
         {0x00, 0x00, 0x80, 0x3F},
         [](uint8_t* p) {
             binio::put_float32(p, 1.0f);
             return binio::get_float32(p) == 1.0f;
         }},
        {"float64 -2.5",
         {0, 0, 0, 0, 0, 0, 0x04, 0xC0},
         [](uint8_t* p) {
             // -2.5 is -1.25 times 2, which gives the bits 0xC004000000000000, stored here from
             // the low end.
             binio::put_float64(p, -2.5);
             return binio::get_float64(p) == -2.5;
         }},
        {"float64 0.1",
         {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F},
         [](uint8_t* p) {
             binio::put_float64(p, 0.1);
             return binio::get_float64(p) == 0.1;
         }},
    };
    for (const field_case& c : cases) {
        // Refilled for each row so bytes from the previous one cannot pass as fresh output; 0xAA
        // occurs in no expected value.
        std::fill(std::begin(b), std::end(b), uint8_t(0xAA));
        EXPECT_TRUE(c.round_trip(b)) << c.what;
        EXPECT_EQ(bytes(b, b + c.expect.size()), c.expect) << c.what;
        // Nothing is written past the field.
        for (size_t i = c.expect.size(); i < sizeof b; ++i) EXPECT_EQ(b[i], 0xAA) << c.what << " byte " << i;
    }
}

TEST(binio_file, float64_written_read_back_and_short_read)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(binio::write_float64(f, -2.5));
    ASSERT_TRUE(binio::write_float64(f, std::nan("")));
    ASSERT_TRUE(binio::write_int16(f, 7));
    std::rewind(f);
    // Two 8-byte doubles and one 2-byte integer make 18 bytes.
    uint8_t raw[18] = {};
    ASSERT_EQ(std::fread(raw, 1, sizeof raw, f), sizeof raw);
    // Only the first field is compared by bytes; the NaN is checked after reading, by isnan, as
    // its exact bits may vary.
    EXPECT_EQ(bytes(raw, raw + 8), (bytes{0, 0, 0, 0, 0, 0, 0x04, 0xC0}));

    // Back to the start, since the raw read consumed everything; C also requires repositioning
    // when a stream turns from writing to reading.
    std::rewind(f);
    double v = 0;
    ASSERT_TRUE(binio::read_float64(f, v));
    EXPECT_EQ(v, -2.5);
    ASSERT_TRUE(binio::read_float64(f, v));
    EXPECT_TRUE(std::isnan(v));
    // Two bytes are left: too few for a 64-bit field, which stays as it was.
    v = 1.0;
    EXPECT_FALSE(binio::read_float64(f, v));
    EXPECT_EQ(v, 1.0);
    std::fclose(f);

    // A stream that takes no writes reports the failed write.
    std::FILE* ro = std::fopen("/dev/null", "r");
    ASSERT_NE(ro, nullptr);
    // The stream is open for reading only, so its mode makes the write fail.
    EXPECT_FALSE(binio::write_float64(ro, 1.0));
    std::fclose(ro);
}
