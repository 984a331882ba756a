// Prints how `corvane convert` scales from one job to two on a folder of
// generated models and on the real models (the set repeated to about two
// seconds of work), how fast the real models convert to glb against reading
// their files and with PNG textures against none, how a model of many small
// meshes converts against importing it (time, peak memory, file size), how
// a model of many parts converts to glb against OBJ, how soon Ctrl-C stops
// a long conversion, and how indexing a folder of generated material
// libraries compares with reading the same bytes, and how the time a mesh
// adds grows with the meshes of its part. With CORVANE_BASELINE naming an
// earlier build's corvane, the real models and the many-mesh model (time
// and peak memory) are converted by both, side by side. Each figure is the
// fastest of a few runs; the ratios are what to compare.
//   usage: corvane_bench_convert [CORVANE [REAL-MODELS-FOLDER [large|motion|jobs]]]
//   (defaults: the corvane built beside it, the folder of real game files;
//   "large" prints only the many-mesh and many-part figures, "motion" only
//   the animations, hitboxes and wireframes against none, "jobs" only the
//   real and generated models with one job and with two)
#include "convert/material_index.h"
#include "convert/model_conversion.h"
#include "child_process.h"
#include "timing.h"
#include "support/images.h"
#include "support/mesh_fixtures.h"
#include "support/temp_dir.h"
#include "support/utf_writer.h"
#include "util/crc.h"
#include "util/file_io.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace corvane;
using namespace corvane::test;
namespace fs = std::filesystem;

namespace {

constexpr int kModels = 200;
constexpr int kLibraries = 500;

// A single-part model: a wavy grid of `side` x `side` vertices in two
// meshes with two materials, as a .3db file holds it.
Bytes GridModel(int side, int seed)
{
    BlockSpec block;
    const int half = side / 2;
    for (int m = 0; m < 2; ++m) {
        const uint16_t first = static_cast<uint16_t>(block.vertices.size());
        for (int y = 0; y < half; ++y)
            for (int x = 0; x < side; ++x) {
                const float fx = float(x), fy = float(y + m * half);
                block.vertices.push_back({fx, std::sin(fx * 0.3f + float(seed)) + fy * 0.1f, fy, 0, 1, 0,
                                          fx / float(side), fy / float(side)});
            }
        const size_t trianglesBefore = block.triangles.size();
        for (int y = 0; y + 1 < half; ++y)
            for (int x = 0; x + 1 < side; ++x) {
                const uint16_t a = static_cast<uint16_t>(y * side + x), b = static_cast<uint16_t>(a + 1),
                               c = static_cast<uint16_t>(a + side), d = static_cast<uint16_t>(c + 1);
                block.triangles.push_back({a, c, b});
                block.triangles.push_back({b, c, d});
            }
        block.meshes.push_back({generate_crc(m ? "bench_glass" : "bench_hull"), first,
                                static_cast<uint16_t>(block.vertices.size() - 1),
                                static_cast<uint16_t>((block.triangles.size() - trianglesBefore) * 3)});
    }
    UtfWriter w;
    const std::string level = "bench_" + std::to_string(seed) + ".lod0.vms";
    w.Data(w.Folder(w.Folder(0, "VMeshLibrary"), level), "VMeshData", BuildMeshBlock(block));
    return w.Build();
}

// A .3db of `meshes` meshes of one triangle each, all in one material, so
// that the converter merges them into one mesh; 21,845 (65,535 vertices)
// is as many as a block can number.
Bytes ManyMeshModel(int meshes = 21845)
{
    BlockSpec block;
    for (int m = 0; m < meshes; ++m) {
        const float x = float(m % 150), z = float(m / 150);
        const auto first = static_cast<uint16_t>(block.vertices.size());
        block.vertices.push_back({x, 0, z, 0, 1, 0, 0, 0});
        block.vertices.push_back({x + 0.9f, 0, z, 0, 1, 0, 1, 0});
        block.vertices.push_back({x, 0, z + 0.9f, 0, 1, 0, 0, 1});
        block.triangles.push_back({0, 2, 1}); // indices count from the mesh's first vertex
        block.meshes.push_back({generate_crc("bench_hull"), first, static_cast<uint16_t>(first + 2), 3});
    }
    UtfWriter w;
    w.Data(w.Folder(w.Folder(0, "VMeshLibrary"), "many.lod0.vms"), "VMeshData", BuildMeshBlock(block));
    return w.Build();
}

// A .cmp of `parts` parts that all draw the same hull (a grid of 256
// vertices), each placed by a fixed construct along x.
Bytes ManyPartModel(int parts)
{
    BlockSpec block;
    constexpr int side = 16;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            block.vertices.push_back(
                {float(x), std::sin(float(x) * 0.3f), float(y), 0, 1, 0, x / float(side), y / float(side)});
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            const auto a = static_cast<uint16_t>(y * side + x), b = static_cast<uint16_t>(a + 1),
                       c = static_cast<uint16_t>(a + side), d = static_cast<uint16_t>(c + 1);
            block.triangles.push_back({a, c, b});
            block.triangles.push_back({b, c, d});
        }
    const auto indices = static_cast<uint16_t>(block.triangles.size() * 3);
    block.meshes.push_back({generate_crc("bench_hull"), 0, side * side - 1, indices});
    const std::string blockName = "ticket.lod0.vms";
    MeshRef ref;
    ref.blockId = generate_crc(blockName);
    ref.vertexCount = side * side;
    ref.indexCount = indices;
    ref.meshCount = 1;

