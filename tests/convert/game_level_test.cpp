// Levels as the game draws them: each part's "LevelN" reference resolved
// into whichever block it names, in the model file or in a mesh library of
// the game folder; hardpoints as nodes under their parts; limits on part
// chains. Checked on small stations built with the container writer and
// read back with assimp.
#include "export/scene_writer.h"
#include "convert/model_conversion.h"
#include "model/mesh_blocks.h"
#include "support/mesh_fixtures.h"
#include "support/temp_dir.h"
#include "support/utf_writer.h"
#include "util/crc.h"
#include "util/errors.h"

#include "support/readback.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace corvane::convert {
namespace {
namespace fs = std::filesystem;
using namespace readback;
using namespace corvane::test;

// A part's reference carries only the CRC of a block name, while the library folder carries the
// name itself. Both are written from the same constant, because a mismatch would leave the
// reference pointing at no block.
constexpr const char* kBlockA = "st.lod0-112.vms";
constexpr const char* kBlockB = "st.lod0-212.vms";
constexpr const char* kBlockC = "st.lod1-112.vms";
constexpr const char* kShared = "shared.generic.vms";

// A block of `meshes` boxes, one mesh each, every box 2 units wide and
// shifted 10 units along x from the one before.
struct Block {
    // Grows with each Add call, so BuildMeshBlock may be called on it only after the last box has
    // been added.
    BlockSpec spec;
    // Appends `count` boxes and returns the reference a part makes to them.
    test::MeshRef Add(const std::string& name, int count)
    {
        // The three start values are taken before the loop appends anything, so they point at the
        // first box of this call. A second Add of one box on the same block gets startVertex 8,
        // startIndex 36 and startMesh 1. All fields are 16 bits wide: 1820 boxes give 65520
        // indices, and one more would wrap round.
        test::MeshRef ref;
        ref.blockId = generate_crc(name);
        ref.startVertex = static_cast<uint16_t>(spec.vertices.size());
        ref.startIndex = static_cast<uint16_t>(spec.triangles.size() * 3);
        ref.startMesh = static_cast<uint16_t>(spec.meshes.size());
        for (int m = 0; m < count; ++m) {
            const uint16_t first = static_cast<uint16_t>(m * 8); // counts from the part's base
            // Uses the number of meshes in the whole block, not m, so boxes keep moving along x
            // across several Add calls. The tests tell boxes apart by this: the first is centred
            // on 0, the second on 10.
            const float x = static_cast<float>(spec.meshes.size()) * 10.0f;
            // The vertex range is inclusive, hence first + 7 for eight vertices; 36 is the index
            // count of the 12 triangles below.
            spec.meshes.push_back({0x1234u, first, static_cast<uint16_t>(first + 7), 36});
            // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Vertex 0
            // therefore lies at x - 1, which is why BoxesOn reports -1 for the first box of a
            // block and 9 for the second.
            for (int i = 0; i < 8; ++i)
                spec.vertices.push_back(
                    {x + ((i & 1) ? 1.0f : -1.0f), (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f, 0, 0, 1, 0, 0});
            // Two triangles for each face of the box. The first pair, for example, uses vertices 0
            // to 3, which all have bit 2 clear and so form the face at z = -1.
            const std::array<std::array<uint16_t, 3>, 12> box = {{{0, 2, 1},
                                                                  {1, 2, 3},
                                                                  {4, 5, 6},
                                                                  {5, 7, 6},
                                                                  {0, 1, 4},
                                                                  {1, 5, 4},
                                                                  {2, 6, 3},
                                                                  {3, 6, 7},
                                                                  {0, 4, 2},
                                                                  {2, 4, 6},
                                                                  {1, 3, 5},
                                                                  {3, 7, 5}}};
            for (const auto& t : box)
                spec.triangles.push_back(t); // indices count from the mesh's first vertex
        }
        ref.vertexCount = static_cast<uint16_t>(count * 8);
        ref.indexCount = static_cast<uint16_t>(count * 36);
        ref.meshCount = static_cast<uint16_t>(count);
        return ref;
    }
};

// Packs the numbers one after another in list order, as hardpoint entries hold them; a 3 by 3
// orientation is given row by row.
Bytes Floats(std::initializer_list<float> values)
{
    Bytes out;
    for (float v : values)
        PutF32(out, v);
    return out;
}

// A station: Root draws one box from block A at level 0 and one from block
// C at level 1; Dock, 10 units above Root, draws two boxes from block B at
// level 0 only; with `far`, a part Far draws one box from a block that only
// the shared library holds. Root has a fixed hardpoint, Dock a revolute one.
struct Station {
    // The model, the game folder and the files ReadBack writes all lie in here, so a Station has
    // to outlive any use of those paths.
    TempDir dir;
    std::string model;
    std::string gameDir;

