// Whole conversions: the importer's steps, the written files read back with
// assimp and compared with the in-memory host model, and the command line
// over folders with broken files, existing outputs and interruptions.
#include "export/scene_writer.h"
#include "convert/model_conversion.h"
#include "export/staged_output.h"
#include "support/images.h"
#include "support/host_model.h"
#include "support/import_fixtures.h"
#include "support/corvane_process.h"
#include "support/sample_model.h"
#include "support/temp_dir.h"
#include "support/texture_fixtures.h"
#include "support/utf_writer.h"
#include "util/crc.h"

#include "support/readback.h"
#include "support/real_data.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include "util/temp_files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <filesystem>
#include <map>
#include <thread>

namespace corvane::convert {
namespace {
namespace fs = std::filesystem;
using namespace readback;
using test::Bytes;
using test::TempDir;

// A folder holding the sample model and its material library, with the paths of both. The paths
// point into `dir`, so they are of use only as long as the Sample lives.
struct Sample {
    TempDir dir;
    std::string model, library;
    Sample()
    {
        test::WriteSample(dir.Path().string());
        model = dir.File(test::kSampleModelName);
        library = dir.File(test::kSampleLibraryName);
    }
};

// Converts the sample's first level to `format` in `out` and checks the
// file against the host model: groups as nodes named after the parts, one
// mesh per host mesh with its counts and (placed) positions, the materials'
// names and texture files.
void ConvertAndCompare(bool flat, exporter::ExportFormat format, bool scaled)
{
    Sample sample;
    const fs::path out = sample.dir.Path() / "out";
    ModelSettings settings;
    settings.libraries = {sample.library};
    settings.placement = flat ? Placement::Flat : Placement::Tree;
    // The three factors differ, so a scale applied to the wrong axis shows up as a wrong position.
    const std::array<float, 3> scale = scaled ? std::array<float, 3>{2.0f, 1.0f, 0.5f} : std::array<float, 3>{1, 1, 1};
    settings.scale = scale;
    textures::TextureStore store(textures::TextureChoice::Png);
    // The callback names the folder for a level's textures. They are written during the
    // conversion, while the model file itself is written only by WriteScene further down.
    const ModelConversion converted = ConvertModel(
        sample.model, settings, [&](int, const std::string&) { return out.string(); }, &store);
    ASSERT_EQ(converted.levels.size(), 1u);
    // Counts the levels the model has, not the ones converted: the default choice takes one of the
    // two.
    EXPECT_EQ(converted.levelCount, 2u);
    const ConvertedLevel& level = converted.levels[0];
    EXPECT_EQ(level.materialsFound, 2u);

    // The host model of the plug-in's own placement: offsets in the
    // vertices (the sample's parts are not rotated, so this is where the
    // part tree puts them too), scaled here.
    ModelSettings plugin = settings;
    // Only the placement differs from the first run. The scale is passed along too, but the meshes
    // in `imported` are taken as unscaled, which is why the comparison multiplies their positions
    // by it.
    plugin.placement = Placement::Plugin;
    const ModelConversion pluginConversion = ConvertModel(
        sample.model, plugin, [&](int, const std::string&) { return out.string(); }, &store);
    ASSERT_EQ(pluginConversion.levels[0].imported.size(), 1u);
    const std::unique_ptr<host::MemoryModel> written = test::WrittenToHost(pluginConversion.levels[0].imported[0]);
    const host::MemoryModel& reference = *written;

    const std::string path = (out / ("corvane_sample" + std::string(exporter::FormatExtension(format)))).string();
    exporter::WriteScene(level.scene, format, path, false);
    // The importer owns the scene it returns, so it has to outlive every use of `back`.
    Assimp::Importer importer;
    // The 0 asks for no post-processing. With steps such as joining equal vertices, the counts and
    // indices could not be compared one by one.
    const aiScene* back = importer.ReadFile(path, 0);
    ASSERT_NE(back, nullptr) << importer.GetErrorString();

    std::map<std::string, std::string> textures;
    for (unsigned i = 0; i < back->mNumMaterials; ++i) {
        aiString name, texture;
        back->mMaterials[i]->Get(AI_MATKEY_NAME, name);
        back->mMaterials[i]->GetTexture(aiTextureType_DIFFUSE, 0, &texture);
        textures[name.C_Str()] = texture.C_Str();
    }
    // Texture files are named after the texture and a hash of their content.
    EXPECT_EQ(WithoutHash(textures["sample_hull"]), "sample_hull.PNG");
    EXPECT_EQ(WithoutHash(textures["sample_glass"]), "sample_glass.PNG");
    EXPECT_TRUE(fs::exists(out / textures["sample_hull"]));
    EXPECT_TRUE(fs::exists(out / textures["sample_glass"]));

    // Groups: Root holds Group1 and Group2, Wing Group3, Turret Group4; with
    // the part tree, Wing and Turret hang on Root. Each part's node draws its
    // host meshes merged by material: one mesh per material (in the order
    // the materials first appear), the host meshes' vertices and triangles
    // in turn.
    const std::map<std::string, std::vector<std::string>> groups = {
        {"Root", {"Group1", "Group2"}}, {"Wing", {"Group3"}}, {"Turret", {"Group4"}}};
    // `hostMesh` is not reset between parts: the reference meshes come in the order of the groups,
    // so Root takes 0 and 1, Wing 2 and Turret 3. `meshes` adds up what all the nodes should hold.
    size_t hostMesh = 0, meshes = 0;
    for (const char* part : {"Root", "Wing", "Turret"}) {
        SCOPED_TRACE(part);
        const aiNode* node = FindNode(back->mRootNode, part);
        ASSERT_NE(node, nullptr);
        // Checked for the part tree only, since with flat placement the parts do not hang on Root.
        if (!flat && std::string(part) != "Root") {
            EXPECT_STREQ(node->mParent->mName.C_Str(), "Root");
        }
        std::vector<int32_t> materials;
        // The map finds the host meshes of a material, while `materials` keeps the order of first
        // use, which a map sorted by index would lose. The k-th mesh of the node must match the
        // k-th entry of `materials`.
        std::map<int32_t, std::vector<const host::MemoryMesh*>> byMaterial;
        for (const std::string& group : groups.at(part)) {
            const host::MemoryMesh& h = reference.meshes[hostMesh++];
            EXPECT_EQ(h.name, group);
            if (byMaterial[h.materialIndex].empty())
                materials.push_back(h.materialIndex);
            byMaterial[h.materialIndex].push_back(&h);
        }
        ASSERT_EQ(node->mNumMeshes, materials.size());
        meshes += materials.size();
        // The file may keep vertices relative to their node, so they are carried through all
        // parent nodes before they are compared with the host model's placed positions.
        const aiMatrix4x4 world = WorldOf(node);
        for (unsigned k = 0; k < node->mNumMeshes; ++k) {
            const aiMesh* mesh = back->mMeshes[node->mMeshes[k]];
            aiString material;
            back->mMaterials[mesh->mMaterialIndex]->Get(AI_MATKEY_NAME, material);
            EXPECT_EQ(material.C_Str(), reference.materials[materials[k]].name);
            // Both run through the whole merged mesh and are not reset for each host mesh, so they
            // always point at the next vertex and face not yet compared.
            unsigned v = 0, f = 0;
            for (const host::MemoryMesh* want : byMaterial[materials[k]]) {
                // Where this host mesh begins in the merged one; its triangle indices are shifted
                // by that much. If 24 vertices came before it, its vertex 3 is vertex 27 of the
                // file.
                const unsigned first = v;
                // Stops before the loops below could read past the end of a merged mesh that is
                // too short.
                ASSERT_LE(v + want->vertices.size(), mesh->mNumVertices);
                ASSERT_LE(f + want->triangles.size(), mesh->mNumFaces);
                for (size_t w = 0; w < want->vertices.size(); ++w, ++v) {
                    const aiVector3D p = world * mesh->mVertices[v];
                    for (int c = 0; c < 3; ++c)
                        EXPECT_NEAR(p[c], want->vertices[w].position[c] * scale[c], 1e-5f) << "vertex " << v;
                    // The vertical texture coordinate is counted from the other edge after reading
                    // back: 0.25 in the host model is expected as 0.75.
                    EXPECT_NEAR(mesh->mTextureCoords[0][v].y, 1.0f - want->vertices[w].texCoords[1], 1e-6f);
                }
                for (size_t t = 0; t < want->triangles.size(); ++t, ++f)
                    for (int c = 0; c < 3; ++c)
                        EXPECT_EQ(mesh->mFaces[f].mIndices[c], first + want->triangles[t].vertices[c]);
            }
            // The merged mesh must hold nothing beyond the host meshes just compared.
            EXPECT_EQ(v, mesh->mNumVertices);
            EXPECT_EQ(f, mesh->mNumFaces);
        }
    }
    // No mesh may be left over that the three parts do not account for.
    EXPECT_EQ(back->mNumMeshes, meshes);
}

TEST(ConvertModel, GlbReadsBackLikeTheHostModel)
{
    ConvertAndCompare(false, exporter::ExportFormat::Glb, false);
}
// The uneven scale on nested nodes: offsets of the parts have to be scaled along with their
// vertices, or Wing and Turret end up in the wrong place.
TEST(ConvertModel, ScaledPartTreeReadsBackLikeTheHostModel)
{
    ConvertAndCompare(false, exporter::ExportFormat::Gltf, true);
}
// The same positions as with the part tree are expected here, although no part hangs on another.
TEST(ConvertModel, FlatScaledReadsBackLikeTheHostModel)
{
    ConvertAndCompare(true, exporter::ExportFormat::Glb, true);
}

TEST(ConvertModel, LevelChoicesAndTheirErrors)
{
    Sample sample;
    // Returns the level indices that a choice converts, each time with fresh settings and no
    // texture store. Errors from ConvertModel pass through it, and the second half of the test
    // relies on that.
    auto levels = [&](LevelChoice choice) {
        ModelSettings settings;
        settings.level = choice;
        std::vector<int> got;
        for (const ConvertedLevel& l : ConvertModel(
                                           sample.model, settings, [](int, const std::string&) { return ""; }, nullptr)
                                           .levels)
            got.push_back(l.levelIndex);
        return got;
    };
    using Kind = LevelChoice::Kind;
    // Without a choice only the first level is converted.
    EXPECT_EQ(levels({}), std::vector<int>{0});
    EXPECT_EQ(levels({Kind::Game, "", 1}), std::vector<int>{1});
    EXPECT_EQ(levels({Kind::AllGame, "", 0}), (std::vector<int>{0, 1}));
    EXPECT_EQ(levels({Kind::BlockIndex, "", 1}), std::vector<int>{1});
    // The block is found by its name; the 0 beside the name plays no part, as the result is level
    // 1.
    EXPECT_EQ(levels({Kind::BlockName, "corvane_sample_lod1.vms", 0}), std::vector<int>{1});
    // Both numbers are the first one past the end: the sample has two levels and two blocks, so 1
    // is the last valid index and 2 must be refused with the valid range in the message.
    const struct {
        LevelChoice choice;
        const char* says;
    } errors[] = {
        {{Kind::Game, "", 2}, "no level 2; the model has levels 0 to 1"},
        {{Kind::BlockIndex, "", 2}, "no mesh block 2; the file has 2 (0 to 1)"},
        {{Kind::BlockName, "lod9", 0}, "no mesh block named 'lod9'"},
    };
    for (const auto& e : errors) {
        try {
            levels(e.choice);
            // Reached only when no exception came, so a choice that is wrongly accepted fails the
            // test.
            ADD_FAILURE() << "no error for " << e.says;
        } catch (const Exception& x) {
            EXPECT_NE(x.Message().find(e.says), std::string::npos) << x.Message();
        }
    }
}

// A texture whose name climbs out of its folder still lands inside it.
TEST(ConvertModel, TextureNamesStayInsideTheOutputFolder)
{
    Sample sample;
    test::UtfWriter w;
    const int materials = w.Folder(0, "material library");
    const int textures = w.Folder(0, "texture library");
    for (const char* m : {test::kSampleHullMaterial, test::kSampleGlassMaterial}) {
        // Climbs two folders. Seen from a/b/out that leads to a, which is the folder searched at
        // the end, so a file that got out would be found there.
        const std::string texture = std::string("../../") + m + ".tga"; // a backslash would split the node path
        w.Text(w.Folder(materials, m), "Dt_name", texture);
        w.Data(w.Folder(textures, texture), "MIP0", test::BuildTgaChecker(8, 8, {1, 2, 3}, {4, 5, 6}));
    }
    test::WriteFile(sample.dir.File("evil.mat"), w.Build());
    const fs::path out = sample.dir.Path() / "a" / "b" / "out";
    ModelSettings settings;
    settings.libraries = {sample.dir.File("evil.mat")};
    settings.textures = textures::TextureChoice::Tga;
    {
        // The inner block ends the store's life before the files are listed, so whatever it does
        // on destruction is included in the result.
        textures::TextureStore store(textures::TextureChoice::Tga);
        const ModelConversion converted = ConvertModel(
            sample.model, settings, [&](int, const std::string&) { return out.string(); }, &store);
        for (const scene::SceneMaterial& m : converted.levels[0].scene.materials) {
            // The scene must refer to a plain file name beside the model, with no trace of the
            // folders in the original name.
            EXPECT_EQ(m.texture.find('/'), std::string::npos) << m.texture;
            EXPECT_TRUE(fs::exists(out / m.texture)) << m.texture;
        }
    }
    // Two textures and nothing else: a file left anywhere else below `a` changes the count or
    // lacks the prefix b/out/.
    const auto all = FilesIn(sample.dir.Path() / "a");
    ASSERT_EQ(all.size(), 2u);
    for (const std::string& f : all)
        EXPECT_EQ(f.rfind("b/out/", 0), 0u) << f;
}

// ---- the command line -------------------------------------------------------

using test::CorvaneRun;
using test::FinishCorvane;
using test::StartCorvane;

CorvaneRun Corvane(const std::vector<std::string>& args, const TempDir& dir)
{
    return test::RunCorvane(args, dir.Path().string());
}

TEST(ConvertCommand, FolderWithABrokenModelConvertsTheOthersAndFails)
{
    Sample sample;
    const fs::path in = sample.dir.Path() / "in";
    fs::create_directories(in / "ships" / "deep");
    fs::copy_file(sample.model, in / "ships" / "a.cmp");
    fs::copy_file(sample.model, in / "ships" / "deep" / "B.CMP");
    fs::copy_file(sample.model, in / "ships" / "deep" / "b.3db"); // the same name as B.CMP: each keeps its kind
    // It starts with the letters of a UTF container and ends soon after, so it is picked up as a
    // model and fails only when it is read.
    test::WriteFile((in / "ships" / "broken.cmp").string(), Bytes{'U', 'T', 'F', ' ', 1, 2, 3});
    // Not a model by its extension, so it is left out of the total: 4 models are counted, not 5.
    test::WriteFile((in / "notes.txt").string(), Bytes{'x'});
    const std::string out = sample.dir.File("out");

    const CorvaneRun r = Corvane(
        {"convert", in.string(), "-o", out, "--mat", sample.library, "--format", "gltf", "--jobs", "2"}, sample.dir);
    // One failed model is enough for exit code 1, though the other three were written.
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("FAILED  " + (in / "ships" / "broken.cmp").string() + ": "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("converted 3 of 4 models"), std::string::npos) << r.output;
    // The input's folders are mirrored, and textures lie beside the models of their folder, hence
    // two sets of them. a.cmp becomes a.gltf, while B.CMP and b.3db differ only in case once the
    // extension is gone, so both keep it to avoid sharing a name.
    EXPECT_EQ(WithoutHash(FilesIn(out)),
              (std::vector<std::string>{"ships/a.bin", "ships/a.gltf", "ships/deep/B.CMP.bin", "ships/deep/B.CMP.gltf",
                                        "ships/deep/b.3db.bin", "ships/deep/b.3db.gltf",
                                        "ships/deep/sample_glass.PNG", "ships/deep/sample_hull.PNG",
                                        "ships/sample_glass.PNG", "ships/sample_hull.PNG"}));

    // Again: everything is there, so everything is skipped and nothing fails
    // but the broken file; with --overwrite the models are written anew.
    const auto before = fs::last_write_time(fs::path(out) / "ships" / "a.gltf");
    // Converts one file straight into the mirrored folder, where the first run already put a.gltf.
    // A skip is no failure, so the exit code is 0.
    const CorvaneRun again = Corvane(
        {"convert", (in / "ships" / "a.cmp").string(), "-o", (fs::path(out) / "ships").string(), "--format", "gltf"},
        sample.dir);
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(again.output.find("skipped " + (in / "ships" / "a.cmp").string() + ": "), std::string::npos)
        << again.output;
    // An unchanged time shows that the file was left alone and not written again with the same
    // content.
    EXPECT_EQ(fs::last_write_time(fs::path(out) / "ships" / "a.gltf"), before);
    const CorvaneRun replaced = Corvane({"convert", (in / "ships" / "a.cmp").string(), "-o",
                                     (fs::path(out) / "ships").string(), "--format", "gltf", "--overwrite"},
                                    sample.dir);
    EXPECT_EQ(replaced.exitCode, 0) << replaced.output;
    // The counterpart: with --overwrite the file must really have been written a second time.
    EXPECT_NE(fs::last_write_time(fs::path(out) / "ships" / "a.gltf"), before);
}

TEST(ConvertCommand, UsageErrors)
{
    Sample sample;
    // Each command line must end with exit code 2 and a message that holds the given text. The
    // negative scale is joined with an equals sign because a separate value that starts with a
    // dash could be taken for an option. "--textures tga" is refused because the default format,
    // glb, takes only PNG and JPEG.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"convert", sample.model, "--format", "fbx"}, "--format: fbx not in {glb,gltf,obj,dae}"},
        {{"convert", sample.model, "--format", "0"}, "--format: 0 not in {glb,gltf,obj,dae}"},
        {{"convert", sample.model, "--textures", "gif"}, "--textures: gif not in {png,jpg,tga,bmp,none}"},
        {{"convert", sample.model, "--textures", "tga"}, "only to PNG and JPEG"},
        {{"convert", sample.model, "--block", "x", "--block-index", "1"}, "excludes"},
        {{"convert", sample.model, "--lod", "x", "--block-index", "1"}, "excludes"},
        {{"preview", sample.model, "--lod-index", "1", "--level", "1"}, "excludes"},
        {{"convert", sample.model, "--flat", "--placement", "tree"}, "excludes"},
        {{"convert", sample.model, "--level", "1", "--all-levels"}, "excludes"},
        {{"convert", sample.model, "--placement", "sideways"}, "--placement: sideways not in {tree,flat,plugin}"},
        {{"convert", sample.model, "--scale", "0,100,100"}, "positive numbers in percent"},
        {{"convert", sample.model, "--scale=-50,100,100"}, "not '-50'"},
        {{"convert", sample.model, "--scale", "100,abc,100"}, "not 'abc'"},
        {{"preview", sample.model, "--all-levels"}, "--all-levels"},
        {{"convert", sample.model, "--game-dir", sample.dir.File("nowhere")}, "nowhere"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // Appended to every case, so that one look at this folder after the loop shows whether any
        // refused command wrote something.
        args.insert(args.end(), {"-o", sample.dir.File("out")});
        const CorvaneRun r = Corvane(args, sample.dir);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    EXPECT_TRUE(FilesIn(sample.dir.File("out")).empty());
}

// A model whose output folder cannot be made fails with that reason, and so
// does one whose mirrored folder is a link planted to send its files
// elsewhere: nothing is written or cleaned up through the link. The others
// still convert.
TEST(ConvertCommand, OutputFolderThatCannotBeMadeOrIsALinkFailsItsModel)
{
    Sample sample;
    const fs::path in = sample.dir.Path() / "in";
    // Three ways to be blocked: "ships" meets a plain file, "bases" a link directly in the output
    // folder, and "deep/er" a link one level down inside a real folder, so checking only the first
    // level would not be enough.
    for (const char* folder : {"ships", "bases", "deep/er"}) {
        fs::create_directories(in / folder);
        fs::copy_file(sample.model, in / folder / "b.cmp");
    }
    fs::copy_file(sample.model, in / "a.cmp");
    const fs::path out = sample.dir.Path() / "out", outside = sample.dir.Path() / "outside";
    // Only "deep" is made as a real folder; "er" inside it must not exist yet, as the link takes
    // its place.
    fs::create_directories(out / "deep");
    fs::create_directories(outside);
    test::WriteFile((out / "ships").string(), Bytes{'x'}); // a file where the folder would go
    fs::create_directory_symlink(outside, out / "bases");
    fs::create_directory_symlink(outside, out / "deep" / "er");
    // What a clean-up would take for a leftover of an ended run of ours.
    const fs::path bait = outside / "~corvane-4194999-0123456789ABCDEF.glb";
    test::WriteFile(bait.string(), Bytes{'v'});

    // The folders fail one by one while the run goes on, so a single run can show all three
    // messages and the model that still converts.
    const CorvaneRun r = Corvane({"convert", in.string(), "-o", out.string(), "--mat", sample.library}, sample.dir);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("cannot create the output folder " + (out / "ships").string() + ": Not a directory"),
              std::string::npos)
        << r.output;
    for (const fs::path& link : {out / "bases", out / "deep" / "er"})
        EXPECT_NE(r.output.find("cannot create the output folder " + link.string() + ": it is a link"),
                  std::string::npos)
            << r.output;
    // Only a.cmp, which lies directly in the input folder and needs no subfolder, gets through.
    EXPECT_NE(r.output.find("converted 1 of 4 models"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(out / "a.glb")) << r.output;
    // The bait alone is left: nothing was written through either link, and the clean-up did not
    // follow them to remove it.
    EXPECT_EQ(FilesIn(outside), std::vector<std::string>{bait.filename().string()});
}

TEST(ConvertCommand, GameFolderResolvesMaterialsWithoutNamingLibraries)
{
    Sample sample;
    fs::create_directories(sample.dir.Path() / "game" / "data");
    // The library lies a folder below the game folder and has a name unlike the model's, so it can
    // only be found by searching the whole folder.
    fs::copy_file(sample.library, sample.dir.Path() / "game" / "data" / "ships.mat");
    const std::string out = sample.dir.File("out");
    const CorvaneRun r = Corvane(
        {"convert", sample.model, "-o", out, "--game-dir", sample.dir.File("game"), "--format", "obj", "--all-levels"},
        sample.dir);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // A material that was not resolved would leave a note with these words, so their absence shows
    // that all were found without --mat.
    EXPECT_EQ(r.output.find("not found"), std::string::npos) << r.output;
    // With --all-levels each level gets its own file, marked lod0 and lod1. Both share one copy of
    // each texture, so there are two textures and not four; for OBJ they are TGA files unless told
    // otherwise.
    EXPECT_EQ(WithoutHash(FilesIn(out)),
              (std::vector<std::string>{"corvane_sample.lod0.mtl", "corvane_sample.lod0.obj", "corvane_sample.lod1.mtl",
                                        "corvane_sample.lod1.obj", "sample_glass.TGA", "sample_hull.TGA"}));
}

// The writer's refusal to replace a file reaches the run as a skip with its
// own message, not as a failure, for every level written.
TEST(ConvertCommand, ExistingOutputsOfEveryLevelAreSkippedNotFailed)
{
    Sample sample;
    const std::string out = sample.dir.File("out");
    const std::vector<std::string> args = {"convert", sample.model, "-o", out, "--mat", sample.library,
                                           "--all-levels"};
    // The first run only sets the stage, and the second one, with the same arguments, is the one
    // under test.
    ASSERT_EQ(Corvane(args, sample.dir).exitCode, 0);
    const CorvaneRun again = Corvane(args, sample.dir);
    EXPECT_EQ(again.exitCode, 0) << again.output;
    const std::string lod0 = (fs::path(out) / "corvane_sample.lod0.glb").string();
    EXPECT_NE(again.output.find("skipped " + sample.model + ": " + lod0 + " exists (use --overwrite to replace it)"),
              std::string::npos)
        << again.output;
    // The total counts models, not files, so the two existing level files make a single skip.
    EXPECT_NE(again.output.find("converted 0 of 1 model, nothing written"), std::string::npos) << again.output;
    EXPECT_NE(again.output.find("1 skipped, 0 failed"), std::string::npos) << again.output;
}

// Interrupted while converting many models: what was written is complete,
// nothing half-written or temporary is left, and the run says so.
TEST(ConvertCommand, InterruptedRunLeavesNoPartialOutput)
{
    Sample sample;
    const fs::path in = sample.dir.Path() / "in";
    fs::create_directories(in);
    // Enough copies to keep two workers busy well after the first model is written, which leaves
    // time for the signal to arrive.
    for (int i = 0; i < 300; ++i)
        fs::copy_file(sample.model, in / ("m" + std::to_string(i) + ".cmp"));
    const fs::path out = sample.dir.Path() / "out";
    const std::string log = sample.dir.File("run.log");
    const pid_t pid = StartCorvane({"convert", in.string(), "-o", out.string(), "--mat", sample.library, "--jobs", "2"}, log);
    // Waits at most 2000 x 5 ms, about 10 seconds. Either of the first two models will do, since
    // two workers may finish them in any order.
    for (int wait = 0; wait < 2000; ++wait) { // until the first model is in place
        // With an error code, a look at an output folder that is not there yet gives false and
        // does not throw.
        std::error_code ec;
        if (fs::exists(out / "m0.glb", ec) || fs::exists(out / "m1.glb", ec))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGINT);
    const CorvaneRun r = FinishCorvane(pid, log);
    // On a fast machine all 300 may be done before the signal arrives; there is nothing to judge
    // then, so the test is skipped and does not fail.
    if (r.output.find("converted 300 of 300") != std::string::npos)
        GTEST_SKIP() << "the run finished before it could be interrupted";
    // 130 is 128 plus 2, the number of SIGINT, the usual exit code of an interrupted command.
    EXPECT_EQ(r.exitCode, 130) << r.output;
    EXPECT_NE(r.output.find("interrupted"), std::string::npos) << r.output;
    size_t models = 0;
    for (const std::string& name : FilesIn(out)) {
        // Neither a temporary file, told by its name, nor a work folder may outlast the run, and
        // the check comes before the extension is looked at so that it covers textures too.
        EXPECT_FALSE(ParseTempEntryName(fs::path(name).filename().string())) << name;
        EXPECT_EQ(name.find(".corvane-work"), std::string::npos) << name;
        if (fs::path(name).extension() != ".glb")
            continue;
        ++models;
        Assimp::Importer importer;
        // Reading the whole file back is what shows that it is complete: a model cut short would
        // not load.
        EXPECT_NE(importer.ReadFile((out / name).string(), 0), nullptr) << name;
    }
    // Strictly between the two ends: something had been written when the signal came, and
    // something was still to do.
    EXPECT_GT(models, 0u);
    EXPECT_LT(models, 300u);
}

// Interrupted while extracting many textures: `import` stops after the
// texture under way, exits with 130, and leaves only whole files: every
// texture in the folder complete, no staging file there, nothing in the
// temporary folder.
TEST(ImportCommand, InterruptedExtractionLeavesOnlyWholeFiles)
{
    TempDir dir;
    const int count = 300;
    std::vector<uint32_t> ids;
    std::vector<test::LibraryMaterial> materials;
    test::UtfWriter library;
    const int textures = library.Folder(0, "texture library");
    // One picture serves all textures, so all extracted files must be equally long, and the checks
    // at the end can spot a short one.
    const Bytes image = test::BuildDdsQuadrants(test::DdsKind::Dxt1, 256);
    for (int i = 0; i < count; ++i) {
        const std::string name = "m" + std::to_string(i), texture = "t" + std::to_string(i) + ".tga";
        // The mesh block names its materials by the CRC of the name, so the ids and the library
        // entries have to be made from the same string to match.
        ids.push_back(generate_crc(name));
        materials.push_back({name, texture});
        library.Data(library.Folder(textures, texture), "MIPS", image);
    }
    test::AddMaterialLibrary(library, materials, {});
    test::UtfWriter model;
    // The block refers to all 300 ids, so the import has 300 materials to resolve and as many
    // textures to extract.
    model.Data(model.Folder(model.Folder(0, "VMeshLibrary"), "many.vms"), "VMeshData", test::TriangleBlock(ids));
    test::WriteFile(dir.File("many.3db"), model.Build());
    test::WriteFile(dir.File("many.mat"), library.Build());
    const fs::path tex = dir.Path() / "tex", tmp = dir.Path() / "tmp";
    fs::create_directories(tex);
    fs::create_directories(tmp);

    const char* oldTmp = getenv("TMPDIR");
    // Copied before the variable is changed, because setenv may invalidate the pointer that getenv
    // returned.
    const std::string savedTmp = oldTmp ? oldTmp : "";
    // The child takes its environment over when it starts, so this has to come before
    // StartCorvane. The old value is put back right after, so that later tests do not use this
    // folder.
    setenv("TMPDIR", tmp.c_str(), 1);
    const std::string log = dir.File("import.log");
    const pid_t pid = StartCorvane(
        {"import", dir.File("many.3db"), "--mat", dir.File("many.mat"), "--extract", tex.string(), "--format", "bmp"},
        log);
    if (oldTmp)
        setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    // Counted while the run works: its work folders come and go meanwhile, so
    // only the folder's own entries are looked at, and none may throw.
    const auto published = [&tex] {
        size_t n = 0;
        std::error_code ec;
        // Every step reports through `ec` and never throws. If an entry vanishes and the walk ends
        // early, the count is merely too low, and the loop below asks again.
        for (fs::directory_iterator it(tex, ec), end; !ec && it != end; it.increment(ec))
            n += it->is_regular_file(ec) ? 1 : 0;
        return n;
    };
    // Waits for three textures but no longer than about 10 seconds, and sends the signal in either
    // case.
    for (int wait = 0; wait < 2000 && published() < 3; ++wait) // a few textures in place
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(pid, SIGINT);
    const CorvaneRun r = FinishCorvane(pid, log);
    // Interrupted after a few of 300 textures: it cannot have finished.
    EXPECT_EQ(r.exitCode, 130) << r.output;

    const std::vector<std::string> written = FilesIn(tex);
    EXPECT_GT(written.size(), 0u);
    EXPECT_LT(written.size(), static_cast<size_t>(count));
    // 0 means that no file was measured yet; the first one sets the size that the others must
    // have.
    std::uintmax_t size = 0;
    for (const std::string& name : written) {
        EXPECT_NE(name[0], '~') << name; // a staging file
        EXPECT_EQ(fs::path(name).extension(), ".BMP") << name;
        const std::uintmax_t bytes = fs::file_size(tex / name);
        if (size == 0)
            size = bytes;
        EXPECT_EQ(bytes, size) << name << ": every texture is the same picture, so a whole file has one size";
    }
    // 256 x 256 pixels of three bytes are 196608 bytes, and the BMP header comes on top, so even
    // the shared size cannot be that of a file cut short.
    EXPECT_GT(size, 256u * 256u * 3u);
    // The child's temporary folder was this one alone, so anything an interrupted step left behind
    // would be found here.
    EXPECT_TRUE(FilesIn(tmp).empty());
}

} // namespace
} // namespace corvane::convert

namespace corvane::convert {
namespace {

// The real game folder as a modder would convert it: every model file
// converts, whatever else the folder holds; a file of hardpoints without
// mesh data gives its hardpoints alone; a compound ship keeps its part
// tree.
TEST(ConvertCommandRealData, EveryModelConverts)
{
    REQUIRE_REAL_DATA();
    const fs::path real = test::RealDataFolder();
    TempDir dir;
    const std::string out = dir.File("out");
    // One run converts the whole folder, and every check below reads its log or its files, so the
    // order of the checks does not matter to the result.
    const CorvaneRun r = Corvane({"convert", real.string(), "-o", out, "--game-dir", real.string()}, dir);
    // Where a model is written: its place in the folder, mirrored under `out`.
    const auto writtenFor = [&](const fs::path& model) {
        // real/ships/a.cmp is expected as out/ships/a.glb. This holds only as long as no two
        // models of a folder share a name without its extension, since such models keep their
        // extension in the output.
        return (fs::path(out) / model.lexically_relative(real)).replace_extension(".glb");
    };

    size_t models = 0;
    for (const fs::path& model : test::RealFiles({".cmp", ".3db"})) {
        ++models;
        const std::string file = model.filename().string();
        const fs::path written = writtenFor(model);
        EXPECT_EQ(r.output.find("FAILED  " + model.string() + ": "), std::string::npos) << file << " should convert\n"
                                                                                        << r.output;
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(written.string(), 0);
        // The scene is used right below, so the test has to stop here when a file cannot be read.
        ASSERT_NE(scene, nullptr) << written << ": " << importer.GetErrorString();
        // A scene without meshes is accepted only if the run announced it for this very model and
        // the hardpoints did arrive as nodes.
        if (scene->mNumMeshes == 0) {
            const std::string note = "note: " + model.string() + ": the file holds no mesh data";
            EXPECT_NE(r.output.find(note), std::string::npos) << file << "\n" << r.output;
            const aiNode* root = scene->mRootNode;
            EXPECT_GT(root->mNumChildren, 0u) << file << ": its hardpoints are nodes";
        }
    }
    // Checked after the loop, so that a failure is first reported with the name of the model it
    // belongs to.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("converted " + std::to_string(models) + " of " + std::to_string(models) + " models"),
              std::string::npos)
        << r.output;

