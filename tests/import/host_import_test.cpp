#include "host/memory_model.h"
#include "import/host_import.h"
#include "import/open_model.h"
#include "import/resolve_level.h"
#include "support/load.h"
#include "support/mesh_fixtures.h"
#include "support/real_data.h"
#include "util/crc.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace corvane {
namespace {

using host::MemoryModel;
using host::MemoryModelLibrary;

TVertex V(float x, float y, float z, float u = 0.25f, float v = 0.75f)
{
    return {x, y, z, 0.0f, 0.5f, -1.0f, u, v};
}

// Builds the session as OK does after resolving: a session made by hand
// gets its "Root" group as resolving would give it.
ImportReport Build(ImportSession& session, MemoryModel& model, const ImportOptions& options = {})
{
    session.AddRootGroupIfNone();
    MemoryModelLibrary lib;
    return BuildHostModel(session, options, lib, model.Handle());
}

TEST(HostImport, NothingLoadedGivesOnlyTheFrames)
{
    ImportSession session;
    MemoryModel model;
    Build(session, model);
    EXPECT_EQ(model.Dump(), "frames total 30 current 1\n");
    EXPECT_TRUE(session.Block().Groups.Empty());
}

// Two meshes with no group: a "Root" group over both. The second mesh starts
// a new vertex base (its StartVertex is 0), as in a block of several parts.
// The host held two materials already, so this import's start at 2.
TEST(HostImport, RootGroupMaterialsAndMeshesAsAWhole)
{
    ImportSession session([](ImportSession::State& state) {
        TVMesh& vm = state.VMesh;
        vm.Materials.Add(0xABC, "00000ABC", "", "", -1, false);
        vm.Materials.Add(5, "Hull", "ship.mat", "Hull.tga", 3, true);
        vm.Meshes.Add(0xABC, 0, 2, 3);
        vm.Meshes.Add(5, 0, 3, 6);
        vm.Triangles.Add(0, 1, 2);
        vm.Triangles.Add(0, 1, 3);
        vm.Triangles.Add(3, 2, 4); // 4 lies outside the second mesh's four vertices: left out
        for (int i = 0; i < 7; ++i)
            vm.Vertices.Add(V(float(i), -0.5f, 0.125f * i));
    });

    MemoryModel model;
    model.materials.resize(2);
    Build(session, model);
    ASSERT_EQ(session.Block().Groups.Count(), 1);
    EXPECT_EQ(session.Block().Groups.Items(0).Name, "Root");
    model.materials.pop_front();
    model.materials.pop_front();
    EXPECT_EQ(model.Dump(),
              "frames total 30 current 1\n"
              // The materials list is in identifier order: Id 5 first.
              "material 0 \"Hull\"\n"
              "  ambient 0.2 0.2 0.2 1\n  diffuse 0.6 0.6 0.6 1\n  specular 0 0 0 1\n  emissive 0 0 0 0\n"
              "  shininess 0\n  transparency 1\n  texture \"Hull.tga\"\n"
              "material 1 \"00000ABC\"\n"
              "  ambient 0.2 0.2 0.2 1\n  diffuse 0.6 0.6 0.6 1\n  specular 0 0 0 1\n  emissive 0 0 0 0\n"
              "  shininess 0\n  transparency 1\n  texture none\n"
              "mesh 0 \"Group1\"\n"
              "  material 3\n"
              "  vertices 3\n"
              "    0 flags 0 position 0 -0.5 0 uv 0.25 0.75 bone -1\n"
              "    1 flags 0 position 1 -0.5 0.125 uv 0.25 0.75 bone -1\n"
              "    2 flags 0 position 2 -0.5 0.25 uv 0.25 0.75 bone -1\n"
              "  normals 3\n    0 0 0.5 -1\n    1 0 0.5 -1\n    2 0 0.5 -1\n"
              "  triangles 1\n"
              "    0 flags 0 vertices 0 1 2 normals 0 1 2 smoothing 1\n"
              "mesh 1 \"Group2\"\n"
              "  material 2\n"
              "  vertices 4\n"
              "    0 flags 0 position 3 -0.5 0.375 uv 0.25 0.75 bone -1\n"
              "    1 flags 0 position 4 -0.5 0.5 uv 0.25 0.75 bone -1\n"
              "    2 flags 0 position 5 -0.5 0.625 uv 0.25 0.75 bone -1\n"
              "    3 flags 0 position 6 -0.5 0.75 uv 0.25 0.75 bone -1\n"
              "  normals 4\n    0 0 0.5 -1\n    1 0 0.5 -1\n    2 0 0.5 -1\n    3 0 0.5 -1\n"
              "  triangles 1\n"
              "    0 flags 0 vertices 0 1 3 normals 0 1 3 smoothing 1\n");
}

TEST(HostImport, TextureNamesWithoutExtraction)
{
    ImportSession session([](ImportSession::State& state) {
        state.VMesh.Materials.Add(1, "Hull", "ship.mat", "Hull.TGA", 3, true);
        state.VMesh.Materials.Add(2, "Plain", "ship.mat", "", 4, true);
    });
    MemoryModel model;
    Build(session, model);
    ASSERT_EQ(model.materials.size(), 2u);
    EXPECT_EQ(model.materials[0].diffuseTexture, "Hull.TGA");
    EXPECT_EQ(model.materials[1].diffuseTexture, std::nullopt);
}

// A part's group starting at mesh 3 whose vertices begin at 10 in the block;
// scaled 200/100/50 % with the part's offset 0.5 on x.
TEST(HostImport, GroupRunOffsetAndScale)
{
    ImportSession session([](ImportSession::State& state) {
        TVMesh& vm = state.VMesh;
        vm.Materials.Add(7, "M", "", "", -1, false);
        for (int i = 0; i < 3; ++i)
            vm.Meshes.Add(7, 0, 0, 0);
        vm.Meshes.Add(7, 2, 2, 3); // mesh 3: the part's vertex 2, block vertex 12
        vm.Meshes.Add(7, 3, 2, 1); // mesh 4: no vertices, too few indices for a triangle
        vm.Triangles.Add(0, 0, 0);
        for (int i = 0; i < 14; ++i)
            vm.Vertices.Add(i == 12 ? V(1, 1, 1, -2.0f, 3.5f) : V(99, 99, 99));
        vm.Groups.Add("Turret", 3, 2, 10, 4, 0, 3, 0.5f, 0.0f, 0.0f);
    });

    const struct {
        bool scale;
        const char *x, *y, *z;
        std::array<float, 3> expected;
    } cases[] = {
        {true, "200", "100", "50", {3.0f, 1.0f, 0.5f}},
        {false, "200", "100", "50", {1.5f, 1.0f, 1.0f}}, // fields unread when Scale is off
        {true, "abc", "", "100", {0.015f, 0.01f, 1.0f}}, // no integer reads as 1 %
    };
    for (const auto& c : cases) {
        MemoryModel model;
        ImportOptions options;
        options.Scale = c.scale;
        options.ScaleX = c.x;
        options.ScaleY = c.y;
        options.ScaleZ = c.z;
        Build(session, model, options);
        ASSERT_EQ(model.meshes.size(), 2u);
        EXPECT_EQ(model.meshes[0].name, "Group4");
        EXPECT_EQ(model.meshes[1].name, "Group5");
        ASSERT_EQ(model.meshes[0].vertices.size(), 1u);
        EXPECT_EQ(model.meshes[0].vertices[0].position, c.expected) << c.x;
        EXPECT_EQ(model.meshes[0].vertices[0].texCoords, (std::array<float, 2>{-2.0f, 3.5f}));
        EXPECT_EQ(model.meshes[0].normals[0], (std::array<float, 3>{0.0f, 0.5f, -1.0f}));
        EXPECT_EQ(model.meshes[0].triangles.size(), 1u);
        EXPECT_TRUE(model.meshes[1].vertices.empty());
        EXPECT_TRUE(model.meshes[1].triangles.empty());
        EXPECT_EQ(model.meshes[1].materialIndex, 0);
    }
}

TEST(HostImport, SpinFieldText)
{
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"100", 100}, {"  50", 50}, {"+7", 7}, {"-20", -20}, {"10000", 10000},   {"20000", 20000}, {"", 1},
                 {"abc", 1},   {"12x", 1},   {"1 ", 1}, {"+-5", 1},   {"99999999999", 1}, {"0x10", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadSpinValue(c.text), c.value) << '"' << c.text << '"';
}

