#pragma once
// The device state cache and the device state block.
//
// CRenderManagerContext sits in front of the device: every setter remembers the last value it
// sent and drops a call whose values have not changed (returning kOk without a device call).
// In force mode every call reaches the device; the renderer forces after device creation and
// resets, when the device's real state is unknown. The cache holds one reference on every
// texture, vertex buffer and index buffer it remembers, so that a remembered pointer can never
// be reused by a new object at the same address and its setting dropped by mistake. ForgetBindings gives those references back (before a device reset).
//
// DeviceStateBlock saves a chosen part of the device's state and writes it back later, straight
// to the device; it tells the cache what it wrote, so the cache never believes in a value the
// device no longer has.

#include "engine/core/Math.h"
#include "platform/gpu/Device.h"

#include <bitset>
#include <cstdint>

namespace ZelvEngine {

namespace gpu = platform::gpu;

class IRenderManagerContext {
public:
    virtual ~IRenderManagerContext() = default;
    // Switching force on also forgets the cached textures, so the next texture of every stage
    // is sent.
    virtual gpu::Result SetForceMode(bool force) = 0;
    virtual gpu::Result SetVertexShader(uint32_t handle) = 0;
    // Base vertex index 0 always.
    virtual gpu::Result SetIndices(gpu::IndexBuffer* indexBuffer) = 0;
    // Compares buffer, offset and stride; the device receives stream, buffer and stride.
    virtual gpu::Result SetStreamSource(uint32_t stream, gpu::VertexBuffer* buffer, uint32_t offset,
                                        uint32_t stride) = 0;
    virtual gpu::Result SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual gpu::Result SetTexture(uint32_t stage, gpu::Texture* texture) = 0;
    virtual gpu::Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    // Three matrices kept for callers (slots 0-2), never sent to the device. Null stores the
    // identity. kErrInvalidCall for another slot or a null out.
    virtual gpu::Result SetMatrix(uint32_t index, const Matrix3* matrix) = 0;
    virtual gpu::Result GetMatrix(uint32_t index, Matrix3* out) = 0;
    virtual gpu::Result DrawPrimitive(gpu::PrimitiveType type, uint32_t startVertex,
                                      uint32_t primitiveCount) = 0;
    // baseVertex is not sent: the base of the last SetIndices applies (0 through this cache).
    virtual gpu::Result DrawIndexedPrimitive(gpu::PrimitiveType type, uint32_t baseVertex, uint32_t minIndex,
                                             uint32_t vertexCount, uint32_t startIndex,
                                             uint32_t primitiveCount) = 0;
    virtual gpu::Result Clear(uint32_t rectCount, const gpu::Rect* rects, uint32_t flags, uint32_t color,
                              float z, uint32_t stencil) = 0;
};

class CRenderManagerContext final : public IRenderManagerContext {
public:
    static constexpr uint32_t kStreamCount = 400;
    static constexpr uint32_t kRenderStateCount = 768;
    static constexpr uint32_t kTextureCount = 16;
    static constexpr uint32_t kStageCount = 8;
    static constexpr uint32_t kStageStateCount = 64;

    // device: not owned; it outlives the context. Starts in force mode with nothing known.
    explicit CRenderManagerContext(gpu::Device* device);
    ~CRenderManagerContext() override;
    CRenderManagerContext(const CRenderManagerContext&) = delete;
    CRenderManagerContext& operator=(const CRenderManagerContext&) = delete;

    gpu::Result SetForceMode(bool force) override;
    gpu::Result SetVertexShader(uint32_t handle) override;
    gpu::Result SetIndices(gpu::IndexBuffer* indexBuffer) override;
    gpu::Result SetStreamSource(uint32_t stream, gpu::VertexBuffer* buffer, uint32_t offset,
                                uint32_t stride) override;
    gpu::Result SetRenderState(uint32_t state, uint32_t value) override;
    gpu::Result SetTexture(uint32_t stage, gpu::Texture* texture) override;
    gpu::Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    gpu::Result SetMatrix(uint32_t index, const Matrix3* matrix) override;
    gpu::Result GetMatrix(uint32_t index, Matrix3* out) override;
    gpu::Result DrawPrimitive(gpu::PrimitiveType type, uint32_t startVertex,
                              uint32_t primitiveCount) override;
    gpu::Result DrawIndexedPrimitive(gpu::PrimitiveType type, uint32_t baseVertex, uint32_t minIndex,
                                     uint32_t vertexCount, uint32_t startIndex,
                                     uint32_t primitiveCount) override;
    gpu::Result Clear(uint32_t rectCount, const gpu::Rect* rects, uint32_t flags, uint32_t color, float z,
                      uint32_t stencil) override;

