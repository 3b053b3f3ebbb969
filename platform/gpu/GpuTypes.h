#pragma once
// Values and plain records of the GPU layer. The numbers are the ones the renderer and its content
// were written against (render-state and stage-state numbers, blend factors, vertex-format bits,
// formats, result codes), so that values stored in tables and passed through unchanged keep their
// meaning. The names are this layer's own.

#include <cstdint>
#include <string>

namespace platform::gpu {

// ---- Results ---------------------------------------------------------------------------------
using Result = int32_t;
constexpr Result kOk = 0;
constexpr Result kErrNotFound = static_cast<Result>(0x88760866u);
constexpr Result kErrDeviceLost = static_cast<Result>(0x88760868u);
constexpr Result kErrDeviceNotReset = static_cast<Result>(0x88760869u);
constexpr Result kErrNotAvailable = static_cast<Result>(0x8876086Au);
constexpr Result kErrInvalidCall = static_cast<Result>(0x8876086Cu);
constexpr Result kErrOutOfVideoMemory = static_cast<Result>(0x8876017Cu);
constexpr Result kErrDriverInternalError = static_cast<Result>(0x88760827u);
constexpr Result kErrOutOfMemory = static_cast<Result>(0x8007000Eu);
inline bool Failed(Result r) { return r < 0; }

constexpr uint32_t kSdkVersion = 220;  // the only version CreateSystem accepts

// ---- Device types, creation flags, caps bits -------------------------------------------------
constexpr uint32_t kDevTypeHal = 1;
constexpr uint32_t kDevTypeRef = 2;
constexpr uint32_t kDevTypeSw = 3;
constexpr uint32_t kCreateSoftwareVertexProcessing = 0x20;
constexpr uint32_t kCreateHardwareVertexProcessing = 0x40;
constexpr uint32_t kDevCapsHwTransformAndLight = 0x10000;
constexpr uint32_t kTexCapsPow2 = 0x2;
constexpr uint32_t kTexCapsSquareOnly = 0x20;
constexpr uint32_t kTexCapsNonPow2Conditional = 0x100;

// ---- Formats, pools, usages, lock flags --------------------------------------------------------
using Format = uint32_t;
constexpr Format kFmtUnknown = 0;
constexpr Format kFmtA8R8G8B8 = 21;  // bytes B, G, R, A in memory
constexpr Format kFmtX8R8G8B8 = 22;  // bytes B, G, R, unused
constexpr Format kFmtR5G6B5 = 23;
constexpr Format kFmtD16 = 80;
constexpr Format kFmtD24S8 = 75;
constexpr Format kFmtD24X8 = 77;
constexpr Format kFmtIndex16 = 101;
constexpr Format kFmtIndex32 = 102;

constexpr uint32_t kResourceTypeSurface = 1;
constexpr uint32_t kResourceTypeTexture = 3;

constexpr uint32_t kPoolDefault = 0;
constexpr uint32_t kPoolManaged = 1;
constexpr uint32_t kPoolSystemMem = 2;

constexpr uint32_t kUsageRenderTarget = 0x1;
constexpr uint32_t kUsageDepthStencil = 0x2;
constexpr uint32_t kUsageWriteOnly = 0x8;
constexpr uint32_t kUsageDynamic = 0x200;

constexpr uint32_t kLockReadOnly = 0x10;
constexpr uint32_t kLockNoOverwrite = 0x1000;
constexpr uint32_t kLockDiscard = 0x2000;

constexpr uint32_t kMultiSampleNone = 0;
constexpr uint32_t kSwapEffectDiscard = 1;
constexpr uint32_t kSwapEffectFlip = 2;
constexpr uint32_t kSwapEffectCopy = 3;
constexpr uint32_t kPresentIntervalDefault = 0;
constexpr uint32_t kPresentIntervalOne = 1;
constexpr uint32_t kPresentIntervalImmediate = 0x80000000u;

// ---- Vertex formats (bits of a flexible vertex format code) ----------------------------------
// Vertex layout in memory, in this order: position (3 floats, or 4 with RHW), normal (3 floats),
// point size (1 float), diffuse (32-bit ARGB), specular (32-bit ARGB), texture coordinate sets.
constexpr uint32_t kFvfPositionMask = 0x00E;
constexpr uint32_t kFvfXyz = 0x002;
constexpr uint32_t kFvfXyzRhw = 0x004;
constexpr uint32_t kFvfNormal = 0x010;
constexpr uint32_t kFvfPSize = 0x020;
constexpr uint32_t kFvfDiffuse = 0x040;
constexpr uint32_t kFvfSpecular = 0x080;
constexpr uint32_t kFvfTexCountMask = 0xF00;
constexpr uint32_t kFvfTexCountShift = 8;
constexpr uint32_t kFvfTex1 = 0x100;
constexpr uint32_t kFvfTex2 = 0x200;

// ---- Primitives, clears, transforms ------------------------------------------------------------
using PrimitiveType = uint32_t;
constexpr PrimitiveType kPtPointList = 1;
constexpr PrimitiveType kPtLineList = 2;
constexpr PrimitiveType kPtLineStrip = 3;
constexpr PrimitiveType kPtTriangleList = 4;
constexpr PrimitiveType kPtTriangleStrip = 5;
constexpr PrimitiveType kPtTriangleFan = 6;

constexpr uint32_t kClearTarget = 0x1;
constexpr uint32_t kClearZBuffer = 0x2;
constexpr uint32_t kClearStencil = 0x4;

constexpr uint32_t kTsView = 2;
constexpr uint32_t kTsProjection = 3;
constexpr uint32_t kTsWorld = 256;

// ---- Render states (number, then the values it takes) ------------------------------------------
constexpr uint32_t kRsZEnable = 7;  // 0 off, 1 on (default: on when the device has depth)
constexpr uint32_t kRsFillMode = 8;
constexpr uint32_t kRsShadeMode = 9;
constexpr uint32_t kRsZWriteEnable = 14;     // default 1
constexpr uint32_t kRsAlphaTestEnable = 15;  // default 0
constexpr uint32_t kRsLastPixel = 16;
constexpr uint32_t kRsSrcBlend = 19;   // default kBlendOne
constexpr uint32_t kRsDestBlend = 20;  // default kBlendZero
constexpr uint32_t kRsCullMode = 22;   // default kCullCcw
constexpr uint32_t kRsZFunc = 23;      // default kCmpLessEqual
constexpr uint32_t kRsAlphaRef = 24;   // 0-255, default 0
constexpr uint32_t kRsAlphaFunc = 25;  // default kCmpAlways
constexpr uint32_t kRsDitherEnable = 26;
constexpr uint32_t kRsAlphaBlendEnable = 27;  // default 0
constexpr uint32_t kRsFogEnable = 28;
constexpr uint32_t kRsSpecularEnable = 29;
constexpr uint32_t kRsTextureFactor = 60;  // ARGB, default 0xFFFFFFFF
constexpr uint32_t kRsLighting = 137;      // kept and read back; lighting is never computed
constexpr uint32_t kRsPointSize = 154;     // float bits, pixels, default 1.0
constexpr uint32_t kRsPointSizeMin = 155;
constexpr uint32_t kRsPointSpriteEnable = 156;  // 1: points get texture coordinates 0..1 across
constexpr uint32_t kRsPointScaleEnable = 157;   // kept; points are always sized in pixels
constexpr uint32_t kRsPointSizeMax = 166;
constexpr uint32_t kRsColorWriteEnable = 168;  // bits 1 red, 2 green, 4 blue, 8 alpha
constexpr uint32_t kRsBlendOp = 171;           // default kBlendOpAdd
constexpr uint32_t kRenderStateCount = 256;    // render-state numbers are below this

constexpr uint32_t kCullNone = 1;
constexpr uint32_t kCullCw = 2;   // removes triangles whose corners run clockwise on screen
constexpr uint32_t kCullCcw = 3;  // removes triangles whose corners run counter-clockwise

constexpr uint32_t kCmpNever = 1;
constexpr uint32_t kCmpLess = 2;
constexpr uint32_t kCmpEqual = 3;
constexpr uint32_t kCmpLessEqual = 4;
constexpr uint32_t kCmpGreater = 5;
constexpr uint32_t kCmpNotEqual = 6;
constexpr uint32_t kCmpGreaterEqual = 7;
constexpr uint32_t kCmpAlways = 8;

constexpr uint32_t kBlendZero = 1;
constexpr uint32_t kBlendOne = 2;
constexpr uint32_t kBlendSrcColor = 3;
constexpr uint32_t kBlendInvSrcColor = 4;
constexpr uint32_t kBlendSrcAlpha = 5;
constexpr uint32_t kBlendInvSrcAlpha = 6;
constexpr uint32_t kBlendDestAlpha = 7;
constexpr uint32_t kBlendInvDestAlpha = 8;
constexpr uint32_t kBlendDestColor = 9;
constexpr uint32_t kBlendInvDestColor = 10;
constexpr uint32_t kBlendSrcAlphaSat = 11;
constexpr uint32_t kBlendBothSrcAlpha = 12;     // source SRCALPHA, destination INVSRCALPHA
constexpr uint32_t kBlendBothInvSrcAlpha = 13;  // source INVSRCALPHA, destination SRCALPHA

constexpr uint32_t kBlendOpAdd = 1;
constexpr uint32_t kBlendOpSubtract = 2;
constexpr uint32_t kBlendOpRevSubtract = 3;
constexpr uint32_t kBlendOpMin = 4;
constexpr uint32_t kBlendOpMax = 5;

// ---- Texture-stage states ----------------------------------------------------------------------
// Only stage 0 takes part in drawing; the other stages keep their values for read-back.
constexpr uint32_t kStageCount = 8;
constexpr uint32_t kTssColorOp = 1;
constexpr uint32_t kTssColorArg1 = 2;
constexpr uint32_t kTssColorArg2 = 3;
constexpr uint32_t kTssAlphaOp = 4;
constexpr uint32_t kTssAlphaArg1 = 5;
constexpr uint32_t kTssAlphaArg2 = 6;
constexpr uint32_t kTssTexCoordIndex = 11;
constexpr uint32_t kTssAddressU = 13;
constexpr uint32_t kTssAddressV = 14;
constexpr uint32_t kTssBorderColor = 15;
constexpr uint32_t kTssMagFilter = 16;
constexpr uint32_t kTssMinFilter = 17;
constexpr uint32_t kTssMipFilter = 18;
constexpr uint32_t kTssAddressW = 25;
constexpr uint32_t kStageStateCount = 32;  // stage-state numbers are below this

constexpr uint32_t kTopDisable = 1;
constexpr uint32_t kTopSelectArg1 = 2;
constexpr uint32_t kTopSelectArg2 = 3;
constexpr uint32_t kTopModulate = 4;
constexpr uint32_t kTopModulate2x = 5;
constexpr uint32_t kTopModulate4x = 6;
constexpr uint32_t kTopAdd = 7;
constexpr uint32_t kTopAddSigned = 8;
constexpr uint32_t kTopSubtract = 10;

constexpr uint32_t kTaSelectMask = 0xF;
constexpr uint32_t kTaDiffuse = 0;
constexpr uint32_t kTaCurrent = 1;  // for stage 0 the same as diffuse
constexpr uint32_t kTaTexture = 2;
constexpr uint32_t kTaTFactor = 3;
constexpr uint32_t kTaComplement = 0x10;
constexpr uint32_t kTaAlphaReplicate = 0x20;

constexpr uint32_t kTexfNone = 0;
constexpr uint32_t kTexfPoint = 1;
constexpr uint32_t kTexfLinear = 2;

constexpr uint32_t kTaddressWrap = 1;
constexpr uint32_t kTaddressMirror = 2;
constexpr uint32_t kTaddressClamp = 3;  // clamp to the edge texel

// ---- Records ---------------------------------------------------------------------------------
// A 4 x 4 matrix in the renderer's layout: applied to row vectors (v' = v * M), translation in
// m[3][0..2]; world * view * projection is the order of a transformed vertex.
struct Matrix {
    float m[4][4];
    static Matrix Identity() {
        Matrix r{};
        r.m[0][0] = r.m[1][1] = r.m[2][2] = r.m[3][3] = 1.0f;
        return r;
    }
};

struct Rect {  // pixels, right and bottom exclusive
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct Point {
    int32_t x = 0, y = 0;
};

// Pixels of the current render target; minZ/maxZ are the depth range of transformed vertices.
struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

struct AdapterIdentifier {
    std::string driver;
    std::string description;
    uint32_t driverVersionHigh = 0, driverVersionLow = 0;
    uint32_t vendorId = 0, deviceId = 0, subSysId = 0, revision = 0;
    uint8_t deviceIdentifier[16] = {};  // a GUID, fixed per adapter
    uint32_t whqlLevel = 0;
    bool operator==(const AdapterIdentifier&) const = default;
};

struct Caps {
    uint32_t deviceType = kDevTypeHal;
    uint32_t adapterOrdinal = 0;
    uint32_t devCaps = 0;
    uint32_t textureCaps = 0;  // kTexCaps* bits; this layer reports none of the limits
    uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
    uint32_t maxPrimitiveCount = 0, maxVertexIndex = 0;
    uint32_t maxStreams = 1;
    uint32_t maxTextureBlendStages = 1, maxSimultaneousTextures = 1;
    float maxPointSize = 1.0f;
    bool operator==(const Caps&) const = default;
};

struct DisplayMode {
    uint32_t width = 0, height = 0, refreshRate = 0;
    Format format = kFmtX8R8G8B8;
};

struct PresentParameters {
    uint32_t backBufferWidth = 0, backBufferHeight = 0;  // 0: the window's drawable size
    Format backBufferFormat = kFmtX8R8G8B8;
    uint32_t backBufferCount = 1;
    uint32_t multiSampleType = kMultiSampleNone;
    uint32_t swapEffect = kSwapEffectFlip;
    void* deviceWindow = nullptr;  // an SDL_Window*; null: the window given at creation
    bool windowed = true;
    bool enableAutoDepthStencil = true;
    Format autoDepthStencilFormat = kFmtD16;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRate = 0;
    uint32_t presentationInterval = kPresentIntervalDefault;
};

struct LockedRect {
    int32_t pitch = 0;     // bytes from one row to the next
    void* bits = nullptr;  // first byte of the locked rectangle
};

struct SurfaceDesc {
    Format format = kFmtUnknown;
    uint32_t usage = 0, pool = kPoolDefault;
    uint32_t width = 0, height = 0;
};

// What reached the device since the last ResetCounters.
struct Counters {
    uint64_t drawCalls = 0;  // DrawPrimitive, DrawIndexedPrimitive, DrawPrimitiveUP that drew
    uint64_t primitives = 0;
    uint64_t stateChanges = 0;   // SetRenderState, SetTextureStageState, SetVertexShader,
                                 // SetStreamSource, SetIndices, SetTransform, SetViewport calls
    uint64_t textureBinds = 0;   // SetTexture calls
    uint64_t bytesUploaded = 0;  // texture and buffer bytes sent to the GPU
    uint64_t clears = 0;
    uint64_t presents = 0;  // successful presents
    uint64_t renderTargetChanges = 0;
    uint64_t frameCopies = 0;      // whole frames copied between the window and the off-screen
                                   // back buffer (a Present off-screen, a change of placement)
    uint64_t unblendedDraws = 0;   // draws asked to blend, drawn without: their source is opaque
    uint64_t unchangedFrames = 0;  // presents of a frame alike the last one: nothing drawn again
    uint64_t partialFrames = 0;    // presents of a frame drawn again only where it differs
    uint64_t redrawnPixels = 0;    // the area of the boxes those frames were drawn again in
    uint64_t backdropCopies = 0;   // of those frames, the ones whose backdrop went in by a copy
    uint64_t framesPut = 0;        // presents whose scaled frame was made on the CPU and put
                                   // into the window straight
};

}  // namespace platform::gpu
