// corvane info: open a model as the importer dialog does, resolve a level
// of detail, scan material libraries, and print what the dialog would show.
#include "cli/commands.h"

#include "import/error_text.h"
#include "import/material_scan.h"
#include "import/open_model.h"
#include "import/resolve_level.h"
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
    std::string model;
    std::optional<std::string> lod;
    std::optional<int> lodIndex;
    std::vector<std::string> libraries;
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
    case PanelColour::Yellow: return "yellow";
    case PanelColour::Red: return "red";
    case PanelColour::None: break;
    }
    return "none";
}

const char* StateName(StepState state)
{
    switch (state) {
    case ssCurrent: return "current";
    case ssEnabled: return "enabled";
    case ssDisabled: break;
    }
    return "disabled";
}

// The level the arguments name, or an error text for a name or index that
// the list does not have.
std::optional<int32_t> ChosenLevel(const InfoArgs& args, const ImportSession& session, std::string& error)
{
    const auto& levels = session.Levels;
    if (args.lodIndex) {
        if (static_cast<size_t>(*args.lodIndex) < levels.size())
            return *args.lodIndex;
        error = "--lod-index " + std::to_string(*args.lodIndex) + ": the model has " +
                std::to_string(levels.size()) + " levels of detail, counted from 0";
        return std::nullopt;
    }
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i].text == *args.lod)
            return static_cast<int32_t>(i);
    error = "--lod " + *args.lod + ": the model has no level of detail of that name";
    return std::nullopt;
}

// Runs the dialog's operations in its order and returns the exit code.
// Problems go to standard error as they happen.
int Run(const InfoArgs& args, ImportSession& session)
{
    const ModelOpenOutcome opened = LoadModelFile(session, args.model);
    if (opened.kind == ModelOpenOutcome::Kind::NoFile) {
        std::cerr << args.model << ": no file at this path\n";
        return kExitFailed;
    }
    if (opened.kind == ModelOpenOutcome::Kind::Failed) {
        std::cerr << opened.message << "\n";
        return kExitFailed;
    }
    if (args.lod || args.lodIndex) {
        std::string error;
        const std::optional<int32_t> level = ChosenLevel(args, session, error);
        if (!level) {
            std::cerr << error << "\n";
            return kExitUsage;
        }
        session.SelectedLevel = *level;
        try {
            ResolveLevel(session);
        } catch (const Exception& e) {
            std::cerr << HandlerErrorText(e) << "\n";
            return kExitFailed;
        }
    }
    for (const std::string& library : args.libraries) {
        const LibraryScanOutcome scan = ScanLibrary(session, library);
        if (scan.kind == LibraryScanOutcome::Kind::NotContainer)
            std::cerr << library << ": skipped, not a UTF container: " << scan.problem << "\n";
        else if (scan.kind == LibraryScanOutcome::Kind::Failed)
            std::cerr << library << ": skipped: " << scan.problem << "\n";
    }
    return 0;
}

std::string LevelJson(const ListItem& item)
{
    return JsonObject({{"name", JsonText(item.text)}, {"node", std::to_string(item.value)}});
}

const ListItem* SelectedItem(const ImportSession& session)
{
    const int32_t selected = session.SelectedLevel;
    return selected >= 0 && static_cast<size_t>(selected) < session.Levels.size() ? &session.Levels[selected]
                                                                                 : nullptr;
}

std::string DescribeJson(const ImportSession& session)
{
    const TVMesh& mesh = session.VMesh;
    std::vector<std::string> lods, groups, materials, texts, colours, steps;
    for (const ListItem& item : session.Levels)
        lods.push_back(LevelJson(item));
    for (const TMeshGroup& g : mesh.Groups)
        groups.push_back(JsonObject(
            {{"name", JsonText(g.Name)},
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
        out << "    " << g.Name << ": meshes " << g.StartMesh << "+" << g.MeshCount << ", vertices "
            << g.StartVertex << "+" << g.VertexCount << ", indices " << g.StartIndex << "+" << g.IndexCount
            << ", offset " << FloatText(g.OffsetX) << " " << FloatText(g.OffsetY) << " " << FloatText(g.OffsetZ)
            << "\n";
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
    CLI::App* info = app.add_subcommand(
        "info", "Open a model as the importer does: its levels of detail, the chosen level's groups and "
                "materials, the status bar and the steps");
    info->add_option("MODEL", args->model, "a .cmp or .3db file")->required();
    CLI::Option* lod = info->add_option("--lod", args->lod, "resolve the level of detail of this name");
    CLI::Option* lodIndex = info->add_option("--lod-index", args->lodIndex,
                                             "resolve the N-th level of detail of the sorted list, from 0")
                                ->check(CLI::NonNegativeNumber);
    lod->excludes(lodIndex);
    info->add_option("--mat", args->libraries, "scan this material library (repeatable, scanned in order)");
    info->add_flag("--json", args->json, "print one JSON object");
    info->callback([args, &exitCode] {
        ImportSession session;
        exitCode = Run(*args, session);
        const std::string out = args->json ? DescribeJson(session) : DescribeText(session);
        std::fwrite(out.data(), 1, out.size(), stdout);
    });
}

} // namespace corvane::cli
