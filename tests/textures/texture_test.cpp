// Textures and materials as written files show them, read back with assimp:
// which row of a library's image lands at v = 0, images inside a .glb,
// image files of one name from different libraries, and the material
// fields mapped to glTF's alpha modes, sides and colours.
#include "export/scene_writer.h"
#include "convert/model_conversion.h"
#include "textures/codec.h"
#include "support/images.h"
#include "support/sample_model.h"
#include "support/temp_dir.h"
#include "support/utf_writer.h"
#include "util/errors.h"

#include "support/readback.h"

#include <assimp/GltfMaterial.h>
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <fstream>
#include <optional>

namespace corvane::textures {
using namespace corvane::convert;
using namespace corvane::exporter;
namespace {
namespace fs = std::filesystem;
using test::Bytes;
using test::TempDir;
using test::UtfWriter;
using namespace readback;

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// A 32-bit Targa of 4x4 pixels: the first stored row `first`, the others
// `rest`; the origin bit says top-left or bottom-left.
Bytes Targa(Rgba first, Rgba rest, bool topLeft)
{
    Bytes t = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 32, uint8_t(8 | (topLeft ? 0x20 : 0))};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const Rgba p = y == 0 ? first : rest;
            t.insert(t.end(), {p.b, p.g, p.r, p.a});
        }
    return t;
}

struct LibraryMaterial {
    std::string name; // the sample's material names
    std::string type;
    std::optional<std::array<float, 3>> dc;
    std::optional<float> oc;
    std::string texture; // Dt_name, or Et_name for emissive types
    Bytes image;         // its Targa
    bool emissiveTexture = false;
    bool dds = false; // the image is a DDS, stored under "MIPS"
    std::optional<std::array<float, 3>> ec = {};
};

void WriteLibrary(const std::string& path, const std::vector<LibraryMaterial>& materials)
{
    UtfWriter w;
    const int library = w.Folder(0, "material library");
    const int textures = w.Folder(0, "texture library");
    for (const LibraryMaterial& m : materials) {
        const int node = w.Folder(library, m.name);
        if (!m.type.empty())
            w.Text(node, "Type", m.type);
        if (m.dc) {
            Bytes dc;
            for (float v : *m.dc)
                test::PutF32(dc, v);
            w.Data(node, "Dc", dc);
        }
        if (m.ec) {
            Bytes ec;
            for (float v : *m.ec)
                test::PutF32(ec, v);
            w.Data(node, "Ec", ec);
        }
        if (m.oc) {
            Bytes oc;
            test::PutF32(oc, *m.oc);
            w.Data(node, "Oc", oc);
        }
        if (!m.texture.empty()) {
            w.Text(node, m.emissiveTexture ? "Et_name" : "Dt_name", m.texture);
            w.Data(w.Folder(textures, m.texture), m.dds ? "MIPS" : "MIP0", m.image);
        }
    }
    test::WriteFile(path, w.Build());
}

struct Converted {
    std::string path;
    ModelConversion conversion;
};

// Converts the sample model with `library` to `format` in `out`.
Converted Convert(const TempDir& dir, const std::string& library, exporter::ExportFormat format, const fs::path& out,
                  TextureStore& store, const std::string& stem = "model")
{
    const std::string model = dir.File(test::kSampleModelName);
    if (!fs::exists(model))
        test::WriteSample(dir.Path().string());
    ModelSettings settings;
    settings.libraries = {library};
    settings.embedTextures = format == exporter::ExportFormat::Glb;
    Converted c{(out / (stem + std::string(exporter::FormatExtension(format)))).string(),
                ConvertModel(
                    model, settings, [&](int, const std::string&) { return out.string(); }, &store)};
    exporter::WriteScene(c.conversion.levels.at(0).scene, format, c.path, true);
    return c;
}

// A library as a conversion holds it: read once, parsed.
std::shared_ptr<const TUTFFile> Loaded(const std::string& path)
{
    auto tree = std::make_shared<TUTFFile>();
    EXPECT_TRUE(tree->LoadFromFile(path));
    return tree;
}