    Assimp::Importer importer;
    const aiScene* ship = importer.ReadFile(writtenFor(test::RealFile("li_elite.cmp")).string(), 0);
    ASSERT_NE(ship, nullptr) << importer.GetErrorString();
    // In the part tree the wing must hang on Root and keep a transformation of its own; offsets
    // worked into the vertices would leave it an identity.
    const aiNode* wing = FindNode(ship->mRootNode, "Li_port_wing_lod1");
    ASSERT_NE(wing, nullptr);
    EXPECT_STREQ(wing->mParent->mName.C_Str(), "Root");
    EXPECT_FALSE(wing->mTransformation.IsIdentity()); // a wing set at an angle
    EXPECT_GT(ship->mNumMeshes, 10u);

    // A station whose level 0 spans two mesh blocks comes out whole.
    {
        Assimp::Importer stationImporter;
        const aiScene* station =
            stationImporter.ReadFile(writtenFor(test::RealFile("miningbase_small_ice.cmp")).string(), 0);
        ASSERT_NE(station, nullptr) << stationImporter.GetErrorString();
        // The triangles are added up over all meshes because the station is spread over several;
        // leaving out one of its two mesh blocks would make the sum fall short.
        unsigned triangles = 0;
        for (unsigned m = 0; m < station->mNumMeshes; ++m)
            triangles += station->mMeshes[m]->mNumFaces;
        EXPECT_EQ(triangles, 770u);
    }
}

} // namespace
} // namespace corvane::convert

