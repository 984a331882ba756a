// Temporary files and work folders: one naming scheme, names that cannot be
// guessed, and no write through an entry planted at the name a run picks.
#include "export/staged_output.h"
#include "image/convert.h"
#include "image/native_services.h"
#include "support/temp_dir.h"
#include "support/utf_writer.h"
#include "util/file_io.h"
#include "util/temp_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace corvane {
namespace {
namespace fs = std::filesystem;
using test::ReadText;

// Checks the naming scheme from both ends: names made by TempFileName must parse back as ours with
// this process as owner, and a fixed table then pins which spellings ParseTempEntryName accepts or
// refuses.
TEST(TempFiles, NamesFollowOneSchemeAndCannotBeGuessed)
{
    const std::string pid = std::to_string(ProcessId());
    std::set<std::string> tokens;
    for (int i = 0; i < 64; ++i) {
        const std::string name = TempFileName(".PNG");
        ASSERT_TRUE(name.starts_with("~corvane-" + pid + "-")) << name;
        const std::optional<TempEntryName> parsed = ParseTempEntryName(name);
        ASSERT_TRUE(parsed) << name;
        EXPECT_FALSE(parsed->folder);
        EXPECT_EQ(parsed->owner, ProcessId());
        // Counts back from the end because the process id varies in length: 4 characters for
        // ".PNG", 16 for the token. With process id 4242 the name has 34 characters, so the token
        // starts at 34 - 4 - 16 = 14, just after "~corvane-4242-".
        tokens.insert(name.substr(name.size() - 4 - 16, 16));
    }
    // Drawn from the system's random source: no two alike, and no counting up.
    EXPECT_EQ(tokens.size(), 64u);

    // The refused rows are mostly near misses of an accepted one: lower-case hex digits, 15 digits
    // instead of 16, text after the extension or token, an owner with a leading zero, an owner of
    // zero. Loosening the parser in one of these ways fails its row.
    const struct {
        const char* name;
        bool ours;
        bool folder;
    } names[] = {
        {"~corvane-4242-0123456789ABCDEF.PNG", true, false},
        {"~corvane-4242-0123456789ABCDEF", true, false},
        {".corvane-work-4242-0123456789ABCDEF", true, true},
        // Names a user or an earlier scheme might have: never taken for ours.
        {".corvane-work-999990", false, true},
        {".notes.txt.2024-1.corvane-part", false, false},
        {".hull.PNG.4242-3.corvane-part", false, false},
        {"~00005EAE00000017.PNG", false, false},
        {"~corvane-4242-0123456789abcdef.PNG", false, false},
        {"~corvane-4242-0123456789ABCDE.PNG", false, false},
        {"~corvane-4242-0123456789ABCDEF.PNG.txt", false, false},
        {"~corvane-4242-0123456789ABCDEF mine.PNG", false, false},
        {"~corvane-04242-0123456789ABCDEF.PNG", false, false},
        {"~corvane-0-0123456789ABCDEF.PNG", false, false},
        {".corvane-work-4242-0123456789ABCDEF-old", false, true},
        {"model.glb", false, false},
    };
    for (const auto& n : names) {
        const std::optional<TempEntryName> parsed = ParseTempEntryName(n.name);
        EXPECT_EQ(parsed.has_value(), n.ours) << n.name;
        // Owner and folder are compared only for accepted names, so every accepted row must use
        // 4242, and the folder value of a refused row has no effect.
        if (parsed) {
            EXPECT_EQ(parsed->owner, 4242u) << n.name;
            EXPECT_EQ(parsed->folder, n.folder) << n.name;
        }
    }
}

// Each way the program makes a temporary file or folder, with the entry at
// the name it picks first planted beforehand: a link to a file outside, a
// dangling link, a file, a folder. The planted entry and what it points at
// stay untouched, and the write still succeeds under another name.
TEST(TempFiles, PlantedEntriesAtThePickedNameAreNeverWrittenThrough)
{
    // Both tokens have the form the parser accepts, 16 upper-case hex digits. The first leads to
    // the occupied name, the second to the name a retry should end up with.
    const std::string first = "0123456789ABCDEF", second = "FEDCBA9876543210";
    const std::string pid = std::to_string(ProcessId());
    enum class Plant { LinkToFile, DanglingLink, File, Folder };
    struct Writer {
        const char* what;
        std::string pickedName; // the name made from `first`
        // Writes "new" to <dir>/out/model.glb; the path of what was written.
        std::function<std::string(const fs::path& out)> write;
    };
    // pickedName must match the name the writer really builds from the first token, prefix and
    // extension included. Otherwise the plant sits beside the writer's path and no collision is
    // tested.
    const Writer writers[] = {
        {"the all-or-nothing write", ".corvane-work-" + pid + "-" + first,
         [](const fs::path& out) {
             const std::string path = (out / "model.glb").string();
             EXPECT_TRUE(WriteFileAllOrNothing(path, "new", 3));
             return path;
         }},
        {"a staged output", ".corvane-work-" + pid + "-" + first,
         [](const fs::path& out) {
             exporter::StagedOutput output(false);
             output.Add((out / "model.glb").string(), "new");
             output.Publish();
             return (out / "model.glb").string();
         }},
        {"a staged output written by name", ".corvane-work-" + pid + "-" + first,
         [](const fs::path& out) {
             exporter::StagedOutput output(false);
             // The stream is a temporary that closes at the end of this statement, so the bytes
             // are in the file before Publish runs.
             std::ofstream((output.NewTemporary((out / "model.glb").string())), std::ios::binary) << "new";
             output.Publish();
             return (out / "model.glb").string();
         }},
        {"the importer's temporary file", "~corvane-" + pid + "-" + first + ".glb",
         [&](const fs::path& out) {
             NativeFileServices files;
             TempFile file(files, out.string(), ".glb");
             // Ending in the second token shows that the collision really happened and that the
             // writer moved on to a new name.
             EXPECT_TRUE(file.Path().ends_with(second + ".glb")) << file.Path();
             std::ofstream(file.Path(), std::ios::binary) << "new";
             // A copy leaves the temporary file in place, so the entry count after the write also
             // checks that it is gone once the TempFile has left scope.
             fs::copy_file(file.Path(), out / "model.glb");
             return (out / "model.glb").string();
         }},
        {"a work folder", ".corvane-work-" + pid + "-" + first,
         [&](const fs::path& out) {
             NativeFileServices files;
             WorkFolder work(files, out.string());
             EXPECT_TRUE(work.Path().ends_with(second)) << work.Path();
             EXPECT_TRUE(IsMarkedWorkFolder(work.Path()));
             std::ofstream(work.Path() + "/model.glb", std::ios::binary) << "new";
             // The result has to leave the work folder while the WorkFolder object still lives;
             // the later entry count expects that folder to be gone.
             fs::rename(work.Path() + "/model.glb", out / "model.glb");
             return (out / "model.glb").string();
         }},
    };
    for (const Writer& writer : writers)
        for (const Plant plant : {Plant::LinkToFile, Plant::DanglingLink, Plant::File, Plant::Folder}) {
            // The plant number in a failure message follows the enum order: 0 is the link to a
            // file, 3 the folder.
            SCOPED_TRACE(std::string(writer.what) + ", plant " + std::to_string(int(plant)));
            test::TempDir dir;
            // The two folders are siblings, so the files the links point at never enter the entry
            // count taken in out.
            const fs::path out = dir.Path() / "out", outside = dir.Path() / "outside";
            fs::create_directories(out);
            fs::create_directories(outside);
            std::ofstream(outside / "v1", std::ios::binary) << "precious";
            const fs::path planted = out / writer.pickedName;
            switch (plant) {
            case Plant::LinkToFile:
                fs::create_symlink(outside / "v1", planted);
                break;
            case Plant::DanglingLink:
                // Nothing creates v2, so a write that followed this link would make it appear.
                fs::create_symlink(outside / "v2", planted);
                break;
            case Plant::File:
                std::ofstream(planted, std::ios::binary) << "theirs";
                break;
            case Plant::Folder:
                // The inner folder makes the plant non-empty, so emptying or replacing it would
                // show.
                fs::create_directories(planted / "inside");
                break;
            }
            // Set right before the write, so that the writer's first pick is the planted name.
            UseTempTokensNext({first, second});
            const std::string written = writer.write(out);
            UseTempTokensNext({});

            EXPECT_EQ(ReadText(written), "new");
            // Reading follows links, so the right content alone would not prove that the result is
            // a file of its own.
            EXPECT_FALSE(fs::is_symlink(written));
            EXPECT_EQ(ReadText(outside / "v1"), "precious");
            // symlink_status does not follow links, so even a dangling link at v2 would count as
            // existing.
            EXPECT_FALSE(fs::exists(fs::symlink_status(outside / "v2")));
            switch (plant) {
            case Plant::LinkToFile:
            case Plant::DanglingLink:
                EXPECT_TRUE(fs::is_symlink(planted));
                break;
            case Plant::File:
                EXPECT_EQ(ReadText(planted), "theirs");
                break;
            case Plant::Folder:
                EXPECT_TRUE(fs::is_directory(planted / "inside"));
                break;
            }
            // Nothing else of ours stays: only the result and the plant.
            size_t entries = 0;
            // The iteration does not descend, so a planted folder counts as one entry despite its
            // inner folder. A leftover under the second token would raise the count to 3.
            for ([[maybe_unused]] const auto& e : fs::directory_iterator(out))
                ++entries;
            EXPECT_EQ(entries, 2u);
        }
}

// A link planted at the final name is replaced by the new file, never
// written through.
TEST(TempFiles, ALinkAtTheFinalNameIsReplacedNotFollowed)
{
    test::TempDir dir;
    std::ofstream(dir.File("precious"), std::ios::binary) << "precious";
    fs::create_symlink(dir.Path() / "precious", dir.Path() / "model.glb");
    ASSERT_TRUE(WriteFileAllOrNothing(dir.File("model.glb"), "new", 3));
    EXPECT_FALSE(fs::is_symlink(dir.Path() / "model.glb"));
    EXPECT_EQ(ReadText(dir.Path() / "model.glb"), "new");
    // This tells replacing from writing through: had the link been followed, model.glb would read
    // "new" as well, but so would this file.
    EXPECT_EQ(ReadText(dir.Path() / "precious"), "precious");

    // Uses a second name because model.glb is now a regular file, and create_symlink fails where
    // an entry exists. The target is the same file, still holding its first content.
    fs::create_symlink(dir.Path() / "precious", dir.Path() / "scene.gltf");
    exporter::StagedOutput output(true);
    output.Add(dir.File("scene.gltf"), "new");
    output.Publish();
    EXPECT_FALSE(fs::is_symlink(dir.Path() / "scene.gltf"));
    EXPECT_EQ(ReadText(dir.Path() / "precious"), "precious");
}

} // namespace
} // namespace corvane
