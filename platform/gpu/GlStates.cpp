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

// An op reads the texture through one of the arguments it uses.
bool OpReadsTexture(uint32_t op, uint32_t arg1, uint32_t arg2) {
    if (op == kTopDisable) return false;
    const bool uses1 = op != kTopSelectArg2;
    const bool uses2 = op != kTopSelectArg1;
    return (uses1 && (arg1 & kTaSelectMask) == kTaTexture) || (uses2 && (arg2 & kTaSelectMask) == kTaTexture);
}

}  // namespace

GlDevice::PointSizes GlDevice::PointSizeRange(const std::array<uint32_t, kRenderStateCount>& rs) const {
    // The device's largest holds the states' range in: a point is never drawn past the reach
    // the kept frame gives it.
    const auto atLeastOne = [](float v) { return v >= 1.0f ? v : 1.0f; };  // and not NaN
    const float cap = atLeastOne(caps_.maxPointSize);
    const float least = std::min(atLeastOne(FloatBits(rs[kRsPointSizeMin])), cap);
    const float most = std::min(atLeastOne(FloatBits(rs[kRsPointSizeMax])), cap);
    return {least, std::max(least, most)};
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

void GlDevice::ApplyPipeline(const FvfLayout& layout, bool points, bool blendWritesSource, bool wholeTexels) {
    const bool testsDepth = rs_[kRsZEnable] && depth_ && depth_->glName() != 0;
    if (testsDepth) ClearPendingDepth();
    BindTargetFramebuffer(testsDepth);
    ApplyViewport(layout.preTransformed);
    ApplyOutputStates(blendWritesSource);
    ApplyStage(layout, points, rs_[kRsAlphaTestEnable] && !AlphaTestChangesNothing(blendWritesSource));
    GlTexture* tex = textures_[0];
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex ? tex->glName() : 0);
    if (tex) ApplySampler(tex, wholeTexels);
}

void GlDevice::ApplyViewport(bool preTransformed) {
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
    if (preTransformed)
        glDepthRange(0.0, 1.0);
    else
        glDepthRange(viewport_.minZ, viewport_.maxZ);
}

void GlDevice::ApplyOutputStates(bool blendWritesSource) {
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
                (cw & 8) != 0 && !(DrawingToWindow() && WindowKeepsAlphaOne()));
}

bool GlDevice::AlphaTestChangesNothing(bool blendWritesSource) const {
    const uint32_t func = rs_[kRsAlphaFunc], ref = rs_[kRsAlphaRef] & 0xFF;
    const bool dropsOnlyZero = (func == kCmpGreaterEqual && ref == 1) || (func == kCmpGreater && ref == 0);
    if (!dropsOnlyZero || blendWritesSource || !BlendsBySourceAlpha()) return false;
    if (rs_[kRsZEnable] && rs_[kRsZWriteEnable] && depth_ && depth_->glName() != 0) return false;
    const Format f = target_ ? target_->GetDesc().format : kFmtUnknown;
    return f == kFmtA8R8G8B8 || f == kFmtX8R8G8B8;
}

void GlDevice::ApplyStage(const FvfLayout& layout, bool points, bool alphaTestOn) {
    const GlTexture* tex = textures_[0];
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
    const uint32_t alphaTest = alphaTestOn ? 1 : 0;
    const uint32_t pointSprite = points && rs_[kRsPointSpriteEnable] ? 1 : 0;
    // The alpha function matters only while the test is on: one program serves every other.
    const Program& program =
        ProgramFor(StageKey{{tex ? 1u : 0u, pointSprite, colorOp, colorArg1, colorArg2, alphaOp, alphaArg1,
                             alphaArg2, alphaTest, alphaTest ? rs_[kRsAlphaFunc] : 0u}},
                   (points ? kVertexPoints : 0) | (layout.preTransformed ? kVertexPreTransformed : 0));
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
    const PointSizes sizes = PointSizeRange(rs_);
    glUniform2f(u_.pointRange, sizes.least, sizes.most);
    const bool window = DrawingToWindow();
    glUniform2f(u_.flipY, window ? -1.0f : 1.0f,
                window ? kWindowNudgePixels * 2.0f / float(viewport_.height) : 0.0f);
    glUniform4f(u_.viewport, float(viewport_.x), float(viewport_.y), float(viewport_.width),
                float(viewport_.height));
    if (!layout.preTransformed) {
        const Matrix wvp = Multiply(Multiply(world_, view_), proj_);
        // Row-vector matrices given column-major are the transposes GL's column vectors need.
        glUniformMatrix4fv(u_.wvp, 1, GL_FALSE, &wvp.m[0][0]);
    }
}

void GlDevice::ApplySampler(GlTexture* tex, bool wholeTexels) {
    const auto& st = tss_[0];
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

}  // namespace platform::gpu
