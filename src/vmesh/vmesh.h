// The mesh data model: one parsed mesh block (meshes, triangles, vertices),
// the materials its meshes name, and the groups of meshes that model parts
// draw from it.
#pragma once

#include "util/errors.h"
#include "vmesh/buffer_stream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// An owning list with checked access: Items() outside 0..Count-1 throws
// EListError "List index out of bounds (%d)".
template <typename T> class OwningList {
public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    T& Items(int32_t index)
    {
        if (index < 0 || index >= Count())
            ThrowListIndexError(index);
        return items_[index];
    }
    const T& Items(int32_t index) const { return const_cast<OwningList*>(this)->Items(index); }
    void Clear()
    {
        items_.clear();
        items_.shrink_to_fit();
    }
    void Reserve(size_t n) { items_.reserve(n); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }

protected:
    std::vector<T> items_;
};

// A run of the block's meshes that one model part uses.
struct TMeshGroup {
    std::string Name;
    int32_t StartMesh = 0;
    int32_t MeshCount = 0;
    int32_t StartVertex = 0; // the following four are kept from the mesh reference
    int32_t VertexCount = 0;
    int32_t StartIndex = 0;
    int32_t IndexCount = 0;
    float OffsetX = 0.0f;
    float OffsetY = 0.0f;
    float OffsetZ = 0.0f;
    int32_t RefNode = -1; // the mesh reference node the group came from; -1 for none
};

struct TMaterial {
    uint32_t Id = 0;         // name hash of the material's name; never changes
    std::string Name;        // 8 upper-case hex digits of Id until a library names it
    std::string LibraryFile; // library that supplied it
    std::string TextureName;
    int32_t NodeIndex = -1; // its node in that library
    bool Found = false;
};

// One mesh record. Its vertex numbers count from the base of its group, and
// a StartVertex of 0 starts a new group; the list works out where each mesh's
// vertices and triangles begin when the mesh is added.
class TMesh {
public:
    uint32_t MaterialId = 0;
    int32_t StartVertex = 0;
    int32_t EndVertex = 0; // inclusive
    int32_t IndexCount = 0;

    int32_t VertexCount() const { return EndVertex - StartVertex + 1; }
    int32_t TriangleCount() const { return IndexCount / 3; }
    // Positions in Vertices and Triangles. 64-bit: a hostile block can push
    // the sums past 32 bits.
    int64_t FirstVertex() const { return vertexBase_ + StartVertex; }
    int64_t LastVertex() const { return FirstVertex() + VertexCount() - 1; }
    int64_t FirstTriangle() const { return firstTriangle_; }
    int64_t LastTriangle() const { return firstTriangle_ + TriangleCount() - 1; }

private:
    friend class TMeshes;
    int64_t vertexBase_ = 0;
    int64_t firstTriangle_ = 0;
};

struct TTriangle {
    int32_t Index1 = 0, Index2 = 0, Index3 = 0; // from the first vertex of the owning mesh
};

struct TVertex {
    float X = 0, Y = 0, Z = 0;
    float NormalX = 0, NormalY = 0, NormalZ = 0;
    float U = 0, V = 0;
};

class TMeshGroups : public OwningList<TMeshGroup> {
public:
    int32_t Add(std::string name, int32_t startMesh, int32_t meshCount, int32_t startVertex, int32_t vertexCount,
                int32_t startIndex, int32_t indexCount, float offsetX, float offsetY, float offsetZ);
    // First group whose name is exactly `name` (case counts), or -1.
    int32_t FindByName(std::string_view name) const;
};

class TMaterials : public OwningList<TMaterial> {
public:
    // Inserts in ascending unsigned Id order; returns the new index.
    int32_t Add(uint32_t id, std::string name, std::string libraryFile, std::string textureName, int32_t nodeIndex,
                bool found);
    int32_t FindById(uint32_t id) const;
    int32_t FoundCount() const;
};

class TMeshes : public OwningList<TMesh> {
public:
    int32_t Add(uint32_t materialId, int32_t startVertex, int32_t endVertex, int32_t indexCount);
};

class TTriangles : public OwningList<TTriangle> {
public:
    int32_t Add(int32_t index1, int32_t index2, int32_t index3)
    {
        items_.push_back({index1, index2, index3});
        return Count() - 1;
    }
};

class TVertices : public OwningList<TVertex> {
public:
    int32_t Add(const TVertex& v)
    {
        items_.push_back(v);
        return Count() - 1;
    }
};

// The name a material gets before a library names it: Id as 8 upper-case
// hexadecimal digits.
std::string MaterialIdName(uint32_t id);

class TVMesh {
public:
    TMeshGroups Groups;
    TMaterials Materials;
    TMeshes Meshes;
    TTriangles Triangles;
    TVertices Vertices;
    // The diffuse colour of each vertex, as the block stores it (a Direct3D
    // colour: blue in the low byte, then green, red and alpha), when its
    // vertex format has one; empty otherwise.
    std::vector<uint32_t> VertexColours;

    void Clear();

    // Parses one mesh block. Returns false, changing nothing, for a header
    // that is not a triangle-list block. Throws EReadError "Stream read
    // error" when the block is shorter than its counts; what was read in
    // full before that stays.
    bool LoadFromStream(TBufferStream& stream, bool rewind);

    bool HasGeometry() const { return !Meshes.Empty() && !Triangles.Empty() && !Vertices.Empty(); }
};

} // namespace corvane
