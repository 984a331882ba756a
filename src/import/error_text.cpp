/*
 * Turns a caught exception into text for the user.
 */
#include "import/error_text.h"

namespace corvane {

std::string OpenModelErrorText(const Exception& error)
{
    return error.KindName() + " - " + "Could not open model:\n" + error.Message();
}

std::string HandlerErrorText(const Exception& error)
{
    std::string text = error.Message();
    // Compared unsigned, so bytes from 128 up also count as after the full stop.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

} // namespace corvane
