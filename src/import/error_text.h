// The texts under which the importer's errors reach the user.
#pragma once

#include "util/errors.h"

#include <string>

namespace corvane {

// The message box of a failed model open: the kind name, " - ",
// "Could not open model:", a line feed and the message.
std::string OpenModelErrorText(const Exception& error);

// An error that leaves any other dialog handler: its message, with a full
// stop added when the last character sorts after ".".
std::string HandlerErrorText(const Exception& error);

} // namespace corvane
