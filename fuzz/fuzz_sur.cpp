// Hitbox file reader: any bytes give parts, hulls and notes, never a fault;
// every triangle of what it returns then names a point the part has.
#include "surface/surface.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const corvane::surface::SurfaceFile file = corvane::surface::ReadSurface({data, size}, "fuzz.sur");
    for (const corvane::surface::Part& part : file.parts)
        for (const corvane::surface::Hull& hull : part.hulls)
            for (const auto& triangle : hull.triangles)
                for (const uint32_t i : triangle)
                    if (i >= part.points.size())
                        std::abort();
    return 0;
}
