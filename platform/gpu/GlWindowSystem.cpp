// What the window system promises about the window's back buffer when a frame is shown, GLX's
// way of showing it without a swap, and pixels put into the window straight. Kept apart from the device's files: the X headers that
// GLX brings define macros (None, Bool, Status, Always...) that would clash with the layer's names.

#include "platform/gpu/GlPresent.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/glx.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>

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

// The copies that showed frames and that the X server may not have taken yet, by the serials of
// their requests ([first, end) a frame). Their errors come back while later frames are drawn:
// waiting for each copy's answer would cost every frame a round trip to the server.
struct PendingCopies {
    static constexpr size_t kMaxFrames = 8;  // more unanswered, and the next copy waits
    std::deque<std::pair<unsigned long, unsigned long>> serials;
    bool refused = false;             // one of them was refused
    XErrorHandler chained = nullptr;  // for every other error: the handler ours replaced
    bool Claims(const XErrorEvent* e) {
        for (const auto& [first, end] : serials)
            if (e->serial >= first && e->serial < end) return refused = true;
        return false;
    }
    // Lets go of the copies the server has answered for.
    void Answered(Display* display) {
        const unsigned long processed = LastKnownRequestProcessed(display);
        while (!serials.empty() && serials.front().second <= processed + 1) serials.pop_front();
    }
};
PendingCopies g_copies;

int NoteCopyError(Display* display, XErrorEvent* e) {
    if (g_copies.Claims(e)) return 0;
    return g_copies.chained ? g_copies.chained(display, e) : 0;
}

int g_xErrors = 0;
int CountXError(Display*, XErrorEvent* e) {
    if (!g_copies.Claims(e)) ++g_xErrors;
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
// swap). A copy through memory shared with the server waits for it, and its refusal is known on
// return; a refusal that comes back later refuses the next frame here instead, so that the caller
// swaps that one in whole.
bool ShowByCopy(const WindowRect* rects, size_t count) {
    Display* display = CurrentGlxDisplay();
    if (!display) return false;
    // Ours stays installed between frames, in front of whatever handler was set before it.
    const XErrorHandler current = XSetErrorHandler(NoteCopyError);
    if (current != NoteCopyError) g_copies.chained = current;
    g_copies.Answered(display);
    if (g_copies.serials.size() >= PendingCopies::kMaxFrames) {
        XSync(display, False);
        g_copies.Answered(display);
    }
    if (std::exchange(g_copies.refused, false)) return false;  // an earlier frame's: this goes whole
    const GLXDrawable drawable = glXGetCurrentDrawable();
    // Open-ended while the copies go out, for a refusal that comes back within them.
    g_copies.serials.emplace_back(NextRequest(display), ULONG_MAX);
    for (size_t i = 0; i < count; ++i)
        if (rects[i].width > 0 && rects[i].height > 0)
            glXCopySubBufferMESA(display, drawable, rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    g_copies.serials.back().second = NextRequest(display);
    XFlush(display);
    return !std::exchange(g_copies.refused, false);
}

void StopShowingByCopy() {
    Display* display = CurrentGlxDisplay();
    if (!display || !g_copies.chained) return;
    XSync(display, False);  // the last copies' errors, while our handler still takes them
    g_copies.serials.clear();
    g_copies.refused = false;
    const XErrorHandler current = XSetErrorHandler(g_copies.chained);
    if (current != NoteCopyError) XSetErrorHandler(current);  // not ours to take back
    g_copies.chained = nullptr;
}

bool RendererDrawsOnCpu() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer) return false;
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (std::strstr(renderer, name)) return true;
    return false;
}

struct WindowPixels::Shared {
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
};

WindowPixels::~WindowPixels() {
    // The X server lets its side of a segment go when the connection ends; the device closes
    // this first while the window lives.
    if (shared_) shmdt(shared_->segment.shmaddr);
    delete shared_;
}

bool WindowPixels::Open() {
    Close();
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
    shareable_ = XShmQueryExtension(display) == True;
    return true;
}

void WindowPixels::Close() {
    DropImage();
    display_ = nullptr;
}

void WindowPixels::DropImage() {
    if (shared_) {
        Display* display = static_cast<Display*>(display_);
        XShmDetach(display, &shared_->segment);
        shared_->image->data = nullptr;  // the segment's
        XDestroyImage(shared_->image);
        XSync(display, False);  // detached before the memory goes
        shmdt(shared_->segment.shmaddr);
        delete shared_;
        shared_ = nullptr;
    }
    own_.clear();
    own_.shrink_to_fit();
    pixels_ = nullptr;
    width_ = height_ = 0;
}

