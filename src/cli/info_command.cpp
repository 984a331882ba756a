// corvane info: open a model as the importer dialog does, resolve a level
// of detail, scan material libraries, and print what the dialog would show.
#include "cli/commands.h"
#include "cli/importer_steps.h"

#include "import/status.h"
#include "import/step_states.h"
#include "util/json.h"
#include "util/text_out.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::cli {
namespace {

struct InfoArgs {
    ImporterArgs steps;
    bool json = false;
};

// Floats in the shortest form that reads back to the same 32-bit value.
std::string FloatText(float value)
{
    std::string text;
    AppendFloat(text, value);
    return text;
}

// PanelColour::None leaves the switch for the shared last return, which also gives a value outside
// the enumeration a printable name.
const char* ColourName(PanelColour colour)
{
    switch (colour) {
    case PanelColour::Yellow:
        return "yellow";
    case PanelColour::Red:
        return "red";
    case PanelColour::None:
        break;
    }
    return "none";
}

const char* StateName(StepState state)
{
    switch (state) {
    case ssCurrent:
        return "current";
    case ssEnabled:
        return "enabled";
    case ssDisabled:
        break;
    }
    return "disabled";
}

Json LevelJson(const ListItem& item)
{
    Json level;
    level["name"] = JsonBytes(item.text);
    level["node"] = item.value;
    return level;
}

// Gives null when no level is selected or the index is past the list, so callers test the pointer
// before use. It points into the session's own list and is good only while that list stays
// unchanged.
const ListItem* SelectedItem(const ImportSession& session)
{
    const int32_t selected = session.SelectedLevel();
    return selected >= 0 && static_cast<size_t>(selected) < session.Levels().size() ? &session.Levels()[selected] : nullptr;
}

std::string DescribeJson(const ImportSession& session)
{
    const TVMesh& mesh = session.Block();
    // These start out as arrays, so a model without groups or materials still gets an empty array
    // under its key.
    Json lods = Json::array(), groups = Json::array(), materials = Json::array(), texts = Json::array(),
         colours = Json::array(), steps = Json::array();
    for (const ListItem& item : session.Levels())
        lods.push_back(LevelJson(item));
    for (const TMeshGroup& g : mesh.Groups) {
        Json group;
        group["name"] = JsonBytes(g.Name);
        group["start_mesh"] = g.StartMesh;
        group["mesh_count"] = g.MeshCount;
        group["start_vertex"] = g.StartVertex;
        group["vertex_count"] = g.VertexCount;
        group["start_index"] = g.StartIndex;
        group["index_count"] = g.IndexCount;
        group["offset"] = {g.OffsetX, g.OffsetY, g.OffsetZ};
        groups.push_back(std::move(group));
    }
    for (const TMaterial& m : mesh.Materials) {
        Json material;
        material["id"] = JsonBytes(MaterialIdName(m.Id));
        material["name"] = JsonBytes(m.Name);
        material["library"] = JsonBytes(m.LibraryFile);
        material["texture"] = JsonBytes(m.TextureName);
        material["found"] = m.Found;
        materials.push_back(std::move(material));
    }
    // texts[i] and colours[i] describe the same panel, so one loop fills both arrays and keeps
    // their positions matched in the output.
    const StatusPanels status = DescribeStatus(mesh);
    for (int i = 0; i < 4; ++i) {
        texts.push_back(JsonBytes(status.texts[i]));
        colours.push_back(ColourName(status.colours[i]));
    }
    const StepStates states = DecideSteps(session);
    for (int i = 0; i < 3; ++i)
        steps.push_back(StateName(states.StateOf(i)));
    const ListItem* selected = SelectedItem(session);

    Json out;
    out["lods"] = std::move(lods);
    // A missing selection is written as null, so the key is present either way.
    out["selected"] = selected ? LevelJson(*selected) : Json(nullptr);
    out["meshes"] = mesh.Meshes.Count();
    out["triangles"] = mesh.Triangles.Count();
    out["vertices"] = mesh.Vertices.Count();
    out["groups"] = std::move(groups);
    out["materials"] = std::move(materials);
    Json panels;
    panels["texts"] = std::move(texts);
    panels["colours"] = std::move(colours);
    out["status"] = std::move(panels);
    out["steps"] = std::move(steps);
    return JsonText(out, 2) + "\n";
}

std::string DescribeText(const ImportSession& session)
{
    const TVMesh& mesh = session.Block();
    std::ostringstream out;
    out << "Model: " << EscapeForDisplay(session.ModelFileName()) << "\n";
    out << "Levels of detail (" << session.Levels().size() << "):\n";
    // The star marks the selected level. A negative SelectedLevel matches no row, since i counts
    // from 0.
    for (size_t i = 0; i < session.Levels().size(); ++i)
        out << (static_cast<int32_t>(i) == session.SelectedLevel() ? "  * " : "    ") << EscapeForDisplay(session.Levels()[i].text)
            << "  (node " << session.Levels()[i].value << ")\n";
    const ListItem* selected = SelectedItem(session);
    out << "Selected: " << (selected ? EscapeForDisplay(selected->text) : std::string("none")) << "\n";
    out << "Mesh data: " << mesh.Meshes.Count() << " meshes, " << mesh.Triangles.Count() << " triangles, "
        << mesh.Vertices.Count() << " vertices\n";
    out << "Groups (" << mesh.Groups.Count() << "):\n";
    // Ranges read start+count, so a start of 12 and a count of 30 print as 12+30 and cover 12 to
    // 41.
    for (const TMeshGroup& g : mesh.Groups)
        out << "    " << EscapeForDisplay(g.Name) << ": meshes " << g.StartMesh << "+" << g.MeshCount << ", vertices " << g.StartVertex
            << "+" << g.VertexCount << ", indices " << g.StartIndex << "+" << g.IndexCount << ", offset "
            << FloatText(g.OffsetX) << " " << FloatText(g.OffsetY) << " " << FloatText(g.OffsetZ) << "\n";
    out << "Materials (" << mesh.Materials.Count() << "):\n";
    for (const TMaterial& m : mesh.Materials) {
        out << "    " << MaterialIdName(m.Id) << (m.Found ? "  found    " : "  missing  ") << EscapeForDisplay(m.Name);
        // Library and texture are printed for found materials only; an empty texture name shows as
        // (none) so the field does not vanish.
        if (m.Found)
            out << "  library " << EscapeForDisplay(m.LibraryFile) << "  texture "
                << (m.TextureName.empty() ? std::string("(none)") : EscapeForDisplay(m.TextureName));
        out << "\n";
    }
    const StatusPanels status = DescribeStatus(mesh);
    out << "Status:";
    for (int i = 0; i < 4; ++i) {
        // The first panel follows the label after a space, later ones after a bar. Texts A, B, C,
        // D with only B red give: Status: A | B [red] | C | D.
        out << (i ? " | " : " ") << EscapeForDisplay(status.texts[i]);
        if (status.colours[i] != PanelColour::None)
            out << " [" << ColourName(status.colours[i]) << "]";
    }
    const StepStates steps = DecideSteps(session);
    // The leading newline ends the status line, which the loop leaves open. StateOf counts from 0,
    // the printed step numbers from 1.
    out << "\nSteps: 1 " << StateName(steps.StateOf(0)) << ", 2 " << StateName(steps.StateOf(1)) << ", 3 "
        << StateName(steps.StateOf(2)) << "\n";
    return out.str();
}

} // namespace

void AddInfoCommand(CLI::App& app, int& exitCode)
{
    // CLI11 stores parsed values through references into this object and runs the callback after
    // this function has returned. The callback's copy of the shared pointer keeps the object alive
    // until then.
    auto args = std::make_shared<InfoArgs>();
    CLI::App* info =
        app.add_subcommand("info",
                           "Open a model as the importer does: its levels of detail, the chosen level's groups and "
                           "materials, the status bar and the steps");
    AddImporterOptions(*info, args->steps);
    info->add_flag("--json", args->json, "print one JSON object");
    // exitCode is captured by reference, so the caller's variable has to outlive the parse.
    info->callback([args, &exitCode] {
        ImportSession session;
        exitCode = RunImporterSteps(args->steps, session);
        // The report is made from whatever state the steps left, also after an early return, so a
        // failed run still prints one and exitCode carries the failure.
        const std::string out = args->json ? DescribeJson(session) : DescribeText(session);
        // Writing by length sends the text without format interpretation and without stopping at a
        // zero byte.
        std::fwrite(out.data(), 1, out.size(), stdout);
    });
}

} // namespace corvane::cli
