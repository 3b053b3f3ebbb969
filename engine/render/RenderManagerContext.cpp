/*
 * Filters state changes on their way to the graphics device, and saves and writes back parts of
 * that state around temporary drawing. Each cached slot pairs a value with a known flag: a setter
 * compares first, records the new value, then forwards it, while draws and clears pass straight
 * through. The state block works around the cache, using the live render manager's device
 * directly. It flushes the sprite batch before reading or writing, and after writing a cached slot
 * it clears that slot's known flag, so the next set through the cache is sent even if its value
 * looks unchanged.
 */
#include "engine/render/RenderManagerContext.h"

#include "engine/render/RenderManager.h"
#include "engine/render/SpriteBatch.h"

namespace ZelvEngine {

// The matrices start as identity, so GetMatrix gives a usable result before any SetMatrix.
CRenderManagerContext::CRenderManagerContext(gpu::Device* device) : m_device(device) {
    for (Matrix3& m : m_matrices) m.SetIdentity();
}

CRenderManagerContext::~CRenderManagerContext() { ForgetBindings(); }

void CRenderManagerContext::Hold(gpu::Unknown* object) {
    if (object) object->AddRef();
}

void CRenderManagerContext::Drop(gpu::Unknown* object) {
    if (object) object->Release();
}

gpu::Result CRenderManagerContext::SetForceMode(bool force) {
    m_force = force;
    // Only textures are forgotten here, which also gives back their references. The other slots
    // keep their values, because the setters skip the comparison while force is on and record what
    // they send; comparison resumes against those records once force is off.
    if (force)
        for (uint32_t i = 0; i < kTextureCount; ++i) ForgetTexture(i);
    return gpu::kOk;
}

gpu::Result CRenderManagerContext::SetVertexShader(uint32_t handle) {
    // The known flag is needed because the stored handle starts at 0: without it, a first
    // SetVertexShader(0) outside force mode would look unchanged and be dropped.
    if (!m_force && m_vertexShaderKnown && m_vertexShader == handle) return gpu::kOk;
    m_vertexShader = handle;
    m_vertexShaderKnown = true;
    return m_device->SetVertexShader(handle);
}

gpu::Result CRenderManagerContext::SetIndices(gpu::IndexBuffer* indexBuffer) {
    if (!m_force && m_indicesKnown && m_indices == indexBuffer) return gpu::kOk;
    // The new buffer is held before the old one is dropped. In force mode both can be the same
    // object, and dropping first could release its last reference while it is still being set.
    Hold(indexBuffer);
    Drop(m_indices);
    m_indices = indexBuffer;
    m_indicesKnown = true;
    return m_device->SetIndices(indexBuffer, 0);
}

gpu::Result CRenderManagerContext::SetStreamSource(uint32_t stream, gpu::VertexBuffer* buffer,
                                                   uint32_t offset, uint32_t stride) {
    // Streams beyond the table go to the device uncached, with no reference taken.
    if (stream >= kStreamCount) return m_device->SetStreamSource(stream, buffer, stride);
    Stream& s = m_streams[stream];
    // The offset takes part in the comparison although the device never receives it, so a change
    // from offset 0 to 64 alone sends the same buffer and stride again.
    if (!m_force && s.known && s.buffer == buffer && s.offset == offset && s.stride == stride)
        return gpu::kOk;
    Hold(buffer);
    Drop(s.buffer);
    s.buffer = buffer;
    s.offset = offset;
    s.stride = stride;
    s.known = true;
    return m_device->SetStreamSource(stream, buffer, stride);
}

gpu::Result CRenderManagerContext::SetRenderState(uint32_t state, uint32_t value) {
    // The table covers states 0 to 767; state 768 and above is sent each time and never
    // remembered.
    if (state >= kRenderStateCount) return m_device->SetRenderState(state, value);
    if (!m_force && m_renderStateKnown[state] && m_renderStates[state] == value) return gpu::kOk;
    m_renderStates[state] = value;
    m_renderStateKnown[state] = true;
    return m_device->SetRenderState(state, value);
}

gpu::Result CRenderManagerContext::SetTexture(uint32_t stage, gpu::Texture* texture) {
    if (stage >= kTextureCount) return m_device->SetTexture(stage, texture);
    if (!m_force && m_textureKnown[stage] && m_textures[stage] == texture) return gpu::kOk;
    Hold(texture);
    Drop(m_textures[stage]);
    m_textures[stage] = texture;
    m_textureKnown[stage] = true;
    return m_device->SetTexture(stage, texture);
}

gpu::Result CRenderManagerContext::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    if (stage >= kStageCount || type >= kStageStateCount)
        return m_device->SetTextureStageState(stage, type, value);
    // The flags of all stages lie in one flat bitset, 64 per stage: stage 1, type 3 is bit 1 * 64
    // + 3 = 67. Checking both indices first keeps the bit below 512.
    const size_t bit = size_t(stage) * kStageStateCount + type;
    if (!m_force && m_stageStateKnown[bit] && m_stageStates[stage][type] == value) return gpu::kOk;
    m_stageStates[stage][type] = value;
    m_stageStateKnown[bit] = true;
    return m_device->SetTextureStageState(stage, type, value);
}