// A segment of the image's size, attached on both sides. The segment is marked for removal at
// once, so that it goes with the last side that lets it go, whatever ends the program.
bool WindowPixels::MakeShared(int width, int height) {
    Display* display = static_cast<Display*>(display_);
    auto shared = std::make_unique<Shared>();
    XImage* image = XShmCreateImage(display, static_cast<Visual*>(visual_), unsigned(depth_), ZPixmap,
                                    nullptr, &shared->segment, unsigned(width), unsigned(height));
    if (!image) return false;
    shared->image = image;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    shared->segment.shmid =
        image->bytes_per_line == width * 4 ? shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600) : -1;
    void* memory = shared->segment.shmid >= 0 ? shmat(shared->segment.shmid, nullptr, 0) : nullptr;
    bool attached = false;
    if (memory && memory != reinterpret_cast<void*>(-1)) {
        shared->segment.shmaddr = image->data = static_cast<char*>(memory);
        shared->segment.readOnly = True;
        const CountedErrors errors(display);
        attached = XShmAttach(display, &shared->segment) && errors.Sync();
    } else {
        memory = nullptr;
    }
    if (shared->segment.shmid >= 0) shmctl(shared->segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        image->data = nullptr;
        XDestroyImage(image);
        if (memory) shmdt(memory);
        return false;
    }
    shared_ = shared.release();
    pixels_ = reinterpret_cast<uint32_t*>(shared_->segment.shmaddr);
    return true;
}

uint32_t* WindowPixels::Image(int width, int height, bool& made) {
    made = !pixels_ || width != width_ || height != height_;
    if (!made) return pixels_;
    DropImage();
    if (display_ && shareable_ && !MakeShared(width, height))
        shareable_ = false;  // sent from now on: a server that refuses one refuses the next
    if (!pixels_) {
        own_.resize(size_t(width) * size_t(height));
        pixels_ = own_.data();
    }
    std::fill_n(pixels_, size_t(width) * size_t(height), 0xff000000u);
    width_ = width, height_ = height;
    return pixels_;
}

struct WindowPixels::Sending {
    explicit Sending(Display* display) : errors(display) {}
    CountedErrors errors;
    GC gc = nullptr;
    XImage* image = nullptr;  // shared_'s, or one over own_ for these requests
};

bool WindowPixels::Begin() {
    Display* display = static_cast<Display*>(display_);
    if (sending_ || !display || !pixels_ || CurrentGlxDisplay() != display ||
        glXGetCurrentDrawable() != window_)
        return false;
    XImage* image = shared_ ? shared_->image
                            : XCreateImage(display, static_cast<Visual*>(visual_), unsigned(depth_), ZPixmap,
                                           0, reinterpret_cast<char*>(pixels_), unsigned(width_),
                                           unsigned(height_), 32, width_ * 4);
    if (!image) return false;
    sending_ = new Sending(display);
    sending_->image = image;
    sending_->gc = XCreateGC(display, window_, 0, nullptr);
    return true;
}

void WindowPixels::Send(const Rect& b) {
    if (!sending_ || b.left < 0 || b.top < 0 || b.right > width_ || b.bottom > height_ || b.right <= b.left ||
        b.bottom <= b.top)
        return;
    Display* display = static_cast<Display*>(display_);
    const unsigned w = unsigned(b.right - b.left), h = unsigned(b.bottom - b.top);
    if (shared_)
        XShmPutImage(display, window_, sending_->gc, sending_->image, b.left, b.top, b.left, b.top, w, h,
                     False);
    else
        XPutImage(display, window_, sending_->gc, sending_->image, b.left, b.top, b.left, b.top, w, h);
    XFlush(display);  // under way while the next part is made
}

bool WindowPixels::End() {
    if (!sending_) return false;
    XFreeGC(static_cast<Display*>(display_), sending_->gc);
    if (!shared_) {
        sending_->image->data = nullptr;  // own_
        XDestroyImage(sending_->image);
    }
    // Once the server has taken the requests it has read the shared pixels too.
    const bool taken = sending_->errors.Sync();
    delete sending_;
    sending_ = nullptr;
    return taken;
}

}  // namespace platform::gpu
