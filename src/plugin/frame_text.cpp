/*
 * Cuts folder, help file and title out of backslash-separated path strings, without touching the
 * file system.
 */
#include "plugin/frame_text.h"

namespace corvane {

std::string ModuleFolderOf(std::string_view moduleFileName)
{
    const size_t slash = moduleFileName.rfind('\\');
    if (slash == std::string_view::npos)
        return {};
    // A drive root keeps its backslash: "C:\a.dll" gives "C:\", because "C:" alone means the
    // drive's current folder.
    if (slash > 0 && moduleFileName[slash - 1] == ':')
        return std::string(moduleFileName.substr(0, slash + 1));
    return std::string(moduleFileName.substr(0, slash));
}

std::string HelpFileIn(std::string_view moduleFolder)
{
    return std::string(moduleFolder) + "\\msCorvane.hlp";
}

std::string ApplicationTitleOf(std::string_view exeFileName, char (*lower)(char))
{
    const size_t slash = exeFileName.rfind('\\');
    std::string_view name = slash == std::string_view::npos ? exeFileName : exeFileName.substr(slash + 1);
    // Cuts at the first dot, so "A.B.EXE" gives "A"; without a dot the whole name stays.
    name = name.substr(0, name.find('.'));
    std::string title(name);
    // Starts at 1 to leave the first character's case alone.
    for (size_t i = 1; i < title.size(); ++i)
        title[i] = lower(title[i]);
    return title;
}

} // namespace corvane