    // Fills the mesh blocks first, since the references returned by Add are needed by the parts,
    // then writes the model and finally the shared library. The library file is written even
    // without `far`; only the part that refers to it is left out.
    explicit Station(bool far = false)
    {
        Block a, b, c, shared;
        const test::MeshRef rootLevel0 = a.Add(kBlockA, 1);
        const test::MeshRef rootLevel1 = c.Add(kBlockC, 1);
        const test::MeshRef dockLevel0 = b.Add(kBlockB, 2);
        shared.Add(kShared, 1); // something before Far's box, so its reference starts inside the block
        const test::MeshRef farLevel0 = shared.Add(kShared, 1);

        UtfWriter w;
        // Folder returns a handle to the folder it made, and 0 stands for the container's root.
        // Nested calls therefore read from the inside out: the innermost folder is the parent of
        // the others.
        const int library = w.Folder(0, "VMeshLibrary");
        w.Data(w.Folder(library, kBlockA), "VMeshData", BuildMeshBlock(a.spec));
        w.Data(w.Folder(library, kBlockB), "VMeshData", BuildMeshBlock(b.spec));
        w.Data(w.Folder(library, kBlockC), "VMeshData", BuildMeshBlock(c.spec));
        const int cmpnd = w.Folder(0, "Cmpnd");
        // `file` ties a part to its geometry: it is written as the part's "File name" and is also
        // the name of the top-level folder holding its levels and hardpoints. `object` is the name
        // construct records use. The position in `levels` is the level number.
        struct Part {
            const char* folder;
            const char* object;
            const char* file;
            std::vector<test::MeshRef> levels;
        };
        std::vector<Part> parts = {{"Root", "Root", "root.3db", {rootLevel0, rootLevel1}},
                                   {"Part_Dock", "Dock", "dock.3db", {dockLevel0}}};
        if (far)
            parts.push_back({"Part_Far", "Far", "far.3db", {farLevel0}});
        for (const Part& p : parts) {
            const int folder = w.Folder(cmpnd, p.folder);
            w.Text(folder, "File name", p.file);
            w.Text(folder, "Object name", p.object);
        }
        // Each part other than Root needs a record naming its parent, itself and its offset.
        // Records of one kind share a single data entry, so Far's is appended directly after
        // Dock's.
        const int cons = w.Folder(cmpnd, "Cons");
        Bytes fix = BuildConstruct("Root", "Dock", {0.0f, 10.0f, 0.0f}, 176);
        if (far) {
            const Bytes second = BuildConstruct("Root", "Far", {0.0f, 0.0f, 50.0f}, 176);
            fix.insert(fix.end(), second.begin(), second.end());
        }
        w.Data(cons, "Fix", fix);
        for (const Part& p : parts) {
            const int root = w.Folder(0, p.file);
            const int levels = w.Folder(root, "MultiLevel");
            // Only levels a part has get a folder. Dock has one reference and so no "Level1",
            // which is what the missing-level note is tested with.
            for (size_t l = 0; l < p.levels.size(); ++l)
                w.Data(w.Folder(w.Folder(levels, "Level" + std::to_string(l)), "VMeshPart"), "VMeshRef",
                       BuildMeshRef(p.levels[l]));
            const int hardpoints = w.Folder(root, "Hardpoints");
            if (std::string(p.object) == "Root") {
                const int hp = w.Folder(w.Folder(hardpoints, "Fixed"), "HpDockMount");
                w.Data(hp, "Position", Floats({1, 2, 3}));
                w.Data(hp, "Orientation", Floats({0, -1, 0, 1, 0, 0, 0, 0, 1})); // 90 degrees about z
            } else if (std::string(p.object) == "Dock") {
                const int hp = w.Folder(w.Folder(hardpoints, "Revolute"), "HpTurret01");
                w.Data(hp, "Position", Floats({0, 1, 0}));
                w.Data(hp, "Orientation", Floats({1, 0, 0, 0, 1, 0, 0, 0, 1}));
                w.Data(hp, "Axis", Floats({0, 1, 0}));
                w.Data(hp, "Min", Floats({-0.5f}));
                w.Data(hp, "Max", Floats({0.75f}));
            }
        }
        model = dir.File("station.cmp");
        WriteFile(model, w.Build());

        // The shared block goes into a container of its own below the game folder. The model file
        // never holds it, so Far can be drawn only when a MeshBlockIndex built from gameDir is
        // passed in the settings.
        UtfWriter lib;
        lib.Data(lib.Folder(lib.Folder(0, "VMeshLibrary"), kShared), "VMeshData", BuildMeshBlock(shared.spec));
        fs::create_directories(dir.Path() / "game" / "data");
        gameDir = (dir.Path() / "game").string();
        WriteFile((dir.Path() / "game" / "data" / kShared).string(), lib.Build());
    }

