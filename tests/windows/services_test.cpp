// The Windows services of texture extraction: files, DevIL.dll bound at
// first use (the project's stand-in here), and JPEG output through GDI+.
#include "image/convert.h"
#include "image/windows_services.h"
#include "util/temp_files.h"
#include "support/images.h"
#include "support/temp_dir.h"
#include "support/utf_writer.h"
#include "util/errors.h"
#include "windows/plugin_host.h"
#include "windows/test_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <vector>

namespace corvane::win {
namespace {

using test::Bytes;

using test::Exists;
using test::IsJpeg;
using test::ReadAll;

// A 24-bit BMP of the given size, one colour.
Bytes SolidBitmap(int width, int height)
{
    // Rows of a BMP are padded to a multiple of 4 bytes: a width of 33 gives 99 bytes of pixels,
    // and (99 + 3) & ~3 makes the row 100.
    const int row = (width * 3 + 3) & ~3;
    Bytes out{'B', 'M'};
    // The whole file's size: 14 bytes of file header and 40 of info header make 54, then come the
    // rows. For 33 by 17 that is 54 + 17 * 100 = 1754.
    test::PutU32(out, 54 + row * height);
    test::PutU32(out, 0);
    test::PutU32(out, 54);
    test::PutU32(out, 40);
    test::PutU32(out, static_cast<uint32_t>(width));
    test::PutU32(out, static_cast<uint32_t>(height));
    test::PutU16(out, 1);
    test::PutU16(out, 24);
    // The rest of the 40-byte info header: compression, image size, two resolutions and two
    // palette counts. Zero compression means plain pixels.
    for (int i = 0; i < 6; ++i)
        test::PutU32(out, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixels are stored blue, green, red, so this is red 200, green 120, blue 40.
            out.push_back(40);
            out.push_back(120);
            out.push_back(200);
        }
        out.resize(out.size() + static_cast<size_t>(row - width * 3), 0);
    }
    return out;
}

TEST(WindowsFileServices, MakesCopiesAndDeletesFiles)
{
    test::TempDir dir;
    WindowsFileServices files;
    const std::string temp = files.TempFolder();
    ASSERT_FALSE(temp.empty());
    // The trailing backslash matters to callers that append a name directly, as CheckFilesInTemp
    // does.
    EXPECT_EQ(temp.back(), '\\');

    const std::string a = dir.File("a.bin"), b = dir.File("b.bin");
    EXPECT_TRUE(files.CreateNew(a));
    EXPECT_FALSE(files.CreateNew(a)) << "an existing file is never opened";
    // The reason is read from errno, so this check has to follow the refused call before another
    // call can change it.
    EXPECT_EQ(errno, EEXIST);
    test::WriteFile(a, Bytes{1, 2, 3});
    EXPECT_TRUE(files.Copy(a, b));
    EXPECT_EQ(ReadAll(b), std::string("\x01\x02\x03", 3));
    test::WriteFile(a, Bytes{4});
    EXPECT_TRUE(files.Copy(a, b)) << "the target is replaced";
    EXPECT_EQ(ReadAll(b), "\x04");
    EXPECT_TRUE(files.Remove(a));
    EXPECT_FALSE(Exists(a));
    EXPECT_FALSE(files.Remove(a));
}

TEST(WindowsFileServices, ReplacesFilesByTheirAnsiNames)
{
    test::TempDir dir;
    WindowsFileServices files;
    // A name outside ASCII, in the ANSI code page as the dialog hands names on.
    const std::string folder = dir.Path().string();
    // A hex escape runs on as long as hex digits follow. It ends here because "s" and "." are not
    // hex digits; a letter from a to f would be swallowed.
    const std::string staged = folder + "\\staged.bin", accented = folder + "\\r\xE9sum\xE9.bin";
    ASSERT_TRUE(files.CreateNew(accented)) << "the ANSI code page holds the name";
    ASSERT_TRUE(files.CreateNew(staged));
    test::WriteFile(staged, Bytes{7, 8});
    // Starting from -1 makes the 0 expected below prove that Replace sets the value on success
    // too.
    int error = -1;
    EXPECT_TRUE(files.Replace(staged, accented, error)) << "an existing target is replaced";
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(Exists(staged));
    EXPECT_EQ(ReadAll(accented), "\x07\x08");
    // The first call moved the staged file away, so the same call now lacks its source.
    EXPECT_FALSE(files.Replace(staged, accented, error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_TRUE(files.Remove(accented));
}

// Entries planted at the names the file services pick: a file at a
// temporary file's name and at a work folder's name, and a link (where the
// system lets this user make one). Each is refused, never opened, and the
// work goes on under another name.
TEST(WindowsFileServices, NewFilesAndWorkFoldersNeverOpenAPlantedEntry)
{
    test::TempDir dir;
    WindowsFileServices files;
    const std::string folder = dir.Path().string(), outside = dir.File("outside.txt");
    test::WriteFile(outside, Bytes{'v', '1'});
    const std::string first = "0123456789ABCDEF", pid = std::to_string(ProcessId());

    // This must match the name TempFile builds from process id, token and extension. If the two
    // drift apart, nothing stands in the way and the test passes without proving anything.
    const std::string plantedFile = folder + "\\~corvane-" + pid + "-" + first + ".TGA";
    test::WriteFile(plantedFile, Bytes{'t'});
    // Fixes the next token, so that the planted name is the one tried first.
    UseTempTokensNext({first});
    {
        // The inner block ends the TempFile before the planted file is read again, so the check
        // also covers what its destructor does.
        const TempFile file(files, folder, ".TGA");
        EXPECT_NE(file.Path(), plantedFile);
    }
    EXPECT_EQ(ReadAll(plantedFile), "t");

    // A plain file takes the folder's name here, so making the work folder collides with an entry
    // of another kind.
    const std::string plantedFolder = folder + "\\.corvane-work-" + pid + "-" + first;
    test::WriteFile(plantedFolder, Bytes{'f'});
    UseTempTokensNext({first});
    {
        const WorkFolder work(files, folder);
        EXPECT_NE(work.Path(), plantedFolder);
        EXPECT_TRUE(IsMarkedWorkFolder(work.Path()));
    }
    EXPECT_EQ(ReadAll(plantedFolder), "f");

    // Wine reports success for links it does not make: test only a link
    // that is there.
    const std::string link = folder + "\\link.TGA";
    if (CreateSymbolicLinkA(link.c_str(), outside.c_str(), 0) &&
        GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES &&
        (GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // Opening the link would write through it into outside.txt, so the unchanged "v1" shows
        // that the target was not reached.
        EXPECT_FALSE(WriteNewFile(link, "new", 3));
        EXPECT_EQ(ReadAll(outside), "v1");
    }
}

// The test program's folder holds no DevIL.dll; the stand-in lives in
// "standin" beside it.
TEST(DevIL, MissingLibraryIsNamedWithWhereItBelongs)
{
    test::TempDir empty;
    try {
        // The constructor itself has to throw; no function of the library is called here.
        DevilLibrary devil(empty.Path().string());
        FAIL() << "bound a DevIL.dll that should not be found";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("DevIL.dll"), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find(empty.Path().string()), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find("beside msCorvane.dll"), std::string::npos) << e.Message();
    }
}

// The work folders of the DevIL check (".corvane-work-*") in the temporary
// folder.
std::vector<std::string> CheckFilesInTemp()
{
    WindowsFileServices files;
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    // The pattern is not tied to this process: a matching folder left by another run also counts
    // and fails the tests that expect none.
    HANDLE search = FindFirstFileA((files.TempFolder() + ".corvane-work-*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    // FindFirstFileA has already filled in the first match, so it is stored before the next one is
    // asked for.
    do
        found.emplace_back(entry.cFileName);
    while (FindNextFileA(search, &entry));
    FindClose(search);
    return found;
}

class StandInDevil : public ::testing::Test {
protected:
    void SetUp() override
    {
        log_ = dir_.File("devil.log");
        // images_ is already constructed when SetUp runs. Setting the variable here is early
        // enough only because the library is bound at first use, not in the constructor of the
        // services.
        SetEnvironmentVariableA("CORVANE_DEVIL_LOG", log_.c_str());
    }
    void TearDown() override
    {
        // A null value removes the variable. Both are cleared here, even after a failed assertion,
        // so that no mode or log path reaches the next test.
        SetEnvironmentVariableA("CORVANE_DEVIL_LOG", nullptr);
        SetEnvironmentVariableA("CORVANE_DEVIL_MODE", nullptr);
    }

    // ProgramFolder ends with a backslash but this path does not, so callers add "\\DevIL.dll" to
    // it.
    std::string Standin() const { return test::ProgramFolder() + "standin"; }

    test::TempDir dir_;
    std::string log_;
    WindowsImageServices images_{Standin()};
    WindowsFileServices files_;
};

TEST_F(StandInDevil, LoadAndSaveMakesExactlyTheseCallsAfterOneCheckOfTheLibrary)
{
    const std::string dds = dir_.File("hull.DDS"), tga = dir_.File("hull.TGA");
    test::WriteFile(dds, test::BuildDdsDxt1Checker(8, 8, {255, 0, 0}, {0, 0, 255}));
    ASSERT_TRUE(images_.LoadAndSave(dds, tga));
    // The second conversion on the same services object shows that the library is not checked
    // again: one check, then two equal runs of calls.
    ASSERT_TRUE(images_.LoadAndSave(dds, tga));
    EXPECT_TRUE(Exists(tga));
    const std::string conversion = "ilInit\nilGenImages 1\nilBindImage N\nilEnable 0x0600\nilOriginFunc 0x0601\n"
                                   "ilLoadImage " +
        dds + " ok\nilEnable 0x0620\nilSaveImage " + tga + " ok\nilDeleteImages 1\n";
    // The check: a small Targa file of its own, loaded once by its 8-bit name.
    // Image names are the library's own: each is shown as N.
    std::string log;
    std::istringstream lines(ReadAll(log_));
    for (std::string line; std::getline(lines, line);)
        log += (line.rfind("ilBindImage ", 0) == 0 ? std::string("ilBindImage N") : line) + "\n";
    const std::string check = "ilInit\nilGenImages 1\nilBindImage N\nilLoadImage " + files_.TempFolder() + ".corvane-work-";
    // Searching backwards from position 0 can match only there, so this asks whether the log
    // starts with the check.
    EXPECT_EQ(log.rfind(check, 0), 0u) << log;
    const std::string checkEnd = ".tga ok\nilDeleteImages 1\n";
    // The middle of the check's path varies, so only its start and end are compared. The
    // lower-case ".tga" tells its line from the ".TGA" of the conversions; all that follows must
    // be the two conversions, with no extra call.
    const size_t checked = log.find(checkEnd);
    ASSERT_NE(checked, std::string::npos) << log;
    EXPECT_EQ(log.substr(checked + checkEnd.size()), conversion + conversion);
    EXPECT_TRUE(CheckFilesInTemp().empty());
}

TEST_F(StandInDevil, UnsuitableLibraryIsCaughtWhenBoundAndSaysWhatIsWrong)
{
    const struct {
        const char* mode;
        const char* says;
    } cases[] = {
        {"wide", "takes file names in wide characters (a Unicode build of DevIL)"},
        {"no-images", "could not load a small Targa image"},
    };
    const std::string dds = dir_.File("hull.DDS");
    test::WriteFile(dds, test::BuildDdsDxt1Checker(8, 8, {255, 0, 0}, {0, 0, 255}));
    for (const auto& c : cases) {
        SetEnvironmentVariableA("CORVANE_DEVIL_MODE", c.mode);
        // Drops the log of the previous mode, so that the searches below see this mode alone. In
        // the first round there may be no file yet, and the failed delete is ignored.
        DeleteFileA(log_.c_str());
        // A fresh object for each mode, made after the mode is set, because a bound library and
        // its error are kept for later conversions.
        WindowsImageServices images(Standin());
        std::string first;
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                images.LoadAndSave(dds, dir_.File("hull.TGA"));
                ADD_FAILURE() << c.mode << ": no error";
            } catch (const Exception& e) {
                if (attempt == 0)
                    first = e.Message();
                // On attempt 0 the message is compared with itself; the comparison counts on
                // attempt 1.
                EXPECT_EQ(e.Message(), first) << c.mode << ": the same error for every conversion";
            }
        }
        EXPECT_NE(first.find(c.says), std::string::npos) << c.mode << ": " << first;
        EXPECT_NE(first.find(Standin() + "\\DevIL.dll"), std::string::npos) << c.mode << ": names the DLL: " << first;
        const std::string log = ReadAll(log_);
        EXPECT_EQ(log.find(dds), std::string::npos) << c.mode << ": no texture reached it\n" << log;
        // The first and last positions agree when ilInit occurs once. They also agree, both npos,
        // when it does not occur, so a library refused before that call passes as well.
        EXPECT_EQ(log.find("ilInit"), log.rfind("ilInit")) << c.mode << ": checked once\n" << log;
        EXPECT_TRUE(CheckFilesInTemp().empty()) << c.mode;
    }
}

TEST_F(StandInDevil, LibraryIsReleasedWithTheServices)
{
    const std::string dds = dir_.File("hull.DDS");
    test::WriteFile(dds, test::BuildDdsDxt1Checker(8, 8, {255, 0, 0}, {0, 0, 255}));
    const std::string dll = Standin() + "\\DevIL.dll";
    {
        WindowsImageServices images(Standin());
        // A conversion is needed first, since the library is bound at first use and would
        // otherwise not be loaded yet.
        ASSERT_TRUE(images.LoadAndSave(dds, dir_.File("hull.TGA")));
        // GetModuleHandleA does not raise the module's reference count, so asking does not keep
        // the DLL loaded.
        EXPECT_NE(GetModuleHandleA(dll.c_str()), nullptr);
    }
    EXPECT_EQ(GetModuleHandleA(dll.c_str()), nullptr) << "the DLL file stays locked while it is loaded";
}

TEST_F(StandInDevil, SourceThatDoesNotLoadIsReportedAndReleased)
{
    const std::string junk = dir_.File("junk.DDS"), bmp = dir_.File("junk.BMP");
    // 200 bytes of 0x55 lack the "DDS " signature, so the load is bound to fail.
    test::WriteFile(junk, Bytes(200, 0x55));
    EXPECT_FALSE(images_.LoadAndSave(junk, bmp));
    EXPECT_FALSE(Exists(bmp));
    const std::string log = ReadAll(log_);
    // The delete directly after the failed load shows that the image name is given back on this
    // path too.
    EXPECT_NE(log.find("ilLoadImage " + junk + " failed\nilDeleteImages 1\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ilSaveImage"), std::string::npos) << log;
}

TEST_F(StandInDevil, GdiplusWritesJpegFromABitmap)
{
    const std::string bmp = dir_.File("in.bmp"), jpg = dir_.File("out.JPG");
    test::WriteFile(bmp, SolidBitmap(33, 17));
    images_.WriteJpegFromBmp(bmp, jpg);
    EXPECT_TRUE(IsJpeg(ReadAll(jpg)));

    try {
        images_.WriteJpegFromBmp(dir_.File("missing.bmp"), dir_.File("never.JPG"));
        FAIL() << "no error for a missing bitmap";
    } catch (const EFOpenError& e) {
        // Only EFOpenError is caught; an exception of an unrelated type would escape and fail the
        // test.
        EXPECT_NE(e.Message().find("missing.bmp"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(Exists(dir_.File("never.JPG")));
}

TEST_F(StandInDevil, EveryKindConvertedTwiceGivesTheSameBytes)
{
    const std::string dds = dir_.File("hull.DDS");
    test::WriteFile(dds, test::BuildDdsDxt1Checker(8, 8, {255, 0, 0}, {0, 0, 255}));
    // One source goes to two differently named targets, so equal bytes show that neither the
    // target's name nor an earlier run affects the output.
    for (const char* extension : {".TGA", ".BMP", ".JPG"}) {
        const std::string first = dir_.File(std::string("first") + extension);
        const std::string second = dir_.File(std::string("second") + extension);
        ASSERT_TRUE(ConvertTexture(dds, first, files_, images_)) << extension;
        ASSERT_TRUE(ConvertTexture(dds, second, files_, images_)) << extension;
        const std::string bytes = ReadAll(first);
        EXPECT_EQ(bytes, ReadAll(second)) << extension;
        if (std::string(extension) == ".TGA") { // the stand-in's stray origin bytes are mended
            // Bytes 8 to 11 of a Targa header hold the x and y origin, two bytes each.
            EXPECT_EQ(bytes.substr(8, 4), std::string(4, '\0'));
        }
    }
}

TEST_F(StandInDevil, DdsToJpegGoesThroughATemporaryBitmapThatIsGoneAfterwards)
{
    const std::string dds = dir_.File("glass.DDS"), jpg = dir_.File("glass.JPG");
    test::WriteFile(dds, test::BuildDdsDxt1Checker(8, 8, {0, 255, 0}, {0, 0, 0}));
    EXPECT_TRUE(ConvertTexture(dds, jpg, files_, images_));
    EXPECT_TRUE(IsJpeg(ReadAll(jpg)));
    const std::string log = ReadAll(log_);
    // The library check only loads an image, so the first save in the log belongs to the
    // conversion.
    const size_t save = log.find("ilSaveImage ");
    ASSERT_NE(save, std::string::npos) << log;
    // "ilSaveImage " is 12 characters long. With save at 100 and " ok" found at 150, the path
    // starts at 112 and is 150 - 100 - 12 = 38 characters long.
    const std::string temporary = log.substr(save + 12, log.find(" ok", save) - save - 12);
    EXPECT_EQ(temporary.rfind(dir_.Path().string(), 0), 0u) << temporary; // beside the target
    EXPECT_EQ(temporary.substr(temporary.size() - 4), ".BMP");
    EXPECT_FALSE(Exists(temporary));
}

} // namespace
} // namespace corvane::win
