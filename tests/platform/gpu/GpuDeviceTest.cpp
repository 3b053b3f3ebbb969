// Device life cycle of the GPU layer: loss and reset, injected faults, reference counts, locks,
// the call log, and the system object's adapters.

#include "GpuTestSupport.h"

#include <cstring>

namespace gputest {
namespace {

using namespace platform::gpu;

// Takes a Device through loss, reset, injected failures, creation, binding, locking and drawing,
// and judges it by result codes, reference counts, counters, log entries and pixels read back.
// Steps within a test build on each other: a reset is refused until a resource is released, and
// counters are cleared after setup so that they cover just the calls under test. RenderState
// presets its result to 0xDEADBEEF, so a getter that succeeds without writing cannot pass for a
// default of zero.
uint32_t RenderState(Device* d, uint32_t state) {
    uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(d->GetRenderState(state, &v), kOk);
    return v;
}

TEST_F(GpuTest, InjectedLossReportsLostUntilReset) {
    auto managed = MakeTexture(2, 2, {0xFF112233, 0xFF112233, 0xFF112233, 0xFF112233});
    Ref<Texture> rt;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolDefault, rt.out()), kOk);
    // Both values differ from the defaults, so the checks after the reset can tell a restored
    // state from one never touched.
    device_->SetRenderState(kRsCullMode, kCullNone);
    device_->SetVertexShader(kTlFvf);

