// The name-hash table as the plug-in's resource, and the four ways of not
// getting it.
#include "plugin/crc_resource.h"
#include "util/crc.h"
#include "util/errors.h"
#include "windows/plugin_host.h"

#include <gtest/gtest.h>

#include <cstring>

namespace corvane::win {
namespace {

TEST(CrcResource, ThePlugInCarriesTheTableOfTheRule)
{
    const std::string plugin = test::ProgramFolder() + "msCorvane.dll";
    // Mapping the library as a data file gives access to its resources without running its code.
    HMODULE module = LoadLibraryExA(plugin.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << plugin;
    // The table is looked up by name under type 10, raw data; 256 entries of 4 bytes make the 1024
    // expected below.
    HRSRC info = FindResourceA(module, "CRCTABLE", MAKEINTRESOURCEA(10));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(SizeofResource(module, info), 1024u);
    const uint32_t* table = LoadCrcTableResource(module);
    // The table pointer refers to memory of the mapped module, so the comparison has to come
    // before FreeLibrary.
    EXPECT_EQ(std::memcmp(table, BuiltInCrcTable().data(), 1024), 0);
    FreeLibrary(module);
}

// A resource API whose steps give what the test sets.
struct Fake {
    // The state is static because the API is passed as plain function pointers, which cannot carry
    // an object. The handles 1 and 2 just stand for "not null" and are not dereferenced here.
    static inline bool found = true;
    static inline DWORD size = 1024;
    static inline bool loads = true;
    static inline bool locks = true;
    static inline uint32_t table[256] = {};

    static HRSRC WINAPI Find(HMODULE, LPCSTR, LPCSTR) { return found ? reinterpret_cast<HRSRC>(1) : nullptr; }
    static DWORD WINAPI Size(HMODULE, HRSRC) { return size; }
    static HGLOBAL WINAPI Load(HMODULE, HRSRC) { return loads ? reinterpret_cast<HGLOBAL>(2) : nullptr; }
    static LPVOID WINAPI Lock(HGLOBAL) { return locks ? table : nullptr; }
};

// Each row breaks a single step while the others succeed, so the message identifies the step that
// stopped the load. Sizes 1020 and 1028 are one entry too few and one too many: the size must
// match exactly.
TEST(CrcResource, EachFailingStepRaisesItsOwnError)
{
    const ResourceApi api{Fake::Find, Fake::Size, Fake::Load, Fake::Lock};
    const struct {
        bool found;
        DWORD size;
        bool loads, locks;
        const char* kind;
        const char* message;
    } cases[] = {
        {false, 1024, true, true, "EResNotFound", "generate_crc() could not find CRCTABLE resource."},
        {true, 1020, true, true, "Exception", "generate_crc() CRCTABLE resource is wrong size."},
        {true, 1028, true, true, "Exception", "generate_crc() CRCTABLE resource is wrong size."},
        {true, 0, true, true, "Exception", "generate_crc() CRCTABLE resource is wrong size."},
        {true, 1024, false, true, "Exception", "generate_crc(): Could not load CRCTABLE resource."},
        {true, 1024, true, false, "Exception", "generate_crc(): Could not lock CRCTABLE resource"},
    };
    for (const auto& c : cases) {
        Fake::found = c.found;
        Fake::size = c.size;
        Fake::loads = c.loads;
        Fake::locks = c.locks;
        try {
            LoadCrcTableResource(nullptr, api);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const Exception& e) {
            // The catch takes the base class, so the kind name is what tells a missing resource
            // from the other failures.
            EXPECT_EQ(e.KindName(), c.kind);
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // The fakes keep the last row's values, so they are put back before the success case, which
    // must return the locked pointer itself, not a copy.
    Fake::found = Fake::loads = Fake::locks = true;
    Fake::size = 1024;
    EXPECT_EQ(LoadCrcTableResource(nullptr, api), Fake::table);
}

} // namespace
} // namespace corvane::win
