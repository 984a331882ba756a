#include "export/assimp_writer.h"
#include "export/scene_writer.h"
#include "export/staged_output.h"
#include "textures/store.h"
#include "support/temp_dir.h"
#include "support/utf_writer.h"
#include "util/errors.h"
#include "util/staged_files.h"
#include "util/temp_files.h"

#include "support/readback.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

namespace corvane::exporter {
namespace {
namespace fs = std::filesystem;
using namespace readback;
using test::ReadText;

TEST(StagedOutput, PublishesAllOrNothing)
{
    test::TempDir dir;
    const std::string model = dir.File("out/sub/model.gltf"), buffer = dir.File("out/sub/model.bin");
    { // never published: nothing stays, not even a temporary
        StagedOutput output(false);
        output.Add(buffer, "bin");
        output.Add(model, "gltf");
        // Both in one work folder, with its marker: nothing of the run lies
        // loose in the folder.
        const std::vector<std::string> staged = FilesIn(dir.Path());
        EXPECT_EQ(staged.size(), 3u);
        for (const std::string& name : staged)
            EXPECT_TRUE(ParseTempEntryName(fs::path(name).parent_path().filename().string())) << name;
    }
    EXPECT_TRUE(FilesIn(dir.Path()).empty());

    { // interrupted before publishing: the same
        std::atomic<bool> stop{true};
        StagedOutput output(false);
        output.Add(model, "gltf");
        EXPECT_THROW(output.Publish(&stop), Interrupted);
    }
    EXPECT_TRUE(FilesIn(dir.Path()).empty());

    {
        StagedOutput output(false);
        output.Add(buffer, "bin");
        output.Add(model, "gltf");
        output.Publish();
    }
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"out/sub/model.bin", "out/sub/model.gltf"}));

    { // one file of the set exists: nothing replaced without leave
        StagedOutput output(false);
        output.Add(dir.File("out/sub/other.bin"), "new bin");
        output.Add(model, "new gltf");
        EXPECT_THROW(output.Publish(), OutputExists);
    }
    EXPECT_EQ(ReadText(model), "gltf");
    EXPECT_EQ(FilesIn(dir.Path()).size(), 2u);

    {
        StagedOutput output(true);
        output.Add(model, "new gltf");
        output.Publish();
    }
    EXPECT_EQ(ReadText(model), "new gltf");
    EXPECT_EQ(FilesIn(dir.Path()).size(), 2u);
}

TEST(StagedOutput, UnwritableFolderIsAnError)
{
    test::TempDir dir;
    test::WriteFile(dir.File("blocker"), {1});
    StagedOutput output(false);
    EXPECT_THROW(output.Add(dir.File("blocker/model.glb"), "x"), EFCreateError);
}

// A run killed between the moves of one model's files (the .bin in place,
// the .gltf not yet) leaves its work folder with the list of moves; the
// next run's clean-up finishes them, so the model is whole, not a .bin
// alone that every later run would take for an existing output.
TEST(StagedOutput, AGroupAKilledRunWasMovingIsFinishedByTheNextRun)
{
    test::TempDir dir;
    const std::string bin = dir.File("ship.bin"), gltf = dir.File("ship.gltf");
    const pid_t killed = fork();
    if (killed == 0) {
        // The second move fails (a folder is in the way), and the process
        // ends there as a kill would end it: nothing cleans up.
        fs::create_directories(gltf + "/in the way");
        StagedFiles staged(true);
        staged.Add(bin, "bin", 3);
        staged.Add(gltf, "gltf", 4);
        const StagedFiles::PublishResult published = staged.Publish();
        _exit(published.status == StagedFiles::PublishStatus::MoveFailed ? 0 : 1);
    }
    ASSERT_GT(killed, 0);
    int status = 0;
    waitpid(killed, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fs::remove_all(gltf);
    ASSERT_EQ(ReadText(bin), "bin");

    const LeftoverCleanup cleanup = RemoveLeftoversOfEndedRuns({dir.Path().string()});
    EXPECT_EQ(cleanup.finished, 1u);
    EXPECT_EQ(cleanup.removed, 1u);
    EXPECT_EQ(ReadText(gltf), "gltf");
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"ship.bin", "ship.gltf"}));
}