    UtfWriter w;
    w.Data(w.Folder(w.Folder(0, "VMeshLibrary"), blockName), "VMeshData", BuildMeshBlock(block));
    const int cmpnd = w.Folder(0, "Cmpnd");
    Bytes fix;
    for (int p = 0; p < parts; ++p) {
        const std::string object = p == 0 ? "Root" : "Hull" + std::to_string(p);
        const std::string file = object + ".3db";
        const int folder = w.Folder(cmpnd, p == 0 ? "Root" : "Part_" + object);
        w.Text(folder, "File name", file);
        w.Text(folder, "Object name", object);
        w.Data(w.Folder(w.Folder(w.Folder(w.Folder(0, file), "MultiLevel"), "Level0"), "VMeshPart"), "VMeshRef",
               BuildMeshRef(ref));
        if (p > 0) {
            const Bytes record = BuildConstruct("Root", object, {float(p) * 40.0f, 0, 0}, 176);
            fix.insert(fix.end(), record.begin(), record.end());
        }
    }
    w.Data(w.Folder(cmpnd, "Cons"), "Fix", fix);
    return w.Build();
}

Bytes BenchLibrary(int index)
{
    UtfWriter w;
    const int materials = w.Folder(0, "material library");
    const int textures = w.Folder(0, "texture library");
    for (int m = 0; m < 8; ++m) {
        const std::string name = m == 0 ? "bench_hull"
            : m == 1                    ? "bench_glass"
                                        : "bench_" + std::to_string(index) + "_" + std::to_string(m);
        const int node = w.Folder(materials, name);
        w.Text(node, "Type", "DcDt");
        w.Text(node, "Dt_name", name + ".tga");
        w.Data(w.Folder(textures, name + ".tga"), "MIPS",
               BuildDdsDxt1Checker(128, 128, {uint8_t(index), 60, 40}, {230, 230, uint8_t(m * 20)}));
    }
    return w.Build();
}

uint64_t ReadAll(const std::vector<std::string>& files)
{
    uint64_t total = 0;
    for (const std::string& f : files) {
        FileBytes bytes;
        ReadWholeFile(f, bytes);
        total += bytes.size;
    }
    return total;
}

void Row(const char* what, double seconds, double baseline, const char* note)
{
    std::printf("  %-46s %9.1f ms   %6.2fx   %s\n", what, seconds * 1e3, seconds / baseline, note);
}

std::vector<std::string> ModelsIn(const fs::path& folder)
{
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".cmp" || ext == ".3db"))
            files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The many-mesh model: import, then convert to glb and OBJ, with time and