    ModelConversion Convert(ModelSettings settings) const
    {
        return ConvertModel(
            model, settings, [](int, const std::string&) { return std::string(); }, nullptr);
    }

    // Converts and reads the written file back; the importer keeps it.
    const aiScene* ReadBack(Assimp::Importer& importer, const ModelSettings& settings, exporter::ExportFormat format,
                            std::vector<std::string>* notes = nullptr) const
    {
        // Conversion notes are copied out before the file is written, so a caller has them even
        // when the import returns null. Only the first converted level is written; at() throws if
        // there is none.
        ModelConversion converted = Convert(settings);
        if (notes)
            *notes = converted.notes;
        // The name depends only on the format, so a second ReadBack in the same format overwrites
        // the first file. The hardpoint test relies on this name when it opens station.gltf as
        // text.
        const std::string path = dir.File("station" + std::string(exporter::FormatExtension(format)));
        exporter::WriteScene(converted.levels.at(0).scene, format, path, true);
        // With flags 0 assimp does no post-processing such as joining or reordering vertices,
        // which BoxesOn needs for its steps of 8. A failed import gives null, so callers check the
        // pointer before using it.
        return importer.ReadFile(path, 0);
    }
};

bool HasNote(const std::vector<std::string>& notes, const std::string& text)
{
    // Matches any part of a note, so a test can give just the wording it cares about.
    return std::any_of(notes.begin(), notes.end(),
                       [&](const std::string& n) { return n.find(text) != std::string::npos; });
}

// The world-space x of the first vertex of each box (8 vertices) that
// `part`'s node draws; a part's boxes of one material share a mesh.
std::vector<float> BoxesOn(const aiScene* scene, const char* part)
{
    std::vector<float> xs;
    const aiNode* node = FindNode(scene->mRootNode, part);
    // An absent part gives an empty list, so the comparison in the test fails with a readable
    // message instead of following a null pointer.
    if (!node)
        return xs;
    for (unsigned m = 0; m < node->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[node->mMeshes[m]];
        for (unsigned v = 0; v < mesh->mNumVertices; v += 8)
            xs.push_back(std::round((WorldOf(node) * mesh->mVertices[v]).x));
    }
    return xs;
}

// Root and Dock take level 0 from different blocks, so picking a single block would lose one of
// them. The same station is then converted by block, by level 1 and with all levels to show how
// the choices differ.
TEST(GameLevel, OneLevelSplitOverTwoBlocksKeepsTheMeshesOfBoth)
{
    Station station;
    Assimp::Importer importer;
    const aiScene* level0 = station.ReadBack(importer, {}, exporter::ExportFormat::Glb);
    ASSERT_NE(level0, nullptr) << importer.GetErrorString();
    EXPECT_EQ(level0->mNumMeshes, 2u); // one per part
    EXPECT_EQ(BoxesOn(level0, "Root"), std::vector<float>{-1.0f});         // block A
    EXPECT_EQ(BoxesOn(level0, "Dock"), (std::vector<float>{-1.0f, 9.0f})); // block B
    const aiNode* dock = FindNode(level0->mRootNode, "Dock");
    ASSERT_NE(dock, nullptr);
    EXPECT_STREQ(dock->mParent->mName.C_Str(), "Root");
    // In assimp's matrix b4 is the y translation, here the 10 units from Dock's construct record.
    EXPECT_FLOAT_EQ(WorldOf(dock).b4, 10.0f);

    // The plug-in's list shows one block at a time: the first holds Root only.
    ModelSettings block;
    block.level = {LevelChoice::Kind::BlockIndex, "", 0};
    const ModelConversion one = station.Convert(block);
    EXPECT_EQ(one.levels.at(0).scene.meshes.size(), 1u);

    // Level 1: Dock has none and is left out, with a note.
    ModelSettings second;
    second.level = {LevelChoice::Kind::Game, "", 1};
    const ModelConversion level1 = station.Convert(second);
    EXPECT_EQ(level1.levels.at(0).scene.meshes.size(), 1u);
    EXPECT_TRUE(HasNote(level1.notes, "level 1: part Dock has no such level; left out")) << level1.notes.size();

    ModelSettings all;
    all.level = {LevelChoice::Kind::AllGame, "", 0};
    const ModelConversion both = station.Convert(all);
    // Root's two levels set the count, although Dock has only one.
    ASSERT_EQ(both.levels.size(), 2u);
    EXPECT_EQ(both.levelCount, 2u);
    EXPECT_EQ(both.levels[1].levelName, "Level1");
}

// Converts the same station twice. Without an index, Far is dropped with a note and the other two
// parts still come out; with the index, all three are drawn and the note is gone.
TEST(GameLevel, BlocksOfOtherFilesResolveThroughTheGameFolder)
{
    Station station(true);
    const ModelConversion alone = station.Convert({});
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", generate_crc(kShared));
    EXPECT_TRUE(HasNote(alone.notes,
                        std::string("mesh block ") + id +
                            " (drawn by Far) is not in the model file; "
                            "--game-dir DIR finds mesh blocks in the other files of a game folder"));
    EXPECT_EQ(alone.levels.at(0).scene.meshes.size(), 2u);

    // The settings hold only a pointer to the index, so it must stay alive until the conversion is
    // done.
    const model::MeshBlockIndex index = model::MeshBlockIndex::Build(station.gameDir);
    EXPECT_EQ(index.FileCount(), 1u);
    ModelSettings settings;
    settings.blocks = &index;
    Assimp::Importer importer;
    std::vector<std::string> notes;
    const aiScene* scene = station.ReadBack(importer, settings, exporter::ExportFormat::Glb, &notes);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    EXPECT_EQ(scene->mNumMeshes, 3u);
    // Far's reference starts at the shared block's second box.
    EXPECT_EQ(BoxesOn(scene, "Far"), std::vector<float>{9.0f});
    EXPECT_FALSE(HasNote(notes, "not in the model file"));
}

// Here the missing block leaves nothing to draw at all, so the conversion throws, where a station
// that keeps other parts only gets a note. The file has no "Cmpnd" folder, and the message still
// names its single part Root.
TEST(GameLevel, ALevelWhoseBlocksAreAllElsewhereNamesEachOne)
{
    TempDir dir;
    UtfWriter w;
    const int level = w.Folder(w.Folder(0, "MultiLevel"), "Level0");
    // The block id and a mesh count are enough, because the block is never found and the ranges
    // are never applied.
    test::MeshRef ref;
    ref.blockId = generate_crc(kShared);
    ref.meshCount = 1;
    w.Data(w.Folder(level, "VMeshPart"), "VMeshRef", BuildMeshRef(ref));
    const std::string model = dir.File("arrow.3db");
    WriteFile(model, w.Build());
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", generate_crc(kShared));
    try {
        ConvertModel(model, {}, [](int, const std::string&) { return std::string(); }, nullptr);
        FAIL() << "converted a level that has no mesh";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), std::string("level 0: none of its mesh blocks could be found or read: mesh block ") +
                                   id +
                                   " (drawn by Root) is not in the model file; --game-dir DIR finds mesh blocks in "
                                   "the other files of a game folder");
    }
}