// A single-part file: its root mesh reference names the block, and the
// meshes are stored out of vertex order (the second mesh's vertices come
// first), as in some of the game's models.
TEST(HostImport, RootGroupFromTheFilesOwnMeshReference)
{
    const auto session = [](uint32_t blockId, uint32_t refSize) {
        test::UtfWriter w;
        const int lib = w.Folder(0, "VMeshLibrary");
        w.Data(w.Folder(lib, "part.lod0.vms"), "VMeshData", test::Bytes(16, 0));
        test::MeshRef ref;
        ref.refSize = refSize;
        ref.blockId = blockId;
        ref.startVertex = 0;
        ref.vertexCount = 7;
        ref.meshCount = 2;
        w.Data(w.Folder(0, "VMeshPart"), "VMeshRef", test::BuildMeshRef(ref));
        return std::make_unique<ImportSession>([&](ImportSession::State& s) {
            EXPECT_TRUE(test::LoadBytes(s.UTFFile, w.Build()));
            s.Levels = {{"part.lod0.vms", 3}};
            s.SelectedLevel = 0;
            TVMesh& vm = s.VMesh;
            vm.Materials.Add(1, "M", "", "", -1, false);
            vm.Meshes.Add(1, 4, 6, 3); // vertices 4..6
            vm.Meshes.Add(1, 0, 3, 3); // vertices 0..3
            vm.Triangles.Add(0, 1, 2);
            vm.Triangles.Add(1, 2, 3);
            for (int i = 0; i < 7; ++i)
                vm.Vertices.Add(V(float(i), 0, 0));
        });
    };

    auto named = session(generate_crc("part.lod0.vms"), 60);
    MemoryModel model;
    Build(*named, model);
    ASSERT_EQ(model.meshes.size(), 2u);
    EXPECT_EQ(model.meshes[0].vertices[0].position[0], 4.0f);
    EXPECT_EQ(model.meshes[1].vertices.size(), 4u);
    EXPECT_EQ(model.meshes[1].vertices[0].position[0], 0.0f);
    EXPECT_EQ(named->Block().Groups.Items(0).MeshCount, 2);

    // A reference to another block, or one with a wrong signature, does not
    // count: the block's own rule puts the second mesh past the vertices, so
    // the group stops before its first host mesh.
    for (const auto& [blockName, refSize] : {std::pair{"other.vms", 60u}, std::pair{"part.lod0.vms", 61u}}) {
        auto other = session(generate_crc(blockName), refSize);
        MemoryModel partial;
        try {
            Build(*other, partial);
            FAIL() << "no error";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), "List index out of bounds (7)");
        }
        EXPECT_EQ(partial.materials.size(), 1u);
        EXPECT_TRUE(partial.meshes.empty());
    }
}

