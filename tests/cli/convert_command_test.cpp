// What a run of `corvane convert` finds that earlier runs left: a model's
// files that a killed run was moving into place are finished, and nothing
// is ever taken for a leftover because of its name.
#include "support/corvane_process.h"
#include "support/readback.h"
#include "support/sample_model.h"
#include "support/temp_dir.h"
#include "util/staged_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::cli {
namespace {
namespace fs = std::filesystem;

// The id of a process that has ended and been reaped: it names no process.
pid_t EndedProcess()
{
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    return ended;
}

struct Sample {
    test::TempDir dir;
    std::string model, library;
    Sample()
    {
        test::WriteSample(dir.Path().string());
        model = dir.File(test::kSampleModelName);
        library = dir.File(test::kSampleLibraryName);
    }
    test::CorvaneRun Convert(const std::string& model, const std::string& out, const std::string& format) const
    {
        return test::RunCorvane({"convert", model, "-o", out, "--mat", library, "--format", format, "--jobs", "1"},
                                dir.Path().string());
    }
};

// A model named as a temporary of an ended run keeps its output: the next
// run skips it as existing instead of removing it as a leftover.
TEST(ConvertCommand, AnOutputNamedLikeATemporaryIsNeverTakenForALeftover)
{
    Sample sample;
    const std::string name = "~corvane-" + std::to_string(EndedProcess()) + "-0123456789ABCDEF";
    const std::string model = sample.dir.File(name + ".cmp"), out = sample.dir.File("out");
    fs::copy_file(sample.model, model);
    ASSERT_EQ(sample.Convert(model, out, "glb").exitCode, 0);
    const fs::path glb = fs::path(out) / (name + ".glb");
    ASSERT_TRUE(fs::exists(glb));
    const auto written = fs::last_write_time(glb);

    const test::CorvaneRun again = sample.Convert(model, out, "glb");
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(again.output.find("leftover"), std::string::npos) << again.output;
    EXPECT_NE(again.output.find("skipped " + model + ": "), std::string::npos) << again.output;
    ASSERT_TRUE(fs::exists(glb));
    EXPECT_EQ(fs::last_write_time(glb), written);
}

// A run killed between the moves of a .gltf's files left the .bin in place
// and the .gltf in its work folder: the next run puts the .gltf in place,
// so the model is whole, and then skips it as existing.
TEST(ConvertCommand, AModelAKilledRunWasMovingIntoPlaceIsFinished)
{
    Sample sample;
    const std::string out = sample.dir.File("out");
    ASSERT_EQ(sample.Convert(sample.model, out, "gltf").exitCode, 0);
    const fs::path gltf = fs::path(out) / "corvane_sample.gltf", bin = fs::path(out) / "corvane_sample.bin";
    const std::string json = test::ReadText(gltf);
    fs::remove(gltf);

    const pid_t killed = fork();
    if (killed == 0) {
        // Moving the .gltf fails (a folder is in the way) after the .bin
        // is in place, and the process ends there as a kill would end it.
        fs::create_directories(gltf / "in the way");
        StagedFiles staged(true);
        staged.Add(bin.string(), "bin", 3);
        staged.Add(gltf.string(), json.data(), json.size());
        _exit(staged.Publish().status == StagedFiles::PublishStatus::MoveFailed ? 0 : 1);
    }
    int status = 0;
    waitpid(killed, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fs::remove_all(gltf);

    const test::CorvaneRun again = sample.Convert(sample.model, out, "gltf");
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(again.output.find("moved 1 file that ended runs had left part way into place"), std::string::npos)
        << again.output;
    EXPECT_EQ(test::ReadText(gltf), json);
    EXPECT_EQ(test::ReadText(bin), "bin");
    for (const std::string& file : readback::FilesIn(out))
        EXPECT_EQ(file.find(".corvane-work"), std::string::npos) << file;
}

} // namespace
} // namespace corvane::cli
