// Whatever names a model holds, every file written is valid for its readers
// and names only files that are there.
#include "export/scene_writer.h"
#include "support/corvane_process.h"
#include "support/readback.h"
#include "support/real_data.h"
#include "support/temp_dir.h"
#include "support/valid_output.h"
#include "util/utf8_names.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace corvane::exporter {
namespace {
namespace fs = std::filesystem;

// A triangle on one node per name, each in a material of that name with
// the texture `texture` (a file made beside the output).
scene::Scene NamedScene(const std::vector<std::string>& names, const std::string& texture)
{
    scene::Scene scene;
    scene.name = names.front();
    for (size_t i = 0; i < names.size(); ++i) {
        scene::SceneMaterial material;
        material.name = names[i];
        material.texture = texture;
        scene.materials.push_back(material);
        scene::SceneMesh mesh{names[i], static_cast<int>(i), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {}, {{0, 1, 2}},
                              {}, {}};
        mesh.normals.assign(3, {0, 0, 1});
        mesh.uvs.assign(3, {0.5f, 0.5f});
        scene.meshes.push_back(mesh);
        scene.nodes.push_back({names[i], i ? 0 : -1, {}, {static_cast<int>(i)}, {}});
        scene.nodes.back().extras["owner"] = names[i];
    }
    return scene;
}

// Names as files hold them: byte sequences that look like UTF-8 and are
// not (a surrogate, overlong forms, past U+10FFFF), characters XML cannot
// hold (U+FFFE, U+FFFF), and valid characters whose bytes assimp once made
// into a NUL in an id.
const std::vector<std::string> kHostileNames = {
    "plain",           "surrogate\xED\xA0\x80", "overlong\xC0\xAF", "overlong\xE0\x80\xAF", "past\xF4\x90\x80\x80",
    "lead\xF5\x80\x80", "nonchar\xEF\xBF\xBE",   "nonchar\xEF\xBF\xBF", "u\xC3\xB9",         "sup\xC2\xB9",
    "latin\xE9",
};

const std::string kOnePixelPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00"
    "\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x00\x05\x00\x01\xff\x89"
    "\x99\x3d\x1d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    70);

TEST(ValidOutput, HostileNamesGiveValidFilesInEveryFormat)
{
    // A texture name as the game's files hold them; on disk as the texture
    // store names it.
    const std::string texture = "panel (rotatable)#2 100%\xC3\xA9.PNG";
    const scene::Scene scene = NamedScene(kHostileNames, texture);
    for (const ExportFormat format : {ExportFormat::Gltf, ExportFormat::Glb, ExportFormat::Dae, ExportFormat::Obj}) {
        SCOPED_TRACE(std::string(FormatExtension(format)));
        test::TempDir dir;
        std::ofstream(dir.Path() / texture, std::ios::binary) << kOnePixelPng;
        // A model file name that is not UTF-8: its buffer must still be
        // one the model names.
        const fs::path path = dir.Path() / ("\xE9t\xE9" + std::string(FormatExtension(format)));
        try {
            WriteScene(scene, format, path.string(), false);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        if (format == ExportFormat::Dae) {
            EXPECT_EQ(test::ColladaProblems(path), "");
            // Names keep their characters, whatever the ids became.
            Assimp::Importer importer;
            importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_USE_COLLADA_NAMES, true);
            const aiScene* back = importer.ReadFile(path.string(), 0);
            ASSERT_NE(back, nullptr) << importer.GetErrorString();
            std::set<std::string> materials;
            for (unsigned i = 0; i < back->mNumMaterials; ++i) {
                aiString name;
                back->mMaterials[i]->Get(AI_MATKEY_NAME, name);
                materials.insert(name.C_Str());
            }
            for (const std::string name : {"u\xC3\xB9", "sup\xC2\xB9", "latin\xC3\xA9", "plain"})
                EXPECT_EQ(materials.count(name), 1u) << name;
            EXPECT_NE(readback::FindNode(back->mRootNode, "u\xC3\xB9"), nullptr);
        } else if (format != ExportFormat::Obj) {
            // The validator takes UTF-8 file names only; what the file
            // names is left where it is.
            const fs::path copy = dir.Path() / ("copy" + std::string(FormatExtension(format)));
            fs::copy_file(path, copy);
            EXPECT_EQ(test::GltfProblems(copy), "");
        }
    }
}

TEST(ValidOutput, Utf8CheckFollowsUnicode)
{
    const struct {
        std::string text;
        bool utf8;
    } cases[] = {
        {"", true},
        {"ascii", true},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true}, // é € 😀
        {"\xEF\xBF\xBE", true},                         // U+FFFE: a character, though not one for XML
        {"\xF4\x8F\xBF\xBF", true},                     // U+10FFFF
        {"\xED\x9F\xBF", true},                         // U+D7FF
        {"\xED\xA0\x80", false},                        // U+D800, a surrogate
        {"\xED\xBF\xBF", false},
        {"\xC0\xAF", false}, // overlong '/'
        {"\xC1\xBF", false},
        {"\xE0\x80\xAF", false},
        {"\xE0\x9F\xBF", false},
        {"\xF0\x80\x80\xAF", false},
        {"\xF0\x8F\xBF\xBF", false},
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
        {"\xC3", false}, // cut short
        {"\xE2\x82", false},
        {"a\x80", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsUtf8(c.text), c.utf8) << c.text;
        EXPECT_TRUE(IsUtf8(Utf8Name(c.text))) << c.text;
    }
}

TEST(ValidOutput, Utf8PrefixNeverEndsInsideACharacter)
{
    const std::string text = "ab\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const size_t ends[] = {0, 1, 2, 2, 4, 4, 4, 7, 7, 7, 7, 11, 11};
    for (size_t max = 0; max < std::size(ends); ++max)
        EXPECT_EQ(Utf8Prefix(text, max).size(), ends[max]) << max;
}

// The game's own files as Collada, textures beside them: every file well
// formed, every image it names there (names with blanks and brackets were
// once escaped twice).
TEST(ValidOutputRealData, EveryColladaFileIsWellFormedAndFindsItsTextures)
{
    REQUIRE_REAL_DATA();
    test::TempDir dir;
    const std::string folder = test::RealDataFolder().string();
    const test::CorvaneRun run = test::RunCorvane(
        {"convert", folder, "-o", dir.File("out"), "--format", "dae", "--game-dir", folder, "--jobs", "2"},
        dir.Path().string());
    size_t checked = 0;
    for (const std::string& file : readback::FilesIn(dir.Path() / "out"))
        if (fs::path(file).extension() == ".dae") {
            EXPECT_EQ(test::ColladaProblems(dir.Path() / "out" / file), "") << file;
            ++checked;
        }
    EXPECT_GT(checked, 10u) << run.output;
}

} // namespace
} // namespace corvane::exporter