TEST(HostImport, RangesOutsideTheirListsStopBeforeTheGroupsHostCalls)
{
    const struct {
        const char* what;
        int32_t startMesh, meshCount, startVertex;
        uint16_t meshStart, meshEnd, indexCount;
        const char* message;
    } cases[] = {
        {"mesh run past the end", 1, 2, 0, 0, 2, 3, "List index out of bounds (2)"},
        {"mesh run starting past the end", 5, 1, 0, 0, 2, 3, "List index out of bounds (5)"},
        {"vertices past the end", 1, 1, 2, 0, 2, 3, "List index out of bounds (4)"},
        {"vertices starting past the end", 1, 1, 9, 0, 2, 3, "List index out of bounds (9)"},
        {"triangles past the end", 1, 1, 0, 0, 2, 6, "List index out of bounds (2)"},
    };
    for (const auto& c : cases) {
        ImportSession session([&](ImportSession::State& state) {
            TVMesh& vm = state.VMesh;
            vm.Materials.Add(1, "M", "", "", -1, false);
            vm.Meshes.Add(1, 0, 0, 3);
            vm.Meshes.Add(1, c.meshStart, c.meshEnd, c.indexCount);
            vm.Triangles.Add(0, 0, 0);
            vm.Triangles.Add(0, 1, 2);
            for (int i = 0; i < 4; ++i)
                vm.Vertices.Add(V(0, 0, 0));
            vm.Groups.Add("Good", 0, 1, 0, 1, 0, 3, 0, 0, 0);
            vm.Groups.Add("Bad", c.startMesh, c.meshCount, c.startVertex, 3, 0, 3, 0, 0, 0);
        });
        MemoryModel model;
        try {
            Build(session, model);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
        EXPECT_EQ(model.meshes.size(), 1u) << c.what; // the good group only
    }
}

// Every level of every real model imports whole: no triangle is left out
// and no range lies outside its list. In trade_turret01.cmp the gun's one
// mesh (mesh 3) starts a vertex run of its own after a mesh that does not
// end the hull's vertices: the gun's part reference puts it at block vertex
// 181, where the rule of counting runs from the meshes would put it at 29,
// inside the hull.
TEST(HostImportRealData, EveryLevelImportsEveryTriangle)
{
    REQUIRE_REAL_DATA();
    const std::vector<std::filesystem::path> models = test::RealFiles({".cmp", ".3db"});
    ASSERT_FALSE(models.empty()) << "no model files at " << test::RealDataFolder();
    int levels = 0;
    for (const auto& path : models) {
        ImportSession probe;
        if (probe.Open(path.string()).kind != ModelOpenOutcome::Kind::Opened)
            continue; // such as a part that holds only hardpoints
        for (size_t level = 0; level < probe.Levels().size(); ++level) {
            ImportSession session;
            session.Open(path.string());
            session.SelectLevel(static_cast<int32_t>(level));
            MemoryModel model;
            ASSERT_NO_THROW(Build(session, model)) << path << " level " << level;
            size_t triangles = 0;
            for (const host::MemoryMesh& m : model.meshes)
                triangles += m.triangles.size();
            EXPECT_EQ(triangles, static_cast<size_t>(session.Block().Triangles.Count())) << path << " level " << level;
            ++levels;
            if (path.filename() == "trade_turret01.cmp") {
                const TMeshGroup& gun = session.Block().Groups.Items(1);
                ASSERT_EQ(gun.StartVertex, 181);
                const TVertex& first = session.Block().Vertices.Items(181);
                EXPECT_EQ(model.meshes[3].vertices[0].position,
                          (std::array<float, 3>{first.X + gun.OffsetX, first.Y + gun.OffsetY, first.Z + gun.OffsetZ}));
            }
        }
    }
    EXPECT_GT(levels, 20);
}

} // namespace
} // namespace corvane
