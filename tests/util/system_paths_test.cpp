/*
 * Checks file access by paths longer than Windows traditionally accepts. On Windows the first test
 * compares the converted path text; the second, on every system, takes one file through its whole
 * life in deeply nested folders.
 */
#include "util/system_paths.h"

#include "support/temp_dir.h"
#include "util/file_io.h"
#include "util/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace corvane {
namespace {

#ifdef _WIN32
TEST(SystemPaths, LongPathsTakeTheFormWindowsTakesAtAnyLength)
{
    const std::string deep = std::string(120, 'a') + "\\" + std::string(120, 'b') + "\\model.cmp";
    const std::wstring wideDeep(deep.begin(), deep.end());
    // With "C:\" in front, deep is 254 characters and already gets the prefix. Windows does not
    // normalise prefixed paths, so forward slashes and ".." have to be resolved first, as the
    // third case expects.
    const struct {
        std::string path;
        std::wstring system;
    } cases[] = {
        {"C:\\short\\model.cmp", L"C:\\short\\model.cmp"}, // kept as it means today
        {"C:\\" + deep, L"\\\\?\\C:\\" + wideDeep},
        {"C:/x/../" + std::string(120, 'a') + "/" + std::string(120, 'b') + "/model.cmp", L"\\\\?\\C:\\" + wideDeep},
        {"\\\\server\\share\\" + deep, L"\\\\?\\UNC\\server\\share\\" + wideDeep},
        {"\\\\?\\C:\\" + deep, L"\\\\?\\C:\\" + wideDeep}, // already in that form
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemPath(c.path), c.system) << c.path;
}
#endif

// A file written, read, moved and removed at a path longer than 260
// characters, in folders made by the output-folder check, all named as typed.
TEST(SystemPaths, FilesAtLongPathsAreWrittenReadMovedAndRemoved)
{
    namespace fs = std::filesystem;
    const test::TempDir dir;
    const std::string root = dir.File("out");
    // 100 + 1 + 100 + 1 + 60 = 262 characters, over 260 whatever the temporary folder's length,
    // while each single name stays below the usual limit of 255.
    const std::string relative = JoinPath(std::string(100, 'd'), JoinPath(std::string(100, 'e'), std::string(60, 'f')));
    ASSERT_EQ(OutputFoldersProblem(root, relative, true), "");
    const std::string folder = JoinPath(root, relative);
    ASSERT_GT(folder.size(), 260u);
    const std::string first = JoinPath(folder, "first.bin"), second = JoinPath(folder, "second.bin");
    const std::string bytes = "long path";
    ASSERT_TRUE(WriteNewFile(first, bytes.data(), bytes.size()));
    EXPECT_EQ(WriteNewFile(first, bytes.data(), bytes.size()).error, EEXIST);
    int error = 0;
    ASSERT_TRUE(ReplaceFile(first, second, error)) << ErrorText(error);
    FileBytes read;
    ASSERT_EQ(ReadWholeFile(second, read).status, FileReadStatus::Ok);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.data.get()), read.size), bytes);
    // Three bytes replace nine; the size read back shows that no tail of the old content remains.
    EXPECT_TRUE(WriteFileAllOrNothing(second, "new", 3));
    ASSERT_EQ(ReadWholeFile(second, read).status, FileReadStatus::Ok);
    EXPECT_EQ(read.size, 3u);
    EXPECT_TRUE(RemoveFile(second));
    EXPECT_FALSE(RemoveFile(second));
    std::error_code ec;
    // Four folders are left to remove: out and the three nested in it.
    EXPECT_GT(fs::remove_all(FileSystemPath(root), ec), 3u) << ec.message();
}

} // namespace
} // namespace corvane
