/*
 * Draws a scene from three fixed directions side by side into memory, and loads, stacks and saves
 * such pictures. RenderPreview takes the render lock, makes a surface, sets the shared OpenGL
 * state and runs DrawScene once per view; that sends each mesh through DrawSurface and, when its
 * material glows, DrawGlow. The helpers draw into whatever context is current and inherit state
 * from one another, so their order counts. The oversized pixels are averaged down at the end.
 */
#include "preview/preview.h"

#include "preview/gl_library.h"

#include "scene/colour.h"
#include "scene/normals.h"
#include "textures/codec.h"
#include "util/file_io.h"
#include "util/errors.h"

#define GL_GLEXT_PROTOTYPES

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

// OpenGL 1.4's automatic mipmaps; Windows' headers stop at 1.1.
#ifndef GL_GENERATE_MIPMAP
#define GL_GENERATE_MIPMAP 0x8191
#endif

namespace corvane::preview {
namespace {

constexpr int kSupersample = 2; // drawn at twice the size, then averaged down
constexpr uint8_t kBackground[3] = {46, 52, 64};

// One lock for the whole process, so pictures are rendered one at a time.
std::mutex& RenderLock()
{
    static std::mutex lock;
    return lock;
}

struct View {
    float pitch; // degrees about x, applied after the turn
    float yaw;   // degrees about y
};
// Three-quarter from the front, the right side, and from above: the game's
// models face -z with +y up.
constexpr View kViews[3] = {{25.0f, 145.0f}, {0.0f, -90.0f}, {90.0f, 0.0f}};

// The defaults serve a scene without a single finite vertex.
struct Bounds {
    float centre[3] = {0, 0, 0};
    float radius = 1.0f;
};

// Boxes all mesh vertices in world space. The radius is half the box's diagonal, so the sphere
// holds the model however a view turns it: a box of 2 x 4 x 4 gives sqrt(1 + 4 + 4) = 3.
Bounds SceneBounds(const scene::Scene& scene)
{
    float lo[3], hi[3];
    // Starts inside out, so the first finite point sets both ends.
    std::fill(lo, lo + 3, std::numeric_limits<float>::max());
    std::fill(hi, hi + 3, std::numeric_limits<float>::lowest());
    bool any = false;
    for (size_t n = 0; n < scene.nodes.size(); ++n) {
        const scene::Transform world = scene.World(static_cast<int>(n));
        for (int m : scene.nodes[n].meshes)
            for (const auto& p : scene.meshes[m].positions) {
                const auto w = world.Apply(p);
                // One NaN or infinite coordinate would otherwise spoil the centre and radius, and
                // with them every view.
                if (!std::isfinite(w[0]) || !std::isfinite(w[1]) || !std::isfinite(w[2]))
                    continue;
                for (int i = 0; i < 3; ++i) {
                    lo[i] = std::min(lo[i], w[i]);
                    hi[i] = std::max(hi[i], w[i]);
                }
                any = true;
            }
    }
    Bounds b;
    if (!any)
        return b;
    float r2 = 0;
    for (int i = 0; i < 3; ++i) {
        b.centre[i] = (lo[i] + hi[i]) / 2;
        r2 += (hi[i] - lo[i]) * (hi[i] - lo[i]) / 4;
    }
    // A scene of one point has radius 0, which would give glOrtho an empty range.
    b.radius = std::max(std::sqrt(r2), 1e-4f);
    return b;
}

// Multiplies onto the current matrix, so the caller must push before and pop after. The
// translation at(0, 3) lands in m[12].
void LoadTransform(const GlLibrary& gl, const scene::Transform& t)
{
    GLfloat m[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[c * 4 + r] = t.at(r, c); // OpenGL wants columns
    gl.glMultMatrixf(m);
}

// Loads each texture file once per render, on first use. Its destructor calls OpenGL, so it must
// go while the surface's context is still current.
class Textures {
public:
    Textures(const GlLibrary& gl, std::string folder) : gl_(gl), folder_(std::move(folder)) { }
    ~Textures()
    {
        for (auto& [path, name] : names_)
            if (name)
                gl_.glDeleteTextures(1, &name);
    }
    // Returns 0, meaning untextured, for an empty name or a file that cannot be loaded. The 0 is
    // remembered too, so a missing file is tried only once.
    GLuint For(const std::string& file)
    {
        if (file.empty())
            return 0;
        const auto it = names_.find(file);
        if (it != names_.end())
            return it->second;
        GLuint name = 0;
        Pixels image;
        if (LoadImageFile(folder_.empty() ? file : folder_ + "/" + file, image)) {
            gl_.glGenTextures(1, &name);
            gl_.glBindTexture(GL_TEXTURE_2D, name);
            gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // Must precede glTexImage2D, whose upload triggers the mipmaps. Without them the
            // mipmap filter above leaves the texture incomplete, and it is drawn as if texturing
            // were off.
            gl_.glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
            // Row 0 of the image is its top, where the game's v is 0.
            gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             image.rgba.data());
        }
        names_[file] = name;
        return name;
    }

private:
    const GlLibrary& gl_;
    std::string folder_;
    std::map<std::string, GLuint> names_;
};

// The mesh's triangles; where it has vertex colours, each vertex's colour
// times `colour` (drawn gamma-encoded, as the game draws them).
void DrawTriangles(const GlLibrary& gl, const scene::SceneMesh& mesh, const std::array<float, 4>& colour)
{
    // An attribute counts only when it has one entry per position; the index check below then
    // covers it as well.
    const bool smooth = mesh.normals.size() == mesh.positions.size();
    const bool mapped = mesh.uvs.size() == mesh.positions.size();
    const bool coloured = mesh.colours.size() == mesh.positions.size();
    gl.glBegin(GL_TRIANGLES);
    for (const auto& t : mesh.triangles) {
        if (t[0] >= mesh.positions.size() || t[1] >= mesh.positions.size() || t[2] >= mesh.positions.size())
            continue;
        // Without vertex normals all three corners share the face's normal, which gives flat
        // shading.
        if (!smooth)
            gl.glNormal3fv(scene::FaceNormal(mesh, t).data());
        for (uint32_t corner : t) {
            if (smooth)
                gl.glNormal3fv(mesh.normals[corner].data());
            if (mapped)
                gl.glTexCoord2fv(mesh.uvs[corner].data());
            // A colour per vertex replaces the one the caller set, so `colour` has to be
            // multiplied in here.
            if (coloured) {
                const std::array<float, 4> c = scene::LinearToSrgb(mesh.colours[corner]);
                gl.glColor4f(c[0] * colour[0], c[1] * colour[1], c[2] * colour[2], c[3] * colour[3]);
            }
            gl.glVertex3fv(mesh.positions[corner].data());
        }
    }
    gl.glEnd();
}

// Texture 0 switches texturing off, or the mesh would be drawn with the previous mesh's texture.
void BindTexture(const GlLibrary& gl, GLuint texture)
{
    if (texture) {
        gl.glEnable(GL_TEXTURE_2D);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
    } else {
        gl.glDisable(GL_TEXTURE_2D);
    }
}

bool Glows(const scene::SceneMaterial& material)
{
    return material.emissive[0] > 0.0f || material.emissive[1] > 0.0f || material.emissive[2] > 0.0f;
}

// The colour times the texture, as glTF's base colour, lit unless the
// material is unlit; cut out or blended by alpha as the material says.
// Drawn as the game draws it: with its gamma-encoded colour.
void DrawSurface(const GlLibrary& gl, const scene::SceneMesh& mesh, const scene::SceneMaterial* material,
                 Textures& textures)
{
    BindTexture(gl, material ? textures.For(material->texture) : 0);
    // A mesh without a material is drawn opaque, lit and mid-grey.
    const auto d = material ? scene::LinearToSrgb(material->diffuse) : std::array<float, 4>{0.6f, 0.6f, 0.6f, 1.0f};
    const scene::AlphaMode alpha = material ? material->alphaMode : scene::AlphaMode::Opaque;
    // Opacity counts only for Blend; under Mask it would shift the alpha that is compared with the
    // cutoff.
    const std::array<float, 4> colour{d[0], d[1], d[2], alpha == scene::AlphaMode::Blend ? material->opacity : 1.0f};
    gl.glColor4fv(colour.data());
    // Every switch from here on is set either way, because state carries over from the previous
    // mesh and DrawGlow leaves lighting off and blending on.
    if (material && material->unlit)
        gl.glDisable(GL_LIGHTING);
    else
        gl.glEnable(GL_LIGHTING);
    if (alpha == scene::AlphaMode::Mask) {
        gl.glEnable(GL_ALPHA_TEST);
        gl.glAlphaFunc(GL_GEQUAL, material->alphaCutoff);
    } else {
        gl.glDisable(GL_ALPHA_TEST);
    }
    if (alpha == scene::AlphaMode::Blend) {
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        gl.glDisable(GL_BLEND);
    }
    DrawTriangles(gl, mesh, colour);
}

// The glow on top, added to what the surface drew: the emissive colour
// times the emissive texture, whatever the light, as glTF adds it.
void DrawGlow(const GlLibrary& gl, const scene::SceneMesh& mesh, const scene::SceneMaterial& material,
              Textures& textures)
{
    // Runs right after DrawSurface for the same mesh and keeps its alpha test, so a masked
    // material's glow is cut out as well, by the emissive texture's alpha.
    BindTexture(gl, textures.For(material.emissiveTexture));
    const auto e = scene::LinearToSrgb(material.emissive);
    const bool blended = material.alphaMode == scene::AlphaMode::Blend;
    const std::array<float, 4> colour{e[0], e[1], e[2], blended ? material.opacity : 1.0f};
    gl.glColor4fv(colour.data());
    gl.glDisable(GL_LIGHTING);
    gl.glEnable(GL_BLEND);
    // The destination factor GL_ONE keeps what is there and adds to it; a blended material's glow
    // is first scaled by its alpha.
    gl.glBlendFunc(blended ? GL_SRC_ALPHA : GL_ONE, GL_ONE);
    // The same triangles come again at equal depth, which GL_LESS would reject. Depth is already
    // written, so writing is off; both settings are put back for the next surface.
    gl.glDepthFunc(GL_LEQUAL);
    gl.glDepthMask(GL_FALSE);
    DrawTriangles(gl, mesh, colour);
    gl.glDepthMask(GL_TRUE);
    gl.glDepthFunc(GL_LESS);
}

void DrawScene(const GlLibrary& gl, const scene::Scene& scene, Textures& textures)
{
    for (size_t n = 0; n < scene.nodes.size(); ++n) {
        gl.glPushMatrix();
        // World places the node in the scene directly, so nodes are drawn one by one on the view
        // matrix and not nested.
        LoadTransform(gl, scene.World(static_cast<int>(n)));
        for (int m : scene.nodes[n].meshes) {
            const scene::SceneMesh& mesh = scene.meshes[m];
            // An index outside the list, such as -1, becomes null and selects the default grey.
            const scene::SceneMaterial* material =
                mesh.material >= 0 && mesh.material < static_cast<int>(scene.materials.size())
                ? &scene.materials[mesh.material]
                : nullptr;
            DrawSurface(gl, mesh, material, textures);
            if (material && Glows(*material))
                DrawGlow(gl, mesh, *material, textures);
        }
        gl.glPopMatrix();
    }
}

} // namespace

Pixels RenderPreview(const scene::Scene& scene, const std::string& textureFolder, int size)
{
    const GlLibrary& gl = Gl();
    std::lock_guard renderLock(RenderLock());
    // With size 256 each view is drawn at 512 x 512, the surface is 1536 x 512 and the result 768
    // x 256.
    const int big = size * kSupersample;
    const int width = big * 3, height = big;
    // Declared after the lock and before the textures: in reverse order the textures are deleted
    // first, then the context, and only then is the lock released.
    MemorySurface surface(gl, width, height);

    const Bounds bounds = SceneBounds(scene);
    // Leaves a margin of 5 percent around the model.
    const float r = bounds.radius * 1.05f;
    gl.glClearColor(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE); // the game's winding is not to be trusted for display
    // Scaling in a node's transform also changes the length of normals, which would falsify the
    // lighting.
    gl.glEnable(GL_NORMALIZE);
    gl.glEnable(GL_LIGHTING);
    gl.glEnable(GL_LIGHT0);
    // With culling off back faces are seen too; this lights them with the reversed normal.
    gl.glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    const GLfloat ambient[4] = {0.35f, 0.35f, 0.35f, 1}, diffuse[4] = {0.75f, 0.75f, 0.75f, 1};
    gl.glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    gl.glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    gl.glEnable(GL_COLOR_MATERIAL);
    // Makes the glColor calls set the lit material, so the same colours serve lit and unlit
    // surfaces.
    gl.glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    Textures textures(gl, textureFolder);
    for (int v = 0; v < 3; ++v) {
        // Each view gets its own square; with big = 512 they start at x = 0, 512 and 1024.
        gl.glViewport(v * big, 0, big, big);
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadIdentity();
        // The centre is moved to the origin, so the model lies within -r to r in depth and the
        // range of 2r either way clips nothing.
        gl.glOrtho(-r, r, -r, r, -2 * r, 2 * r);
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadIdentity();
        const GLfloat light[4] = {-0.4f, 0.6f, 1.0f, 0.0f}; // from the viewer's upper left
        // Set while the modelview matrix is the identity, which fixes the light to the viewer;
        // after the rotations it would turn with the model. The last component 0 makes it
        // directional.
        gl.glLightfv(GL_LIGHT0, GL_POSITION, light);
        // OpenGL applies the last call to a vertex first: centring, then yaw, then pitch.
        gl.glRotatef(kViews[v].pitch, 1, 0, 0);
        gl.glRotatef(kViews[v].yaw, 0, 1, 0);
        gl.glTranslatef(-bounds.centre[0], -bounds.centre[1], -bounds.centre[2]);
        DrawScene(gl, scene, textures);
    }
    // Drawing must be complete before the pixels are read.
    gl.glFinish();
    const std::vector<uint8_t> pixels = surface.Rgba();

    Pixels out;
    out.width = size * 3;
    out.height = size;
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 4; ++c) {
                // Averages the 2 x 2 samples of each output pixel and channel. The sum is at most
                // 4 * 255 = 1020, and the division rounds down: 43 / 4 gives 10.
                int sum = 0;
                for (int dy = 0; dy < kSupersample; ++dy)
                    for (int dx = 0; dx < kSupersample; ++dx)
                        sum +=
                            pixels[((static_cast<size_t>(y) * kSupersample + dy) * width + x * kSupersample + dx) * 4 +
                                   c];
                out.rgba[(static_cast<size_t>(y) * out.width + x) * 4 + c] =
                    static_cast<uint8_t>(sum / (kSupersample * kSupersample));
            }
    return out;
}

