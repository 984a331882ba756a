// One check of a resolved level: that every group's run of meshes, and the
// vertex and triangle ranges of each of those meshes, lie inside the parsed
// mesh block, and that every triangle names a vertex of its mesh.
#pragma once

#include "vmesh/vmesh.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::model {

// A group's StartVertex that says "no mesh reference": its meshes find their
// vertices by the block's own rule (TMesh::FirstVertex) instead of counting
// from the reference's StartVertex.
inline constexpr int32_t kOwnVertexBase = -1;

// Where one mesh of a group takes its vertices and triangles from.
struct MeshSpan {
    int64_t firstVertex = 0, vertexCount = 0;
    int64_t firstTriangle = 0, triangleCount = 0;
};

// The span of mesh `m` in a group whose StartVertex is `groupStartVertex`.
MeshSpan SpanOfMesh(const TMesh& m, int32_t groupStartVertex);

struct LevelProblem {
    int32_t node = -1;   // the mesh reference node, -1 when the group has none
    uint64_t offset = 0; // offset in that node's record of the field at fault
    std::string what;
    bool blocksBuild = true; // false for what a build passes over (triangles it leaves out)

    std::string Text() const; // "node N, offset O: what"
};

// What does not fit in `group`; empty when the group can be built as it is.
std::vector<LevelProblem> CheckGroup(const TVMesh& level, const TMeshGroup& group);

// What does not fit in any group of the level, group by group.
std::vector<LevelProblem> Validate(const TVMesh& level);

} // namespace corvane::model
