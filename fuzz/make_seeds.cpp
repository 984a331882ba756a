// Writes seed inputs for a fuzz target from the generated fixtures:
//   fuzz_seeds utf DIR     the sample model and its library (fuzz_utf_file, fuzz_import)
//   fuzz_seeds vmesh DIR   each of the sample's mesh blocks and a block of each
//                          vertex format, behind the byte of padding (fuzz_vmesh_stream)
//   fuzz_seeds image DIR   every admitted and every refused kind of the crafted
//                          images, behind the byte that picks the reader (fuzz_image)
//   fuzz_seeds motion DIR  the sample model and a model with a map on each kind
//                          of joint (fuzz_convert)
#include "import/levels.h"
#include "support/animated_model.h"
#include "support/crafted_images.h"
#include "support/load.h"
#include "support/mesh_fixtures.h"
#include "support/sample_model.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <iostream>
#include <string>

using namespace corvane;
using namespace corvane::test;

namespace {

// `bytes` behind one leading byte.
Bytes Behind(uint8_t first, std::span<const uint8_t> bytes)
{
    Bytes seed(1 + bytes.size());
    seed[0] = first;
    std::copy(bytes.begin(), bytes.end(), seed.begin() + 1);
    return seed;
}

void WriteModelSeeds(const std::string& dir)
{
    WriteFile(dir + "/sample.cmp", BuildSampleModel());
    WriteFile(dir + "/sample.mat", BuildSampleLibrary());
}

void WriteMotionSeeds(const std::string& dir)
{
    WriteFile(dir + "/sample.cmp", BuildSampleModel());
    FixtureScript script{"Sc_all",
                         {JointMap("Door", 3, -1.0f, 0x01, {0.0f, 0.0f, 0.5f, 4.0f, 1.0f, -1.0f}),
                          JointMap("Slide", 2, 1.0f, 0x01, {0.0f, 2.0f}),
                          JointMap("Ball", 2, 0.5f, 0x04, {1, 0, 0, 0, 0.7071f, 0, 0.7071f, 0}),
                          JointMap("Free", 2, -1.0f, 0x06, {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0})}};
    for (size_t m = 1; m < script.maps.size(); ++m)
        script.maps[m].folder = "Joint map " + std::to_string(m);
    WriteFile(dir + "/animated.cmp", BuildAnimatedModel({script}));
}

void WriteMeshBlockSeeds(const std::string& dir)
{
    TUTFFile tree;
    LoadBytes(tree, BuildSampleModel());
    int n = 0;
    for (const LevelOfDetail& level : ListLevelsOfDetail(tree)) {
        WriteFile(dir + "/block" + std::to_string(n++), Behind(0, tree.NodeAt(level.node).Data()));
    }
    for (uint16_t format : {0x002, 0x102, 0x152, 0x212, 0x252}) {
        BlockSpec spec;
        spec.vertexFormat = format;
        spec.meshes = {{1, 0, 2, 3}, {2, 0, 2, 3}};
        spec.triangles = {{0, 1, 2}, {0, 2, 1}};
        spec.vertices.resize(6);
        WriteFile(dir + "/format" + std::to_string(format), Behind(4, BuildMeshBlock(spec)));
    }
}

void WriteImageSeeds(const std::string& dir)
{
    int n = 0;
    for (const auto& kinds : {AdmittedImageKinds(), RefusedImageKinds()})
        for (const NamedImage& image : kinds) {
            const Bytes seed = Behind(image.extension == ".DDS" ? 0 : 1, image.file);
            if (seed.size() <= 65536)
                WriteFile(dir + "/kind" + std::to_string(n++), seed);
        }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc == 3 ? argv[1] : "";
    void (*write)(const std::string&) = nullptr;
    if (kind == "utf")
        write = WriteModelSeeds;
    else if (kind == "vmesh")
        write = WriteMeshBlockSeeds;
    else if (kind == "image")
        write = WriteImageSeeds;
    else if (kind == "motion")
        write = WriteMotionSeeds;
    if (!write) {
        std::cerr << "usage: fuzz_seeds utf|vmesh|image|motion DIR\n";
        return 2;
    }
    std::filesystem::create_directories(argv[2]);
    write(argv[2]);
    return 0;
}
