// The device's states: what the renderer sets and reads back, their defaults, and how a draw
// applies them to GL.

#include "platform/gpu/GlStates.h"

#include "platform/gpu/GlDevice.h"

#include <algorithm>

namespace platform::gpu {
namespace {

// One step of the finest sub-pixel grid of common rasterisers: enough to move an edge
// off a pixel centre, far too little to move texture samples visibly.
constexpr float kWindowNudgePixels = 1.0f / 256.0f;

// With row vectors, Multiply(a, b) transforms by a first and then by b. The product is built in
// its own matrix, so either argument may also be the variable that receives the result.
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

// SetRenderState stores values unchecked, so this must return a valid GL factor for every input;
// unlisted ones become GL_ONE. The two "both" modes have no case here: ApplyOutputStates splits a
// source state holding one into a real pair first.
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

// Plain addition and every unlisted value share the default.
GLenum BlendEquation(uint32_t op) {
    switch (op) {
    case kBlendOpSubtract: return GL_FUNC_SUBTRACT;
    case kBlendOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case kBlendOpMin: return GL_MIN;
    case kBlendOpMax: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// Unlisted values compare as GL_ALWAYS, so an unknown function lets everything pass instead of
// raising a GL error.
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

// An op reads the texture through one of the arguments it uses.
bool OpReadsTexture(uint32_t op, uint32_t arg1, uint32_t arg2) {
    if (op == kTopDisable) return false;
    // Only the two select ops ignore an argument; every other op is taken to use both. The mask
    // drops the extra bits of an argument, so a texture argument with such bits set still counts
    // as a read.
    const bool uses1 = op != kTopSelectArg2;
    const bool uses2 = op != kTopSelectArg1;
    return (uses1 && (arg1 & kTaSelectMask) == kTaTexture) || (uses2 && (arg2 & kTaSelectMask) == kTaTexture);
}

}  // namespace

// Sizes are stored as the bit patterns of floats. Each limit is first raised to at least 1 and
// then held to the device's largest, which keeps 1 <= least <= most.
PointSizes PointSizeRange(const std::array<uint32_t, kRenderStateCount>& rs, float deviceMost) {
    // The device's largest holds the states' range in: a point is never drawn past the reach
    // the kept frame gives it.
    const auto atLeastOne = [](float v) { return v >= 1.0f ? v : 1.0f; };  // and not NaN
    const float cap = atLeastOne(deviceMost);
    const float least = std::min(atLeastOne(FloatBits(rs[kRsPointSizeMin])), cap);
    const float most = std::min(atLeastOne(FloatBits(rs[kRsPointSizeMax])), cap);
    // Crossed limits resolve in favour of the minimum: a least of 8 and a most of 4 on a device
    // that reaches 64 give {8, 8}, never an inverted range for the shader to clamp with.
    return {least, std::max(least, most)};
}

// Values are written directly, so the setters' logging and change counts are not involved. The
// zero fill must come first: it turns off whatever is not named below, such as blending, the alpha
// test and point sprites.
void DeviceStates::SetDefaults(bool autoDepth, uint32_t width, uint32_t height) {
    rs.fill(0);
    rs[kRsZEnable] = autoDepth ? 1 : 0;
    rs[kRsFillMode] = 3;
    rs[kRsShadeMode] = 2;
    rs[kRsZWriteEnable] = 1;
    rs[kRsLastPixel] = 1;
    rs[kRsSrcBlend] = kBlendOne;
    rs[kRsDestBlend] = kBlendZero;
    rs[kRsCullMode] = kCullCcw;
    rs[kRsZFunc] = kCmpLessEqual;
    rs[kRsAlphaFunc] = kCmpAlways;
    rs[kRsTextureFactor] = 0xFFFFFFFFu;
    rs[kRsLighting] = 1;
    // Float states share the integer array, so they go in through BitsOf and must be read back
    // with FloatBits; a plain 1 here would be read as a tiny denormal.
    rs[kRsPointSize] = BitsOf(1.0f);
    rs[kRsPointSizeMin] = BitsOf(1.0f);
    rs[kRsPointSizeMax] = BitsOf(64.0f);
    rs[kRsColorWriteEnable] = 0xF;
    rs[kRsBlendOp] = kBlendOpAdd;
    for (uint32_t s = 0; s < kStageCount; ++s) {
        auto& t = tss[s];
        t.fill(0);
        // Stage 0 multiplies texture by current colour and takes its alpha from the texture alone;
        // later stages start disabled. ApplyStage and ApplySampler read stage 0 only, while the
        // others are kept for reading back.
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
    textures.fill(nullptr);
    streams.fill(Stream{});
    indices = nullptr;
    baseVertex = 0;
    fvf = 0;
    world = view = proj = Matrix::Identity();
    // The viewport covers the whole back buffer with the full depth range.
    viewport = Viewport{0, 0, width, height, 0.0f, 1.0f};
}

void GlDevice::SetDefaultStates() {
    states_.SetDefaults(params_.enableAutoDepthStencil, params_.backBufferWidth, params_.backBufferHeight);
    targets_.BindDefaults(params_.enableAutoDepthStencil);
    inScene_ = false;
}

// Only the index is checked. The value waits in states_ until ApplyPipeline hands it to GL, so
// setting a state between draws costs no GL call. A refused call is logged but neither stored nor
// counted.
Result GlDevice::SetRenderState(uint32_t state, uint32_t value) {
    if (state >= kRenderStateCount) return Log(Call::SetRenderState, kErrInvalidCall, state, value);
    states_.rs[state] = value;
    ++counters_.stateChanges;
    return Log(Call::SetRenderState, kOk, state, value);
}

Result GlDevice::GetRenderState(uint32_t state, uint32_t* value) {
    if (state >= kRenderStateCount || !value) return kErrInvalidCall;
    *value = states_.rs[state];
    return kOk;
}

// Both indices need checking, as they address a two-level array.
Result GlDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    if (stage >= kStageCount || type >= kStageStateCount)
        return Log(Call::SetTextureStageState, kErrInvalidCall, stage, type, value);
    states_.tss[stage][type] = value;
    ++counters_.stateChanges;
    return Log(Call::SetTextureStageState, kOk, stage, type, value);
}

Result GlDevice::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) {
    if (stage >= kStageCount || type >= kStageStateCount || !value) return kErrInvalidCall;
    *value = states_.tss[stage][type];
    return kOk;
}

// A null texture unbinds the stage. One created by another device is refused, because its GL name
// is bound directly at draw time. The cast relies on every Texture passed in being a GlTexture.
Result GlDevice::SetTexture(uint32_t stage, Texture* texture) {
    if (stage >= kStageCount) return Log(Call::SetTexture, kErrInvalidCall, stage);
    auto* t = static_cast<GlTexture*>(texture);
    if (t && t->GetDevice() != this) return Log(Call::SetTexture, kErrInvalidCall, stage, 0, 0, 0, t);
    states_.textures[stage] = t;
    ++counters_.textureBinds;
    return Log(Call::SetTexture, kOk, stage, 0, 0, 0, t);
}

Result GlDevice::GetTexture(uint32_t stage, Texture** out) {
    if (stage >= kStageCount || !out) return kErrInvalidCall;
    *out = states_.textures[stage];
    // The caller receives a reference of its own and must release it; an empty stage yields null
    // and success.
    if (*out) (*out)->AddRef();
    return kOk;
}

Result GlDevice::SetTransform(uint32_t type, const Matrix* matrix) {
    // Three matrix slots exist; any other type leaves the slot null and the call fails without
    // touching the states.
    Matrix* slot = type == kTsWorld        ? &states_.world
                   : type == kTsView       ? &states_.view
                   : type == kTsProjection ? &states_.proj
                                           : nullptr;
    if (!slot || !matrix) return Log(Call::SetTransform, kErrInvalidCall, type);
    *slot = *matrix;
    ++counters_.stateChanges;
    return Log(Call::SetTransform, kOk, type);
}

Result GlDevice::GetTransform(uint32_t type, Matrix* out) {
    const Matrix* slot = type == kTsWorld        ? &states_.world
                         : type == kTsView       ? &states_.view
                         : type == kTsProjection ? &states_.proj
                                                 : nullptr;
    if (!slot || !out) return kErrInvalidCall;
    *out = *slot;
    return kOk;
}

Result GlDevice::SetViewport(const Viewport& v) {
    const SurfaceDesc d = targets_.Target()->GetDesc();
    // The limits come from the target bound now, and edges may touch them: on a target 640 wide, x
    // 600 with width 40 passes and width 41 fails. Zero sizes are refused, which matters later
    // because ApplyStage divides by the height. Equal minZ and maxZ are allowed.
    if (v.width == 0 || v.height == 0 || v.x + v.width > d.width || v.y + v.height > d.height || v.minZ < 0 ||
        v.maxZ > 1 || v.minZ > v.maxZ)
        return Log(Call::SetViewport, kErrInvalidCall, v.x, v.y, v.width, v.height);
    states_.viewport = v;
    ++counters_.stateChanges;
    return Log(Call::SetViewport, kOk, v.x, v.y, v.width, v.height);
}

Result GlDevice::GetViewport(Viewport* out) {
    if (!out) return kErrInvalidCall;
    *out = states_.viewport;
    return kOk;
}

// The argument is stored as a vertex format code, with no check of its bits.
Result GlDevice::SetVertexShader(uint32_t fvf) {
    states_.fvf = fvf;
    ++counters_.stateChanges;
    return Log(Call::SetVertexShader, kOk, fvf);
}

Result GlDevice::GetVertexShader(uint32_t* out) {
    if (!out) return kErrInvalidCall;
    *out = states_.fvf;
    return kOk;
}

Result GlDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) {
    if (stream >= states_.streams.size()) return Log(Call::SetStreamSource, kErrInvalidCall, stream);
    auto* b = static_cast<GlVertexBuffer*>(buffer);
    // Unbinding a stream also zeroes its stride, so GetStreamSource then returns null and 0,
    // whatever stride was passed. The log still shows the passed one.
    states_.streams[stream] = DeviceStates::Stream{b, b ? stride : 0};
    ++counters_.stateChanges;
    return Log(Call::SetStreamSource, kOk, stream, stride, 0, 0, b);
}

Result GlDevice::GetStreamSource(uint32_t stream, VertexBuffer** out, uint32_t* stride) {
    if (stream >= states_.streams.size() || !out || !stride) return kErrInvalidCall;
    *out = states_.streams[stream].buffer;
    *stride = states_.streams[stream].stride;
    if (*out) (*out)->AddRef();
    return kOk;
}

// The base vertex is stored together with the buffer, even when the buffer is null, and both are
// replaced by the next call.
Result GlDevice::SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) {
    states_.indices = static_cast<GlIndexBuffer*>(buffer);
    states_.baseVertex = baseVertexIndex;
    ++counters_.stateChanges;
    return Log(Call::SetIndices, kOk, baseVertexIndex, 0, 0, 0, buffer);
}

