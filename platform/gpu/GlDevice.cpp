// The GL device: frame control, states, drawing and render targets over OpenGL 3.3 core.

#include "platform/gpu/GlDevice.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZELV_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELV_LEAK_CHECKED 1
#endif
#endif

namespace platform::gpu {
namespace {

#ifdef ZELV_LEAK_CHECKED
// The leak checker scans a library's globals, and names its frames, only while it is mapped.
// The GL driver is unloaded with the display before exit, and the blocks its globals still held
// would be reported as leaks of no known library; so, in leak-checked builds, every library
// loaded by the time a context exists stays loaded to the end.
void KeepLoadedLibrariesToTheEnd() {
    static bool done = false;
    if (done) return;
    done = true;
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    // Outside the walk, which holds the loader's lock; the handles are kept on purpose.
    for (const std::string& name : names) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif

// One program stands in for the fixed-function pipeline the renderer uses: pre-transformed or
// transformed positions, the vertex colour, one texture stage, the alpha test.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTex;
layout(location = 3) in float aPointSize;
uniform int uPreTransformed;
uniform mat4 uWvp;
uniform vec4 uViewport;    // x, y, width, height in pixels
uniform vec2 uPointRange;  // min, max point size
uniform vec2 uFlipY;       // y factor and nudge: (1, 0) top-row-first targets, (-1, n) the window
out vec4 vColor;
out vec2 vTex;
void main() {
    if (uPreTransformed != 0) {
        // Screen pixels with centres on whole coordinates; rhw gives perspective-correct
        // interpolation.
        float w = aPos.w > 0.0 ? 1.0 / aPos.w : 1.0;
        vec2 ndc = (aPos.xy + 0.5 - uViewport.xy) / uViewport.zw * 2.0 - 1.0;
        gl_Position = vec4(ndc, aPos.z * 2.0 - 1.0, 1.0) * w;
    } else {
        // Clip space with y up and depth 0..w; targets are stored top row first, so y flips,
        // and the half-pixel shift puts pixel centres on whole coordinates.
        vec4 c = uWvp * vec4(aPos.xyz, 1.0);
        gl_Position = vec4(c.x + c.w / uViewport.z, -c.y + c.w / uViewport.w, 2.0 * c.z - c.w, c.w);
    }
    // In the window, rows run the other way, so a pixel centre exactly on an edge would fall to
    // the other side of it; the nudge (a fraction of a pixel up) keeps the top-left rule.
    gl_Position.y = gl_Position.y * uFlipY.x + uFlipY.y * gl_Position.w;
    vColor = aColor;
    vTex = aTex;
    gl_PointSize = clamp(aPointSize, uPointRange.x, uPointRange.y);
}
)";

// The stage set-up either as uniforms (the general program) or as constants of a program made
// for one set-up: the software rasteriser runs every branch of the general program per
// fragment, the compiler folds a specialised one down to the few operations it needs.
const char* const kFragmentStageUniforms = R"(
uniform int uHasTexture;
uniform int uPointSprite;
uniform int uColorOp, uColorArg1, uColorArg2, uAlphaOp, uAlphaArg1, uAlphaArg2;
uniform int uAlphaTest, uAlphaFunc;
)";
// A texture over the whole viewport as one rectangle, its texture coordinates given at the
// viewport's corners: a software rasteriser copies a rectangle for less than a triangle that
// covers it.
const char* const kCopyVertexShader = R"(#version 330 core
uniform vec4 uCorners;  // texture coordinates at the lower left (xy) and upper right (zw)
out vec2 vTex;
void main() {
    vec2 c = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    vTex = mix(uCorners.xy, uCorners.zw, c);
    gl_Position = vec4(c * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* const kCopyFragmentShader = R"(#version 330 core
uniform sampler2D uSource;
in vec2 vTex;
out vec4 fragColor;
void main() {
    fragColor = texture(uSource, vTex);
}
)";

const char* const kFragmentHead = R"(#version 330 core
in vec4 vColor;
in vec2 vTex;
uniform sampler2D uTex;
uniform vec4 uTFactor;
uniform float uAlphaRef;
out vec4 fragColor;
)";
const char* const kFragmentShader = R"(
vec4 Arg(int a, vec4 tex, vec4 diff) {
    int s = a & 15;
    vec4 v = s == 2 ? tex : (s == 3 ? uTFactor : diff);
    if ((a & 16) != 0) v = vec4(1.0) - v;
    if ((a & 32) != 0) v = vec4(v.a);
    return v;
}
vec4 Op(int op, vec4 a1, vec4 a2, vec4 cur) {
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    if (op == 5) return clamp(a1 * a2 * 2.0, 0.0, 1.0);
    if (op == 6) return clamp(a1 * a2 * 4.0, 0.0, 1.0);
    if (op == 7) return clamp(a1 + a2, 0.0, 1.0);
    if (op == 8) return clamp(a1 + a2 - 0.5, 0.0, 1.0);
    if (op == 10) return clamp(a1 - a2, 0.0, 1.0);
    return cur;
}
bool Compare(int f, float a, float r) {
    if (f == 1) return false;
    if (f == 2) return a < r;
    if (f == 3) return a == r;
    if (f == 4) return a <= r;
    if (f == 5) return a > r;
    if (f == 6) return a != r;
    if (f == 7) return a >= r;
    return true;
}
void main() {
    vec2 uv = uPointSprite != 0 ? gl_PointCoord : vTex;
    vec4 tex = uHasTexture != 0 ? texture(uTex, uv) : vec4(1.0);
    vec4 diff = vColor;
    vec3 rgb = Op(uColorOp, Arg(uColorArg1, tex, diff), Arg(uColorArg2, tex, diff), diff).rgb;
    float a = Op(uAlphaOp, Arg(uAlphaArg1, tex, diff), Arg(uAlphaArg2, tex, diff), diff).a;
    if (uAlphaTest != 0 && !Compare(uAlphaFunc, floor(a * 255.0 + 0.5), uAlphaRef)) discard;
    fragColor = vec4(rgb, a);
}
)";

// One step of the finest sub-pixel grid of common rasterisers: enough to move an edge
// off a pixel centre, far too little to move texture samples visibly.
constexpr float kWindowNudgePixels = 1.0f / 256.0f;

float FloatBits(uint32_t v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
uint32_t BitsOf(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

Rect ViewportRect(const Viewport& v) {
    return Rect{int32_t(v.x), int32_t(v.y), int32_t(v.x + v.width), int32_t(v.y + v.height)};
}
// Empty (right <= left or bottom <= top) when they do not overlap.
Rect Intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}
// The box around both.
Rect Union(const Rect& a, const Rect& b) {
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// The pixels that pre-transformed vertices can touch: pixel centres inside their primitives
// and `reach` more around them.
struct VertexBounds {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void Add(const uint8_t* vertex) {
        float pos[2];
        std::memcpy(pos, vertex, sizeof pos);
        x0 = std::min(x0, pos[0]), x1 = std::max(x1, pos[0]);
        y0 = std::min(y0, pos[1]), y1 = std::max(y1, pos[1]);
    }
    // Within `vp`; all of it when the vertices are not all finite and near.
    Rect Box(float reach, const Rect& vp) const {
        if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1) ||
            x1 - x0 >= 1e6f || y1 - y0 >= 1e6f)
            return vp;
        const Rect b{int32_t(std::floor(std::max(x0 - reach, -1e6f))),
                     int32_t(std::floor(std::max(y0 - reach, -1e6f))),
                     int32_t(std::ceil(std::min(x1 + reach, 1e6f))) + 1,
                     int32_t(std::ceil(std::min(y1 + reach, 1e6f))) + 1};
        return Intersect(b, vp);
    }
};

uint64_t Area(const Rect& r) {
    return r.left < r.right && r.top < r.bottom ? uint64_t(r.right - r.left) * uint64_t(r.bottom - r.top) : 0;
}

// Makes one box of every two whose box around both costs about what the two cost apart.
void MergeClose(std::vector<Rect>& boxes) {
    constexpr uint64_t kSlack = 32 * 32;  // the pixels another box is worth
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [](const Rect& r) { return !Area(r); }),
                boxes.end());
    // Passes over every pair until one merges nothing; a merged box goes on meeting the rest.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size();) {
                const Rect& r = boxes[i];
                const Rect& d = boxes[j];
                const Rect both = Union(r, d);
                if (Area(both) <= Area(r) + Area(d) - Area(Intersect(r, d)) + kSlack) {
                    boxes[i] = both;
                    boxes[j] = boxes.back();
                    boxes.pop_back();
                    merged = true;
                } else {
                    ++j;
                }
            }
    }
}

// The parts of `r` outside boxes[from..], added to `out`.
void AddOutside(const Rect& r, const std::vector<Rect>& boxes, size_t from, std::vector<Rect>& out) {
    if (!Area(r)) return;
    for (size_t i = from; i < boxes.size(); ++i) {
        const Rect& d = boxes[i];
        const Rect o = Intersect(r, d);
        if (!Area(o)) continue;
        // The bands of `r` above, below, left and right of the box.
        AddOutside(Rect{r.left, r.top, r.right, d.top}, boxes, i + 1, out);
        AddOutside(Rect{r.left, d.bottom, r.right, r.bottom}, boxes, i + 1, out);
        AddOutside(Rect{r.left, o.top, d.left, o.bottom}, boxes, i + 1, out);
        AddOutside(Rect{d.right, o.top, r.right, o.bottom}, boxes, i + 1, out);
        return;
    }
    out.push_back(r);
}

// The same pixels in boxes that do not overlap: no pixel is drawn again twice.
std::vector<Rect> CutApart(const std::vector<Rect>& boxes) {
    std::vector<Rect> apart;
    for (const Rect& r : boxes) {
        std::vector<Rect> parts;
        AddOutside(r, apart, 0, parts);
        apart.insert(apart.end(), parts.begin(), parts.end());
    }
    return apart;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

GLenum BlendFactor(uint32_t f) {
    switch (f) {
    case kBlendZero: return GL_ZERO;
    case kBlendOne: return GL_ONE;
    case kBlendSrcColor: return GL_SRC_COLOR;
    case kBlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha: return GL_DST_ALPHA;
    case kBlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor: return GL_DST_COLOR;
    case kBlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case kBlendSrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum BlendEquation(uint32_t op) {
    switch (op) {
    case kBlendOpSubtract: return GL_FUNC_SUBTRACT;
    case kBlendOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case kBlendOpMin: return GL_MIN;
    case kBlendOpMax: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum CompareFunc(uint32_t f) {
    switch (f) {
    case kCmpNever: return GL_NEVER;
    case kCmpLess: return GL_LESS;
    case kCmpEqual: return GL_EQUAL;
    case kCmpLessEqual: return GL_LEQUAL;
    case kCmpGreater: return GL_GREATER;
    case kCmpNotEqual: return GL_NOTEQUAL;
    case kCmpGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLint AddressMode(uint32_t a) {
    switch (a) {
    case kTaddressClamp: return GL_CLAMP_TO_EDGE;
    case kTaddressMirror: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
    }
}

bool PrimitiveMode(PrimitiveType type, uint32_t count, GLenum& mode, uint32_t& vertices) {
    // clang-format off
    switch (type) {
    case kPtPointList: mode = GL_POINTS; vertices = count; return true;
    case kPtLineList: mode = GL_LINES; vertices = count * 2; return true;
    case kPtLineStrip: mode = GL_LINE_STRIP; vertices = count + 1; return true;
    case kPtTriangleList: mode = GL_TRIANGLES; vertices = count * 3; return true;
    case kPtTriangleStrip: mode = GL_TRIANGLE_STRIP; vertices = count + 2; return true;
    case kPtTriangleFan: mode = GL_TRIANGLE_FAN; vertices = count + 2; return true;
    default: return false;
    }
    // clang-format on
}

// The vertices of one primitive of a list; 0 for strips and fans, whose primitives share them.
uint32_t ListUnit(GLenum mode) {
    return mode == GL_TRIANGLES ? 3 : mode == GL_LINES ? 2 : mode == GL_POINTS ? 1 : 0;
}

// An op reads the texture through one of the arguments it uses.
bool OpReadsTexture(uint32_t op, uint32_t arg1, uint32_t arg2) {
    if (op == kTopDisable) return false;
    const bool uses1 = op != kTopSelectArg2;
    const bool uses2 = op != kTopSelectArg1;
    return (uses1 && (arg1 & kTaSelectMask) == kTaTexture) || (uses2 && (arg2 & kTaSelectMask) == kTaTexture);
}

// A program of the two shaders, which stay the caller's; 0 when it does not link.
GLuint LinkShaders(GLuint vs, GLuint fs) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked) return program;
    glDeleteProgram(program);
    return 0;
}

GLuint CompileShader(GLenum type, const char* const* src, GLsizei parts) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, parts, src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Index i of a 16- or 32-bit index list, read without assuming its alignment.
uint32_t ReadIndex(const uint8_t* p, uint32_t i, uint32_t indexSize) {
    if (indexSize == 2) {
        uint16_t x;
        std::memcpy(&x, p + size_t(i) * 2, 2);
        return x;
    }
    uint32_t v;
    std::memcpy(&v, p + size_t(i) * 4, 4);
    return v;
}

}  // namespace

// ---- Creation and destruction --------------------------------------------------------------

Result GlDevice::Create(SDL_Window* window, const PresentParameters& params, const Caps& caps,
                        GlDevice** out) {
    auto* d = new GlDevice();
    d->params_ = params;
    d->caps_ = caps;
    if (!d->InitGl(window)) {
        d->destroying_ = true;
        delete d;
        return kErrNotAvailable;
    }
    *out = d;
    return kOk;
}

bool GlDevice::InitGl(SDL_Window* window) {
    window_ = window;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    context_ = SDL_GL_CreateContext(window);
    if (!context_) return false;
#ifdef ZELV_LEAK_CHECKED
    KeepLoadedLibrariesToTheEnd();
#endif
    if (SDL_GL_MakeCurrent(window, context_) != 0 || epoxy_gl_version() < 33) return false;

    vertexShader_ = CompileShader(GL_VERTEX_SHADER, &kVertexShader, 1);
    if (!vertexShader_) return false;
    if (!LinkProgram(kFragmentStageUniforms, general_)) return false;
    current_ = &general_;
    glUseProgram(general_.program);

    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &upVbo_);
    glGenBuffers(1, &upIbo_);
    glGenFramebuffers(1, &drawFbo_);
    glGenFramebuffers(1, &readFbo_);
    glGenFramebuffers(1, &copyFbo_);
    glEnable(GL_PROGRAM_POINT_SIZE);

    // What the window's own framebuffer offers, for drawing the back buffer straight into it.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    auto windowBits = [](GLenum attachment, GLenum size) {
        GLint type = GL_NONE, bits = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type != GL_NONE) glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, size, &bits);
        return bits;
    };
    windowAlphaBits_ = windowBits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE);
    windowDepthBits_ = windowBits(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
    windowStencilBits_ = windowBits(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
    GLint doubleBuffered = GL_TRUE;
    glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffered);
    windowSingleBuffered_ = doubleBuffered == GL_FALSE;
    SDL_GL_GetDrawableSize(window, &copyWidth_, &copyHeight_);
    while (glGetError() != GL_NO_ERROR) {}

    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glMaxTextureSize_);
    caps_.maxTextureWidth = std::min<uint32_t>(caps_.maxTextureWidth, uint32_t(glMaxTextureSize_));
    caps_.maxTextureHeight = std::min<uint32_t>(caps_.maxTextureHeight, uint32_t(glMaxTextureSize_));
    GLfloat pointRange[2] = {1, 64};
    glGetFloatv(GL_POINT_SIZE_RANGE, pointRange);
    caps_.maxPointSize = std::min(caps_.maxPointSize, pointRange[1]);

    backBuffer_ = new GlSurface(this, GlSurface::Kind::BackBuffer, nullptr);
    autoDepth_ = new GlSurface(this, GlSurface::Kind::AutoDepth, nullptr);
    if (!BuildBackBuffer()) return false;
    SetDefaultStates();
    return true;
}

