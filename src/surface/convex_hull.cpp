#include "surface/convex_hull.h"

#include "surface/vector_math.h"
#include "util/errors.h"

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#undef far // windows.h keeps 16-bit pointer words as macros
#undef near
#include "util/temp_files.h"
#endif

namespace corvane::surface {
namespace {

// The mesh's triangles, on only the points they use.
HullMesh Used(const HullMesh& mesh)
{
    HullMesh out;
    std::map<uint32_t, uint32_t> index;
    for (const Triangle& t : mesh.triangles) {
        Triangle u;
        for (int i = 0; i < 3; ++i) {
            const auto [it, added] = index.try_emplace(t[i], static_cast<uint32_t>(out.points.size()));
            if (added)
                out.points.push_back(mesh.points.at(t[i]));
            u[i] = it->second;
        }
        out.triangles.push_back(u);
    }
    return out;
}

bool IsDoubleSidedTriangle(const HullMesh& m)
{
    if (m.points.size() != 3 || m.triangles.size() != 2)
        return false;
    const Triangle& a = m.triangles[0];
    const Triangle& b = m.triangles[1];
    const Vec n = Cross(Sub(m.points[a[1]], m.points[a[0]]), Sub(m.points[a[2]], m.points[a[0]]));
    if (!(Dot(n, n) > 0))
        return false;
    // The second face is the first turned over: the same corners, the
    // other way round.
    for (int s = 0; s < 3; ++s)
        if (b[0] == a[s] && b[1] == a[(s + 2) % 3] && b[2] == a[(s + 1) % 3])
            return true;
    return false;
}

// Whether the points span a solid: some point off the line of two and the
// plane of three, by more than a millionth of their size.
bool SpansASolid(const std::vector<Point>& p)
{
    const double size = BoxDiagonal(p);
    if (!(size > 0))
        return false;
    size_t far = 0, off = 0;
    double best = 0;
    for (size_t i = 0; i < p.size(); ++i)
        if (const Vec d = Sub(p[i], p[0]); Dot(d, d) > best)
            best = Dot(d, d), far = i;
    const Vec line = Sub(p[far], p[0]);
    best = 0;
    for (size_t i = 0; i < p.size(); ++i)
        if (const Vec c = Cross(line, Sub(p[i], p[0])); Dot(c, c) > best)
            best = Dot(c, c), off = i;
    const Vec normal = Cross(line, Sub(p[off], p[0]));
    const double length = std::sqrt(Dot(normal, normal));
    if (!(length > 0))
        return false;
    for (const Point& q : p)
        if (std::abs(Dot(normal, Sub(q, p[0]))) / length > 1e-6 * size)
            return true;
    return false;
}

// A stream that collects what qhull prints: in memory where the C library
// can, on Windows in a new file of the temporary folder that goes when it is
// closed. `Text` closes it and returns what was written.
class MessageStream {
public:
    MessageStream()
    {
#ifdef _WIN32
        char folder[MAX_PATH + 1] = "";
        const DWORD n = GetTempPathA(sizeof folder, folder);
        if (n > 0 && n < sizeof folder) {
            const std::string path = MakeTempFileName(std::string_view(folder, n), ".txt");
            HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            const int fd = file == INVALID_HANDLE_VALUE ? -1 : _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
            if (fd < 0 && file != INVALID_HANDLE_VALUE)
                CloseHandle(file);
            stream_ = fd < 0 ? nullptr : _fdopen(fd, "w+b");
        }
#else
        stream_ = open_memstream(&buffer_, &size_);
#endif
    }
    ~MessageStream() { Text(); }
    MessageStream(const MessageStream&) = delete;
    MessageStream& operator=(const MessageStream&) = delete;

    FILE* Get() const { return stream_; }
    std::string Text()
    {
        std::string text;
        if (!stream_)
            return text;
#ifdef _WIN32
        std::fflush(stream_);
        std::rewind(stream_);
        char chunk[4096];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, stream_)) > 0;)
            text.append(chunk, got);
        std::fclose(stream_);
#else
        std::fclose(stream_);
        text = buffer_ ? std::string(buffer_, size_) : std::string();
        std::free(buffer_);
        buffer_ = nullptr;
#endif
        stream_ = nullptr;
        return text;
    }

private:
    FILE* stream_ = nullptr;
#ifndef _WIN32
    char* buffer_ = nullptr;
    size_t size_ = 0;
#endif
};

