#include "util/crc.h"

#include <atomic>
#include <mutex>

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

// Any thread may be the first to hash a name (a run's workers start
// together), so the cache is filled under a lock and read through an
// atomic: each thread sees either no table or the whole one.
std::mutex g_fillLock;
std::atomic<CrcTableLoader> g_loader{BuiltInLoader};
std::atomic<const uint32_t*> g_cache{nullptr};

const uint32_t* Table()
{
    if (const uint32_t* table = g_cache.load(std::memory_order_acquire))
        return table;
    std::lock_guard lock(g_fillLock);
    const uint32_t* table = g_cache.load(std::memory_order_relaxed);
    if (!table) {
        table = g_loader.load()(); // may throw; the cache stays empty then
        g_cache.store(table, std::memory_order_release);
    }
    return table;
}

} // namespace

const CrcTable& BuiltInCrcTable()
{
    return kTable;
}

void SetCrcTableLoader(CrcTableLoader loader)
{
    std::lock_guard lock(g_fillLock);
    g_loader = loader ? loader : BuiltInLoader;
    g_cache = nullptr;
}

void ResetCrcTableCache()
{
    std::lock_guard lock(g_fillLock);
    g_cache = nullptr;
}

uint32_t generate_crc(std::string_view name)
{
    const uint32_t* table = Table();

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