    // The 2 is how many TestCooperativeLevel calls still answer "lost". The third answers "not
    // reset", and so does each later one until a Reset succeeds. The refused Reset in between does
    // not use up a count.
    device_->InjectDeviceLost(2);
    EXPECT_EQ(device_->Present(), kErrDeviceLost);
    const TlVertex tri[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                             {9, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                             {0, 9, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    EXPECT_EQ(device_->DrawPrimitiveUP(kPtTriangleList, 1, tri, sizeof(TlVertex)), kErrDeviceLost);
    // Calls refused because of the loss are not counted as work done.
    EXPECT_EQ(device_->GetCounters().presents, 0u);
    EXPECT_EQ(device_->GetCounters().drawCalls, 0u);

    EXPECT_EQ(device_->TestCooperativeLevel(), kErrDeviceLost);
    EXPECT_EQ(device_->Reset(device_->GetPresentParameters()), kErrDeviceLost);  // not yet
    EXPECT_EQ(device_->TestCooperativeLevel(), kErrDeviceLost);
    EXPECT_EQ(device_->TestCooperativeLevel(), kErrDeviceNotReset);
    EXPECT_EQ(device_->TestCooperativeLevel(), kErrDeviceNotReset);
    // Being ready for a reset is not enough to present; that works again only after the Reset
    // itself.
    EXPECT_EQ(device_->Present(), kErrDeviceLost);

    // Default-pool resources must go before a reset; managed ones survive it.
    EXPECT_EQ(device_->LiveResourceCount(kPoolDefault), 1u);
    // The device could be reset by now, so this refusal comes from the live render target alone.
    // It is a different code from the "not yet" above, and the device stays resettable.
    EXPECT_EQ(device_->Reset(device_->GetPresentParameters()), kErrInvalidCall);
    rt.reset();
    ASSERT_EQ(device_->Reset(device_->GetPresentParameters()), kOk);
    EXPECT_EQ(device_->TestCooperativeLevel(), kOk);
    EXPECT_EQ(device_->Present(), kOk);

    // Reset puts the states back to their defaults.
    EXPECT_EQ(RenderState(device_.get(), kRsCullMode), kCullCcw);
    // Starts at 1 so that the 0 expected below must have been written by the getter.
    uint32_t fvf = 1;
    device_->GetVertexShader(&fvf);
    EXPECT_EQ(fvf, 0u);

    // The reset cleared the vertex format, so it is set again. The managed texture is bound
    // without refilling it: a white quad showing 0xFF112233 proves that its texels survived.
    device_->SetVertexShader(kTlFvf);
    device_->SetTexture(0, managed.get());
    device_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    Quad(0, 0, 2, 2, 0xFFFFFFFF);
    EXPECT_TRUE(Near(Pixel(1, 1), 0xFF112233));
}

// The device is never lost here: Reset is also allowed on a working device, and a failed one does
// not prevent the next from succeeding.
TEST_F(GpuTest, InjectedResetFailureIsOneShot) {
    device_->InjectResetFailure(kErrDriverInternalError);
    EXPECT_EQ(device_->Reset(device_->GetPresentParameters()), kErrDriverInternalError);
    EXPECT_EQ(device_->Reset(device_->GetPresentParameters()), kOk);
}

TEST_F(GpuTest, ResetResizesTheBackBuffer) {
    // Starting from the current parameters keeps every other field valid while the size changes.
    PresentParameters pp = device_->GetPresentParameters();
    pp.backBufferWidth = 40;
    pp.backBufferHeight = 30;
    ASSERT_EQ(device_->Reset(pp), kOk);
    Ref<Surface> bb;
    ASSERT_EQ(device_->GetBackBuffer(bb.out()), kOk);
    EXPECT_EQ(bb->GetDesc().width, 40u);
    EXPECT_EQ(bb->GetDesc().height, 30u);
    Viewport vp;
    // The viewport must follow the new size, or drawing would stay confined to the old area.
    device_->GetViewport(&vp);
    EXPECT_EQ(vp.width, 40u);
    EXPECT_EQ(vp.height, 30u);
    device_->Clear(0, nullptr, kClearTarget, 0xFF00FF00, 1.0f, 0);
    // The last pixel of a 40 by 30 buffer, so the clear is seen to reach the far corner.
    EXPECT_TRUE(Near(Pixel(39, 29), 0xFF00FF00));
}

TEST_F(GpuTest, InjectedCreateFailuresCreateNothing) {
    // The count of 3 is shared by all kinds of resource: the texture, the vertex buffer and the
    // depth surface below use up one each, and the index buffer is the first to succeed.
    device_->InjectCreateFailure(kErrOutOfVideoMemory, 3);
    // A non-null start value shows that a failed creation writes null to the out pointer instead
    // of leaving it alone.
    Texture* t = reinterpret_cast<Texture*>(1);
    EXPECT_EQ(device_->CreateTexture(16, 16, 1, 0, kFmtA8R8G8B8, kPoolManaged, &t), kErrOutOfVideoMemory);
    EXPECT_EQ(t, nullptr);
    VertexBuffer* vb = nullptr;
    EXPECT_EQ(device_->CreateVertexBuffer(64, kUsageDynamic, kTlFvf, kPoolDefault, &vb),
              kErrOutOfVideoMemory);
    EXPECT_EQ(vb, nullptr);
    Surface* ds = nullptr;
    EXPECT_EQ(device_->CreateDepthStencilSurface(16, 16, kFmtD16, kMultiSampleNone, &ds),
              kErrOutOfVideoMemory);
    EXPECT_EQ(ds, nullptr);
    EXPECT_EQ(device_->LiveResourceCount(kPoolManaged) + device_->LiveResourceCount(kPoolDefault), 0u);

    Ref<IndexBuffer> ib;
    EXPECT_EQ(device_->CreateIndexBuffer(64, 0, kFmtIndex16, kPoolManaged, ib.out()), kOk);

    // The injected code is merely returned and the device is not really lost, so the same call
    // succeeds next time without a Reset.
    device_->InjectCreateFailure(kErrDeviceLost, 1);
    Ref<Texture> lostTex;
    EXPECT_EQ(device_->CreateTexture(16, 16, 1, 0, kFmtA8R8G8B8, kPoolManaged, lostTex.out()),
              kErrDeviceLost);
    EXPECT_EQ(device_->CreateTexture(16, 16, 1, 0, kFmtA8R8G8B8, kPoolManaged, lostTex.out()), kOk);
}

TEST_F(GpuTest, CreationRefusesWhatTheDeviceCannotHold) {
    const Caps caps = device_->GetDeviceCaps();
    EXPECT_GE(caps.maxTextureWidth, 1024u);
    EXPECT_EQ(caps.textureCaps & (kTexCapsSquareOnly | kTexCapsPow2), 0u);
    Ref<Texture> t;
    // Only the width is over the limit; the height of 4 is fine, so the width must be the cause.
    EXPECT_EQ(device_->CreateTexture(caps.maxTextureWidth + 1, 4, 1, 0, kFmtA8R8G8B8, kPoolManaged, t.out()),
              kErrInvalidCall);
    EXPECT_EQ(device_->CreateTexture(0, 4, 1, 0, kFmtA8R8G8B8, kPoolManaged, t.out()), kErrInvalidCall);
    EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, kFmtR5G6B5, kPoolManaged, t.out()), kErrInvalidCall);
    // Render targets belong in the default pool, so the managed pool is refused.
    EXPECT_EQ(device_->CreateTexture(4, 4, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolManaged, t.out()),
              kErrInvalidCall);
    EXPECT_EQ(device_->CreateTexture(300, 300, 1, 0, kFmtA8R8G8B8, kPoolManaged, t.out()), kOk);  // any size
    // Just the 300 by 300 texture is alive; the refused creations left nothing behind.
    EXPECT_EQ(device_->LiveResourceCount(kPoolManaged), 1u);
}

TEST_F(GpuTest, ReferenceCountsOfResourcesAndBindings) {
    // Counts are compared with this starting value, since others may already hold the device.
    const uint32_t deviceRefs = device_->GetRefCount();
    Ref<Texture> tex = MakeTexture(2, 2, {0, 0, 0, 0});
    EXPECT_EQ(tex->GetRefCount(), 1u);
    EXPECT_EQ(device_->GetRefCount(), deviceRefs + 1);  // a resource keeps its device

    Ref<Surface> level;
    ASSERT_EQ(tex->GetSurfaceLevel(0, level.out()), kOk);
    EXPECT_EQ(tex->GetRefCount(), 2u);  // the level shares the texture's count
    // GetContainer adds no reference here, or the count would not fall back to 1 once the level is
    // released.
    EXPECT_EQ(level->GetContainer(), tex.get());
    level.reset();
    EXPECT_EQ(tex->GetRefCount(), 1u);

    device_->SetTexture(0, tex.get());
    EXPECT_EQ(tex->GetRefCount(), 1u);  // binding takes no reference
    Ref<Texture> got;
    ASSERT_EQ(device_->GetTexture(0, got.out()), kOk);
    EXPECT_EQ(got.get(), tex.get());
    EXPECT_EQ(tex->GetRefCount(), 2u);  // a Get does
    // This reference has to go first, so that releasing tex drops the last one while the texture
    // is still bound.
    got.reset();
    tex.reset();
    ASSERT_EQ(device_->GetTexture(0, got.out()), kOk);
    EXPECT_FALSE(got);  // a released texture is unbound, never dangling
    EXPECT_EQ(device_->GetRefCount(), deviceRefs);

    // A render target released while set: drawing falls back to the back buffer.
    Ref<Texture> rt;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolDefault, rt.out()), kOk);
    ASSERT_EQ(rt->GetSurfaceLevel(0, level.out()), kOk);
    ASSERT_EQ(device_->SetRenderTarget(level.get(), nullptr), kOk);
    // The level and its texture share one count, so the target is destroyed only when both handles
    // are gone.
    level.reset();
    rt.reset();
    Ref<Surface> current, bb;
    ASSERT_EQ(device_->GetRenderTarget(current.out()), kOk);
    ASSERT_EQ(device_->GetBackBuffer(bb.out()), kOk);
    EXPECT_EQ(current.get(), bb.get());
    current.reset();
    bb.reset();
    EXPECT_EQ(device_->GetRefCount(), deviceRefs);

    Ref<Surface> depth;
    EXPECT_EQ(device_->GetDepthStencilSurface(depth.out()), kErrNotFound);  // set to none above
}