// The convex hull of the points, through qhull, triangulated and wound
// counter-clockwise seen from outside; `ids` (when given) receives the
// index in `points` of each of its points.
HullMesh QhullHull(const std::vector<Point>& points, const std::string& name, std::vector<uint32_t>* ids = nullptr)
{
    std::vector<coordT> coords;
    coords.reserve(points.size() * 3);
    for (const Point& p : points)
        for (float f : p)
            coords.push_back(f);
    MessageStream messages;
    FILE* errors = messages.Get();
    qhT state;
    qhT* qh = &state;
    qh_zero(qh, errors);
    char options[] = "qhull Qt";
    const int failed = qh_new_qhull(qh, 3, static_cast<int>(points.size()), coords.data(), False, options, nullptr,
                                    errors);
    HullMesh out;
    if (!failed) {
        std::map<int, uint32_t> index;
        facetT* facet;
        vertexT *vertex, **vertexp;
        FORALLfacets
        {
            Triangle t{};
            int corner = 0;
            FOREACHvertex_(facet->vertices)
            {
                if (corner < 3) {
                    const int id = qh_pointid(qh, vertex->point);
                    const auto [it, added] = index.try_emplace(id, static_cast<uint32_t>(out.points.size()));
                    if (added) {
                        out.points.push_back(points.at(static_cast<size_t>(id)));
                        if (ids)
                            ids->push_back(static_cast<uint32_t>(id));
                    }
                    t[corner] = it->second;
                }
                ++corner;
            }
            if (corner == 3)
                out.triangles.push_back(t);
        }
    }
    // Wind every face counter-clockwise seen from outside: away from the
    // centroid of the hull's points, which lies inside a convex hull.
    Vec inside{};
    for (const Point& p : out.points)
        for (int i = 0; i < 3; ++i)
            inside[i] += double(p[i]) / double(out.points.size());
    for (Triangle& t : out.triangles) {
        const Vec n = Cross(Sub(out.points[t[1]], out.points[t[0]]), Sub(out.points[t[2]], out.points[t[0]]));
        const Vec a = ToVec(out.points[t[0]]);
        if (Dot(n, Sub(a, inside)) < 0)
            std::swap(t[1], t[2]);
    }
    qh_freeqhull(qh, !qh_ALL);
    int curlong = 0, totlong = 0;
    qh_memfreeshort(qh, &curlong, &totlong);
    std::string text = messages.Text();
    if (failed || out.triangles.size() < 4)
        throw Exception("hull mesh " + name + ": its convex hull could not be made (" +
                        text.substr(0, text.find('\n')) + ")");
    return out;
}

// The points rounded outward onto a grid of `cells` cells along the box's
// longest side: each point gives the corners of its cell, which enclose it.
std::vector<Point> Coarsened(const std::vector<Point>& points, int cells)
{
    Point lo = points[0], hi = points[0];
    for (const Point& p : points)
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    const double step = BoxDiagonal(points) / cells;
    std::set<std::array<int64_t, 3>> corners;
    for (const Point& p : points) {
        std::array<int64_t, 3> c;
        for (int i = 0; i < 3; ++i)
            c[i] = static_cast<int64_t>(std::floor((double(p[i]) - lo[i]) / step));
        for (int k = 0; k < 8; ++k)
            corners.insert({c[0] + (k & 1), c[1] + (k >> 1 & 1), c[2] + (k >> 2 & 1)});
    }
    std::vector<Point> out;
    out.reserve(corners.size());
    for (const auto& c : corners)
        out.push_back({static_cast<float>(lo[0] + c[0] * step), static_cast<float>(lo[1] + c[1] * step),
                       static_cast<float>(lo[2] + c[2] * step)});
    return out;
}

} // namespace

std::vector<Triangle> HullOfPoints(const std::vector<Point>& points, const std::string& name)
{
    if (points.size() < 4 || !SpansASolid(points))
        throw Exception(name + ": its " + std::to_string(points.size()) +
                        " point(s) do not span a solid (four points not in one plane are needed)");
    std::vector<uint32_t> ids;
    HullMesh hull = QhullHull(points, name, &ids);
    for (Triangle& t : hull.triangles)
        for (uint32_t& i : t)
            i = ids[i];
    return hull.triangles;
}

bool IsClosedConvex(const HullMesh& mesh, float tolerance)
{
    if (mesh.triangles.size() < 2 || mesh.points.size() < 3)
        return false;
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (const Triangle& t : mesh.triangles)
        for (int e = 0; e < 3; ++e)
            if (++edges[{t[e], t[(e + 1) % 3]}] > 1)
                return false;
    for (const auto& [edge, count] : edges)
        if (!edges.count({edge.second, edge.first}))
            return false;
    if (IsDoubleSidedTriangle(mesh))
        return true;
    const double reach = tolerance * BoxDiagonal(mesh.points);
    for (const Triangle& t : mesh.triangles) {
        const Vec n = Cross(Sub(mesh.points[t[1]], mesh.points[t[0]]), Sub(mesh.points[t[2]], mesh.points[t[0]]));
        const double length = std::sqrt(Dot(n, n));
        if (!(length > 0))
            return false;
        for (const Point& p : mesh.points)
            if (Dot(n, Sub(p, mesh.points[t[0]])) / length > reach)
                return false;
    }
    return true;
}

HullMesh MakeConvexHull(const HullMesh& mesh, const std::string& name, HullFix& fix)
{
    fix = HullFix::None;
    const HullMesh used = Used(mesh);
    for (const Point& p : used.points)
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            throw Exception("hull mesh " + name + ": a point is not a finite number");
    // Checking convexity costs faces times points; a mesh too large to be
    // kept anyway goes straight to qhull. A closed flat mesh (a polygon
    // with both sides, as the game writes flat hulls) is kept too.
    if (used.triangles.size() <= kMostHullFaces && IsClosedConvex(used))
        return used;
    if (used.points.size() < 4 || !SpansASolid(used.points))
        throw Exception("hull mesh " + name + ": its " + std::to_string(used.points.size()) +
                        " point(s) do not span a solid (four points not in one plane are needed)");
    fix = HullFix::Convexed;
    HullMesh hull = QhullHull(used.points, name);
    for (int cells = 64; hull.triangles.size() > kMostHullFaces && cells >= 4; cells /= 2) {
        fix = HullFix::Coarsened;
        hull = QhullHull(Coarsened(hull.points, cells), name);
    }
    if (hull.triangles.size() > kMostHullFaces)
        throw Exception("hull mesh " + name + ": its convex hull has " + std::to_string(hull.triangles.size()) +
                        " faces, more than the " + std::to_string(kMostHullFaces) + " a hull may hold");
    return hull;
}

} // namespace corvane::surface