bool GlDevice::BuildBackBuffer() {
    if (params_.backBufferWidth == 0 || params_.backBufferHeight == 0) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        params_.backBufferWidth = uint32_t(std::max(w, 1));
        params_.backBufferHeight = uint32_t(std::max(h, 1));
    }
    if (params_.backBufferFormat != kFmtA8R8G8B8) params_.backBufferFormat = kFmtX8R8G8B8;
    params_.backBufferCount = 1;
    const GLsizei w = GLsizei(params_.backBufferWidth), h = GLsizei(params_.backBufferHeight);
    if (uint32_t(w) > uint32_t(glMaxTextureSize_) || uint32_t(h) > uint32_t(glMaxTextureSize_)) return false;
    glDeleteTextures(1, &backTex_);
    glDeleteRenderbuffers(1, &backDepth_);
    backTex_ = backDepth_ = 0;
    while (glGetError() != GL_NO_ERROR) {}
    glGenTextures(1, &backTex_);
    glBindTexture(GL_TEXTURE_2D, backTex_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, params_.backBufferFormat == kFmtA8R8G8B8 ? GL_RGBA8 : GL_RGB8, w, h, 0,
                 GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    backBuffer_->SetImplicit(backTex_, SurfaceDesc{params_.backBufferFormat, kUsageRenderTarget, kPoolDefault,
                                                   uint32_t(w), uint32_t(h)});
    if (params_.enableAutoDepthStencil) {
        glGenRenderbuffers(1, &backDepth_);
        glBindRenderbuffer(GL_RENDERBUFFER, backDepth_);
        glRenderbufferStorage(
            GL_RENDERBUFFER,
            params_.autoDepthStencilFormat == kFmtD24S8 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    autoDepth_->SetImplicit(backDepth_, SurfaceDesc{params_.autoDepthStencilFormat, kUsageDepthStencil,
                                                    kPoolDefault, uint32_t(w), uint32_t(h)});
    if (glGetError() != GL_NO_ERROR) return false;
    // A new back buffer starts black, with depth at the far plane.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backTex_, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, backDepth_);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | (backDepth_ ? GL_DEPTH_BUFFER_BIT : 0));
    pendingDepth_ = PendingDepthClear{};
    windowShowsFrame_ = false;
    SDL_GL_SetSwapInterval(params_.presentationInterval == kPresentIntervalImmediate ? 0 : 1);
    QuerySwapBehaviour();
    direct_ = WantBackBufferInWindow();
    if (direct_) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDrawBuffer(GL_BACK);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    targetDirty_ = true;
    return true;
}

void GlDevice::SetDefaultStates() {
    rs_.fill(0);
    rs_[kRsZEnable] = params_.enableAutoDepthStencil ? 1 : 0;
    rs_[kRsFillMode] = 3;
    rs_[kRsShadeMode] = 2;
    rs_[kRsZWriteEnable] = 1;
    rs_[kRsLastPixel] = 1;
    rs_[kRsSrcBlend] = kBlendOne;
    rs_[kRsDestBlend] = kBlendZero;
    rs_[kRsCullMode] = kCullCcw;
    rs_[kRsZFunc] = kCmpLessEqual;
    rs_[kRsAlphaFunc] = kCmpAlways;
    rs_[kRsTextureFactor] = 0xFFFFFFFFu;
    rs_[kRsLighting] = 1;
    rs_[kRsPointSize] = BitsOf(1.0f);
    rs_[kRsPointSizeMin] = BitsOf(1.0f);
    rs_[kRsPointSizeMax] = BitsOf(64.0f);
    rs_[kRsColorWriteEnable] = 0xF;
    rs_[kRsBlendOp] = kBlendOpAdd;
    for (uint32_t s = 0; s < kStageCount; ++s) {
        auto& t = tss_[s];
        t.fill(0);
        t[kTssColorOp] = s == 0 ? kTopModulate : kTopDisable;
        t[kTssColorArg1] = kTaTexture;
        t[kTssColorArg2] = kTaCurrent;
        t[kTssAlphaOp] = s == 0 ? kTopSelectArg1 : kTopDisable;
        t[kTssAlphaArg1] = kTaTexture;
        t[kTssAlphaArg2] = kTaCurrent;
        t[kTssTexCoordIndex] = s;
        t[kTssAddressU] = t[kTssAddressV] = t[kTssAddressW] = kTaddressWrap;
        t[kTssMagFilter] = t[kTssMinFilter] = kTexfPoint;
        t[kTssMipFilter] = kTexfNone;
    }
    textures_.fill(nullptr);
    streams_.fill(Stream{});
    indices_ = nullptr;
    baseVertex_ = 0;
    fvf_ = 0;
    world_ = view_ = proj_ = Matrix::Identity();
    target_ = backBuffer_;
    depth_ = params_.enableAutoDepthStencil ? autoDepth_ : nullptr;
    viewport_ = Viewport{0, 0, params_.backBufferWidth, params_.backBufferHeight, 0.0f, 1.0f};
    targetDirty_ = true;
    inScene_ = false;
}

// A program of the shared vertex shader and a fragment shader whose stage set-up is `stage`
// (uniform declarations or constants); false when it does not compile or link.
bool GlDevice::LinkProgram(const std::string& stage, Program& out) {
    const char* parts[3] = {kFragmentHead, stage.c_str(), kFragmentShader};
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, parts, 3);
    if (!fs) return false;
    const GLuint program = LinkShaders(vertexShader_, fs);
    glDeleteShader(fs);
    if (!program) return false;
    glUseProgram(program);
    auto loc = [&](const char* n) { return glGetUniformLocation(program, n); };
    out.program = program;
    Uniforms& u = out.u;
    // clang-format off
    u = Uniforms{loc("uPreTransformed"), loc("uWvp"), loc("uViewport"), loc("uPointRange"),
                 loc("uPointSprite"), loc("uColorOp"), loc("uColorArg1"), loc("uColorArg2"),
                 loc("uAlphaOp"), loc("uAlphaArg1"), loc("uAlphaArg2"), loc("uHasTexture"),
                 loc("uTex"), loc("uTFactor"), loc("uAlphaTest"), loc("uAlphaFunc"),
                 loc("uAlphaRef"), loc("uFlipY")};
    // clang-format on
    glUniform1i(u.sampler, 0);
    if (current_) glUseProgram(current_->program);
    return true;
}

// The program for one stage set-up: made on first use; the general program when the set-up
// cannot be made (or too many have been).
const GlDevice::Program& GlDevice::ProgramFor(const StageKey& key) {
    uint64_t packed = 0;
    for (uint32_t v : key.values) packed = packed << 6 | (v & 0x3F);
    for (uint32_t v : key.values)
        if (v > 0x3F) return general_;  // outside the packing: the general program handles it
    const auto it = specialized_.find(packed);
    if (it != specialized_.end()) return it->second.program ? it->second : general_;
    if (specialized_.size() >= kMaxSpecializedPrograms) return general_;
    static const char* const kNames[] = {"uHasTexture", "uPointSprite", "uColorOp",   "uColorArg1",
                                         "uColorArg2",  "uAlphaOp",     "uAlphaArg1", "uAlphaArg2",
                                         "uAlphaTest",  "uAlphaFunc"};
    static_assert(std::size(kNames) == std::tuple_size_v<decltype(key.values)>);
    std::string stage = "\n";
    for (size_t i = 0; i < key.values.size(); ++i)
        stage += "const int " + std::string(kNames[i]) + " = " + std::to_string(key.values[i]) + ";\n";
    Program& p = specialized_[packed];
    return LinkProgram(stage, p) ? p : general_;
}

GlDevice::~GlDevice() {
    if (context_) {
        MakeCurrent();
        DropBackdrop();
        if (copyProgram_) glDeleteProgram(copyProgram_);
        if (copyVao_) glDeleteVertexArrays(1, &copyVao_);
        for (auto& [key, p] : specialized_)
            if (p.program) glDeleteProgram(p.program);
        if (general_.program) glDeleteProgram(general_.program);
        if (vertexShader_) glDeleteShader(vertexShader_);
        glDeleteVertexArrays(1, &vao_);
        glDeleteBuffers(1, &upVbo_);
        glDeleteBuffers(1, &upIbo_);
        glDeleteFramebuffers(1, &drawFbo_);
        glDeleteFramebuffers(1, &readFbo_);
        glDeleteFramebuffers(1, &copyFbo_);
        glDeleteTextures(1, &backTex_);
        glDeleteRenderbuffers(1, &backDepth_);
        if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    delete backBuffer_;
    delete autoDepth_;
}

uint32_t GlDevice::Release() {
    if (--refs_ != 0) return refs_;
    destroying_ = true;
    delete this;
    return 0;
}

void GlDevice::MakeCurrent() {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

void GlDevice::ResourceDestroyed(const void* p, uint32_t pool) {
    ResourceChanging(p);
    if (live_[pool < 3 ? pool : 2] > 0) --live_[pool < 3 ? pool : 2];
    for (auto& t : textures_)
        if (t == p) t = nullptr;
    for (auto& s : streams_)
        if (s.buffer == p) s = Stream{};
    if (indices_ == p) indices_ = nullptr;
    // The device holds no reference on its targets, so a target released while set falls back
    // to the back buffer rather than leave a dangling attachment.
    if (target_ && (target_ == p || target_->container() == p)) {
        ClearPendingDepth();
        target_ = backBuffer_;
        viewport_ = Viewport{0, 0, params_.backBufferWidth, params_.backBufferHeight, 0, 1};
        targetDirty_ = true;
    }
    if (depth_ == p) {
        depth_ = nullptr;
        pendingDepth_ = PendingDepthClear{};
        targetDirty_ = true;
    }
}

uint32_t GlDevice::LiveResourceCount(uint32_t pool) const { return pool < 3 ? live_[pool] : 0; }

// ---- Test support --------------------------------------------------------------------------

Result GlDevice::Log(Call call, Result result, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                     const void* object) {
    if (logEnabled_) log_.push_back(CallRecord{call, a, b, c, d, object, result});
    return result;
}

void GlDevice::InjectDeviceLost(uint32_t lostPolls) {
    frame_.clear();  // a lost device draws nothing
    lastShown_ = false;
    lost_ = true;
    lostPolls_ = lostPolls;
}

void GlDevice::InjectCreateFailure(Result result, uint32_t count) {
    createFailure_ = result;
    createFailures_ = count;
}

Result GlDevice::CheckCreate(Call call, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    if (createFailures_ > 0 && Failed(createFailure_)) {
        --createFailures_;
        return Log(call, createFailure_, a, b, c, d);
    }
    return kOk;
}

// ---- Frame and device control --------------------------------------------------------------

Result GlDevice::TestCooperativeLevel() {
    Result r = kOk;
    if (lost_) {
        if (lostPolls_ > 0) {
            --lostPolls_;
            r = kErrDeviceLost;
        } else {
            r = kErrDeviceNotReset;
        }
    }
    return Log(Call::TestCooperativeLevel, r);
}

Result GlDevice::Reset(const PresentParameters& params) {
    if (Failed(resetFailure_)) {
        const Result r = resetFailure_;
        resetFailure_ = kOk;
        return Log(Call::Reset, r);
    }
    if (lost_ && lostPolls_ > 0) return Log(Call::Reset, kErrDeviceLost);
    if (live_[kPoolDefault] > 0) return Log(Call::Reset, kErrInvalidCall);
    MakeCurrent();
    DropBackdrop();
    frame_.clear();
    last_.clear();
    lastShown_ = false;
    frameIssued_ = false;
    const PresentParameters old = params_;
    params_ = params;
    directRefused_ = false;
    if (!params_.deviceWindow) params_.deviceWindow = old.deviceWindow;
    if (!BuildBackBuffer()) {
        params_ = old;
        BuildBackBuffer();
        SetDefaultStates();
        return Log(Call::Reset, kErrOutOfVideoMemory);
    }
    SetDefaultStates();
    lost_ = false;
    lostPolls_ = 0;
    return Log(Call::Reset, kOk, params_.backBufferWidth, params_.backBufferHeight);
}

Result GlDevice::BeginScene() {
    if (inScene_) return Log(Call::BeginScene, kErrInvalidCall);
    inScene_ = true;
    // The window may have changed size since the last frame (a full-screen switch).
    const bool inWindow = WantBackBufferInWindow();
    if (inWindow != direct_) {
        MakeCurrent();
        PlaceBackBuffer(inWindow);
    }
    return Log(Call::BeginScene, kOk);
}

Result GlDevice::EndScene() {
    if (!inScene_) return Log(Call::EndScene, kErrInvalidCall);
    inScene_ = false;
    return Log(Call::EndScene, kOk);
}

bool GlDevice::WantBackBufferInWindow() const {
    // Where a swap may lose the window's pixels, only an off-screen buffer keeps the last frame
    // for a repaint or a frame that clears only depth.
    if (directRefused_ || !SwapKeepsWindow()) return false;
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    if (uint32_t(dw) != params_.backBufferWidth || uint32_t(dh) != params_.backBufferHeight) return false;
    if (params_.backBufferFormat == kFmtA8R8G8B8 && windowAlphaBits_ < 8) return false;
    if (params_.enableAutoDepthStencil) {
        const bool d16 = params_.autoDepthStencilFormat == kFmtD16;
        if (windowDepthBits_ < (d16 ? 16 : 24)) return false;
        if (params_.autoDepthStencilFormat == kFmtD24S8 && windowStencilBits_ < 8) return false;
    }
    return true;
}

// The colour goes along (flipped, since the two store rows in opposite orders) so that a frame
// that clears only depth, or a repaint, still finds the last pixels; depth is not carried over.
void GlDevice::PlaceBackBuffer(bool inWindow) {
    IssueRecorded();
    lastShown_ = false;
    windowShowsFrame_ = false;
    if (inWindow == direct_) return;
    ClearPendingDepth();
    if (inWindow)
        CopyBackTextureToWindow();
    else
        CopyWindowToBackTexture();
    direct_ = inWindow;
    targetDirty_ = true;
}

void GlDevice::CopyBackTextureToWindow() {
    const GLint w = GLint(params_.backBufferWidth), h = GLint(params_.backBufferHeight);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backTex_, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    GlSurface::DetachForRead();
    ++counters_.frameCopies;
    targetDirty_ = true;
}

void GlDevice::CopyWindowToBackTexture() {
    const GLint w = GLint(params_.backBufferWidth), h = GLint(params_.backBufferHeight);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backTex_, 0);
    glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    ++counters_.frameCopies;
    targetDirty_ = true;
}

// Showing a frame keeps the window's pixels where the window has a single buffer (the swap has
// nothing to exchange, as on a pbuffer), where EGL promises it (when asked to), or where GLX can
// copy the back buffer into the window instead of swapping. The copy is taken only while swaps
// would not wait for the display's refresh anyway: where they do, their pacing is worth more
// than a copy that a GPU makes in no time. Without any of these, the back buffer stays off-screen.
void GlDevice::QuerySwapBehaviour() {
    showByCopy_ = false;
    swapKeepsWindow_ = windowSingleBuffered_ || EglSwapKeepsBackBuffer();
    if (swapKeepsWindow_) return;
    showByCopy_ = swapKeepsWindow_ = SDL_GL_GetSwapInterval() == 0 && CanShowByCopy();
}

bool GlDevice::ShowFrame(int width, int height, const std::vector<WindowRect>* parts) {
    if (captureShown_) CaptureWindow();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    bool kept = false;
    if (showByCopy_ && w == width && h == height && w == copyWidth_ && h == copyHeight_) {
        const WindowRect all{0, 0, w, h};
        kept = parts ? ShowByCopy(parts->data(), parts->size()) : ShowByCopy(&all, 1);
    }
    if (!kept) {
        // The swap sizes the window's GL buffers to the drawable anew; only a driver that
        // promises to keep the pixels keeps them.
        SDL_GL_SwapWindow(window_);
        copyWidth_ = w, copyHeight_ = h;
        kept = swapKeepsWindow_ && !showByCopy_;
    }
    if (spoilAfterSwap_) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDrawBuffer(GL_BACK);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        targetDirty_ = true;
        kept = false;
    }
    return kept;
}

void GlDevice::SpoilWindowAfterSwap(bool on) {
    spoilAfterSwap_ = on;
    // The window's placement holds only while swaps keep its pixels.
    MakeCurrent();
    PlaceBackBuffer(WantBackBufferInWindow());
}

void GlDevice::CaptureWindow() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    shownWidth_ = std::max(w, 0);
    shownHeight_ = std::max(h, 0);
    shown_.assign(size_t(shownWidth_) * size_t(shownHeight_) * 4, 0);
    if (shown_.empty()) return;
    std::vector<uint8_t> rows(shown_.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    const size_t pitch = size_t(w) * 4;
    for (int y = 0; y < h; ++y)  // the window's rows run bottom-up
        std::memcpy(shown_.data() + size_t(y) * pitch, rows.data() + size_t(h - 1 - y) * pitch, pitch);
}

Result GlDevice::ReadShownPixels(const Rect& r, void* dst, int32_t pitch) {
    if (!dst || r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > shownWidth_ ||
        r.bottom > shownHeight_)
        return kErrInvalidCall;
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(static_cast<uint8_t*>(dst) + size_t(y - r.top) * size_t(pitch),
                    shown_.data() + (size_t(y) * size_t(shownWidth_) + size_t(r.left)) * 4,
                    size_t(r.right - r.left) * 4);
    return kOk;
}

void GlDevice::BindTargetFramebuffer() {
    if (DrawingToWindow()) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        if (targetDirty_) glDrawBuffer(GL_BACK);
        targetDirty_ = false;
        return;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    if (target_->container()) target_->container()->Touch();
    if (!targetDirty_) return;
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_->glName(), 0);
    const GLuint depth = depth_ ? depth_->glName() : 0;
    const bool stencil = depth_ && depth_->GetDesc().format == kFmtD24S8;
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER,
                              stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              depth);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    targetDirty_ = false;
}

