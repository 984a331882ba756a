// Little-endian fields appended to a byte buffer: the writing side of
// util/byte_reader.h, for every file the program writes in the game's
// formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace corvane {

using ByteBuffer = std::vector<uint8_t>;

inline void AppendLE16(ByteBuffer& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void AppendLE32(ByteBuffer& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 32-bit float, bit for bit.
inline void AppendLEFloat(ByteBuffer& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    AppendLE32(out, bits);
}

inline void AppendBytes(ByteBuffer& out, const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// Text and its terminating zero byte: how the game's files store names.
inline ByteBuffer ZeroTerminated(std::string_view text)
{
    ByteBuffer out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

} // namespace corvane
