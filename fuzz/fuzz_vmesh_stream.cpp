// Mesh block parser: any bytes are a rejected header, a parsed block or a
// "Stream read error"; the mesh positions of a parsed block are then walked.
#include "util/errors.h"
#include "vmesh/vmesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte chooses how many zero bytes follow the stored ones, as
    // a node's allocated size can exceed its used size.
    if (size == 0)
        return 0;
    const int64_t padding = data[0];
    corvane::TBufferStream stream(data + 1, static_cast<int64_t>(size - 1), static_cast<int64_t>(size - 1) + padding);
    corvane::TVMesh mesh;
    try {
        if (!mesh.LoadFromStream(stream, false))
            return 0;
    } catch (const corvane::EReadError&) {
    }
    int64_t sink = 0;
    for (const corvane::TMesh& m : mesh.Meshes)
        sink += m.FirstVertex() + m.LastVertex() + m.FirstTriangle() + m.LastTriangle();
    for (const corvane::TMaterial& m : mesh.Materials)
        sink += mesh.Materials.FindById(m.Id);
    return sink == -12345 ? 1 : 0;
}