Result GlDevice::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                       uint32_t stencil) {
    const bool hasDepth = depth_ && depth_->glName() != 0;
    if ((flags & (kClearZBuffer | kClearStencil)) && !hasDepth)
        return Log(Call::Clear, kErrInvalidCall, rectCount, flags, color);
    if (lost_) return Log(Call::Clear, kOk, rectCount, flags, color);
    ++counters_.clears;
    if (Recording()) {
        Recorded c;
        c.clear = true;
        if (rects) c.rects.assign(rects, rects + rectCount);
        c.flags = flags, c.color = color, c.z = z, c.stencil = stencil;
        c.viewport = viewport_;
        const Rect vp = ViewportRect(viewport_);
        c.box = c.rects.empty() ? vp : Rect{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (const Rect& r : c.rects) c.box = Union(c.box, r);
        c.box = Intersect(c.box, vp);
        const SurfaceDesc td = target_->GetDesc();
        c.covers = (flags & kClearTarget) && c.box.left <= 0 && c.box.top <= 0 &&
                   c.box.right >= int32_t(td.width) && c.box.bottom >= int32_t(td.height);
        frame_.push_back(std::move(c));
        return Log(Call::Clear, kOk, rectCount, flags, color);
    }
    ClearNow(rectCount, rects, flags, color, z, stencil);
    return Log(Call::Clear, kOk, rectCount, flags, color);
}

void GlDevice::ClearNow(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                        uint32_t stencil) {
    MakeCurrent();
    BindTargetFramebuffer();
    GLbitfield bits = 0;
    if (flags & kClearTarget) bits |= GL_COLOR_BUFFER_BIT;
    if (flags & kClearZBuffer) bits |= GL_DEPTH_BUFFER_BIT;
    if ((flags & kClearStencil) && depth_->GetDesc().format == kFmtD24S8) bits |= GL_STENCIL_BUFFER_BIT;
    // The window's depth buffer may carry stencil bits that a format without stencil never
    // uses: clearing them too spares the rasteriser a masked write of every depth word.
    const bool window = DrawingToWindow();
    if ((flags & kClearZBuffer) && window && windowStencilBits_ > 0 && depth_->GetDesc().format != kFmtD24S8)
        bits |= GL_STENCIL_BUFFER_BIT;
    // A clear of the whole depth surface waits for the first draw that tests depth: most frames
    // clear depth and never use it.
    const GLbitfield depthBits = bits & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    const SurfaceDesc td = target_->GetDesc();
    const bool wholeTarget = (rectCount == 0 || !rects) && viewport_.x == 0 && viewport_.y == 0 &&
                             viewport_.width >= td.width && viewport_.height >= td.height;
    if (depthBits && wholeTarget && (depthBits & pendingDepth_.bits) == pendingDepth_.bits) {
        pendingDepth_ = PendingDepthClear{depthBits, std::clamp(z, 0.0f, 1.0f), GLint(stencil)};
        bits &= ~depthBits;
    } else if (depthBits) {
        ClearPendingDepth();
    }
    if (!bits) return;
    // A clear ignores the write masks and blending, and stays inside the viewport.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                 float(color & 0xFF) / 255.0f,
                 window && WindowKeepsAlphaOne() ? 1.0f : float(color >> 24) / 255.0f);
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    glClearStencil(GLint(stencil));
    glEnable(GL_SCISSOR_TEST);
    const Rect vp = ViewportRect(viewport_);
    auto clearRect = [&](const Rect& r) {
        const Rect i = Intersect(r, vp);
        if (i.left >= i.right || i.top >= i.bottom) return;
        // Texture targets store the top row first; the window's rows run bottom-up.
        glScissor(i.left, window ? int32_t(params_.backBufferHeight) - i.bottom : i.top, i.right - i.left,
                  i.bottom - i.top);
        glClear(bits);
    };
    if (rectCount == 0 || !rects) {
        clearRect(vp);
    } else {
        for (uint32_t i = 0; i < rectCount; ++i) clearRect(rects[i]);
    }
    glDisable(GL_SCISSOR_TEST);
}

void GlDevice::ClearPendingDepth() {
    if (!pendingDepth_.bits) return;
    const PendingDepthClear p = std::exchange(pendingDepth_, PendingDepthClear{});
    MakeCurrent();
    BindTargetFramebuffer();
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearDepth(p.z);
    glClearStencil(p.stencil);
    glClear(p.bits);
}

Result GlDevice::Present() {
    if (lost_) return Log(Call::Present, kErrDeviceLost);
    MakeCurrent();
    FinishFrame();
    if (direct_) {
        // The frame is already in the window's framebuffer, and showing it keeps it there.
        if (!ShowFrame(int(params_.backBufferWidth), int(params_.backBufferHeight))) lastShown_ = false;
    } else {
        PresentOffScreen();
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    }
    ++counters_.presents;
    return Log(Call::Present, kOk);
}

