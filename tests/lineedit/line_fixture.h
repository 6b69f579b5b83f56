// Small line datasets (.bin, .hdr, .atr) built byte by byte for the tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace line_fixture {

// Builds the bytes of a small line dataset in memory from lists of points, and moves such bytes to
// and from disk. make() turns the segments into three byte strings through the put helpers, and
// write() saves them under one base name. Numbers are stored low byte first whatever the host, and
// the .hdr holds offsets into the .bin, so the two must come from the same make() call.
struct seg {
    int32_t attribute;
    std::vector<std::pair<float, float>> points;  // latitude, longitude
};

inline void put16(std::string& s, int16_t v)
{
    s += char(uint16_t(v) & 0xFF);
    s += char(uint16_t(v) >> 8);
}

inline void put32(std::string& s, int32_t v)
{
    for (int i = 0; i < 4; ++i) s += char(uint8_t(uint32_t(v) >> (8 * i)));
}

inline void putf(std::string& s, float v)
{
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    put32(s, bits);
}

// min lon, max lon, min lat, max lat of the points.
inline void box_of(const seg& g, float box[4])
{
    // The extremes start far beyond real coordinates so that the first point replaces them; a
    // segment without points gets a box of zeros instead.
    box[0] = box[2] = 1e9f;
    box[1] = box[3] = -1e9f;
    for (auto [lat, lon] : g.points) {
        box[0] = std::min(box[0], lon);
        box[1] = std::max(box[1], lon);
        box[2] = std::min(box[2], lat);
        box[3] = std::max(box[3], lat);
    }
    if (g.points.empty()) box[0] = box[1] = box[2] = box[3] = 0;
}

struct dataset {
    std::string bin, hdr, atr;
};

inline dataset make(const std::vector<seg>& segs)
{
    dataset d;
    put16(d.bin, int16_t(segs.size()));
    put16(d.hdr, int16_t(segs.size()));
    for (const seg& g : segs) {
        float box[4];
        box_of(g, box);
        // Taken before the record is appended, so it is where the record starts: for coast() the
        // offsets are 2, 36 and 86, as a record takes 18 bytes plus 8 per point.
        put32(d.hdr, int32_t(d.bin.size()));
        for (float b : box) putf(d.hdr, b);
        put16(d.bin, int16_t(g.points.size()));
        for (float b : box) putf(d.bin, b);
        for (auto [lat, lon] : g.points) {
            putf(d.bin, lat);
            putf(d.bin, lon);
        }
        put32(d.atr, g.attribute);
    }
    return d;
}

inline void save(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string load(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// base.bin, base.hdr and, unless told otherwise, base.atr.
inline void write(const std::filesystem::path& base, const dataset& d, bool with_atr = true)
{
    save(base.string() + ".bin", d.bin);
    save(base.string() + ".hdr", d.hdr);
    if (with_atr) save(base.string() + ".atr", d.atr);
}

// A coast of three segments: two points, four points, one point.
inline std::vector<seg> coast()
{
    return {{101, {{30.0f, -130.0f}, {36.0f, -120.0f}}},
            {202, {{45.5f, -110.0f}, {50.0f, -105.0f}, {47.0f, -107.0f}, {46.0f, -108.0f}}},
            {303, {{40.0f, -110.0f}}}};
}

}  // namespace line_fixture
