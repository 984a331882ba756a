// The dialog's inputs from Windows: the game folder in the registry and
// files dropped from the shell.
#include "dialog/shell.h"
#include "windows/dialog_driver.h"

#include <gtest/gtest.h>

namespace corvane::win {
namespace {

// Checks what ReadGameFolder, DroppedFiles and FileDialogHook make of data arriving from Windows.
// The registry tests share one real key under HKEY_LOCAL_MACHINE: Store writes raw bytes of a
// chosen type, ReadGameFolder reads them back, and TearDown removes the key between tests. The
// other tests build their handles and structures in memory and call the function directly.
class GameFolderKey : public ::testing::Test {
protected:
    void TearDown() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kGameKey); }

    static void Store(DWORD type, const std::string& bytes)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size passed is the string's own length, so embedded zeros are kept and a terminator
        // is counted only where the case includes one.
        RegSetValueExA(key, kGameFolderValue, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
        RegCloseKey(key);
    }
};

TEST_F(GameFolderKey, StringValuesAreTakenAsStoredUpToTheirFirstZero)
{
    const struct {
        DWORD type;
        std::string stored;
        std::string read;
    } cases[] = {
        {REG_SZ, std::string("C:\\Games\\Freelancer\0", 20), "C:\\Games\\Freelancer"},
        {REG_EXPAND_SZ, std::string("%ProgramFiles%\\Freelancer\0", 26), "%ProgramFiles%\\Freelancer"},
        {REG_SZ, std::string("C:\\FL\\\0", 7), "C:\\FL\\"},
        {REG_SZ, std::string("C:\\A\0left over\0", 15), "C:\\A"},
        {REG_SZ, std::string("C:\\No terminator"), "C:\\No terminator"},
        {REG_SZ, std::string(), ""},
        {REG_DWORD, std::string("\x01\x00\x00\x00", 4), ""}, // not a string: as if absent
        {REG_BINARY, std::string("C:\\X\0", 5), ""},
    };
    for (const auto& c : cases) {
        Store(c.type, c.stored);
        EXPECT_EQ(ReadGameFolder(), c.read) << c.stored;
    }
}

TEST_F(GameFolderKey, MissingKeyOrValueGivesNoFolder)
{
    // Starts from no key at all; the second read below then meets a key that exists but holds no
    // value.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kGameKey);
    EXPECT_EQ(ReadGameFolder(), "");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(ReadGameFolder(), "");
}

TEST(DroppedFiles, NamesComeInDropOrderAtFullLength)
{
    const std::string longName = "C:\\" + std::string(300, 'x') + ".mat"; // longer than MAX_PATH
    const std::vector<std::string> files = {"C:\\b.mat", longName, "C:\\a.mat"};
    // The second argument caps the count: SIZE_MAX lets all three names through, 1 keeps only the
    // first. Having b before a shows that nothing is sorted, and the middle name has 3 + 300 + 4 =
    // 307 characters.
    EXPECT_EQ(DroppedFiles(static_cast<HDROP>(test::MakeDrop(files)), SIZE_MAX), files);
    EXPECT_EQ(DroppedFiles(static_cast<HDROP>(test::MakeDrop(files)), 1), std::vector<std::string>{"C:\\b.mat"});
    EXPECT_TRUE(DroppedFiles(static_cast<HDROP>(test::MakeDrop({})), SIZE_MAX).empty());
}

TEST(FileDialogHook, HelpButtonOpensTheDialogsContext)
{
    test::HelpRecorder help;
    OPENFILENAMEA asked{};
    asked.lCustData = 4;
    OFNOTIFYA notice{};
    notice.hdr.code = CDN_HELP;
    notice.lpOFN = &asked;
    // CDN_HELP comes inside WM_NOTIFY, so the context number is reached through lpOFN; the
    // registered help message below carries the OPENFILENAMEA itself in lParam.
    FileDialogHook(nullptr, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
    asked.lCustData = 2;
    FileDialogHook(nullptr, RegisterWindowMessageA(HELPMSGSTRINGA), 0, reinterpret_cast<LPARAM>(&asked));
    // A notice other than help must add no request, hence two requests after three calls.
    notice.hdr.code = CDN_SELCHANGE;
    FileDialogHook(nullptr, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
    const auto requests = help.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(requests[0].data, 4u);
    EXPECT_EQ(requests[1].data, 2u);
}

} // namespace
} // namespace corvane::win
