/*
 * Loads a plug-in DLL, lets its CreatePlugIn export make one object and calls that object through
 * a function table declared here. A failed step in the constructor leaves object_ null and the
 * reason in problem_. Loaded() must therefore be checked before GetType, GetTitle or Execute,
 * which use the object unchecked.
 */
#include "windows/plugin_host.h"

namespace corvane::test {
namespace {

#if defined(__i386__)
#define HOST_THISCALL __attribute__((thiscall))
#else
#define HOST_THISCALL
#endif

struct HostTable {
    void*(HOST_THISCALL* destroy)(void* self, unsigned flags);
    int(HOST_THISCALL* getType)(void* self);
    const char*(HOST_THISCALL* getTitle)(void* self);
    int(HOST_THISCALL* execute)(void* self, msModel* model);
};

const HostTable& TableOf(void* object)
{
    // Follows the object's first word to the table.
    return **static_cast<const HostTable* const*>(object);
}

} // namespace

PlugInHost::PlugInHost(const std::string& path)
{
    module_ = LoadLibraryA(path.c_str());
    if (!module_) {
        problem_ = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return;
    }
    using Create = void* (*)();
    auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(module_, "CreatePlugIn")));
    if (!create) {
        problem_ = path + " has no export CreatePlugIn";
        return;
    }
    object_ = create();
    if (!object_)
        problem_ = "CreatePlugIn returned null";
}

PlugInHost::~PlugInHost()
{
    // The object must end before the DLL with its code is unloaded.
    if (object_)
        TableOf(object_).destroy(object_, 1); // what "delete plugIn" compiles to
    if (module_)
        FreeLibrary(module_);
}

int PlugInHost::GetType()
{
    return TableOf(object_).getType(object_);
}

std::string PlugInHost::GetTitle()
{
    const char* title = TableOf(object_).getTitle(object_);
    return title ? title : "(null)";
}

int PlugInHost::Execute(msModel* model)
{
    return TableOf(object_).execute(object_, model);
}

std::string ProgramFolder()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path);
    // Adding 1 keeps the backslash; without one, npos + 1 wraps to 0 and gives an empty string.
    return folder.substr(0, folder.rfind('\\') + 1);
}

} // namespace corvane::test
