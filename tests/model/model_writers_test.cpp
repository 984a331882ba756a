// The part tree, constructs, hardpoints, mesh references and the material
// and texture libraries as written, read back by the model readers.
#include "model/compound_writer.h"
#include "model/hardpoint_writer.h"
#include "model/library_writer.h"
#include "model/mesh_ref_writer.h"

#include "model/hardpoints.h"
#include "model/material_fields.h"
#include "model/material_library.h"
#include "model/object_refs.h"
#include "model/parts.h"
#include "model/texture_image.h"
#include "support/load.h"
#include "util/crc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane::model {
namespace {

using utf::TreeWriter;

TEST(ModelWriters, CompoundReadsBackWithItsJoints)
{
    TreeWriter tree;
    ConstructOut door;
    door.kind = ConstructKind::Rev;
    door.parent = "Root";
    door.part = "door";
    door.origin = {1, 2, 3};
    // A quarter turn about z. The matrix differs from its transpose, so swapping rows and columns
    // on the way out or in would show.
    door.rotation = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    door.axis = {0, 0, 1};
    door.min = -0.5f;
    door.max = 1.25f;
    // Copies the door, then changes kind and names. The axis and limits stay set, but a Fix record
    // has no place for them.
    ConstructOut fin = door;
    fin.kind = ConstructKind::Fix;
    fin.parent = "door";
    fin.part = "fin";
    // The root has no construct; the other two parts have one each, and the fin hangs on the door,
    // which makes the tree two levels deep.
    AddCompound(tree, {{"Root", "root.3db"}, {"door", "door.3db"}, {"fin", "fin.3db"}}, {door, fin});
    TUTFFile file;
    ASSERT_TRUE(test::LoadBytes(file, tree.Build()));
    const Compound c = ReadCompound(file);
    EXPECT_TRUE(c.problems.empty());
    ASSERT_EQ(c.parts.size(), 3u);
    EXPECT_EQ(c.parts[0].objectName, "Root");
    EXPECT_EQ(c.parts[1].fileName, "door.3db");
    EXPECT_EQ(c.parts[c.Find("fin")].parent, c.Find("door"));
    // placement is an index into constructs, which leads from a part to the record that places it.
    const ConstructRecord& r = c.constructs[c.parts[c.Find("door")].placement];
    EXPECT_EQ(r.kind, ConstructKind::Rev);
    EXPECT_EQ(r.position, door.origin);
    EXPECT_EQ(r.rotation, door.rotation);
    EXPECT_EQ(r.axis, door.axis);
    const int32_t rev = file.FindNode("\\Cmpnd\\Cons\\Rev");
    ASSERT_GE(rev, 0);
    // The limits are read from the node's raw bytes, two floats for the single Rev record:
    // minimum, then maximum.
    EXPECT_EQ(ReadConstructLimits(file.NodeAt(rev).Data()), (std::vector<float>{-0.5f, 1.25f}));
    // One Fix record: two names of 64 bytes, a position of 12 and a rotation of 36 make 176.
    EXPECT_EQ(file.NodeAt(file.FindNode("\\Cmpnd\\Cons\\Fix")).UsedSize(), 176u);
    ConstructOut longName;
    // 64 letters would fill the name field and leave no zero byte at its end. The writer refuses
    // such a name with an exception, although the reader accepts one.
    longName.part = std::string(64, 'a');
    EXPECT_THROW(WriteConstructs(ConstructKind::Fix, {longName}), std::invalid_argument);
}

TEST(ModelWriters, HardpointsReadBack)
{
    TreeWriter tree;
    const int part = tree.Folder(TreeWriter::kRoot, "door.3db");
    // The revolute point is passed first but reads back second, because fixed points are listed
    // before revolute ones.
    Hardpoint gun{"HpWeapon01", true, {1, 2, 3}, {0, 0, 1, 0, 1, 0, -1, 0, 0}, {0, 1, 0}, -0.7f, 1.0f};
    Hardpoint light{"HpLight", false, {4, 5, 6}};
    AddHardpoints(tree, part, {gun, light});
    TUTFFile file;
    ASSERT_TRUE(test::LoadBytes(file, tree.Build()));
    const Hardpoints read = ReadHardpoints(file, "door.3db");
    EXPECT_TRUE(read.problems.empty());
    ASSERT_EQ(read.points.size(), 2u);
    EXPECT_EQ(read.points[0].name, "HpLight");
    EXPECT_EQ(read.points[0].position, light.position);
    EXPECT_TRUE(read.points[1].revolute);
    EXPECT_EQ(read.points[1].orientation, gun.orientation);
    EXPECT_EQ(read.points[1].min, gun.min);
    EXPECT_EQ(read.points[1].max, gun.max);
}

TEST(ModelWriters, LibrariesReadBack)
{
    TreeWriter tree;
    // An optional without a value stands for a field that is not written. Glass lacks the emissive
    // colour and plain the diffuse one, so reading back must show the difference.
    MaterialOut glass{"glass", "DcDtOcOtTwo", std::array<float, 3>{0.5f, 0.25f, 1}, std::nullopt, 0.6f, "glass.tga", ""};
    MaterialOut plain{"plain", "DcDtEc", std::nullopt, std::array<float, 3>{1, 1, 0}, std::nullopt, "", ""};
    AddMaterialLibrary(tree, TreeWriter::kRoot, {glass, plain});
    AddTextureLibrary(tree, TreeWriter::kRoot, {{"glass.tga", {'D', 'D', 'S', ' ', 1, 2}}});
    TUTFFile file;
    ASSERT_TRUE(test::LoadBytes(file, tree.Build()));
    // The reader lists every child; "Material count" is one.
    std::vector<MaterialEntry> entries = ReadMaterialLibrary(file);
    // Without this the count node would be taken for a material, and the indices below would
    // depend on where it was written.
    std::erase_if(entries, [](const MaterialEntry& e) { return e.name == "Material count"; });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, generate_crc("glass"));
    EXPECT_EQ(entries[0].textureName, "glass.tga");
    const MaterialFields g = ReadMaterialFields(file, entries[0].node);
    EXPECT_EQ(g.type, "DcDtOcOtTwo");
    // The writer takes three colour parts; the fourth, 1, is added on reading.
    EXPECT_EQ(g.diffuse, (std::array<float, 4>{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(g.opacity, 0.6f);
    // MaterialOut is given no flags here, so this value comes from the writer.
    EXPECT_EQ(g.diffuseFlags, kTextureFlags);
    const MaterialFields p = ReadMaterialFields(file, entries[1].node);
    EXPECT_EQ(p.emissive, (std::array<float, 3>{1, 1, 0}));
    EXPECT_FALSE(p.diffuse);
    // The name is found without regard to letter case. The image keeps its whole data, the four
    // letters of "DDS " and two more bytes, 6 in all.
    const auto image = FindTextureImage(file, "GLASS.TGA");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->kind, TextureImageKind::Dds);
    EXPECT_EQ(image->bytes.size(), 6u);
    // The stored count is 2, the materials only; it does not count its own node.
    EXPECT_EQ(ReadLE32(&file.NodeAt(file.FindNode("\\Material library\\Material count")).Data()[0]), 2u);
}

TEST(ModelWriters, MeshRefReadsBackWithItsBounds)
{
    // The lowest and highest values come from different points, so the box has to be gathered axis
    // by axis: x runs from -1 to 3, y from 0 to 4, z from -2 to 2.
    const std::vector<std::array<float, 3>> points{{-1, 0, 2}, {3, 4, -2}, {1, 1, 1}};
    const MeshBounds bounds = BoundsOf(points);
    EXPECT_EQ(bounds.min, (std::array<float, 3>{-1, 0, -2}));
    EXPECT_EQ(bounds.max, (std::array<float, 3>{3, 4, 2}));
    for (const auto& p : points) {
        const float dx = p[0] - bounds.centre[0], dy = p[1] - bounds.centre[1], dz = p[2] - bounds.centre[2];
        // No tolerance is allowed: a radius rounded below the farthest point's distance would
        // fail. Where the centre lies is left open.
        EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), bounds.radius);
    }
    // The size word is not set here, so the WellSigned check below also covers what is written
    // without the caller's help.
    MeshRef ref;
    ref.blockId = 0x1234;
    ref.startVertex = 3;
    ref.vertexCount = 9;
    ref.startIndex = 12;
    ref.indexCount = 6;
    ref.startMesh = 1;
    ref.meshCount = 2;
    TreeWriter tree;
    const int part = tree.Folder(tree.Folder(TreeWriter::kRoot, "x.3db"), "VMeshPart");
    tree.Data(part, "VMeshRef", WriteMeshRef(ref, bounds));
    TUTFFile file;
    ASSERT_TRUE(test::LoadBytes(file, tree.Build()));
    const ObjectRefs refs = ReadObjectRefs(file, "x.3db");
    ASSERT_TRUE(refs.direct.record);
    EXPECT_TRUE(refs.direct.record->WellSigned());
    EXPECT_EQ(refs.direct.record->blockId, 0x1234u);
    EXPECT_EQ(refs.direct.record->indexCount, 6);
    EXPECT_EQ(refs.direct.record->meshCount, 2);
    // The bounds are not read from the parsed record but from the node's raw bytes, which the
    // reference leads to through its node index.
    const MeshBounds back = ReadMeshBounds(file.NodeAt(refs.direct.node).Data());
    EXPECT_EQ(back.max, bounds.max);
    EXPECT_EQ(back.radius, bounds.radius);
}

} // namespace
} // namespace corvane::model