Result GlDevice::GetIndices(IndexBuffer** out, uint32_t* baseVertexIndex) {
    if (!out || !baseVertexIndex) return kErrInvalidCall;
    *out = states_.indices;
    *baseVertexIndex = states_.baseVertex;
    if (*out) (*out)->AddRef();
    return kOk;
}

// Brings GL in line with the states for one draw. The framebuffer is chosen first, then the
// target's properties are gathered into Output, so GlStateCache can work without knowing the
// device or its targets.
void GlDevice::ApplyPipeline(const FvfLayout& layout, bool points, bool blendWritesSource, bool wholeTexels) {
    // Depth counts only if the state asks for it and a depth buffer is bound. Draws that do not
    // test depth skip ClearPendingDepth; those that do must run it before their framebuffer is
    // bound.
    const bool testsDepth = states_.rs[kRsZEnable] && targets_.HasDepth();
    if (testsDepth) targets_.ClearPendingDepth();
    targets_.BindFramebuffer(testsDepth);
    const GlSurface* target = targets_.Target();
    const GlStateCache::Output out{targets_.DrawingToWindow(),
                                   params_.backBufferHeight,
                                   targets_.HasDepth(),
                                   target ? target->GetDesc().format : kFmtUnknown,
                                   targets_.WindowKeepsAlphaOne(),
                                   caps_.maxPointSize};
    glState_.Apply(states_, out, layout, points, blendWritesSource, wholeTexels);
}

