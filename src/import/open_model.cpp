#include "import/open_model.h"

#include "import/error_text.h"
#include "import/levels.h"
#include "import/resolve_level.h"

#include <filesystem>

namespace corvane {
namespace {

bool IsFile(const std::string& path)
{
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

void Open(ImportSession& session, const std::string& path)
{
    if (!session.UTFFile.LoadFromFile(path))
        throw EFOpenError(kNotAModelMessage);
    session.ModelFileName = path;
    session.Levels.clear();
    session.SelectedLevel = -1;
    for (const LevelOfDetail& level : ListLevelsOfDetail(session.UTFFile))
        session.Levels.push_back({level.name, level.node});
    if (session.Levels.empty())
        throw Exception(kNoMeshDataMessage);
    if (session.Levels.size() == 1) {
        session.SelectedLevel = 0;
        ResolveLevel(session);
    }
}

} // namespace

ModelOpenOutcome LoadModelFile(ImportSession& session, const std::string& path)
{
    if (!IsFile(path))
        return {ModelOpenOutcome::Kind::NoFile, {}};
    try {
        Open(session, path);
    } catch (const Exception& e) {
        return {ModelOpenOutcome::Kind::Failed, OpenModelErrorText(e)};
    }
    return {};
}

} // namespace corvane
