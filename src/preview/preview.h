// A picture of a scene from three views (three-quarter, side, top), drawn
// off screen with OpenGL through Mesa's OSMesa, lit and textured. Pictures
// are the texture layer's pixels, saved by its PNG encoder.
#pragma once

#include "scene/scene.h"
#include "textures/codec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::preview {

using textures::Pixels;

// Three square views of `size` pixels side by side. Texture files are
// looked up relative to `textureFolder`; one that cannot be read leaves its
// material untextured. Throws corvane::Exception when OSMesa cannot draw.
Pixels RenderPreview(const scene::Scene& scene, const std::string& textureFolder, int size);

// The pictures one under the other, on the width of the widest.
Pixels StackImages(const std::vector<Pixels>& rows);

// Reads an image file (PNG, JPEG, Targa, BMP or DDS, by its content);
// false when it cannot.
bool LoadImageFile(const std::string& path, Pixels& image);

// Writes `image` as a PNG file at `path` (the type does not follow the
// name). Throws EFCreateError when it cannot be written.
void SavePng(const Pixels& image, const std::string& path);

} // namespace corvane::preview
