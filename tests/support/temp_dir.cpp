/*
 * Gives a test its own folder under the system's temporary directory, and reads files back whole.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

namespace corvane::test {

TempDir::TempDir()
{
    static std::atomic<unsigned> counter{0};
    std::random_device seed;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("corvane-test-" + std::to_string(seed()) + "-" + std::to_string(counter++));
        // False means the name is already taken, so another is tried; other failures throw.
        if (std::filesystem::create_directory(path_))
            return;
    }
}

TempDir::~TempDir()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace corvane::test
