// Colours between the two encodings the converter meets: the game's material
// colours are as its fixed-function renderer used them, gamma-encoded
// (sRGB), while the scene, like glTF, keeps linear values.
#pragma once

#include <array>

namespace corvane::scene {

// One channel, by the sRGB transfer function; values outside 0..1 are
// clamped first.
float SrgbToLinear(float encoded);
float LinearToSrgb(float linear);

// The red, green and blue of an RGBA colour; alpha stays as it is.
std::array<float, 4> SrgbToLinear(const std::array<float, 4>& encoded);
std::array<float, 4> LinearToSrgb(const std::array<float, 4>& linear);

} // namespace corvane::scene