const aiMaterial* MaterialNamed(const aiScene* scene, const std::string& name)
{
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
        aiString n;
        scene->mMaterials[i]->Get(AI_MATKEY_NAME, n);
        if (name == n.C_Str())
            return scene->mMaterials[i];
    }
    return nullptr;
}

// The pixels of the image a material's diffuse texture names: embedded in
// the scene ("*N") or a file beside `modelPath`.
std::optional<Pixels> DiffuseImage(const aiScene* scene, const aiMaterial* material, const std::string& modelPath)
{
    aiString path;
    if (material->GetTexture(aiTextureType_DIFFUSE, 0, &path) != AI_SUCCESS)
        return std::nullopt;
    if (const aiTexture* embedded = scene->GetEmbeddedTexture(path.C_Str()))
        return DecodePngOrJpeg({reinterpret_cast<const uint8_t*>(embedded->pcData), embedded->mWidth});
    // glTF names files by URI, which assimp passes on as written.
    std::string name;
    for (const char* p = path.C_Str(); *p; ++p)
        if (p[0] == '%' && std::isxdigit(static_cast<unsigned char>(p[1])) &&
            std::isxdigit(static_cast<unsigned char>(p[2]))) {
            name += static_cast<char>(std::stoi(std::string(p + 1, 2), nullptr, 16));
            p += 2;
        } else {
            name += *p;
        }
    const fs::path file = fs::path(modelPath).parent_path() / name;
    std::ifstream in(file, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodePngOrJpeg(bytes);
}

Rgba At(const Pixels& p, int x, int y)
{
    const uint8_t* q = &p.rgba[(size_t(y) * p.width + x) * 4];
    return {q[0], q[1], q[2], q[3]};
}

constexpr Rgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255};

TEST(ConvertedTextures, FirstStoredRowIsAtTheTopWhateverTheOriginBit)
{
    // Targa with either origin bit, and a DDS (a red block row above a blue one).
    const struct {
        const char* what;
        Bytes image;
        bool dds;
    } images[] = {
        {"Targa, bottom-left", Targa(kRed, kBlue, false), false},
        {"Targa, top-left", Targa(kRed, kBlue, true), false},
        {"DDS", test::BuildDdsDxt1Checker(4, 8, {255, 0, 0}, {0, 0, 255}), true},
    };
    for (const auto& image : images)
        for (const exporter::ExportFormat format : {exporter::ExportFormat::Glb, exporter::ExportFormat::Gltf}) {
            SCOPED_TRACE(std::string(image.what) + " " + std::string(exporter::FormatExtension(format)));
            TempDir dir;
            LibraryMaterial hull{"sample_hull", "DcDt", {}, {}, "hull.tga", image.image};
            hull.dds = image.dds;
            WriteLibrary(dir.File("a.mat"), {hull});
            TextureStore store(TextureChoice::Png);
            const Converted c = Convert(dir, dir.File("a.mat"), format, dir.Path() / "out", store);
            Assimp::Importer importer;
            const aiScene* back = importer.ReadFile(c.path, 0);
            ASSERT_NE(back, nullptr) << importer.GetErrorString();
            const std::optional<Pixels> pixels = DiffuseImage(back, MaterialNamed(back, "sample_hull"), c.path);
            ASSERT_TRUE(pixels);
            // glTF's v = 0 is the image's top row (DXT1 rounds colours a little).
            const Rgba top = At(*pixels, 1, 0), bottom = At(*pixels, 1, pixels->height - 1);
            EXPECT_TRUE(top.r > 240 && top.b < 16) << int(top.r) << " " << int(top.b);
            EXPECT_TRUE(bottom.b > 240 && bottom.r < 16) << int(bottom.r) << " " << int(bottom.b);
        }
}

