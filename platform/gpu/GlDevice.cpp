// The GL device's creation, reset and end, the programs that stand in for the fixed-function
// pipeline (and the copy program), the resources it makes, its test support and the call log.

#include "platform/gpu/GlDevice.h"

#include "platform/gpu/GlStates.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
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

// The software rasteriser bins each frame into blocks that it frees once the frame is drawn.
// Under glibc's sliding thresholds, whether the heap keeps that memory or gives it back at the
// end of every frame (to be faulted in again, page by page, in the next) depends on what the
// process happened to allocate and free before: a large scene drawn first left every later
// frame paying for it. Both thresholds are set once at the top of that sliding range, so the
// heap keeps what a frame frees whatever came first.
void KeepFreedMemoryInTheHeap() {
#ifdef __GLIBC__
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        return true;
    }();
    (void)kept;
#endif
}

// One program stands in for the fixed-function pipeline the renderer uses: pre-transformed or
// transformed positions, the vertex colour, one texture stage, the alpha test. Its vertex shader
// comes in four kinds. Only point lists write a point size, since a software rasteriser carries
// every output of the shader for every vertex, and lines and triangles read none of it; and
// pre-transformed positions have a shader of their own, since the rasteriser would run both
// sides of a branch on a uniform for every vertex.
const char* const kVertexHead = "#version 330 core\n";
const char* const kPointListDefine = "#define POINT_LIST\n";
const char* const kPreTransformedDefine = "#define PRE_TRANSFORMED\n";
const char* const kVertexShader = R"(
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTex;
layout(location = 3) in float aPointSize;
uniform mat4 uWvp;
uniform vec4 uViewport;    // x, y, width, height in pixels
uniform vec2 uPointRange;  // min, max point size
uniform vec2 uFlipY;       // y factor and nudge: (1, 0) top-row-first targets, (-1, n) the window
out vec4 vColor;
out vec2 vTex;
void main() {
#ifdef PRE_TRANSFORMED
    // Screen pixels with centres on whole coordinates; rhw gives perspective-correct
    // interpolation.
    float w = aPos.w > 0.0 ? 1.0 / aPos.w : 1.0;
    vec2 ndc = (aPos.xy + 0.5 - uViewport.xy) / uViewport.zw * 2.0 - 1.0;
    gl_Position = vec4(ndc, aPos.z * 2.0 - 1.0, 1.0) * w;
#else
    // Clip space with y up and depth 0..w; targets are stored top row first, so y flips,
    // and the half-pixel shift puts pixel centres on whole coordinates.
    vec4 c = uWvp * vec4(aPos.xyz, 1.0);
    gl_Position = vec4(c.x + c.w / uViewport.z, -c.y + c.w / uViewport.w, 2.0 * c.z - c.w, c.w);
#endif
    // In the window, rows run the other way, so a pixel centre exactly on an edge would fall to
    // the other side of it; the nudge (a fraction of a pixel up) keeps the top-left rule.
    gl_Position.y = gl_Position.y * uFlipY.x + uFlipY.y * gl_Position.w;
    vColor = aColor;
    vTex = aTex;
#ifdef POINT_LIST
    gl_PointSize = clamp(aPointSize, uPointRange.x, uPointRange.y);
#endif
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

}  // namespace

Result GlDevice::Create(SDL_Window* window, const PresentParameters& params, const Caps& caps,
                        GlDevice** out) {
    KeepFreedMemoryInTheHeap();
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

    for (uint32_t kind = 0; kind < kVertexKinds; ++kind) {
        const char* parts[4] = {kVertexHead, kind & kVertexPoints ? kPointListDefine : "",
                                kind & kVertexPreTransformed ? kPreTransformedDefine : "", kVertexShader};
        vertexShaders_[kind] = CompileShader(GL_VERTEX_SHADER, parts, 4);
        if (!vertexShaders_[kind] || !LinkProgram(kFragmentStageUniforms, kind, general_[kind])) return false;
    }
    current_ = &general_[0];
    glUseProgram(general_[0].program);

    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &upVbo_);
    glGenBuffers(1, &upIbo_);
    glGenFramebuffers(1, &drawFbo_);
    glGenFramebuffers(1, &readFbo_);
    glGenFramebuffers(1, &copyFbo_);
    glEnable(GL_PROGRAM_POINT_SIZE);

    // What the window's own framebuffer offers, for drawing the back buffer straight into it.
    presenter_.ReadWindowFormat(window_);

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
    presenter_.NewBackBuffer();
    SDL_GL_SetSwapInterval(params_.presentationInterval == kPresentIntervalImmediate ? 0 : 1);
    presenter_.QuerySwapBehaviour();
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

