// OpenGL drawing into memory through OSMesa, opened when a picture is first
// drawn rather than linked into the program: loading OSMesa (and the LLVM it
// brings) takes tens of milliseconds, which every command, and every test
// that runs one, would otherwise pay at start.
#pragma once

#include <GL/gl.h>
#include <GL/osmesa.h>

namespace corvane::preview {

// The entry points the preview uses, under their own names.
#define CORVANE_GL_ENTRY_POINTS(X)                                                                                     \
    X(OSMesaCreateContextExt)                                                                                          \
    X(OSMesaMakeCurrent)                                                                                               \
    X(OSMesaDestroyContext)                                                                                            \
    X(OSMesaPixelStore)                                                                                                \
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

} // namespace corvane::preview
