#include "convert/material_index.h"
#include "model/mesh_blocks.h"
#include "support/temp_dir.h"
#include "support/utf_writer.h"
#include "util/crc.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/resource.h>

namespace corvane::convert {
namespace {

using test::Bytes;
using test::UtfWriter;

struct Def {
    std::string material;
    std::string dtName;  // "" for none
    std::string texture; // texture node to add, "" for none
};

Bytes Library(const std::vector<Def>& defs)
{
    UtfWriter w;
    const int materials = w.Folder(0, "material library");
    const int textures = w.Folder(0, "texture library");
    for (const Def& d : defs) {
        const int m = w.Folder(materials, d.material);
        if (!d.dtName.empty())
            w.Text(m, "Dt_name", d.dtName);
        if (!d.texture.empty())
            w.Data(w.Folder(textures, d.texture), "MIP0", Bytes(8, 1));
    }
    return w.Build();
}

void Write(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    test::WriteFile(path.string(), bytes);
}

class MaterialIndexTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path Root() const { return dir.Path() / "DATA"; }
    void SetUp() override
    {
        // Ranked A/... before b/... before c/d/... whatever the letter case.
        Write(Root() / "b" / "ships.MAT", Library({{"Hull_Red", "hull.tga", "hull.tga"}, {"glass", "", ""}}));
        Write(Root() / "A" / "first.mat", Library({{"hull_red", "hull.tga", "Hull.TGA"}, {"hull_red", "", ""}}));
        Write(Root() / "c" / "d" / "deep.mat", Library({{"engine", "missing.tga", ""}}));
        Write(Root() / "c" / "broken.mat", Bytes{'n', 'o', 't', ' ', 'U', 'T', 'F'});
        Write(Root() / "c" / "notes.txt", Library({{"ignored", "", ""}}));
    }
};

TEST_F(MaterialIndexTest, FirstLibraryInRankOrderWinsWhateverTheThreadCount)
{
    for (unsigned jobs : {1u, 2u, 8u}) {
        SCOPED_TRACE(jobs);
        const MaterialIndex index = MaterialIndex::Build(Root().string(), jobs);
        ASSERT_EQ(index.Libraries().size(), 4u);
        EXPECT_EQ(std::filesystem::path(index.Libraries()[0]).filename(), "first.mat");
        EXPECT_EQ(std::filesystem::path(index.Libraries()[1]).filename(), "ships.MAT");
        EXPECT_EQ(index.MaterialCount(), 3u);

        const IndexedMaterial* hull = index.Find(generate_crc("HULL_RED"));
        ASSERT_NE(hull, nullptr);
        EXPECT_EQ(hull->name, "hull_red");    // first node of the first library
        EXPECT_EQ(hull->textureName, "Hull.TGA"); // as the texture node spells it
        EXPECT_EQ(hull->library, (Root() / "A" / "first.mat").string());
        const IndexedMaterial* engine = index.Find(generate_crc("engine"));
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->textureName, ""); // its library lacks the texture
        EXPECT_EQ(index.Find(generate_crc("ignored")), nullptr);

        ASSERT_EQ(index.Problems().size(), 1u);
        EXPECT_NE(index.Problems()[0].find("broken.mat: not a UTF container"), std::string::npos);
    }
}

TEST_F(MaterialIndexTest, ResolvesOnlyWhatNoLibraryResolvedYet)
{
    const MaterialIndex index = MaterialIndex::Build(Root().string(), 2);
    TMaterials materials;
    materials.Add(generate_crc("hull_red"), MaterialIdName(generate_crc("hull_red")), "", "", -1, false);
    materials.Add(generate_crc("glass"), "glass_from_model", "model.cmp", "own.tga", 7, true);
    materials.Add(generate_crc("unknown"), MaterialIdName(generate_crc("unknown")), "", "", -1, false);
    EXPECT_EQ(index.Resolve(materials), 1);
    const TMaterial& hull = materials.Items(materials.FindById(generate_crc("hull_red")));
    EXPECT_TRUE(hull.Found);
    EXPECT_EQ(hull.Name, "hull_red");
    EXPECT_EQ(hull.TextureName, "Hull.TGA");
    EXPECT_EQ(hull.LibraryFile, (Root() / "A" / "first.mat").string());
    EXPECT_GT(hull.NodeIndex, 0);
    const TMaterial& glass = materials.Items(materials.FindById(generate_crc("glass")));
    EXPECT_EQ(glass.Name, "glass_from_model");
    EXPECT_EQ(glass.LibraryFile, "model.cmp");
    EXPECT_FALSE(materials.Items(materials.FindById(generate_crc("unknown"))).Found);
}

// Where libraries define the same material, the first by path with letters
// folded to upper case wins: not "B.mat" (first by bytes), nor "_x.mat"
// (first with letters folded to lower case).
TEST(MaterialIndex, FirstByPathWithLettersFoldedToUpperCaseWins)
{
    test::TempDir dir;
    for (const char* name : {"B", "_x", "a"})
        Write(dir.Path() / (std::string(name) + ".mat"),
              Library({{"hull", std::string(name) + ".tga", std::string(name) + ".tga"}}));
    const MaterialIndex index = MaterialIndex::Build(dir.Path().string(), 2);
    const IndexedMaterial* hull = index.Find(generate_crc("hull"));
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->textureName, "a.tga");
    EXPECT_EQ(hull->library, (dir.Path() / "a.mat").string());
}