// Checks placement through the imported node tree, and the joint limits through the glTF text
// itself.
TEST(GameLevel, HardpointsAreNodesUnderTheirParts)
{
    Station station;
    Assimp::Importer importer;
    const aiScene* scene = station.ReadBack(importer, {}, exporter::ExportFormat::Gltf);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    const aiNode* mount = FindNode(scene->mRootNode, "HpDockMount");
    ASSERT_NE(mount, nullptr);
    EXPECT_STREQ(mount->mParent->mName.C_Str(), "Root");
    EXPECT_EQ(mount->mNumMeshes, 0u);
    const aiMatrix4x4 m = WorldOf(mount);
    EXPECT_FLOAT_EQ(m.a4, 1.0f);
    EXPECT_FLOAT_EQ(m.b4, 2.0f);
    EXPECT_FLOAT_EQ(m.c4, 3.0f);
    // Subtracting the hardpoint's position leaves only the rotation: (1, 0, 0) goes to (1, 3, 3),
    // and less (1, 2, 3) that is (0, 1, 0).
    EXPECT_NEAR((m * aiVector3D(1, 0, 0) - aiVector3D(1, 2, 3)).y, 1.0f, 1e-6f); // rotated: x turns to y

    const aiNode* turret = FindNode(scene->mRootNode, "HpTurret01");
    ASSERT_NE(turret, nullptr);
    EXPECT_STREQ(turret->mParent->mName.C_Str(), "Dock");
    // Dock's 10 units plus the hardpoint's own 1, which shows that the position is relative to the
    // part.
    EXPECT_FLOAT_EQ(WorldOf(turret).b4, 11.0f);
    // The turn's axis and limits travel in the node's extras.
    std::ifstream gltf(station.dir.File("station.gltf"));
    std::stringstream text;
    text << gltf.rdbuf();
    const std::string json = text.str();
    // Finds the node by its quoted name, then steps back to the nearest opening brace, so
    // properties written ahead of the name are searched as well.
    const size_t at = json.find("\"HpTurret01\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(json.find("\"max\"", json.rfind('{', at)), std::string::npos) << json;
    EXPECT_NE(json.find("axis in this node's own frame", json.rfind('{', at)), std::string::npos)
        << json;

    ModelSettings none;
    none.hardpoints = false;
    // A second importer, because reading again with the first would free the scene that the node
    // pointers above belong to.
    Assimp::Importer again;
    const aiScene* bare = station.ReadBack(again, none, exporter::ExportFormat::Glb);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(FindNode(bare->mRootNode, "HpDockMount"), nullptr);
    EXPECT_EQ(FindNode(bare->mRootNode, "HpTurret01"), nullptr);
}

