// Texture extraction with the real DevIL and libjpeg-turbo: every file
// written is read back and its pixels compared with the library's picture.
#include "host/memory_model.h"
#include "image/native_services.h"
#include "util/temp_files.h"
#include "import/host_import.h"
#include "import/material_scan.h"
#include "import/open_model.h"
#include "import/resolve_level.h"
#include "import/texture_extraction.h"
#include "support/import_fixtures.h"
#include "support/read_count.h"
#include "support/sample_model.h"
#include "support/temp_dir.h"
#include "support/texture_fixtures.h"
#include "support/utf_writer.h"
#include "util/crc.h"
#include "util/errors.h"
#include "util/file_io.h"
#include "util/paths.h"

#include <IL/il.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Rgb;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // rows top first
    Rgb At(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// Reads an image file as it is meant to be seen: JPEG through libjpeg-turbo,
// anything else through DevIL with the top row first, as the file's own
// origin says.
Picture ReadPicture(const std::string& path)
{
    Picture p;
    if (fs::path(path).extension() == ".JPG") {
        FileBytes bytes;
        EXPECT_EQ(ReadWholeFile(path, bytes).status, FileReadStatus::Ok) << path;
        tjhandle tj = tjInitDecompress();
        int subsampling = 0, colourspace = 0;
        if (tjDecompressHeader3(tj, bytes.data.get(), bytes.size, &p.width, &p.height, &subsampling, &colourspace) ==
            0) {
            p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
            tjDecompress2(tj, bytes.data.get(), bytes.size, p.rgb.data(), p.width, 0, p.height, TJPF_RGB, 0);
        }
        tjDestroy(tj);
        return p;
    }
    ilInit();
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    ilEnable(IL_ORIGIN_SET);
    ilOriginFunc(IL_ORIGIN_UPPER_LEFT);
    if (ilLoadImage(path.c_str())) {
        p.width = ilGetInteger(IL_IMAGE_WIDTH);
        p.height = ilGetInteger(IL_IMAGE_HEIGHT);
        p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
        ilCopyPixels(0, 0, 0, p.width, p.height, 1, IL_RGB, IL_UNSIGNED_BYTE, p.rgb.data());
    }
    ilDeleteImages(1, &image);
    return p;
}

// The picture shows the four quadrants the right way up, each colour within
// `tolerance` at the quadrant's middle.
void ExpectQuadrants(const std::string& path, int size, int tolerance)
{
    const Picture p = ReadPicture(path);
    ASSERT_EQ(p.width, size) << path;
    ASSERT_EQ(p.height, size) << path;
    for (const int y : {size / 4, size * 3 / 4})
        for (const int x : {size / 4, size * 3 / 4}) {
            const Rgb want = test::QuadrantColour(test::kQuadrants, size, x, y), got = p.At(x, y);
            EXPECT_NEAR(got.r, want.r, tolerance) << path << " at " << x << "," << y;
            EXPECT_NEAR(got.g, want.g, tolerance) << path << " at " << x << "," << y;
            EXPECT_NEAR(got.b, want.b, tolerance) << path << " at " << x << "," << y;
        }
}

Bytes FileContent(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One texture node of a library: its name, and the image under MIPS (DDS)
// or MIP0 (Targa).
struct Texture {
    std::string name;
    Bytes data;
    bool dds = true;
};

std::string WriteLibrary(const test::TempDir& dir, const std::string& file, const std::vector<Texture>& textures)
{
    test::UtfWriter w;
    const int library = w.Folder(0, "texture library");
    for (const Texture& t : textures) {
        // A name with backslashes is a path of nested nodes, as a lookup walks it.
        int parent = library;
        std::string rest = t.name;
        for (size_t at; (at = rest.find('\\')) != std::string::npos; rest.erase(0, at + 1))
            parent = w.Folder(parent, rest.substr(0, at));
        w.Data(w.Folder(parent, rest), t.dds ? "MIPS" : "MIP0", t.data);
    }
    test::WriteFile(dir.File(file), w.Build());
    return dir.File(file);
}

TMaterial MaterialOf(const std::string& library, const std::string& texture)
{
    TMaterial m;
    m.Name = "m";
    m.LibraryFile = library;
    m.TextureName = texture;
    m.Found = true;
    return m;
}

// A test's folders: the texture folder and a temporary folder of its own.
struct Folders {
    test::TempDir dir;
    fs::path textures = dir.Path() / "tex";
    fs::path temp = dir.Path() / "tmp";
    NativeFileServices files{temp.string()};
    NativeImageServices images;
    Folders()
    {
        fs::create_directories(textures);
        fs::create_directories(temp);
    }
    ExtractionOptions Options(TextureFormat format, bool keepSource = false) const
    {
        return {textures.string(), format, keepSource};
    }
};

TEST(TextureExtraction, EverySourceToEveryFormatIsUpright)
{
    using test::DdsKind;
    const struct {
        const char* what;
        Texture texture;
        int tolerance;
    } sources[] = {
        {"DXT1", {"Hull.tga", test::BuildDdsQuadrants(DdsKind::Dxt1, 32)}, 8},
        {"DXT5", {"Hull.tga", test::BuildDdsQuadrants(DdsKind::Dxt5, 32)}, 8},
        {"uncompressed DDS", {"Hull.tga", test::BuildDdsQuadrants(DdsKind::Bgra32, 32)}, 0},
        {"true-colour Targa", {"Hull.tga", test::BuildTgaQuadrants(false, 32), false}, 0},
        {"colour-mapped Targa", {"Hull.tga", test::BuildTgaQuadrants(true, 32), false}, 0},
    };
    const struct {
        TextureFormat format;
        const char* file;
        int tolerance; // added for lossy output
    } formats[] = {{TextureFormat::Targa, "Hull.TGA", 0},
                   {TextureFormat::Bmp, "Hull.BMP", 0},
                   {TextureFormat::Jpeg, "Hull.JPG", 40},
                   {TextureFormat::Png, "Hull.PNG", 0}};
    for (const auto& s : sources)
        for (const auto& f : formats) {
            SCOPED_TRACE(std::string(s.what) + " to " + f.file);
            Folders folders;
            const std::string library = WriteLibrary(folders.dir, "ship.mat", {s.texture});
            TextureExtractor extractor(folders.Options(f.format), folders.files, folders.images);
            const std::string written = extractor.Extract(MaterialOf(library, "Hull.tga"));
            EXPECT_EQ(written, (folders.textures / f.file).string());
            EXPECT_EQ(Listing(folders.textures), std::vector<std::string>{f.file});
            EXPECT_TRUE(Listing(folders.temp).empty());
            EXPECT_TRUE(extractor.Problems().empty());
            ExpectQuadrants(written, 32, s.tolerance + f.tolerance);
            if (!s.texture.dds && f.format == TextureFormat::Targa) {
                EXPECT_EQ(FileContent(written), s.texture.data); // a plain copy
            }
        }
}

TEST(TextureExtraction, KeepingTheLibrarysOwnFile)
{
    const Bytes dds = test::BuildDdsQuadrants(test::DdsKind::Dxt1, 16);
    const Bytes tga = test::BuildTgaQuadrants(true, 16);
    Folders folders;
    const std::string library = WriteLibrary(folders.dir, "ship.mat", {{"Hull.tga", dds}, {"Glass.tga", tga, false}});

    TextureExtractor bmp(folders.Options(TextureFormat::Bmp, true), folders.files, folders.images);
    EXPECT_EQ(bmp.Extract(MaterialOf(library, "Hull.tga")), (folders.textures / "Hull.BMP").string());
    // Targa data kept as Targa output: one file, the library's own bytes.
    TextureExtractor targa(folders.Options(TextureFormat::Targa, true), folders.files, folders.images);
    EXPECT_EQ(targa.Extract(MaterialOf(library, "Glass.tga")), (folders.textures / "Glass.TGA").string());

    EXPECT_EQ(Listing(folders.textures), (std::vector<std::string>{"Glass.TGA", "Hull.BMP", "Hull.DDS"}));
    EXPECT_EQ(FileContent(folders.textures / "Hull.DDS"), dds);
    EXPECT_EQ(FileContent(folders.textures / "Glass.TGA"), tga);
    EXPECT_TRUE(Listing(folders.temp).empty());
}

TEST(TextureExtraction, FileNamesStayInsideTheFolder)
{
    const Bytes tga = test::BuildTgaQuadrants(false, 8);
    Folders folders;
    const fs::path dotted = folders.dir.Path() / "my.tex";
    fs::create_directories(dotted);
    const std::string library = WriteLibrary(folders.dir, "ship.mat",
                                             {{"detail", tga, false},
                                              {"..\\..\\evil.tga", tga, false},
                                              {"NUL.tga", tga, false},
                                              {".hidden.tga", tga, false},
                                              {"del\x7F.tga", tga, false}});
    TextureExtractor extractor({dotted.string(), TextureFormat::Bmp, true}, folders.files, folders.images);

    EXPECT_EQ(extractor.Extract(MaterialOf(library, "detail")), (dotted / "detail.BMP").string());
    EXPECT_EQ(extractor.Extract(MaterialOf(library, "..\\..\\evil.tga")), (dotted / "___.._evil.BMP").string());
    EXPECT_EQ(extractor.Extract(MaterialOf(library, "NUL.tga")), (dotted / "_NUL.BMP").string());
    EXPECT_EQ(extractor.Extract(MaterialOf(library, ".hidden.tga")), (dotted / "_hidden.BMP").string());
    EXPECT_EQ(extractor.Extract(MaterialOf(library, "del\x7F.tga")), (dotted / "del_.BMP").string());
    // Not in the library: the bare name, and nothing written.
    EXPECT_EQ(extractor.Extract(MaterialOf(library, "missing.tga")), "missing.tga");

    EXPECT_EQ(Listing(dotted),
              (std::vector<std::string>{"_NUL.BMP", "_NUL.TGA", "___.._evil.BMP", "___.._evil.TGA", "_hidden.BMP",
                                        "_hidden.TGA", "del_.BMP", "del_.TGA", "detail.BMP", "detail.TGA"}));
    EXPECT_EQ(Listing(folders.dir.Path()), (std::vector<std::string>{"my.tex", "ship.mat", "tex", "tmp"}));
    EXPECT_TRUE(extractor.Problems().empty());
}

// Different texture names that would make one file name get one file each;
// one texture named in another letter case is the same texture and file.
TEST(TextureExtraction, CollidingNamesGiveSeparateFiles)
{
    const Bytes red =
        test::BuildTgaQuadrants(false, 8, {Rgb{255, 0, 0}, Rgb{255, 0, 0}, Rgb{255, 0, 0}, Rgb{255, 0, 0}});
    const Bytes blue =
        test::BuildTgaQuadrants(false, 8, {Rgb{0, 0, 255}, Rgb{0, 0, 255}, Rgb{0, 0, 255}, Rgb{0, 0, 255}});
    const Bytes green =
        test::BuildTgaQuadrants(false, 8, {Rgb{0, 255, 0}, Rgb{0, 255, 0}, Rgb{0, 255, 0}, Rgb{0, 255, 0}});
    Folders folders;
    const std::string library = WriteLibrary(
        folders.dir, "ship.mat",
        {{"col/x.tga", red, false}, {"col_x.tga", blue, false}, {"hull.tga", red, false}, {"hull.dds", green, false}});
    TextureExtractor extractor(folders.Options(TextureFormat::Targa), folders.files, folders.images);

    const std::string first = extractor.Extract(MaterialOf(library, "col/x.tga"));
    const std::string second = extractor.Extract(MaterialOf(library, "col_x.tga"));
    const std::string hull = extractor.Extract(MaterialOf(library, "hull.tga"));
    const std::string hullDds = extractor.Extract(MaterialOf(library, "hull.dds"));
    EXPECT_EQ(extractor.Extract(MaterialOf(library, "COL/X.TGA")), first);
    EXPECT_EQ(first, (folders.textures / "col_x.TGA").string());
    EXPECT_EQ(second, (folders.textures / ("col_x~" + NameTag("col_x.tga") + ".TGA")).string());
    EXPECT_EQ(hull, (folders.textures / "hull.TGA").string());
    EXPECT_EQ(hullDds, (folders.textures / ("hull~" + NameTag("hull.dds") + ".TGA")).string());
    EXPECT_EQ(FileContent(first), red);
    EXPECT_EQ(FileContent(second), blue);
    EXPECT_EQ(FileContent(hullDds), green);
    EXPECT_EQ(Listing(folders.textures).size(), 4u);
}

TEST(TextureExtraction, ImagesThatCannotBeLoaded)
{
    Bytes lying = test::BuildDdsQuadrants(test::DdsKind::Dxt1, 32);
    test::PatchU32(lying, 12, 4096); // taller than its data
    Bytes volume = test::BuildDdsQuadrants(test::DdsKind::Dxt1, 32);
    test::PatchU32(volume, 112, 0x200000);
    Folders folders;
    const std::string library =
        WriteLibrary(folders.dir, "ship.mat",
                     {{"Bad.tga", lying}, {"Volume.tga", volume}, {"Empty.tga", {}}, {"EmptyTarga.tga", {}, false}});

    // Targa or BMP output: nothing written, the host material gets the bare
    // texture name, and each problem is reported with its reason.
    for (const bool keepSource : {false, true}) {
        TextureExtractor targa(folders.Options(TextureFormat::Targa, keepSource), folders.files, folders.images);
        for (const std::string name : {"Bad.tga", "Volume.tga", "Empty.tga", "EmptyTarga.tga"})
            EXPECT_EQ(targa.Extract(MaterialOf(library, name)), name);
        ASSERT_EQ(targa.Problems().size(), 4u);
        const std::string bad = (folders.textures / "Bad.TGA").string();
        EXPECT_EQ(targa.Problems()[0],
                  "Bad.tga: the DDS image in " + library + ": DDS linear size 512 is smaller than its top level; " +
                      bad + " was not written");
        EXPECT_NE(targa.Problems()[1].find("DDS volume textures are not supported"), std::string::npos);
        EXPECT_EQ(targa.Problems()[2],
                  "Empty.tga: its image node in " + library + " holds no data; " +
                      (folders.textures / "Empty.TGA").string() + " was not written");
        EXPECT_NE(targa.Problems()[3].find("holds no data"), std::string::npos);
        // With the library's own files kept, those are written whole.
        const std::vector<std::string> kept = {"Bad.DDS", "Volume.DDS"};
        EXPECT_EQ(Listing(folders.textures), keepSource ? kept : std::vector<std::string>{});
        EXPECT_TRUE(Listing(folders.temp).empty());
        fs::remove_all(folders.textures);
        fs::create_directories(folders.textures);
    }

    // JPEG output: the import stops with the error, after the materials made
    // before it and before any mesh; the temporary files are gone.
    ImportSession session([&](ImportSession::State& state) {
        state.VMesh.Materials.Add(1, "first", library, "", -1, true);
        state.VMesh.Materials.Add(2, "bad", library, "Bad.tga", -1, true);
        state.VMesh.Materials.Add(3, "after", library, "", -1, true);
        state.VMesh.Meshes.Add(1, 0, 0, 0);
        state.VMesh.Vertices.Add({});
    });
    ImportOptions options;
    options.Extract = true;
    options.Extraction = folders.Options(TextureFormat::Jpeg);
    host::MemoryModel model;
    host::MemoryModelLibrary lib;
    try {
        BuildHostModel(session, options, lib, model.Handle(), {&folders.files, &folders.images});
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Error while converting .DDS to .JPG: Could not load source file.");
    }
    ASSERT_EQ(model.materials.size(), 2u);
    EXPECT_EQ(model.materials[1].name, "bad");
    EXPECT_EQ(model.materials[1].diffuseTexture, std::nullopt);
    EXPECT_TRUE(model.meshes.empty());
    EXPECT_TRUE(Listing(folders.textures).empty());
    EXPECT_TRUE(Listing(folders.temp).empty());
}

// File services on a disk that fills up: every write past `room` bytes in
// all stops short, as a full disk does, after writing what fitted.
class FullDiskFiles final : public FileServices {
public:
    FullDiskFiles(std::string temp, size_t room) : real_(std::move(temp)), room_(room) { }
    std::string TempFolder() override { return real_.TempFolder(); }
    bool CreateNew(const std::string& path) override { return real_.CreateNew(path); }
    bool Copy(const std::string& from, const std::string& to) override { return real_.Copy(from, to); }
    bool Remove(const std::string& path) override { return real_.Remove(path); }
    bool Replace(const std::string& from, const std::string& to, int& error) override
    {
        return real_.Replace(from, to, error);
    }
    FileWriteResult Write(const std::string& path, const void* data, size_t size) override
    {
        const size_t fits = std::min(size, room_);
        room_ -= fits;
        WriteFileInPlace(path, data, fits);
        if (fits < size)
            return {FileWriteStatus::WriteFailed, ENOSPC};
        return {};
    }

private:
    NativeFileServices real_;
    size_t room_;
};

// DevIL on a full disk: the target is saved, then cut short, and the save
// reports it.
class FullDiskImages final : public ImageServices {
public:
    bool LoadAndSave(const std::string& source, const std::string& target) override
    {
        if (!real_.LoadAndSave(source, target))
            return false;
        fs::resize_file(target, fs::file_size(target) / 2);
        throw FileWriteError(target, {FileWriteStatus::WriteFailed, ENOSPC});
    }
    void WriteJpegFromBmp(const std::string& bmp, const std::string& jpeg) override
    {
        real_.WriteJpegFromBmp(bmp, jpeg);
        fs::resize_file(jpeg, 0);
        throw FileWriteError(jpeg, {FileWriteStatus::WriteFailed, ENOSPC});
    }

private:
    NativeImageServices real_;
};

// A texture that cannot be written is reported by name and reason, the host
// material does not name a file, a file already under the final name is left
// as it was, and no temporary file stays behind.
TEST(TextureExtraction, TexturesThatCannotBeWritten)
{
    const Bytes dds = test::BuildDdsQuadrants(test::DdsKind::Dxt1, 16);
    const Bytes tga = test::BuildTgaQuadrants(false, 16);
    const Bytes old = {'o', 'l', 'd'};
    const std::string longName(300, 'n');
    const struct {
        const char* what;
        TextureFormat format;
        bool keepSource;
        bool fullDisk;       // writes through the file services stop short
        bool fullDiskImages; // the image library's saves stop short
        std::string texture;
        Bytes data;
        bool isDds;
        const char* reason;
    } cases[] = {
        {"a 300-character name", TextureFormat::Targa, false, false, false, longName + ".tga", dds, true,
         "File name too long"},
        {"a 300-character name, copied", TextureFormat::Targa, false, false, false, longName + ".tga", tga, false,
         "File name too long"},
        {"a full disk, Targa copied", TextureFormat::Targa, false, true, false, "Hull.tga", tga, false,
         "No space left on device"},
        {"a full disk, source kept", TextureFormat::Bmp, true, true, false, "Hull.tga", dds, true,
         "No space left on device"},
        {"a full disk for the temporary source", TextureFormat::Bmp, false, true, false, "Hull.tga", dds, true,
         "No space left on device"},
        {"a full disk, DDS converted", TextureFormat::Targa, false, false, true, "Hull.tga", dds, true,
         "No space left on device"},
        {"a full disk, JPEG", TextureFormat::Jpeg, false, false, true, "Hull.tga", dds, true,
         "No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folders folders;
        const std::string library = WriteLibrary(folders.dir, "ship.mat", {{c.texture, c.data, c.isDds}});
        const std::string target =
            ReplaceExtension(JoinPath(folders.textures.string(), SafeFileName(c.texture)), TargetExtension(c.format));
        if (c.texture.size() < 255)
            test::WriteFile(target, old);
        FullDiskFiles fullFiles(folders.temp.string(), 10);
        FullDiskImages fullImages;
        FileServices& files = c.fullDisk ? static_cast<FileServices&>(fullFiles) : folders.files;
        ImageServices& images = c.fullDiskImages ? static_cast<ImageServices&>(fullImages) : folders.images;
        TextureExtractor extractor(folders.Options(c.format, c.keepSource), files, images);

        EXPECT_EQ(extractor.Extract(MaterialOf(library, c.texture)), c.texture);
        ASSERT_EQ(extractor.Problems().size(), 1u);
        const std::string& problem = extractor.Problems()[0];
        EXPECT_TRUE(problem.starts_with(c.texture + ": ")) << problem;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
        EXPECT_NE(problem.find(target), std::string::npos) << problem;
        if (c.texture.size() < 255) {
            EXPECT_EQ(FileContent(target), old);
            EXPECT_EQ(Listing(folders.textures), std::vector<std::string>{fs::path(target).filename().string()});
        } else {
            EXPECT_TRUE(Listing(folders.textures).empty());
        }
        EXPECT_TRUE(Listing(folders.temp).empty());
    }
}

TEST(TextureExtraction, AMissingFolderIsReportedPerTexture)
{
    Folders folders;
    const std::string library = WriteLibrary(folders.dir, "ship.mat",
                                             {{"A.tga", test::BuildDdsQuadrants(test::DdsKind::Dxt1, 8)},
                                              {"B.tga", test::BuildTgaQuadrants(false, 8), false}});
    const std::string gone = (folders.dir.Path() / "gone").string();
    TextureExtractor extractor({gone, TextureFormat::Targa, false}, folders.files, folders.images);
    EXPECT_EQ(extractor.Extract(MaterialOf(library, "A.tga")), "A.tga");
    EXPECT_EQ(extractor.Extract(MaterialOf(library, "B.tga")), "B.tga");
    ASSERT_EQ(extractor.Problems().size(), 2u);
    EXPECT_NE(extractor.Problems()[0].find("No such file or directory"), std::string::npos) << extractor.Problems()[0];
    EXPECT_TRUE(Listing(folders.temp).empty());
}

// An interrupt stops before the next texture; what was written is whole,
// and nothing temporary stays.
TEST(TextureExtraction, StopsBeforeTheNextTexture)
{
    Folders folders;
    const std::string library = WriteLibrary(folders.dir, "ship.mat",
                                             {{"A.tga", test::BuildDdsQuadrants(test::DdsKind::Dxt1, 8)},
                                              {"B.tga", test::BuildDdsQuadrants(test::DdsKind::Dxt1, 8)}});
    std::atomic<bool> stop{false};
    ExtractionOptions options = folders.Options(TextureFormat::Bmp);
    options.Stop = &stop;
    TextureExtractor extractor(options, folders.files, folders.images);
    EXPECT_EQ(extractor.Extract(MaterialOf(library, "A.tga")), (folders.textures / "A.BMP").string());
    stop = true;
    EXPECT_THROW(extractor.Extract(MaterialOf(library, "B.tga")), Interrupted);
    EXPECT_EQ(Listing(folders.textures), std::vector<std::string>{"A.BMP"});
    ExpectQuadrants((folders.textures / "A.BMP").string(), 8, 8);
    EXPECT_TRUE(Listing(folders.temp).empty());
}

// Files published under their final names get the permissions any new file
// gets, though they were made as private temporary files.
TEST(TextureExtraction, WrittenFilesAreNotPrivate)
{
    Folders folders;
    const std::string library =
        WriteLibrary(folders.dir, "ship.mat", {{"A.tga", test::BuildTgaQuadrants(false, 8), false}});
    TextureExtractor extractor(folders.Options(TextureFormat::Targa), folders.files, folders.images);
    const std::string written = extractor.Extract(MaterialOf(library, "A.tga"));
    const std::string reference = folders.dir.File("reference");
    test::WriteFile(reference, {1});
    EXPECT_EQ(fs::status(written).permissions(), fs::status(reference).permissions());
}

TEST(TextureExtraction, OneLibraryLoadPerRunAndNoStandInFromAnother)
{
    const Bytes tga = test::BuildTgaQuadrants(false, 8);
    Folders folders;
    const std::string first = WriteLibrary(folders.dir, "first.mat", {{"A.tga", tga, false}, {"B.tga", tga, false}});
    TextureExtractor extractor(folders.Options(TextureFormat::Targa), folders.files, folders.images);
    EXPECT_EQ(extractor.Extract(MaterialOf(first, "A.tga")), (folders.textures / "A.TGA").string());
    fs::remove(first); // still loaded for the next material of the same library
    EXPECT_EQ(extractor.Extract(MaterialOf(first, "B.tga")), (folders.textures / "B.TGA").string());

    // A library that is no longer a container: its textures are not found,
    // even where the library loaded before has one of that name.
    const std::string broken = folders.dir.File("broken.mat");
    test::WriteFile(broken, Bytes(64, 'x'));
    EXPECT_EQ(extractor.Extract(MaterialOf(broken, "A.tga")), "A.tga");
    // One that cannot be opened ends the extraction with the reader's error.
    EXPECT_THROW(extractor.Extract(MaterialOf(folders.dir.File("gone.mat"), "A.tga")), EFOpenError);
    EXPECT_TRUE(Listing(folders.temp).empty());
}

// A container whose "material library" names, for each material, the
// texture "<material>.tga", whose image (Targa, under MIP0) it holds; with
// one level of detail drawing every material when `levelMaterials` is set.
Bytes ContainerWithTextures(const std::vector<std::pair<std::string, Bytes>>& materials,
                            const std::vector<uint32_t>& levelMaterials = {})
{
    test::UtfWriter w;
    if (!levelMaterials.empty())
        w.Data(w.Folder(w.Folder(0, "VMeshLibrary"), "ship.vms"), "VMeshData",
               test::TriangleBlock(levelMaterials));
    const int materialLibrary = w.Folder(0, "material library");
    for (const auto& [name, image] : materials)
        w.Text(w.Folder(materialLibrary, name), "Dt_name", name + ".tga");
    const int textureLibrary = w.Folder(0, "texture library");
    for (const auto& [name, image] : materials)
        w.Data(w.Folder(textureLibrary, name + ".tga"), "MIP0", image);
    return w.Build();
}

// An import with extraction, as the dialog and `corvane import` make it
// (open, resolve the level, scan the library, OK), reads the model file
// and the library once each: the textures come from the trees the steps
// read, also when the files change or go after the scan.
TEST(TextureExtraction, AnImportReadsEachFileOnce)
{
    const Bytes own = test::BuildTgaQuadrants(false, 8);
    const Bytes scanned = test::BuildTgaQuadrants(true, 8);
    const Bytes later =
        test::BuildTgaQuadrants(false, 8, {Rgb{255, 0, 0}, Rgb{255, 0, 0}, Rgb{255, 0, 0}, Rgb{255, 0, 0}});
    const std::vector<uint32_t> drawn = {generate_crc("own"), generate_crc("shared")};
    const struct {
        const char* what;
        bool removeLibrary;
        bool replaceFiles; // by containers holding other images under the same names
    } cases[] = {{"files unchanged", false, false},
                 {"library removed after the scan", true, false},
                 {"model and library replaced after the scan", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folders folders;
        const std::string model = folders.dir.File("ship.3db");
        const std::string library = folders.dir.File("ship.mat");
        test::WriteFile(model, ContainerWithTextures({{"own", own}}, drawn));
        test::WriteFile(library, ContainerWithTextures({{"shared", scanned}}));

        const test::ReadCount reads;
        ImportSession session;
        ASSERT_EQ(session.Open(model).kind, ModelOpenOutcome::Kind::Opened); // one level: resolved
        ASSERT_EQ(session.Scan(library).kind, LibraryScanOutcome::Kind::Scanned);
        ASSERT_EQ(session.Block().Materials.FoundCount(), 2);
        if (c.removeLibrary)
            fs::remove(library);
        if (c.replaceFiles) {
            test::WriteFile(model, ContainerWithTextures({{"own", later}}, drawn));
            test::WriteFile(library, ContainerWithTextures({{"shared", later}}));
        }

        ImportOptions options;
        options.Extract = true;
        options.Extraction = folders.Options(TextureFormat::Targa);
        host::MemoryModel host;
        host::MemoryModelLibrary lib;
        const ImportReport report =
            BuildHostModel(session, options, lib, host.Handle(), {&folders.files, &folders.images});
        EXPECT_TRUE(report.TextureProblems.empty());

        EXPECT_EQ(reads[model], 1);
        EXPECT_EQ(reads[library], 1);
        ASSERT_EQ(host.materials.size(), 2u);
        for (const host::MemoryMaterial& m : host.materials)
            EXPECT_EQ(m.diffuseTexture, (folders.textures / (m.name + ".TGA")).string()) << m.name;
        EXPECT_EQ(Listing(folders.textures), (std::vector<std::string>{"own.TGA", "shared.TGA"}));
        EXPECT_EQ(FileContent(folders.textures / "own.TGA"), own);
        EXPECT_EQ(FileContent(folders.textures / "shared.TGA"), scanned);
    }
}

// Entries planted in the texture folder: a link at the work folder's name
// the extraction picks first, a link at the texture's final name. Neither
// is written through; the final name gets the texture itself.
TEST(TextureExtraction, PlantedLinksAreNeverWrittenThrough)
{
    for (const TextureFormat format : {TextureFormat::Targa, TextureFormat::Jpeg}) {
        Folders folders;
        const std::string library = WriteLibrary(
            folders.dir, "ship.mat", {{"A.tga", test::BuildDdsQuadrants(test::DdsKind::Dxt1, 8)}});
        const fs::path outside = folders.dir.Path() / "outside";
        fs::create_directories(outside);
        test::WriteFile((outside / "v1").string(), {'v', '1'});
        const std::string first = "0123456789ABCDEF";
        fs::create_symlink(outside, folders.textures / (".corvane-work-" + std::to_string(ProcessId()) + "-" + first));
        const fs::path target = folders.textures / ("A" + std::string(TargetExtension(format)));
        fs::create_symlink(outside / "v1", target);

        TextureExtractor extractor(folders.Options(format), folders.files, folders.images);
        UseTempTokensNext({first});
        EXPECT_EQ(extractor.Extract(MaterialOf(library, "A.tga")), target.string());
        EXPECT_TRUE(extractor.Problems().empty());
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(FileContent((outside / "v1").string()), (Bytes{'v', '1'}));
        EXPECT_EQ(Listing(outside), std::vector<std::string>{"v1"});
        EXPECT_EQ(Listing(folders.textures).size(), 2u); // the texture and the planted link
    }
}

// The bundled sample as the dialog imports it: open, resolve the first level,
// scan the library, OK with extraction in each format. The host model matches
// the expected dump (which names the bare textures) but for the texture
// paths, and each texture file reads back as the library's checker picture.
TEST(TextureExtraction, SampleImportInEveryFormat)
{
    std::ifstream in(CORVANE_SOURCE_DIR "/tests/import/expected/sample_lod0.dump", std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(expected.empty());

    for (const TextureFormat format : {TextureFormat::Targa, TextureFormat::Bmp, TextureFormat::Jpeg}) {
        const std::string extension = TargetExtension(format);
        SCOPED_TRACE(extension);
        Folders folders;
        test::WriteSample(folders.dir.Path().string());
        ImportSession session;
        ASSERT_EQ(session.Open(folders.dir.File(test::kSampleModelName)).kind,
                  ModelOpenOutcome::Kind::Opened);
        session.SelectLevel(0);
        ASSERT_EQ(session.Scan(folders.dir.File(test::kSampleLibraryName)).kind,
                  LibraryScanOutcome::Kind::Scanned);

        ImportOptions options;
        options.Extract = true;
        options.Extraction = folders.Options(format);
        host::MemoryModel model;
        host::MemoryModelLibrary lib;
        const ImportReport report =
            BuildHostModel(session, options, lib, model.Handle(), {&folders.files, &folders.images});
        EXPECT_TRUE(report.TextureProblems.empty());

        std::string want = expected;
        for (const std::string name : {"sample_glass", "sample_hull"}) {
            const std::string bare = "\"" + name + ".tga\"";
            want.replace(want.find(bare), bare.size(), "\"" + (folders.textures / (name + extension)).string() + "\"");
        }
        EXPECT_EQ(model.Dump(), want);

        EXPECT_EQ(Listing(folders.textures),
                  (std::vector<std::string>{"sample_glass" + extension, "sample_hull" + extension}));
        EXPECT_TRUE(Listing(folders.temp).empty());
        const int tolerance = format == TextureFormat::Jpeg ? 48 : 8;
        const struct {
            const char* name;
            Rgb a, b;
        } pictures[] = {{"sample_hull", {200, 60, 40}, {230, 230, 220}},
                        {"sample_glass", {40, 90, 200}, {180, 220, 250}}};
        for (const auto& p : pictures) {
            const Picture picture = ReadPicture((folders.textures / (p.name + extension)).string());
            ASSERT_EQ(picture.width, 16) << p.name;
            ASSERT_EQ(picture.height, 16) << p.name;
            for (const auto& [x, y, want] : {std::tuple{1, 1, p.a}, std::tuple{6, 1, p.b}, std::tuple{6, 14, p.a}}) {
                EXPECT_NEAR(picture.At(x, y).r, want.r, tolerance) << p.name << " " << x << "," << y;
                EXPECT_NEAR(picture.At(x, y).g, want.g, tolerance) << p.name << " " << x << "," << y;
                EXPECT_NEAR(picture.At(x, y).b, want.b, tolerance) << p.name << " " << x << "," << y;
            }
        }
    }
}

} // namespace
} // namespace corvane
