// Hitbox file reader and writer: any bytes give parts, hulls and notes,
// never a fault; every triangle of what the reader returns names a point
// the part has; and what it returns, made into hulls and written again,
// reads back without a note (or is refused with an error).
#include "surface/convex_hull.h"
#include "surface/surface.h"
#include "surface/surface_writer.h"
#include "util/errors.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace corvane::surface;
    const SurfaceFile file = ReadSurface({data, size}, "fuzz.sur");
    std::vector<PartToWrite> parts;
    for (const Part& part : file.parts) {
        PartToWrite out;
        out.id = part.id;
        out.moves = part.moves;
        out.hardpoints = part.hardpoints;
        for (const Hull& hull : part.hulls) {
            for (const auto& triangle : hull.triangles)
                for (const uint32_t i : triangle)
                    if (i >= part.points.size())
                        std::abort();
            try {
                HullFix fix;
                out.hulls.push_back({hull.id, MakeConvexHull({part.points, hull.triangles}, "fuzz", fix)});
            } catch (const corvane::Exception&) {
            }
        }
        if (!out.hulls.empty())
            parts.push_back(std::move(out));
    }
    std::vector<uint8_t> written;
    try {
        written = WriteSurface(parts);
    } catch (const corvane::Exception&) {
        return 0;
    }
    const SurfaceFile again = ReadSurface(written, "written.sur");
    if (!again.notes.empty() || again.parts.size() != parts.size())
        std::abort();
    return 0;
}
