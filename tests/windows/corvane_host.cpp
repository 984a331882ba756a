// corvane-host: a stand-in for the modelling application. It loads
// msCorvane.dll the way the application does, asks the plug-in for its type
// and title, runs one import into an empty model of the stand-in model
// library, and writes what the model then holds.
//
//   corvane-host [--plugin PATH] [--dump FILE] [--json]
//
// Without --plugin it loads msCorvane.dll from its own folder; without
// --dump it writes the model to standard output.
#include "windows/plugin_host.h"
#include "windows/standin_model.h"

#include <ole2.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    std::string plugin = corvane::test::ProgramFolder() + "msCorvane.dll";
    std::string dump;
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plugin") == 0 && i + 1 < argc) {
            plugin = argv[++i];
        } else if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) {
            dump = argv[++i];
        } else if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else {
            std::fprintf(stderr, "usage: corvane-host [--plugin PATH] [--dump FILE] [--json]\n");
            return 2;
        }
    }
    OleInitialize(nullptr); // as the application's user-interface thread has it

    corvane::test::PlugInHost host(plugin);
    if (!host.Loaded()) {
        std::fprintf(stderr, "corvane-host: %s\n", host.Problem().c_str());
        return 1;
    }
    std::fprintf(stderr, "plug-in type %d, title \"%s\"\n", host.GetType(), host.GetTitle().c_str());
    msModel* model = StandIn_NewModel();
    const int result = host.Execute(model);
    std::fprintf(stderr, "Execute returned %d after %ld model operations\n", result, StandIn_CallCount());

    const char* text = StandIn_DumpModel(model, json ? 1 : 0);
    if (dump.empty()) {
        std::fputs(text, stdout);
    } else if (FILE* f = std::fopen(dump.c_str(), "wb")) {
        std::fputs(text, f);
        std::fclose(f);
    } else {
        std::fprintf(stderr, "corvane-host: cannot write %s\n", dump.c_str());
        StandIn_FreeModel(model);
        return 1;
    }
    StandIn_FreeModel(model);
    OleUninitialize();
    return result == 0 ? 0 : 1;
}