// Materials that only a model file's own library defines are found too,
// after every .mat: a .mat's definition wins over a model's, even where the
// model's path ranks first; between models, the first by path wins.
TEST(MaterialIndex, ModelFilesOwnLibrariesRankAfterEveryMatFile)
{
    test::TempDir dir;
    auto model = [](const std::vector<Def>& defs) {
        UtfWriter w;
        const int materials = w.Folder(0, "Material library");
        const int textures = w.Folder(0, "Texture library");
        for (const Def& d : defs) {
            w.Text(w.Folder(materials, d.material), "Dt_name", d.dtName);
            w.Data(w.Folder(textures, d.texture), "MIP0", Bytes(8, 1));
        }
        return w.Build();
    };
    Write(dir.Path() / "a" / "first.cmp", model({{"shared", "a.tga", "a.tga"}, {"own", "own.tga", "own.tga"}}));
    Write(dir.Path() / "b" / "second.3DB", model({{"own", "b.tga", "b.tga"}, {"inner", "i.tga", "i.tga"}}));
    Write(dir.Path() / "z" / "last.mat", Library({{"shared", "z.tga", "z.tga"}}));
    Write(dir.Path() / "c" / "broken.cmp", Bytes{'n', 'o', 't', ' ', 'U', 'T', 'F'});
    const MaterialIndex index = MaterialIndex::Build(dir.Path().string(), 2);
    const auto libraryOf = [&](const char* name) {
        const IndexedMaterial* m = index.Find(generate_crc(name));
        return m ? std::filesystem::path(m->library).filename().string() + ":" + m->textureName : std::string();
    };
    EXPECT_EQ(libraryOf("shared"), "last.mat:z.tga");
    EXPECT_EQ(libraryOf("own"), "first.cmp:own.tga");
    EXPECT_EQ(libraryOf("inner"), "second.3DB:i.tga");
    EXPECT_EQ(index.Libraries().size(), 1u);
    EXPECT_EQ(index.IndexedCount(), 1u);
    EXPECT_EQ(index.ModelFileCount(), 2u);
    EXPECT_TRUE(index.Problems().empty()); // a broken model is the mesh block index's to report
}

TEST(MaterialIndex, MissingFolderIsAnError)
{
    test::TempDir dir;
    EXPECT_THROW(MaterialIndex::Build(dir.File("nowhere"), 1), EFOpenError);
}

} // namespace
} // namespace corvane::convert

namespace corvane::convert {
namespace {

// Linked folders: one leading outside is searched, once; a link back up and
// a second way to a folder already searched are passed over with a note. A
// library that is not a container is a note and not counted as indexed.
TEST(GameFolderIndex, LinkedFoldersAreFollowedOnceAndOnlyUsableFilesCount)
{
    test::TempDir dir;
    const std::filesystem::path root = dir.Path() / "DATA", outside = dir.Path() / "elsewhere";
    Write(root / "ships" / "ships.mat", Library({{"hull", "", ""}}));
    Write(root / "broken.mat", Bytes{'n', 'o', 't'});
    Write(outside / "more.mat", Library({{"engine", "", ""}}));
    std::filesystem::create_directory_symlink(outside, root / "linked");
    std::filesystem::create_directory_symlink(outside, root / "linked_again");
    std::filesystem::create_directory_symlink(root, root / "ships" / "up");

    const MaterialIndex index = MaterialIndex::Build(root.string(), 1);
    EXPECT_EQ(index.MaterialCount(), 2u);
    EXPECT_EQ(index.IndexedCount(), 2u);
    EXPECT_EQ(index.Libraries().size(), 3u);
    const std::vector<std::string>& notes = index.Problems();
    ASSERT_EQ(notes.size(), 3u);
    const auto noted = [&](const std::string& what) {
        return std::any_of(notes.begin(), notes.end(),
                           [&](const std::string& n) { return n.find(what) != std::string::npos; });
    };
    EXPECT_TRUE(noted("broken.mat"));
    EXPECT_TRUE(noted("linked_again: a linked folder that leads to a folder already searched"));
    EXPECT_TRUE(noted("up: a linked folder that leads to a folder already searched"));
}

long PeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Huge files that cost no disk (sparse): zeros, and a UTF header whose
// node block claims the whole file. Both indexes pass over them from their
// first bytes, with a note, and memory stays where it was.
TEST(GameFolderIndex, HugeFilesAreJudgedByTheirHeaderAlone)
{
    test::TempDir dir;
    const std::filesystem::path root = dir.Path() / "DATA";
    Write(root / "ships.mat", Library({{"hull", "", ""}}));
    const uint64_t huge = uint64_t(3) << 30;
    const auto sparse = [&](const std::string& name, const Bytes& start) {
        test::WriteFile((root / name).string(), start);
        std::filesystem::resize_file(root / name, huge);
    };
    sparse("huge.mat", {});
    sparse("huge.vms", {});
    Bytes header = UtfWriter().Build();
    header.resize(40);
    header[12] = 0xFF, header[13] = 0xFF, header[14] = 0xFF, header[15] = 0x7F; // a node block of 2 GB
    sparse("headed.mat", header);
    sparse("headed.cmp", header);

    const long before = PeakResidentKiB();
    const MaterialIndex materials = MaterialIndex::Build(root.string(), 2);
    const model::MeshBlockIndex blocks = model::MeshBlockIndex::Build(root.string());
    EXPECT_LT(PeakResidentKiB() - before, 64 * 1024) << "KiB more at the peak";

    EXPECT_EQ(materials.MaterialCount(), 1u);
    ASSERT_EQ(materials.Problems().size(), 2u);
    ASSERT_EQ(blocks.Problems().size(), 2u);
    for (const auto* problems : {&materials.Problems(), &blocks.Problems()})
        for (const std::string& problem : *problems)
            EXPECT_TRUE(problem.find("not a UTF container") != std::string::npos ||
                        problem.find("larger than any game file") != std::string::npos)
                << problem;
}

} // namespace
} // namespace corvane::convert
