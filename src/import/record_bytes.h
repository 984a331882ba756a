// Little-endian fields of the fixed-size records inside model files.
#pragma once

#include "utf/utf_format.h"

#include <cstdint>
#include <cstring>

namespace corvane {

inline uint16_t RecordU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t RecordU32(const uint8_t* p) { return utf::ReadU32(p); }
inline float RecordF32(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof f); // bit for bit; the files and every target are little-endian
    return f;
}

} // namespace corvane
