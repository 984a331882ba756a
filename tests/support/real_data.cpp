/*
 * Finds the real game files for tests and decides whether a test may read them.
 * RealDataUnavailable judges the suite name first, then the request to skip, then the folder; its
 * text and the `skip` flag together tell a go-ahead, a skip and a failure apart. RealFiles and
 * RealFile search the same folder, which is looked up again on each call.
 */
#include "support/real_data.h"

#include "utf/names.h"

#include <algorithm>
#include <cstdlib>

namespace corvane::test {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuiteSuffix = "RealData";

bool EndsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

} // namespace

fs::path RealDataFolder()
{
    const char* chosen = std::getenv("CORVANE_REALDATA");
    // A variable that is set but empty counts as unset.
    return chosen && *chosen ? fs::path(chosen) : fs::path(CORVANE_REALDATA_DEFAULT);
}

std::string RealDataUnavailable(bool& skip)
{
    skip = false;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // This comes before the skip request, so a misnamed suite fails even with
    // CORVANE_SKIP_REALDATA=1. Outside a running test there is no suite to judge.
    if (test && !EndsWith(test->test_suite_name(), kSuiteSuffix))
        return std::string("a test that reads the real game files belongs to a suite whose name ends in \"") +
            std::string(kSuiteSuffix) + "\" (see tests/support/real_data.h); " + test->test_suite_name() + " does not";
    const char* skipped = std::getenv("CORVANE_SKIP_REALDATA");
    if (skipped && std::string_view(skipped) == "1") {
        skip = true;
        return "the real game files are skipped on request (CORVANE_SKIP_REALDATA=1)";
    }
    const fs::path folder = RealDataFolder();
    std::error_code ec;
    // With an error code, a path that cannot be examined gives false instead of throwing, and ends
    // in the message below.
    if (fs::is_directory(folder, ec))
        return {};
    return "no folder of real game files at " + folder.string() +
        ": set CORVANE_REALDATA to a folder of the game's files (a game's DATA folder will do), or "
        "CORVANE_SKIP_REALDATA=1 to skip the tests that read them";
}

std::vector<fs::path> RealFiles(std::initializer_list<std::string_view> extensions)
{
    std::vector<fs::path> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(RealDataFolder(), fs::directory_options::skip_permission_denied, ec);
    // An error ends the walk, and what was found before it is still returned; a missing folder
    // gives an empty list.
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        const std::string ext = it->path().extension().string();
        if (it->is_regular_file(typeError) &&
            std::any_of(extensions.begin(), extensions.end(), [&](std::string_view e) { return SameName(ext, e); }))
            files.push_back(it->path());
    }
    // Directory order is unspecified, so sorting keeps runs comparable.
    std::sort(files.begin(), files.end());
    return files;
}

fs::path RealFile(std::string_view name)
{
    const fs::path folder = RealDataFolder();
    if (fs::exists(folder / name))
        return folder / name;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    // The first match wins, so which of several files with this name comes back depends on the
    // walk.
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec))
        if (SameName(it->path().filename().string(), name))
            return it->path();
    return folder / name;
}

} // namespace corvane::test
