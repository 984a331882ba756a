/*
 * Forwards the session's operations to the import layer's free functions, which do the work on the
 * one state the session owns.
 */
#include "import/session.h"

#include "import/material_scan.h"
#include "import/open_model.h"
#include "import/resolve_level.h"

namespace corvane {

ModelOpenOutcome ImportSession::Open(const std::string& path)
{
    return LoadModelFile(state_, path);
}

void ImportSession::SelectLevel(int32_t index)
{
    // Stored without a range check: ResolveLevel loads no block for an index outside the list, but
    // still scans the model file.
    state_.SelectedLevel = index;
    ResolveLevel(state_);
}

LibraryScanOutcome ImportSession::Scan(const std::string& path)
{
    return ScanLibrary(state_, path);
}

LibraryScanOutcome ImportSession::Scan(const model::LibraryFile& library, const std::string& path)
{
    return ScanLibrary(state_, library, path);
}

LibraryScanOutcome ImportSession::Scan(const TUTFFile& library, const std::string& path)
{
    return ScanLibrary(state_, library, path);
}

void ImportSession::AddRootGroupIfNone()
{
    // The qualifier is needed, since the member of the same name hides the free function here.
    corvane::AddRootGroupIfNone(state_);
}

} // namespace corvane
