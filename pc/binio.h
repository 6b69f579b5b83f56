// Little-endian fields of binary files, read and written one at a time.
// Each returns false when the file ends or a write fails.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace binio {

inline bool read_int16(std::FILE* f, int16_t& v)
{
    uint8_t b[2];
    if (std::fread(b, 1, 2, f) != 2) return false;
    v = int16_t(uint16_t(b[0] | (b[1] << 8)));
    return true;
}

inline bool read_int32(std::FILE* f, int32_t& v)
{
    uint8_t b[4];
    if (std::fread(b, 1, 4, f) != 4) return false;
    v = int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
    return true;
}

inline bool read_float32(std::FILE* f, float& v)
{
    int32_t bits;
    if (!read_int32(f, bits)) return false;
    std::memcpy(&v, &bits, 4);
    return true;
}

inline bool write_int16(std::FILE* f, int16_t v)
{
    const uint16_t u = uint16_t(v);
    const uint8_t b[2] = {uint8_t(u), uint8_t(u >> 8)};
    return std::fwrite(b, 1, 2, f) == 2;
}

inline bool write_int32(std::FILE* f, int32_t v)
{
    const uint32_t u = uint32_t(v);
    const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    return std::fwrite(b, 1, 4, f) == 4;
}

inline bool write_float32(std::FILE* f, float v)
{
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    return write_int32(f, bits);
}

}  // namespace binio
