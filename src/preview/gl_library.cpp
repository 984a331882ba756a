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

} // namespace corvane::preview