TEST_F(GpuTest, RenderTargetAndClearArgumentsAreChecked) {
    auto managed = MakeTexture(8, 8, std::vector<uint32_t>(64, 0));
    Ref<Surface> managedLevel, small, bbDepth;
    ASSERT_EQ(managed->GetSurfaceLevel(0, managedLevel.out()), kOk);
    // A managed texture cannot be a render target.
    EXPECT_EQ(device_->SetRenderTarget(managedLevel.get(), nullptr), kErrInvalidCall);
    ASSERT_EQ(device_->CreateDepthStencilSurface(8, 8, kFmtD16, kMultiSampleNone, small.out()), kOk);
    EXPECT_EQ(device_->SetRenderTarget(nullptr, small.get()),
              kErrInvalidCall);  // smaller than the back buffer
    // Kept so that it can be put back later; once no depth surface is set, the getter has none to
    // return.
    ASSERT_EQ(device_->GetDepthStencilSurface(bbDepth.out()), kOk);
    ASSERT_EQ(device_->SetRenderTarget(nullptr, nullptr), kOk);
    // Clearing depth needs a depth surface, and the call above has just removed it. The same clear
    // succeeds once it is back.
    EXPECT_EQ(device_->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0), kErrInvalidCall);
    ASSERT_EQ(device_->SetRenderTarget(nullptr, bbDepth.get()), kOk);
    EXPECT_EQ(device_->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0), kOk);
    EXPECT_EQ(device_->SetViewport(Viewport{60, 0, 10, 10, 0, 1}), kErrInvalidCall);
    EXPECT_EQ(device_->BeginScene(), kOk);
    // Scenes do not nest. The refused call leaves the first scene open, so exactly one EndScene
    // succeeds afterwards.
    EXPECT_EQ(device_->BeginScene(), kErrInvalidCall);
    EXPECT_EQ(device_->EndScene(), kOk);
    EXPECT_EQ(device_->EndScene(), kErrInvalidCall);
}

