// The plug-in object as the host sees it. The host is built with Microsoft's
// compiler and calls the object through the table its first word points at:
// slot 0 the scalar deleting destructor (bit 0 of its argument: free the
// memory), then GetType, GetTitle and Execute, all __thiscall on 32-bit x86.
// g++ would put two destructors into a C++ vtable and shift every later
// slot, so the table is spelled out here instead of left to the compiler.
#pragma once

#include "host/msModelLib.h"

#include <cstdint>
#include <functional>
#include <string>

#if defined(__i386__)
#define CORVANE_THISCALL __attribute__((thiscall))
#else
#define CORVANE_THISCALL // one calling convention on x64
#endif

namespace corvane::win {

struct TMsPlugIn;

// The host's view: the order of the slots is the interface.
struct TMsPlugInTable {
    void*(CORVANE_THISCALL* Destroy)(TMsPlugIn* self, unsigned flags);
    int32_t(CORVANE_THISCALL* GetType)(TMsPlugIn* self);
    const char*(CORVANE_THISCALL* GetTitle)(TMsPlugIn* self);
    int32_t(CORVANE_THISCALL* Execute)(TMsPlugIn* self, msModel* model);
};

struct TMsPlugIn {
    const TMsPlugInTable* Table; // must stay the first member
};

class TPlugIn : public TMsPlugIn {
public:
    TPlugIn();

    int32_t TypeCode = 1;
    std::string Title;
    std::string ModuleFolder; // "" when the module's file name was not obtainable
};

// Runs one import into `model`: 0 when the dialog ran and closed, -1 for a
// null model or when an error escaped (after telling the user).
int32_t ExecuteImport(msModel* model);

// The same with the dialog's run given: `runDialog` is not called for a null
// model; an error escaping it is shown as "Unhandled exception occured -
// cannot determine location" in a box titled "Error", and gives -1.
int32_t GuardedImport(msModel* model, const std::function<void(msModel*)>& runDialog);

} // namespace corvane::win
