// What the window system promises about the window's back buffer when a frame is shown, GLX's
// way of showing it without a swap, and pixels put into the window straight. Kept apart from the device's files: the X headers that
// GLX brings define macros (None, Bool, Status, Always...) that would clash with the layer's names.

#include "platform/gpu/GlPresent.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/glx.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
int g_xErrors = 0;
int CountXError(Display*, XErrorEvent*) {
    ++g_xErrors;
    return 0;
}

// X errors while requests of ours are out are counted instead of ending the program.
class CountedErrors {
public:
    explicit CountedErrors(Display* display) : display_(display) {
        g_xErrors = 0;
        previous_ = XSetErrorHandler(CountXError);
    }
    ~CountedErrors() { XSetErrorHandler(previous_); }
    CountedErrors(const CountedErrors&) = delete;
    CountedErrors& operator=(const CountedErrors&) = delete;
    // Waits for the X server to take what was sent; true when it refused none of it.
    bool Sync() const {
        XSync(display_, False);
        return g_xErrors == 0;
    }

private:
    Display* display_;
    XErrorHandler previous_;
};

}  // namespace

// The X server refuses a copy that reaches past the GL buffers (they take a new size only at a
// swap): counted, so the caller swaps instead.
bool ShowByCopy(const WindowRect* rects, size_t count) {
    Display* display = CurrentGlxDisplay();
    if (!display) return false;
    const GLXDrawable drawable = glXGetCurrentDrawable();
    const CountedErrors errors(display);
    for (size_t i = 0; i < count; ++i)
        if (rects[i].width > 0 && rects[i].height > 0)
            glXCopySubBufferMESA(display, drawable, rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    return errors.Sync();
}

bool RendererDrawsOnCpu() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer) return false;
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (std::strstr(renderer, name)) return true;
    return false;
}

bool WindowPixels::Open() {
    display_ = nullptr;
    Display* display = CurrentGlxDisplay();
    if (!display) return false;
    const Window window = glXGetCurrentDrawable();
    XWindowAttributes attributes{};
    {
        const CountedErrors errors(display);
        if (!XGetWindowAttributes(display, window, &attributes) || !errors.Sync()) return false;
    }
    const Visual* v = attributes.visual;
    if (!v || attributes.depth != 24 || v->red_mask != 0xff0000 || v->green_mask != 0xff00 ||
        v->blue_mask != 0xff || ImageByteOrder(display) != LSBFirst)
        return false;
    int formats = 0;
    XPixmapFormatValues* list = XListPixmapFormats(display, &formats);
    bool fourBytes = false;
    for (int i = 0; i < formats; ++i)
        if (list[i].depth == 24) fourBytes = list[i].bits_per_pixel == 32;
    if (list) XFree(list);
    if (!fourBytes) return false;
    display_ = display;
    visual_ = attributes.visual;
    window_ = window;
    depth_ = attributes.depth;
    return true;
}

bool WindowPixels::Put(const uint32_t* image, int width, int height, const Rect* parts, size_t count) {
    Display* display = static_cast<Display*>(display_);
    if (!display || width <= 0 || height <= 0 || CurrentGlxDisplay() != display ||
        glXGetCurrentDrawable() != window_)
        return false;
    XImage* ximage = XCreateImage(display, static_cast<Visual*>(visual_), unsigned(depth_), ZPixmap, 0,
                                  reinterpret_cast<char*>(const_cast<uint32_t*>(image)), unsigned(width),
                                  unsigned(height), 32, width * 4);
    if (!ximage) return false;
    const GC gc = XCreateGC(display, window_, 0, nullptr);
    const CountedErrors errors(display);
    for (size_t i = 0; i < count; ++i) {
        const Rect& b = parts[i];
        if (b.left < 0 || b.top < 0 || b.right > width || b.bottom > height || b.right <= b.left ||
            b.bottom <= b.top)
            continue;
        XPutImage(display, window_, gc, ximage, b.left, b.top, b.left, b.top, unsigned(b.right - b.left),
                  unsigned(b.bottom - b.top));
    }
    XFreeGC(display, gc);
    ximage->data = nullptr;  // the caller's
    XDestroyImage(ximage);
    return errors.Sync();
}

}  // namespace platform::gpu
