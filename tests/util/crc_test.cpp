#include "util/crc.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace corvane {
namespace {

TEST(CrcTable, MatchesKnownEntries)
{
    const CrcTable& t = BuiltInCrcTable();
    const std::pair<int, uint32_t> known[] = {{0, 0x00000000},  {1, 0x09073096},   {2, 0x120E612C},
                                              {3, 0x1B0951BA},  {4, 0xFF6DC419},   {8, 0xFEDB8832},
                                              {64, 0xF6DC4190}, {128, 0xEDB88320}, {255, 0x0702EF8D}};
    for (const auto& [i, value] : known)
        EXPECT_EQ(t[i], value) << "entry " << i;
}

TEST(CrcTable, DiffersFromStandardCrc32InAllButTwoEntries)
{
    int same = 0;
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = i;
        for (int b = 0; b < 8; ++b)
            v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
        same += BuiltInCrcTable()[i] == v;
    }
    EXPECT_EQ(same, 2);
}

TEST(GenerateCrc, WorkedValues)
{
    const struct {
        std::string name;
        uint32_t id;
    } cases[] = {
        {"", 0x00000000},
        {"abc", 0xEBB055C2},
        {"ABC", 0xEBB055C2},
        {"aBc", 0xEBB055C2},
        {std::string("\xFF"), 0xFF000000},
        {std::string("abc\0def", 7), 0xEBB055C2}, // the name ends at its first zero byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(generate_crc(c.name), c.id) << c.name;
}

TEST(GenerateCrc, FoldsOnlyAsciiLetters)
{
    EXPECT_NE(generate_crc("\xC4"), generate_crc("\xE4"));
    EXPECT_NE(generate_crc("["), generate_crc("{")); // 0x5B and 0x7B are not letters
    EXPECT_EQ(generate_crc("Li_Elite_LOD0.vms"), generate_crc("li_elite_lod0.vms"));
}

// A table source that fails a given number of times before it works.
int g_failuresLeft = 0;
int g_loads = 0;
const uint32_t* FlakyLoader()
{
    ++g_loads;
    if (g_failuresLeft > 0) {
        --g_failuresLeft;
        throw Exception("generate_crc() CRCTABLE resource is wrong size.");
    }
    return BuiltInCrcTable().data();
}

TEST(GenerateCrc, FailedTableLookupIsRetriedAndSuccessIsCached)
{
    g_failuresLeft = 1;
    g_loads = 0;
    SetCrcTableLoader(FlakyLoader);
    try {
        generate_crc("abc");
        FAIL() << "expected the loader's error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "generate_crc() CRCTABLE resource is wrong size.");
    }
    EXPECT_EQ(generate_crc("abc"), 0xEBB055C2u);
    EXPECT_EQ(generate_crc("abc"), 0xEBB055C2u);
    EXPECT_EQ(g_loads, 2); // the failure, then one load that is kept
    SetCrcTableLoader(nullptr);
}

std::atomic<int> g_countedLoads{0};
const uint32_t* CountedLoader()
{
    ++g_countedLoads;
    return BuiltInCrcTable().data();
}

// A run's workers start together, and any of them may be the first to hash
// a name: the table is loaded once and every thread sees all of it. (The
// ThreadSanitizer build runs this among the tests labelled threads.)
TEST(GenerateCrc, ThreadsNeedingTheTableFirstAtOnceShareOneLoad)
{
    SetCrcTableLoader(CountedLoader);
    g_countedLoads = 0;
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<uint32_t> ids(kThreads);
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            ids[i] = generate_crc("Li_Elite_LOD0.vms");
        });
    threads.clear(); // joins
    EXPECT_EQ(g_countedLoads.load(), 1);
    for (const uint32_t id : ids)
        EXPECT_EQ(id, generate_crc("li_elite_lod0.vms"));
    SetCrcTableLoader(nullptr);
}

} // namespace
} // namespace corvane
