// Little-endian fields of binary files, read and written one at a time, and
// the same fields put into and taken from byte buffers.
// The file functions return false when the file ends or a write fails.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace binio {

// ---------------------------------------------------------------- buffers

inline void put_uint16(uint8_t* p, uint16_t v)
{
    // Shifts fix the byte order whatever the host's own is: 0x1234 is stored as 34 12.
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline uint16_t get_uint16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

inline void put_int16(uint8_t* p, int16_t v) { put_uint16(p, uint16_t(v)); }

inline int16_t get_int16(const uint8_t* p) { return int16_t(get_uint16(p)); }

inline void put_int32(uint8_t* p, int32_t v)
{
    // Going through unsigned makes the right shifts bring in zeros and keeps the two's complement
    // bits: -2 becomes 0xFFFFFFFE, stored as FE FF FF FF.
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(u >> (8 * i));
}

inline int32_t get_int32(const uint8_t* p)
{
    // Each byte is widened before its shift, because a top byte of 0x80 or more moved up by 24
    // would not fit in an int.
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

inline void put_float32(uint8_t* p, float v)
{
    int32_t bits;
    // Copies the bit pattern, where a cast would convert the value: 1.0f is 0x3F800000 and is
    // stored as 00 00 80 3F.
    std::memcpy(&bits, &v, 4);
    put_int32(p, bits);
}

inline float get_float32(const uint8_t* p)
{
    const int32_t bits = get_int32(p);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

inline void put_float64(uint8_t* p, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(bits >> (8 * i));
}

inline double get_float64(const uint8_t* p)
{
    uint64_t bits = 0;
    // The cast must come before the shift, which reaches 56 and would be undefined on a 32-bit
    // int.
    for (int i = 0; i < 8; ++i) bits |= uint64_t(p[i]) << (8 * i);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// ---------------------------------------------------------------- files

// One field of sizeof(T) bytes, through its buffer form.
template <class T>
bool read_field(std::FILE* f, T& v, T (*get)(const uint8_t*))
{
    uint8_t b[sizeof(T)];
    // A short read leaves v as it was, but the bytes that were there have been consumed, so the
    // caller can't simply retry the field.
    if (std::fread(b, 1, sizeof b, f) != sizeof b) return false;
    v = get(b);
    return true;
}

template <class T>
bool write_field(std::FILE* f, T v, void (*put)(uint8_t*, T))
{
    uint8_t b[sizeof(T)];
    put(b, v);
    // True means the stream took the bytes. With buffering, a disk error may only show at fflush
    // or fclose, so those results matter too.
    return std::fwrite(b, 1, sizeof b, f) == sizeof b;
}

inline bool read_int16(std::FILE* f, int16_t& v) { return read_field(f, v, get_int16); }
inline bool read_int32(std::FILE* f, int32_t& v) { return read_field(f, v, get_int32); }
inline bool read_float32(std::FILE* f, float& v) { return read_field(f, v, get_float32); }
inline bool read_float64(std::FILE* f, double& v) { return read_field(f, v, get_float64); }

inline bool write_int16(std::FILE* f, int16_t v) { return write_field(f, v, put_int16); }
inline bool write_int32(std::FILE* f, int32_t v) { return write_field(f, v, put_int32); }
inline bool write_float32(std::FILE* f, float v) { return write_field(f, v, put_float32); }
inline bool write_float64(std::FILE* f, double v) { return write_field(f, v, put_float64); }

}  // namespace binio
