#include "preview/gl_library.h"

#include "util/errors.h"

#include <dlfcn.h>

#include <string>

namespace corvane::preview {
namespace {

// The library's run-time name first; the development link as a fallback.
constexpr const char* kLibraryNames[] = {"libOSMesa.so.8", "libOSMesa.so"};

struct Opened {
    GlLibrary entries;
    std::string problem; // empty when every entry point was found
};

Opened Open()
{
    Opened opened;
    void* library = nullptr;
    std::string tried;
    for (const char* name : kLibraryNames) {
        library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (library)
            break;
        const char* why = dlerror();
        tried += std::string(tried.empty() ? "" : "; ") + (why ? why : name);
    }
    if (!library) {
        opened.problem = "Pictures need OSMesa (Debian package libosmesa6), which could not be loaded: " + tried;
        return opened;
    }
    // Kept open for the rest of the run: contexts may be made at any time.
#define CORVANE_GL_FIND(name)                                                                                          \
    opened.entries.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                                  \
    if (!opened.entries.name && opened.problem.empty())                                                                \
        opened.problem = "OSMesa lacks the entry point " #name;
    CORVANE_GL_ENTRY_POINTS(CORVANE_GL_FIND)
#undef CORVANE_GL_FIND
    return opened;
}

} // namespace

const GlLibrary& Gl()
{
    static const Opened opened = Open();
    if (!opened.problem.empty())
        throw Exception(opened.problem);
    return opened.entries;
}

struct MemorySurface::Impl {
    const GlLibrary& gl;
    std::vector<uint8_t> pixels;
    OSMesaContext context = nullptr;
};

MemorySurface::MemorySurface(const GlLibrary& gl, int width, int height) : impl_(new Impl{gl, {}, nullptr})
{
    impl_->pixels.resize(static_cast<size_t>(width) * height * 4);
    impl_->context = gl.OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (!impl_->context)
        throw Exception("OSMesa could not create a drawing context");
    if (!gl.OSMesaMakeCurrent(impl_->context, impl_->pixels.data(), GL_UNSIGNED_BYTE, width, height)) {
        gl.OSMesaDestroyContext(impl_->context);
        throw Exception("OSMesa could not draw into memory");
    }
    gl.OSMesaPixelStore(OSMESA_Y_UP, 0); // row 0 at the top
}

MemorySurface::~MemorySurface()
{
    // Unbound before it goes, so that Mesa releases the buffers it made for it.
    impl_->gl.OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    impl_->gl.OSMesaDestroyContext(impl_->context);
}

std::vector<uint8_t> MemorySurface::Rgba() const
{
    return impl_->pixels;
}

} // namespace corvane::preview
