// The importer and the converter read a model the same way: for every level
// of every real game file and of the generated sample, the plug-in's import
// and the converter's run of the same mesh block give the same parts, the
// same groups with the same host meshes, and the same materials with the
// same texture names; the converter's scene draws those host meshes merged
// into one mesh per part and material.
#include "convert/material_index.h"
#include "convert/model_conversion.h"
#include "host/memory_model.h"
#include "import/host_import.h"
#include "import/material_scan.h"
#include "import/open_model.h"
#include "import/resolve_level.h"
#include "model/parts.h"
#include "support/host_model.h"
#include "support/sample_model.h"
#include "support/real_data.h"
#include "support/temp_dir.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace corvane::convert {
namespace {

namespace fs = std::filesystem;

struct Imported {
    host::MemoryModel model;
    ImportReport report;
    std::string error; // why the import stopped, when it did
};

// The plug-in's way: open, pick the level, resolve it, scan every library
// of the folder in the index's order, press OK.
std::unique_ptr<Imported> Import(const std::string& path, int level, const std::vector<std::string>& libraries)
{
    auto out = std::make_unique<Imported>();
    ImportSession session;
    if (session.Open(path).kind != ModelOpenOutcome::Kind::Opened) {
        out->error = "not opened";
        return out;
    }
    try {
        session.SelectLevel(level);
        for (const std::string& library : libraries)
            session.Scan(library);
        host::MemoryModelLibrary library;
        out->report = BuildHostModel(session, ImportOptions{}, library, out->model.Handle());
    } catch (const Exception& e) {
        out->error = e.Message();
    }
    return out;
}

size_t Triangles(const host::MemoryModel& model)
{
    size_t n = 0;
    for (const host::MemoryMesh& m : model.meshes)
        n += m.triangles.size();
    return n;
}

void ExpectAgreement(const std::string& path, const std::string& folder)
{
    SCOPED_TRACE(path);
    const MaterialIndex index = MaterialIndex::Build(folder, 1);
    ImportSession probe;
    ASSERT_EQ(probe.Open(path).kind, ModelOpenOutcome::Kind::Opened);
    const model::Compound compound = model::ReadCompound(probe.File());

    for (int level = 0; level < static_cast<int>(probe.Levels().size()); ++level) {
        SCOPED_TRACE("level " + probe.Levels()[level].text);
        const std::unique_ptr<Imported> imported = Import(path, level, index.Libraries());

        ModelSettings settings;
        settings.level = {LevelChoice::Kind::BlockIndex, {}, level};
        settings.index = &index;
        settings.textures = textures::TextureChoice::None;
        ModelConversion converted;
        try {
            converted = ConvertModel(
                path, settings, [](int, const std::string&) { return std::string(); }, nullptr);
        } catch (const std::exception& e) {
            // The converter refuses a level only when the import has nothing to show for it.
            EXPECT_TRUE(!imported->error.empty() || Triangles(imported->model) == 0) << e.what();
            continue;
        }
        ASSERT_TRUE(imported->error.empty()) << imported->error;
        ASSERT_EQ(converted.levels.size(), 1u);
        const ConvertedLevel& c = converted.levels[0];
        ASSERT_EQ(c.imported.size(), 1u);
        const host::MemoryModel& mine = imported->model;
        const std::unique_ptr<host::MemoryModel> written = test::WrittenToHost(c.imported[0]);
        const host::MemoryModel& theirs = *written;

        // Materials and texture names.
        ASSERT_EQ(theirs.materials.size(), mine.materials.size());
        for (size_t m = 0; m < mine.materials.size(); ++m) {
            EXPECT_EQ(theirs.materials[m].name, mine.materials[m].name);
            EXPECT_EQ(theirs.materials[m].diffuseTexture, mine.materials[m].diffuseTexture) << mine.materials[m].name;
        }

        // Groups and the host meshes each made.
        EXPECT_EQ(c.groups, imported->report.Groups.size());
        ASSERT_EQ(theirs.meshes.size(), mine.meshes.size());
        for (size_t m = 0; m < mine.meshes.size(); ++m) {
            EXPECT_EQ(theirs.meshes[m].vertices.size(), mine.meshes[m].vertices.size()) << "host mesh " << m;
            EXPECT_EQ(theirs.meshes[m].triangles.size(), mine.meshes[m].triangles.size()) << "host mesh " << m;
            EXPECT_EQ(theirs.meshes[m].materialIndex, mine.meshes[m].materialIndex) << "host mesh " << m;
        }

        // The scene draws those host meshes merged per node and material:
        // every triangle once, and no node with two meshes of one material.
        const bool repaired = std::any_of(converted.notes.begin(), converted.notes.end(), [](const std::string& n) {
            return n.find("dropped") != std::string::npos || n.find("non-finite") != std::string::npos;
        });
        if (!repaired) {
            EXPECT_EQ(c.scene.TriangleCount(), Triangles(mine));
        }
        for (const scene::SceneNode& node : c.scene.nodes) {
            std::set<int> materials;
            for (int m : node.meshes)
                EXPECT_TRUE(materials.insert(c.scene.meshes[m].material).second) << "node " << node.name;
        }

        // Parts and groups: a scene node for every part and every group.
        for (const model::Part& part : compound.parts) {
            const auto node = std::find_if(c.scene.nodes.begin(), c.scene.nodes.end(),
                                           [&](const scene::SceneNode& n) { return n.name == part.objectName; });
            EXPECT_NE(node, c.scene.nodes.end()) << "part " << part.objectName;
        }
        for (const GroupMeshes& group : imported->report.Groups) {
            const auto node = std::find_if(c.scene.nodes.begin(), c.scene.nodes.end(),
                                           [&](const scene::SceneNode& n) { return n.name == group.name; });
            EXPECT_NE(node, c.scene.nodes.end()) << "group " << group.name;
        }
    }
}

TEST(ImporterAndConverter, AgreeOnTheSample)
{
    test::TempDir dir;
    test::WriteSample(dir.Path().string());
    ExpectAgreement(dir.File(test::kSampleModelName), dir.Path().string());
}

TEST(ImporterAndConverterRealData, AgreeOnEveryFile)
{
    REQUIRE_REAL_DATA();
    const fs::path real = test::RealDataFolder();
    size_t models = 0;
    for (const fs::path& path : test::RealFiles({".cmp", ".3db"})) {
        ImportSession probe;
        if (probe.Open(path.string()).kind != ModelOpenOutcome::Kind::Opened)
            continue; // a file without mesh data: neither side has anything to compare
        ExpectAgreement(path.string(), real.string());
        ++models;
    }
    EXPECT_GT(models, 0u) << "no model with mesh data at " << real;
}

} // namespace
} // namespace corvane::convert
