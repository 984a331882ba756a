#include "preview/preview.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace corvane::preview {
namespace {

std::array<uint8_t, 4> Pixel(const Pixels& image, int x, int y)
{
    const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Top half red, bottom half blue.
Pixels TwoBands(int width, int height)
{
    Pixels image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool top = y < height / 2;
            image.rgba.insert(image.rgba.end(), {uint8_t(top ? 220 : 20), 20, uint8_t(top ? 20 : 220), 255});
        }
    return image;
}

TEST(Preview, PngKeepsItsTopRowOnTop)
{
    test::TempDir dir;
    SavePng(TwoBands(8, 6), dir.File("bands.png"));
    Pixels back;
    ASSERT_TRUE(LoadImageFile(dir.File("bands.png"), back));
    EXPECT_EQ(back.width, 8);
    EXPECT_EQ(back.height, 6);
    EXPECT_EQ(Pixel(back, 3, 0), (std::array<uint8_t, 4>{220, 20, 20, 255}));
    EXPECT_EQ(Pixel(back, 3, 5), (std::array<uint8_t, 4>{20, 20, 220, 255}));
    EXPECT_FALSE(LoadImageFile(dir.File("missing.png"), back));
}

// A flat square in x-z, so the top view sees it whole and the side view
// sees only its edge.
scene::Scene Square(const std::string& texture)
{
    scene::Scene scene;
    scene.name = "square";
    scene::SceneMaterial material;
    material.name = "m";
    material.texture = texture;
    material.diffuse = {0.1f, 0.9f, 0.1f, 1.0f};
    scene.materials = {material};
    scene::SceneMesh mesh;
    mesh.name = "Group1";
    mesh.material = 0;
    // Flat in x-z (y = 0): seen from above as a square, edge-on from the side.
    mesh.positions = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    mesh.normals.assign(4, {0, 1, 0});
    mesh.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
    scene.meshes = {mesh};
    scene.nodes = {scene::SceneNode{"Root", -1, {}, {0}, {}}};
    return scene;
}

TEST(Preview, ThreeViewsLitAndTextured)
{
    test::TempDir dir;
    SavePng(TwoBands(16, 16), dir.File("bands.png"));
    const int size = 64;

    const Pixels plain = RenderPreview(Square(""), dir.Path().string(), size);
    ASSERT_EQ(plain.width, 3 * size);
    ASSERT_EQ(plain.height, size);
    const auto background = Pixel(plain, 0, 0);
    const auto top = Pixel(plain, 2 * size + size / 2, size / 2); // the top view's middle
    EXPECT_GT(top[1], top[0] + 40) << "lit green expected";
    EXPECT_EQ(Pixel(plain, size + size / 2, size / 4), background); // the side view sees an edge

    // Textured: the top view shows the game's v = 0 edge (z = -1, the far
    // side, drawn at the top) red and the other half blue.
    // The colour multiplies the image, as glTF's base colour does.
    scene::Scene bands = Square("bands.png");
    bands.materials[0].diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    const Pixels textured = RenderPreview(bands, dir.Path().string(), size);
    const auto upper = Pixel(textured, 2 * size + size / 2, size / 2 - 12);
    const auto lower = Pixel(textured, 2 * size + size / 2, size / 2 + 12);
    EXPECT_GT(upper[0], upper[2] + 40);
    EXPECT_GT(lower[2], lower[0] + 40);

    // A texture that cannot be read leaves the material's colour.
    const Pixels missing = RenderPreview(Square("missing.png"), dir.Path().string(), size);
    EXPECT_EQ(Pixel(missing, 2 * size + size / 2, size / 2), top);

    const Pixels sheet = StackImages({plain, textured});
    EXPECT_EQ(sheet.width, 3 * size);
    EXPECT_EQ(sheet.height, 2 * size);
    EXPECT_EQ(Pixel(sheet, 2 * size + size / 2, size + size / 2 - 12), upper);
}

// A glow adds its colour through its texture whatever the light: a black
// surface emitting white through the bands shows the bands at full
// strength. An unlit material shows its own colour exactly (gamma-encoded,
// as the game draws it), not as the light leaves it.
TEST(Preview, GlowThroughItsTextureUnlitAndVertexColours)
{
    test::TempDir dir;
    SavePng(TwoBands(16, 16), dir.File("bands.png"));
    const int size = 64;
    const int x = 2 * size + size / 2;

    scene::Scene glowing = Square("");
    glowing.materials[0].diffuse = {0, 0, 0, 1};
    glowing.materials[0].emissive = {1, 1, 1, 1};
    glowing.materials[0].emissiveTexture = "bands.png";
    const Pixels glow = RenderPreview(glowing, dir.Path().string(), size);
    EXPECT_EQ(Pixel(glow, x, size / 2 - 12), (std::array<uint8_t, 4>{220, 20, 20, 255}));
    EXPECT_EQ(Pixel(glow, x, size / 2 + 12), (std::array<uint8_t, 4>{20, 20, 220, 255}));

    scene::Scene unlit = Square("");
    unlit.materials[0].diffuse = {0.2140411f, 0.2140411f, 1.0f, 1.0f}; // encoded: 0.5, 0.5, 1
    unlit.materials[0].unlit = true;
    const auto shown = Pixel(RenderPreview(unlit, dir.Path().string(), size), x, size / 2);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(shown[c], c < 2 ? 128 : 255, 1) << c;

    // Vertex colours multiply the material's.
    unlit.meshes[0].colours.assign(4, {1.0f, 0.2140411f, 0.0f, 1.0f}); // encoded: 1, 0.5, 0
    const auto tinted = Pixel(RenderPreview(unlit, dir.Path().string(), size), x, size / 2);
    EXPECT_NEAR(tinted[0], 128, 1);
    EXPECT_NEAR(tinted[1], 64, 1);
    EXPECT_NEAR(tinted[2], 0, 1);
}

TEST(Preview, EmptySceneIsJustBackground)
{
    scene::Scene scene;
    const Pixels image = RenderPreview(scene, "", 16);
    EXPECT_EQ(image.width, 48);
    EXPECT_EQ(Pixel(image, 8, 8), Pixel(image, 40, 2));
}

} // namespace
} // namespace corvane::preview