TEST(ConvertedTextures, MovedGlbKeepsItsImages)
{
    TempDir dir;
    WriteLibrary(dir.File("a.mat"),
                 {{"sample_hull", "DcDt", {}, {}, "hull.tga", Targa(kRed, kBlue, false)},
                  {"sample_glass", "DcDt", {}, {}, "glass.tga", Targa(kBlue, kRed, false)}});
    TextureStore store(TextureChoice::Png);
    const Converted c = Convert(dir, dir.File("a.mat"), exporter::ExportFormat::Glb, dir.Path() / "out", store);
    EXPECT_EQ(FilesIn(dir.Path() / "out"), std::vector<std::string>{"model.glb"}); // nothing beside it
    fs::create_directories(dir.Path() / "elsewhere");
    const fs::path moved = dir.Path() / "elsewhere" / "model.glb";
    fs::rename(c.path, moved);

    Assimp::Importer importer;
    const aiScene* back = importer.ReadFile(moved.string(), 0);
    ASSERT_NE(back, nullptr) << importer.GetErrorString();
    EXPECT_EQ(back->mNumTextures, 2u);
    for (const auto& [material, top] : {std::pair{"sample_hull", kRed}, std::pair{"sample_glass", kBlue}}) {
        const std::optional<Pixels> image = DiffuseImage(back, MaterialNamed(back, material), moved.string());
        ASSERT_TRUE(image) << material;
        EXPECT_EQ(At(*image, 0, 0), top) << material;
    }
}

TEST(ConvertedTextures, DifferentImagesOfOneNameInOneFolderStayApart)
{
    TempDir dir;
    WriteLibrary(dir.File("red.mat"), {{"sample_hull", "DcDt", {}, {}, "equip.tga", Targa(kRed, kRed, false)}});
    WriteLibrary(dir.File("blue.mat"), {{"sample_hull", "DcDt", {}, {}, "equip.tga", Targa(kBlue, kBlue, false)}});
    WriteLibrary(dir.File("red2.mat"), {{"sample_hull", "DcDt", {}, {}, "equip.tga", Targa(kRed, kRed, false)}});
    const fs::path out = dir.Path() / "out";
    for (const exporter::ExportFormat format : {exporter::ExportFormat::Gltf, exporter::ExportFormat::Obj}) {
        SCOPED_TRACE(std::string(exporter::FormatExtension(format)));
        TextureStore store(TextureChoice::Png);
        const Converted red = Convert(dir, dir.File("red.mat"), format, out, store, "red");
        const Converted blue = Convert(dir, dir.File("blue.mat"), format, out, store, "blue");
        const Converted red2 = Convert(dir, dir.File("red2.mat"), format, out, store, "red2");
        for (const auto& [c, colour] : {std::pair{&red, kRed}, std::pair{&blue, kBlue}, std::pair{&red2, kRed}}) {
            Assimp::Importer importer;
            const aiScene* back = importer.ReadFile(c->path, 0);
            ASSERT_NE(back, nullptr) << importer.GetErrorString();
            const std::optional<Pixels> image = DiffuseImage(back, MaterialNamed(back, "sample_hull"), c->path);
            ASSERT_TRUE(image) << c->path;
            EXPECT_EQ(At(*image, 2, 2), colour) << c->path;
        }
    }
    // Identical images share their file: two PNG files, not three.
    size_t images = 0;
    for (const std::string& f : FilesIn(out))
        images += f.size() > 4 && f.substr(f.size() - 4) == ".PNG";
    EXPECT_EQ(images, 2u);
}

