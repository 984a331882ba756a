/*
 * Does file operations with POSIX and std::filesystem calls, converts images by loading them
 * through DevIL and saving them to a checked stream, and turns a BMP into a JPEG with
 * libjpeg-turbo. The file operations report failure by their return values; the image methods
 * throw when an output cannot be made. The bound image and the origin mode are DevIL's global
 * state, so two conversions must not overlap.
 */
#include "image/native_services.h"

#include "util/errors.h"
#include "util/file_io.h"

#include <IL/il.h>
#include <turbojpeg.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

namespace corvane {

NativeFileServices::NativeFileServices(std::string tempFolder) : tempFolder_(std::move(tempFolder))
{
}

std::string NativeFileServices::TempFolder()
{
    if (!tempFolder_.empty())
        return tempFolder_;
    // The error_code form does not throw: when $TMPDIR names something that is not a folder, the
    // answer is /tmp.
    std::error_code ec;
    const auto folder = std::filesystem::temp_directory_path(ec);
    return ec ? std::string("/tmp") : folder.string();
}

bool NativeFileServices::Copy(const std::string& from, const std::string& to)
{
    std::error_code ec;
    // Without overwrite_existing, a target that is already there would count as an error.
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
}

bool NativeFileServices::Remove(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

namespace {

// The process's file-creation mask, read without changing it (umask() would
// change it for every thread for a moment). 022 when it cannot be read.
mode_t CurrentUmask()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    unsigned mask = 022;
    if (status) {
        // sscanf stores into mask only on the line that starts with "Umask:", so the others leave
        // the 022 in place. The number is read as octal: "0027" gives 027.
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        std::fclose(status);
    }
    return static_cast<mode_t>(mask);
}

} // namespace

bool NativeFileServices::Replace(const std::string& from, const std::string& to, int& error)
{
    // Read once, at the first call; a later change of the umask is not seen. With 022, `from` gets
    // 0644, and gets it before the move so that it does not appear under its final name while
    // still private.
    static const mode_t mask = CurrentUmask();
    ::chmod(from.c_str(), 0666 & ~mask);
    return ReplaceFile(from, to, error);
}

bool NativeImageServices::LoadAndSave(const std::string& source, const std::string& target)
{
    ilInit();
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    // Loaded pixels are kept bottom row first whatever the file's own order,
    // which every writer then stores the right way up.
    ilEnable(IL_ORIGIN_SET);
    ilOriginFunc(IL_ORIGIN_LOWER_LEFT);
    // The target is not opened until the source has loaded, so a bad source leaves an existing
    // target as it was.
    if (!ilLoadImage(source.c_str())) {
        ilDeleteImages(1, &image);
        return false;
    }
    // Saved through a file of our own so that every write is checked: DevIL
    // does not tell a full disk from success.
    errno = 0;
    std::FILE* file = std::fopen(target.c_str(), "wb");
    if (!file) {
        ilDeleteImages(1, &image);
        throw FileWriteError(target, {FileWriteStatus::CreateFailed, errno});
    }
    errno = 0;
    // ilSaveF sees only a stream, so the format has to come from the target's extension.
    const bool encoded = ilSaveF(ilTypeFromExt(target.c_str()), file) != 0;
    ilDeleteImages(1, &image);
    // ferror catches writes that failed during encoding, fflush those still in the buffer. errno
    // is saved next because fclose may change it.
    const bool written = !std::ferror(file) && std::fflush(file) == 0;
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    // Blamed on the encoder only when the stream is sound; a full disk can make encoding fail too
    // and is reported below with its errno.
    if (!encoded && written && closed)
        throw FileWriteError(target, {FileWriteStatus::WriteFailed, 0}, "the image could not be encoded");
    if (!written || !closed)
        throw FileWriteError(target, {FileWriteStatus::WriteFailed, error ? error : errno});
    return true;
}

void NativeImageServices::WriteJpegFromBmp(const std::string& bmp, const std::string& jpeg)
{
    // TurboJPEG allocates both the loaded pixels and the JPEG bytes, so they go back through
    // tjFree, not delete.
    struct Freer {
        void operator()(unsigned char* p) const { tjFree(p); }
    };
    struct Destroyer {
        void operator()(void* h) const { tjDestroy(h); }
    };
    std::unique_ptr<void, Destroyer> compressor(tjInitCompress());
    if (!compressor)
        throw Exception(std::string("JPEG writer could not start: ") + tjGetErrorStr2(nullptr));

    int width = 0, height = 0, format = TJPF_RGB;
    // Alignment 1 gives rows without padding, which is what the pitch of 0 in tjCompress2 means: a
    // row 3 pixels wide takes 9 bytes, not the BMP's 12.
    std::unique_ptr<unsigned char, Freer> pixels(tjLoadImage(bmp.c_str(), &width, 1, &height, &format, 0));
    if (!pixels)
        throw EReadError("Could not read bitmap " + bmp + ": " + tjGetErrorStr2(nullptr));

    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int rc =
        tjCompress2(compressor.get(), pixels.get(), width, 0, height, format, &out, &outSize, TJSAMP_420, 90, 0);
    // Owned before rc is tested, so a buffer allocated by a failed encoding is freed as well.
    std::unique_ptr<unsigned char, Freer> jpegBytes(out);
    if (rc != 0)
        throw Exception(std::string("Could not encode JPEG: ") + tjGetErrorStr2(compressor.get()));
    if (const FileWriteResult written = WriteFileInPlace(jpeg, jpegBytes.get(), outSize); !written)
        throw FileWriteError(jpeg, written);
}

} // namespace corvane