gpu::Result CRenderManagerContext::SetMatrix(uint32_t index, const Matrix3* matrix) {
    if (index >= 3) return gpu::kErrInvalidCall;
    m_matrices[index] = matrix ? *matrix : Matrix3::Identity();
    return gpu::kOk;
}

gpu::Result CRenderManagerContext::GetMatrix(uint32_t index, Matrix3* out) {
    if (!out || index >= 3) return gpu::kErrInvalidCall;
    *out = m_matrices[index];
    return gpu::kOk;
}

gpu::Result CRenderManagerContext::DrawPrimitive(gpu::PrimitiveType type, uint32_t startVertex,
                                                 uint32_t primitiveCount) {
    return m_device->DrawPrimitive(type, startVertex, primitiveCount);
}

gpu::Result CRenderManagerContext::DrawIndexedPrimitive(gpu::PrimitiveType type, uint32_t /*baseVertex*/,
                                                        uint32_t minIndex, uint32_t vertexCount,
                                                        uint32_t startIndex, uint32_t primitiveCount) {
    return m_device->DrawIndexedPrimitive(type, minIndex, vertexCount, startIndex, primitiveCount);
}

gpu::Result CRenderManagerContext::Clear(uint32_t rectCount, const gpu::Rect* rects, uint32_t flags,
                                         uint32_t color, float z, uint32_t stencil) {
    return m_device->Clear(rectCount, rects, flags, color, z, stencil);
}

// Only slots that hold object references are cleared. The vertex shader, render states and stage
// states stay known, so after a device reset force mode is what gets them sent again.
void CRenderManagerContext::ForgetBindings() {
    ForgetIndices();
    for (uint32_t i = 0; i < kStreamCount; ++i) ForgetStream(i);
    for (uint32_t i = 0; i < kTextureCount; ++i) ForgetTexture(i);
}

void CRenderManagerContext::ForgetIndices() {
    Drop(m_indices);
    m_indices = nullptr;
    // Clearing the flag as well as the pointer matters: a later SetIndices(nullptr) is then still
    // sent instead of matching the stored null.
    m_indicesKnown = false;
}

void CRenderManagerContext::ForgetStream(uint32_t stream) {
    if (stream >= kStreamCount) return;
    Drop(m_streams[stream].buffer);
    m_streams[stream] = Stream{};
}

void CRenderManagerContext::ForgetTexture(uint32_t stage) {
    if (stage >= kTextureCount) return;
    Drop(m_textures[stage]);
    m_textures[stage] = nullptr;
    m_textureKnown[stage] = false;
}

void CRenderManagerContext::ForgetRenderState(uint32_t state) {
    // The old value stays in the table, ignored until the next set overwrites it. States outside
    // the table were never cached, so there is nothing to forget.
    if (state < kRenderStateCount) m_renderStateKnown[state] = false;
}

void CRenderManagerContext::ForgetStageState(uint32_t stage, uint32_t type) {
    if (stage < kStageCount && type < kStageStateCount)
        m_stageStateKnown[size_t(stage) * kStageStateCount + type] = false;
}

// ---- DeviceStateBlock ------------------------------------------------------------------------

namespace {

// Sprites still queued must be drawn under the state they were queued for, before that state is
// changed. Does nothing without a renderer or a batch.
void FlushBatch() {
    RenderManager* rm = RenderManager::Instance();
    if (rm && rm->GetSpriteBatch()) rm->GetSpriteBatch()->Flush();
}

CRenderManagerContext* CurrentContext() {
    RenderManager* rm = RenderManager::Instance();
    return rm ? rm->GetContext() : nullptr;
}

}  // namespace

