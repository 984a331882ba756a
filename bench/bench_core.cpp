// Prints how the container reader, the mesh block parser, the import into
// the host model and texture conversion compare with plain work on the same
// bytes, side by side in one run. Each figure is the fastest of many runs,
// the least disturbed by other work on a shared machine; ratios are what to
// compare.
#include "host/memory_model.h"
#include "image/native_services.h"
#include "import/host_import.h"
#include "import/resolve_level.h"
#include "timing.h"
#include "support/load.h"
#include "support/mesh_fixtures.h"
#include "support/temp_dir.h"
#include "support/texture_fixtures.h"
#include "support/utf_writer.h"
#include "utf/utf_file.h"
#include "util/file_io.h"
#include "vmesh/vmesh.h"

#include <IL/il.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace corvane;
using namespace corvane::test;

namespace {

// The multiple is seconds / baseline, so a baseline row passes its own time twice and prints
// 1.00x; 6 ms against a baseline of 2 ms prints 3.00x. The target is printed text only: nothing
// here compares it with the result.
void Row(const char* what, double seconds, double baseline, const char* target)
{
    std::printf("  %-52s %9.3f ms   %5.2fx   %s\n", what, seconds * 1e3, seconds / baseline, target);
}

Bytes LargeNodesContainer()
{
    UtfWriter w;
    const int folder = w.Folder(0, "Large");
    // 16u << 20 is 16 MiB, so four nodes give 64 MiB with hardly any tree to read: the cost of
    // handling bytes dominates.
    for (int i = 0; i < 4; ++i)
        w.Data(folder, "Block" + std::to_string(i), Bytes(16u << 20, static_cast<uint8_t>(i)));
    return w.Build();
}

Bytes SmallNodesContainer()
{
    UtfWriter w;
    int folder = 0;
    // Each hundredth entry is a folder in place of a data node, so the 200,000 entries are 2,000
    // folders and 198,000 nodes of 8 bytes. Entry 0 opens a folder before the first node needs
    // one.
    for (int i = 0; i < 200000; ++i) {
        if (i % 100 == 0)
            folder = w.Folder(0, "Folder" + std::to_string(i / 100));
        else
            w.Data(folder, "Node" + std::to_string(i), Bytes(8, static_cast<uint8_t>(i)));
    }
    return w.Build();
}

// The largest block the format allows, its vertices split evenly over
// `meshes` meshes, each numbered from its own base.
Bytes LargestBlock(int meshes)
{
    BlockSpec spec;
    spec.vertexFormat = 0x212;
    const int vertices = 65535;
    for (int i = 0; i < vertices; ++i)
        spec.vertices.push_back({float(i), 1, 2, 0, 1, 0, 0.5f, 0.5f});
    // 21,845 triangles use 65,535 indices, as many as there are vertices.
    spec.triangles.assign(21845, {0, 1, 2});
    for (int m = 0; m < meshes; ++m) {
        // One mesh's end is the next one's start, so rounding leaves no gap or overlap. With 1,000
        // meshes, the first takes vertices 0 to 64 and the second 65 to 130.
        const int first = vertices * m / meshes, next = vertices * (m + 1) / meshes;
        // The last vertex is inclusive and counted from the mesh's own base, so each mesh needs at
        // least one vertex or the subtraction wraps. The index count is split the same way: with
        // 1,000 meshes, the first gets 21 triangles (63 indices), the second 22 (66).
        spec.meshes.push_back({static_cast<uint32_t>(m % 40), 0, static_cast<uint16_t>(next - first - 1),
                               static_cast<uint16_t>((21845 * (m + 1) / meshes - 21845 * m / meshes) * 3)});
    }
    return BuildMeshBlock(spec);
}

void ParseInto(TVMesh& mesh, const Bytes& block)
{
    TBufferStream stream(block.data(), static_cast<int64_t>(block.size()));
    mesh.LoadFromStream(stream, false);
}

double WalkMeshRanges(const TVMesh& mesh)
{
    double sum = 0;
    // LastVertex is inclusive, hence <=. The sum is returned so that the reads have a use and
    // cannot be optimised away.
    for (const TMesh& m : mesh.Meshes)
        for (int64_t v = m.FirstVertex(); v <= m.LastVertex(); ++v)
            sum += mesh.Vertices.Items(static_cast<int32_t>(v)).X;
    return sum;
}

} // namespace

