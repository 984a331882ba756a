/*
 * Keeps the module handle and the help path in two globals and builds help calls and error boxes
 * on them. SetModule and SetHelpFile have to run before the calls that read those globals: with a
 * null handle ModuleFileName names the host program instead. ShowException puts its error through
 * ErrorTextOf and titles the box after the host.
 */
#include "app/application.h"

#include "import/error_text.h"
#include "app/frame_text.h"
#include "util/errors.h"

#include <new>
#include <vector>

namespace corvane::win {
namespace {

HINSTANCE g_module = nullptr;
std::string g_helpFile;

std::string FileNameOf(HMODULE module)
{
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        // A cut-off name fills the buffer, so only a smaller n is whole. The buffer doubles from
        // 260 up to 33280 before the search gives up.
        if (n < buffer.size())
            return std::string(buffer.data(), n);
        if (buffer.size() >= 32768)
            return {}; // longer than any path Windows allows: no usable name
        buffer.resize(buffer.size() * 2);
    }
}

char LowerAnsi(char c)
{
    // CharLowerA changes a zero-terminated string in place, so the character needs its terminator.
    char s[2] = {c, 0};
    CharLowerA(s);
    return s[0];
}

} // namespace

HINSTANCE Application::Module()
{
    return g_module;
}
void Application::SetModule(HINSTANCE module)
{
    g_module = module;
}

std::string Application::ModuleFileName()
{
    return FileNameOf(g_module);
}

const std::string& Application::HelpFile()
{
    return g_helpFile;
}
void Application::SetHelpFile(std::string path)
{
    g_helpFile = std::move(path);
}

std::string Application::Title()
{
    return ApplicationTitleOf(FileNameOf(nullptr), LowerAnsi);
}

void Application::HelpContext(HWND caller, int context)
{
    WinHelpA(caller, g_helpFile.c_str(), HELP_CONTEXT, static_cast<ULONG_PTR>(context));
}

void Application::HelpKeyword(HWND caller, const char* keyword)
{
    WinHelpA(caller, g_helpFile.c_str(), HELP_KEY, reinterpret_cast<ULONG_PTR>(keyword));
}

std::string Application::ErrorTextOf(const std::exception_ptr& error)
{
    // `error` must not be null. bad_alloc derives from std::exception and has to be caught before
    // it.
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return HandlerErrorText(e);
    } catch (const std::bad_alloc&) {
        return HandlerErrorText(Exception("Out of memory"));
    } catch (const std::exception& e) {
        return HandlerErrorText(Exception(e.what()));
    } catch (...) {
        return HandlerErrorText(Exception("Unknown error"));
    }
}

void Application::ShowException(HWND owner, const std::exception_ptr& error)
{
    const std::string text = ErrorTextOf(error);
    const std::string title = Title();
    MessageBoxA(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONSTOP);
}

} // namespace corvane::win
