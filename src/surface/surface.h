// Hitbox files (.sur): the collision hulls the game uses for hits and
// docking, one file beside a model of the same base name. Not a UTF tree:
// a little-endian stream of parts, each a run of tagged chunks.
//
// Current layout: "vers", float32 version (2.0); then parts to the end of
// the file, each uint32 part id (the name id of the part's object name, 0
// for a model without parts), uint32 chunk count, and that many chunks:
//   "!fxd"  no payload: the part moves
//   "exts"  6 x float32: min x, y, z, max x, y, z
//   "surf"  uint32 size, then a hull block of that size (below)
//   "hpid"  uint32 count, then that many uint32 hardpoint ids
// Chunks carry no length of their own, so an unknown tag ends the reading.
//
// Older layout (no "vers"): 6 x float32 extents of the whole model; then
// parts to the end, each uint32 name length, the name's bytes, "surf",
// uint32 1, uint32 size and a hull block. Its part id is the name's id.
//
// Hull block (offsets from its first byte): mass centre 3 x float32 (0),
// inertia 3 x float32 (12), radius float32 (24), uint32 (28: the block size
// again in its upper 24 bits), int32 root node offset (32), 3 x int32 zero.
// Node, 28 bytes: int32 right child and int32 hull, each relative to the
// node (0: none; the left child is the next node), centre 3 x float32,
// radius, 4 bytes of box sizes. Descent stops at a node whose hull is
// terminal. Hull, 16 bytes then 16-byte faces: int32 points offset
// (relative to the hull), uint32 id (the part's or a hardpoint's name id),
// uint32 (low byte 4 terminal, 5 bounding), int16 face count, int16 zero.
// Face: uint32 flags, then three edges of uint16 point index + uint16 link.
// Points: 16 bytes each (3 x float32, uint32), one array shared by a part's
// hulls, from the hulls' points offset up to the root node.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane::surface {

struct Hull {
    uint32_t id = 0;                                // its owner: a part or a hardpoint, by name id
    std::vector<std::array<uint32_t, 3>> triangles; // indices into the part's points, counter-clockwise outside
};

struct Part {
    uint32_t id = 0;
    std::string name;   // the older layout stores it; empty otherwise
    bool moves = false; // "!fxd"
    std::optional<std::array<float, 6>> extents;
    std::vector<uint32_t> hardpoints;
    bool hasHulls = false; // a "surf" block was read
    std::array<float, 3> centre{};
    std::array<float, 3> inertia{};
    float radius = 0.0f;
    std::vector<std::array<float, 3>> points;
    std::vector<Hull> hulls; // the terminal hulls, in the tree's order
    size_t nodes = 0;
    size_t boundingHulls = 0;
};

struct SurfaceFile {
    enum class Layout { Current, Older, Unsupported };
    Layout layout = Layout::Unsupported;
    float version = 0.0f;                        // current layout
    std::optional<std::array<float, 6>> extents; // older layout: the whole model's
    std::vector<Part> parts;
    std::vector<std::string> notes; // what could not be read, naming the offset
};

// The most parts a file is read with: the game's files hold a few dozen at
// most, and each part read costs memory of its own even when the file
// gives it no bytes beyond its id and chunk count.
inline constexpr size_t kMostParts = 4096;

// Reads a hitbox file from its bytes; `name` names it in notes. Keeps every
// part and hull that is whole and notes the rest. Never throws for what the
// bytes hold. Work and memory grow with the file's size, not with what its
// links and counts claim: a hull named by many nodes is read once, and
// claims are checked against the bytes before anything is made for them.
SurfaceFile ReadSurface(std::span<const uint8_t> bytes, const std::string& name);

// Reads the file at `path`. Throws EFOpenError or EReadError when it cannot
// be read.
SurfaceFile ReadSurfaceFile(const std::string& path);

} // namespace corvane::surface
