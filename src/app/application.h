// What the plug-in keeps of a form library's application object: the module
// handle, the help file, the title that error boxes carry, and help and
// error display for the dialog.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace corvane::win {

class Application {
public:
    // The plug-in's own module, remembered when the library is attached.
    static HINSTANCE Module();
    static void SetModule(HINSTANCE module);

    // The full file name of the plug-in's module; "" when Windows gives none.
    static std::string ModuleFileName();

    static const std::string& HelpFile();
    static void SetHelpFile(std::string path);

    // The host program's name as the form library titles an application:
    // its file name up to the first dot, all but the first character lowered.
    static std::string Title();

    // Opens the help file at a context number, or at a keyword.
    static void HelpContext(HWND caller, int context);
    static void HelpKeyword(HWND caller, const char* keyword);

    // The text of an error that escaped a dialog handler, as shown to the
    // user (its message with a closing full stop); and showing it with the
    // application's title and one OK button.
    static std::string ErrorTextOf(const std::exception_ptr& error);
    static void ShowException(HWND owner, const std::exception_ptr& error);
};

} // namespace corvane::win
