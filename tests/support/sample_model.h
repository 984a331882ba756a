// The bundled sample: a small compound model in the shape of the game's
// ships (three parts, two levels of detail, construct offsets, two
// materials) and the material library that goes with it.
#pragma once

#include "support/utf_writer.h"

#include <string>

namespace corvane::test {

inline constexpr const char* kSampleModelName = "corvane_sample.cmp";
inline constexpr const char* kSampleLibraryName = "corvane_sample.mat";
inline constexpr const char* kSampleHullMaterial = "sample_hull";
inline constexpr const char* kSampleGlassMaterial = "sample_glass";
inline constexpr const char* kSampleHullTexture = "sample_hull.tga";   // DDS data under MIPS
inline constexpr const char* kSampleGlassTexture = "sample_glass.tga"; // Targa data under MIP0

Bytes BuildSampleModel();
Bytes BuildSampleLibrary();

// Writes both files into `folder` under the names above.
void WriteSample(const std::string& folder);

} // namespace corvane::test