// ApplyStage puts the program in use and fills its uniforms; the texture and its sampler follow.
// The alpha test is left out of the program when AlphaTestChangesNothing shows that the blend
// already gives the same pixels.
void GlStateCache::Apply(const DeviceStates& states, const Output& out, const FvfLayout& layout, bool points,
                         bool blendWritesSource, bool wholeTexels) {
    ApplyViewport(states, out, layout.preTransformed);
    ApplyOutputStates(states, out, blendWritesSource);
    ApplyStage(states, out, layout, points,
               states.rs[kRsAlphaTestEnable] && !AlphaTestChangesNothing(states, out, blendWritesSource));
    GlTexture* tex = states.textures[0];
    // The unit must be selected before the bind, and the bind must precede ApplySampler, since
    // glTexParameteri changes the texture bound to the active unit. Name 0 leaves the unit empty.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex ? tex->glName() : 0);
    if (tex) ApplySampler(states, tex, wholeTexels);
}

void GlStateCache::ApplyViewport(const DeviceStates& states, const Output& out, bool preTransformed) {
    const bool window = out.window;
    // GL counts window rows from the bottom, the states from the top. With 480 rows, y 10 and
    // height 100, the GL origin is 480 - 110 = 370. Other targets store the top row first, so y
    // serves as it is.
    const GLint vy = window ? GLint(out.rows) - GLint(states.viewport.y + states.viewport.height)
                            : GLint(states.viewport.y);
    glViewport(GLint(states.viewport.x), vy, GLsizei(states.viewport.width), GLsizei(states.viewport.height));
    // Both settings depend only on the orientation, so they are sent again only when it changes.
    // Code that alters either one elsewhere must also reset appliedOrientation_, or the next draw
    // will trust a stale value.
    if (appliedOrientation_ != int32_t(window)) {
        // Screen-clockwise triangles (the renderer's front faces) stay clockwise in the window
        // but turn counter-clockwise in a target stored top row first; the top of a point sprite
        // is the window's upper side, or the lowest row of such a target.
        glFrontFace(window ? GL_CW : GL_CCW);
        glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, window ? GL_UPPER_LEFT : GL_LOWER_LEFT);
        appliedOrientation_ = int32_t(window);
    }
    // Pre-transformed vertices already carry their final depth. Applying the viewport's range
    // again would squeeze it: with a range of 0.5 to 1, a depth of 0.5 would land at 0.75.
    if (preTransformed)
        glDepthRange(0.0, 1.0);
    else
        glDepthRange(states.viewport.minZ, states.viewport.maxZ);
}

