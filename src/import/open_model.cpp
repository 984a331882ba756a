#include "import/open_model.h"

#include "import/error_text.h"
#include "import/levels.h"
#include "import/resolve_level.h"
#include "util/system_paths.h"

#include <sys/stat.h>

namespace corvane {
namespace {

// A container without mesh data: shown as any other error, but callers
// that can do without the file's own blocks are told (noMeshData).
class NoMeshData : public Exception {
public:
    NoMeshData() : Exception(kNoMeshDataMessage) { }
};

// Whether something other than a folder is at the path. The path is taken
// as the C library takes it (the ANSI code page on Windows), as the file
// is then opened.
bool IsFile(const std::string& path)
{
#ifdef _WIN32
    struct _stat64 st;
    if (_wstat64(SystemPath(path).c_str(), &st) != 0)
        return false;
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
#endif
    return (st.st_mode & S_IFMT) != S_IFDIR;
}

void Open(ImportSession::State& session, const std::string& path)
{
    if (!session.UTFFile.LoadFromFile(path))
        throw EFOpenError(kNotAModelMessage);
    session.ModelFileName = path;
    session.Levels.clear();
    session.SelectedLevel = -1;
    for (const LevelOfDetail& level : ListLevelsOfDetail(session.UTFFile))
        session.Levels.push_back({level.name, level.node});
    if (session.Levels.empty())
        throw NoMeshData();
    if (session.Levels.size() == 1) {
        session.SelectedLevel = 0;
        ResolveLevel(session);
    }
}

} // namespace

ModelOpenOutcome LoadModelFile(ImportSession::State& session, const std::string& path)
{
    if (!IsFile(path))
        return {ModelOpenOutcome::Kind::NoFile, {}};
    try {
        Open(session, path);
    } catch (const NoMeshData& e) {
        return {ModelOpenOutcome::Kind::Failed, OpenModelErrorText(e), true};
    } catch (const Exception& e) {
        return {ModelOpenOutcome::Kind::Failed, OpenModelErrorText(e)};
    }
    return {};
}

} // namespace corvane
