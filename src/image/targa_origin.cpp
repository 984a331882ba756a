/*
 * Zeroes the origin bytes of a Targa image, either in a buffer or in place in a file on disk. The
 * file form reads the bytes first and writes only when one of them is not zero.
 */
#include "image/targa_origin.h"

#include "util/errors.h"
#include "util/file_io.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

namespace corvane {

void MendTargaOrigin(std::span<uint8_t> file)
{
    if (file.size() >= kTargaOriginOffset + kTargaOriginSize)
        std::fill_n(file.begin() + kTargaOriginOffset, kTargaOriginSize, uint8_t{0});
}

void MendTargaOriginOfFile(const std::string& path)
{
    errno = 0;
    // "r+b" keeps the contents and does not create a missing file.
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (!file)
        throw EFCreateError(WriteFailureText(path, {FileWriteStatus::CreateFailed, errno}));
    std::array<uint8_t, kTargaOriginSize> origin{};
    // A short read leaves `written` true, so a file under 12 bytes passes without an error.
    const bool read = std::fseek(file, kTargaOriginOffset, SEEK_SET) == 0 &&
        std::fread(origin.data(), 1, origin.size(), file) == origin.size();
    bool written = true;
    int error = 0;
    if (read && std::any_of(origin.begin(), origin.end(), [](uint8_t b) { return b != 0; })) {
        origin.fill(0);
        errno = 0;
        // The read moved the position to 12, and C requires a seek between reading and writing one
        // stream.
        written = std::fseek(file, kTargaOriginOffset, SEEK_SET) == 0 &&
            std::fwrite(origin.data(), 1, origin.size(), file) == origin.size() && std::fflush(file) == 0;
        error = errno;
    }
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        throw EFCreateError(WriteFailureText(path, {FileWriteStatus::WriteFailed, error ? error : errno}));
}

} // namespace corvane