TEST_F(GpuTest, LocksGiveTheCpuCopyWithPitch) {
    auto tex = MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFF000000));
    ASSERT_TRUE(tex);
    // Drops the upload of the initial texels, so that bytesUploaded covers the locks alone.
    device_->ResetCounters();
    LockedRect lr;
    // Right and bottom are exclusive: columns 1 and 2 of rows 2 and 3, which makes 2 by 2 texels.
    const Rect r{1, 2, 3, 4};
    ASSERT_EQ(tex->LockRect(0, &lr, &r, 0), kOk);
    // The pitch is that of the whole level, 4 texels of 4 bytes, not the 8 bytes of the locked
    // width. Stepping down a row must use it.
    EXPECT_EQ(lr.pitch, 16);
    LockedRect again;
    EXPECT_EQ(tex->LockRect(0, &again, nullptr, 0), kErrInvalidCall);  // already locked
    const uint32_t white = 0xFFFFFFFF;
    std::memcpy(lr.bits, &white, 4);  // texel (1, 2)
    ASSERT_EQ(tex->UnlockRect(0), kOk);
    // All 16 bytes count although only 4 were written, because the lock cannot tell which texels
    // changed.
    EXPECT_EQ(device_->GetCounters().bytesUploaded, 2u * 2u * 4u);  // the locked rectangle only
    Ref<Surface> level;
    tex->GetSurfaceLevel(0, level.out());
    EXPECT_EQ(Pixel(1, 2, level.get()), 0xFFFFFFFFu);
    // Inside the locked rectangle but not written, so it keeps its old colour.
    EXPECT_EQ(Pixel(2, 2, level.get()), 0xFF000000u);

    ASSERT_EQ(tex->LockRect(0, &lr, nullptr, kLockReadOnly), kOk);
    ASSERT_EQ(tex->UnlockRect(0), kOk);
    EXPECT_EQ(device_->GetCounters().bytesUploaded, 16u);  // read-only locks send nothing
    // The right edge of 5 is past the width of 4; such a rectangle is refused, not clipped.
    const Rect outside{2, 2, 5, 3};
    EXPECT_EQ(tex->LockRect(0, &lr, &outside, 0), kErrInvalidCall);

    Ref<Texture> rt;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolDefault, rt.out()), kOk);
    EXPECT_EQ(rt->LockRect(0, &lr, nullptr, 0), kErrInvalidCall);

    Ref<VertexBuffer> vb;
    ASSERT_EQ(device_->CreateVertexBuffer(100, 0, kTlFvf, kPoolManaged, vb.out()), kOk);
    void* p = nullptr;
    // Bytes 90 to 110 would run past the end of a 100 byte buffer.
    EXPECT_EQ(vb->Lock(90, 20, &p, 0), kErrInvalidCall);
    EXPECT_EQ(vb->Lock(90, 0, &p, kLockNoOverwrite), kOk);  // 0: to the end
    EXPECT_EQ(vb->Unlock(), kOk);
    EXPECT_EQ(vb->Unlock(), kErrInvalidCall);
}

