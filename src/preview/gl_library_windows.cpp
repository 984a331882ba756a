// OpenGL on Windows: the system's opengl32.dll drawing into a device-
// independent bitmap selected into a memory device context, which needs no
// window and no display (Windows' own software renderer draws it; Wine's
// draws it through OSMesa).
#include "preview/gl_library.h"

#include "util/errors.h"

#include <algorithm>
#include <string>

namespace corvane::preview {

// The functions are linked in, so filling the table only takes their addresses. The static does it
// once, even when several threads call together.
const GlLibrary& Gl()
{
    static const GlLibrary entries = [] {
        GlLibrary gl;
#define CORVANE_GL_TAKE(name) gl.name = &::name;
        CORVANE_GL_ENTRY_POINTS(CORVANE_GL_TAKE)
#undef CORVANE_GL_TAKE
        return gl;
    }();
    return entries;
}

// Owns the drawing objects; a null handle means that step was not reached. The MemorySurface
// constructor may throw halfway, and since impl_ is already built by then, this destructor still
// releases what exists.
struct MemorySurface::Impl {
    const GlLibrary& gl;
    int width = 0, height = 0;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    HGLRC context = nullptr;

    ~Impl()
    {
        // The order matters: the context is unbound and deleted while its device context still
        // exists, the bitmap is deselected before deletion because GDI does not delete a selected
        // one, and the device context goes last.
        if (context) {
            wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(context);
        }
        if (previous)
            SelectObject(dc, previous);
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
    }
};

namespace {

[[noreturn]] void Fail(const char* what)
{
    throw Exception(std::string("OpenGL could not draw into memory: ") + what + " failed (error " +
                    std::to_string(GetLastError()) + ")");
}

} // namespace

MemorySurface::MemorySurface(const GlLibrary& gl, int width, int height) : impl_(new Impl{gl})
{
    Impl& s = *impl_;
    s.width = width;
    s.height = height;
    s.dc = CreateCompatibleDC(nullptr);
    if (!s.dc)
        Fail("CreateCompatibleDC");
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A positive height makes the bitmap bottom-up. Rgba reads through glReadPixels, so `bits` is
    // not needed after creation.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    s.bitmap = CreateDIBSection(s.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!s.bitmap)
        Fail("CreateDIBSection");
    s.previous = SelectObject(s.dc, s.bitmap);
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL | PFD_SUPPORT_GDI;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cAlphaBits = 8;
    format.cDepthBits = 24;
    format.iLayerType = PFD_MAIN_PLANE;
    // Picks the nearest format available, so the depths asked for above are wishes. The format
    // must be set before wglCreateContext, which takes it from the device context.
    const int chosen = ChoosePixelFormat(s.dc, &format);
    if (chosen == 0)
        Fail("ChoosePixelFormat");
    if (!SetPixelFormat(s.dc, chosen, &format))
        Fail("SetPixelFormat");
    s.context = wglCreateContext(s.dc);
    if (!s.context)
        Fail("wglCreateContext");
    if (!wglMakeCurrent(s.dc, s.context))
        Fail("wglMakeCurrent");
}

// Defined here because unique_ptr needs the complete Impl to delete it.
MemorySurface::~MemorySurface() = default;

// Reads from the context current on the calling thread, so call it on the thread that made the
// surface. The rows are then swapped in pairs: with height 5, 0 with 4 and 1 with 3, while row 2
// stays.
std::vector<uint8_t> MemorySurface::Rgba() const
{
    const Impl& s = *impl_;
    const size_t row = static_cast<size_t>(s.width) * 4;
    std::vector<uint8_t> pixels(row * s.height);
    s.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    s.gl.glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL's first row is the bottom one.
    for (int y = 0; y < s.height / 2; ++y)
        std::swap_ranges(pixels.begin() + y * row, pixels.begin() + (y + 1) * row,
                         pixels.begin() + (s.height - 1 - y) * row);
    return pixels;
}

} // namespace corvane::preview
