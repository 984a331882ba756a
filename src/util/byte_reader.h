// Little-endian fields of the files this program reads. Every file format
// it handles stores its numbers little-endian, whatever the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace corvane {

inline uint16_t ReadLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t ReadLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
        static_cast<uint32_t>(p[3]) << 24;
}

// A 32-bit float, bit for bit.
inline float ReadLEFloat(const uint8_t* p)
{
    const uint32_t bits = ReadLE32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Whether `width` bytes at `offset` lie inside `bytes`; computed in 64 bits
// so that no offset read from a file can wrap around.
inline bool FitsIn(std::span<const uint8_t> bytes, uint64_t offset, uint64_t width)
{
    return offset <= bytes.size() && width <= bytes.size() - offset;
}

} // namespace corvane
