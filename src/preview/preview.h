// A picture of a scene from three views (three-quarter, side, top), drawn
// off screen with OpenGL through Mesa's OSMesa, lit and textured; images are
// read and written through DevIL.
#pragma once

#include "scene/scene.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::preview {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // rows from the top
};

// Three square views of `size` pixels side by side. Texture files are
// looked up relative to `textureFolder`; one that cannot be read leaves its
// material untextured. Throws std::runtime_error when OSMesa cannot draw.
Image RenderPreview(const scene::Scene& scene, const std::string& textureFolder, int size);

// The pictures one under the other, on the width of the widest.
Image StackImages(const std::vector<Image>& rows);

// Reads an image file of any type DevIL knows; false when it cannot.
bool LoadImageFile(const std::string& path, Image& image);

// Writes `image` as a PNG file at `path` (the type does not follow the
// name). Throws EFCreateError when DevIL cannot write it.
void SavePng(const Image& image, const std::string& path);

} // namespace corvane::preview