// A file at a texture's name with other bytes is the user's (an edited
// texture; no run leaves part of one): kept, with a note, unless files may
// be replaced.
TEST(ConvertedTextures, AFileOfOtherContentIsReplacedOnlyWithOverwrite)
{
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        TempDir dir;
        WriteLibrary(dir.File("a.mat"), {{"sample_hull", "DcDt", {}, {}, "hull.tga", Targa(kRed, kBlue, false)}});
        const fs::path out = dir.Path() / "out";
        std::string file;
        {
            TextureStore store(TextureChoice::Png);
            std::vector<std::string> notes;
            file = store.Provide(dir.File("a.mat"), *Loaded(dir.File("a.mat")), "hull.tga", out.string(), notes).path;
            ASSERT_FALSE(file.empty());
        }
        const auto whole = fs::file_size(file);
        fs::resize_file(file, whole / 2);
        TextureStore store(TextureChoice::Png, overwrite);
        std::vector<std::string> notes;
        EXPECT_EQ(store.Provide(dir.File("a.mat"), *Loaded(dir.File("a.mat")), "hull.tga", out.string(), notes).path,
                  file);
        if (overwrite) {
            EXPECT_EQ(fs::file_size(file), whole);
            EXPECT_EQ(store.Written(), std::vector<std::string>{file});
            EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_read, fs::perms::others_read);
            EXPECT_TRUE(notes.empty());
        } else {
            EXPECT_EQ(fs::file_size(file), whole / 2);
            EXPECT_TRUE(store.Written().empty());
            EXPECT_EQ(notes, std::vector<std::string>{"texture hull.tga: " + file +
                                                      " exists with other content and is kept (use --overwrite to "
                                                      "replace it)"});
        }
    }
}

TEST(ConvertedTextures, TextureThatCannotBeHadIsNamedWithItsReason)
{
    TempDir dir;
    Bytes broken = Targa(kRed, kBlue, false);
    broken.resize(30); // pixels cut off
    WriteLibrary(
        dir.File("a.mat"),
        {{"sample_hull", "DcDt", {}, {}, "hull.tga", broken}, {"sample_glass", "DcDt", {}, {}, "glass.tga", {}}});
    TextureStore store(TextureChoice::Png);
    const Converted c = Convert(dir, dir.File("a.mat"), exporter::ExportFormat::Gltf, dir.Path() / "out", store);
    std::string notes;
    for (const std::string& n : c.conversion.notes)
        notes += n + "\n";
    EXPECT_NE(notes.find("texture hull.tga: "), std::string::npos) << notes;
    EXPECT_NE(notes.find("texture glass.tga: its image node in " + dir.File("a.mat") + " holds no data"),
              std::string::npos)
        << notes;
    EXPECT_TRUE(store.Written().empty());
}

// A write that runs out of room (a file size limit stands in for a full
// disk) leaves no file under a final name, no temporary, and says which
// texture and why; a later run with room writes it.
TEST(ConvertedTextures, FullDiskPublishesNothingAndNamesTheTexture)
{
    TempDir dir;
    WriteLibrary(dir.File("a.mat"), {{"sample_hull", "DcDt", {}, {}, "hull.tga", Targa(kRed, kBlue, false)}});
    const fs::path out = dir.Path() / "out";
    TextureStore store(TextureChoice::Png);
    std::vector<std::string> notes;
    ASSERT_TRUE(store.Get(dir.File("a.mat"), *Loaded(dir.File("a.mat")), "hull.tga", notes)); // decoded before the limit
    {
        struct sigaction ignore {
        }, before{};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &before);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit tiny = old;
        tiny.rlim_cur = 20;
        setrlimit(RLIMIT_FSIZE, &tiny);
        EXPECT_EQ(store.Provide(dir.File("a.mat"), *Loaded(dir.File("a.mat")), "hull.tga", out.string(), notes).path, "");
        setrlimit(RLIMIT_FSIZE, &old);
        sigaction(SIGXFSZ, &before, nullptr);
    }
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("texture hull.tga of " + dir.File("a.mat") + " was not written: "), std::string::npos)
        << notes[0];
    EXPECT_NE(notes[0].find("too large"), std::string::npos) << notes[0]; // EFBIG's text
    EXPECT_TRUE(FilesIn(out).empty());
    EXPECT_TRUE(store.Written().empty());

    notes.clear();
    const std::string file = store.Provide(dir.File("a.mat"), *Loaded(dir.File("a.mat")), "hull.tga", out.string(), notes).path;
    EXPECT_FALSE(file.empty());
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(store.Written(), std::vector<std::string>{file});
}

