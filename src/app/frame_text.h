// Texts and paths of the plug-in frame that follow fixed rules. Portable, so
// the rules are tested natively; the Windows frame feeds them what Windows
// reports.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The title the host shows for the plug-in.
inline constexpr const char* kPlugInTitle = "Corvane";

// What the host's user sees when an error escapes an import.
inline constexpr const char* kUnhandledExceptionText = "Unhandled exception occured - cannot determine location";

// The folder part of a module's file name: everything before the last
// backslash, except that a backslash right after a drive colon stays (a
// module in the root of C gives "C:\"). "" for an empty name or one without
// a backslash.
std::string ModuleFolderOf(std::string_view moduleFileName);

// The help file beside the module: the folder and "\msCorvane.hlp" joined as
// they stand, so the root of C gives "C:\\msCorvane.hlp" and no folder gives
// "\msCorvane.hlp".
std::string HelpFileIn(std::string_view moduleFolder);

// The title of the application object: the host program's file name without
// folder and without anything from its first dot, every character after the
// first lowered by `lower` (the system's lower-casing of one character).
std::string ApplicationTitleOf(std::string_view exeFileName, char (*lower)(char));

// The one message shown after an import when textures could not be
// extracted: a line per texture ("name: reason"), at most `maxLines` of
// them, then how many more there are. "" when there are none.
std::string TextureProblemsText(const std::vector<std::string>& problems, size_t maxLines = 15);

} // namespace corvane
