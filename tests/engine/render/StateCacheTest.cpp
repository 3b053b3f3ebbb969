// The device state cache (what reaches the device, by the call log), the device state block
// (round trip, reference counts, a coherent cache afterwards) and the pooled dynamic buffers.

#include "RenderTestSupport.h"

namespace rendertest {
namespace {

class StateCacheTest : public RenderTest {
protected:
    // The call log is switched on and emptied only after Start has succeeded, so device calls made
    // while starting up are not counted. ASSERT_TRUE ends SetUp early when there is no device to
    // ask.
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(Start());
        Device()->EnableCallLog(true);
        Device()->ClearCallLog();
    }
    // Counts over the whole log since the last ClearCallLog, so a test that wants the calls of one
    // step has to clear the log before that step.
    size_t Calls(gpu::Call call) { return CountCalls(Device()->GetCallLog(), call); }
};

TEST_F(StateCacheTest, UnchangedValuesAreDroppedUnlessForced) {
    CRenderManagerContext cache(Device());
    EXPECT_TRUE(cache.IsForced()) << "a new cache knows nothing of the device";
    cache.SetRenderState(gpu::kRsZFunc, gpu::kCmpLess);
    cache.SetRenderState(gpu::kRsZFunc, gpu::kCmpLess);
    EXPECT_EQ(Calls(gpu::Call::SetRenderState), 2u) << "forced: every call";
    // Forced calls are passed on and remembered as well. LESS is therefore already known to the
    // cache when force goes off, which is why the first step below expects no device call.
    cache.SetForceMode(false);
    Device()->ClearCallLog();

    gpu::Ref<gpu::Texture> t(MakeDeviceTexture(2, 2, {0xFFFFFFFF}));
    gpu::Ref<gpu::VertexBuffer> vb;
    // 280 bytes are ten vertices of 28 bytes, so the stream step with an offset of 28 still lies
    // inside the buffer.
    ASSERT_EQ(Device()->CreateVertexBuffer(280, 0, kBatchVertexFormat, gpu::kPoolManaged, vb.out()),
              gpu::kOk);
    // clang-format off
    struct Step {
        const char* name;
        // The calls capture by reference and run in table order, each on the cache state the rows
        // above left behind. "New render state" leaves GREATER, for example, and the two render
        // state rows at the end rely on it, so rows cannot be moved or dropped on their own.
        std::function<gpu::Result()> call;
        gpu::Call kind;
        size_t calls;  // device calls of that kind made by the step
    } steps[] = {
        {"same render state", [&] { return cache.SetRenderState(gpu::kRsZFunc, gpu::kCmpLess); }, gpu::Call::SetRenderState, 0},
        {"new render state", [&] { return cache.SetRenderState(gpu::kRsZFunc, gpu::kCmpGreater); }, gpu::Call::SetRenderState, 1},
        {"stage state", [&] { return cache.SetTextureStageState(0, gpu::kTssColorOp, gpu::kTopAdd); }, gpu::Call::SetTextureStageState, 1},
        {"same stage state", [&] { return cache.SetTextureStageState(0, gpu::kTssColorOp, gpu::kTopAdd); }, gpu::Call::SetTextureStageState, 0},
        {"same value, other stage", [&] { return cache.SetTextureStageState(1, gpu::kTssColorOp, gpu::kTopAdd); }, gpu::Call::SetTextureStageState, 1},
        {"texture", [&] { return cache.SetTexture(0, t.get()); }, gpu::Call::SetTexture, 1},
        {"same texture", [&] { return cache.SetTexture(0, t.get()); }, gpu::Call::SetTexture, 0},
        {"vertex shader", [&] { return cache.SetVertexShader(kBatchVertexFormat); }, gpu::Call::SetVertexShader, 1},
        {"same vertex shader", [&] { return cache.SetVertexShader(kBatchVertexFormat); }, gpu::Call::SetVertexShader, 0},
        {"stream", [&] { return cache.SetStreamSource(0, vb.get(), 0, 28); }, gpu::Call::SetStreamSource, 1},
        {"same stream", [&] { return cache.SetStreamSource(0, vb.get(), 0, 28); }, gpu::Call::SetStreamSource, 0},
        {"only the offset differs", [&] { return cache.SetStreamSource(0, vb.get(), 28, 28); }, gpu::Call::SetStreamSource, 1},
        {"force on forgets the textures...", [&] { cache.SetForceMode(true); cache.SetForceMode(false);
                                                   return cache.SetTexture(0, t.get()); }, gpu::Call::SetTexture, 1},
        {"...but not the other values", [&] { return cache.SetRenderState(gpu::kRsZFunc, gpu::kCmpGreater); }, gpu::Call::SetRenderState, 0},
        {"forced, the same value still goes", [&] { cache.SetForceMode(true);
                                                    // The result is kept in r so that force can go off
                                                    // again before the row returns; left on, it would
                                                    // pass on every call of a row added after this one.
                                                    gpu::Result r = cache.SetRenderState(gpu::kRsZFunc, gpu::kCmpGreater);
                                                    cache.SetForceMode(false); return r; }, gpu::Call::SetRenderState, 1},
    };
    // clang-format on
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Emptying the log per row makes the expected number exact for that row alone, whatever
        // the earlier rows sent.
        Device()->ClearCallLog();
        EXPECT_EQ(s.call(), gpu::kOk);
        EXPECT_EQ(Calls(s.kind), s.calls);
    }
    // Slot 0 is emptied while t and vb are still held. Locals go in reverse order, so both
    // references are released before the cache itself is destroyed.
    cache.SetTexture(0, nullptr);
    cache.SetStreamSource(0, nullptr, 0, 0);
}

