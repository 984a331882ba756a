// The file and image services on Linux: POSIX files, DevIL for DDS, Targa
// and BMP, libjpeg-turbo for JPEG.
#pragma once

#include "image/services.h"

#include <string>

namespace corvane {

class NativeFileServices final : public FileServices {
public:
    // `tempFolder` empty: the system's temporary folder ($TMPDIR or /tmp).
    explicit NativeFileServices(std::string tempFolder = {});

    std::string TempFolder() override;
    bool Copy(const std::string& from, const std::string& to) override;
    bool Remove(const std::string& path) override;
    // Before the move, gives `from` the permissions a newly created file
    // gets (0666 less the umask): temporary files are made private, but a
    // file that is published under its final name should not stay so.
    bool Replace(const std::string& from, const std::string& to, int& error) override;

private:
    std::string tempFolder_;
};

class NativeImageServices final : public ImageServices {
public:
    bool LoadAndSave(const std::string& source, const std::string& target) override;
    // Quality 90 with 4:2:0 chroma subsampling.
    void WriteJpegFromBmp(const std::string& bmp, const std::string& jpeg) override;
};

} // namespace corvane
