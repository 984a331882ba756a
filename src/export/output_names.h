// Where each model of a run writes: its path below the output folder,
// without the extension the format adds. A model's output is named after
// it (li_elite.cmp gives li_elite); where one folder holds models of one
// name with different extensions (NAME.cmp and NAME.3db, letter case
// aside, as the game folders do), each of those keeps its own extension
// in the name (NAME.cmp, NAME.3db), so that neither overwrites the other.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::exporter {

// Output names are names Windows takes (util/paths.h SafeFileName: CON.cmp
// gives _CON), and models whose names differ only in letter case get
// distinct ones (a.cmp and A.cmp give a and A~TAG), on every system, so
// that a run writes the same files everywhere; `notes` (when given)
// receives a line for each name changed.
//
// `models` are paths relative to the output folder; the result is indexed
// like them. Models whose outputs are still the same (one file given
// twice) keep that same output; the caller decides what to do with them.
std::vector<std::filesystem::path> OutputStems(const std::vector<std::filesystem::path>& models,
                                               std::vector<std::string>* notes = nullptr);

} // namespace corvane::exporter
