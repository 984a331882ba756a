// The guard around one import call.
#include "plugin/plugin_object.h"
#include "windows/dialog_driver.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace corvane::win {
namespace {

// Filled in by the answering thread and read by the test only after its wait on that thread, so
// the fields carry no lock.
struct SeenBox {
    std::string text;
    bool seen = false;
};

// Waits on a thread of its own for the guard's message box, reads it and
// presses its OK.
DWORD WINAPI AnswerErrorBox(LPVOID param)
{
    auto* seen = static_cast<SeenBox*>(param);
    HWND box = nullptr;
    // Without a box the wait ends and seen stays false, so the test fails on its expectations.
    if (!test::WaitFor([&] { return (box = test::FindDialog("Error")) != nullptr; }, 30000))
        return 1;
    seen->seen = true;
    // The text has to be read before the click, since OK ends the box and its child windows.
    seen->text = test::StaticTexts(box);
    PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    return 0;
}

TEST(GuardedImport, AnErrorThatEscapesIsShownAndGivesMinusOne)
{
    const struct {
        const char* what;
        std::function<void(msModel*)> run;
    } failures[] = {
        {"a standard error", [](msModel*) { throw std::runtime_error("dialog could not be made"); }},
        {"anything else", [](msModel*) { throw 42; }},
    };
    for (const auto& failure : failures) {
        SeenBox seen;
        // The thread must run before the guard is called: the message box holds the calling thread
        // until something presses OK.
        HANDLE thread = CreateThread(nullptr, 0, AnswerErrorBox, &seen, 0, nullptr);
        EXPECT_EQ(GuardedImport(reinterpret_cast<msModel*>(0x1000), failure.run), -1) << failure.what;
        WaitForSingleObject(thread, 30000);
        CloseHandle(thread);
        EXPECT_TRUE(seen.seen) << failure.what;
        EXPECT_EQ(seen.text, "Unhandled exception occured - cannot determine location") << failure.what;
    }
}

TEST(GuardedImport, NullModelRunsNothing)
{
    bool ran = false;
    EXPECT_EQ(GuardedImport(nullptr, [&](msModel*) { ran = true; }), -1);
    EXPECT_FALSE(ran);
    // 0x1000 only has to differ from null; the callback never dereferences it.
    EXPECT_EQ(GuardedImport(reinterpret_cast<msModel*>(0x1000), [&](msModel*) { ran = true; }), 0);
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace corvane::win
