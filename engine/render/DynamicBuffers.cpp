#include "engine/render/DynamicBuffers.h"

#include "engine/core/Math.h"
#include "engine/render/RenderManagerContext.h"

#include <cmath>
#include <cstring>

namespace ZelvEngine {

void TListItem::InsertBefore(TListItem& position) {
    Unlink();
    m_next = &position;
    m_previous = position.m_previous;
    position.m_previous->m_next = this;
    position.m_previous = this;
}

void TListItem::Unlink() {
    m_previous->m_next = m_next;
    m_next->m_previous = m_previous;
    m_next = m_previous = this;
}

namespace {

// The identity as the appends see it: a 2 x 2 part within 0.001 of the unit matrix and no
// translation at all.
bool IsIdentity(const Matrix3& m) {
    return std::fabs(m.m[0][0] - 1.0f) <= 0.001f && std::fabs(m.m[0][1]) <= 0.001f &&
           std::fabs(m.m[1][0]) <= 0.001f && std::fabs(m.m[1][1] - 1.0f) <= 0.001f && m.m[2][0] == 0.0f &&
           m.m[2][1] == 0.0f;
}

// A sentinel going away leaves its members alone in lists of their own.
void UnlinkAll(TListItem& sentinel) {
    while (sentinel.Next() != &sentinel) sentinel.Next()->Unlink();
}

}  // namespace

// ---- vertex buffers ----------------------------------------------------------------------

CDynamicVertexBuffer::~CDynamicVertexBuffer() {
    ReleaseDeviceBuffer();
    if (m_sentinel) UnlinkAll(*this);
}

bool CDynamicVertexBuffer::CreateDeviceBuffer(gpu::Device* device) {
    ReleaseDeviceBuffer();
    if (m_capacity == 0) return true;
    if (!device) return false;
    const uint64_t bytes = uint64_t(m_capacity) * m_stride;
    if (bytes == 0 || bytes > 0xFFFFFFFFull) return false;
    return !gpu::Failed(device->CreateVertexBuffer(uint32_t(bytes), gpu::kUsageDynamic | gpu::kUsageWriteOnly,
                                                   m_format, gpu::kPoolDefault, &m_buffer));
}

void CDynamicVertexBuffer::ReleaseDeviceBuffer() {
    if (m_buffer) m_buffer->Release();
    m_buffer = nullptr;
    m_cursor = 0;
}

uint32_t CDynamicVertexBuffer::Append(uint32_t count, const void* vertices, const Matrix3* matrix) {
    // More than the buffer holds would be copied past its end.
    if (!m_buffer || count > m_capacity || (count && !vertices)) return kAppendFailed;
    if (m_cursor + uint64_t(count) > m_capacity) m_cursor = 0;
    const uint32_t start = m_cursor;
    void* dst = nullptr;
    if (gpu::Failed(m_buffer->Lock(0, 0, &dst, 0)) || !dst) return kAppendFailed;
    if (count) std::memcpy(dst, vertices, size_t(count) * m_stride);
    if (matrix && !IsIdentity(*matrix) && m_stride >= 2 * sizeof(float)) {
        const uint8_t* src = static_cast<const uint8_t*>(vertices);
        uint8_t* out = static_cast<uint8_t*>(dst);
        for (uint32_t i = 0; i < count; ++i) {
            Vector2 p;
            std::memcpy(&p.x, src + size_t(i) * m_stride, sizeof(float));
            std::memcpy(&p.y, src + size_t(i) * m_stride + sizeof(float), sizeof(float));
            const Vector2 q = Matrix3::TransformPoint(*matrix, p);
            std::memcpy(out + size_t(i) * m_stride, &q.x, sizeof(float));
            std::memcpy(out + size_t(i) * m_stride + sizeof(float), &q.y, sizeof(float));
        }
    }
    m_buffer->Unlock();
    m_cursor += count;
    return start;
}

void CDynamicVertexBuffer::Bind(IRenderManagerContext& context, uint32_t stream) {
    context.SetVertexShader(m_format);
    context.SetStreamSource(stream, m_buffer, 0, m_stride);
}

bool CDynamicVertexBuffer::Lock(void** out, bool readOnly) {
    if (!m_buffer || !out) return false;
    return !gpu::Failed(m_buffer->Lock(0, 0, out, readOnly ? gpu::kLockReadOnly : 0));
}

void CDynamicVertexBuffer::Unlock() {
    if (m_buffer) m_buffer->Unlock();
}

// ---- index buffers -----------------------------------------------------------------------

CDynamicIndexBuffer::~CDynamicIndexBuffer() {
    ReleaseDeviceBuffer();
    if (m_sentinel) UnlinkAll(*this);
}

bool CDynamicIndexBuffer::CreateDeviceBuffer(gpu::Device* device) {
    ReleaseDeviceBuffer();
    if (m_capacity == 0) return true;
    if (!device || m_capacity > 0x7FFFFFFFu) return false;
    return !gpu::Failed(device->CreateIndexBuffer(m_capacity * 2, gpu::kUsageDynamic | gpu::kUsageWriteOnly,
                                                  gpu::kFmtIndex16, gpu::kPoolDefault, &m_buffer));
}

void CDynamicIndexBuffer::ReleaseDeviceBuffer() {
    if (m_buffer) m_buffer->Release();
    m_buffer = nullptr;
    m_cursor = 0;
}

uint32_t CDynamicIndexBuffer::Append(uint32_t count, const uint16_t* indices) {
    // A lock past the end would fail and leave the caller drawing stale indices.
    if (!m_buffer || count == 0 || count > m_capacity || !indices) return kAppendFailed;
    uint32_t flags = gpu::kLockNoOverwrite;
    if (m_cursor + uint64_t(count) > m_capacity) {
        m_cursor = 0;
        flags = gpu::kLockDiscard;
    }
    const uint32_t start = m_cursor;
    void* dst = nullptr;
    if (gpu::Failed(m_buffer->Lock(start * 2, count * 2, &dst, flags)) || !dst) return kAppendFailed;
    std::memcpy(dst, indices, size_t(count) * 2);
    m_buffer->Unlock();
    m_cursor += count;
    return start;
}

void CDynamicIndexBuffer::Bind(IRenderManagerContext& context) { context.SetIndices(m_buffer); }

bool CDynamicIndexBuffer::Lock(void** out, bool readOnly) {
    if (!m_buffer || !out) return false;
    return !gpu::Failed(m_buffer->Lock(0, 0, out, readOnly ? gpu::kLockReadOnly : 0));
}

void CDynamicIndexBuffer::Unlock() {
    if (m_buffer) m_buffer->Unlock();
}

}  // namespace ZelvEngine
