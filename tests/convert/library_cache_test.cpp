// The run's cache of shared files: each read once however many threads ask
// at once, whatever the outcome of reading it; at most its budget of bytes
// kept, the least recently asked for dropped first.
#include "convert/library_cache.h"
#include "support/import_fixtures.h"
#include "support/read_count.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <thread>

namespace corvane::convert {
namespace {

// Libraries of one material each, all of the same size.
struct Libraries {
    test::TempDir dir;
    std::string Write(const std::string& name)
    {
        const std::string path = dir.File(name + ".mat");
        test::WriteFile(path, test::BuildLibrary({{name, std::nullopt}}));
        return path;
    }
};

TEST(LibraryCache, ThreadsAskingForOneFileAtOnceShareOneRead)
{
    Libraries libraries;
    const std::string path = libraries.Write("hull");
    LibraryCache cache;
    const test::ReadCount reads;
    std::vector<SharedLibraryFile> got(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] { got[i] = cache.Get(path); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(reads[path], 1);
    for (const SharedLibraryFile& file : got) {
        ASSERT_EQ(file, got.front());
        EXPECT_EQ(file->status, model::LibraryFile::Status::Read);
    }
}

// A library named by --mat one way and found by the game folder's index
// another is still one file.
TEST(LibraryCache, OneFileNamedSeveralWaysIsReadOnce)
{
    Libraries libraries;
    const std::string path = libraries.Write("hull");
    const std::filesystem::path folder = libraries.dir.Path();
    std::filesystem::create_directories(folder / "sub");
    std::filesystem::create_symlink(path, folder / "link.mat");
    LibraryCache cache;
    const test::ReadCount reads;
    const SharedLibraryFile first = cache.Get(path);
    for (const std::filesystem::path& other :
         {folder / "." / "hull.mat", folder / "sub" / ".." / "hull.mat", folder / "link.mat"})
        EXPECT_EQ(cache.Get(other.string()), first) << other;
    EXPECT_EQ(reads.All().size(), 1u);
    EXPECT_EQ(reads[path], 1);
}

TEST(LibraryCache, FilesThatCannotBeReadAreAskedForOnceToo)
{
    Libraries libraries;
    const std::string junk = libraries.dir.File("junk.mat");
    test::WriteFile(junk, test::Bytes(64, 'x'));
    const std::string missing = libraries.dir.File("missing.mat");
    LibraryCache cache;
    const test::ReadCount reads;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(cache.Get(junk)->status, model::LibraryFile::Status::NotContainer);
        const SharedLibraryFile gone = cache.Get(missing);
        EXPECT_EQ(gone->status, model::LibraryFile::Status::Failed);
        EXPECT_FALSE(gone->errorMessage.empty());
    }
    EXPECT_EQ(reads[junk], 1);
    EXPECT_EQ(cache.BytesHeld(), 0u);
}

TEST(LibraryCache, KeepsItsBudgetDroppingTheLeastRecentlyAskedFor)
{
    Libraries libraries;
    const std::string a = libraries.Write("aaaa"), b = libraries.Write("bbbb"), c = libraries.Write("cccc");
    const uint64_t size = model::ReadLibraryFile(a).tree->ByteCount();
    LibraryCache cache(2 * size);
    const test::ReadCount reads;
    const SharedLibraryFile held = cache.Get(a);
    cache.Get(b);
    cache.Get(a); // now b is the least recent
    cache.Get(c); // drops b
    EXPECT_EQ(cache.BytesHeld(), 2 * size);
    cache.Get(a);
    cache.Get(c);
    EXPECT_EQ(reads[a], 1);
    EXPECT_EQ(reads[c], 1);
    cache.Get(b); // read again, dropping a; whoever holds a keeps it
    EXPECT_EQ(reads[b], 2);
    EXPECT_EQ(held->status, model::LibraryFile::Status::Read);
    EXPECT_EQ(cache.BytesHeld(), 2 * size);

    // Offered files are kept only where they fit without dropping another.
    LibraryCache offered(size);
    offered.Offer(a, model::ReadLibraryFile(a));
    offered.Offer(b, model::ReadLibraryFile(b));
    const int readsOfB = reads[b];
    offered.Get(a);
    offered.Get(b);
    EXPECT_EQ(reads[a], 2); // only for the offer
    EXPECT_EQ(reads[b], readsOfB + 1);
}

} // namespace
} // namespace corvane::convert