int main()
{
    TempDir dir;
    // Timed work feeds its result into this volatile, which keeps the compiler from dropping it.
    volatile size_t sink = 0;

    std::printf("container reading (baseline: reading the file's bytes into memory)\n");
    const struct {
        const char* name;
        Bytes (*build)();
    } containers[] = {{"64 MiB, 4 large data nodes", LargeNodesContainer},
                      {"200,000 small nodes", SmallNodesContainer}};
    for (const auto& c : containers) {
        const std::string path = dir.File("bench.utf");
        const Bytes bytes = c.build();
        WriteFile(path, bytes);
        // The buffer lives inside the timed work, so allocating and freeing it count here as they
        // do for the tree below.
        const double read = FastestSeconds(25, [&] {
            FileBytes b;
            ReadWholeFile(path, b);
            sink = sink + b.size;
        });
        const double load = FastestSeconds(25, [&] {
            TUTFFile tree;
            tree.LoadFromFile(path);
            sink = sink + static_cast<size_t>(tree.NodeCount());
        });
        std::printf(" %s (%.1f MiB)\n", c.name, bytes.size() / 1048576.0);
        Row("read the bytes", read, read, "");
        Row("LoadFromFile", load, read, "target <= 3x");
    }

    std::printf("mesh block parsing (baseline: copying the block's bytes)\n");
    const Bytes block = LargestBlock(1000);
    std::printf(" 65,535 vertices of format 0x212, 21,845 triangles, 1,000 meshes (%.1f MiB)\n",
                block.size() / 1048576.0);
    const double copy = FastestSeconds(51, [&] {
        // new[] without an initialiser leaves the bytes unset; std::make_unique would zero them
        // first and make the baseline slower than a plain copy.
        std::unique_ptr<uint8_t[]> to(new uint8_t[block.size()]);
        std::memcpy(to.get(), block.data(), block.size());
        sink = sink + to[block.size() / 2];
    });
    const double parse = FastestSeconds(51, [&] {
        TVMesh mesh;
        ParseInto(mesh, block);
        sink = sink + static_cast<size_t>(mesh.Vertices.Count());
    });
    Row("copy the bytes", copy, copy, "");
    Row("LoadFromStream", parse, copy, "target <= 4x");

    std::printf("walking every mesh's vertex range (baseline: 1,000 meshes)\n");
    TVMesh thousand, twoThousand;
    ParseInto(thousand, block);
    // Both blocks hold the same 65,535 vertices, so the ratio shows what doubling the meshes adds.
    // Parsing stays outside the timing.
    ParseInto(twoThousand, LargestBlock(2000));
    const double walk1 = FastestSeconds(51, [&] { sink = sink + static_cast<size_t>(WalkMeshRanges(thousand)); });
    const double walk2 = FastestSeconds(51, [&] { sink = sink + static_cast<size_t>(WalkMeshRanges(twoThousand)); });
    Row("1,000 meshes", walk1, walk1, "");
    Row("2,000 meshes", walk2, walk1, "target <= 2x");

    std::printf("building the host model (baseline: parsing the same block)\n");
    std::printf(" the largest block above, as one \"Root\" group, into the in-memory model\n");
    ImportSession session([&](ImportSession::State& state) { ParseInto(state.VMesh, block); });
    session.AddRootGroupIfNone(); // as resolving the level gives it
    // The library is shared by the runs while each run fills a new model, so whatever one run adds
    // to the library is there for the next.
    host::MemoryModelLibrary library;
    const double build = FastestSeconds(15, [&] {
        host::MemoryModel model;
        BuildHostModel(session, ImportOptions{}, library, model.Handle());
        sink = sink + model.meshes.size();
    });
    Row("LoadFromStream", parse, parse, "");
    Row("BuildHostModel", build, parse, "target <= 3x");

    std::printf("texture conversion (baseline: DevIL loading the DDS alone)\n");
    std::printf(" 1024 x 1024 DXT1 with its mip chain, to Targa\n");
    const std::string dds = dir.File("bench.DDS"), tga = dir.File("bench.TGA");
    WriteFile(dds, BuildDdsQuadrants(DdsKind::Dxt1, 1024));
    NativeImageServices images;
    const double load = FastestSeconds(9, [&] {
        ilInit();
        ILuint image = 0;
        ilGenImages(1, &image);
        ilBindImage(image);
        sink = sink + ilLoadImage(dds.c_str());
        ilDeleteImages(1, &image);
    });
    // This time includes saving the Targa file, which the baseline does not do.
    const double convert = FastestSeconds(9, [&] { sink = sink + images.LoadAndSave(dds, tga); });
    Row("DevIL load", load, load, "");
    Row("DDS to Targa (load, save)", convert, load, "");
    return sink == 1 ? 1 : 0;
}