void GlStateCache::ApplyOutputStates(const DeviceStates& states, const Output& out, bool blendWritesSource) {
    // With blendWritesSource set, blending is turned off even if the state enables it, and the
    // draw's colour simply replaces the target's.
    if (states.rs[kRsAlphaBlendEnable] && !blendWritesSource) {
        glEnable(GL_BLEND);
        uint32_t s = states.rs[kRsSrcBlend], d = states.rs[kRsDestBlend];
        // These source modes set both factors, overriding whatever the destination state holds.
        // The second test cannot match after the first has rewritten s.
        if (s == kBlendBothSrcAlpha) {
            s = kBlendSrcAlpha;
            d = kBlendInvSrcAlpha;
        }
        if (s == kBlendBothInvSrcAlpha) {
            s = kBlendInvSrcAlpha;
            d = kBlendSrcAlpha;
        }
        glBlendFunc(BlendFactor(s), BlendFactor(d));  // one pair for colour and alpha
        // GL ignores the factors for min and max, so the pair set above has no effect with those
        // two.
        glBlendEquation(BlendEquation(states.rs[kRsBlendOp]));
    } else {
        glDisable(GL_BLEND);
    }
    if (out.hasDepth && states.rs[kRsZEnable]) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(states.rs[kRsZFunc]));
        glDepthMask(states.rs[kRsZWriteEnable] ? GL_TRUE : GL_FALSE);
    } else {
        // GL also stops writing depth while the test is disabled, so the depth mask can stay as
        // the last draw left it.
        glDisable(GL_DEPTH_TEST);
    }
    const uint32_t cull = states.rs[kRsCullMode];
    if (cull == kCullCw || cull == kCullCcw) {
        glEnable(GL_CULL_FACE);
        // ApplyViewport makes screen-clockwise triangles the front faces for both orientations, so
        // culling counter-clockwise ones always means GL_BACK here, with no regard to the target.
        glCullFace(cull == kCullCcw ? GL_BACK : GL_FRONT);
    } else {
        glDisable(GL_CULL_FACE);
    }
    // Bits 0 to 3 stand for red, green, blue and alpha: 0x7 writes colour and preserves alpha. A
    // window whose alpha must stay one has its alpha writes masked whatever bit 3 says.
    const uint32_t cw = states.rs[kRsColorWriteEnable];
    glColorMask((cw & 1) != 0, (cw & 2) != 0, (cw & 4) != 0,
                (cw & 8) != 0 && !(out.window && out.keepsAlphaOne));
}

