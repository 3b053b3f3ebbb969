#pragma once
// Pooled dynamic vertex and index buffers: geometry that changes every frame, in default-pool
// device buffers that die with a lost device. The render manager keeps every one of them in a
// pool list (a circular list headed by a sentinel it owns) and releases and re-creates them all
// around a device reset. Owners create them through RenderManager::CreateVertexBuffer and
// CreateIndexBuffer and delete them themselves.
//
// Every append copies to the start of the vertex buffer: draw right after appending, from
// vertex 0, through the state cache's indexed draw (base vertex 0).

#include "platform/gpu/Device.h"

#include <cstdint>

namespace ZelvEngine {

namespace gpu = platform::gpu;
class IRenderManagerContext;
struct Matrix3;

// An intrusive circular list link; a lone item links to itself.
class TListItem {
public:
    TListItem() = default;
    ~TListItem() { Unlink(); }
    TListItem(const TListItem&) = delete;
    TListItem& operator=(const TListItem&) = delete;

    // Puts this item before `position` (at the end of the list when position is the sentinel).
    void InsertBefore(TListItem& position);
    void Unlink();
    TListItem* Next() const { return m_next; }
    bool IsLinked() const { return m_next != this; }

private:
    TListItem* m_next = this;
    TListItem* m_previous = this;
};

// Returned by the appends when nothing was written: the caller skips its draw.
constexpr uint32_t kAppendFailed = 0xFFFFFFFFu;

class IDynamicVertexBuffer {
public:
    virtual ~IDynamicVertexBuffer() = default;
    virtual uint32_t GetCursor() const = 0;
    virtual uint32_t GetCapacity() const = 0;
    virtual uint32_t GetStride() const = 0;
    virtual uint32_t GetFormat() const = 0;
    // Copies count vertices (stride bytes each) to the start of the buffer and returns the
    // cursor before the append (0 after a wrap). With a matrix that is not the identity, x and y
    // (the first two floats of each vertex) are replaced by the transformed position.
    // kAppendFailed, writing nothing, when count exceeds the capacity, there is no device
    // buffer or the lock fails.
    virtual uint32_t Append(uint32_t count, const void* vertices, const Matrix3* matrix) = 0;
    // Vertex shader = the format and stream `stream` = this buffer (offset 0), through the cache.
    virtual void Bind(IRenderManagerContext& context, uint32_t stream) = 0;
    virtual bool Lock(void** out, bool readOnly) = 0;
    virtual void Unlock() = 0;
};

class IDynamicIndexBuffer {
public:
    virtual ~IDynamicIndexBuffer() = default;
    virtual uint32_t GetCursor() const = 0;
    virtual uint32_t GetCapacity() const = 0;
    // Writes count 16-bit indices at the cursor, or at 0 with a discarding lock when they would
    // not fit behind it, and returns where they start. kAppendFailed as for vertices.
    virtual uint32_t Append(uint32_t count, const uint16_t* indices) = 0;
    virtual void Bind(IRenderManagerContext& context) = 0;
    virtual bool Lock(void** out, bool readOnly) = 0;
    virtual void Unlock() = 0;
};

class CDynamicVertexBuffer final : public IDynamicVertexBuffer, public TListItem {
public:
    // An unlinked buffer without a device buffer.
    CDynamicVertexBuffer(uint32_t capacity, uint32_t stride, uint32_t format)
        : m_capacity(capacity), m_stride(stride), m_format(format) {}
    // The head of a pool.
    struct Sentinel {};
    explicit CDynamicVertexBuffer(Sentinel) : m_capacity(0), m_stride(0), m_format(0), m_sentinel(true) {}
    // Releases the device buffer and leaves the pool. A sentinel leaves every member unlinked.
    ~CDynamicVertexBuffer() override;

    uint32_t GetCursor() const override { return m_cursor; }
    uint32_t GetCapacity() const override { return m_capacity; }
    uint32_t GetStride() const override { return m_stride; }
    uint32_t GetFormat() const override { return m_format; }
    uint32_t Append(uint32_t count, const void* vertices, const Matrix3* matrix) override;
    void Bind(IRenderManagerContext& context, uint32_t stream) override;
    bool Lock(void** out, bool readOnly) override;
    void Unlock() override;

    // Releases the old device buffer and makes a new one of the stored capacity (nothing for
    // capacity 0); cursor 0. False when the device refuses.
    bool CreateDeviceBuffer(gpu::Device* device);
    void ReleaseDeviceBuffer();
    gpu::VertexBuffer* GetDeviceBuffer() const { return m_buffer; }

private:
    gpu::VertexBuffer* m_buffer = nullptr;  // one reference
    uint32_t m_cursor = 0;
    uint32_t m_capacity;
    uint32_t m_stride;
    uint32_t m_format;
    bool m_sentinel = false;
};

class CDynamicIndexBuffer final : public IDynamicIndexBuffer, public TListItem {
public:
    explicit CDynamicIndexBuffer(uint32_t capacity) : m_capacity(capacity) {}
    struct Sentinel {};
    explicit CDynamicIndexBuffer(Sentinel) : m_capacity(0), m_sentinel(true) {}
    ~CDynamicIndexBuffer() override;

    uint32_t GetCursor() const override { return m_cursor; }
    uint32_t GetCapacity() const override { return m_capacity; }
    uint32_t Append(uint32_t count, const uint16_t* indices) override;
    void Bind(IRenderManagerContext& context) override;
    bool Lock(void** out, bool readOnly) override;
    void Unlock() override;

    bool CreateDeviceBuffer(gpu::Device* device);
    void ReleaseDeviceBuffer();
    gpu::IndexBuffer* GetDeviceBuffer() const { return m_buffer; }

private:
    gpu::IndexBuffer* m_buffer = nullptr;  // one reference
    uint32_t m_cursor = 0;
    uint32_t m_capacity;
    bool m_sentinel = false;
};

}  // namespace ZelvEngine