    bool IsForced() const { return m_force; }
    gpu::Device* GetDevice() const { return m_device; }

    // Drops the references on remembered textures and buffers and forgets those slots, so that
    // default-pool objects can die before a device reset.
    void ForgetBindings();
    // What a direct device write changed: the slot is unknown until the next set.
    void ForgetVertexShader() { m_vertexShaderKnown = false; }
    void ForgetIndices();
    void ForgetStream(uint32_t stream);
    void ForgetTexture(uint32_t stage);
    void ForgetRenderState(uint32_t state);
    void ForgetStageState(uint32_t stage, uint32_t type);

private:
    struct Stream {
        gpu::VertexBuffer* buffer = nullptr;  // one reference held while known and non-null
        uint32_t offset = 0;
        uint32_t stride = 0;
        bool known = false;
    };
    static void Hold(gpu::Unknown* object);
    static void Drop(gpu::Unknown* object);

    gpu::Device* m_device;  // not owned
    bool m_force = true;
    uint32_t m_vertexShader = 0;
    bool m_vertexShaderKnown = false;
    gpu::IndexBuffer* m_indices = nullptr;  // one reference held
    bool m_indicesKnown = false;
    Stream m_streams[kStreamCount];
    uint32_t m_renderStates[kRenderStateCount] = {};
    std::bitset<kRenderStateCount> m_renderStateKnown;
    gpu::Texture* m_textures[kTextureCount] = {};  // one reference held on each
    std::bitset<kTextureCount> m_textureKnown;
    uint32_t m_stageStates[kStageCount][kStageStateCount] = {};
    std::bitset<kStageCount * kStageStateCount> m_stageStateKnown;
    Matrix3 m_matrices[3];
};

// Mask bits of DeviceStateBlock.
enum DeviceStateMask : uint32_t {
    kStateStream0 = 0x2,  // stream 0: vertex buffer and stride
    kStateRenderTarget = 0x4,
    kStateDepthSurface = 0x8,
    kStateVertexShader = 0x10,
    kStateFilters = 0x20,      // stage-0 magnification, minification and mip filters
    kStateDepthStates = 0x40,  // z enable, z write enable, z function
    kStateIndices = 0x80,      // index buffer and base vertex index
    kStateTexture0 = 0x100,
};

// A saved part of the device state. Holds one reference on every object it stores; owned by the
// caller, usually on its stack.
struct DeviceStateBlock {
    DeviceStateBlock() = default;
    ~DeviceStateBlock() { Release(); }
    DeviceStateBlock(const DeviceStateBlock&) = delete;
    DeviceStateBlock& operator=(const DeviceStateBlock&) = delete;

    // Flushes the sprite batch, drops what the record held and reads the selected parts from the
    // render manager's device. Nothing is read without a device.
    void Save(uint32_t saveMask);
    // Flushes the sprite batch and writes the selected parts straight to the device, in this
    // order: stream 0, render target (with the depth surface when 0x8 is given too, else the
    // current one), vertex shader, filters, indices, depth states, texture 0. The mask may
    // differ from the saved one (a record can be filled by hand).
    void Restore(uint32_t restoreMask);
    // Drops the references held.
    void Release();

    uint32_t mask = 0;
    uint32_t stride0 = 0;
    uint32_t vertexShader = 0;
    uint32_t baseVertexIndex = 0;
    gpu::VertexBuffer* stream0 = nullptr;
    gpu::Surface* renderTarget = nullptr;
    gpu::Surface* depthSurface = nullptr;
    gpu::IndexBuffer* indices = nullptr;
    gpu::Texture* texture0 = nullptr;
    uint32_t zEnable = 0, zWriteEnable = 0, zFunc = 0;
    uint32_t magFilter = 0, minFilter = 0, mipFilter = 0;
};

}  // namespace ZelvEngine