// A 32-bit Targa of size x size pixels of noise, which PNG cannot pack.
Bytes NoisyTarga(uint16_t size, uint32_t seed)
{
    Bytes t = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(size), uint8_t(size >> 8), uint8_t(size), uint8_t(size >> 8),
               32, 8};
    for (int i = 0; i < size * size * 4; ++i) {
        seed = seed * 1664525u + 1013904223u;
        t.push_back(uint8_t(seed >> 24));
    }
    return t;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Textures placed as files are not kept in memory once written: providing
// many adds to the heap far less than one of them (the heap as glibc counts
// it; the sanitizer's allocator keeps its own).
TEST(ConvertedTextures, WrittenTexturesAreNotKeptInMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator is not glibc's";
#else
    constexpr int kTextures = 8;
    TempDir dir;
    std::vector<LibraryMaterial> materials;
    for (int i = 0; i < kTextures; ++i)
        materials.push_back({"m" + std::to_string(i), "DcDt", {}, {}, "t" + std::to_string(i) + ".tga",
                             NoisyTarga(256, uint32_t(i))});
    WriteLibrary(dir.File("a.mat"), materials);
    const auto tree = Loaded(dir.File("a.mat"));
    const fs::path out = dir.Path() / "out";
    TextureStore store(TextureChoice::Png);
    std::vector<std::string> notes;
    auto heap = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    // The first one sets up what stays for the run (DevIL, the folder).
    const ProvidedTexture first = store.Provide(dir.File("a.mat"), *tree, "t0.tga", out.string(), notes);
    ASSERT_FALSE(first.path.empty());
    const size_t one = fs::file_size(first.path), before = heap();
    for (int i = 1; i < kTextures; ++i)
        ASSERT_FALSE(
            store.Provide(dir.File("a.mat"), *tree, "t" + std::to_string(i) + ".tga", out.string(), notes).path.empty());
    const size_t after = heap();
    EXPECT_LT(after > before ? after - before : 0, one / 2)
        << kTextures - 1 << " textures of " << one << " bytes each added " << after - before << " bytes";
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(store.Written().size(), size_t(kTextures));
#endif
}

// A texture wanted in a second folder is the same file there, and still so
// when the file first written has been changed since.
TEST(ConvertedTextures, TextureWantedInAnotherFolderIsTheSameFile)
{
    TempDir dir;
    WriteLibrary(dir.File("a.mat"), {{"sample_hull", "DcDt", {}, {}, "hull.tga", NoisyTarga(32, 7)}});
    const auto tree = Loaded(dir.File("a.mat"));
    TextureStore store(TextureChoice::Png);
    std::vector<std::string> notes;
    auto provide = [&](const char* folder) {
        return store.Provide(dir.File("a.mat"), *tree, "hull.tga", (dir.Path() / folder).string(), notes).path;
    };
    const std::string first = provide("a");
    ASSERT_FALSE(first.empty());
    const std::string bytes = FileText(first);
    EXPECT_EQ(FileText(provide("b")), bytes) << "copied from the first file";
    test::WriteFile(first, Bytes(bytes.size(), 'x'));
    EXPECT_EQ(FileText(provide("c")), bytes) << "made again: the first file changed";
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(store.Written().size(), 3u);
}