void GlDevice::PresentOffScreen() {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    const int bw = int(params_.backBufferWidth), bh = int(params_.backBufferHeight);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    targetDirty_ = true;
    // Keep the frame's aspect: scale to fit and centre, black bars elsewhere.
    const double scale = dw > 0 && dh > 0 ? std::min(double(dw) / bw, double(dh) / bh) : 1.0;
    const int w = std::max(1, int(std::lround(bw * scale)));
    const int h = std::max(1, int(std::lround(bh * scale)));
    const int x0 = (dw - w) / 2, y0 = (dh - h) / 2;
    const bool attached = dw > 0 && dh > 0 && backBuffer_->AttachForRead();
    const GLenum filter = (w == bw && h == bh) ? GL_NEAREST : GL_LINEAR;
    // The back buffer holds its top row first; the window's framebuffer is bottom-up.
    // Drawn rather than blitted where it can be: a blit rebinds the framebuffer on both sides.
    const float corners[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    auto blit = [&] {
        if (!CopyTexture(backTex_, GLint(filter), WindowRect{x0, y0, w, h}, corners))
            glBlitFramebuffer(0, 0, bw, bh, x0, y0 + h, x0 + w, y0, GL_COLOR_BUFFER_BIT, filter);
    };
    if (attached && windowShowsFrame_ && !damageWhole_ && SwapKeepsWindow() && dw == windowFrameWidth_ &&
        dh == windowFrameHeight_) {
        // Elsewhere the window already shows these pixels. The whole blit, scissored, samples
        // exactly as it did; a changed pixel reaches the window's pixels within one pixel of it.
        std::vector<WindowRect> parts;
        const double sx = double(w) / bw, sy = double(h) / bh;
        for (const Rect& d : damage_) {
            const int l = std::max(x0, x0 + int(std::floor((d.left - 1) * sx)));
            const int r = std::min(x0 + w, x0 + int(std::ceil((d.right + 1) * sx)));
            const int b = std::max(y0, y0 + h - int(std::ceil((d.bottom + 1) * sy)));
            const int t = std::min(y0 + h, y0 + h - int(std::floor((d.top - 1) * sy)));
            if (l < r && b < t) parts.push_back(WindowRect{l, b, r - l, t - b});
        }
        glEnable(GL_SCISSOR_TEST);
        for (const WindowRect& p : parts) {
            glScissor(p.x, p.y, p.width, p.height);
            blit();
        }
        glDisable(GL_SCISSOR_TEST);
        GlSurface::DetachForRead();
        if (parts.empty()) return;  // the window shows this frame already
        windowShowsFrame_ = ShowFrame(dw, dh, &parts);
        return;
    }
    // A frame that covers the whole window leaves no bars to paint.
    if (!attached || w != dw || h != dh) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (attached) {
        blit();
        GlSurface::DetachForRead();
        ++counters_.frameCopies;
    }
    windowShowsFrame_ = ShowFrame(dw, dh) && attached;
    windowFrameWidth_ = dw, windowFrameHeight_ = dh;
}

Result GlDevice::GetBackBuffer(Surface** out) {
    if (!out) return kErrInvalidCall;
    backBuffer_->AddRef();
    *out = backBuffer_;
    return kOk;
}

// ---- Resources -----------------------------------------------------------------------------

Result GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               Format format, uint32_t pool, Texture** out) {
    if (!out) return kErrInvalidCall;
    *out = nullptr;
    const Result injected = CheckCreate(Call::CreateTexture, width, height, usage, pool);
    if (Failed(injected)) return injected;
    const bool rt = (usage & kUsageRenderTarget) != 0;
    if (width == 0 || height == 0 || width > caps_.maxTextureWidth || height > caps_.maxTextureHeight ||
        levels > 1 || (format != kFmtA8R8G8B8 && format != kFmtX8R8G8B8) || (rt && pool != kPoolDefault) ||
        (pool != kPoolDefault && pool != kPoolManaged) || (pool == kPoolDefault && !rt))
        return Log(Call::CreateTexture, kErrInvalidCall, width, height, usage, pool);
    GlTexture* t = nullptr;
    const Result r = GlTexture::Create(this, width, height, usage, format, pool, &t);
    if (Failed(r)) return Log(Call::CreateTexture, r, width, height, usage, pool);
    *out = t;
    return Log(Call::CreateTexture, kOk, width, height, usage, pool, t);
}

Result GlDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                           uint32_t multiSample, Surface** out) {
    if (!out) return kErrInvalidCall;
    *out = nullptr;
    const Result injected = CheckCreate(Call::CreateDepthStencilSurface, width, height, format, 0);
    if (Failed(injected)) return injected;
    if (width == 0 || height == 0 || width > uint32_t(glMaxTextureSize_) ||
        height > uint32_t(glMaxTextureSize_) || multiSample != kMultiSampleNone ||
        (format != kFmtD16 && format != kFmtD24S8 && format != kFmtD24X8))
        return Log(Call::CreateDepthStencilSurface, kErrInvalidCall, width, height, format);
    GlSurface* s = GlSurface::CreateDepth(this, width, height, format);
    if (!s) return Log(Call::CreateDepthStencilSurface, kErrOutOfVideoMemory, width, height, format);
    *out = s;
    return Log(Call::CreateDepthStencilSurface, kOk, width, height, format, 0, s);
}

Result GlDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                    VertexBuffer** out) {
    if (!out) return kErrInvalidCall;
    *out = nullptr;
    const Result injected = CheckCreate(Call::CreateVertexBuffer, length, usage, fvf, pool);
    if (Failed(injected)) return injected;
    if (length == 0 || pool > kPoolSystemMem)
        return Log(Call::CreateVertexBuffer, kErrInvalidCall, length, usage, fvf, pool);
    auto* b = new GlVertexBuffer(this, pool, length, fvf);
    *out = b;
    return Log(Call::CreateVertexBuffer, kOk, length, usage, fvf, pool, b);
}

Result GlDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, uint32_t pool,
                                   IndexBuffer** out) {
    if (!out) return kErrInvalidCall;
    *out = nullptr;
    const Result injected = CheckCreate(Call::CreateIndexBuffer, length, usage, format, pool);
    if (Failed(injected)) return injected;
    if (length == 0 || pool > kPoolSystemMem || (format != kFmtIndex16 && format != kFmtIndex32))
        return Log(Call::CreateIndexBuffer, kErrInvalidCall, length, usage, format, pool);
    auto* b = new GlIndexBuffer(this, pool, length, format);
    *out = b;
    return Log(Call::CreateIndexBuffer, kOk, length, usage, format, pool, b);
}

// ---- States --------------------------------------------------------------------------------

Result GlDevice::SetRenderState(uint32_t state, uint32_t value) {
    if (state >= kRenderStateCount) return Log(Call::SetRenderState, kErrInvalidCall, state, value);
    rs_[state] = value;
    ++counters_.stateChanges;
    return Log(Call::SetRenderState, kOk, state, value);
}

Result GlDevice::GetRenderState(uint32_t state, uint32_t* value) {
    if (state >= kRenderStateCount || !value) return kErrInvalidCall;
    *value = rs_[state];
    return kOk;
}

Result GlDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    if (stage >= kStageCount || type >= kStageStateCount)
        return Log(Call::SetTextureStageState, kErrInvalidCall, stage, type, value);
    tss_[stage][type] = value;
    ++counters_.stateChanges;
    return Log(Call::SetTextureStageState, kOk, stage, type, value);
}

Result GlDevice::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) {
    if (stage >= kStageCount || type >= kStageStateCount || !value) return kErrInvalidCall;
    *value = tss_[stage][type];
    return kOk;
}

Result GlDevice::SetTexture(uint32_t stage, Texture* texture) {
    if (stage >= kStageCount) return Log(Call::SetTexture, kErrInvalidCall, stage);
    auto* t = static_cast<GlTexture*>(texture);
    if (t && t->GetDevice() != this) return Log(Call::SetTexture, kErrInvalidCall, stage, 0, 0, 0, t);
    textures_[stage] = t;
    ++counters_.textureBinds;
    return Log(Call::SetTexture, kOk, stage, 0, 0, 0, t);
}

Result GlDevice::GetTexture(uint32_t stage, Texture** out) {
    if (stage >= kStageCount || !out) return kErrInvalidCall;
    *out = textures_[stage];
    if (*out) (*out)->AddRef();
    return kOk;
}

Result GlDevice::SetTransform(uint32_t type, const Matrix* matrix) {
    Matrix* slot = type == kTsWorld        ? &world_
                   : type == kTsView       ? &view_
                   : type == kTsProjection ? &proj_
                                           : nullptr;
    if (!slot || !matrix) return Log(Call::SetTransform, kErrInvalidCall, type);
    *slot = *matrix;
    ++counters_.stateChanges;
    return Log(Call::SetTransform, kOk, type);
}

Result GlDevice::GetTransform(uint32_t type, Matrix* out) {
    const Matrix* slot = type == kTsWorld        ? &world_
                         : type == kTsView       ? &view_
                         : type == kTsProjection ? &proj_
                                                 : nullptr;
    if (!slot || !out) return kErrInvalidCall;
    *out = *slot;
    return kOk;
}

Result GlDevice::SetViewport(const Viewport& v) {
    const SurfaceDesc d = target_->GetDesc();
    if (v.width == 0 || v.height == 0 || v.x + v.width > d.width || v.y + v.height > d.height || v.minZ < 0 ||
        v.maxZ > 1 || v.minZ > v.maxZ)
        return Log(Call::SetViewport, kErrInvalidCall, v.x, v.y, v.width, v.height);
    viewport_ = v;
    ++counters_.stateChanges;
    return Log(Call::SetViewport, kOk, v.x, v.y, v.width, v.height);
}

Result GlDevice::GetViewport(Viewport* out) {
    if (!out) return kErrInvalidCall;
    *out = viewport_;
    return kOk;
}

Result GlDevice::SetVertexShader(uint32_t fvf) {
    fvf_ = fvf;
    ++counters_.stateChanges;
    return Log(Call::SetVertexShader, kOk, fvf);
}

Result GlDevice::GetVertexShader(uint32_t* out) {
    if (!out) return kErrInvalidCall;
    *out = fvf_;
    return kOk;
}

Result GlDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) {
    if (stream >= streams_.size()) return Log(Call::SetStreamSource, kErrInvalidCall, stream);
    auto* b = static_cast<GlVertexBuffer*>(buffer);
    streams_[stream] = Stream{b, b ? stride : 0};
    ++counters_.stateChanges;
    return Log(Call::SetStreamSource, kOk, stream, stride, 0, 0, b);
}

Result GlDevice::GetStreamSource(uint32_t stream, VertexBuffer** out, uint32_t* stride) {
    if (stream >= streams_.size() || !out || !stride) return kErrInvalidCall;
    *out = streams_[stream].buffer;
    *stride = streams_[stream].stride;
    if (*out) (*out)->AddRef();
    return kOk;
}

Result GlDevice::SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) {
    indices_ = static_cast<GlIndexBuffer*>(buffer);
    baseVertex_ = baseVertexIndex;
    ++counters_.stateChanges;
    return Log(Call::SetIndices, kOk, baseVertexIndex, 0, 0, 0, buffer);
}

Result GlDevice::GetIndices(IndexBuffer** out, uint32_t* baseVertexIndex) {
    if (!out || !baseVertexIndex) return kErrInvalidCall;
    *out = indices_;
    *baseVertexIndex = baseVertex_;
    if (*out) (*out)->AddRef();
    return kOk;
}

// ---- Render targets ------------------------------------------------------------------------

Result GlDevice::SetRenderTarget(Surface* target, Surface* depth) {
    auto* t = target ? static_cast<GlSurface*>(target) : target_;
    auto* d = static_cast<GlSurface*>(depth);
    const bool targetOk =
        t->GetDevice() == this &&
        (t->kind() == GlSurface::Kind::BackBuffer ||
         (t->kind() == GlSurface::Kind::TextureLevel && (t->GetDesc().usage & kUsageRenderTarget)));
    const bool depthOk =
        !d || (d->GetDevice() == this && d->IsDepth() && d->glName() != 0 &&
               d->GetDesc().width >= t->GetDesc().width && d->GetDesc().height >= t->GetDesc().height);
    if (!targetOk || !depthOk) return Log(Call::SetRenderTarget, kErrInvalidCall, 0, 0, 0, 0, t);
    if (t != target_ || d != depth_) IssueRecorded();
    // A recorded frame keeps its clears for when it is drawn.
    if (!Recording()) ClearPendingDepth();  // it belongs to the surfaces bound so far
    // The window's framebuffer has only its own depth buffer: a back buffer paired with another
    // depth surface goes off-screen (until the next reset) with what it holds so far.
    if (t == backBuffer_ && d && d != autoDepth_ && direct_) {
        directRefused_ = true;
        MakeCurrent();
        PlaceBackBuffer(false);
    }
    target_ = t;
    depth_ = d;
    const SurfaceDesc desc = t->GetDesc();
    viewport_ = Viewport{0, 0, desc.width, desc.height, 0.0f, 1.0f};
    targetDirty_ = true;
    ++counters_.renderTargetChanges;
    return Log(Call::SetRenderTarget, kOk, desc.width, desc.height, 0, 0, t);
}

Result GlDevice::GetRenderTarget(Surface** out) {
    if (!out) return kErrInvalidCall;
    target_->AddRef();
    *out = target_;
    return kOk;
}

Result GlDevice::GetDepthStencilSurface(Surface** out) {
    if (!out) return kErrInvalidCall;
    *out = depth_;
    if (!depth_) return kErrNotFound;
    depth_->AddRef();
    return kOk;
}

