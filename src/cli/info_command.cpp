// corvane info: open a model as the importer dialog does, resolve a level
// of detail, scan material libraries, and print what the dialog would show.
#include "cli/commands.h"
#include "cli/importer_steps.h"

#include "import/status.h"
#include "import/step_states.h"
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

// Names are bytes; JSON writes each byte above 0x7E as the Latin-1
// character of that code, so the output does not depend on the locale.
std::string JsonText(std::string_view bytes)
{
    std::string text;
    AppendJsonString(text, bytes);
    return text;
}

std::string JsonFloat(float value)
{
    std::string text;
    AppendJsonFloat(text, value);
    return text;
}

// Joins "key": value pairs into an object on one line.
std::string JsonObject(std::initializer_list<std::pair<const char*, std::string>> members)
{
    std::string out = "{";
    for (const auto& [key, value] : members)
        out += (out.size() > 1 ? ", " : "") + JsonText(key) + ": " + value;
    return out + "}";
}

// An array, one item a line when `lines` is set.
std::string JsonArray(const std::vector<std::string>& items, bool lines = false)
{
    if (items.empty())
        return "[]";
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + std::string(lines ? "\n    " : i ? " " : "") + items[i];
    return out + (lines ? "\n  ]" : "]");
}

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

std::string LevelJson(const ListItem& item)
{
    return JsonObject({{"name", JsonText(item.text)}, {"node", std::to_string(item.value)}});
}

const ListItem* SelectedItem(const ImportSession& session)
{
    const int32_t selected = session.SelectedLevel;
    return selected >= 0 && static_cast<size_t>(selected) < session.Levels.size() ? &session.Levels[selected] : nullptr;
}

std::string DescribeJson(const ImportSession& session)
{
    const TVMesh& mesh = session.VMesh;
    std::vector<std::string> lods, groups, materials, texts, colours, steps;
    for (const ListItem& item : session.Levels)
        lods.push_back(LevelJson(item));
    for (const TMeshGroup& g : mesh.Groups)
        groups.push_back(
            JsonObject({{"name", JsonText(g.Name)},
                        {"start_mesh", std::to_string(g.StartMesh)},
                        {"mesh_count", std::to_string(g.MeshCount)},
                        {"start_vertex", std::to_string(g.StartVertex)},
                        {"vertex_count", std::to_string(g.VertexCount)},
                        {"start_index", std::to_string(g.StartIndex)},
                        {"index_count", std::to_string(g.IndexCount)},
                        {"offset", JsonArray({JsonFloat(g.OffsetX), JsonFloat(g.OffsetY), JsonFloat(g.OffsetZ)})}}));
    for (const TMaterial& m : mesh.Materials)
        materials.push_back(JsonObject({{"id", JsonText(MaterialIdName(m.Id))},
                                        {"name", JsonText(m.Name)},
                                        {"library", JsonText(m.LibraryFile)},
                                        {"texture", JsonText(m.TextureName)},
                                        {"found", m.Found ? "true" : "false"}}));
    const StatusPanels status = DescribeStatus(mesh);
    for (int i = 0; i < 4; ++i) {
        texts.push_back(JsonText(status.texts[i]));
        colours.push_back(JsonText(ColourName(status.colours[i])));
    }
    const StepStates states = DecideSteps(session);
    for (int i = 0; i < 3; ++i)
        steps.push_back(JsonText(StateName(states.StateOf(i))));
    const ListItem* selected = SelectedItem(session);

    std::string out = "{\n";
    out += "  \"lods\": " + JsonArray(lods, true) + ",\n";
    out += "  \"selected\": " + (selected ? LevelJson(*selected) : std::string("null")) + ",\n";
    out += "  \"meshes\": " + std::to_string(mesh.Meshes.Count()) + ",\n";
    out += "  \"triangles\": " + std::to_string(mesh.Triangles.Count()) + ",\n";
    out += "  \"vertices\": " + std::to_string(mesh.Vertices.Count()) + ",\n";
    out += "  \"groups\": " + JsonArray(groups, true) + ",\n";
    out += "  \"materials\": " + JsonArray(materials, true) + ",\n";
    out += "  \"status\": " + JsonObject({{"texts", JsonArray(texts)}, {"colours", JsonArray(colours)}}) + ",\n";
    out += "  \"steps\": " + JsonArray(steps) + "\n}\n";
    return out;
}

std::string DescribeText(const ImportSession& session)
{
    const TVMesh& mesh = session.VMesh;
    std::ostringstream out;
    out << "Model: " << session.ModelFileName << "\n";
    out << "Levels of detail (" << session.Levels.size() << "):\n";
    for (size_t i = 0; i < session.Levels.size(); ++i)
        out << (static_cast<int32_t>(i) == session.SelectedLevel ? "  * " : "    ") << session.Levels[i].text
            << "  (node " << session.Levels[i].value << ")\n";
    const ListItem* selected = SelectedItem(session);
    out << "Selected: " << (selected ? selected->text : std::string("none")) << "\n";
    out << "Mesh data: " << mesh.Meshes.Count() << " meshes, " << mesh.Triangles.Count() << " triangles, "
        << mesh.Vertices.Count() << " vertices\n";
    out << "Groups (" << mesh.Groups.Count() << "):\n";
    for (const TMeshGroup& g : mesh.Groups)
        out << "    " << g.Name << ": meshes " << g.StartMesh << "+" << g.MeshCount << ", vertices " << g.StartVertex
            << "+" << g.VertexCount << ", indices " << g.StartIndex << "+" << g.IndexCount << ", offset "
            << FloatText(g.OffsetX) << " " << FloatText(g.OffsetY) << " " << FloatText(g.OffsetZ) << "\n";
    out << "Materials (" << mesh.Materials.Count() << "):\n";
    for (const TMaterial& m : mesh.Materials) {
        out << "    " << MaterialIdName(m.Id) << (m.Found ? "  found    " : "  missing  ") << m.Name;
        if (m.Found)
            out << "  library " << m.LibraryFile << "  texture "
                << (m.TextureName.empty() ? std::string("(none)") : m.TextureName);
        out << "\n";
    }
    const StatusPanels status = DescribeStatus(mesh);
    out << "Status:";
    for (int i = 0; i < 4; ++i) {
        out << (i ? " | " : " ") << status.texts[i];
        if (status.colours[i] != PanelColour::None)
            out << " [" << ColourName(status.colours[i]) << "]";
    }
    const StepStates steps = DecideSteps(session);
    out << "\nSteps: 1 " << StateName(steps.StateOf(0)) << ", 2 " << StateName(steps.StateOf(1)) << ", 3 "
        << StateName(steps.StateOf(2)) << "\n";
    return out.str();
}

} // namespace

void AddInfoCommand(CLI::App& app, int& exitCode)
{
    auto args = std::make_shared<InfoArgs>();
    CLI::App* info =
        app.add_subcommand("info",
                           "Open a model as the importer does: its levels of detail, the chosen level's groups and "
                           "materials, the status bar and the steps");
    AddImporterOptions(*info, args->steps);
    info->add_flag("--json", args->json, "print one JSON object");
    info->callback([args, &exitCode] {
        ImportSession session;
        exitCode = RunImporterSteps(args->steps, session);
        const std::string out = args->json ? DescribeJson(session) : DescribeText(session);
        std::fwrite(out.data(), 1, out.size(), stdout);
    });
}

} // namespace corvane::cli