// peak memory side by side.
void ManyMeshes(const std::string& corvane, const fs::path& work)
{
    const std::string model = (work / "many.3db").string();
    WriteFile(model, ManyMeshModel());
    long importKb = 0, glbKb = 0, objKb = 0;
    const double import = FastestSeconds(3, [&] {
        Run({corvane, "import", model});
        importKb = childPeakKb;
    });
    auto convert = [&](const char* format, long& kb) {
        return FastestSeconds(3, [&] {
            fs::remove_all(work / "out");
            if (Run({corvane, "convert", model, "-o", (work / "out").string(), "--format", format}) != 0)
                std::fprintf(stderr, "corvane convert --format %s failed\n", format);
            kb = childPeakKb;
        });
    };
    const double glb = convert("glb", glbKb);
    const uintmax_t glbBytes = fs::file_size(work / "out" / "many.glb");
    const double obj = convert("obj", objKb);
    std::printf("a .3db of 21,845 one-triangle meshes (65,535 vertices, %.1f MB):\n", fs::file_size(model) / 1048576.0);
    Row("corvane import", import, import, "");
    std::printf("    peak memory %.0f MB\n", importKb / 1024.0);
    Row("convert to glb", glb, import, "target at most 3x import");
    std::printf("    peak memory %.0f MB (%.2fx import's, target at most 2x); the .glb %.2f MB (target at most 4)\n",
                glbKb / 1024.0, double(glbKb) / importKb, glbBytes / 1048576.0);
    Row("convert to obj", obj, import, "");
    std::printf("    peak memory %.0f MB\n\n", objKb / 1024.0);
}

// One part of N one-triangle meshes in one material (the many-mesh model
// at a quarter, a half and all of its meshes), made into its scene in this
// process (no file written, no program started): merging the meshes into
// one is linear when the time per mesh stays the same.
void MeshesPerPart(const fs::path& work)
{
    std::printf("one part of N one-triangle meshes in one material, made into a scene (merged into one mesh):\n");
    double perMesh[3] = {0, 0, 0};
    const int counts[3] = {5461, 10922, 21845};
    for (int i = 0; i < 3; ++i) {
        const std::string model = (work / ("meshes" + std::to_string(counts[i]) + ".3db")).string();
        WriteFile(model, ManyMeshModel(counts[i]));
        convert::ModelSettings settings;
        settings.textures = textures::TextureChoice::None;
        const double seconds = FastestSeconds(5, [&] {
            convert::ConvertModel(model, settings, [](int, const std::string&) { return std::string(); }, nullptr);
        });
        perMesh[i] = seconds / counts[i];
        std::printf("  %5d meshes %7.2f ms, %.2f us per mesh\n", counts[i], seconds * 1e3, perMesh[i] * 1e6);
    }
    std::printf("  time per mesh at %d meshes against %d: %.2fx (1 is linear, 4 quadratic)\n\n", counts[2], counts[0],
                perMesh[2] / perMesh[0]);
}