TEST_F(GpuTest, CallLogAndCountersRecordWhatReachedTheDevice) {
    device_->EnableCallLog(true);
    device_->ResetCounters();
    device_->SetRenderState(kRsAlphaBlendEnable, 1);
    // Repeated on purpose: the device does not filter redundant calls, so both are logged and
    // counted.
    device_->SetRenderState(kRsAlphaBlendEnable, 1);
    device_->SetTextureStageState(0, kTssColorOp, kTopSelectArg2);
    device_->SetTexture(0, nullptr);
    Quad(0, 0, 2, 2, 0xFFFFFFFF);
    device_->SetRenderState(9999, 0);
    const auto& log = device_->GetCallLog();
    // Two blend calls, the stage state and the texture, then the vertex format and the draw made
    // by Quad, and last the refused state.
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(Describe(log[0]), "SetRenderState(27, 1)");
    EXPECT_EQ(Describe(log[2]), "SetTextureStageState(0, 1, 3)");
    EXPECT_EQ(log[3].call, Call::SetTexture);
    EXPECT_EQ(log[4].call, Call::SetVertexShader);
    EXPECT_EQ(log[5].call, Call::DrawPrimitiveUP);
    EXPECT_EQ(Describe(log[6]), "SetRenderState(9999, 0) -> 0x8876086C");
    const Counters& c = device_->GetCounters();
    // The refused state 9999 is in the log but not in this count, and the texture has its own
    // counter.
    EXPECT_EQ(c.stateChanges, 4u);  // both blend calls, the stage state, the vertex format
    // Binding null counts as a bind too.
    EXPECT_EQ(c.textureBinds, 1u);
    EXPECT_EQ(c.drawCalls, 1u);
    EXPECT_EQ(c.primitives, 2u);
    // Quad draws a list of two triangles, so 2 * 3 = 6 vertices are sent.
    EXPECT_EQ(c.bytesUploaded, 6u * sizeof(TlVertex));
    device_->ClearCallLog();
    EXPECT_TRUE(device_->GetCallLog().empty());
}