void DeviceStateBlock::Save(uint32_t saveMask) {
    FlushBatch();
    // The getters below overwrite the pointers, so references from an earlier Save have to be
    // given back first or they would leak.
    Release();
    mask = saveMask;
    gpu::Device* d = RenderManager::CurrentDevice();
    if (!d) return;
    if (saveMask & kStateStream0) d->GetStreamSource(0, &stream0, &stride0);
    if (saveMask & kStateRenderTarget) d->GetRenderTarget(&renderTarget);
    if (saveMask & kStateVertexShader) d->GetVertexShader(&vertexShader);
    if (saveMask & kStateFilters) {
        d->GetTextureStageState(0, gpu::kTssMagFilter, &magFilter);
        d->GetTextureStageState(0, gpu::kTssMinFilter, &minFilter);
        d->GetTextureStageState(0, gpu::kTssMipFilter, &mipFilter);
    }
    if (saveMask & kStateIndices) d->GetIndices(&indices, &baseVertexIndex);
    if (saveMask & kStateDepthSurface) {
        // A failed query is stored as null, and Restore then binds the target with no depth
        // surface.
        if (gpu::Failed(d->GetDepthStencilSurface(&depthSurface))) depthSurface = nullptr;
    }
    if (saveMask & kStateDepthStates) {
        d->GetRenderState(gpu::kRsZEnable, &zEnable);
        d->GetRenderState(gpu::kRsZWriteEnable, &zWriteEnable);
        d->GetRenderState(gpu::kRsZFunc, &zFunc);
    }
    if (saveMask & kStateTexture0) d->GetTexture(0, &texture0);
}

void DeviceStateBlock::Restore(uint32_t restoreMask) {
    FlushBatch();
    gpu::Device* d = RenderManager::CurrentDevice();
    if (!d) return;
    CRenderManagerContext* cache = CurrentContext();
    if (restoreMask & kStateStream0) {
        d->SetStreamSource(0, stream0, stride0);
        if (cache) cache->ForgetStream(0);
    }
    if (restoreMask & kStateRenderTarget) {
        if (restoreMask & kStateDepthSurface) {
            d->SetRenderTarget(renderTarget, depthSurface);
        } else {
            // The device takes target and depth surface in one call, so the current depth surface
            // is read and passed back to keep it bound. The Ref gives its reference back at the
            // end of the block.
            gpu::Ref<gpu::Surface> depth;
            if (gpu::Failed(d->GetDepthStencilSurface(depth.out()))) depth.reset();
            d->SetRenderTarget(renderTarget, depth.get());
        }
    }
    if (restoreMask & kStateVertexShader) {
        d->SetVertexShader(vertexShader);
        if (cache) cache->ForgetVertexShader();
    }
    if (restoreMask & kStateFilters) {
        d->SetTextureStageState(0, gpu::kTssMagFilter, magFilter);
        d->SetTextureStageState(0, gpu::kTssMinFilter, minFilter);
        d->SetTextureStageState(0, gpu::kTssMipFilter, mipFilter);
        if (cache) {
            cache->ForgetStageState(0, gpu::kTssMagFilter);
            cache->ForgetStageState(0, gpu::kTssMinFilter);
            cache->ForgetStageState(0, gpu::kTssMipFilter);
        }
    }
    if (restoreMask & kStateIndices) {
        d->SetIndices(indices, baseVertexIndex);
        // The base written here may not be 0, while the cache sends only 0. If the slot stayed
        // known, setting the same buffer again would be dropped and the restored base would go on
        // applying to later draws.
        if (cache) cache->ForgetIndices();
    }
    if (restoreMask & kStateDepthStates) {
        d->SetRenderState(gpu::kRsZEnable, zEnable);
        d->SetRenderState(gpu::kRsZWriteEnable, zWriteEnable);
        d->SetRenderState(gpu::kRsZFunc, zFunc);
        if (cache) {
            cache->ForgetRenderState(gpu::kRsZEnable);
            cache->ForgetRenderState(gpu::kRsZWriteEnable);
            cache->ForgetRenderState(gpu::kRsZFunc);
        }
    }
    if (restoreMask & kStateTexture0) {
        d->SetTexture(0, texture0);
        if (cache) cache->ForgetTexture(0);
    }
}

// Nulling each pointer makes repeated calls harmless, such as an explicit Release followed by the
// destructor. Restore does not call this, so one saved record can be written back more than once;
// the mask and plain values are left as they are.
void DeviceStateBlock::Release() {
    auto drop = [](auto*& p) {
        if (p) p->Release();
        p = nullptr;
    };
    drop(stream0);
    drop(renderTarget);
    drop(depthSurface);
    drop(indices);
    drop(texture0);
}

}  // namespace ZelvEngine