// This build against an earlier one (CORVANE_BASELINE names its corvane),
// in turn and on the same load: the real models to glb with textures and the
// game folder, and the 21,845-mesh model to glb with its peak memory.
void BeforeAndAfter(const std::string& corvane, const std::string& baseline, const fs::path& real,
                    const fs::path& work)
{
    std::printf("this corvane against CORVANE_BASELINE=%s (the fastest of seven runs each, in turn):\n",
                baseline.c_str());
    const std::vector<std::string> files =
        real.empty() || !fs::exists(real) ? std::vector<std::string>() : ModelsIn(real);
    fs::create_directories(work / "models");
    for (const std::string& f : files)
        fs::copy_file(f, work / "models" / fs::path(f).filename(), fs::copy_options::overwrite_existing);
    const std::string many = (work / "many.3db").string();
    WriteFile(many, ManyMeshModel());
    struct Figures {
        double real = 1e30, realCpu = 1e30, many = 1e30;
        long manyKb = 0;
    } before, after;
    auto measure = [&](const std::string& program, Figures& f) {
        f.real = std::min(f.real, FastestSeconds(1, [&] {
                              fs::remove_all(work / "out");
                              Run({program, "convert", (work / "models").string(), "-o", (work / "out").string(),
                                   "--game-dir", real.string(), "--jobs", "1"});
                              f.realCpu = std::min(f.realCpu, childCpuSeconds);
                          }));
        f.many = std::min(f.many, FastestSeconds(1, [&] {
                              fs::remove_all(work / "out");
                              Run({program, "convert", many, "-o", (work / "out").string(), "--format", "glb"});
                          }));
        f.manyKb = f.manyKb == 0 ? childPeakKb : std::min(f.manyKb, childPeakKb);
    };
    for (int round = 0; round < 7; ++round) {
        measure(baseline, before);
        measure(corvane, after);
    }
    std::printf("  %-52s %10s %10s\n", "", "before", "after");
    if (!files.empty())
        std::printf("  %-52s %7.1f ms %7.1f ms   %.2fx\n",
                    ("the " + std::to_string(files.size()) + " real models to glb, --game-dir, textures").c_str(),
                    before.real * 1e3, after.real * 1e3, after.real / before.real);
    if (!files.empty())
        std::printf("  %-52s %7.1f ms %7.1f ms   %.2fx\n", "  its processor time (steadier on a busy machine)",
                    before.realCpu * 1e3, after.realCpu * 1e3, after.realCpu / before.realCpu);
    std::printf("  %-52s %7.1f ms %7.1f ms   %.2fx\n", "the 21,845-mesh model to glb", before.many * 1e3,
                after.many * 1e3, after.many / before.many);
    std::printf("  %-52s %7.0f MB %7.0f MB   %.2fx\n", "  its peak memory", before.manyKb / 1024.0,
                after.manyKb / 1024.0, double(after.manyKb) / before.manyKb);
    // A quarter of its meshes: how the time grows with the meshes of a part.
    const std::string quarter = (work / "quarter.3db").string();
    WriteFile(quarter, ManyMeshModel(5461));
    double quarterBefore = 1e30, quarterAfter = 1e30;
    for (int round = 0; round < 5; ++round)
        for (auto [program, best] : {std::pair{&baseline, &quarterBefore}, std::pair{&corvane, &quarterAfter}})
            *best = std::min(*best, FastestSeconds(1, [&] {
                                 fs::remove_all(work / "out");
                                 Run({*program, "convert", quarter, "-o", (work / "out").string(), "--format", "glb"});
                             }));
    std::printf("  %-52s %7.1f ms %7.1f ms   %.2fx\n", "the same with a quarter of its meshes (5,461)",
                quarterBefore * 1e3, quarterAfter * 1e3, quarterAfter / quarterBefore);
    std::printf("  four times the meshes take %.1fx the time before, %.1fx after (the program's start included)\n\n",
                before.many / quarterBefore, after.many / quarterAfter);
}

// Models of many parts to glb and OBJ; glb should take at most twice OBJ's
// time and grow linearly with the parts. Then Ctrl-C in a long one.
void ManyParts(const std::string& corvane, const fs::path& work)
{
    std::printf("models of many parts (each a 256-vertex hull):\n");
    double perPart[2] = {0, 0};
    const int counts[2] = {300, 600};
    for (int i = 0; i < 2; ++i) {
        const std::string model = (work / ("parts" + std::to_string(counts[i]) + ".cmp")).string();
        WriteFile(model, ManyPartModel(counts[i]));
        auto convert = [&](const char* format) {
            return FastestSeconds(3, [&] {
                fs::remove_all(work / "out");
                Run({corvane, "convert", model, "-o", (work / "out").string(), "--format", format});
            });
        };
        const double obj = convert("obj"), glb = convert("glb");
        char what[64];
        std::snprintf(what, sizeof what, "%d parts to obj", counts[i]);
        Row(what, obj, obj, "");
        std::snprintf(what, sizeof what, "%d parts to glb", counts[i]);
        Row(what, glb, obj, "target at most 2x obj");
        perPart[i] = glb / counts[i];
    }
    std::printf("  glb time per part at %d parts against %d: %.2fx (1 is linear)\n", counts[1], counts[0],
                perPart[1] / perPart[0]);

    // A model large enough that each interrupt lands inside its conversion
    // (about four times the 600 parts' time on a quiet machine).
    const std::string model = (work / "parts2400.cmp").string();
    WriteFile(model, ManyPartModel(2400));
    double worst = -1;
    for (const double after : {0.3, 0.6, 1.0}) {
        fs::remove_all(work / "out");
        const auto start = std::chrono::steady_clock::now();
        const int code = Run({corvane, "convert", model, "-o", (work / "out").string(), "--format", "glb"}, after);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (code != 130) {
            std::printf("  (interrupt after %.2f s: exit %d, %s)\n", after, code,
                        code == 0 ? "the conversion was over before it" : "-1 is death by the signal");
            continue;
        }
        worst = std::max(worst, took - after);
    }
    if (worst < 0)
        std::printf("  Ctrl-C during a conversion: no interrupt landed inside one\n\n");
    else
        std::printf("  Ctrl-C during a conversion: stopped within %.0f ms (target about a second)\n\n", worst * 1e3);
}