// True when dropping pixels of zero alpha is the test's whole effect and the blend would leave the
// target unchanged there anyway: 0 * source + (1 - 0) * target = target. Any doubt returns false,
// which keeps the test.
bool GlStateCache::AlphaTestChangesNothing(const DeviceStates& states, const Output& out,
                                           bool blendWritesSource) {
    const uint32_t func = states.rs[kRsAlphaFunc], ref = states.rs[kRsAlphaRef] & 0xFF;
    // On whole alpha steps from 0 to 255, "at least 1" and "above 0" reject the same single value.
    // The reference is masked to 8 bits first, so 0x101 counts as 1.
    const bool dropsOnlyZero = (func == kCmpGreaterEqual && ref == 1) || (func == kCmpGreater && ref == 0);
    if (!dropsOnlyZero || blendWritesSource || !BlendsBySourceAlpha(states)) return false;
    // A pixel of zero alpha that passes would still write its depth and hide later draws behind
    // it, so the test has to stay when depth is written.
    if (states.rs[kRsZEnable] && states.rs[kRsZWriteEnable] && out.hasDepth) return false;
    return out.format == kFmtA8R8G8B8 || out.format == kFmtX8R8G8B8;
}

void GlStateCache::ApplyStage(const DeviceStates& states, const Output& out, const FvfLayout& layout,
                              bool points, bool alphaTestOn) {
    const GlTexture* tex = states.textures[0];
    const auto& st = states.tss[0];
    // These are working copies: the fallbacks below shape this draw only, and GetTextureStageState
    // still returns what was set.
    uint32_t colorOp = st[kTssColorOp], colorArg1 = st[kTssColorArg1], colorArg2 = st[kTssColorArg2];
    uint32_t alphaOp = st[kTssAlphaOp], alphaArg1 = st[kTssAlphaArg1], alphaArg2 = st[kTssAlphaArg2];
    if (!tex) {
        // A stage whose arguments take a missing texture passes the vertex colour.
        if (OpReadsTexture(colorOp, colorArg1, colorArg2)) {
            colorOp = kTopSelectArg1;
            colorArg1 = kTaDiffuse;
        }
        // Alpha is judged apart from colour, so one may fall back to the vertex colour while the
        // other keeps its own op.
        if (OpReadsTexture(alphaOp, alphaArg1, alphaArg2)) {
            alphaOp = kTopSelectArg1;
            alphaArg1 = kTaDiffuse;
        }
    }
    // A disabled colour op ends the stage, so its alpha op cannot run alone.
    if (colorOp == kTopDisable) alphaOp = kTopDisable;
    const uint32_t alphaTest = alphaTestOn ? 1 : 0;
    const uint32_t pointSprite = points && states.rs[kRsPointSpriteEnable] ? 1 : 0;
    // The alpha function matters only while the test is on: one program serves every other.
    const ShaderPrograms::Program& program = programs_.Use(
        ShaderPrograms::StageKey{{tex ? 1u : 0u, pointSprite, colorOp, colorArg1, colorArg2, alphaOp,
                                  alphaArg1, alphaArg2, alphaTest, alphaTest ? states.rs[kRsAlphaFunc] : 0u}},
        (points ? ShaderPrograms::kVertexPoints : 0) |
            (layout.preTransformed ? ShaderPrograms::kVertexPreTransformed : 0));
    // Use comes before the uniforms because glUniform calls write to the program in use. Values
    // belong to a program, so all are sent again in case this draw switched to another. GL
    // silently ignores location -1, which covers uniforms a program lacks.
    const ShaderPrograms::Uniforms& u_ = program.u;
    glUniform1i(u_.colorOp, GLint(colorOp));
    glUniform1i(u_.colorArg1, GLint(colorArg1));
    glUniform1i(u_.colorArg2, GLint(colorArg2));
    glUniform1i(u_.alphaOp, GLint(alphaOp));
    glUniform1i(u_.alphaArg1, GLint(alphaArg1));
    glUniform1i(u_.alphaArg2, GLint(alphaArg2));
    glUniform1i(u_.hasTexture, tex ? 1 : 0);
    // The factor is packed with alpha in the top byte, then red, green and blue: 0x80FF0000
    // becomes (1, 0, 0, 0.502).
    const uint32_t tf = states.rs[kRsTextureFactor];
    glUniform4f(u_.tfactor, float((tf >> 16) & 0xFF) / 255.0f, float((tf >> 8) & 0xFF) / 255.0f,
                float(tf & 0xFF) / 255.0f, float(tf >> 24) / 255.0f);
    glUniform1i(u_.alphaTest, GLint(alphaTest));
    glUniform1i(u_.alphaFunc, GLint(states.rs[kRsAlphaFunc]));
    // The reference stays on the 0 to 255 scale, unlike the factor above, so the shader must
    // compare alpha on that scale.
    glUniform1f(u_.alphaRef, float(states.rs[kRsAlphaRef] & 0xFF));
    glUniform1i(u_.pointSprite, GLint(pointSprite));
    const PointSizes sizes = PointSizeRange(states.rs, out.maxPointSize);
    glUniform2f(u_.pointRange, sizes.least, sizes.most);
    const bool window = out.window;
    // The first value carries the orientation's sign. The second is the nudge in clip units, where
    // the viewport's height spans 2: at 512 rows it is 2 / 512 / 256 = 1 / 65536. Only the window
    // gets it.
    glUniform2f(u_.flipY, window ? -1.0f : 1.0f,
                window ? kWindowNudgePixels * 2.0f / float(states.viewport.height) : 0.0f);
    glUniform4f(u_.viewport, float(states.viewport.x), float(states.viewport.y), float(states.viewport.width),
                float(states.viewport.height));
    // Pre-transformed vertices need no matrix, so the product is skipped. For the rest, world
    // applies first and projection last.
    if (!layout.preTransformed) {
        const Matrix wvp = Multiply(Multiply(states.world, states.view), states.proj);
        // Row-vector matrices given column-major are the transposes GL's column vectors need.
        glUniformMatrix4fv(u_.wvp, 1, GL_FALSE, &wvp.m[0][0]);
    }
}

// GL keeps these parameters in the texture object, so the last applied values live on the texture
// and stay right when it is bound again later. The texture must already be bound.
void GlStateCache::ApplySampler(const DeviceStates& states, GlTexture* tex, bool wholeTexels) {
    const auto& st = states.tss[0];
    const uint32_t wu = st[kTssAddressU], wv = st[kTssAddressV];
    // wholeTexels forces point sampling for this draw without touching the states. A later draw
    // without it finds the applied filter differing from the state and restores it.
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
        // Every filter other than point, kTexfNone included, samples linearly. The cache holds the
        // state's value, not GL's, so switching between two such filters merely repeats the same
        // GL call.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag == kTexfPoint ? GL_NEAREST : GL_LINEAR);
        tex->appliedMag = mag;
    }
    if (tex->appliedMin != min) {
        // The minifying filter must be one of GL's two without mipmaps: a mipmapped one would make
        // a texture with an incomplete chain of levels unusable for sampling.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min == kTexfPoint ? GL_NEAREST : GL_LINEAR);
        tex->appliedMin = min;
    }
}

}  // namespace platform::gpu