// A texture name with a space, '#', '%' and a Latin-1 letter: the glTF
// names its file by a valid URI in valid UTF-8 JSON, the file is there, and
// the Khronos validator finds nothing wrong (it must be installed: the test
// fails without node and npm).
TEST(ConvertedTextures, OddTextureNamesPassTheGltfValidator)
{
    TempDir dir;
    const std::string name = "hull #2 100%\xE9.tga";
    WriteLibrary(dir.File("a.mat"), {{"sample_hull", "DcDt", {}, {}, name, Targa(kRed, kBlue, false)}});
    const fs::path out = dir.Path() / "out";
    TextureStore store(TextureChoice::Png);
    for (const exporter::ExportFormat format : {exporter::ExportFormat::Gltf, exporter::ExportFormat::Glb,
                                                exporter::ExportFormat::Dae, exporter::ExportFormat::Obj}) {
        const Converted c = Convert(dir, dir.File("a.mat"), format, out, store);
        Assimp::Importer importer;
        const aiScene* back = importer.ReadFile(c.path, 0);
        ASSERT_NE(back, nullptr) << importer.GetErrorString();
        const std::optional<Pixels> image = DiffuseImage(back, MaterialNamed(back, "sample_hull"), c.path);
        ASSERT_TRUE(image) << c.path;
    }
    const std::vector<std::string> files = FilesIn(out);
    const std::vector<std::string> expected = {
        "model.bin", "model.dae", "model.glb", "model.gltf", "model.mtl", "model.obj", "hull_#2_100%\xC3\xA9.PNG"};
    EXPECT_EQ(WithoutHash(files), WithoutHash(expected));
    const std::string command = std::string(CORVANE_SOURCE_DIR) + "/tests/export/gltf/validate.sh '" + CORVANE_BUILD_DIR +
        "' '" + out.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// A texture name longer than a file name may be is cut, not lost: the
// content hash keeps cut names apart.
TEST(ConvertedTextures, OverlongTextureNameIsCutToAFileName)
{
    TempDir dir;
    const std::string name = std::string(300, 'h') + ".tga";
    WriteLibrary(dir.File("a.mat"), {{"sample_hull", "DcDt", {}, {}, name, Targa(kRed, kBlue, false)}});
    TextureStore store(TextureChoice::Png);
    const Converted c = Convert(dir, dir.File("a.mat"), exporter::ExportFormat::Gltf, dir.Path() / "out", store);
    ASSERT_EQ(store.Written().size(), 1u);
    const std::string file = fs::path(store.Written()[0]).filename().string();
    EXPECT_LE(file.size(), 200u);
    EXPECT_EQ(file.substr(0, 10), "hhhhhhhhhh");
    Assimp::Importer importer;
    const aiScene* back = importer.ReadFile(c.path, 0);
    ASSERT_NE(back, nullptr) << importer.GetErrorString();
    EXPECT_TRUE(DiffuseImage(back, MaterialNamed(back, "sample_hull"), c.path));
}

TEST(ConvertedMaterials, LibraryFieldsBecomeGltfAlphaSidesAndColours)
{
    const Rgba clear{255, 255, 255, 0};
    const struct {
        LibraryMaterial material;
        const char* alphaMode;
        bool twoSided;
        std::array<float, 4> base;
        std::array<float, 3> emissive;
        bool unlit = false;
        bool glowsThroughItsTexture = false; // the emissive texture is the base texture
        const char* noted = nullptr;         // a note naming the type
    } cases[] = {
        // Dc is gamma-encoded; glTF's factors are linear.
        {{"sample_hull", "DcDt", std::array{0.5f, 0.25f, 1.0f}, {}, "t.tga", Targa(kRed, kBlue, false)},
         "OPAQUE",
         false,
         {0.2140411f, 0.0508761f, 1.0f, 1.0f},
         {0, 0, 0}},
        // Translucent with opacity 0 but glowing: its glow, through its texture.
        {{"sample_hull", "DcDtEcOcOt", std::array{0.5f, 0.5f, 0.5f}, 0.0f, "t.tga", Targa(kRed, kBlue, false), false,
          false, std::array{1.0f, 0.5f, 0.0f}},
         "BLEND",
         false,
         {0, 0, 0, 1},
         {1.0f, 0.2140411f, 0.0f},
         false,
         true},
        // Ec glows through the texture, as the game adds it to the light
        // before the texture colours it.
        {{"sample_hull", "DcDtEc", {}, {}, "t.tga", Targa(kRed, kBlue, false), false, false,
          std::array{0.5f, 0.5f, 0.5f}},
         "OPAQUE",
         false,
         {1, 1, 1, 1},
         {0.2140411f, 0.2140411f, 0.2140411f},
         false,
         true},
        // A starsphere's nebula layer: unlit, blended by its texture's
        // alpha, seen from inside.
        {{"sample_hull", "Nebula", {}, {}, "t.tga", Targa(kRed, clear, false)}, "BLEND", true, {1, 1, 1, 1}, {0, 0, 0},
         true},
        {{"sample_hull", "ExclusionZoneMaterial", {}, 0.5f, "t.tga", Targa(kRed, kBlue, false)},
         "BLEND",
         true,
         {1, 1, 1, 0.5f},
         {0, 0, 0},
         true},
        // A planet: lit and opaque whatever its texture's alpha, its detail
        // maps left out with a note.
        {{"sample_hull", "DetailMapMaterial", {}, {}, "t.tga", Targa(kRed, clear, false)},
         "OPAQUE",
         false,
         {1, 1, 1, 1},
         {0, 0, 0},
         false,
         false,
         "DetailMapMaterial"},
        {{"sample_hull", "DcDtTwo", {}, {}, "t.tga", Targa(kRed, kBlue, false)},
         "OPAQUE",
         true,
         {1, 1, 1, 1},
         {0, 0, 0}},
        {{"sample_hull", "DcDtOcOt", {}, 0.25f, "t.tga", Targa(kRed, kBlue, false)},
         "BLEND",
         false,
         {1, 1, 1, 0.25f},
         {0, 0, 0}},
        {{"sample_hull", "DcDtOcOtTwo", {}, {}, "t.tga", Targa(kRed, clear, false)},
         "BLEND",
         true,
         {1, 1, 1, 1},
         {0, 0, 0}},
        // Cut out where the texture is clear, in a type that does not blend.
        {{"sample_hull", "DcDt", {}, {}, "t.tga", Targa(kRed, clear, false)}, "MASK", false, {1, 1, 1, 1}, {0, 0, 0}},
        // Glows by its emissive texture, black under light.
        {{"sample_hull", "EcEtOcOt", {}, 0.5f, "t.tga", Targa(kRed, kBlue, false), true},
         "BLEND",
         false,
         {0, 0, 0, 0.5f},
         {1, 1, 1}},
        {{"sample_hull", "NomadMaterial", {}, {}, "t.tga", Targa(kRed, kBlue, false)},
         "OPAQUE",
         false,
         {1, 1, 1, 1},
         {0, 0, 0}},
        // A type the converter does not know: its texture, as it is.
        {{"sample_hull", "MadeUpMaterial", {}, {}, "t.tga", Targa(kRed, kBlue, false)},
         "OPAQUE",
         false,
         {1, 1, 1, 1},
         {0, 0, 0},
         false,
         false,
         "MadeUpMaterial"},
    };
    TempDir written; // every case's file, for the validator
    for (const auto& c : cases) {
        SCOPED_TRACE(c.material.type);
        TempDir dir;
        WriteLibrary(dir.File("a.mat"), {c.material});
        TextureStore store(TextureChoice::Png);
        const Converted converted =
            Convert(dir, dir.File("a.mat"), exporter::ExportFormat::Glb, dir.Path() / "out", store);
        fs::copy_file(converted.path, written.File(std::to_string(&c - cases) + ".glb"));
        Assimp::Importer importer;
        const aiScene* back = importer.ReadFile(converted.path, 0);
        ASSERT_NE(back, nullptr) << importer.GetErrorString();
        const aiMaterial* m = MaterialNamed(back, "sample_hull");
        ASSERT_NE(m, nullptr);
        aiString alphaMode("OPAQUE");
        m->Get(AI_MATKEY_GLTF_ALPHAMODE, alphaMode);
        EXPECT_STREQ(alphaMode.C_Str(), c.alphaMode);
        int twoSided = 0;
        m->Get(AI_MATKEY_TWOSIDED, twoSided);
        EXPECT_EQ(twoSided != 0, c.twoSided);
        aiColor4D base(1, 1, 1, 1);
        m->Get(AI_MATKEY_BASE_COLOR, base);
        EXPECT_NEAR(base.r, c.base[0], 1e-5);
        EXPECT_NEAR(base.g, c.base[1], 1e-5);
        EXPECT_NEAR(base.b, c.base[2], 1e-5);
        EXPECT_NEAR(base.a, c.base[3], 1e-5);
        aiColor3D emissive(0, 0, 0);
        m->Get(AI_MATKEY_COLOR_EMISSIVE, emissive);
        EXPECT_NEAR(emissive.r, c.emissive[0], 1e-5);
        EXPECT_NEAR(emissive.g, c.emissive[1], 1e-5);
        EXPECT_NEAR(emissive.b, c.emissive[2], 1e-5);
        aiString texture, glow;
        EXPECT_EQ(m->GetTexture(aiTextureType_DIFFUSE, 0, &texture), AI_SUCCESS);
        if (c.glowsThroughItsTexture) {
            EXPECT_EQ(m->GetTexture(aiTextureType_EMISSIVE, 0, &glow), AI_SUCCESS);
            EXPECT_STREQ(glow.C_Str(), texture.C_Str());
        } else if (!c.material.emissiveTexture) {
            EXPECT_NE(m->GetTexture(aiTextureType_EMISSIVE, 0, &glow), AI_SUCCESS);
        }
        int shading = aiShadingMode_PBR_BRDF;
        m->Get(AI_MATKEY_SHADING_MODEL, shading);
        EXPECT_EQ(shading == aiShadingMode_Unlit, c.unlit);
        const bool noted = std::any_of(
            converted.conversion.notes.begin(), converted.conversion.notes.end(),
            [&](const std::string& n) { return n.find(" (" + c.material.type + ")") != std::string::npos ||
                                               n.find("'" + c.material.type + "'") != std::string::npos; });
        EXPECT_EQ(noted, c.noted != nullptr);
    }
    const std::string command = std::string(CORVANE_SOURCE_DIR) + "/tests/export/gltf/validate.sh '" +
        CORVANE_BUILD_DIR + "' '" + written.Path().string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

} // namespace
} // namespace corvane::textures

