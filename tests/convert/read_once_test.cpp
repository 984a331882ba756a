// Each input is read once per model: the model file and every material
// library, however many levels and steps use them. Reads are counted
// through the whole-file reader's observer.
#include "convert/model_conversion.h"
#include "support/sample_model.h"
#include "support/temp_dir.h"
#include "util/file_io.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace corvane::convert {
namespace {

std::mutex g_lock;
std::map<std::string, int> g_reads;

void CountRead(const std::string& path)
{
    std::lock_guard guard(g_lock);
    ++g_reads[path];
}

TEST(ReadOnce, EveryLevelOfTheSampleReadsTheModelAndTheLibraryOnce)
{
    testing::TempDir dir;
    testing::WriteSample(dir.Path().string());
    const std::string model = dir.File(testing::kSampleModelName);
    const std::string library = dir.File(testing::kSampleLibraryName);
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
        g_reads.clear();
        SetWholeFileReadObserver(CountRead);
        const ModelConversion converted =
            ConvertModel(model, settings, [&](int, const std::string&) { return out; }, &store);
        SetWholeFileReadObserver(nullptr);
        ASSERT_FALSE(converted.levels.empty());
        if (c.level.kind == LevelChoice::Kind::AllGame) {
            EXPECT_EQ(converted.levels.size(), 2u);
        }
        EXPECT_GT(converted.levels.back().materialsFound, 0u);
        EXPECT_EQ(g_reads[model], 1);
        EXPECT_EQ(g_reads[library], 1);
        for (const auto& [path, count] : g_reads)
            EXPECT_TRUE(path == model || path == library || path.rfind(out, 0) == 0) << path << " read " << count;
    }
}

} // namespace
} // namespace corvane::convert
