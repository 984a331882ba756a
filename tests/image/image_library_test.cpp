// The image library behind the header check: what the check admits, DevIL
// loads and saves in every output type; what it refuses never reaches DevIL.
#include "image/convert.h"
#include "image/image_check.h"
#include "image/native_services.h"
#include "support/crafted_images.h"
#include "support/real_data.h"
#include "support/temp_dir.h"
#include "utf/utf_file.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Image services that must not be reached.
class NoImages final : public ImageServices {
public:
    // Records a failure and returns false instead of ending the test, so the remaining images are
    // still tried. FAIL() would not compile here, because it returns without a value.
    bool LoadAndSave(const std::string& source, const std::string&) override
    {
        ADD_FAILURE() << source << " reached the image library";
        return false;
    }
    // With no result to hand back, the recorded failure is the only sign that the writer was
    // called.
    void WriteJpegFromBmp(const std::string& bmp, const std::string&) override
    {
        ADD_FAILURE() << bmp << " reached the JPEG writer";
    }
};

TEST(ImageLibrary, AdmittedKindsLoadAndSaveInEveryType)
{
    test::TempDir dir;
    NativeFileServices files(dir.Path().string());
    NativeImageServices images;
    for (const test::NamedImage& image : test::AdmittedImageKinds()) {
        const std::string source = dir.File("source" + image.extension);
        test::WriteFile(source, image.file);
        for (const char* type : {".TGA", ".BMP", ".PNG", ".JPG"}) {
            const std::string target = dir.File(std::string("target") + type);
            std::string whyNot;
            EXPECT_TRUE(ConvertTexture(source, target, files, images, &whyNot))
                << image.name << " to " << type << ": " << whyNot;
            // file_size throws when the target is missing, so a conversion that reports success
            // without writing a file fails the test too.
            EXPECT_GT(fs::file_size(target), 0u) << image.name << " to " << type;
            // Target names repeat from image to image. Without the removal, a target.TGA left by
            // one image could satisfy the size check of the next.
            fs::remove(target);
        }
    }
}

TEST(ImageLibrary, RefusedKindsNeverReachIt)
{
    test::TempDir dir;
    NativeFileServices files(dir.Path().string());
    NoImages images;
    for (const test::NamedImage& image : test::RefusedImageKinds()) {
        const std::string source = dir.File("source" + image.extension);
        test::WriteFile(source, image.file);
        std::string whyNot;
        EXPECT_FALSE(ConvertTexture(source, dir.File("target.TGA"), files, images, &whyNot)) << image.name;
        // The reason must be word for word what ImageProblem gives for the same extension and
        // bytes, which ties the refusal to the header check.
        EXPECT_EQ(whyNot, ImageProblem(image.extension, image.file)) << image.name;
        // Without the whyNot argument the same refusal comes out as an exception, so both ways of
        // reporting are covered.
        EXPECT_THROW(ConvertTexture(source, dir.File("target.JPG"), files, images), Exception) << image.name;
        EXPECT_FALSE(fs::exists(dir.File("target.TGA"))) << image.name;
    }
}

// Every texture of the real files converts, to Targa as the importer does.
TEST(ImageLibraryRealData, EveryTextureConverts)
{
    REQUIRE_REAL_DATA();
    test::TempDir dir;
    NativeFileServices files(dir.Path().string());
    NativeImageServices images;
    int converted = 0;
    for (const fs::path& path : test::RealFiles({".mat", ".txm", ".cmp", ".3db"})) {
        TUTFFile tree;
        ASSERT_TRUE(tree.LoadFromFile(path.string())) << path << ": " << tree.LastProblem();
        for (int32_t i = 0; i < tree.NodeCount(); ++i) {
            const TUTFTreeNode node = tree.NodeAt(i);
            if (node.Name() != "MIPS" && node.Name() != "MIP0")
                continue;
            const std::string source = dir.File(node.Name() == "MIPS" ? "source.DDS" : "source.TGA");
            ASSERT_TRUE(node.SaveDataToFile(source));
            std::string whyNot;
            EXPECT_TRUE(ConvertTexture(source, dir.File("target.BMP"), files, images, &whyNot))
                << path << " node " << i << ": " << whyNot;
            // Counts attempts, not successes, since the EXPECT_TRUE above does not stop the loop.
            ++converted;
        }
    }
    // Keeps a run that met no MIPS or MIP0 node from passing without having converted anything.
    EXPECT_GT(converted, 0) << "no texture in the real files at " << test::RealDataFolder();
}

} // namespace
} // namespace corvane
