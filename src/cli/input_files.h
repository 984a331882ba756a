// The files a batch command works on: files named as they are, folders
// searched at every depth for the files it takes (in path order), each with
// the folder its output path is taken relative to.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace corvane::cli {

struct InputFile {
    std::filesystem::path file;
    std::filesystem::path base; // its output is mirrored below the output folder relative to this
};

// Where `input`'s output goes below the output folder: its path relative to
// its base. libstdc++ on Windows relates no path of the \\?\ form
// (\\?\C:\models\x.cmp), so such a file keeps its own name.
std::filesystem::path OutputRelative(const InputFile& input);

// A named file that does not exist is kept, so that it fails as its own job.
std::vector<InputFile> CollectInputFiles(const std::vector<std::string>& args,
                                         const std::function<bool(const std::filesystem::path&)>& wanted);

} // namespace corvane::cli
