// The real game files that some tests read, and the one rule for them.
//
// They are found in the folder named by the environment variable
// CORVANE_REALDATA, or else in the one the build was configured with
// (../shared/realdata beside the checkout). Files are looked for at any
// depth, so a game's DATA folder can stand in.
//
// A test that reads them starts with REQUIRE_REAL_DATA(), and its suite's
// name ends in "RealData": ctest runs such suites as tests of their own
// (labelled realdata), so that a skip shows in ctest's summary. When the
// folder is missing the test fails, naming the folder and CORVANE_REALDATA;
// CORVANE_SKIP_REALDATA=1 skips it on purpose. Once running, such a test
// expects what it reads to be there: finding nothing is a failure, never a
// skip.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::test {

std::filesystem::path RealDataFolder();

// Empty when the test may read the real files; otherwise why it may not.
// `skip` tells whether that is by request (CORVANE_SKIP_REALDATA=1).
std::string RealDataUnavailable(bool& skip);

// Every file under the folder, at any depth, whose extension is one of
// `extensions` (ASCII letters compared without case), sorted by path.
std::vector<std::filesystem::path> RealFiles(std::initializer_list<std::string_view> extensions);

// The file of this name (ASCII letters compared without case) at any depth
// of the folder; the name directly in the folder when there is none, so that
// opening it fails and names the file.
std::filesystem::path RealFile(std::string_view name);

} // namespace corvane::test

#define REQUIRE_REAL_DATA()                                                                                            \
    do {                                                                                                               \
        bool skip_ = false;                                                                                            \
        const std::string unavailable_ = ::corvane::test::RealDataUnavailable(skip_);                               \
        if (skip_)                                                                                                     \
            GTEST_SKIP() << unavailable_;                                                                              \
        if (!unavailable_.empty())                                                                                     \
            FAIL() << unavailable_;                                                                                    \
    } while (false)
