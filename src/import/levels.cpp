#include "import/levels.h"

#include "model/mesh_blocks.h"

#include <algorithm>

namespace corvane {
namespace {

// Letters fold to lower case, so punctuation such as '_' and '\\' sorts
// before letters, as in the system's own sorted lists.
unsigned char Lowered(char c)
{
    return static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
}

bool FoldedLess(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lowered(x) < Lowered(y); });
}

} // namespace

void SortLikeListBox(std::vector<LevelOfDetail>& levels)
{
    std::stable_sort(levels.begin(), levels.end(),
                     [](const LevelOfDetail& a, const LevelOfDetail& b) { return FoldedLess(a.name, b.name); });
}

std::vector<LevelOfDetail> ListLevelsOfDetail(const TUTFFile& tree)
{
    std::vector<LevelOfDetail> levels;
    for (model::MeshBlock& block : model::ListMeshBlocks(tree))
        levels.push_back({std::move(block.name), block.node});
    SortLikeListBox(levels);
    return levels;
}

} // namespace corvane