// Leftovers are taken for ours only by their exact name form, their kind,
// their marker and their owner being gone; everything else stays, whatever
// it is called.
TEST(StagedOutput, LeftoversOfEndedRunsAreRemovedOthersKept)
{
    test::TempDir dir;
    // A child that has ended and been reaped: its id names no process.
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    const std::string gone = std::to_string(ended), alive = std::to_string(getppid());
    const std::string token = "0123456789ABCDEF";
    enum class Kind { File, Link, Folder, MarkedFolder };
    const struct {
        std::string name;
        Kind kind;
        bool removed;
    } cases[] = {
        {".corvane-work-" + gone + "-" + token, Kind::MarkedFolder, true},
        // Files are never a run's own outside its work folder: one named as
        // a temporary is a user's (the output of a model so named).
        {"~corvane-" + gone + "-" + token + ".PNG", Kind::File, false},
        {"~corvane-" + gone + "-" + token + ".gltf", Kind::File, false},
        {".corvane-work-" + gone + "-FEDCBA9876543210", Kind::Folder, false}, // no marker: not ours
        {"~corvane-" + gone + "-FEDCBA9876543210.PNG", Kind::Link, false},    // a link: never ours
        {"~corvane-" + gone + "-FEDCBA9876543211.PNG", Kind::Folder, false},
        {".corvane-work-" + alive + "-" + token, Kind::MarkedFolder, false}, // a run still going
        {"~corvane-" + alive + "-" + token + ".PNG", Kind::File, false},
        {".corvane-work-" + std::to_string(getpid()) + "-" + token, Kind::MarkedFolder, false}, // this run's own
        {".corvane-work-999990", Kind::Folder, false},
        {".corvane-work-" + gone, Kind::Folder, false},
        {".notes.txt.2024-1.corvane-part", Kind::File, false},
        {"." + gone + ".corvane-part", Kind::File, false},
        {"~00005EAE00000017.PNG", Kind::File, false},
        {"model.glb", Kind::File, false},
    };
    test::WriteFile(dir.File("precious"), {7});
    for (const auto& c : cases) {
        const fs::path path = dir.Path() / "sub" / c.name;
        fs::create_directories(path.parent_path());
        switch (c.kind) {
        case Kind::File:
            test::WriteFile(path.string(), {1});
            break;
        case Kind::Link:
            fs::create_symlink(dir.Path() / "precious", path);
            break;
        case Kind::MarkedFolder:
            fs::create_directories(path);
            std::ofstream(path / ".corvane-work", std::ios::binary) << c.name;
            [[fallthrough]];
        case Kind::Folder:
            fs::create_directories(path / "extract");
            test::WriteFile((path / "mine.txt").string(), {2});
            break;
        }
    }
    const LeftoverCleanup cleanup = RemoveLeftoversOfEndedRuns({dir.Path().string(), dir.File("sub")});
    EXPECT_EQ(cleanup.removed, 1u);
    EXPECT_TRUE(cleanup.problems.empty());
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(fs::symlink_status(dir.Path() / "sub" / c.name)), !c.removed) << c.name;
    EXPECT_EQ(ReadText(dir.Path() / "precious"), "\x07");
    EXPECT_EQ(ReadText(dir.Path() / "sub" / ".corvane-work-999990" / "mine.txt"), "\x02");
}

// Two parts: a hull with a textured box at the root, and a turret turned a
// quarter about z and moved, with a child barrel.
scene::Scene SampleScene()
{
    scene::Scene scene;
    scene.name = "ship";
    scene.rootTransform = scene::Transform::Scale(2, 2, 2);
    scene::SceneMaterial hull;
    hull.name = "hull_mat";
    hull.texture = "hull.png";
    scene::SceneMaterial plain;
    plain.name = "plain_mat";
    scene.materials = {hull, plain};
    scene::SceneMesh quad{"Group1", 0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, {}, {{0, 1, 2}, {0, 2, 3}},
                          {}, {}};
    quad.normals.assign(4, {0, 0, 1});
    quad.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    scene::SceneMesh tri{"Group2", 1, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {}, {}, {{0, 1, 2}}, {}, {}};
    tri.normals.assign(3, {0, 1, 0});
    tri.uvs.assign(3, {0.25f, 0.75f});
    scene.meshes = {quad, tri};
    scene::SceneNode root{"Root", -1, {}, {0}, {}};
    scene::SceneNode turret{"Turret",
                            0,
                            scene::Transform::Translation(5, 0, 0) *
                                scene::Transform::FromRows({0, -1, 0, 1, 0, 0, 0, 0, 1}),
                            {1},
                            {}};
    scene::SceneNode barrel{"Barrel", 1, scene::Transform::Translation(0, 0, 3), {1}, {}};
    scene.nodes = {root, turret, barrel};
    return scene;
}