TEST_F(GpuTest, DrawsSendOnlyTheBufferBytesTheyRead) {
    // The renderer locks its whole pooled buffer and fills the front: a draw of 4 vertices must
    // not send all 8000.
    Ref<VertexBuffer> vb;
    ASSERT_EQ(device_->CreateVertexBuffer(8000 * sizeof(TlVertex), kUsageDynamic | kUsageWriteOnly, kTlFvf,
                                          kPoolDefault, vb.out()),
              kOk);
    void* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), kOk);
    auto* v = static_cast<TlVertex*>(p);
    // Each group of four makes a 4 by 4 square in fan order: (0,0), (4,0), (4,4), (0,4). A fan may
    // therefore start at any multiple of four.
    for (int i = 0; i < 8000; ++i)
        v[i] = {float(i % 4 == 1 || i % 4 == 2) * 4, float(i % 4 >= 2) * 4, 0.5f, 1, 0xFFFF0000, 0, 0};
    ASSERT_EQ(vb->Unlock(), kOk);
    device_->SetVertexShader(kTlFvf);
    device_->SetStreamSource(0, vb.get(), sizeof(TlVertex));
    device_->ResetCounters();
    ASSERT_EQ(device_->DrawPrimitive(kPtTriangleFan, 0, 2), kOk);
    // A fan of n triangles reads n + 2 vertices, here 4. They are sent by the draw and not by the
    // unlock, since the counters were reset in between.
    EXPECT_EQ(device_->GetCounters().bytesUploaded, 4 * sizeof(TlVertex));
    ASSERT_EQ(device_->DrawPrimitive(kPtTriangleFan, 0, 2), kOk);
    EXPECT_EQ(device_->GetCounters().bytesUploaded, 4 * sizeof(TlVertex));  // already there
    ASSERT_EQ(device_->DrawPrimitive(kPtTriangleFan, 4, 2), kOk);
    // Vertices 4 to 7 had not been sent yet, so the total grows by four more.
    EXPECT_EQ(device_->GetCounters().bytesUploaded, 8 * sizeof(TlVertex));
    // New contents at the front are sent again.
    ASSERT_EQ(vb->Lock(0, 0, &p, kLockDiscard), kOk);
    // Only the colours are written; the positions are still those of the first fill.
    static_cast<TlVertex*>(p)[0].color = 0xFF00FF00;
    static_cast<TlVertex*>(p)[1].color = 0xFF00FF00;
    static_cast<TlVertex*>(p)[2].color = 0xFF00FF00;
    static_cast<TlVertex*>(p)[3].color = 0xFF00FF00;
    ASSERT_EQ(vb->Unlock(), kOk);
    ASSERT_EQ(device_->DrawPrimitive(kPtTriangleFan, 0, 2), kOk);
    // Red here would mean that the draw had used the vertices sent before the lock.
    EXPECT_TRUE(Near(Pixel(1, 1), 0xFF00FF00));
}