Result GlDevice::CopyRects(Surface* source, const Rect* rects, uint32_t count, Surface* dest,
                           const Point* points) {
    auto* src = static_cast<GlSurface*>(source);
    auto* dst = static_cast<GlSurface*>(dest);
    if (!src || !dst || src == dst || !src->IsColor() || !dst->IsColor() || src->GetDevice() != this ||
        dst->GetDevice() != this)
        return Log(Call::CopyRects, kErrInvalidCall, count);
    const SurfaceDesc sd = src->GetDesc(), dd = dst->GetDesc();
    const bool dstGpuOnly = !dst->IsManaged();
    if (dstGpuOnly && dst->kind() != GlSurface::Kind::TextureLevel)
        return Log(Call::CopyRects, kErrInvalidCall, count);  // the back buffer is drawn, not copied to
    Rect whole{0, 0, int32_t(sd.width), int32_t(sd.height)};
    if (!rects || count == 0) {
        rects = &whole;
        count = 1;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const Rect& r = rects[i];
        const Point p = points ? points[i] : Point{r.left, r.top};
        if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
            r.right > int32_t(sd.width) || r.bottom > int32_t(sd.height) || p.x < 0 || p.y < 0 ||
            p.x + (r.right - r.left) > int32_t(dd.width) || p.y + (r.bottom - r.top) > int32_t(dd.height))
            return Log(Call::CopyRects, kErrInvalidCall, count);
    }
    IssueRecorded();
    if (dst == backBuffer_) lastShown_ = false;
    if (dst->container()) dst->container()->Touch();
    MakeCurrent();
    for (uint32_t i = 0; i < count; ++i) {
        const Rect& r = rects[i];
        const Point p = points ? points[i] : Point{r.left, r.top};
        const int32_t w = r.right - r.left, h = r.bottom - r.top;
        const Rect dr{p.x, p.y, p.x + w, p.y + h};
        if (src->IsManaged()) {
            auto& sc = src->container()->cpu();
            const uint8_t* from = sc.data() + (size_t(r.top) * sd.width + size_t(r.left)) * 4;
            if (!dstGpuOnly) {
                auto& dc = dst->container()->cpu();
                for (int32_t y = 0; y < h; ++y)
                    std::memcpy(dc.data() + (size_t(p.y + y) * dd.width + size_t(p.x)) * 4,
                                from + size_t(y) * sd.width * 4, size_t(w) * 4);
                dst->container()->Upload(dr);
            } else {
                glBindTexture(GL_TEXTURE_2D, dst->glName());
                glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(sd.width));
                glTexSubImage2D(GL_TEXTURE_2D, 0, p.x, p.y, w, h, GL_BGRA, GL_UNSIGNED_BYTE, from);
                glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                CountUpload(uint64_t(w) * uint64_t(h) * 4);
            }
        } else if (!dstGpuOnly) {
            // Into a managed texture: the CPU copy is what locks and pixel reads see.
            auto& dc = dst->container()->cpu();
            if (Failed(src->ReadPixels(r, dc.data() + (size_t(p.y) * dd.width + size_t(p.x)) * 4,
                                       int32_t(dd.width * 4))))
                return Log(Call::CopyRects, kErrInvalidCall, count);
            dst->container()->Upload(dr);
        } else {
            bool bottomUp = false;
            if (!src->AttachForRead(&bottomUp)) {
                GlSurface::DetachForRead();
                return Log(Call::CopyRects, kErrInvalidCall, count);
            }
            if (bottomUp) {
                // From the window: a blit turns its bottom-up rows over.
                const int32_t sh = int32_t(sd.height);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFbo_);
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                       dst->glName(), 0);
                glDisable(GL_SCISSOR_TEST);
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                glBlitFramebuffer(r.left, sh - r.top, r.right, sh - r.bottom, p.x, p.y, p.x + w, p.y + h,
                                  GL_COLOR_BUFFER_BIT, GL_NEAREST);
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
            } else {
                glBindTexture(GL_TEXTURE_2D, dst->glName());
                glCopyTexSubImage2D(GL_TEXTURE_2D, 0, p.x, p.y, r.left, r.top, w, h);
            }
            GlSurface::DetachForRead();
        }
    }
    return Log(Call::CopyRects, kOk, count, 0, 0, 0, dst);
}

// ---- Drawing -------------------------------------------------------------------------------

int GlDevice::FragmentAlphaOne() const {
    const GlTexture* tex = textures_[0];
    const auto& st = tss_[0];
    auto one = [&](uint32_t arg) {
        if (arg & ~kTaSelectMask) return -1;  // complemented or replicated: not worth following
        switch (arg) {
        case kTaDiffuse:
        case kTaCurrent: return kNeedDiffuse;
        case kTaTexture: return tex ? kNeedTexture : kNeedDiffuse;  // no texture: the diffuse
        case kTaTFactor: return rs_[kRsTextureFactor] >> 24 == 0xFF ? 0 : -1;
        default: return -1;
        }
    };
    switch (st[kTssColorOp] == kTopDisable ? kTopDisable : st[kTssAlphaOp]) {
    case kTopDisable: return kNeedDiffuse;
    case kTopSelectArg1: return one(st[kTssAlphaArg1]);
    case kTopSelectArg2: return one(st[kTssAlphaArg2]);
    case kTopModulate: {
        const int a = one(st[kTssAlphaArg1]), b = one(st[kTssAlphaArg2]);
        return a < 0 || b < 0 ? -1 : a | b;
    }
    default: return -1;
    }
}

// Source-alpha blending of a source whose alpha is 1 is the source itself, and so is (one,
// zero): drawn without blending, the rasteriser never reads the destination.
bool GlDevice::BlendWritesSource(const FvfLayout& l, const uint8_t* base, uint32_t stride, uint64_t first,
                                 uint64_t end, bool points, const TriangleList* triangles) const {
    if (!rs_[kRsAlphaBlendEnable] || rs_[kRsBlendOp] != kBlendOpAdd) return false;
    const uint32_t s = rs_[kRsSrcBlend], d = rs_[kRsDestBlend];
    if (s == kBlendOne && d == kBlendZero) return true;
    if (!(s == kBlendBothSrcAlpha || (s == kBlendSrcAlpha && d == kBlendInvSrcAlpha))) return false;
    const int need = FragmentAlphaOne();
    if (need < 0) return false;
    if ((need & kNeedDiffuse) && l.diffuse >= 0)
        for (uint64_t i = first; i < end; ++i)
            if (base[i * stride + uint64_t(l.diffuse) + 3] != 0xFF) return false;
    if (!(need & kNeedTexture)) return true;
    const GlTexture* tex = textures_[0];
    const int32_t tw = int32_t(tex->desc().width), th = int32_t(tex->desc().height);
    if (points || l.texcoord < 0 || first >= end) return tex->OpaqueIn(0, 0, tw, th);
    float u0 = 1e30f, v0 = 1e30f, u1 = -1e30f, v1 = -1e30f;
    auto add = [&](float u, float v) {
        u0 = std::min(u0, u), u1 = std::max(u1, u);
        v0 = std::min(v0, v), v1 = std::max(v1, v);
    };
    struct Corner {
        float x, y, u, v;
    };
    auto corner = [&](uint64_t i, float& rhw) {
        float pos[4], uv[2];
        std::memcpy(pos, base + i * stride, sizeof pos);
        std::memcpy(uv, base + i * stride + uint64_t(l.texcoord), sizeof uv);
        rhw = pos[3];
        return Corner{pos[0], pos[1], uv[0], uv[1]};
    };
    if (triangles && l.preTransformed) {
        // Only what lies inside the viewport is sampled: each triangle is clipped to it (widened
        // by half a pixel, since pixel centres decide). Across a triangle of one rhw the texture
        // coordinates are affine in the screen position, so their extremes lie on the clipped
        // polygon's corners.
        const float left = float(viewport_.x) - 0.5f, top = float(viewport_.y) - 0.5f;
        const float right = left + float(viewport_.width), bottom = top + float(viewport_.height);
        for (uint32_t t = 0; t + 3 <= triangles->count; t += 3) {
            float w[3];
            Corner poly[9] = {corner(triangles->at(t), w[0]), corner(triangles->at(t + 1), w[1]),
                              corner(triangles->at(t + 2), w[2])};
            int n = 3;
            if (w[0] != w[1] || w[1] != w[2]) {
                for (int k = 0; k < 3; ++k) add(poly[k].u, poly[k].v);
                continue;
            }
            // Sutherland-Hodgman against each side: what keeps side(c) >= 0 stays.
            auto clip = [&](auto side) {
                Corner out[9];
                int m = 0;
                for (int k = 0; k < n; ++k) {
                    const Corner& a = poly[k];
                    const Corner& b = poly[(k + 1) % n];
                    const float da = side(a), db = side(b);
                    if (da >= 0) out[m++] = a;
                    if ((da >= 0) != (db >= 0)) {
                        const float f = da / (da - db);
                        out[m++] = Corner{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.u + (b.u - a.u) * f,
                                          a.v + (b.v - a.v) * f};
                    }
                }
                n = m;
                std::copy(out, out + m, poly);
            };
            clip([&](const Corner& c) { return c.x - left; });
            clip([&](const Corner& c) { return right - c.x; });
            clip([&](const Corner& c) { return c.y - top; });
            clip([&](const Corner& c) { return bottom - c.y; });
            for (int k = 0; k < n; ++k) add(poly[k].u, poly[k].v);
        }
        if (u0 > u1) return true;  // nothing inside the viewport
    } else {
        for (uint64_t i = first; i < end; ++i) {
            float uv[2];
            std::memcpy(uv, base + i * stride + uint64_t(l.texcoord), sizeof uv);
            add(uv[0], uv[1]);
        }
    }
    // The texels the samples reach: pixel centres lie inside the primitive, so a coordinate on
    // its edge is never sampled itself; a filtered sample reaches half a texel further. Where
    // the reach wraps around, the whole texture counts.
    const auto& st = tss_[0];
    const float reach = st[kTssMagFilter] != kTexfPoint || st[kTssMinFilter] != kTexfPoint ? 0.5f : 0.0f;
    constexpr float kInside = 1.0f / 256.0f;
    auto span = [&](float a, float b, int32_t size, uint32_t address, int32_t& lo, int32_t& hi) {
        const float from = a * float(size) - reach + kInside, to = b * float(size) + reach - kInside;
        if (!std::isfinite(from) || !std::isfinite(to) ||
            (address != kTaddressClamp && (from < 0.0f || to >= float(size)))) {
            lo = 0, hi = size;
            return;
        }
        lo = int32_t(std::clamp(std::floor(from), 0.0f, float(size - 1)));
        hi = int32_t(std::clamp(std::floor(to), 0.0f, float(size - 1))) + 1;
    };
    int32_t x0, x1, y0, y1;
    span(u0, u1, tw, st[kTssAddressU], x0, x1);
    span(v0, v1, th, st[kTssAddressV], y0, y1);
    return tex->OpaqueIn(x0, y0, x1, y1);
}

bool GlDevice::SamplesWholeTexels(const FvfLayout& l, const uint8_t* base, uint32_t stride,
                                  const TriangleList* triangles) const {
    const GlTexture* tex = textures_[0];
    const auto& st = tss_[0];
    if (!tex || !triangles || !l.preTransformed || l.texcoord < 0 || triangles->count < 3) return false;
    if (st[kTssMagFilter] == kTexfPoint && st[kTssMinFilter] == kTexfPoint) return false;
    const float tw = float(tex->desc().width), th = float(tex->desc().height);
    // A sample this close to a texel centre, at the corners and so everywhere in between, takes
    // at most a 128th of a neighbour when filtered: below what eight bits keep.
    constexpr float kNear = 1.0f / 256.0f;
    auto centred = [](float p) { return std::fabs(p - std::floor(p) - 0.5f) <= kNear; };
    for (uint32_t t = 0; t + 3 <= triangles->count; t += 3) {
        float x[3], y[3], s[3], q[3], rhw[3];
        for (int k = 0; k < 3; ++k) {
            float pos[4], uv[2];
            const uint8_t* v = base + triangles->at(t + uint32_t(k)) * stride;
            std::memcpy(pos, v, sizeof pos);
            std::memcpy(uv, v + l.texcoord, sizeof uv);
            x[k] = pos[0], y[k] = pos[1], rhw[k] = pos[3];
            s[k] = uv[0] * tw, q[k] = uv[1] * th;
        }
        if (rhw[0] != rhw[1] || rhw[1] != rhw[2]) return false;
        // Pixel centres lie on whole coordinates: s = a x + ps and q = d y + pq with a and d
        // each 1 or -1, and ps and pq on texel centres.
        bool whole = false;
        for (const float a : {1.0f, -1.0f})
            for (const float d : {1.0f, -1.0f}) {
                const float ps = s[0] - a * x[0], pq = q[0] - d * y[0];
                bool fits = centred(ps) && centred(pq);
                for (int k = 1; k < 3 && fits; ++k)
                    fits =
                        std::fabs(s[k] - a * x[k] - ps) <= kNear && std::fabs(q[k] - d * y[k] - pq) <= kNear;
                whole = whole || fits;
            }
        if (!whole) return false;
    }
    return true;
}

bool GlDevice::CoversViewport(const FvfLayout& l, const uint8_t* base, uint32_t stride,
                              const TriangleList& triangles, bool blendWritesSource) const {
    if (!l.preTransformed || triangles.count != 6) return false;
    // What the quad leaves of the target must not matter: no blend, no test, every channel.
    if (rs_[kRsAlphaBlendEnable] && !blendWritesSource) return false;
    if (rs_[kRsAlphaTestEnable] || (rs_[kRsZEnable] && depth_ && depth_->glName() != 0)) return false;
    if (rs_[kRsColorWriteEnable] != 0xF || rs_[kRsCullMode] != kCullNone || rs_[kRsFillMode] != 3)
        return false;
    // Two triangles on the corners of one rectangle, tiling it, with every pixel centre of the
    // viewport inside.
    float x[6], y[6], rhw[6];
    for (uint32_t k = 0; k < 6; ++k) {
        float pos[4];
        std::memcpy(pos, base + triangles.at(k) * stride, sizeof pos);
        x[k] = pos[0], y[k] = pos[1], rhw[k] = pos[3];
        if (rhw[k] != rhw[0]) return false;
    }
    const float x0 = *std::min_element(x, x + 6), x1 = *std::max_element(x, x + 6);
    const float y0 = *std::min_element(y, y + 6), y1 = *std::max_element(y, y + 6);
    for (uint32_t k = 0; k < 6; ++k)
        if ((x[k] != x0 && x[k] != x1) || (y[k] != y0 && y[k] != y1)) return false;
    const double half = (double(x1) - x0) * (double(y1) - y0) / 2;
    for (uint32_t t = 0; t < 6; t += 3) {
        const double area = ((double(x[t + 1]) - x[t]) * (double(y[t + 2]) - y[t]) -
                             (double(x[t + 2]) - x[t]) * (double(y[t + 1]) - y[t])) /
                            2;
        if (std::fabs(std::fabs(area) - half) > half * 1e-6) return false;
    }
    // The two triangles must not be the same half.
    auto corners = [&](uint32_t t) {
        int mask = 0;
        for (uint32_t k = t; k < t + 3; ++k) mask |= 1 << ((x[k] == x1 ? 1 : 0) + (y[k] == y1 ? 2 : 0));
        return mask;
    };
    if ((corners(0) | corners(3)) != 0xF) return false;
    const float left = float(viewport_.x) - 0.5f, top = float(viewport_.y) - 0.5f;
    return x0 <= left && y0 <= top && x1 >= left + float(viewport_.width) &&
           y1 >= top + float(viewport_.height);
}

