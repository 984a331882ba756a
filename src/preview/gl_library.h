// OpenGL drawing into memory. On Linux through OSMesa, opened when a picture
// is first drawn rather than linked into the program: loading OSMesa (and
// the LLVM it brings) takes tens of milliseconds, which every command, and
// every test that runs one, would otherwise pay at start. On Windows through
// the system's OpenGL on a memory device context (gl_library_windows.cpp).
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>
#ifndef _WIN32
#include <GL/osmesa.h>
#endif

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane::preview {

// The entry points the preview uses, under their own names.
#ifdef _WIN32
#define CORVANE_GL_CONTEXT_ENTRY_POINTS(X) X(glReadPixels) X(glPixelStorei)
#else
#define CORVANE_GL_CONTEXT_ENTRY_POINTS(X)                                                                             \
    X(OSMesaCreateContextExt)                                                                                          \
    X(OSMesaMakeCurrent)                                                                                               \
    X(OSMesaDestroyContext)                                                                                            \
    X(OSMesaPixelStore)
#endif
#define CORVANE_GL_ENTRY_POINTS(X)                                                                                     \
    CORVANE_GL_CONTEXT_ENTRY_POINTS(X)                                                                                 \
    X(glAlphaFunc)                                                                                                     \
    X(glBegin)                                                                                                         \
    X(glBindTexture)                                                                                                   \
    X(glBlendFunc)                                                                                                     \
    X(glClear)                                                                                                         \
    X(glClearColor)                                                                                                    \
    X(glColor4f)                                                                                                       \
    X(glColor4fv)                                                                                                      \
    X(glColorMaterial)                                                                                                 \
    X(glDeleteTextures)                                                                                                \
    X(glDepthFunc)                                                                                                     \
    X(glDepthMask)                                                                                                     \
    X(glDisable)                                                                                                       \
    X(glEnable)                                                                                                        \
    X(glEnd)                                                                                                           \
    X(glFinish)                                                                                                        \
    X(glGenTextures)                                                                                                   \
    X(glLightModeli)                                                                                                   \
    X(glLightfv)                                                                                                       \
    X(glLoadIdentity)                                                                                                  \
    X(glMatrixMode)                                                                                                    \
    X(glMultMatrixf)                                                                                                   \
    X(glNormal3fv)                                                                                                     \
    X(glOrtho)                                                                                                         \
    X(glPopMatrix)                                                                                                     \
    X(glPushMatrix)                                                                                                    \
    X(glRotatef)                                                                                                       \
    X(glTexCoord2fv)                                                                                                   \
    X(glTexEnvi)                                                                                                       \
    X(glTexImage2D)                                                                                                    \
    X(glTexParameteri)                                                                                                 \
    X(glTranslatef)                                                                                                    \
    X(glVertex3fv)                                                                                                     \
    X(glViewport)

struct GlLibrary {
#define CORVANE_GL_SLOT(name) decltype(&::name) name = nullptr;
    CORVANE_GL_ENTRY_POINTS(CORVANE_GL_SLOT)
#undef CORVANE_GL_SLOT
};

// The library's entry points, opened on the first call (from any thread).
// Throws Exception naming the library and what failed when it cannot be
// opened or lacks one of them; every later call throws the same.
const GlLibrary& Gl();

// A picture of width x height pixels in memory that OpenGL draws into,
// current on the calling thread while it lives. Throws Exception when no
// context can be made.
class MemorySurface {
public:
    MemorySurface(const GlLibrary& gl, int width, int height);
    ~MemorySurface();
    MemorySurface(const MemorySurface&) = delete;
    MemorySurface& operator=(const MemorySurface&) = delete;

    // What was drawn, once drawing has finished: RGBA, the top row first.
    std::vector<uint8_t> Rgba() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace corvane::preview
