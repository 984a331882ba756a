// The import call: one dialog per call, under one guard.
#include "dialog/corvane.h"
#include "app/frame_text.h"
#include "plugin/plugin_object.h"

#include <windows.h>

namespace corvane::win {

int32_t GuardedImport(msModel* model, const std::function<void(msModel*)>& runDialog)
{
    if (!model)
        return -1;
    // The catch-all keeps exceptions from unwinding into the host, whose compiler differs from
    // ours.
    try {
        runDialog(model);
        return 0;
    } catch (...) {
        MessageBoxA(GetActiveWindow(), kUnhandledExceptionText, "Error", MB_OK | MB_ICONERROR);
        return -1;
    }
}

int32_t ExecuteImport(msModel* model)
{
    return GuardedImport(model, [](msModel* m) {
        // Built inside the guarded callback, so an error from its constructor also ends as a
        // message and -1.
        TCorvane dialog;
        dialog.Run(m);
    });
}

} // namespace corvane::win