// A chain of parts, each hung on the one before, one unit higher (or at
// `position`).
std::string WriteChain(const TempDir& dir, int depth, std::array<float, 3> position = {0, 1, 0})
{
    Block block;
    const test::MeshRef ref = block.Add("chain.vms", 1);
    UtfWriter w;
    w.Data(w.Folder(w.Folder(0, "VMeshLibrary"), "chain.vms"), "VMeshData", BuildMeshBlock(block.spec));
    const int cmpnd = w.Folder(0, "Cmpnd");
    Bytes records;
    // The depth counts Root, so 3 gives Root, P1 and P2 with two construct records. Each record
    // names the part before as parent, with Root as the special case for P1.
    for (int i = 0; i < depth; ++i) {
        const std::string name = i == 0 ? "Root" : "P" + std::to_string(i);
        const int part = w.Folder(cmpnd, i == 0 ? "Root" : "Part_" + name);
        w.Text(part, "File name", name + ".3db");
        w.Text(part, "Object name", name);
        if (i > 0) {
            const Bytes r = BuildConstruct(i == 1 ? "Root" : "P" + std::to_string(i - 1), name, position, 176);
            records.insert(records.end(), r.begin(), r.end());
        }
    }
    w.Data(w.Folder(cmpnd, "Cons"), "Fix", records);
    // Only Root gets geometry; the other parts name files that have no folder here. A chain of any
    // depth therefore converts to one mesh. The reference sits directly under the part, without a
    // "MultiLevel" folder.
    w.Data(w.Folder(w.Folder(0, "Root.3db"), "VMeshPart"), "VMeshRef", BuildMeshRef(ref));
    // The depth is in the name so that chains of different lengths can share one folder.
    const std::string path = dir.File("chain" + std::to_string(depth) + ".cmp");
    WriteFile(path, w.Build());
    return path;
}

