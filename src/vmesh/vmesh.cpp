/*
 * Turns a mesh block from a byte stream into the model's lists, and implements adding to and
 * searching those lists. Loading checks the header, clears the old model, then reads meshes,
 * triangles and vertices in that order, because a section has no stored offset and begins where
 * the one before it ended. A mesh takes its base positions from the mesh added before it, so
 * meshes must be added in block order. Materials stay sorted by id, which the binary search
 * depends on.
 */
#include "vmesh/vmesh.h"

#include "util/byte_reader.h"

#include "vmesh/vertex_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace corvane {
namespace {

// The 16-byte block header.
struct BlockHeader {
    uint32_t blockKind;     // must be 1
    uint32_t primitiveKind; // must be 4: a list of separate triangles
    uint16_t meshCount;
    uint16_t indexCount;
    uint16_t vertexFormat;
    uint16_t vertexCount;
};

constexpr size_t kHeaderSize = 16;
constexpr size_t kMeshRecordSize = 12;
constexpr size_t kTriangleRecordSize = 6;

// Reads `count` records of `size` bytes in chunks and hands each complete
// record to `onRecord`. When the stream runs out, the records read in full
// are still handed over before "Stream read error" is thrown.
template <typename OnRecord> void ReadRecords(TBufferStream& stream, size_t size, size_t count, OnRecord&& onRecord)
{
    uint8_t chunk[16 * 1024];
    // Chunks hold whole records, so none straddles two reads: 12-byte records go 1365 at a time.
    // The size must be nonzero and no larger than the chunk.
    const size_t perChunk = sizeof chunk / size;
    while (count > 0) {
        const size_t want = std::min(count, perChunk);
        const int64_t got = stream.Read(chunk, static_cast<int64_t>(want * size));
        // Division drops a record cut off by the end: 30 bytes of 12-byte records give 2.
        const size_t whole = static_cast<size_t>(got) / size;
        for (size_t i = 0; i < whole; ++i)
            onRecord(chunk + i * size);
        if (whole < want)
            ThrowStreamReadError();
        count -= want;
    }
}

} // namespace

std::string MaterialIdName(uint32_t id)
{
    // Eight digits and the terminating null; 0x1A2B becomes "00001A2B".
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(id));
    return text;
}

int32_t TMeshGroups::Add(std::string name, int32_t startMesh, int32_t meshCount, int32_t startVertex,
                         int32_t vertexCount, int32_t startIndex, int32_t indexCount, float offsetX, float offsetY,
                         float offsetZ)
{
    items_.push_back({std::move(name), startMesh, meshCount, startVertex, vertexCount, startIndex, indexCount, offsetX,
                      offsetY, offsetZ});
    return Count() - 1;
}

int32_t TMeshGroups::FindByName(std::string_view name) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (items_[i].Name == name)
            return i;
    return -1;
}

int32_t TMaterials::Add(uint32_t id, std::string name, std::string libraryFile, std::string textureName,
                        int32_t nodeIndex, bool found)
{
    // Finds the place after any equal ids, so a duplicate id goes behind the earlier ones.
    // Inserting shifts the later materials, so an index obtained before may now name another
    // material.
    auto at =
        std::upper_bound(items_.begin(), items_.end(), id, [](uint32_t v, const TMaterial& m) { return v < m.Id; });
    at = items_.insert(at, {id, std::move(name), std::move(libraryFile), std::move(textureName), nodeIndex, found});
    return static_cast<int32_t>(at - items_.begin());
}

int32_t TMaterials::FindById(uint32_t id) const
{
    // Without this test an empty list would give high = -1 and middle = 0, and the loop would read
    // an element that does not exist.
    if (items_.empty())
        return -1;
    int32_t low = 0;
    int32_t high = Count() - 1;
    int32_t middle = high / 2;
    for (;;) {
        const uint32_t at = items_[middle].Id;
        if (at == id)
            return middle;
        if (at < id)
            low = middle + 1;
        else
            high = middle - 1;
        // The bounds are signed because high becomes -1 when the id is smaller than the first one.
        if (high < low)
            return -1;
        middle = low + (high - low) / 2;
    }
}

int32_t TMaterials::FoundCount() const
{
    return static_cast<int32_t>(
        std::count_if(items_.begin(), items_.end(), [](const TMaterial& m) { return m.Found; }));
}

