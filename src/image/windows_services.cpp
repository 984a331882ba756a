#include "image/windows_services.h"

#include "util/errors.h"

#include <gdiplus.h>

#include <memory>
#include <vector>

namespace corvane::win {
namespace {

constexpr uint32_t IL_ORIGIN_SET = 0x0600;
constexpr uint32_t IL_ORIGIN_LOWER_LEFT = 0x0601;
constexpr uint32_t IL_FILE_OVERWRITE = 0x0620;

template <typename F>
void Bind(HMODULE library, F& function, const char* name)
{
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    if (!function)
        throw Exception(std::string("DevIL.dll does not provide ") + name +
                        ". Texture extraction needs the DLL from the DevIL project's Windows release.");
}

std::wstring Wide(const std::string& text)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), n);
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

// GDI+ started for the length of one conversion.
class GdiplusSession {
public:
    GdiplusSession()
    {
        Gdiplus::GdiplusStartupInput input;
        if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok)
            throw Exception("GDI+ could not be started for writing JPEG files");
    }
    ~GdiplusSession() { Gdiplus::GdiplusShutdown(token_); }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

private:
    ULONG_PTR token_ = 0;
};

CLSID JpegEncoder()
{
    using namespace Gdiplus::DllExports;
    UINT count = 0, size = 0;
    if (GdipGetImageEncodersSize(&count, &size) == Gdiplus::Ok && size > 0) {
        std::vector<BYTE> buffer(size);
        auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
        if (GdipGetImageEncoders(count, size, codecs) == Gdiplus::Ok)
            for (UINT i = 0; i < count; ++i)
                if (codecs[i].MimeType && wcscmp(codecs[i].MimeType, L"image/jpeg") == 0)
                    return codecs[i].Clsid;
    }
    throw Exception("GDI+ has no JPEG encoder");
}

} // namespace

std::string WindowsFileServices::TempFolder()
{
    char buffer[MAX_PATH + 1] = "";
    const DWORD n = GetTempPathA(sizeof buffer, buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

uint32_t WindowsFileServices::TempNameId()
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetActiveWindow()));
}

bool WindowsFileServices::CreateNew(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool WindowsFileServices::Copy(const std::string& from, const std::string& to)
{
    return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

bool WindowsFileServices::Remove(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

const DevilApi& BindDevil(const std::string& pluginFolder)
{
    static DevilApi api{};
    static HMODULE library = nullptr;
    if (library)
        return api;
    const std::string beside = pluginFolder.empty() ? std::string("DevIL.dll") : pluginFolder + "\\DevIL.dll";
    HMODULE found = LoadLibraryA(beside.c_str());
    if (!found)
        found = LoadLibraryA("DevIL.dll");
    if (!found)
        throw Exception("Texture extraction needs DevIL.dll, which could not be loaded. Copy DevIL.dll from the "
                        "DevIL project's Windows release into " +
                        (pluginFolder.empty() ? std::string("the folder of msCorvane.dll") : pluginFolder) +
                        ", beside msCorvane.dll");
    DevilApi bound{};
    try {
        Bind(found, bound.ilInit, "ilInit");
        Bind(found, bound.ilGenImages, "ilGenImages");
        Bind(found, bound.ilBindImage, "ilBindImage");
        Bind(found, bound.ilLoadImage, "ilLoadImage");
        Bind(found, bound.ilEnable, "ilEnable");
        Bind(found, bound.ilOriginFunc, "ilOriginFunc");
        Bind(found, bound.ilSaveImage, "ilSaveImage");
        Bind(found, bound.ilDeleteImages, "ilDeleteImages");
    } catch (...) {
        FreeLibrary(found);
        throw;
    }
    api = bound;
    library = found;
    return api;
}

bool WindowsImageServices::LoadAndSave(const std::string& source, const std::string& target)
{
    const DevilApi& il = BindDevil(pluginFolder_);
    il.ilInit();
    uint32_t image = 0;
    il.ilGenImages(1, &image);
    il.ilBindImage(image);
    // Loaded images keep their top row at the top whichever DevIL is used.
    il.ilEnable(IL_ORIGIN_SET);
    il.ilOriginFunc(IL_ORIGIN_LOWER_LEFT);
    if (!il.ilLoadImage(source.c_str())) {
        il.ilDeleteImages(1, &image);
        return false;
    }
    il.ilEnable(IL_FILE_OVERWRITE);
    il.ilSaveImage(target.c_str());
    il.ilDeleteImages(1, &image);
    return true;
}

void WindowsImageServices::WriteJpegFromBmp(const std::string& bmp, const std::string& jpeg)
{
    using namespace Gdiplus::DllExports;
    GdiplusSession gdiplus;
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromFile(Wide(bmp).c_str(), &bitmap) != Gdiplus::Ok || !bitmap)
        throw EFOpenError("Cannot open file \"" + bmp + "\". The bitmap could not be read");
    const std::unique_ptr<Gdiplus::GpBitmap, void (*)(Gdiplus::GpBitmap*)> owned(
        bitmap, [](Gdiplus::GpBitmap* b) { GdipDisposeImage(reinterpret_cast<Gdiplus::GpImage*>(b)); });
    const CLSID encoder = JpegEncoder();
    if (GdipSaveImageToFile(reinterpret_cast<Gdiplus::GpImage*>(bitmap), Wide(jpeg).c_str(), &encoder, nullptr) != Gdiplus::Ok)
        ThrowCannotCreateFile(jpeg);
}

} // namespace corvane::win