// Puts pictures below one another, aligned left: 100 x 50 above 60 x 20 gives 100 x 70, with 40
// columns of background beside the second. An empty list gives a 0 x 0 picture.
Pixels StackImages(const std::vector<Pixels>& rows)
{
    Pixels out;
    for (const Pixels& row : rows) {
        out.width = std::max(out.width, row.width);
        out.height += row.height;
    }
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    for (size_t i = 0; i < out.rgba.size(); i += 4) {
        // Fills everything with the opaque preview background first, so the space beside narrower
        // pictures matches them.
        std::memcpy(&out.rgba[i], kBackground, 3);
        out.rgba[i + 3] = 255;
    }
    int top = 0;
    for (const Pixels& row : rows) {
        // Copied line by line because the two pictures may differ in width; each must hold width *
        // height * 4 bytes.
        for (int y = 0; y < row.height; ++y)
            std::memcpy(&out.rgba[(static_cast<size_t>(top + y) * out.width) * 4],
                        &row.rgba[static_cast<size_t>(y) * row.width * 4], static_cast<size_t>(row.width) * 4);
        top += row.height;
    }
    return out;
}

// Returns false when the file cannot be read or decoded, and then leaves `image` as it was.
bool LoadImageFile(const std::string& path, Pixels& image)
{
    FileBytes bytes;
    if (ReadWholeFile(path, bytes).status != FileReadStatus::Ok)
        return false;
    auto pixels = textures::DecodeImageFile({bytes.data.get(), bytes.size});
    if (!pixels)
        return false;
    image.width = pixels->width;
    image.height = pixels->height;
    image.rgba = std::move(pixels->rgba);
    return true;
}

void SavePng(const Pixels& image, const std::string& path)
{
    // Encoded completely in memory first, so an error in encoding leaves an existing file
    // untouched.
    const std::string bytes = textures::EncodePng(image);
    if (const FileWriteResult written = WriteFileInPlace(path, bytes.data(), bytes.size()); !written)
        throw EFCreateError(WriteFailureText(path, written));
}

} // namespace corvane::preview
