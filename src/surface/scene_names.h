// How hitboxes are named in a scene, by the converter that writes them and
// the builder that reads them back: a hull is a mesh on a node named
// OWNER$hull (the owner's further hulls OWNER$hull2, ...), with extras; the
// node of a part with a block of its own carries the block's other fields.
#pragma once

namespace corvane::surface {

inline constexpr const char* kHullSuffix = "$hull";
// On a hull node: the ids (8 hexadecimal digits, spaced) of the parts whose
// blocks hold it.
inline constexpr const char* kHullBlocks = "sur parts";
// On a part's node: whether its block says the part moves, its hardpoint
// ids (as kHullBlocks) and its extents (min x, y, z, max x, y, z).
inline constexpr const char* kBlockMoves = "sur moves";
inline constexpr const char* kBlockHardpoints = "sur hardpoints";
inline constexpr const char* kBlockExtents = "sur extents";

} // namespace corvane::surface
