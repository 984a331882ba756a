#include "import/resolve_level.h"

#include "import/construct_offsets.h"
#include "import/material_scan.h"
#include "import/part_groups.h"
#include "util/crc.h"
#include "vmesh/buffer_stream.h"

namespace corvane {
namespace {

void LoadBlock(ImportSession& session, const ListItem& level)
{
    const uint32_t blockId = generate_crc(level.text);
    session.VMesh.Clear();
    session.MaterialItems.clear();

    TBufferStream stream = StreamOverNodeData(session.UTFFile.NodeAt(level.value));
    session.VMesh.LoadFromStream(stream, false);

    const TMaterials& materials = session.VMesh.Materials;
    for (int32_t i = 0; i < materials.Count(); ++i)
        session.MaterialItems.push_back({materials.Items(i).Name, i});

    const int32_t cmpnd = session.UTFFile.FindNode("\\Cmpnd");
    if (cmpnd < 0)
        return;
    AddPartGroups(session.UTFFile, cmpnd, blockId, session.VMesh.Groups);
    const int32_t cons = session.UTFFile.NodeAt(cmpnd).FindChild("Cons");
    if (cons >= 0)
        ApplyConstructOffsets(session.UTFFile, cons, session.VMesh.Groups);
}

} // namespace

void ResolveLevel(ImportSession& session)
{
    const int32_t selected = session.SelectedLevel;
    if (selected >= 0 && static_cast<size_t>(selected) < session.Levels.size())
        LoadBlock(session, session.Levels[selected]);
    ScanLibrary(session, session.ModelFileName);
}

} // namespace corvane
