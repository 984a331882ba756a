/*
 * Converts colour channels between sRGB and linear values, clamping each to 0..1 first; the array
 * forms run red, green and blue through the scalar ones and pass alpha on without clamping.
 */
#include "scene/colour.h"

#include <algorithm>
#include <cmath>

namespace corvane::scene {
namespace {

float Clamped(float value)
{
    // std::clamp would let NaN through, so NaN, like either infinity, becomes 0.
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

} // namespace

float SrgbToLinear(float encoded)
{
    const float c = Clamped(encoded);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float LinearToSrgb(float linear)
{
    const float c = Clamped(linear);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

std::array<float, 4> SrgbToLinear(const std::array<float, 4>& encoded)
{
    return {SrgbToLinear(encoded[0]), SrgbToLinear(encoded[1]), SrgbToLinear(encoded[2]), encoded[3]};
}

std::array<float, 4> LinearToSrgb(const std::array<float, 4>& linear)
{
    return {LinearToSrgb(linear[0]), LinearToSrgb(linear[1]), LinearToSrgb(linear[2]), linear[3]};
}

} // namespace corvane::scene
