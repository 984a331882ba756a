// The Windows side of texture extraction: files through the Windows API,
// Targa and BMP through DevIL.dll (bound at first use), JPEG through GDI+.
#pragma once

#include <windows.h>
// windows.h makes "ReplaceFile" stand for ReplaceFileA; the file services
// have a function of that name of their own.
#undef ReplaceFile

#include "image/services.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace corvane::win {

class WindowsFileServices final : public FileServices {
public:
    std::string TempFolder() override;
    bool Copy(const std::string& from, const std::string& to) override;
    bool Remove(const std::string& path) override;
    // Through the Windows API, so that paths stay in the ANSI code page the
    // rest of the plug-in uses.
    bool Replace(const std::string& from, const std::string& to, int& error) override;
};

// DevIL's functions as its Windows release exports them: undecorated names,
// __stdcall on 32-bit.
#if defined(__i386__)
#define CORVANE_DEVIL_CALL __stdcall
#else
#define CORVANE_DEVIL_CALL
#endif

struct DevilApi {
    void(CORVANE_DEVIL_CALL* ilInit)();
    void(CORVANE_DEVIL_CALL* ilGenImages)(int32_t count, uint32_t* names);
    void(CORVANE_DEVIL_CALL* ilBindImage)(uint32_t name);
    uint8_t(CORVANE_DEVIL_CALL* ilLoadImage)(const char* path);
    uint8_t(CORVANE_DEVIL_CALL* ilEnable)(uint32_t mode);
    uint8_t(CORVANE_DEVIL_CALL* ilOriginFunc)(uint32_t mode);
    uint8_t(CORVANE_DEVIL_CALL* ilSaveImage)(const char* path);
    void(CORVANE_DEVIL_CALL* ilDeleteImages)(int32_t count, const uint32_t* names);
};

// DevIL.dll loaded, bound and checked: first the one in `pluginFolder`, then
// whatever the normal DLL search finds. Before it is used, it must load a
// small Targa file by an 8-bit file name, as every conversion does. Throws
// Exception saying what is wrong: the DLL missing (and where it belongs), a
// function it lacks, file names taken as wide characters (a Unicode build),
// or images it cannot load. The library is released with the object.
class DevilLibrary {
public:
    explicit DevilLibrary(const std::string& pluginFolder);
    ~DevilLibrary();
    DevilLibrary(const DevilLibrary&) = delete;
    DevilLibrary& operator=(const DevilLibrary&) = delete;

    const DevilApi& Api() const { return api_; }
    const std::string& FileName() const { return fileName_; } // the DLL that was loaded

private:
    void Check();

    HMODULE module_ = nullptr;
    DevilApi api_{};
    std::string fileName_;
};

class WindowsImageServices final : public ImageServices {
public:
    // DevIL is looked for in `pluginFolder` first, bound at the first
    // conversion and released with the services. A DLL that fails its check
    // fails every conversion with the same error.
    explicit WindowsImageServices(std::string pluginFolder);
    ~WindowsImageServices() override;

    bool LoadAndSave(const std::string& source, const std::string& target) override;
    void WriteJpegFromBmp(const std::string& bmp, const std::string& jpeg) override;

private:
    const DevilApi& Devil();

    std::string pluginFolder_;
    std::unique_ptr<DevilLibrary> devil_;
    std::exception_ptr devilError_;
};

} // namespace corvane::win