// Every mesh instance in the file, by part node name: the model-space corners of
// its triangles (readers may split shared vertices, never triangles). A
// mesh sits on its part's node or, with `holders`, on a node of its own
// under it.
std::multimap<std::string, std::vector<aiVector3D>> Placed(const aiScene* s, const aiNode* node, bool holders)
{
    std::multimap<std::string, std::vector<aiVector3D>> out;
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
        const aiMesh* mesh = s->mMeshes[node->mMeshes[i]];
        std::vector<aiVector3D> points;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
            for (unsigned k = 0; k < mesh->mFaces[f].mNumIndices; ++k)
                points.push_back(WorldOf(node) * mesh->mVertices[mesh->mFaces[f].mIndices[k]]);
        out.emplace(holders ? node->mParent->mName.C_Str() : node->mName.C_Str(), points);
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c)
        out.merge(Placed(s, node->mChildren[c], holders));
    return out;
}

TEST(SceneExport, EveryFormatReadsBackWithNodesPlacesMaterialsAndTextures)
{
    const scene::Scene scene = SampleScene();
    struct Case {
        ExportFormat format;
        std::vector<std::string> files;
        bool keepsHierarchy;
        bool holders; // each mesh on a node of its own
    } cases[] = {
        {ExportFormat::Glb, {"ship.glb"}, true, false},
        {ExportFormat::Gltf, {"ship.bin", "ship.gltf"}, true, false},
        {ExportFormat::Obj, {"ship.mtl", "ship.obj"}, false, true},
        {ExportFormat::Dae, {"ship.dae"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(FormatExtension(c.format)));
        test::TempDir dir;
        const std::string path = dir.File("ship" + std::string(FormatExtension(c.format)));
        const auto written = WriteScene(scene, c.format, path, false);
        EXPECT_EQ(written.back(), path);
        EXPECT_EQ(FilesIn(dir.Path()), c.files);

        Assimp::Importer importer;
        const aiScene* back = importer.ReadFile(path, 0);
        ASSERT_NE(back, nullptr) << importer.GetErrorString();

        // Positions in model space, transforms and root scale applied.
        const auto placed = Placed(back, back->mRootNode, c.holders);
        std::vector<std::array<float, 3>> want, got;
        for (size_t n = 0; n < scene.nodes.size(); ++n)
            for (int m : scene.nodes[n].meshes)
                for (const auto& t : scene.meshes[m].triangles)
                    for (uint32_t corner : t)
                        want.push_back(scene.World(static_cast<int>(n)).Apply(scene.meshes[m].positions[corner]));
        for (const auto& [name, points] : placed)
            for (const aiVector3D& p : points)
                got.push_back({p.x, p.y, p.z});
        auto order = [](auto& v) {
            for (auto& p : v)
                for (float& f : p)
                    f = std::round(f * 1000.0f) / 1000.0f + 0.0f;
            std::sort(v.begin(), v.end());
        };
        order(want);
        order(got);
        EXPECT_EQ(got, want);
        if (c.keepsHierarchy) {
            EXPECT_EQ(placed.count("Root"), 1u);
            EXPECT_EQ(placed.count("Turret"), 1u);
            EXPECT_EQ(placed.count("Barrel"), 1u);
        }

        // Materials by name, the hull's texture as a relative file name.
        std::map<std::string, std::string> materials;
        for (unsigned i = 0; i < back->mNumMaterials; ++i) {
            aiString name, texture;
            back->mMaterials[i]->Get(AI_MATKEY_NAME, name);
            back->mMaterials[i]->GetTexture(aiTextureType_DIFFUSE, 0, &texture);
            materials[name.C_Str()] = texture.C_Str();
        }
        EXPECT_EQ(materials["hull_mat"], "hull.png");
        EXPECT_EQ(materials.count("plain_mat"), 1u);
        EXPECT_EQ(materials["plain_mat"], "");

        // Texture coordinates keep the game's image orientation.
        for (unsigned i = 0; i < back->mNumMeshes; ++i) {
            const aiMesh* mesh = back->mMeshes[i];
            aiString material;
            back->mMaterials[mesh->mMaterialIndex]->Get(AI_MATKEY_NAME, material);
            if (std::string(material.C_Str()) != "plain_mat")
                continue;
            ASSERT_TRUE(mesh->HasTextureCoords(0));
            // The triangle mesh's every corner has game (0.25, 0.75): assimp's
            // v grows from the image's bottom edge.
            for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
                EXPECT_NEAR(mesh->mTextureCoords[0][v].x, 0.25f, 1e-6f);
                EXPECT_NEAR(mesh->mTextureCoords[0][v].y, 0.25f, 1e-6f);
            }
        }
    }
}