bool GlDevice::BackdropKey(const FvfLayout& l, const uint8_t* base, uint32_t stride,
                           const TriangleList& triangles, bool blendWritesSource,
                           std::vector<uint8_t>& key) const {
    const GlTexture* tex = textures_[0];
    if (!tex || !tex->managed() || l.texcoord < 0) return false;
    // The window keeps its alpha at 1 by a write mask that a copy does not honour.
    if (DrawingToWindow() && WindowKeepsAlphaOne()) return false;
    if (!CoversViewport(l, base, stride, triangles, blendWritesSource)) return false;
    // The key: the texels, every state, the viewport, the target and the vertices.
    auto put = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        key.insert(key.end(), b, b + n);
    };
    const uint64_t serial = tex->contentSerial();
    const SurfaceDesc td = target_->GetDesc();
    const uint8_t window = DrawingToWindow() ? 1 : 0;
    key.clear();
    put(&serial, sizeof serial);
    put(rs_.data(), sizeof rs_);
    put(tss_[0].data(), sizeof tss_[0]);
    put(&viewport_, sizeof viewport_);
    put(&td.format, sizeof td.format);
    put(&td.width, sizeof td.width);
    put(&td.height, sizeof td.height);
    put(&window, 1);
    for (uint32_t k = 0; k < 6; ++k) put(base + triangles.at(k) * stride, l.size);
    return true;
}

void GlDevice::DropBackdrop() {
    if (backdrop_.tex) {
        MakeCurrent();
        glDeleteTextures(1, &backdrop_.tex);
    }
    delete backdrop_.surface;
    backdrop_ = BackdropPicture{};
}

bool GlDevice::DrawBackdrop(const FvfLayout& l, const uint8_t* base, uint32_t stride,
                            const TriangleList& triangles, bool blendWritesSource,
                            const std::function<void()>& issue) {
    std::vector<uint8_t> key;
    if (!BackdropKey(l, base, stride, triangles, blendWritesSource, key)) return false;
    const SurfaceDesc td = target_->GetDesc();
    if (key != backdrop_.key) {
        // The first sighting is drawn as it is: a quad that moves every frame never pays for
        // the picture.
        if (key != backdrop_.seen) {
            backdrop_.seen = std::move(key);
            return false;
        }
        if (!backdrop_.surface || backdrop_.surface->GetDesc().width != td.width ||
            backdrop_.surface->GetDesc().height != td.height) {
            DropBackdrop();
            while (glGetError() != GL_NO_ERROR) {}
            glGenTextures(1, &backdrop_.tex);
            glBindTexture(GL_TEXTURE_2D, backdrop_.tex);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(td.width), GLsizei(td.height), 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, nullptr);
            if (glGetError() != GL_NO_ERROR) {
                DropBackdrop();
                return false;
            }
            backdrop_.surface = new GlSurface(this, GlSurface::Kind::BackBuffer, nullptr);
            backdrop_.surface->SetImplicit(backdrop_.tex, SurfaceDesc{kFmtA8R8G8B8, kUsageRenderTarget,
                                                                      kPoolDefault, td.width, td.height});
        }
        GlSurface* const target = target_;
        GlSurface* const depth = depth_;
        const Rect* const scissor = std::exchange(replayScissor_, nullptr);  // the picture is drawn whole
        target_ = backdrop_.surface;
        depth_ = nullptr;
        targetDirty_ = true;
        issue();
        target_ = target;
        depth_ = depth;
        replayScissor_ = scissor;
        targetDirty_ = true;
        backdrop_.key = backdrop_.seen;
    }
    BindTargetFramebuffer();
    ApplyReplayScissor();
    // The picture stores its top row first, like every target but the window.
    const GLint h = GLint(td.height);
    const GLint vx0 = GLint(viewport_.x), vx1 = GLint(viewport_.x + viewport_.width);
    const GLint vy0 = GLint(viewport_.y), vy1 = GLint(viewport_.y + viewport_.height);
    // Texel centres on pixel centres, one for one; the window's lowest row is the picture's last.
    const float u0 = float(vx0) / float(td.width), u1 = float(vx1) / float(td.width);
    const float v0 = float(vy0) / float(h), v1 = float(vy1) / float(h);
    const float flipped[4] = {u0, v1, u1, v0}, same[4] = {u0, v0, u1, v1};
    const WindowRect vp{vx0, DrawingToWindow() ? h - vy1 : vy0, vx1 - vx0, vy1 - vy0};
    if (CopyTexture(backdrop_.tex, GL_NEAREST, vp, DrawingToWindow() ? flipped : same)) return true;
    backdrop_.surface->AttachForRead();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (DrawingToWindow())
        glBlitFramebuffer(vx0, vy0, vx1, vy1, vx0, h - vy0, vx1, h - vy1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    else
        glBlitFramebuffer(vx0, vy0, vx1, vy1, vx0, vy0, vx1, vy1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    GlSurface::DetachForRead();
    return true;
}

bool GlDevice::CopyTexture(GLuint texture, GLint filter, const WindowRect& viewport, const float corners[4]) {
    if (!copyProgram_ && !copyFailed_) {
        copyFailed_ = true;
        const GLuint vs = CompileShader(GL_VERTEX_SHADER, &kCopyVertexShader, 1);
        const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, &kCopyFragmentShader, 1);
        if (const GLuint program = vs && fs ? LinkShaders(vs, fs) : 0) {
            glUseProgram(program);
            glUniform1i(glGetUniformLocation(program, "uSource"), 0);
            copyCorners_ = glGetUniformLocation(program, "uCorners");
            current_ = nullptr;
            glGenVertexArrays(1, &copyVao_);
            copyProgram_ = program;
            copyFailed_ = false;
        }
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
    }
    if (!copyProgram_) return false;
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(copyProgram_);
    current_ = nullptr;  // the next draw picks its own program again
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    glUniform4f(copyCorners_, corners[0], corners[1], corners[2], corners[3]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindVertexArray(copyVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(vao_);
    return true;
}

// ---- The frame kept in the back buffer ----------------------------------------------------

bool GlDevice::Recording() const {
    return target_ == backBuffer_ && !frameIssued_ && !lost_ && !spoilAfterSwap_;
}

namespace {
bool SameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
bool SameViewport(const Viewport& a, const Viewport& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.minZ == b.minZ &&
           a.maxZ == b.maxZ;
}
}  // namespace

bool GlDevice::Same(const Recorded& a, const Recorded& b) {
    if (a.clear != b.clear || !SameViewport(a.viewport, b.viewport)) return false;
    if (a.clear) {
        if (a.flags != b.flags || a.color != b.color || a.stencil != b.stencil || a.z != b.z ||
            a.rects.size() != b.rects.size())
            return false;
        for (size_t i = 0; i < a.rects.size(); ++i)
            if (!SameRect(a.rects[i], b.rects[i])) return false;
        return true;
    }
    auto sameMatrix = [](const Matrix& x, const Matrix& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    return a.serial == b.serial && a.fvf == b.fvf && a.stride == b.stride && a.type == b.type &&
           a.count == b.count && a.rs == b.rs && a.tss == b.tss && a.vertices == b.vertices &&
           a.indices == b.indices && sameMatrix(a.world, b.world) && sameMatrix(a.view, b.view) &&
           sameMatrix(a.proj, b.proj);
}

float GlDevice::Reach(PrimitiveType type, const std::array<uint32_t, kRenderStateCount>& rs) const {
    // A point sprite's half size around its centre, a line's width, and a pixel more for the
    // rounding of edges.
    if (type == kPtPointList)
        return 1.0f + std::min(std::max(FloatBits(rs[kRsPointSizeMax]), 1.0f), caps_.maxPointSize) / 2.0f;
    return type == kPtLineList || type == kPtLineStrip ? 2.0f : 1.0f;
}

std::vector<Rect> GlDevice::ChangedBoxes(const Recorded& a, const Recorded& b) const {
    std::vector<Rect> whole{a.box, b.box};
    // The same draw but for some of its vertices: only the primitives that use those. Everywhere
    // else both frames drew the same primitives, in the same order.
    if (a.clear || b.clear || a.serial != b.serial || a.rs != b.rs || a.tss != b.tss ||
        a.writesSource != b.writesSource || a.wholeTexels != b.wholeTexels ||
        a.vertices.size() != b.vertices.size() || a.indices != b.indices || a.type != b.type ||
        a.count != b.count || a.fvf != b.fvf || a.stride != b.stride || !a.stride ||
        !SameViewport(a.viewport, b.viewport) || !DecodeFvf(a.fvf).preTransformed)
        return whole;
    GLenum mode;
    uint32_t n;
    if (!PrimitiveMode(a.type, a.count, mode, n)) return whole;
    const uint32_t unit = ListUnit(mode);
    if (!unit) return whole;
    // Where the vertex of the k-th place starts in either frame's vertices.
    const auto offset = [&](uint32_t k) { return size_t(a.indices.empty() ? k : a.indices[k]) * a.stride; };
    const float reach = Reach(a.type, a.rs);
    const Rect vp = ViewportRect(a.viewport);
    // Beyond a few boxes, one around them all.
    constexpr size_t kMaxBoxesPerDraw = 4;
    constexpr uint32_t kMaxChangedPrimitives = 64;
    uint32_t changedPrimitives = 0;
    std::vector<Rect> boxes;
    Rect all{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (uint32_t p = 0; p + unit <= n; p += unit) {
        bool changed = false;
        for (uint32_t k = p; k < p + unit; ++k) {
            if (offset(k) + a.stride > a.vertices.size()) return whole;
            changed = changed || std::memcmp(&a.vertices[offset(k)], &b.vertices[offset(k)], a.stride) != 0;
        }
        if (!changed) continue;
        if (++changedPrimitives > kMaxChangedPrimitives) return whole;  // most of it moves
        VertexBounds was, is;
        for (uint32_t k = p; k < p + unit; ++k)
            is.Add(&a.vertices[offset(k)]), was.Add(&b.vertices[offset(k)]);
        for (const Rect& r : {is.Box(reach, vp), was.Box(reach, vp)}) {
            if (!Area(r)) continue;
            all = Union(all, r);
            boxes.push_back(r);
            if (boxes.size() == 4 * kMaxBoxesPerDraw) {
                MergeClose(boxes);
                if (boxes.size() > kMaxBoxesPerDraw) return whole;  // changes all over it
            }
        }
    }
    MergeClose(boxes);
    if (boxes.size() > kMaxBoxesPerDraw) return {all};
    return boxes;
}

void GlDevice::RecordDraw(PrimitiveType type, uint32_t count, const FvfLayout& l, const uint8_t* base,
                          uint32_t stride, uint64_t first, uint64_t end, bool indexed,
                          const TriangleList& triangles, bool writesSource, bool wholeTexels) {
    Recorded c;
    c.rs = rs_;
    c.tss = tss_[0];
    c.texture = textures_[0];
    c.serial = c.texture ? c.texture->contentSerial() : 0;
    c.fvf = fvf_, c.stride = stride, c.type = type, c.count = count;
    c.vertices.assign(base + first * stride, base + end * stride);
    if (indexed) {
        c.indices.resize(triangles.count);
        for (uint32_t k = 0; k < triangles.count; ++k) c.indices[k] = uint32_t(triangles.at(k) - first);
    }
    if (!l.preTransformed) c.world = world_, c.view = view_, c.proj = proj_;
    c.writesSource = writesSource, c.wholeTexels = wholeTexels;
    c.viewport = viewport_;
    const Rect vp = ViewportRect(viewport_);
    c.box = vp;
    if (l.preTransformed && end > first) {
        VertexBounds bounds;
        for (uint64_t i = first; i < end; ++i) bounds.Add(base + i * stride);
        c.box = bounds.Box(Reach(type, rs_), vp);
    }
    const SurfaceDesc td = target_->GetDesc();
    c.covers = type == kPtTriangleList && viewport_.x == 0 && viewport_.y == 0 &&
               viewport_.width >= td.width && viewport_.height >= td.height &&
               CoversViewport(l, base, stride, triangles, writesSource);
    frame_.push_back(std::move(c));
}

void GlDevice::ResourceChanging(const void* resource) {
    for (const Recorded& c : frame_)
        if (!c.clear && (c.texture == resource || c.source == resource || c.indexSource == resource)) {
            IssueRecorded();
            return;
        }
}

void GlDevice::ApplyReplayScissor() {
    if (!replayScissor_) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const Rect& r = *replayScissor_;
    glEnable(GL_SCISSOR_TEST);
    // Texture targets store the top row first; the window's rows run bottom-up.
    glScissor(r.left, DrawingToWindow() ? int32_t(params_.backBufferHeight) - r.bottom : r.top,
              r.right - r.left, r.bottom - r.top);
}

void GlDevice::Replay(const Recorded& c) {
    if (c.clear) {
        viewport_ = c.viewport;
        if (!replayScissor_) {
            ClearNow(uint32_t(c.rects.size()), c.rects.empty() ? nullptr : c.rects.data(), c.flags, c.color,
                     c.z, c.stencil);
            return;
        }
        // Only inside the part drawn again.
        const Rect& s = *replayScissor_;
        std::vector<Rect> rects;
        for (const Rect& r : c.rects.empty() ? std::vector<Rect>{ViewportRect(c.viewport)} : c.rects) {
            const Rect i = Intersect(r, s);
            if (i.left < i.right && i.top < i.bottom) rects.push_back(i);
        }
        if (!rects.empty()) ClearNow(uint32_t(rects.size()), rects.data(), c.flags, c.color, c.z, c.stencil);
        return;
    }
    rs_ = c.rs;
    tss_[0] = c.tss;
    textures_[0] = c.texture;
    fvf_ = c.fvf;
    viewport_ = c.viewport;
    world_ = c.world, view_ = c.view, proj_ = c.proj;
    const FvfLayout layout = DecodeFvf(c.fvf);
    GLenum mode;
    uint32_t n;
    if (!PrimitiveMode(c.type, c.count, mode, n)) return;
    glBindVertexArray(vao_);
    const TriangleList list{
        n, [&](uint32_t k) { return c.indices.empty() ? uint64_t(k) : uint64_t(c.indices[k]); }};
    const auto issue = [&] {
        ApplyPipeline(layout, c.type == kPtPointList, c.writesSource, c.wholeTexels);
        ApplyReplayScissor();
        if (c.source && c.source->generation() == c.sourceGeneration &&
            (!c.indexSource || c.indexSource->generation() == c.indexGeneration)) {
            // Still in its GL buffers as the draw found them: the draw as it was made.
            c.source->Sync(GL_ARRAY_BUFFER, c.first * c.stride,
                           uint32_t(c.first * c.stride + c.vertices.size()));
            SetAttribPointers(layout, c.stride, 0);
            if (c.indexSource) {
                c.indexSource->Sync(GL_ELEMENT_ARRAY_BUFFER, c.startIndex * c.indexSize,
                                    (c.startIndex + n) * c.indexSize);
                DrawElementsFrom(mode, n, c.indexSize, c.startIndex, c.baseVertex);
            } else {
                glDrawArrays(mode, GLint(c.first), GLsizei(n));
            }
            return;
        }
        glBindBuffer(GL_ARRAY_BUFFER, upVbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(c.vertices.size()), c.vertices.data(), GL_STREAM_DRAW);
        SetAttribPointers(layout, c.stride, 0);
        if (!c.indices.empty()) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, upIbo_);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(c.indices.size() * sizeof(uint32_t)),
                         c.indices.data(), GL_STREAM_DRAW);
            DrawElementsFrom(mode, n, 4, 0, 0);
        } else {
            glDrawArrays(mode, 0, GLsizei(n));
        }
    };
    if (c.wholeTexels || c.type != kPtTriangleList ||
        !DrawBackdrop(layout, c.vertices.data(), c.stride, list, c.writesSource, issue))
        issue();
}

void GlDevice::IssueRecorded() {
    if (frame_.empty()) return;
    MakeCurrent();
    std::vector<Recorded> frame = std::move(frame_);
    frame_.clear();
    {
        const KeptState kept(*this);
        for (const Recorded& c : frame) Replay(c);
    }
    frameIssued_ = true;
    lastShown_ = false;
}

void GlDevice::FinishFrame() {
    damage_.clear();
    damageWhole_ = true;
    if (frameIssued_ || frame_.empty()) {
        // Drawn as it came, or nothing drawn: an empty frame leaves the back buffer as it was,
        // and is a repaint, which shows all of it again (the window may have been uncovered).
        if (frameIssued_) last_.clear();
        frameIssued_ = false;
        return;
    }
    // Everywhere outside the boxes of what differs, both frames drew the same things on the same
    // pixels, from a cover that repainted them: those pixels in the window are this frame's.
    bool whole = !lastShown_ || frame_.size() != last_.size() ||
                 std::none_of(frame_.begin(), frame_.end(), [](const Recorded& c) { return c.covers; });
    // Many boxes or most of the window: one pass over everything costs less.
    constexpr size_t kMaxBoxes = 16;
    std::vector<Rect> damage;
    if (!whole) {
        for (size_t i = 0; i < frame_.size(); ++i)
            if (!Same(frame_[i], last_[i]))
                for (const Rect& r : ChangedBoxes(frame_[i], last_[i])) damage.push_back(r);
        // Changes in very many places (a fade, say) are not sorted out: the frame goes whole.
        if (damage.size() > 8 * kMaxBoxes) {
            whole = true;
        } else {
            MergeClose(damage);
            if (damage.size() <= kMaxBoxes) damage = CutApart(damage);
        }
    }
    uint64_t area = 0;
    for (const Rect& d : damage) area += Area(d);
    const uint64_t full = uint64_t(params_.backBufferWidth) * params_.backBufferHeight;
    if (damage.size() > kMaxBoxes || area * 10 > full * 6) whole = true;

    const KeptState kept(*this);
    if (whole) {
        for (const Recorded& c : frame_) Replay(c);
    } else {
        for (const Rect& d : damage) {
            replayScissor_ = &d;
            for (const Recorded& c : frame_)
                if (c.box.left < d.right && d.left < c.box.right && c.box.top < d.bottom &&
                    d.top < c.box.bottom)
                    Replay(c);
        }
        replayScissor_ = nullptr;
        glDisable(GL_SCISSOR_TEST);
        ++(damage.empty() ? counters_.unchangedFrames : counters_.partialFrames);
        counters_.redrawnPixels += area;
        damage_ = std::move(damage);
        damageWhole_ = false;
    }
    last_ = std::move(frame_);
    frame_.clear();
    lastShown_ = true;
}

void GlDevice::DrawElementsFrom(GLenum mode, uint32_t count, uint32_t indexSize, uint32_t startIndex,
                                uint32_t baseVertex) {
    glDrawElementsBaseVertex(mode, GLsizei(count), indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(startIndex) * indexSize),
                             GLint(baseVertex));
}

