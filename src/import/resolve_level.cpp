#include "import/resolve_level.h"

#include "import/material_scan.h"
#include "import/part_groups.h"
#include "model/level_check.h"
#include "model/parts.h"
#include "util/crc.h"
#include "vmesh/buffer_stream.h"

#include <optional>

namespace corvane {
namespace {

// The group of a level without parts that use its block: the run the file's
// own "\VMeshPart\VMeshRef" gives when it is well signed, names the block
// and fits it; else every mesh of the block, each by its own vertex base.
void AddRootGroup(ImportSession::State& session, std::optional<uint32_t> blockId)
{
    TVMesh& mesh = session.VMesh;
    if (!mesh.Groups.Empty() || mesh.Meshes.Empty())
        return;
    const model::MeshRefSlot root = model::FindMeshRef(session.UTFFile, "\\VMeshPart\\VMeshRef");
    if (blockId && root.record && root.record->WellSigned() && root.record->blockId == *blockId) {
        const model::MeshRef& ref = *root.record;
        TMeshGroup candidate{
            "Root", ref.startMesh, ref.meshCount, ref.startVertex, ref.vertexCount, ref.startIndex, ref.indexCount,
            0.0f,   0.0f,          0.0f,          root.node};
        std::string why;
        for (const model::LevelProblem& p : model::CheckGroup(mesh, candidate))
            if (p.blocksBuild && why.empty())
                why = p.Text();
        if (why.empty()) {
            mesh.Groups.Add(candidate.Name, ref.startMesh, ref.meshCount, ref.startVertex, ref.vertexCount,
                            ref.startIndex, ref.indexCount, 0.0f, 0.0f, 0.0f);
            mesh.Groups.Items(0).RefNode = root.node;
            return;
        }
        session.Notes.push_back("the model's own mesh reference \\VMeshPart\\VMeshRef does not fit the block (" + why +
                                "); one group \"Root\" over all " + std::to_string(mesh.Meshes.Count()) +
                                " meshes instead");
    }
    mesh.Groups.Add("Root", 0, mesh.Meshes.Count(), model::kOwnVertexBase, 0, 0, 0, 0.0f, 0.0f, 0.0f);
}

void AddGroups(ImportSession::State& session, uint32_t blockId)
{
    const model::Compound compound = model::ReadCompound(session.UTFFile);
    AddPartGroups(compound, blockId, session.VMesh.Groups, session.Notes);
    ApplyConstructOffsets(compound, session.VMesh.Groups);
}

void LoadBlock(ImportSession::State& session, const ListItem& level)
{
    const uint32_t blockId = generate_crc(level.text);
    session.VMesh.Clear();
    session.ScannedLibraries.clear();
    session.MaterialItems.clear();
    session.Notes.clear();

    TBufferStream stream = StreamOverNodeData(session.UTFFile.NodeAt(level.value));
    session.VMesh.LoadFromStream(stream, false);

    const TMaterials& materials = session.VMesh.Materials;
    for (int32_t i = 0; i < materials.Count(); ++i)
        session.MaterialItems.push_back({materials.Items(i).Name, i});

    // The groups a build makes are final here, also when a part's mesh
    // reference stops resolving part way.
    try {
        AddGroups(session, blockId);
    } catch (const Exception&) {
        AddRootGroup(session, blockId);
        throw;
    }
    AddRootGroup(session, blockId);
}

} // namespace

void AddRootGroupIfNone(ImportSession::State& session)
{
    const int32_t selected = session.SelectedLevel;
    if (selected >= 0 && static_cast<size_t>(selected) < session.Levels.size())
        AddRootGroup(session, generate_crc(session.Levels[static_cast<size_t>(selected)].text));
    else
        AddRootGroup(session, std::nullopt);
}

void ResolveLevel(ImportSession::State& session)
{
    const int32_t selected = session.SelectedLevel;
    if (selected >= 0 && static_cast<size_t>(selected) < session.Levels.size())
        LoadBlock(session, session.Levels[selected]);
    ScanLibrary(session, session.UTFFile, session.ModelFileName); // the open file, not read again
}

} // namespace corvane
