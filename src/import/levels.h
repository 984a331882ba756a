// The levels of detail of a model file: its mesh blocks (model/mesh_blocks.h)
// sorted by name without regard to case.
#pragma once

#include "utf/utf_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

struct LevelOfDetail {
    std::string name; // the name of the block's folder
    int32_t node;     // index of the VMeshData node
};

std::vector<LevelOfDetail> ListLevelsOfDetail(const TUTFFile& tree);

// The order of a sorted, case-insensitive list: texts compared with ASCII
// letters folded; equal texts keep the order in which they were added.
void SortLikeListBox(std::vector<LevelOfDetail>& levels);

} // namespace corvane
