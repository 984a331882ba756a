/*
 * Works out the plug-in's paths and messages from the strings it is given, without asking the
 * system. The functions share no state; the folder ModuleFolderOf returns has the form HelpFileIn
 * takes.
 */
#include "app/frame_text.h"

namespace corvane {

std::string ModuleFolderOf(std::string_view moduleFileName)
{
    const size_t slash = moduleFileName.rfind('\\');
    if (slash == std::string_view::npos)
        return {};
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
    // Without a dot, find gives npos and the whole name stays.
    name = name.substr(0, name.find('.'));
    std::string title(name);
    for (size_t i = 1; i < title.size(); ++i)
        title[i] = lower(title[i]);
    return title;
}

std::string TextureProblemsText(const std::vector<std::string>& problems, size_t maxLines)
{
    if (problems.empty())
        return {};
    std::string text = problems.size() == 1
        ? "The model was imported, but 1 texture could not be extracted:\n"
        : "The model was imported, but " + std::to_string(problems.size()) + " textures could not be extracted:\n";
    // Zero counts as one, so that `limit - 1` cannot wrap around.
    const size_t limit = maxLines > 0 ? maxLines : 1;
    // The closing line takes one of the allowed lines: 20 problems at a limit of 15 show 14 and
    // "... and 6 more".
    const size_t shown = problems.size() > limit ? limit - 1 : problems.size();
    for (size_t i = 0; i < shown; ++i)
        text += "\n" + problems[i];
    if (shown < problems.size())
        text += "\n... and " + std::to_string(problems.size() - shown) + " more";
    return text;
}

} // namespace corvane