// Names that would break a text format: line breaks that make statements
// of their own, blanks, control characters, XML's special characters. Each
// file stays well formed, each name is one name, distinct names stay
// distinct, and a note says what changed.
TEST(AssimpExport, HostileNamesAreMadeSafeForTheFormat)
{
    scene::Scene scene = SampleScene();
    scene.materials[0].name = "m\nmap_Kd /etc/passwd\nKd 1 0 0";
    scene.materials[1].name = "m map_Kd";
    scene::SceneMaterial third = scene.materials[1];
    third.name = "m_map_Kd"; // what the one above would become
    scene.materials.push_back(third);
    scene.materials.push_back(third);
    scene.materials.back().name = std::string("a\x01<b>&\"c'\x7F", 11);
    scene.meshes[1].material = 3;
    scene.nodes[1].name = "Tur\rret\x1b[31m";
    scene.nodes[2].name = "Bar rel#x";
    // Text extras come from the file too (assimp writes none into Collada
    // now; the file must stay well formed if it ever does).
    scene.nodes[2].extras["owner"] = std::string("<Hp\x02&\"gun\">", 11);
    const std::string originals[] = {scene.materials[0].name, scene.materials[1].name, scene.materials[2].name,
                                     scene.materials[3].name};

    for (const ExportFormat format : {ExportFormat::Obj, ExportFormat::Dae}) {
        SCOPED_TRACE(std::string(FormatExtension(format)));
        test::TempDir dir;
        const std::string path = dir.File("ship" + std::string(FormatExtension(format)));
        WriteScene(scene, format, path, false);
        const std::vector<std::string> notes =
            NameNotes(scene, format == ExportFormat::Obj ? AssimpFormat::Obj : AssimpFormat::Dae);
        for (const std::string& note : notes)
            for (const char c : note)
                EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << note;

        if (format == ExportFormat::Obj) {
            const std::string mtl = ReadText(dir.Path() / "ship.mtl");
            // Every statement is one the writer made: one "newmtl" per
            // material and nothing naming a file the scene does not hold.
            std::istringstream lines(mtl);
            size_t newmtl = 0;
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("map_Kd ", 0) == 0) {
                    EXPECT_EQ(line, "map_Kd hull.png");
                }
                if (line.rfind("newmtl ", 0) == 0) {
                    ++newmtl;
                    EXPECT_EQ(line.find(' ', 7), std::string::npos) << line;
                }
            }
            EXPECT_EQ(newmtl, 4u) << mtl;
            const std::string obj = ReadText(dir.Path() / "ship.obj");
            for (const char c : obj + mtl)
                EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F);
            // Three materials and the barrel's group changed; the material
            // name that was already safe did not.
            EXPECT_EQ(notes.size(), 4u);
        } else {
            const std::string command = "xmllint --noout '" + path + "' 2>&1";
            FILE* lint = popen(command.c_str(), "r");
            ASSERT_NE(lint, nullptr);
            std::string complaints;
            for (char buffer[256]; fgets(buffer, sizeof buffer, lint);)
                complaints += buffer;
            EXPECT_EQ(pclose(lint), 0) << complaints;
            EXPECT_EQ(notes.size(), 3u); // two materials and the turret: blanks and '#' are fine in XML
        }

        Assimp::Importer importer;
        const aiScene* back = importer.ReadFile(path, 0);
        ASSERT_NE(back, nullptr) << importer.GetErrorString();
        std::set<std::string> names;
        for (unsigned i = 0; i < back->mNumMaterials; ++i) {
            aiString name;
            back->mMaterials[i]->Get(AI_MATKEY_NAME, name);
            names.insert(name.C_Str());
        }
        names.erase("DefaultMaterial");
        EXPECT_EQ(names.size(), 4u) << "distinct names stay distinct";
        EXPECT_EQ(names.count("m_map_Kd"), 1u);
        if (format == ExportFormat::Dae) {
            EXPECT_EQ(names.count("m map_Kd"), 1u);
        }
    }
}

