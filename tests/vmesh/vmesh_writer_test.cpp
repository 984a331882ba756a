// Mesh blocks written and parsed back by the mesh block parser.
#include "vmesh/vmesh_writer.h"

#include "vmesh/vmesh.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Seven vertices are split into ranges 0 to 3 and 4 to 6, with six and three indices. The second
// mesh's indices begin at 0 again although its vertices start at 4.
vmesh::MeshBlockContent TwoMeshes(uint16_t format)
{
    vmesh::MeshBlockContent block;
    block.format = format;
    for (int v = 0; v < 7; ++v) {
        vmesh::BlockVertex vertex;
        vertex.position = {float(v), float(2 * v), -float(v)};
        vertex.normal = {0, 1, 0};
        vertex.uv0 = {0.25f * v, 1 - 0.25f * v};
        // No first-set coordinate equals 9, so a parser that took the second set by mistake would
        // fail the check on V.
        vertex.uv1 = {9, 9};
        block.vertices.push_back(vertex);
    }
    block.meshes = {{0xAABBCCDD, 0, 3, 6}, {0x11223344, 4, 6, 3}};
    block.indices = {0, 1, 2, 2, 3, 0, 0, 1, 2};
    return block;
}

TEST(VMeshWriter, ParsesBackInEveryFormatTheGameUses)
{
    for (const uint16_t format : {0x112, 0x212, 0x102, 0x012, 0x142, 0x152, 0x252, 0x002}) {
        SCOPED_TRACE(format);
        const ByteBuffer bytes = vmesh::WriteMeshBlock(TwoMeshes(format));
        TBufferStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
        TVMesh mesh;
        ASSERT_TRUE(mesh.LoadFromStream(stream, true));
        ASSERT_EQ(mesh.Meshes.Count(), 2);
        EXPECT_EQ(mesh.Meshes.Items(1).MaterialId, 0x11223344u);
        EXPECT_EQ(mesh.Meshes.Items(1).StartVertex, 4);
        ASSERT_EQ(mesh.Triangles.Count(), 3);
        EXPECT_EQ(mesh.Triangles.Items(1).Index2, 3);
        ASSERT_EQ(mesh.Vertices.Count(), 7);
        EXPECT_EQ(mesh.Vertices.Items(5).Y, 10.0f);
        // Either bit means there are texture coordinates to compare; vertex 3 has V = 1 - 0.75 =
        // 0.25.
        if (format & 0x300) {
            EXPECT_EQ(mesh.Vertices.Items(3).V, 0.25f);
        }
        if (format & 0x010) {
            EXPECT_EQ(mesh.Vertices.Items(3).NormalY, 1.0f);
        }
    }
}

TEST(VMeshWriter, RefusesWhatTheFormatCannotHold)
{
    vmesh::MeshBlockContent block = TwoMeshes(0x112);
    // 70000 is more than a 16-bit count can state (65535), which is a length error; an unsupported
    // format is an invalid argument instead.
    block.vertices.resize(70000);
    EXPECT_THROW(vmesh::WriteMeshBlock(block), std::length_error);
    EXPECT_THROW(vmesh::WriteMeshBlock(TwoMeshes(0x312)), std::invalid_argument);
    // The writer is stricter than the parser here: position kinds other than 2 can be parsed but
    // not written.
    EXPECT_THROW(vmesh::WriteMeshBlock(TwoMeshes(0x114)), std::invalid_argument);
}

} // namespace
} // namespace corvane