// A program of the vertex shader of `kind` and a fragment shader whose stage set-up is `stage`
// (uniform declarations or constants); false when it does not compile or link.
bool GlDevice::LinkProgram(const std::string& stage, uint32_t kind, Program& out) {
    const char* parts[3] = {kFragmentHead, stage.c_str(), kFragmentShader};
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, parts, 3);
    if (!fs) return false;
    const GLuint program = LinkShaders(vertexShaders_[kind], fs);
    glDeleteShader(fs);
    if (!program) return false;
    glUseProgram(program);
    auto loc = [&](const char* n) { return glGetUniformLocation(program, n); };
    out.program = program;
    Uniforms& u = out.u;
    // clang-format off
    u = Uniforms{loc("uWvp"), loc("uViewport"), loc("uPointRange"),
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
const GlDevice::Program& GlDevice::ProgramFor(const StageKey& key, uint32_t kind) {
    const Program& general = general_[kind];
    uint64_t packed = 0;
    for (uint32_t v : key.values) packed = packed << 6 | (v & 0x3F);
    packed |= uint64_t(kind) << 60;
    for (uint32_t v : key.values)
        if (v > 0x3F) return general;  // outside the packing: the general program handles it
    const auto it = specialized_.find(packed);
    if (it != specialized_.end()) return it->second.program ? it->second : general;
    if (specialized_.size() >= kMaxSpecializedPrograms) return general;
    static const char* const kNames[] = {"uHasTexture", "uPointSprite", "uColorOp",   "uColorArg1",
                                         "uColorArg2",  "uAlphaOp",     "uAlphaArg1", "uAlphaArg2",
                                         "uAlphaTest",  "uAlphaFunc"};
    static_assert(std::size(kNames) == std::tuple_size_v<decltype(key.values)>);
    std::string stage = "\n";
    for (size_t i = 0; i < key.values.size(); ++i)
        stage += "const int " + std::string(kNames[i]) + " = " + std::to_string(key.values[i]) + ";\n";
    Program& p = specialized_[packed];
    return LinkProgram(stage, kind, p) ? p : general;
}

bool GlDevice::BuildCopyProgram() {
    if (copyProgram_ || copyFailed_) return copyProgram_ != 0;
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
    return copyProgram_ != 0;
}

GlDevice::~GlDevice() {
    if (context_) {
        MakeCurrent();
        presenter_.Close();  // while the window's display lives
        backdrop_.Drop(*this);
        if (copyProgram_) glDeleteProgram(copyProgram_);
        if (copyVao_) glDeleteVertexArrays(1, &copyVao_);
        for (auto& [key, p] : specialized_)
            if (p.program) glDeleteProgram(p.program);
        for (const Program& p : general_)
            if (p.program) glDeleteProgram(p.program);
        for (const GLuint vs : vertexShaders_)
            if (vs) glDeleteShader(vs);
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

Result GlDevice::Log(Call call, Result result, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                     const void* object) {
    if (logEnabled_) log_.push_back(CallRecord{call, a, b, c, d, object, result});
    return result;
}

void GlDevice::InjectDeviceLost(uint32_t lostPolls) {
    kept_.DropFrame();  // a lost device draws nothing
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
    backdrop_.Drop(*this);
    kept_.Forget();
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