// The real models to glb with their textures: once for models and bytes per
// second, then the set repeated (copies in subfolders) to about two seconds
// of one job's work, with one job and with two.
void RealModels(const std::string& corvane, const fs::path& real, const fs::path& work)
{
    const std::vector<std::string> files =
        real.empty() || !fs::exists(real) ? std::vector<std::string>() : ModelsIn(real);
    if (files.empty()) {
        std::printf("real models: none found (give their folder as the second argument)\n\n");
        return;
    }
    uint64_t bytes = 0;
    const double read = FastestSeconds(5, [&] { bytes = ReadAll(files); });
    auto convert = [&](const fs::path& in, const char* jobs, double& cpu, int runs = 3) {
        cpu = 1e30;
        return FastestSeconds(runs, [&] {
            fs::remove_all(work / "out");
            // Models that fail to convert count as the work they took.
            Run({corvane, "convert", in.string(), "-o", (work / "out").string(), "--game-dir", real.string(), "--jobs",
                 jobs});
            cpu = std::min(cpu, childCpuSeconds);
        });
    };
    fs::create_directories(work / "once");
    for (const std::string& f : files)
        fs::copy_file(f, work / "once" / fs::path(f).filename());
    double cpu = 0;
    // With textures and without in turn, a few times each: a run over the
    // set is a tenth of a second, so one slow run would tip the ratio.
    double once = 1e30, bare = 1e30;
    for (int round = 0; round < 7; ++round) {
        once = std::min(once, convert(work / "once", "1", cpu, 1));
        bare = std::min(bare, FastestSeconds(1, [&] {
                            fs::remove_all(work / "out");
                            Run({corvane, "convert", (work / "once").string(), "-o", (work / "out").string(),
                                 "--game-dir", real.string(), "--textures", "none"});
                        }));
    }
    // An even number of copies, in two halves, so that each half can also
    // run as a process of its own.
    const int repeats = 2 * std::max(1, int(std::ceil(1.0 / once)));
    for (int r = 0; r < repeats; ++r) {
        const fs::path copy = work / "repeated" / ("half" + std::to_string(r % 2)) / ("copy" + std::to_string(r));
        fs::create_directories(copy);
        for (const std::string& f : files)
            fs::copy_file(f, copy / fs::path(f).filename());
    }
    // One job and two in turn, five times, so that both see the same load.
    double one = 1e30, two = 1e30, cpu1 = 1e30, cpu2 = 1e30;
    for (int round = 0; round < 5; ++round) {
        double cpu = 0;
        one = std::min(one, convert(work / "repeated", "1", cpu, 1));
        cpu1 = std::min(cpu1, cpu);
        two = std::min(two, convert(work / "repeated", "2", cpu, 1));
        cpu2 = std::min(cpu2, cpu);
    }
    // What this machine gives two jobs that share nothing: each half by a
    // process of its own with one job, side by side against one after the
    // other. --jobs 2 cannot do better than this.
    auto half = [&](int h) {
        return std::vector<std::string>{corvane,
                                        "convert",
                                        (work / "repeated" / ("half" + std::to_string(h))).string(),
                                        "-o",
                                        (work / ("out" + std::to_string(h))).string(),
                                        "--game-dir",
                                        real.string(),
                                        "--jobs",
                                        "1"};
    };
    auto clear = [&] {
        fs::remove_all(work / "out0");
        fs::remove_all(work / "out1");
    };
    const double halvesInTurn = FastestSeconds(3, [&] {
        clear();
        Run(half(0));
        Run(half(1));
    });
    const double halvesSideBySide = FastestSeconds(3, [&] {
        clear();
        const pid_t first = Start(half(0)), second = Start(half(1));
        for (const pid_t pid : {first, second})
            if (pid >= 0)
                Finish(pid);
    });

    std::printf("corvane convert: the %zu real models of %s (%.2f MB) to glb with embedded PNG textures\n",
                files.size(), real.string().c_str(), bytes / 1048576.0);
    Row("read the model files", read, read, "");
    Row("convert, --jobs 1", once, read, "");
    std::printf("  %.1f models/s, %.2f MB/s of model files\n", files.size() / once, bytes / 1048576.0 / once);
    Row("convert without textures", bare, read, "");
    std::printf("  with PNG textures against without: %.2fx (target at most 2x)\n", once / bare);
    std::printf("the same set %d times over (%zu models):\n", repeats, files.size() * repeats);
    Row("convert, --jobs 1", one, one, "");
    Row("convert, --jobs 2", two, one, "");
    double load = 0;
    getloadavg(&load, 1);
    std::printf("  speed-up of --jobs 2 over --jobs 1: %.2fx (target at least 1.7x); processor time %.1f ms and "
                "%.1f ms (%.2fx); load average now %.1f\n",
                one / two, cpu1 * 1e3, cpu2 * 1e3, cpu2 / cpu1, load);
    std::printf("  two processes of one job on the two halves, side by side against in turn: %.2fx (the most two "
                "jobs can get on this machine now)\n\n",
                halvesInTurn / halvesSideBySide);
}