void GlDevice::ApplyPipeline(const FvfLayout& layout, bool points, bool blendWritesSource, bool wholeTexels) {
    if (rs_[kRsZEnable] && depth_ && depth_->glName() != 0) ClearPendingDepth();
    BindTargetFramebuffer();
    const bool window = DrawingToWindow();
    const GLint vy =
        window ? GLint(params_.backBufferHeight) - GLint(viewport_.y + viewport_.height) : GLint(viewport_.y);
    glViewport(GLint(viewport_.x), vy, GLsizei(viewport_.width), GLsizei(viewport_.height));
    if (appliedOrientation_ != int32_t(window)) {
        // Screen-clockwise triangles (the renderer's front faces) stay clockwise in the window
        // but turn counter-clockwise in a target stored top row first; the top of a point sprite
        // is the window's upper side, or the lowest row of such a target.
        glFrontFace(window ? GL_CW : GL_CCW);
        glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, window ? GL_UPPER_LEFT : GL_LOWER_LEFT);
        appliedOrientation_ = int32_t(window);
    }
    if (layout.preTransformed)
        glDepthRange(0.0, 1.0);
    else
        glDepthRange(viewport_.minZ, viewport_.maxZ);

    if (rs_[kRsAlphaBlendEnable] && !blendWritesSource) {
        glEnable(GL_BLEND);
        uint32_t s = rs_[kRsSrcBlend], d = rs_[kRsDestBlend];
        if (s == kBlendBothSrcAlpha) {
            s = kBlendSrcAlpha;
            d = kBlendInvSrcAlpha;
        }
        if (s == kBlendBothInvSrcAlpha) {
            s = kBlendInvSrcAlpha;
            d = kBlendSrcAlpha;
        }
        glBlendFunc(BlendFactor(s), BlendFactor(d));  // one pair for colour and alpha
        glBlendEquation(BlendEquation(rs_[kRsBlendOp]));
    } else {
        glDisable(GL_BLEND);
    }
    const bool hasDepth = depth_ && depth_->glName() != 0;
    if (hasDepth && rs_[kRsZEnable]) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(rs_[kRsZFunc]));
        glDepthMask(rs_[kRsZWriteEnable] ? GL_TRUE : GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    const uint32_t cull = rs_[kRsCullMode];
    if (cull == kCullCw || cull == kCullCcw) {
        glEnable(GL_CULL_FACE);
        glCullFace(cull == kCullCcw ? GL_BACK : GL_FRONT);
    } else {
        glDisable(GL_CULL_FACE);
    }
    const uint32_t cw = rs_[kRsColorWriteEnable];
    glColorMask((cw & 1) != 0, (cw & 2) != 0, (cw & 4) != 0,
                (cw & 8) != 0 && !(window && WindowKeepsAlphaOne()));

    // Stage 0.
    GlTexture* tex = textures_[0];
    const auto& st = tss_[0];
    uint32_t colorOp = st[kTssColorOp], colorArg1 = st[kTssColorArg1], colorArg2 = st[kTssColorArg2];
    uint32_t alphaOp = st[kTssAlphaOp], alphaArg1 = st[kTssAlphaArg1], alphaArg2 = st[kTssAlphaArg2];
    if (!tex) {
        // A stage whose arguments take a missing texture passes the vertex colour.
        if (OpReadsTexture(colorOp, colorArg1, colorArg2)) {
            colorOp = kTopSelectArg1;
            colorArg1 = kTaDiffuse;
        }
        if (OpReadsTexture(alphaOp, alphaArg1, alphaArg2)) {
            alphaOp = kTopSelectArg1;
            alphaArg1 = kTaDiffuse;
        }
    }
    if (colorOp == kTopDisable) alphaOp = kTopDisable;
    const uint32_t alphaTest = rs_[kRsAlphaTestEnable] ? 1 : 0;
    const uint32_t pointSprite = points && rs_[kRsPointSpriteEnable] ? 1 : 0;
    // The alpha function matters only while the test is on: one program serves every other.
    const Program& program =
        ProgramFor(StageKey{{tex ? 1u : 0u, pointSprite, colorOp, colorArg1, colorArg2, alphaOp, alphaArg1,
                             alphaArg2, alphaTest, alphaTest ? rs_[kRsAlphaFunc] : 0u}});
    if (&program != current_) {
        glUseProgram(program.program);
        current_ = &program;
    }
    const Uniforms& u_ = program.u;
    glUniform1i(u_.colorOp, GLint(colorOp));
    glUniform1i(u_.colorArg1, GLint(colorArg1));
    glUniform1i(u_.colorArg2, GLint(colorArg2));
    glUniform1i(u_.alphaOp, GLint(alphaOp));
    glUniform1i(u_.alphaArg1, GLint(alphaArg1));
    glUniform1i(u_.alphaArg2, GLint(alphaArg2));
    glUniform1i(u_.hasTexture, tex ? 1 : 0);
    const uint32_t tf = rs_[kRsTextureFactor];
    glUniform4f(u_.tfactor, float((tf >> 16) & 0xFF) / 255.0f, float((tf >> 8) & 0xFF) / 255.0f,
                float(tf & 0xFF) / 255.0f, float(tf >> 24) / 255.0f);
    glUniform1i(u_.alphaTest, GLint(alphaTest));
    glUniform1i(u_.alphaFunc, GLint(rs_[kRsAlphaFunc]));
    glUniform1f(u_.alphaRef, float(rs_[kRsAlphaRef] & 0xFF));
    glUniform1i(u_.pointSprite, GLint(pointSprite));
    glUniform2f(u_.pointRange, std::max(FloatBits(rs_[kRsPointSizeMin]), 1.0f),
                std::max(FloatBits(rs_[kRsPointSizeMax]), 1.0f));
    glUniform1i(u_.preTransformed, layout.preTransformed ? 1 : 0);
    glUniform2f(u_.flipY, window ? -1.0f : 1.0f,
                window ? kWindowNudgePixels * 2.0f / float(viewport_.height) : 0.0f);
    glUniform4f(u_.viewport, float(viewport_.x), float(viewport_.y), float(viewport_.width),
                float(viewport_.height));
    if (!layout.preTransformed) {
        const Matrix wvp = Multiply(Multiply(world_, view_), proj_);
        // Row-vector matrices given column-major are the transposes GL's column vectors need.
        glUniformMatrix4fv(u_.wvp, 1, GL_FALSE, &wvp.m[0][0]);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex ? tex->glName() : 0);
    if (tex) {
        const uint32_t wu = st[kTssAddressU], wv = st[kTssAddressV];
        const uint32_t mag = wholeTexels ? kTexfPoint : st[kTssMagFilter];
        const uint32_t min = wholeTexels ? kTexfPoint : st[kTssMinFilter];
        if (tex->appliedWrapU != wu) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, AddressMode(wu));
            tex->appliedWrapU = wu;
        }
        if (tex->appliedWrapV != wv) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, AddressMode(wv));
            tex->appliedWrapV = wv;
        }
        // One level only: the mip filter has nothing to choose from.
        if (tex->appliedMag != mag) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag == kTexfPoint ? GL_NEAREST : GL_LINEAR);
            tex->appliedMag = mag;
        }
        if (tex->appliedMin != min) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min == kTexfPoint ? GL_NEAREST : GL_LINEAR);
            tex->appliedMin = min;
        }
    }
}