// Tries both sides of the limit: exactly kMaxPartDepth parts convert, one more is refused.
TEST(GameLevel, PartChainsDeeperThanTheLimitAreRefused)
{
    TempDir dir;
    auto convert = [](const std::string& path) {
        return ConvertModel(
            path, {}, [](int, const std::string&) { return std::string(); }, nullptr);
    };
    const ModelConversion fine = convert(WriteChain(dir, kMaxPartDepth));
    EXPECT_EQ(fine.levels.at(0).scene.meshes.size(), 1u);
    try {
        convert(WriteChain(dir, kMaxPartDepth + 1));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        // Numbering starts after Root, so the last of kMaxPartDepth + 1 parts is P followed by
        // kMaxPartDepth, while its depth, counted with Root, is one higher.
        EXPECT_NE(e.Message().find("the part P" + std::to_string(kMaxPartDepth) + " hangs " +
                                   std::to_string(kMaxPartDepth + 1) + " parts deep"),
                  std::string::npos)
            << e.Message();
    }
}

// One NaN in the offset makes the whole record unusable, so P1 and P2 both fall back to an
// identity transform, each with its own note.
TEST(GameLevel, AConstructOfNonFiniteNumbersPlacesItsPartAtItsParent)
{
    TempDir dir;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ModelConversion converted = ConvertModel(
        WriteChain(dir, 3, {0, nan, 0}), {}, [](int, const std::string&) { return std::string(); }, nullptr);
    const scene::Scene& scene = converted.levels.at(0).scene;
    ASSERT_GE(scene.nodes.size(), 3u);
    EXPECT_TRUE(scene.nodes[1].transform.IsIdentity());
    EXPECT_TRUE(scene.nodes[2].transform.IsIdentity());
    EXPECT_TRUE(HasNote(converted.notes,
                        "part P1: its construct record holds a non-finite number; placed at its parent's origin"));
    EXPECT_TRUE(HasNote(converted.notes, "part P2: its construct record"));
    // JSON has no way to write NaN, so exporting also checks that none was left in the scene.
    EXPECT_NO_THROW(exporter::ExportToMemory(scene, exporter::ExportFormat::Glb, dir.File("chain.glb")));
}

} // namespace
} // namespace corvane::convert