// The first mesh keeps both bases at 0. If it ends at vertex 99, a next mesh with StartVertex 0
// gets base 100, and one after that with StartVertex 50 keeps base 100, so its FirstVertex is 150.
int32_t TMeshes::Add(uint32_t materialId, int32_t startVertex, int32_t endVertex, int32_t indexCount)
{
    TMesh mesh;
    mesh.MaterialId = materialId;
    mesh.StartVertex = startVertex;
    mesh.EndVertex = endVertex;
    mesh.IndexCount = indexCount;
    if (!items_.empty()) {
        const TMesh& previous = items_.back();
        // A StartVertex of 0 starts a new group, numbered from the end of the
        // previous mesh.
        mesh.vertexBase_ = previous.vertexBase_ + (startVertex == 0 ? int64_t{previous.EndVertex} + 1 : 0);
        mesh.firstTriangle_ = previous.firstTriangle_ + previous.TriangleCount();
    }
    items_.push_back(mesh);
    return Count() - 1;
}

void TVMesh::Clear()
{
    Vertices.Clear();
    VertexColours.clear();
    VertexColours.shrink_to_fit();
    Triangles.Clear();
    Meshes.Clear();
    Materials.Clear();
    Groups.Clear();
}

bool TVMesh::LoadFromStream(TBufferStream& stream, bool rewind)
{
    if (rewind)
        stream.Seek(0, TBufferStream::FromBeginning);

    uint8_t raw[kHeaderSize];
    stream.ReadExact(raw, kHeaderSize);
    const BlockHeader header{ReadLE32(raw),      ReadLE32(raw + 4),  ReadLE16(raw + 8),
                             ReadLE16(raw + 10), ReadLE16(raw + 12), ReadLE16(raw + 14)};
    if (header.blockKind != 1 || header.primitiveKind != 4)
        return false;

    // A short or unsuitable header has left by now with the old model intact. Groups go too, so
    // they have to be added after loading.
    Clear();
    Meshes.Reserve(header.meshCount);
    ReadRecords(stream, kMeshRecordSize, header.meshCount, [this](const uint8_t* r) {
        const uint32_t materialId = ReadLE32(r);
        Meshes.Add(materialId, ReadLE16(r + 4), ReadLE16(r + 6), ReadLE16(r + 8));
        // Meshes may share a material, so the lookup keeps one entry per id; the entry stays
        // marked as not found.
        if (Materials.FindById(materialId) == -1)
            Materials.Add(materialId, MaterialIdName(materialId), "", "", -1, false);
    });

    const size_t triangleCount = header.indexCount / 3;
    Triangles.Reserve(triangleCount);
    ReadRecords(stream, kTriangleRecordSize, triangleCount,
                [this](const uint8_t* r) { Triangles.Add(ReadLE16(r), ReadLE16(r + 2), ReadLE16(r + 4)); });

    // Format 0x152, for example, gives 36-byte records: position at 0, normal at 12, diffuse at
    // 24, texture set at 28.
    const VertexLayout layout = LayoutOfVertexFormat(header.vertexFormat);
    Vertices.Reserve(header.vertexCount);
    if (layout.diffuseAt >= 0)
        VertexColours.reserve(header.vertexCount);
    ReadRecords(stream, layout.size, header.vertexCount, [this, &layout](const uint8_t* r) {
        TVertex v;
        v.X = ReadLEFloat(r);
        v.Y = ReadLEFloat(r + 4);
        v.Z = ReadLEFloat(r + 8);
        // Parts the format lacks keep the zeros TVertex starts with.
        if (layout.normalAt >= 0) {
            v.NormalX = ReadLEFloat(r + layout.normalAt);
            v.NormalY = ReadLEFloat(r + layout.normalAt + 4);
            v.NormalZ = ReadLEFloat(r + layout.normalAt + 8);
        }
        if (layout.uvAt >= 0) {
            v.U = ReadLEFloat(r + layout.uvAt);
            v.V = ReadLEFloat(r + layout.uvAt + 4);
        }
        // Pushed in the same callback as the vertex, so colour i belongs to vertex i even when the
        // stream ends early.
        if (layout.diffuseAt >= 0)
            VertexColours.push_back(ReadLE32(r + layout.diffuseAt));
        Vertices.Add(v);
    });
    return true;
}

} // namespace corvane
