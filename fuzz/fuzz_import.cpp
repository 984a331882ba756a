// The whole import of one input: open it as a model file, resolve every
// level of detail it lists, and build each into the in-memory host model,
// as the dialog does when the user picks each level in turn and presses OK.
// Errors the importer reports are expected; crashes, hangs and reads
// outside a buffer are not.
#include "host/memory_model.h"
#include "import/host_import.h"
#include "import/levels.h"
#include "import/resolve_level.h"
#include "model/level_check.h"
#include "model/material_library.h"
#include "util/errors.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace corvane;
    FileBytes bytes;
    bytes.size = size;
    bytes.data = std::make_unique<uint8_t[]>(size ? size : 1);
    if (size)
        std::memcpy(bytes.data.get(), data, size);
    bool loaded = false;
    ImportSession session([&](ImportSession::State& state) {
        loaded = state.UTFFile.LoadFromBytes(std::move(bytes));
        if (loaded)
            for (const LevelOfDetail& level : ListLevelsOfDetail(state.UTFFile))
                state.Levels.push_back({level.name, level.node});
    });
    if (!loaded)
        return 0;

    size_t sink = 0;
    try {
        // The model file is its own first material library.
        sink += model::ReadMaterialLibrary(session.File()).size();
    } catch (const Exception&) {
    }
    for (size_t i = 0; i < session.Levels().size(); ++i) {
        try {
            session.SelectLevel(static_cast<int32_t>(i)); // the model file's path is empty: its scan finds no file
        } catch (const Exception&) {
        }
        sink += model::Validate(session.Block()).size();
        host::MemoryModel memory;
        host::MemoryModelLibrary library;
        try {
            sink += BuildHostModel(session, ImportOptions{}, library, memory.Handle()).Groups.size();
        } catch (const Exception&) {
        }
        sink += memory.meshes.size();
    }
    return sink == 0xFFFFFFFF ? 1 : 0;
}
