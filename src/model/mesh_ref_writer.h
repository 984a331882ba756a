// Writes a mesh reference ("VMeshRef", model/mesh_ref.h): the 60-byte
// record by which an object names the run of a mesh block it draws, with
// the bounds the game's files carry (the box of the run's positions and a
// sphere holding them all).
#pragma once

#include "model/mesh_ref.h"
#include "util/byte_writer.h"

#include <array>
#include <span>

namespace corvane::model {

struct MeshBounds {
    std::array<float, 3> min{}, max{};
    std::array<float, 3> centre{};
    float radius = 0.0f;
};

// The box of `positions` and a sphere about the box's centre reaching the
// farthest of them (zero for none).
MeshBounds BoundsOf(std::span<const std::array<float, 3>> positions);

// The record's bytes; `ref.size` is written as 60 whatever it holds.
ByteBuffer WriteMeshRef(const MeshRef& ref, const MeshBounds& bounds);

// The bounds a written record carries (bytes 20 to 59), for checks.
MeshBounds ReadMeshBounds(std::span<const uint8_t> record);

} // namespace corvane::model
