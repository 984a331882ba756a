// Writes seed inputs for the fuzzers from the generated fixtures: the sample
// model and library, and each of the sample's mesh blocks.
#include "import/levels.h"
#include "support/load.h"
#include "support/mesh_fixtures.h"
#include "support/sample_model.h"

#include <filesystem>
#include <iostream>

using namespace corvane;
using namespace corvane::testing;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: fuzz_seeds UTF_SEED_DIR VMESH_SEED_DIR\n";
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    std::filesystem::create_directories(argv[2]);
    const std::string utf = argv[1], vmesh = argv[2];
    const Bytes model = BuildSampleModel();
    WriteFile(utf + "/sample.cmp", model);
    WriteFile(utf + "/sample.mat", BuildSampleLibrary());

    TUTFFile tree;
    LoadBytes(tree, model);
    int n = 0;
    for (const LevelOfDetail& level : ListLevelsOfDetail(tree)) {
        const auto data = tree.NodeAt(level.node).Data();
        Bytes seed{0};
        seed.insert(seed.end(), data.begin(), data.end());
        WriteFile(vmesh + "/block" + std::to_string(n++), seed);
    }
    for (uint16_t format : {0x002, 0x102, 0x152, 0x212, 0x252}) {
        BlockSpec spec;
        spec.vertexFormat = format;
        spec.meshes = {{1, 0, 2, 3}, {2, 0, 2, 3}};
        spec.triangles = {{0, 1, 2}, {0, 2, 1}};
        spec.vertices.resize(6);
        Bytes seed{4};
        const Bytes block = BuildMeshBlock(spec);
        seed.insert(seed.end(), block.begin(), block.end());
        WriteFile(vmesh + "/format" + std::to_string(format), seed);
    }
    return 0;
}
