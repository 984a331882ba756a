// Writes seed inputs for the image fuzzer: every admitted and every refused
// kind of the crafted images, each behind the byte that picks its reader.
#include "support/crafted_images.h"

#include <filesystem>
#include <iostream>

using namespace corvane::testing;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: fuzz_image_seeds SEED_DIR\n";
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    int n = 0;
    for (const auto& kinds : {AdmittedImageKinds(), RefusedImageKinds()})
        for (const NamedImage& image : kinds) {
            Bytes seed{static_cast<uint8_t>(image.extension == ".DDS" ? 0 : 1)};
            seed.insert(seed.end(), image.file.begin(), image.file.end());
            if (seed.size() <= 65536)
                WriteFile(std::string(argv[1]) + "/kind" + std::to_string(n++), seed);
        }
    return 0;
}
