/*
 * Converts textures with a DevIL.dll found at run time and writes JPEG files through GDI+. The
 * first LoadAndSave has Devil() build a DevilLibrary, which loads the DLL, binds its functions by
 * name and tries it on a small image; the library, or the error that stopped it, is kept for later
 * calls. WriteJpegFromBmp does not touch DevIL: it starts GDI+, reads the bitmap and saves it with
 * the installed JPEG encoder. A source DevIL cannot load gives false, while an unusable DLL
 * throws.
 */
#include "image/windows_services.h"

#include "util/errors.h"
#include "util/file_io.h"
#include "util/temp_files.h"

#include <gdiplus.h>

#include <cerrno>

#include <memory>
#include <vector>

namespace corvane::win {
namespace {

// Values from DevIL's own il.h, repeated because the DLL is bound by name and no DevIL header is
// included here.
constexpr uint32_t IL_ORIGIN_SET = 0x0600;
constexpr uint32_t IL_ORIGIN_LOWER_LEFT = 0x0601;
constexpr uint32_t IL_FILE_OVERWRITE = 0x0620;

// F is deduced from the DevilApi member passed in, so the pointer takes the signature and calling
// convention declared there. Nothing checks these against the DLL: a wrong declaration shows only
// when the function is called.
template <typename F> void Bind(HMODULE library, const std::string& fileName, F& function, const char* name)
{
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    if (!function)
        throw Exception(fileName + " does not provide " + name +
                        ". Texture extraction needs the DLL from the DevIL project's Windows release.");
}

std::wstring Wide(const std::string& text)
{
    // The count includes the closing zero: "a.bmp" gives 6, and the resize below cuts the text
    // back to 5. When the conversion fails n is 0, the second call writes nothing and the result
    // is empty.
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), n);
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

std::string ModuleFileNameOf(HMODULE module)
{
    char buffer[MAX_PATH + 1] = "";
    const DWORD n = GetModuleFileNameA(module, buffer, MAX_PATH);
    // A path that does not fit is cut and returns the full MAX_PATH, so only a smaller n is a
    // whole name. The fallback serves for error messages.
    return n > 0 && n < MAX_PATH ? std::string(buffer, n) : std::string("DevIL.dll");
}

// A 2 x 2 uncompressed 24-bit Targa image in a new work folder in the
// temporary folder, removed with the object.
class TempCheckImage {
public:
    TempCheckImage()
    {
        char folder[MAX_PATH + 1] = "";
        const DWORD n = GetTempPathA(sizeof folder, folder);
        int error = 0;
        // GetTempPathA returns the length it needs when the buffer is too small, so n must be
        // below the buffer's size. Otherwise folder_ stays empty and the next test throws.
        if (n > 0 && n < sizeof folder)
            folder_ = CreateWorkFolder(folder, error);
        if (folder_.empty())
            throw Exception("DevIL.dll could not be checked: no temporary folder could be made in \"" +
                            std::string(folder) + "\"");
        path_ = folder_ + "\\check.tga";
        // 18 bytes of header and 2 x 2 pixels of 3 bytes each, 30 in all.
        static const uint8_t kImage[18 + 12] = {0, 0,  2, 0, 0, 0,   0, 0,   0, 0,   0, 0, 2,   0,   2,
                                                0, 24, 0, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
        if (!WriteNewFile(path_, kImage, sizeof kImage)) {
            // The destructor does not run when the constructor throws, so the folder has to be
            // removed here.
            RemoveWorkFolder(folder_);
            throw Exception("DevIL.dll could not be checked: the temporary file \"" + path_ +
                            "\" could not be written");
        }
    }
    ~TempCheckImage() { RemoveWorkFolder(folder_); }
    TempCheckImage(const TempCheckImage&) = delete;
    TempCheckImage& operator=(const TempCheckImage&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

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

// Finds the encoder's class id by its MIME type among those GDI+ lists, and throws when none
// matches.
CLSID JpegEncoder()
{
    using namespace Gdiplus::DllExports;
    UINT count = 0, size = 0;
    if (GdipGetImageEncodersSize(&count, &size) == Gdiplus::Ok && size > 0) {
        // `size` is in bytes and exceeds count times the structure's size, because the strings the
        // entries point to lie in the same buffer. The buffer must therefore outlive the search;
        // the class id is returned by value.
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

DevilLibrary::DevilLibrary(const std::string& pluginFolder)
{
    const std::string beside = pluginFolder.empty() ? std::string("DevIL.dll") : pluginFolder + "\\DevIL.dll";
    module_ = LoadLibraryA(beside.c_str());
    if (!module_)
        module_ = LoadLibraryA("DevIL.dll");
    if (!module_)
        throw Exception("Texture extraction needs DevIL.dll, which could not be loaded. Copy DevIL.dll from the "
                        "DevIL project's Windows release into " +
                        (pluginFolder.empty() ? std::string("the folder of msCorvane.dll") : pluginFolder) +
                        ", beside msCorvane.dll");
    // A constructor that throws gets no destructor call, so a failed bind or check must release
    // the DLL here.
    try {
        // Set before the binds, whose error messages name the DLL. Check comes last because it
        // calls the bound functions.
        fileName_ = ModuleFileNameOf(module_);
        Bind(module_, fileName_, api_.ilInit, "ilInit");
        Bind(module_, fileName_, api_.ilGenImages, "ilGenImages");
        Bind(module_, fileName_, api_.ilBindImage, "ilBindImage");
        Bind(module_, fileName_, api_.ilLoadImage, "ilLoadImage");
        Bind(module_, fileName_, api_.ilEnable, "ilEnable");
        Bind(module_, fileName_, api_.ilOriginFunc, "ilOriginFunc");
        Bind(module_, fileName_, api_.ilSaveImage, "ilSaveImage");
        Bind(module_, fileName_, api_.ilDeleteImages, "ilDeleteImages");
        Check();
    } catch (...) {
        FreeLibrary(module_);
        throw;
    }
}

DevilLibrary::~DevilLibrary()
{
    // Pointers obtained through Api() are dead from here on.
    FreeLibrary(module_);
}

// Loads a 2 x 2 Targa image from a temporary file by its 8-bit name. A DLL
// built with wide-character file names reads that name as garbage and fails;
// it is told apart by loading the same file by its wide name.
void DevilLibrary::Check()
{
    const TempCheckImage image;
    api_.ilInit();
    uint32_t name = 0;
    api_.ilGenImages(1, &name);
    api_.ilBindImage(name);
    // Zero bytes after the name end it for a reader of 16-bit characters
    // too, so a wide-character DLL reads nothing beyond the buffer.
    std::vector<char> narrow(image.Path().begin(), image.Path().end());
    // A name of odd length needs three zeros: one to fill up its last 16-bit character and two for
    // the terminator.
    narrow.resize(narrow.size() + 4, '\0');
    bool loaded = api_.ilLoadImage(narrow.data()) != 0;
    bool wideLoaded = false;
    if (!loaded) {
        // An 8-bit DLL reads the wide name as its first letter alone: a file
        // that does not exist.
        const std::wstring wide = Wide(image.Path());
        wideLoaded = api_.ilLoadImage(reinterpret_cast<const char*>(wide.c_str())) != 0;
    }
    // Both attempts use this one image, which is deleted before any of the outcomes below returns
    // or throws.
    api_.ilDeleteImages(1, &name);
    if (loaded)
        return;
    if (wideLoaded)
        throw Exception(fileName_ +
                        " takes file names in wide characters (a Unicode build of DevIL), so it "
                        "cannot open the files Corvane gives it. Replace it with DevIL.dll from the DevIL project's "
                        "Windows release, built with 8-bit (ANSI) file names");
    throw Exception(fileName_ + " could not load a small Targa image (" + image.Path() +
                    "), so it cannot convert textures. Replace it with DevIL.dll from the DevIL project's Windows "
                    "release");
}

WindowsImageServices::WindowsImageServices(std::string pluginFolder) : pluginFolder_(std::move(pluginFolder))
{
}

WindowsImageServices::~WindowsImageServices() = default;

const DevilApi& WindowsImageServices::Devil()
{
    // The first failure is final for this object: the search and the check are not repeated, so a
    // replaced DLL is noticed only by a new WindowsImageServices.
    if (devilError_)
        std::rethrow_exception(devilError_);
    if (!devil_) {
        try {
            // Assigned only when construction succeeds, so a devil_ that is set has passed its
            // check. The reference returned below lasts as long as this object.
            devil_ = std::make_unique<DevilLibrary>(pluginFolder_);
        } catch (...) {
            devilError_ = std::current_exception();
            throw;
        }
    }
    return devil_->Api();
}

bool WindowsImageServices::LoadAndSave(const std::string& source, const std::string& target)
{
    // May throw, so it comes before any image is created.
    const DevilApi& il = Devil();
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
    // Without this mode DevIL refuses to save over an existing file.
    il.ilEnable(IL_FILE_OVERWRITE);
    il.ilSaveImage(target.c_str());
    il.ilDeleteImages(1, &image);
    return true;
}

void WindowsImageServices::WriteJpegFromBmp(const std::string& bmp, const std::string& jpeg)
{
    using namespace Gdiplus::DllExports;
    // Declared first so that it is destroyed last: the bitmap below must be disposed of before
    // GDI+ shuts down.
    GdiplusSession gdiplus;
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromFile(Wide(bmp).c_str(), &bitmap) != Gdiplus::Ok || !bitmap)
        throw EFOpenError("Cannot open file \"" + bmp + "\". The bitmap could not be read");
    // Takes over the bitmap at once, so it is released even when JpegEncoder throws. The flat API
    // disposes of bitmaps as images, hence the cast.
    const std::unique_ptr<Gdiplus::GpBitmap, void (*)(Gdiplus::GpBitmap*)> owned(
        bitmap, [](Gdiplus::GpBitmap* b) { GdipDisposeImage(reinterpret_cast<Gdiplus::GpImage*>(b)); });
    const CLSID encoder = JpegEncoder();
    // The null parameter leaves the quality at the encoder's default. GDI+ takes wide names only,
    // so both paths go through Wide.
    if (GdipSaveImageToFile(reinterpret_cast<Gdiplus::GpImage*>(bitmap), Wide(jpeg).c_str(), &encoder, nullptr) !=
        Gdiplus::Ok)
        ThrowCannotCreateFile(jpeg);
}

} // namespace corvane::win
