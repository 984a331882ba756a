// Prints what very large textures cost `corvane convert`: a model whose
// materials use distinct 4096 x 4096 DXT1 textures, converted to glTF with
// PNG images, against decoding and encoding one such texture in this
// process. Time per texture should stay close to decoding plus encoding,
// and peak memory should not grow with the number of textures (beyond the
// material library itself, which is read whole). Given a second corvane
// (an earlier build), each row shows both side by side.
//   usage: corvane_bench_textures [CORVANE [SIZE [EARLIER-CORVANE]]]
//   (defaults: the corvane built beside it, 4096, none)
#include "textures/codec.h"
#include "child_process.h"
#include "timing.h"
#include "support/images.h"
#include "support/mesh_fixtures.h"
#include "support/temp_dir.h"
#include "support/utf_writer.h"
#include "util/crc.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace corvane;
using namespace corvane::test;
namespace fs = std::filesystem;

namespace {

constexpr size_t kDdsHeaderBytes = 128;

std::string MaterialName(int index)
{
    return "bench_big_" + std::to_string(index);
}

// A DXT1 texture of size x size as a painted hull gives one: each block
// blends two close colours that drift across the picture, with
// pseudo-random indices, so every block holds detail.
Bytes DetailedDxt1(uint32_t size, int seed)
{
    Bytes dds = BuildDdsDxt1Checker(size, size, {0, 0, 0}, {255, 255, 255});
    uint32_t state = 0x9E3779B9u * static_cast<uint32_t>(seed + 1);
    const uint32_t blocks = size / 4;
    size_t at = kDdsHeaderBytes;
    for (uint32_t by = 0; by < blocks; ++by)
        for (uint32_t bx = 0; bx < blocks; ++bx, at += 8) {
            state = state * 1664525u + 1013904223u;
            const uint32_t r = (bx * 31 / blocks + uint32_t(seed)) & 31, g = (by * 63 / blocks) & 63,
                           b = (bx * by / blocks) & 31;
            const auto light = static_cast<uint16_t>(r << 11 | g << 5 | b);
            const auto dark = static_cast<uint16_t>(light > (2 << 11) ? light - (1 << 11) - (1 << 5) : light);
            dds[at] = light & 0xFF;
            dds[at + 1] = light >> 8;
            dds[at + 2] = dark & 0xFF;
            dds[at + 3] = dark >> 8;
            const uint32_t indices = state ^ (state << 13);
            for (int i = 0; i < 4; ++i)
                dds[at + 4 + i] = static_cast<uint8_t>(indices >> (8 * i));
        }
    return dds;
}

// A material library of `count` materials, each with a texture of its own.
Bytes BigTextureLibrary(int count, uint32_t size)
{
    UtfWriter w;
    const int materials = w.Folder(0, "material library");
    const int textures = w.Folder(0, "texture library");
    for (int m = 0; m < count; ++m) {
        const int node = w.Folder(materials, MaterialName(m));
        w.Text(node, "Type", "DcDt");
        w.Text(node, "Dt_name", MaterialName(m) + ".tga");
        w.Data(w.Folder(textures, MaterialName(m) + ".tga"), "MIPS", DetailedDxt1(size, m));
    }
    return w.Build();
}

// A .3db of `count` quads in a row, each in a material of its own.
Bytes QuadsModel(int count)
{
    BlockSpec block;
    for (int m = 0; m < count; ++m) {
        const auto first = static_cast<uint16_t>(block.vertices.size());
        const float x = float(m) * 2;
        block.vertices.push_back({x, 0, 0, 0, 1, 0, 0, 0});
        block.vertices.push_back({x + 1, 0, 0, 0, 1, 0, 1, 0});
        block.vertices.push_back({x, 0, 1, 0, 1, 0, 0, 1});
        block.vertices.push_back({x + 1, 0, 1, 0, 1, 0, 1, 1});
        block.triangles.push_back({0, 2, 1}); // indices count from the mesh's first vertex
        block.triangles.push_back({1, 2, 3});
        block.meshes.push_back({generate_crc(MaterialName(m)), first, static_cast<uint16_t>(first + 3), 6});
    }
    UtfWriter w;
    w.Data(w.Folder(w.Folder(0, "VMeshLibrary"), "quads.lod0.vms"), "VMeshData", BuildMeshBlock(block));
    return w.Build();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string corvane = argc > 1 ? argv[1] : (fs::path(argv[0]).parent_path() / "corvane").string();
    const uint32_t size = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 4096;
    const std::string earlier = argc > 3 ? argv[3] : "";
    TempDir dir;

    // One texture in this process: DevIL's decoding, then the PNG encoder.
    const Bytes dds = DetailedDxt1(size, 0);
    std::optional<textures::Pixels> pixels;
    std::string problem;
    const double decode = FastestSeconds(2, [&] { pixels = textures::DecodeLibraryImage(textures::ImageKind::Dds, dds, problem); });
    if (!pixels) {
        std::fprintf(stderr, "the generated texture does not decode: %s\n", problem.c_str());
        return 1;
    }
    size_t pngBytes = 0;
    const double encode = FastestSeconds(2, [&] { pngBytes = textures::EncodePng(*pixels).size(); });
    pixels.reset();
    std::printf("one %ux%u DXT1 texture (%.1f MB), in this process:\n", size, size, dds.size() / 1048576.0);
    std::printf("  decode %8.0f ms, encode as PNG %8.0f ms (%.1f MB)\n\n", decode * 1e3, encode * 1e3,
                pngBytes / 1048576.0);

    std::printf("corvane convert --format gltf (PNG images), distinct %ux%u DXT1 textures:\n", size, size);
    std::printf("  %-9s %8s %10s %12s %18s %12s\n", "corvane", "textures", "time", "per texture", "x (decode+encode)",
                "peak memory");
    std::vector<std::pair<std::string, std::string>> programs{{"this", corvane}};
    if (!earlier.empty())
        programs.emplace_back("earlier", earlier);
    for (const int count : {1, 4, 12}) {
        const fs::path work = dir.Path() / std::to_string(count);
        fs::create_directories(work);
        const std::string model = (work / "quads.3db").string(), library = (work / "big.mat").string();
        WriteFile(model, QuadsModel(count));
        WriteFile(library, BigTextureLibrary(count, size));
        for (const auto& [label, program] : programs) {
            long peakKb = 0;
            const double seconds = FastestSeconds(1, [&] {
                fs::remove_all(work / "out");
                if (Run({program, "convert", model, "--mat", library, "-o", (work / "out").string(), "--format",
                         "gltf", "--jobs", "1"}) != 0)
                    std::fprintf(stderr, "%s convert failed for %d textures\n", program.c_str(), count);
                peakKb = childPeakKb;
            });
            std::printf("  %-9s %8d %8.1f s %10.2f s %17.2fx %9.0f MB\n", label.c_str(), count, seconds,
                        seconds / count, seconds / count / (decode + encode), peakKb / 1024.0);
        }
        fs::remove_all(work);
    }
    std::printf("  (the material library holds %.1f MB per texture and is read whole)\n\n", dds.size() / 1048576.0);

    // Lossless PNG against JPEG, the smallest work an image can take: the
    // same three textures, each way, three times in turn.
    constexpr int kCompared = 3;
    const fs::path work = dir.Path() / "compared";
    fs::create_directories(work);
    const std::string model = (work / "quads.3db").string(), library = (work / "big.mat").string();
    WriteFile(model, QuadsModel(kCompared));
    WriteFile(library, BigTextureLibrary(kCompared, size));
    std::printf("corvane convert --format gltf, %d distinct %ux%u DXT1 textures, PNG against JPEG images:\n", kCompared,
                size, size);
    for (const auto& [label, program] : programs) {
        double png = 1e9, jpg = 1e9;
        for (int round = 0; round < 3; ++round)
            for (const char* kind : {"png", "jpg"}) {
                const double seconds = FastestSeconds(1, [&] {
                    fs::remove_all(work / "out");
                    if (Run({program, "convert", model, "--mat", library, "-o", (work / "out").string(), "--format",
                             "gltf", "--textures", kind, "--jobs", "1"}) != 0)
                        std::fprintf(stderr, "%s convert failed for %s\n", program.c_str(), kind);
                });
                (kind[0] == 'p' ? png : jpg) = std::min(kind[0] == 'p' ? png : jpg, seconds);
            }
        std::printf("  %-9s PNG %6.2f s, JPEG %6.2f s: %.2fx (target at most 3x)\n", label.c_str(), png, jpg, png / jpg);
    }
    return 0;
}
