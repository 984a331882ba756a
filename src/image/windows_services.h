// The Windows side of texture extraction: files through the Windows API,
// Targa and BMP through DevIL.dll (bound at first use), JPEG through GDI+.
#pragma once

#include "image/services.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace corvane::win {

class WindowsFileServices final : public FileServices {
public:
    std::string TempFolder() override;
    uint32_t TempNameId() override; // the calling thread's active window
    bool CreateNew(const std::string& path) override;
    bool Copy(const std::string& from, const std::string& to) override;
    bool Remove(const std::string& path) override;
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

// Binds DevIL.dll: first the one in `pluginFolder`, then whatever the normal
// DLL search finds. The library stays loaded for the life of the process.
// Throws Exception naming the DLL and where it belongs when it cannot be
// loaded, or the function it lacks.
const DevilApi& BindDevil(const std::string& pluginFolder);

class WindowsImageServices final : public ImageServices {
public:
    // DevIL is looked for in `pluginFolder` first.
    explicit WindowsImageServices(std::string pluginFolder) : pluginFolder_(std::move(pluginFolder)) {}

    bool LoadAndSave(const std::string& source, const std::string& target) override;
    void WriteJpegFromBmp(const std::string& bmp, const std::string& jpeg) override;

private:
    std::string pluginFolder_;
};

} // namespace corvane::win
