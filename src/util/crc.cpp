#include "util/crc.h"

namespace corvane {
namespace {

constexpr CrcTable MakeTable()
{
    CrcTable table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = i;
        for (int bit = 0; bit < 8; ++bit) {
            // Shift right by one, copying the top bit into the vacated bit.
            const uint32_t shifted = (v >> 1) | (v & 0x80000000u);
            v = (v & 1) ? (shifted ^ 0xEDB88320u) : shifted;
        }
        table[i] = v;
    }
    return table;
}

constexpr CrcTable kTable = MakeTable();

const uint32_t* BuiltInLoader()
{
    return kTable.data();
}

CrcTableLoader g_loader = BuiltInLoader;
const uint32_t* g_cache = nullptr;

} // namespace

const CrcTable& BuiltInCrcTable()
{
    return kTable;
}

void SetCrcTableLoader(CrcTableLoader loader)
{
    g_loader = loader ? loader : BuiltInLoader;
    g_cache = nullptr;
}

void ResetCrcTableCache()
{
    g_cache = nullptr;
}

uint32_t generate_crc(std::string_view name)
{
    if (!g_cache)
        g_cache = g_loader(); // may throw; the cache stays empty then
    const uint32_t* table = g_cache;

    uint32_t h = 0xFFFFFFFFu;
    for (char c : name) {
        uint8_t b = static_cast<uint8_t>(c);
        if (b == 0)
            break;
        if (b >= 'A' && b <= 'Z')
            b = static_cast<uint8_t>(b + ('a' - 'A'));
        h = (h >> 8) ^ table[(h ^ b) & 0xFF];
    }
    return h ^ 0xFFFFFFFFu;
}

} // namespace corvane