TEST_F(GpuTest, DefaultStatesAreTheReferenceDefaults) {
    // clang-format off
    struct Case { uint32_t state, value; } cases[] = {
        {kRsZEnable, 1}, {kRsZWriteEnable, 1}, {kRsZFunc, kCmpLessEqual}, {kRsCullMode, kCullCcw},
        {kRsAlphaBlendEnable, 0}, {kRsSrcBlend, kBlendOne}, {kRsDestBlend, kBlendZero},
        {kRsAlphaTestEnable, 0}, {kRsAlphaFunc, kCmpAlways}, {kRsTextureFactor, 0xFFFFFFFF},
        {kRsLighting, 1}, {kRsColorWriteEnable, 0xF}, {kRsPointSpriteEnable, 0},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(RenderState(device_.get(), c.state), c.value) << c.state;
    // Stage 0 starts active and stage 1 disabled, so a single texture is applied without setting
    // up any stage.
    uint32_t v = 0;
    device_->GetTextureStageState(0, kTssColorOp, &v);
    EXPECT_EQ(v, kTopModulate);
    device_->GetTextureStageState(0, kTssAlphaOp, &v);
    EXPECT_EQ(v, kTopSelectArg1);
    device_->GetTextureStageState(1, kTssColorOp, &v);
    EXPECT_EQ(v, kTopDisable);
    device_->GetTextureStageState(0, kTssAddressU, &v);
    EXPECT_EQ(v, kTaddressWrap);
    Matrix m{};
    device_->GetTransform(kTsWorld, &m);
    EXPECT_EQ(m.m[0][0], 1.0f);
    EXPECT_EQ(m.m[3][0], 0.0f);
}

TEST_F(GpuTest, SystemReportsOneUsableAdapter) {
    // The caller must pass the version the library was built for; another one gives no system.
    EXPECT_EQ(CreateSystem(kSdkVersion - 1), nullptr);
    SetSystemUnavailable(true);
    EXPECT_EQ(CreateSystem(kSdkVersion), nullptr);
    // The switch is not tied to any one system object, so it must be turned off again or later
    // creations would fail as well.
    SetSystemUnavailable(false);

    ASSERT_EQ(system_->GetAdapterCount(), 1u);
    AdapterIdentifier id;
    ASSERT_EQ(system_->GetAdapterIdentifier(0, 0, &id), kOk);
    EXPECT_NE(id.vendorId, 0u);
    EXPECT_NE(id.deviceId, 0u);
    Caps caps;
    ASSERT_EQ(system_->GetDeviceCaps(0, kDevTypeHal, &caps), kOk);
    EXPECT_NE(caps.devCaps & kDevCapsHwTransformAndLight, 0u);
    EXPECT_GE(caps.maxTextureWidth, 1024u);
    EXPECT_GE(caps.maxTextureHeight, 1024u);
    EXPECT_NE(system_->GetDeviceCaps(0, kDevTypeRef, &caps), kOk);
    // With one adapter the only valid index is 0.
    EXPECT_NE(system_->GetDeviceCaps(1, kDevTypeHal, &caps), kOk);
    DisplayMode mode;
    ASSERT_EQ(system_->GetAdapterDisplayMode(0, &mode), kOk);
    EXPECT_EQ(mode.format, kFmtX8R8G8B8);
    EXPECT_EQ(system_->CheckDeviceFormat(0, kDevTypeHal, kFmtX8R8G8B8, 0, kResourceTypeTexture, kFmtA8R8G8B8),
              kOk);
    // CreateTexture refuses this format too, so the answer given here matches what creation does.
    EXPECT_NE(system_->CheckDeviceFormat(0, kDevTypeHal, kFmtR5G6B5, 0, kResourceTypeTexture, kFmtR5G6B5),
              kOk);
}

TEST_F(GpuTest, PretendAdaptersForAdapterChoice) {
    TestAdapter small, failing;
    small.identifier.vendorId = 0x10DE;
    small.maxTextureHeight = 512;
    failing.identifier.vendorId = 0x1002;
    // This adapter can be listed and queried, but creating a device on it fails, as a caller
    // choosing among adapters must expect.
    failing.createResult = kErrNotAvailable;
    failing.ref = true;
    SetTestAdapters({small, failing});
    Ref<System> sys(CreateSystem(kSdkVersion));
    EXPECT_EQ(sys->GetAdapterCount(), 2u);
    AdapterIdentifier id;
    sys->GetAdapterIdentifier(1, 0, &id);
    EXPECT_EQ(id.vendorId, 0x1002u);
    Caps caps;
    ASSERT_EQ(sys->GetDeviceCaps(0, kDevTypeHal, &caps), kOk);
    EXPECT_EQ(caps.maxTextureHeight, 512u);
    // Answered because ref is set on this adapter; the ordinary one refuses the reference type.
    EXPECT_EQ(sys->GetDeviceCaps(1, kDevTypeRef, &caps), kOk);
    PresentParameters pp;
    pp.backBufferWidth = 16;
    pp.backBufferHeight = 16;
    Ref<Device> d;
    EXPECT_EQ(sys->CreateDevice(1, kDevTypeHal, window_, 0, pp, d.out()), kErrNotAvailable);
    EXPECT_FALSE(d);
    EXPECT_EQ(sys->CreateDevice(0, kDevTypeHal, window_, 0, pp, d.out()), kOk);
    ASSERT_TRUE(d);
    // The device reports the limit of the adapter it was created on, not a general one.
    EXPECT_EQ(d->GetDeviceCaps().maxTextureHeight, 512u);
    // The list is shared, so it is emptied for the tests that follow. The existing system sees the
    // change at once and is back to its one ordinary adapter.
    SetTestAdapters({});
    EXPECT_EQ(sys->GetAdapterCount(), 1u);
}

}  // namespace
}  // namespace gputest
