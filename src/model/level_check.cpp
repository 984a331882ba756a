/*
 * Checks that what a mesh group refers to lies inside its parsed block, from the outside in: the
 * run of meshes, then the vertex and triangle ranges of each mesh, then the indices in each
 * triangle. A range that fails stops the checks that would have to read through it. SpanOfMesh
 * works out the ranges, and Validate gathers the findings of CheckGroup for all groups.
 */
#include "model/level_check.h"

#include <algorithm>

namespace corvane::model {
namespace {

// Offsets of a mesh reference's fields.
constexpr uint64_t kStartVertexAt = 8;
constexpr uint64_t kStartMeshAt = 16;

std::string Range(int64_t first, int64_t count)
{
    return std::to_string(first) + "+" + std::to_string(count);
}

bool Inside(int64_t first, int64_t count, int64_t size)
{
    // An empty or negative count fits anywhere. Comparing with size - first avoids a sum that
    // could overflow: first 90 and count 20 in a size of 100 fail, as 20 is more than 10.
    return count <= 0 || (first >= 0 && first < size && count <= size - first);
}

} // namespace

MeshSpan SpanOfMesh(const TMesh& m, int32_t groupStartVertex)
{
    MeshSpan s;
    // With a group start of 100 and a mesh StartVertex of 20 the first vertex is 120. Widening
    // before the addition keeps large values from overflowing 32 bits.
    s.firstVertex = groupStartVertex == kOwnVertexBase ? m.FirstVertex() : int64_t{groupStartVertex} + m.StartVertex;
    // EndVertex is inclusive, hence the 1: vertices 20 to 29 are 10. An end before the start
    // counts as no vertices.
    s.vertexCount = std::max<int64_t>(int64_t{m.EndVertex} - m.StartVertex + 1, 0);
    s.firstTriangle = m.FirstTriangle();
    s.triangleCount = std::max(m.TriangleCount(), 0);
    return s;
}

std::string LevelProblem::Text() const
{
    return "node " + std::to_string(node) + ", offset " + std::to_string(offset) + ": " + what;
}

std::vector<LevelProblem> CheckGroup(const TVMesh& level, const TMeshGroup& group)
{
    std::vector<LevelProblem> problems;
    const std::string name = "group '" + group.Name + "'";
    if (!Inside(group.StartMesh, group.MeshCount, level.Meshes.Count())) {
        problems.push_back({group.RefNode, kStartMeshAt,
                            name + ": meshes " + Range(group.StartMesh, group.MeshCount) + " outside the block's " +
                                std::to_string(level.Meshes.Count()) + " meshes"});
        // The loop below would index meshes outside the block.
        return problems;
    }
    for (int32_t j = group.StartMesh; j < group.StartMesh + group.MeshCount; ++j) {
        const TMesh& m = level.Meshes.Items(j);
        const MeshSpan s = SpanOfMesh(m, group.StartVertex);
        const std::string mesh = name + ", mesh " + std::to_string(j);
        // No `continue` here, since the triangle checks need just the mesh's vertex count and not
        // the vertices themselves.
        if (!Inside(s.firstVertex, s.vertexCount, level.Vertices.Count()))
            problems.push_back({group.RefNode, kStartVertexAt,
                                mesh + ": vertices " + Range(s.firstVertex, s.vertexCount) + " outside the block's " +
                                    std::to_string(level.Vertices.Count()) + " vertices"});
        if (!Inside(s.firstTriangle, s.triangleCount, level.Triangles.Count())) {
            problems.push_back({group.RefNode, kStartMeshAt,
                                mesh + ": triangles " + Range(s.firstTriangle, s.triangleCount) +
                                    " outside the block's " + std::to_string(level.Triangles.Count()) + " triangles"});
            continue;
        }
        int64_t stray = 0;
        for (int64_t t = 0; t < s.triangleCount; ++t) {
            const TTriangle& r = level.Triangles.Items(static_cast<int32_t>(s.firstTriangle + t));
            // Indices count from the mesh's own first vertex: with 10 vertices, 9 is the last good
            // index and 10 is stray.
            if (std::max({r.Index1, r.Index2, r.Index3}) >= s.vertexCount ||
                std::min({r.Index1, r.Index2, r.Index3}) < 0)
                ++stray;
        }
        // One problem per mesh carries the number of strays, and its `false` marks it as not
        // blocking a build.
        if (stray)
            problems.push_back({group.RefNode, kStartMeshAt,
                                mesh + ": " + std::to_string(stray) + " triangle(s) name a vertex outside the mesh's " +
                                    std::to_string(s.vertexCount),
                                false});
    }
    return problems;
}

std::vector<LevelProblem> Validate(const TVMesh& level)
{
    std::vector<LevelProblem> problems;
    for (const TMeshGroup& group : level.Groups) {
        std::vector<LevelProblem> more = CheckGroup(level, group);
        problems.insert(problems.end(), more.begin(), more.end());
    }
    return problems;
}

} // namespace corvane::model
