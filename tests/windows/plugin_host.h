// The plug-in as a host built with Microsoft's compiler sees it: a DLL with
// the export CreatePlugIn, returning an object whose first word points at a
// table of __thiscall functions (scalar deleting destructor, GetType,
// GetTitle, Execute). This view is written independently of the plug-in's
// own declaration of the table, so a difference between them shows.
#pragma once

#include "host/msModelLib.h"

#include <windows.h>

#include <string>

namespace corvane::test {

class PlugInHost {
public:
    // Loads the DLL at `path` and creates one plug-in object.
    explicit PlugInHost(const std::string& path);
    ~PlugInHost(); // ends the object through slot 0 and unloads the DLL
    PlugInHost(const PlugInHost&) = delete;
    PlugInHost& operator=(const PlugInHost&) = delete;

    bool Loaded() const { return object_ != nullptr; }
    const std::string& Problem() const { return problem_; }

    int GetType();
    std::string GetTitle();
    int Execute(msModel* model);

private:
    HMODULE module_ = nullptr;
    void* object_ = nullptr;
    std::string problem_;
};

// The folder of the running program, with a trailing backslash.
std::string ProgramFolder();

} // namespace corvane::test