namespace corvane::convert {
namespace {

// A file of hardpoints without mesh data, as the game has hundreds: a fixed
// and a revolute hardpoint under the root.
test::Bytes HardpointsOnlyFile()
{
    test::UtfWriter file;
    const int kinds = file.Folder(0, "Hardpoints");
    // Packs the values one after another, which is the layout of every field below: three for a
    // position, nine for an orientation, one for a limit.
    auto floats = [](std::initializer_list<float> values) {
        test::Bytes out;
        for (float v : values)
            test::PutF32(out, v);
        return out;
    };
    const int mount = file.Folder(file.Folder(kinds, "Fixed"), "HpMount");
    // Three different values, so a swapped axis would not go unnoticed by a reader of the file;
    // the orientation below is the identity matrix.
    file.Data(mount, "Position", floats({1, 2, 3}));
    file.Data(mount, "Orientation", floats({1, 0, 0, 0, 1, 0, 0, 0, 1}));
    // Unlike the fixed one, a revolute hardpoint also has an axis to turn about and the limits of
    // its angle.
    const int hinge = file.Folder(file.Folder(kinds, "Revolute"), "HpHinge");
    file.Data(hinge, "Position", floats({0, 0, -4}));
    file.Data(hinge, "Orientation", floats({1, 0, 0, 0, 1, 0, 0, 0, 1}));
    file.Data(hinge, "Axis", floats({0, 1, 0}));
    file.Data(hinge, "Min", floats({-1}));
    file.Data(hinge, "Max", floats({1}));
    return file.Build();
}

TEST(ConvertCommand, FileOfHardpointsOnlyGivesEmptyNodesOrASkipWhereTheFormatHoldsNone)
{
    TempDir dir;
    const std::string model = dir.File("mount.3db");
    test::WriteFile(model, HardpointsOnlyFile());

    const ModelConversion converted = ConvertModel(
        model, ModelSettings{}, [&](int, const std::string&) { return dir.Path().string(); }, nullptr);
    // A file without a mesh block still gives one level, so that its hardpoints have a scene to
    // stand in.
    ASSERT_EQ(converted.levels.size(), 1u);
    const scene::Scene& scene = converted.levels[0].scene;
    EXPECT_TRUE(scene.meshes.empty());
    std::vector<std::string> names;
    for (const scene::SceneNode& node : scene.nodes)
        names.push_back(node.name);
    // The nodes are the two hardpoints alone, in the order they have in the file, with no extra
    // node for a part.
    EXPECT_EQ(names, (std::vector<std::string>{"HpMount", "HpHinge"}));

    // `written` tells whether the format can hold a scene of empty nodes, and `says` is the text
    // the run must show in either case.
    struct Case {
        const char* format;
        bool written;
        const char* says;
    };
    for (const Case& c :
         {Case{"glb", true, "the file holds no mesh data"}, Case{"dae", true, "the file holds no mesh data"},
          Case{"obj", false, "OBJ cannot hold its hardpoints"}}) {
        SCOPED_TRACE(c.format);
        // A folder for each format, so that an output of one case cannot be mistaken for that of
        // the next.
        const std::string out = dir.File(std::string("out_") + c.format);
        const CorvaneRun r = Corvane({"convert", model, "-o", out, "--format", c.format}, dir);
        // 0 for OBJ as well: a format that cannot hold the content makes the model a skip, not a
        // failure.
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        const fs::path written = fs::path(out) / (std::string("mount.") + c.format);
        EXPECT_EQ(fs::exists(written), c.written);
        if (c.written) {
            Assimp::Importer importer;
            const aiScene* back = importer.ReadFile(written.string(), 0);
            ASSERT_NE(back, nullptr) << importer.GetErrorString();
            EXPECT_NE(FindNode(back->mRootNode, "HpHinge"), nullptr);
        } else {
            EXPECT_NE(r.output.find("nothing written"), std::string::npos) << r.output;
        }
    }

    // Without its hardpoints nothing is left to convert.
    const CorvaneRun none = Corvane({"convert", model, "-o", dir.File("none"), "--no-hardpoints"}, dir);
    EXPECT_EQ(none.exitCode, 1) << none.output;
    EXPECT_NE(none.output.find("contains no VMeshData nodes"), std::string::npos) << none.output;
}

// A file whose mesh is in the older structure (a root folder "openFLAME 3D
// N-mesh" with "Edges" and "Face groups", no mesh block), with or without
// hardpoints beside it: the rest converts, the mesh is named as left out.
TEST(ConvertCommand, OlderMeshStructureIsLeftOutAndTheRestConverts)
{
    TempDir dir;
    // Builds both files of the test, which differ only in the hardpoint, so a difference in the
    // results can come from nothing else.
    auto olderMesh = [](bool hardpoints) {
        test::UtfWriter file;
        file.Text(0, "Exporter Version", "Aug 30 2001 21:08:30");
        const int mesh = file.Folder(0, "openFLAME 3D N-mesh");
        // Filler bytes: the test relies on the folder names alone and not on what the older
        // structure holds.
        file.Data(mesh, "Edges", test::Bytes(24, 1));
        file.Data(file.Folder(file.Folder(mesh, "Face groups"), "Group 0"), "Faces", test::Bytes(12, 2));
        if (hardpoints) {
            const int mount = file.Folder(file.Folder(file.Folder(0, "Hardpoints"), "Fixed"), "HpMount");
            test::Bytes position, orientation;
            for (float v : {1.0f, 2.0f, 3.0f})
                test::PutF32(position, v);
            for (float v : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
                test::PutF32(orientation, v);
            file.Data(mount, "Position", position);
            file.Data(mount, "Orientation", orientation);
        }
        return file.Build();
    };
    test::WriteFile(dir.File("old.3db"), olderMesh(false));
    test::WriteFile(dir.File("old_mount.3db"), olderMesh(true));
    const std::string out = dir.File("out");
    // The output folder lies inside the input folder, yet the total must stay at the two models
    // written above.
    const CorvaneRun r = Corvane({"convert", dir.Path().string(), "-o", out}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("converted 2 of 2 models"), std::string::npos) << r.output;
    for (const char* name : {"old", "old_mount"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(r.output.find("note: " + dir.File(std::string(name) + ".3db") +
                                ": its mesh is in the older structure 'openFLAME 3D N-mesh'"),
                  std::string::npos)
            << r.output;
        Assimp::Importer importer;
        const aiScene* back = importer.ReadFile((fs::path(out) / (std::string(name) + ".glb")).string(), 0);
        ASSERT_NE(back, nullptr) << importer.GetErrorString();
        // Both files are written although they have no mesh, even "old", which has no hardpoint to
        // show either.
        EXPECT_EQ(back->mNumMeshes, 0u);
        // Two truth values are compared, so the check works both ways: the node must be there for
        // "old_mount" and must be missing for "old".
        EXPECT_EQ(FindNode(back->mRootNode, "HpMount") != nullptr, std::string(name) == "old_mount");
    }
}

} // namespace
} // namespace corvane::convert

namespace corvane::convert {
namespace {

// Opened as binary so that no byte is changed on the way. A file that cannot be opened gives an
// empty string and no error.
std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Same input, same bytes: every kind of file the tool writes (models,
// their buffers and material files, textures in each image kind, textures
// the importer extracts), written by two runs of their own, is identical.
TEST(ConvertCommand, EveryKindOfFileIsTheSameOnEveryRun)
{
    Sample sample;
    // The output folders are short names that get their full path further down, one for each
    // round. Each command has its own folder, so no run finds the files of another and skips its
    // work.
    const std::vector<std::vector<std::string>> runs = {
        {"convert", sample.model, "--mat", sample.library, "--format", "glb", "-o", "glb"},
        {"convert", sample.model, "--mat", sample.library, "--format", "gltf", "-o", "gltf_png"},
        {"convert", sample.model, "--mat", sample.library, "--format", "gltf", "--textures", "jpg", "-o", "gltf_jpg"},
        {"convert", sample.model, "--mat", sample.library, "--format", "obj", "-o", "obj_tga"},
        {"convert", sample.model, "--mat", sample.library, "--format", "dae", "--textures", "bmp", "-o", "dae_bmp"},
        {"import", sample.model, "--lod-index", "0", "--mat", sample.library, "--extract", "import_tga"},
        {"import", sample.model, "--lod-index", "0", "--mat", sample.library, "--extract", "import_bmp", "--format",
         "bmp"},
        {"import", sample.model, "--lod-index", "0", "--mat", sample.library, "--extract", "import_jpg", "--format",
         "jpg"},
    };
    // One map for each round, from the path below the round's folder to the bytes of the file.
    std::map<std::string, std::string> written[2];
    for (int round = 0; round < 2; ++round) {
        const fs::path root = sample.dir.Path() / ("round" + std::to_string(round));
        // Copied on purpose: the loop below rewrites the output path, and the second round needs
        // the short name again.
        for (std::vector<std::string> args : runs) {
            // Starts at 1 because it looks at the argument before. The value after -o or --extract
            // is replaced, so "glb" becomes round0/glb below the sample's folder.
            for (size_t k = 1; k < args.size(); ++k)
                if (args[k - 1] == "-o" || args[k - 1] == "--extract")
                    args[k] = (root / args[k]).string();
            const CorvaneRun r = Corvane(args, sample.dir);
            // args[5] is the format for most conversions; every command has more than five
            // arguments, so the index is valid.
            ASSERT_EQ(r.exitCode, 0) << args[0] << " " << args[5] << "\n" << r.output;
        }
        for (const std::string& name : FilesIn(root))
            written[round][name] = Contents(root / name);
    }
    std::set<std::string> kinds;
    for (const auto& [name, bytes] : written[0]) {
        kinds.insert(fs::path(name).extension().string());
        // Has to come before the comparison and stop the test, since the subscript on the next
        // line would add an empty entry for a missing name and so upset the count below.
        ASSERT_TRUE(written[1].count(name)) << name << " only in the first run";
        // Compared inside EXPECT_TRUE so that a failure prints the name alone and not two whole
        // binary files.
        EXPECT_TRUE(bytes == written[1][name]) << name << " differs between runs";
    }
    // Every name of the first round was found in the second, so equal counts mean that the second
    // has no file of its own either.
    EXPECT_EQ(written[0].size(), written[1].size());
    // Guards the test itself: if a command stopped writing one of these kinds, the comparison
    // above would still pass without having covered it.
    for (const char* kind : {".glb", ".gltf", ".bin", ".obj", ".mtl", ".dae", ".PNG", ".JPG", ".TGA", ".BMP"})
        EXPECT_TRUE(kinds.count(kind)) << kind << " not written";
}

} // namespace
} // namespace corvane::convert