// The OBJ file names its material file on a "mtllib" line, where blanks
// part names and a line break ends the statement: whatever the model's file
// name, the line names one file, the one written beside it, and two models
// whose names differ only there keep material files of their own.
TEST(AssimpExport, MaterialFileNameFitsTheMtllibLine)
{
    const scene::Scene scene = SampleScene();
    test::TempDir dir;
    const struct {
        std::string stem;
        std::string mtl; // the material file's name; empty: the stem made safe and tagged
    } cases[] = {
        {"ship", "ship.mtl"}, {"my_ship", "my_ship.mtl"}, {"my ship", ""},
        {"line\nbreak", ""},  {"back\\slash", ""},        {"hash#1", ""},
    };
    std::set<std::string> materialFiles;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        const std::string path = dir.File(c.stem + ".obj");
        WriteScene(scene, ExportFormat::Obj, path, false);
        const std::string obj = ReadText(path);
        const size_t at = obj.find("mtllib ");
        ASSERT_NE(at, std::string::npos);
        const std::string named = obj.substr(at + 7, obj.find('\n', at) - at - 7);
        if (!c.mtl.empty()) {
            EXPECT_EQ(named, c.mtl);
        } else {
            EXPECT_EQ(named.find_first_of(" #\\\t\r"), std::string::npos) << named;
            EXPECT_NE(named.find('~'), std::string::npos) << named;
        }
        EXPECT_TRUE(fs::is_regular_file(dir.Path() / named)) << named;
        EXPECT_NE(ReadText(dir.Path() / named).find("newmtl "), std::string::npos);
        materialFiles.insert(named);
        Assimp::Importer importer;
        const aiScene* back = importer.ReadFile(path, 0);
        ASSERT_NE(back, nullptr) << importer.GetErrorString();
        EXPECT_GE(back->mNumMaterials, scene.materials.size()) << "the materials are found";
    }
    EXPECT_EQ(materialFiles.size(), std::size(cases));
    EXPECT_EQ(FilesIn(dir.Path()).size(), 2 * std::size(cases)) << "nothing else written";
}

TEST(SceneExport, ExistingOutputIsKeptWithoutOverwrite)
{
    test::TempDir dir;
    const std::string path = dir.File("ship.gltf");
    test::WriteFile(path, {'o', 'l', 'd'});
    EXPECT_THROW(WriteScene(SampleScene(), ExportFormat::Gltf, path, false), OutputExists);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"ship.gltf"});
    EXPECT_EQ(ReadText(path), "old");
    WriteScene(SampleScene(), ExportFormat::Gltf, path, true);
    EXPECT_NE(ReadText(path), "old");
}

// A text glTF is made in memory: nothing goes to the system's temporary
// folder, where a killed run would leave it for good. (TMPDIR names a
// folder that is not there, so any use of that folder fails the write.)
TEST(GltfWriter, TextGltfUsesNoTemporaryFolder)
{
    test::TempDir dir;
    const char* const was = std::getenv("TMPDIR");
    const std::string saved = was ? was : "";
    setenv("TMPDIR", dir.File("no such folder").c_str(), 1);
    const std::string path = dir.File("ship.gltf");
    EXPECT_NO_THROW(WriteScene(SampleScene(), ExportFormat::Gltf, path, false));
    if (was)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"ship.bin", "ship.gltf"}));
    EXPECT_EQ(nlohmann::json::parse(ReadText(path))["buffers"][0]["uri"], "ship.bin");
}

nlohmann::json GltfJsonOf(const std::string& bytes, bool binary)
{
    if (!binary)
        return nlohmann::json::parse(bytes);
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + 12, 4);
    return nlohmann::json::parse(bytes.substr(20, length));
}

