// The image library behind the header check: what the check admits, DevIL
// loads and saves in every output type; what it refuses never reaches DevIL.
#include "image/convert.h"
#include "image/image_check.h"
#include "image/native_services.h"
#include "support/crafted_images.h"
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
    bool LoadAndSave(const std::string& source, const std::string&) override
    {
        // ADD_FAILURE is not fatal and does not return, so the caller still gets its false and the
        // loop over the refused images goes on.
        ADD_FAILURE() << source << " reached the image library";
        return false;
    }
    void WriteJpegFromBmp(const std::string& bmp, const std::string&) override
    {
        ADD_FAILURE() << bmp << " reached the JPEG writer";
    }
};

// Each image is written once under its own extension and then converted four times, with the
// target's extension naming the output type.
TEST(ImageLibrary, AdmittedKindsLoadAndSaveInEveryType)
{
    testing::TempDir dir;
    NativeFileServices files(dir.Path().string());
    NativeImageServices images;
    for (const testing::NamedImage& image : testing::AdmittedImageKinds()) {
        const std::string source = dir.File("source" + image.extension);
        testing::WriteFile(source, image.file);
        for (const char* type : {".TGA", ".BMP", ".PNG", ".JPG"}) {
            const std::string target = dir.File(std::string("target") + type);
            std::string whyNot;
            EXPECT_TRUE(ConvertTexture(source, target, files, images, &whyNot))
                << image.name << " to " << type << ": " << whyNot;
            EXPECT_GT(fs::file_size(target), 0u) << image.name << " to " << type;
            // The next image writes to the same four target names, so a file left here could hide
            // a conversion that wrote nothing.
            fs::remove(target);
        }
    }
}

TEST(ImageLibrary, RefusedKindsNeverReachIt)
{
    testing::TempDir dir;
    NativeFileServices files(dir.Path().string());
    NoImages images;
    for (const testing::NamedImage& image : testing::RefusedImageKinds()) {
        const std::string source = dir.File("source" + image.extension);
        testing::WriteFile(source, image.file);
        std::string whyNot;
        EXPECT_FALSE(ConvertTexture(source, dir.File("target.TGA"), files, images, &whyNot)) << image.name;
        // Comparing with ImageProblem keeps the wording of the reasons out of this test; a
        // reworded reason needs no change here.
        EXPECT_EQ(whyNot, ImageProblem(image.extension, image.file)) << image.name;
        // The call has no whyNot to fill, and the refusal must then be thrown.
        EXPECT_THROW(ConvertTexture(source, dir.File("target.JPG"), files, images), Exception) << image.name;
        EXPECT_FALSE(fs::exists(dir.File("target.TGA"))) << image.name;
    }
}

// Every texture of the real files converts, to Targa as the importer does.
TEST(ImageLibrary, EveryRealTextureConverts)
{
    testing::TempDir dir;
    NativeFileServices files(dir.Path().string());
    NativeImageServices images;
    int converted = 0;
    // Given an error code, the iterator's constructor does not throw for a missing folder but
    // yields the end iterator. The loop then does nothing and the test reaches the skip at the
    // bottom.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(CORVANE_REALDATA, ec)) {
        TUTFFile tree;
        // Files that do not load as a container are passed over without a failure, so the folder
        // may hold other things as well.
        if (entry.path().extension() == ".md" || !tree.LoadFromFile(entry.path().string()))
            continue;
        for (int32_t i = 0; i < tree.NodeCount(); ++i) {
            const TUTFTreeNode node = tree.NodeAt(i);
            if (node.Name() != "MIPS" && node.Name() != "MIP0")
                continue;
            const std::string source = dir.File(node.Name() == "MIPS" ? "source.DDS" : "source.TGA");
            ASSERT_TRUE(node.SaveDataToFile(source));
            std::string whyNot;
            EXPECT_TRUE(ConvertTexture(source, dir.File("target.BMP"), files, images, &whyNot))
                << entry.path() << " node " << i << ": " << whyNot;
            ++converted;
        }
    }
    // Zero means that no MIPS or MIP0 node was met, be the folder missing, empty or without
    // textures. A conversion that failed has still been counted, so it cannot turn into a skip.
    if (converted == 0)
        GTEST_SKIP() << "no real data at " << CORVANE_REALDATA;
}

} // namespace
} // namespace corvane