TEST_F(StateCacheTest, MatricesStayInTheCache) {
    CRenderManagerContext cache(Device());
    Matrix3 m;
    m.SetRect(3, 4, 5, 6);
    EXPECT_EQ(cache.SetMatrix(1, &m), gpu::kOk);
    Matrix3 out;
    EXPECT_EQ(cache.GetMatrix(1, &out), gpu::kOk);
    EXPECT_EQ(out.m[2][0], m.m[2][0]);
    // A null matrix is accepted and stores the identity: the entry at [0][0] reads back as 1 and
    // the one at [2][0] as 0. A null output or the index 3 is refused instead.
    EXPECT_EQ(cache.SetMatrix(1, nullptr), gpu::kOk);
    EXPECT_EQ(cache.GetMatrix(1, &out), gpu::kOk);
    EXPECT_EQ(out.m[0][0], 1.0f);
    EXPECT_EQ(out.m[2][0], 0.0f);
    EXPECT_EQ(cache.GetMatrix(1, nullptr), gpu::kErrInvalidCall);
    EXPECT_EQ(cache.SetMatrix(3, &m), gpu::kErrInvalidCall);
    // Covers the whole test: setting, reading and the two refused calls leave no trace in the log
    // that SetUp emptied.
    EXPECT_TRUE(Device()->GetCallLog().empty());
}

TEST_F(StateCacheTest, TheCacheHoldsWhatItRemembers) {
    // A texture released by its owner while the cache remembers it stays alive, so a new
    // texture can never take its address and be dropped as "unchanged".
    CRenderManagerContext cache(Device());
    gpu::Texture* t = MakeDeviceTexture(2, 2, {0xFFFFFFFF});
    cache.SetTexture(0, t);
    // The count runs 1 when made, 2 once the cache remembers it, 3 after AddRef, and 2 after
    // ForgetBindings. The two releases then answer 1 and 0, which proves that no further holder
    // was left.
    EXPECT_EQ(t->GetRefCount(), 2u);
    t->AddRef();
    cache.ForgetBindings();
    EXPECT_EQ(t->GetRefCount(), 2u);
    EXPECT_EQ(t->Release(), 1u);
    EXPECT_EQ(t->Release(), 0u);
}

TEST_F(StateCacheTest, AStateBlockRoundTripKeepsCountsAndTheCacheCoherent) {
    // Takes the context that render owns instead of a local one, because the state block is handed
    // no cache and its Restore is expected to act on this one.
    CRenderManagerContext& cache = *render->GetContext();
    gpu::Ref<gpu::Texture> a(MakeDeviceTexture(2, 2, {0xFFFF0000}));
    gpu::Ref<gpu::Texture> b(MakeDeviceTexture(2, 2, {0xFF00FF00}));
    cache.SetTexture(0, a.get());
    cache.SetRenderState(gpu::kRsZFunc, gpu::kCmpGreater);
    // Read after the binding, so it already includes the reference the cache took; the block must
    // add exactly one to it.
    const uint32_t aRefs = a->GetRefCount();
    {
        DeviceStateBlock saved;
        saved.Save(kStateTexture0 | kStateDepthStates | kStateRenderTarget | kStateDepthSurface);
        EXPECT_EQ(a->GetRefCount(), aRefs + 1);
        cache.SetTexture(0, b.get());
        cache.SetRenderState(gpu::kRsZFunc, gpu::kCmpLess);
        saved.Restore(saved.mask);
        // Asks the device directly, since the cache could answer from memory. The reference taken
        // here ends with the scope, otherwise the count of 1 checked after it would not come out.
        gpu::Ref<gpu::Texture> bound;
        ASSERT_EQ(Device()->GetTexture(0, bound.out()), gpu::kOk);
        EXPECT_EQ(bound.get(), a.get());
        uint32_t zfunc = 0;
        Device()->GetRenderState(gpu::kRsZFunc, &zfunc);
        EXPECT_EQ(zfunc, gpu::kCmpGreater);
    }
    EXPECT_EQ(a->GetRefCount(), 1u)
        << "the block gave its reference back, the cache forgot the slot it rewrote";
    // The device has a again: b and LESS must reach it, not be dropped as already set.
    Device()->ClearCallLog();
    cache.SetTexture(0, b.get());
    cache.SetRenderState(gpu::kRsZFunc, gpu::kCmpLess);
    EXPECT_EQ(Calls(gpu::Call::SetTexture), 1u);
    EXPECT_EQ(Calls(gpu::Call::SetRenderState), 1u);
    cache.SetTexture(0, nullptr);
}