void GlDevice::SetAttribPointers(const FvfLayout& l, uint32_t stride, uintptr_t base) {
    auto at = [&](int32_t off) { return reinterpret_cast<const void*>(base + uintptr_t(off)); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, l.preTransformed ? 4 : 3, GL_FLOAT, GL_FALSE, GLsizei(stride), at(0));
    if (l.diffuse >= 0) {
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), at(l.diffuse));
    } else {
        glDisableVertexAttribArray(1);
        glVertexAttrib4f(1, 1, 1, 1, 1);  // no diffuse colour: white
    }
    if (l.texcoord >= 0) {
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, GLint(l.texcoordComponents), GL_FLOAT, GL_FALSE, GLsizei(stride),
                              at(l.texcoord));
    } else {
        glDisableVertexAttribArray(2);
        glVertexAttrib4f(2, 0, 0, 0, 1);
    }
    if (l.psize >= 0) {
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, GLsizei(stride), at(l.psize));
    } else {
        glDisableVertexAttribArray(3);
        glVertexAttrib1f(3, FloatBits(rs_[kRsPointSize]));
    }
}

Result GlDevice::DrawCommon(Call call, PrimitiveType type, uint32_t count, bool indexed, uint32_t startVertex,
                            uint32_t startIndex) {
    if (lost_) return Log(call, kErrDeviceLost, type, startVertex, startIndex, count);
    GLenum mode;
    uint32_t vertices;
    const FvfLayout layout = DecodeFvf(fvf_);
    const Stream& s0 = streams_[0];
    if (!PrimitiveMode(type, count, mode, vertices) || !layout.valid || !s0.buffer ||
        s0.stride < layout.size || (indexed && !indices_))
        return Log(call, kErrInvalidCall, type, startVertex, startIndex, count);
    if (count == 0) return Log(call, kOk, type, startVertex, startIndex, count);
    const uint64_t vbVertices = s0.buffer->GetSize() / s0.stride;
    uint32_t indexSize = 0;
    uint64_t firstVertex = startVertex, endVertex = uint64_t(startVertex) + vertices;
    if (indexed) {
        // Every index the draw reads, plus the base vertex, must name a vertex in the buffer.
        indexSize = indices_->GetFormat() == kFmtIndex32 ? 4 : 2;
        const uint64_t end = (uint64_t(startIndex) + vertices) * indexSize;
        if (end > indices_->GetSize()) return Log(call, kErrInvalidCall, type, 0, startIndex, count);
        const uint8_t* p = indices_->data().data() + size_t(startIndex) * indexSize;
        uint64_t minIndex = UINT32_MAX, maxIndex = 0;
        for (uint32_t i = 0; i < vertices; ++i) {
            const uint32_t v = ReadIndex(p, i, indexSize);
            minIndex = std::min<uint64_t>(minIndex, v);
            maxIndex = std::max<uint64_t>(maxIndex, v);
        }
        if (maxIndex + baseVertex_ >= vbVertices)
            return Log(call, kErrInvalidCall, type, 0, startIndex, count);
        firstVertex = minIndex + baseVertex_;
        endVertex = maxIndex + baseVertex_ + 1;
    } else if (uint64_t(startVertex) + vertices > vbVertices) {
        return Log(call, kErrInvalidCall, type, startVertex, 0, count);
    }
    MakeCurrent();
    glBindVertexArray(vao_);
    const bool sprites = type == kPtPointList && rs_[kRsPointSpriteEnable];
    const uint8_t* indexData = indexed ? indices_->data().data() + size_t(startIndex) * indexSize : nullptr;
    const TriangleList list{vertices, [&](uint32_t k) {
                                return indexData ? uint64_t(ReadIndex(indexData, k, indexSize)) + baseVertex_
                                                 : uint64_t(startVertex) + k;
                            }};
    const uint8_t* const data = s0.buffer->data().data();
    const TriangleList* const triangles = type == kPtTriangleList ? &list : nullptr;
    const bool writesSource = BlendWritesSource(
        layout, data, s0.stride, firstVertex, std::min<uint64_t>(endVertex, vbVertices), sprites, triangles);
    const bool wholeTexels = SamplesWholeTexels(layout, data, s0.stride, triangles);
    if (rs_[kRsAlphaBlendEnable] && writesSource) ++counters_.unblendedDraws;
    if (Recording()) {
        // The GL buffer is brought up to date as the draw would have, for the upload count.
        s0.buffer->Sync(GL_ARRAY_BUFFER, uint32_t(firstVertex * s0.stride),
                        uint32_t(std::min<uint64_t>(endVertex * s0.stride, s0.buffer->GetSize())));
        if (indexed)
            indices_->Sync(GL_ELEMENT_ARRAY_BUFFER, startIndex * indexSize,
                           uint32_t((uint64_t(startIndex) + vertices) * indexSize));
        RecordDraw(type, count, layout, data, s0.stride, firstVertex,
                   std::min<uint64_t>(endVertex, vbVertices), indexed, list, writesSource, wholeTexels);
        Recorded& c = frame_.back();
        c.source = s0.buffer;
        c.sourceGeneration = s0.buffer->generation();
        c.first = uint32_t(firstVertex);
        if (indexed) {
            c.indexSource = indices_;
            c.indexGeneration = indices_->generation();
            c.startIndex = startIndex, c.indexSize = indexSize, c.baseVertex = baseVertex_;
        }
        ++counters_.drawCalls;
        counters_.primitives += count;
        return Log(call, kOk, type, startVertex, startIndex, count);
    }
    const auto issue = [&] {
        ApplyPipeline(layout, type == kPtPointList, writesSource, wholeTexels);
        s0.buffer->Sync(GL_ARRAY_BUFFER, uint32_t(firstVertex * s0.stride),
                        uint32_t(std::min<uint64_t>(endVertex * s0.stride, s0.buffer->GetSize())));
        SetAttribPointers(layout, s0.stride, 0);
        if (indexed) {
            indices_->Sync(GL_ELEMENT_ARRAY_BUFFER, startIndex * indexSize,
                           uint32_t((uint64_t(startIndex) + vertices) * indexSize));
            DrawElementsFrom(mode, vertices, indexSize, startIndex, baseVertex_);
        } else {
            glDrawArrays(mode, GLint(startVertex), GLsizei(vertices));
        }
    };
    if (wholeTexels || !triangles || !DrawBackdrop(layout, data, s0.stride, list, writesSource, issue))
        issue();
    ++counters_.drawCalls;
    counters_.primitives += count;
    return Log(call, kOk, type, startVertex, startIndex, count);
}

Result GlDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t count) {
    return DrawCommon(Call::DrawPrimitive, type, count, false, startVertex, 0);
}

Result GlDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t, uint32_t, uint32_t startIndex,
                                      uint32_t count) {
    return DrawCommon(Call::DrawIndexedPrimitive, type, count, true, 0, startIndex);
}

Result GlDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride) {
    return DrawIndexedPrimitiveUP(type, 0, 0, count, nullptr, kFmtUnknown, vertices, stride);
}

Result GlDevice::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                        uint32_t count, const void* indices, Format indexFormat,
                                        const void* vertices, uint32_t stride) {
    const bool indexed = indices != nullptr;
    const Call call = indexed ? Call::DrawIndexedPrimitiveUP : Call::DrawPrimitiveUP;
    if (lost_) return Log(call, kErrDeviceLost, type, count, stride);
    GLenum mode;
    uint32_t n;
    const FvfLayout layout = DecodeFvf(fvf_);
    if (!PrimitiveMode(type, count, mode, n) || !layout.valid || !vertices || stride < layout.size ||
        (indexed && indexFormat != kFmtIndex16 && indexFormat != kFmtIndex32))
        return Log(call, kErrInvalidCall, type, count, stride);
    // Caller memory replaces the stream and index bindings.
    streams_[0] = Stream{};
    if (indexed) {
        indices_ = nullptr;
        baseVertex_ = 0;
    }
    if (count == 0) return Log(call, kOk, type, count, stride);
    const uint32_t indexSize = indexFormat == kFmtIndex32 ? 4 : 2;
    uint64_t vertexCount = n;
    if (indexed) {
        // Only the vertices the indices name are read: size the upload by the largest index.
        uint64_t maxIndex = 0;
        const auto* p = static_cast<const uint8_t*>(indices);
        for (uint32_t i = 0; i < n; ++i) {
            maxIndex = std::max<uint64_t>(maxIndex, ReadIndex(p, i, indexSize));
        }
        vertexCount = std::max<uint64_t>(maxIndex + 1, uint64_t(minIndex) + numVertices);
    }
    MakeCurrent();
    glBindVertexArray(vao_);
    const bool sprites = type == kPtPointList && rs_[kRsPointSpriteEnable];
    const auto* indexData = static_cast<const uint8_t*>(indices);
    const TriangleList list{n, [&](uint32_t k) {
                                return indexData ? uint64_t(ReadIndex(indexData, k, indexSize)) : uint64_t(k);
                            }};
    const auto* const data = static_cast<const uint8_t*>(vertices);
    const TriangleList* const triangles = type == kPtTriangleList ? &list : nullptr;
    const bool writesSource = BlendWritesSource(layout, data, stride, 0, vertexCount, sprites, triangles);
    const bool wholeTexels = SamplesWholeTexels(layout, data, stride, triangles);
    if (rs_[kRsAlphaBlendEnable] && writesSource) ++counters_.unblendedDraws;
    if (Recording()) {
        CountUpload(vertexCount * stride);
        if (indexed) CountUpload(uint64_t(n) * indexSize);
        RecordDraw(type, count, layout, data, stride, 0, vertexCount, indexed, list, writesSource,
                   wholeTexels);
        ++counters_.drawCalls;
        counters_.primitives += count;
        return Log(call, kOk, type, count, stride);
    }
    const auto issue = [&] {
        ApplyPipeline(layout, type == kPtPointList, writesSource, wholeTexels);
        glBindBuffer(GL_ARRAY_BUFFER, upVbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount * stride), vertices, GL_STREAM_DRAW);
        CountUpload(vertexCount * stride);
        SetAttribPointers(layout, stride, 0);
        if (indexed) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, upIbo_);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(n) * indexSize, indices, GL_STREAM_DRAW);
            CountUpload(uint64_t(n) * indexSize);
            DrawElementsFrom(mode, n, indexSize, 0, 0);
        } else {
            glDrawArrays(mode, 0, GLsizei(n));
        }
    };
    if (wholeTexels || !triangles || !DrawBackdrop(layout, data, stride, list, writesSource, issue)) issue();
    ++counters_.drawCalls;
    counters_.primitives += count;
    return Log(call, kOk, type, count, stride);
}

// ---- Call log ------------------------------------------------------------------------------

const char* CallName(Call call) {
    switch (call) {
    case Call::BeginScene: return "BeginScene";
    case Call::EndScene: return "EndScene";
    case Call::Clear: return "Clear";
    case Call::Present: return "Present";
    case Call::Reset: return "Reset";
    case Call::TestCooperativeLevel: return "TestCooperativeLevel";
    case Call::SetRenderState: return "SetRenderState";
    case Call::SetTextureStageState: return "SetTextureStageState";
    case Call::SetTexture: return "SetTexture";
    case Call::SetVertexShader: return "SetVertexShader";
    case Call::SetStreamSource: return "SetStreamSource";
    case Call::SetIndices: return "SetIndices";
    case Call::SetTransform: return "SetTransform";
    case Call::SetViewport: return "SetViewport";
    case Call::SetRenderTarget: return "SetRenderTarget";
    case Call::DrawPrimitive: return "DrawPrimitive";
    case Call::DrawIndexedPrimitive: return "DrawIndexedPrimitive";
    case Call::DrawPrimitiveUP: return "DrawPrimitiveUP";
    case Call::DrawIndexedPrimitiveUP: return "DrawIndexedPrimitiveUP";
    case Call::CopyRects: return "CopyRects";
    case Call::CreateTexture: return "CreateTexture";
    case Call::CreateDepthStencilSurface: return "CreateDepthStencilSurface";
    case Call::CreateVertexBuffer: return "CreateVertexBuffer";
    case Call::CreateIndexBuffer: return "CreateIndexBuffer";
    }
    return "?";
}

std::string Describe(const CallRecord& r) {
    int n = 0;  // how many numeric arguments the call carries
    // clang-format off
    switch (r.call) {
    case Call::SetRenderState: case Call::SetIndices: n = 2; break;
    case Call::SetTextureStageState: case Call::Clear: n = 3; break;
    case Call::SetTexture: case Call::SetVertexShader: case Call::SetTransform:
    case Call::CopyRects: n = 1; break;
    case Call::SetStreamSource: n = 2; break;
    default: n = (r.call == Call::BeginScene || r.call == Call::EndScene ||
                  r.call == Call::Present || r.call == Call::TestCooperativeLevel) ? 0 : 4;
        // clang-format on
    }
    if (r.call == Call::SetIndices) n = 1;
    std::string s = CallName(r.call);
    s += '(';
    const uint32_t args[4] = {r.a, r.b, r.c, r.d};
    for (int i = 0; i < n; ++i) {
        if (i) s += ", ";
        s += std::to_string(args[i]);
    }
    s += ')';
    if (Failed(r.result)) {
        char buf[24];
        std::snprintf(buf, sizeof buf, " -> 0x%08X", uint32_t(r.result));
        s += buf;
    }
    return s;
}

}  // namespace platform::gpu