namespace corvane::textures {
namespace {

// PNG at the fast setting stays lossless, with and without transparency,
// and the same pixels always give the same bytes; libpng reads it back
// (checking every chunk's CRC), also when the stream spans several IDAT
// chunks (noise this large does not compress below a mebibyte).
TEST(PngEncoder, LosslessAndTheSameEveryTime)
{
    const struct {
        bool alpha;
        int width, height;
    } cases[] = {{false, 37, 23}, {true, 37, 23}, {true, 700, 500}, {false, 1, 1}};
    for (const auto& c : cases) {
        const bool alpha = c.alpha;
        SCOPED_TRACE((alpha ? "with alpha " : "opaque ") + std::to_string(c.width) + "x" + std::to_string(c.height));
        Pixels pixels{c.width, c.height, {}};
        uint32_t seed = 12345;
        for (int i = 0; i < pixels.width * pixels.height; ++i) {
            seed = seed * 1664525u + 1013904223u;
            pixels.rgba.insert(pixels.rgba.end(), {uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(i),
                                                   uint8_t(alpha ? seed >> 8 : 255)});
        }
        const std::string png = EncodePng(pixels);
        EXPECT_EQ(EncodePng(pixels), png);
        size_t idat = 0;
        for (size_t at = png.find("IDAT"); at != std::string::npos; at = png.find("IDAT", at + 4))
            ++idat;
        EXPECT_EQ(idat > 1, pixels.rgba.size() > (size_t(1) << 20)) << idat << " IDAT chunks";
        const std::optional<Pixels> back =
            DecodePngOrJpeg({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
        ASSERT_TRUE(back);
        EXPECT_EQ(back->width, pixels.width);
        EXPECT_EQ(back->height, pixels.height);
        EXPECT_EQ(back->rgba, pixels.rgba);
    }
    // An error inside the encoder is an exception, with nothing leaked.
    try {
        EncodePng(Pixels{0, 0, {}});
        FAIL() << "an empty image was encoded";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("PNG encoder failed: "), std::string::npos) << e.Message();
    }
}

} // namespace
} // namespace corvane::textures
