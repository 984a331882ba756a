// Prints how `corvane build` compares with `corvane convert` on the real
// models, side by side in one run: convert of every real model to glb with
// all its levels (textures as PNG), then build of those scenes back (textures
// compressed to DXT), each with one job and with two, and the whole round
// trip per second. Each figure is the fastest of a few runs.
//   usage: corvane_bench_build [CORVANE [REAL-MODELS-FOLDER]]
#include "child_process.h"
#include "support/temp_dir.h"
#include "timing.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    const std::string corvane = argc > 1 ? argv[1] : (fs::path(argv[0]).parent_path() / "corvane").string();
    const std::string real = argc > 2 ? argv[2] : CORVANE_REALDATA;
    if (!fs::is_directory(real)) {
        std::printf("no folder of real models at %s\n", real.c_str());
        return 1;
    }
    corvane::test::TempDir dir;
    const std::string glb = dir.File("glb"), game = dir.File("game");
    constexpr int kRuns = 5;
    std::printf("real models of %s, fastest of %d runs\n", real.c_str(), kRuns);
    std::printf("%-8s %10s %10s %8s\n", "jobs", "convert s", "build s", "ratio");
    double roundTrip = 0;
    for (const char* jobs : {"1", "2"}) {
        int failed = 0;
        const double convert = FastestSeconds(kRuns, [&] {
            failed |= Run({corvane, "convert", real, "--game-dir", real, "--all-levels-in-one", "-o", glb, "--jobs",
                           jobs, "--overwrite"});
        });
        const double build = FastestSeconds(kRuns, [&] {
            failed |= Run({corvane, "build", glb, "-o", game, "--jobs", jobs, "--overwrite"});
        });
        if (failed) {
            std::printf("a run failed\n");
            return 1;
        }
        std::printf("%-8s %10.3f %10.3f %7.2fx\n", jobs, convert, build, build / convert);
        roundTrip = convert + build;
    }
    size_t models = 0;
    for (const auto& entry : fs::directory_iterator(glb))
        models += entry.path().extension() == ".glb";
    std::printf("round trip (convert + build, 2 jobs): %zu models in %.3f s, %.1f models/s\n", models, roundTrip,
                models / roundTrip);
    return 0;
}
