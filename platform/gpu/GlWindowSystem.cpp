// What the window system promises about the window's back buffer when a frame is shown, and
// GLX's way of showing it without a swap. Kept apart from the device's files: the X headers that
// GLX brings define macros (None, Bool, Status, Always...) that would clash with the layer's names.

#include "platform/gpu/GlPresent.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/glx.h>

#include <X11/Xlib.h>

#include <cstring>

namespace platform::gpu {
namespace {

bool CurrentContextIsEgl() { return epoxy_has_egl() && eglGetCurrentContext() != EGL_NO_CONTEXT; }

// The current GLX display, or null when the context is not GLX's (EGL, or no X at all).
Display* CurrentGlxDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0 || CurrentContextIsEgl()) return nullptr;
    Display* display = glXGetCurrentDisplay();
    return display && glXGetCurrentDrawable() != 0 ? display : nullptr;
}

}  // namespace

bool EglSwapKeepsBackBuffer() {
    if (!CurrentContextIsEgl()) return false;
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE) return false;
    eglSurfaceAttrib(display, surface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED);  // may be refused
    EGLint behaviour = 0;
    return eglQuerySurface(display, surface, EGL_SWAP_BEHAVIOR, &behaviour) == EGL_TRUE &&
           behaviour == EGL_BUFFER_PRESERVED;
}

bool CanShowByCopy() {
    Display* display = CurrentGlxDisplay();
    return display && epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_copy_sub_buffer");
}

namespace {
int g_copyErrors = 0;
int CountCopyError(Display*, XErrorEvent*) {
    ++g_copyErrors;
    return 0;
}
}  // namespace

// The X server refuses a copy that reaches past the GL buffers (they take a new size only at a
// swap): counted here instead of ending the program, so the caller swaps instead.
bool ShowByCopy(const WindowRect* rects, size_t count) {
    Display* display = CurrentGlxDisplay();
    if (!display) return false;
    const GLXDrawable drawable = glXGetCurrentDrawable();
    g_copyErrors = 0;
    XErrorHandler previous = XSetErrorHandler(CountCopyError);
    for (size_t i = 0; i < count; ++i)
        if (rects[i].width > 0 && rects[i].height > 0)
            glXCopySubBufferMESA(display, drawable, rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    XSync(display, False);
    XSetErrorHandler(previous);
    return g_copyErrors == 0;
}

}  // namespace platform::gpu
