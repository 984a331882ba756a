// The stand-in msModelLib.dll's own exports, for the test programs.
#pragma once

#include "host/msModelLib.h"

extern "C" {
__declspec(dllimport) msModel* StandIn_NewModel();
__declspec(dllimport) void StandIn_FreeModel(msModel* model);
__declspec(dllimport) const char* StandIn_DumpModel(msModel* model, int json);
__declspec(dllimport) long StandIn_CallCount();
}
