// The library's entry procedure, the export CreatePlugIn, and the plug-in
// object the host keeps.
#include "plugin/plugin_object.h"

#include "app/application.h"
#include "plugin/crc_resource.h"
#include "app/frame_text.h"

#include <windows.h>

#include <new>

namespace corvane::win {
namespace {

// Flags 1 destroys and frees, flags 0 destroys only. The returned pointer is then just an address
// and must not be used as an object.
void* CORVANE_THISCALL Destroy(TMsPlugIn* self, unsigned flags)
{
    auto* plugIn = static_cast<TPlugIn*>(self);
    plugIn->~TPlugIn();
    if (flags & 1)
        ::operator delete(plugIn);
    return plugIn;
}

int32_t CORVANE_THISCALL GetType(TMsPlugIn* self)
{
    return static_cast<TPlugIn*>(self)->TypeCode;
}

const char* CORVANE_THISCALL GetTitle(TMsPlugIn* self)
{
    // The text belongs to the object, so the pointer ends with it or with a change of Title.
    return static_cast<TPlugIn*>(self)->Title.c_str();
}

int32_t CORVANE_THISCALL Execute(TMsPlugIn*, msModel* model)
{
    return ExecuteImport(model);
}

// The order must match TMsPlugInTable, since the host calls by position.
const TMsPlugInTable kTable = {Destroy, GetType, GetTitle, Execute};

} // namespace

TPlugIn::TPlugIn() : TMsPlugIn{&kTable}, Title(kPlugInTitle)
{
    ModuleFolder = ModuleFolderOf(Application::ModuleFileName());
    Application::SetHelpFile(HelpFileIn(ModuleFolder));
}

} // namespace corvane::win

extern "C" __declspec(dllexport) corvane::win::TMsPlugIn* CreatePlugIn()
{
    try {
        // A failed allocation gives null through nothrow, an exception from the constructor
        // through the catch; the host sees the same result for both.
        return new (std::nothrow) corvane::win::TPlugIn();
    } catch (...) {
        return nullptr; // the module's file name or help path could not be stored
    }
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    // Process attach comes before the host can call CreatePlugIn, so the module is set before the
    // constructor asks for its file name.
    if (reason == DLL_PROCESS_ATTACH) {
        corvane::win::Application::SetModule(instance);
        corvane::win::UseCrcTableResource();
    }
    return TRUE;
}
