// Each input is read once per model: the model file and every material
// library, however many levels and steps use them; and in a batch each
// library once for all the models and workers of the run. Reads are
// counted through the whole-file reader's observer (test::ReadCount).
#include "convert/model_conversion.h"
#include "support/import_fixtures.h"
#include "support/read_count.h"
#include "support/sample_model.h"
#include "support/temp_dir.h"
#include "util/crc.h"
#include "util/parallel.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace corvane::convert {
namespace {

TEST(ReadOnce, EveryLevelOfTheSampleReadsTheModelAndTheLibraryOnce)
{
    test::TempDir dir;
    test::WriteSample(dir.Path().string());
    const std::string model = dir.File(test::kSampleModelName);
    const std::string library = dir.File(test::kSampleLibraryName);
    const std::string out = (dir.Path() / "out").string();

    struct Case {
        const char* what;
        LevelChoice level;
        textures::TextureChoice textures;
        bool embed;
    };
    const Case cases[] = {
        {"all levels, texture files", {LevelChoice::Kind::AllGame, "", 0}, textures::TextureChoice::Png, false},
        {"all levels, embedded", {LevelChoice::Kind::AllGame, "", 0}, textures::TextureChoice::Png, true},
        {"one block", {LevelChoice::Kind::BlockIndex, "", 1}, textures::TextureChoice::Tga, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelSettings settings;
        settings.level = c.level;
        settings.libraries = {library, library}; // named twice, read once
        settings.textures = c.textures;
        settings.embedTextures = c.embed;
        textures::TextureStore store(c.textures);
        const test::ReadCount reads;
        const ModelConversion converted =
            ConvertModel(model, settings, [&](int, const std::string&) { return out; }, &store);
        ASSERT_FALSE(converted.levels.empty());
        if (c.level.kind == LevelChoice::Kind::AllGame) {
            EXPECT_EQ(converted.levels.size(), 2u);
        }
        EXPECT_GT(converted.levels.back().materialsFound, 0u);
        EXPECT_EQ(reads[model], 1);
        EXPECT_EQ(reads[library], 1);
        for (const auto& [path, count] : reads.All())
            EXPECT_TRUE(path == model || path == library || path.rfind(out, 0) == 0) << path << " read " << count;
    }
}

// A small game folder: the sample's material library and a shared mesh
// file, and models that hold no mesh themselves: each one's level draws a
// triangle of the library's hull material from the shared file.
struct SmallGame {
    static constexpr const char* kSharedBlock = "shared.generic.vms";
    test::TempDir dir;
    std::string gameDir, library, meshes;
    std::vector<std::string> models;

    explicit SmallGame(size_t modelCount)
    {
        gameDir = (dir.Path() / "game").string();
        std::filesystem::create_directories(gameDir);
        library = gameDir + "/" + test::kSampleLibraryName;
        test::WriteFile(library, test::BuildSampleLibrary());
        test::UtfWriter shared;
        shared.Data(shared.Folder(shared.Folder(0, "VMeshLibrary"), kSharedBlock), "VMeshData",
                    test::TriangleBlock({generate_crc(test::kSampleHullMaterial)}));
        meshes = gameDir + "/" + kSharedBlock;
        test::WriteFile(meshes, shared.Build());

        test::MeshRef ref;
        ref.blockId = generate_crc(kSharedBlock);
        ref.vertexCount = 3;
        ref.indexCount = 3;
        ref.meshCount = 1;
        test::UtfWriter model;
        const int level = model.Folder(model.Folder(0, "MultiLevel"), "Level0");
        model.Data(model.Folder(level, "VMeshPart"), "VMeshRef", test::BuildMeshRef(ref));
        for (size_t i = 0; i < modelCount; ++i) {
            models.push_back(dir.File("model" + std::to_string(i) + ".3db"));
            test::WriteFile(models.back(), model.Build());
        }
    }
};

TEST(ReadOnce, ABatchReadsEachLibraryOnceForAllItsModelsAndWorkers)
{
    struct Case {
        const char* what;
        bool named; // --mat names the library; otherwise the game folder's index finds it
        uint64_t cacheBytes;
        unsigned jobs;
        int libraryReads; // over the whole run, the indexes' included
        int meshReads;
    };
    constexpr size_t kModels = 6;
    const Case cases[] = {
        {"found through the game folder", false, kDefaultLibraryCacheBytes, 2, 1, 1},
        {"named with --mat", true, kDefaultLibraryCacheBytes, 2, 1, 1},
        // Nothing fits: the memory stays bounded, and every model reads again.
        {"a cache too small to keep any", false, 1, 1, 1 + kModels, 1 + kModels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallGame game(kModels);
        const test::ReadCount reads;
        LibraryCache shared(c.cacheBytes);
        const MaterialIndex index = MaterialIndex::Build(game.gameDir, c.jobs, {}, &shared);
        const model::MeshBlockIndex blocks = model::MeshBlockIndex::Build(
            game.gameDir, c.jobs, {},
            [&](const std::string& path, const model::LibraryFile& file) { shared.Offer(path, file); });
        ModelSettings settings;
        if (c.named)
            settings.libraries = {game.library};
        else
            settings.index = &index;
        settings.blocks = &blocks;
        settings.sharedFiles = &shared;
        settings.embedTextures = true;
        textures::TextureStore store(textures::TextureChoice::Png);
        std::vector<ModelConversion> converted(kModels);
        ParallelFor(kModels, c.jobs, [&](size_t i) {
            converted[i] = ConvertModel(
                game.models[i], settings, [&](int, const std::string&) { return game.dir.Path().string(); },
                &store);
        });

        for (const ModelConversion& model : converted) {
            ASSERT_EQ(model.levels.size(), 1u);
            EXPECT_EQ(model.levels[0].materialsFound, 1u);
            ASSERT_EQ(model.levels[0].scene.materials.size(), 1u);
            EXPECT_NE(model.levels[0].scene.materials[0].image, nullptr); // the texture, from the library
        }
        EXPECT_EQ(reads[game.library], c.libraryReads);
        EXPECT_EQ(reads[game.meshes], c.meshReads); // the mesh block index's read included
        for (const std::string& model : game.models)
            EXPECT_EQ(reads[model], 1) << model;
        EXPECT_LE(shared.BytesHeld(), c.cacheBytes);
    }
}

} // namespace
} // namespace corvane::convert
