// The four panels of the status bar: what is loaded, and a warning colour
// where the counts go past what the host handles well or materials are
// still missing.
#pragma once

#include "vmesh/vmesh.h"

#include <array>
#include <cstdint>
#include <string>

namespace corvane {

// The largest counts that still show no warning.
inline constexpr int32_t kMaterialLimit = 128;
inline constexpr int32_t kMeshLimit = 128;
inline constexpr int32_t kTriangleLimit = 16384;
inline constexpr int32_t kVertexLimit = 8192;

enum class PanelColour { None, Yellow, Red };

struct Rgb {
    uint8_t r, g, b;
};
inline constexpr Rgb kPanelRed{255, 0, 0};
inline constexpr Rgb kPanelYellow{255, 255, 0};

struct StatusPanels {
    // "3/5 materials", "4 meshes", "32 triangles", "25 vertices"
    std::array<std::string, 4> texts;
    // Materials: red above the limit, else yellow while some are not found.
    // Meshes, triangles, vertices: red above their limits.
    std::array<PanelColour, 4> colours{};
};

StatusPanels DescribeStatus(const TVMesh& mesh);

} // namespace corvane