TEST_F(StateCacheTest, IndexAppendsFillTheBufferThenStartAgain) {
    CDynamicIndexBuffer* ib = render->CreateIndexBuffer(12);
    const uint16_t six[6] = {0, 1, 2, 0, 2, 3};
    // With room for 12 indices the cursor goes 0, 6, 12. One more index does not fit behind 12, so
    // it is placed at 0 and the cursor becomes 1.
    EXPECT_EQ(ib->Append(6, six), 0u);
    EXPECT_EQ(ib->Append(6, six), 6u) << "exactly full still fits";
    EXPECT_EQ(ib->GetCursor(), 12u);
    EXPECT_EQ(ib->Append(1, six), 0u) << "the next one starts again at 0";
    EXPECT_EQ(ib->GetCursor(), 1u);
    uint16_t many[13] = {};
    // 13 indices do not fit even from the start, so the call fails outright and leaves the cursor
    // at 1 instead of starting again.
    EXPECT_EQ(ib->Append(13, many), kAppendFailed) << "more than the buffer holds";
    EXPECT_EQ(ib->GetCursor(), 1u);
    delete ib;
}

TEST_F(StateCacheTest, VertexAppendsCopyToTheStartAndTransformUnlessIdentity) {
    CDynamicVertexBuffer* vb = render->CreateVertexBuffer(4, sizeof(BatchVertex), kBatchVertexFormat);
    const BatchVertex src[2] = {{1, 2, 0.5f, 0.5f, 0xFFFFFFFF, 0.25f, 0.75f},
                                {3, 4, 0.5f, 0.5f, 0xFF000000, 1, 1}};
    // Copies the vertex out before Unlock, as the locked address must not be used afterwards. A
    // failed lock is reported and yields a zeroed vertex, so the test goes on without reading
    // through null.
    auto read = [&](int i) {
        BatchVertex* v = nullptr;
        EXPECT_TRUE(vb->Lock(reinterpret_cast<void**>(&v), true));
        const BatchVertex out = v ? v[i] : BatchVertex{};
        vb->Unlock();
        return out;
    };
    Matrix3 nearlyIdentity = Matrix3::Identity();
    // Applied to x = 3 this scale would give 3.0015, which EXPECT_FLOAT_EQ tells apart from 3, so
    // the check below shows that the matrix was skipped.
    nearlyIdentity.m[0][0] = 1.0005f;
    EXPECT_EQ(vb->Append(2, src, &nearlyIdentity), 0u);
    EXPECT_FLOAT_EQ(read(1).x, 3.0f) << "within 0.001 counts as the identity";
    // Moves x only: 1 + 0.5 gives 1.5, while y, u and the colour have to arrive as they stand in
    // src.
    const Matrix3 shift = Matrix3::Translation(0.5f, 0.0f);
    EXPECT_EQ(vb->Append(2, src, &shift), 2u);
    EXPECT_FLOAT_EQ(read(0).x, 1.5f) << "written at the start, not at the cursor";
    EXPECT_FLOAT_EQ(read(0).y, 2.0f);
    EXPECT_FLOAT_EQ(read(0).u, 0.25f);
    EXPECT_EQ(read(1).color, 0xFF000000u);
    EXPECT_EQ(vb->Append(1, src, nullptr), 0u) << "wraps when it would not fit";
    BatchVertex big[5] = {};
    EXPECT_EQ(vb->Append(5, big, nullptr), kAppendFailed) << "more than the buffer holds";

    // The buffer object outlives its device buffer. Appends fail in between, and restoring makes a
    // new device buffer with the cursor back at 0 and the capacity of 4 kept.
    render->ReleaseDeviceObjects();
    EXPECT_EQ(vb->GetDeviceBuffer(), nullptr);
    EXPECT_EQ(vb->Append(1, src, nullptr), kAppendFailed) << "no device buffer";
    ASSERT_TRUE(render->RestoreDeviceObjects());
    EXPECT_NE(vb->GetDeviceBuffer(), nullptr);
    EXPECT_EQ(vb->GetCursor(), 0u);
    EXPECT_EQ(vb->GetCapacity(), 4u);
    delete vb;
}

TEST_F(StateCacheTest, PoolMembersOutliveTheirPoolSafely) {
    CDynamicVertexBuffer* vb = render->CreateVertexBuffer(4, 28, kBatchVertexFormat);
    CDynamicIndexBuffer* ib = render->CreateIndexBuffer(6);
    // Destroys the renderer while both buffers still exist. They must be unlinked by then, because
    // the deletes below would otherwise reach into a pool that is gone.
    render.reset();
    EXPECT_FALSE(vb->IsLinked());
    delete vb;
    delete ib;
}

}  // namespace
}  // namespace rendertest