// What glTF keeps beyond what assimp reads back: materials as the scene
// has them, extras on their nodes, one mesh per node with a primitive per
// scene mesh, images inside a glb and beside a gltf, no extension declared.
TEST(GltfWriter, WritesMaterialsExtrasMeshesAndImagesWhereTheyBelong)
{
    scene::Scene scene = SampleScene();
    auto png = std::make_shared<textures::EncodedTexture>();
    png->fileName = "hull.png";
    png->bytes = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
    png->mimeType = "image/png";
    scene::SceneMaterial& hull = scene.materials[0];
    hull.image = png;
    hull.diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    hull.opacity = 0.75f;
    hull.alphaMode = scene::AlphaMode::Mask;
    hull.alphaCutoff = 0.25f;
    hull.doubleSided = true;
    hull.emissive = {0.1f, 0.2f, 0.3f, 1.0f};
    hull.emissiveTexture = "hull.png";
    hull.emissiveImage = png;
    scene.nodes[0].meshes.push_back(1); // the root part draws with both materials
    scene::SceneNode hardpoint{"HpTurret", 1, scene::Transform::Translation(0, 1, 0), {}, {}};
    hardpoint.extras = {{"axis", std::vector<float>{0, 1, 0}}, {"min", -0.5f}, {"owner", std::string("Turret")},
                        {"moves", true}};
    scene.nodes.push_back(hardpoint);

    test::TempDir dir;
    for (const ExportFormat format : {ExportFormat::Glb, ExportFormat::Gltf}) {
        const bool binary = format == ExportFormat::Glb;
        SCOPED_TRACE(std::string(FormatExtension(format)));
        const std::string path = dir.File("ship" + std::string(FormatExtension(format)));
        WriteScene(scene, format, path, true);
        const nlohmann::json gltf = GltfJsonOf(ReadText(path), binary);
        EXPECT_FALSE(gltf.contains("extensionsUsed"));
        EXPECT_FALSE(gltf.contains("extensionsRequired"));

        const nlohmann::json& m = gltf["materials"][0];
        EXPECT_EQ(m["name"], "hull_mat");
        const std::vector<float> base = m["pbrMetallicRoughness"]["baseColorFactor"];
        EXPECT_EQ(base, (std::vector<float>{0.5f, 0.25f, 1.0f, 0.75f}));
        EXPECT_EQ(m["pbrMetallicRoughness"]["metallicFactor"], 0.0);
        EXPECT_EQ(m["alphaMode"], "MASK");
        EXPECT_EQ(m["alphaCutoff"], 0.25);
        EXPECT_EQ(m["doubleSided"], true);
        const std::vector<float> emissive = m["emissiveFactor"];
        EXPECT_EQ(emissive, (std::vector<float>{0.1f, 0.2f, 0.3f}));
        // Both textures show the one image.
        EXPECT_EQ(m["pbrMetallicRoughness"]["baseColorTexture"]["index"], m["emissiveTexture"]["index"]);
        ASSERT_EQ(gltf["images"].size(), 1u);
        const nlohmann::json& image = gltf["images"][0];
        if (binary) {
            EXPECT_EQ(image["mimeType"], "image/png");
            const nlohmann::json& view = gltf["bufferViews"][image["bufferView"].get<int>()];
            EXPECT_EQ(view["byteLength"], png->bytes.size());
            EXPECT_FALSE(image.contains("uri"));
        } else {
            EXPECT_EQ(image["uri"], "hull.png");
            EXPECT_EQ(gltf["buffers"][0]["uri"], "ship.bin");
        }
        EXPECT_EQ(gltf["materials"][1].value("alphaMode", "OPAQUE"), "OPAQUE");
        EXPECT_FALSE(gltf["materials"][1].contains("doubleSided"));

        // Node 0 is the root, then the scene's nodes in order.
        const nlohmann::json& nodes = gltf["nodes"];
        ASSERT_EQ(nodes.size(), scene.nodes.size() + 1);
        EXPECT_EQ(nodes[0]["name"], "ship");
        EXPECT_EQ(nodes[0]["children"], nlohmann::json::array({1}));
        EXPECT_EQ(nodes[2]["children"], nlohmann::json::array({3, 4}));
        const nlohmann::json& root = gltf["meshes"][nodes[1]["mesh"].get<int>()];
        EXPECT_EQ(root["name"], "Root");
        ASSERT_EQ(root["primitives"].size(), 2u);
        EXPECT_EQ(root["primitives"][0]["material"], 0);
        EXPECT_EQ(root["primitives"][1]["material"], 1);
        EXPECT_EQ(gltf["meshes"].size(), 3u);
        const nlohmann::json& extras = nodes[4]["extras"];
        EXPECT_EQ(extras["axis"], nlohmann::json::array({0.0, 1.0, 0.0}));
        EXPECT_EQ(extras["min"], -0.5);
        EXPECT_EQ(extras["owner"], "Turret");
        EXPECT_EQ(extras["moves"], true);
        EXPECT_FALSE(nodes[1].contains("extras"));
    }
}

TEST(SceneExport, ImageTypesEachFormatCanReferTo)
{
    EXPECT_TRUE(FormatAllowsImageType(ExportFormat::Gltf, ".PNG"));
    EXPECT_TRUE(FormatAllowsImageType(ExportFormat::Glb, ".jpg"));
    EXPECT_FALSE(FormatAllowsImageType(ExportFormat::Glb, ".tga"));
    EXPECT_TRUE(FormatAllowsImageType(ExportFormat::Obj, ".tga"));
}

} // namespace
} // namespace corvane::exporter
