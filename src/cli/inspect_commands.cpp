// corvane hash | tree | lods: look inside container files.
#include "cli/commands.h"

#include "import/levels.h"
#include "util/crc.h"
#include "utf/utf_file.h"
#include "util/text_out.h"
#include "vmesh/vmesh.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace corvane::cli {

// Returns true with the tree loaded and exitCode untouched. On false the message is already
// printed and exitCode set: kExitUsage when the loader rejects the file, kExitFailed when it
// throws. Callers therefore just return.
bool LoadForInspection(TUTFFile& tree, const std::string& path, int& exitCode)
{
    try {
        if (tree.LoadFromFile(path))
            return true;
        std::cerr << path << ": not a UTF container file: " << tree.LastProblem() << "\n";
        exitCode = kExitUsage;
    } catch (const Exception& e) {
        std::cerr << path << ": " << e.KindName() << " - " << e.Message() << "\n";
        exitCode = kExitFailed;
    }
    return false;
}

namespace {

void PrintTree(const std::string& path, int& exitCode)
{
    TUTFFile tree;
    if (!LoadForInspection(tree, path, exitCode))
        return;
    // Rows are gathered here and written in one call after the loop, so nothing reaches standard
    // output if reading a node throws.
    std::string out;
    for (int32_t i = 0; i < tree.NodeCount(); ++i) {
        const TUTFTreeNode n = tree.NodeAt(i);
        out += std::to_string(i) + '\t' + std::to_string(n.Parent()) + '\t' + (n.IsLeaf() ? 'D' : 'F') + '\t' +
            std::to_string(n.UsedSize()) + '\t' + std::to_string(n.AllocatedSize()) + '\t';
        out += EscapeForDisplay(n.Name());
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

void PrintLevels(const std::string& path, int& exitCode)
{
    TUTFFile tree;
    if (!LoadForInspection(tree, path, exitCode))
        return;
    for (const LevelOfDetail& level : ListLevelsOfDetail(tree)) {
        const TUTFTreeNode node = tree.NodeAt(level.node);
        // These dashes stay when the mesh block cannot be read, so the row keeps its five
        // tab-separated columns. The reason goes to standard error, and exitCode does not change.
        std::string counts = "-\t-\t-";
        TBufferStream stream = StreamOverNodeData(node);
        TVMesh mesh;
        // Catching inside the loop confines a damaged block to its own level; the rows after it
        // are still printed.
        try {
            if (mesh.LoadFromStream(stream, false))
                counts = std::to_string(mesh.Meshes.Count()) + '\t' + std::to_string(mesh.Triangles.Count()) + '\t' +
                    std::to_string(mesh.Vertices.Count());
            else
                std::cerr << path << ": " << EscapeForDisplay(level.name) << " (node " << level.node
                          << "): not a triangle-list mesh block\n";
        } catch (const Exception& e) {
            std::cerr << path << ": " << EscapeForDisplay(level.name) << " (node " << level.node << "): " << e.KindName() << " - "
                      << e.Message() << "\n";
        }
        std::cout << EscapeForDisplay(level.name) << '\t' << level.node << '\t' << counts << '\n';
    }
}

} // namespace

void AddInspectCommands(CLI::App& app, int& exitCode)
{
    // The callbacks run during parsing, after this function has returned, so each command's
    // argument lives in a shared object that its callback co-owns.
    auto names = std::make_shared<std::vector<std::string>>();
    CLI::App* hash = app.add_subcommand("hash", "Print the 32-bit identifier of each name (as model files store it)");
    hash->add_option("NAME", *names, "names to hash")->required();
    hash->callback([names] {
        char text[16];
        for (const std::string& name : *names) {
            // The digits are padded to eight, so 0x1A2B prints as 0x00001A2B. That takes 10
            // characters and a terminator, which fits the 16-byte buffer.
            std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(generate_crc(name)));
            std::cout << text << '\n';
        }
    });

    auto treePath = std::make_shared<std::string>();
    CLI::App* tree = app.add_subcommand(
        "tree", "List a container's nodes: index, parent, D(ata) or F(older), used size, allocated size, name");
    tree->add_option("FILE", *treePath, "a .cmp, .3db or .mat file")->required();
    // The path is shared by value, but exitCode is a reference to the caller's variable, which
    // must still exist when the command line is parsed.
    tree->callback([treePath, &exitCode] { PrintTree(*treePath, exitCode); });

    auto lodsPath = std::make_shared<std::string>();
    CLI::App* lods =
        app.add_subcommand("lods", "List a model's levels of detail: name, node index, meshes, triangles, vertices");
    lods->add_option("FILE", *lodsPath, "a .cmp or .3db file")->required();
    lods->callback([lodsPath, &exitCode] { PrintLevels(*lodsPath, exitCode); });
}

} // namespace corvane::cli