// The real models with animations, hitboxes and wireframes on against all
// three off, without textures so that what they add is not hidden behind
// image encoding. The models and their hitbox files are repeated (copies in
// subfolders, as many as one run over a single copy fits into four seconds),
// so that starting the program and indexing the game folder do not hide the
// difference; the two runs alternate so that both see the same load.
void MotionOptions(const std::string& corvane, const fs::path& real, const fs::path& work)
{
    const std::vector<std::string> files =
        real.empty() || !fs::exists(real) ? std::vector<std::string>() : ModelsIn(real);
    if (files.empty())
        return;
    auto copyInto = [&](const fs::path& folder) {
        fs::create_directories(folder);
        for (const std::string& f : files) {
            fs::copy_file(f, folder / fs::path(f).filename());
            const fs::path sur = fs::path(f).replace_extension(".sur");
            if (fs::exists(sur))
                fs::copy_file(sur, folder / sur.filename());
        }
    };
    const fs::path in = work / "motion-in";
    auto convert = [&](std::vector<std::string> options, double& cpu) {
        std::vector<std::string> args = {corvane,      "convert",     in.string(),  "-o",   (work / "motion").string(),
                                         "--game-dir", real.string(), "--textures", "none", "--jobs",
                                         "1"};
        args.insert(args.end(), options.begin(), options.end());
        const double seconds = FastestSeconds(1, [&] {
            fs::remove_all(work / "motion");
            Run(args);
        });
        cpu = std::min(cpu, childCpuSeconds);
        return seconds;
    };
    const std::vector<std::string> off = {"--no-animations"}, on = {"--hitboxes", "--wireframes"};
    copyInto(in / "copy0");
    double cpu = 1e30;
    const int repeats = std::max(1, int(std::ceil(4.0 / convert(off, cpu))));
    for (int r = 1; r < repeats; ++r)
        copyInto(in / ("copy" + std::to_string(r)));
    double offSeconds = 1e30, onSeconds = 1e30, offCpu = 1e30, onCpu = 1e30;
    for (int round = 0; round < 5; ++round) {
        offSeconds = std::min(offSeconds, convert(off, offCpu));
        onSeconds = std::min(onSeconds, convert(on, onCpu));
    }
    std::printf("corvane convert: the real models (%zu, %d times over) with animations, hitboxes and wireframes, "
                "no textures\n",
                files.size(), repeats);
    Row("all three off", offSeconds, offSeconds, "");
    Row("all three on", onSeconds, offSeconds, "target at most 1.3x");
    std::printf("  processor time %.1f ms off and %.1f ms on (%.2fx)\n\n", offCpu * 1e3, onCpu * 1e3, onCpu / offCpu);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string corvane = argc > 1 ? argv[1] : (fs::path(argv[0]).parent_path() / "corvane").string();
    const fs::path real = argc > 2 ? fs::path(argv[2]) : fs::path(CORVANE_REALDATA);
    const std::string only = argc > 3 ? argv[3] : "";
    const bool onlyLarge = only == "large", onlyJobs = only == "jobs";
    TempDir dir;
    if (only == "motion") {
        MotionOptions(corvane, real, dir.Path() / "real");
        return 0;
    }
    if (!onlyLarge) {
        RealModels(corvane, real, dir.Path() / "real");
        if (!onlyJobs)
            MotionOptions(corvane, real, dir.Path() / "real");
    }
    if (!onlyJobs) {
        fs::create_directories(dir.Path() / "large");
        if (const char* baseline = std::getenv("CORVANE_BASELINE"); baseline && *baseline) {
            BeforeAndAfter(corvane, baseline, real, dir.Path() / "large");
        } else {
            std::printf("(set CORVANE_BASELINE to an earlier build's corvane to see the two side by side)\n\n");
        }
        MeshesPerPart(dir.Path() / "large");
        ManyMeshes(corvane, dir.Path() / "large");
        ManyParts(corvane, dir.Path() / "large");
    }
    if (onlyLarge)
        return 0;
    const fs::path models = dir.Path() / "models", libraries = dir.Path() / "libraries";
    fs::create_directories(models);
    std::vector<std::string> modelFiles, libraryFiles;
    for (int i = 0; i < kModels; ++i) {
        modelFiles.push_back((models / ("ship" + std::to_string(i) + ".3db")).string());
        WriteFile(modelFiles.back(), GridModel(64, i));
    }
    for (int i = 0; i < kLibraries; ++i) {
        const fs::path path = libraries / ("set" + std::to_string(i % 10)) / ("lib" + std::to_string(i) + ".mat");
        fs::create_directories(path.parent_path());
        libraryFiles.push_back(path.string());
        WriteFile(path.string(), BenchLibrary(i));
    }
    const std::string library = libraryFiles.front();

    uint64_t modelBytes = 0, libraryBytes = 0;
    const double readModels = FastestSeconds(5, [&] { modelBytes = ReadAll(modelFiles); });
    double cpu[3] = {0, 0, 0};
    auto convert = [&](const char* jobs) {
        return FastestSeconds(1, [&] {
            fs::remove_all(dir.Path() / "out");
            if (Run({corvane, "convert", models.string(), "-o", (dir.Path() / "out").string(), "--mat", library,
                     "--jobs", jobs}) != 0)
                std::fprintf(stderr, "corvane convert failed\n");
            double& c = cpu[jobs[0] - '0'];
            c = c == 0 ? childCpuSeconds : std::min(c, childCpuSeconds);
        });
    };
    // One job and two in turn, five times, so that both see the same load.
    double one = 1e30, two = 1e30;
    for (int round = 0; round < 5; ++round) {
        one = std::min(one, convert("1"));
        two = std::min(two, convert("2"));
    }

    const double readLibraries = FastestSeconds(5, [&] { libraryBytes = ReadAll(libraryFiles); });
    size_t materials = 0;
    const double index =
        FastestSeconds(5, [&] { materials = convert::MaterialIndex::Build(libraries.string(), 2).MaterialCount(); });

    std::printf("corvane convert: %d generated models (%.1f MB, 4096 vertices each) to glb with PNG textures\n",
                kModels, modelBytes / 1048576.0);
    Row("read the model files", readModels, readModels, "");
    Row("convert, --jobs 1", one, readModels, "");
    Row("convert, --jobs 2", two, readModels, "");
    std::printf("  speed-up of --jobs 2 over --jobs 1: %.2fx (target at least 1.7x)\n", one / two);
    // On a machine that others keep busy the second core is not ours to
    // use; the processor time tells what two free cores would give.
    double load = 0;
    getloadavg(&load, 1);
    std::printf("  processor time, --jobs 1: %.1f ms, --jobs 2: %.1f ms (%.2fx: what a second job adds in work); "
                "load average now %.1f\n\n",
                cpu[1] * 1e3, cpu[2] * 1e3, cpu[2] / cpu[1], load);
    std::printf("material index: %d generated libraries (%.1f MB, %zu materials), 2 threads\n", kLibraries,
                libraryBytes / 1048576.0, materials);
    Row("read the library files", readLibraries, readLibraries, "");
    Row("index them", index, readLibraries, "target within 2x of reading");
    return 0;
}
