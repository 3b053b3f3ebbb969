// The resource manager: registration, counting and peeking uses, idle unloading, release rules
// and the device-loss lists, over a fake resource that counts its loads.

#include "engine/core/ResourceManager.h"
#include "support/CounterPlatform.h"

#include <gtest/gtest.h>

#include <memory>

namespace ZelvEngine {
namespace {

struct Counters {
    int loads = 0;
    int unloads = 0;
    int deletes = 0;
    int deviceReleases = 0;
};

class FakeResource : public ResourceBase {
public:
    FakeResource(Counters& c, WStringView key, bool timed, uint32_t timeout = kDefaultTimeout)
        : ResourceBase(ResourceType::kTexture), m_c(c), m_timed(timed), m_timeout(timeout) {
        SetKey(key);
    }
    ~FakeResource() override { ++m_c.deletes; }
    uint32_t GetMemorySize() const override { return 0; }
    bool IsLoaded() const override { return m_loaded; }
    uint32_t GetTimeout() const override { return m_timeout; }
    bool IsTimed() const override { return m_timed; }
    void Unload() override {
        ++m_c.unloads;
        m_loaded = false;
    }
    bool Load() override {
        ++m_c.loads;
        m_loaded = loadResult;
        return loadResult;
    }
    bool ReleaseDeviceObject() override {
        ++m_c.deviceReleases;
        m_loaded = false;
        return true;
    }
    bool loadResult = true;

private:
    Counters& m_c;
    bool m_timed;
    uint32_t m_timeout;
    bool m_loaded = false;
};

TEST(ResourceManagerTest, TimedResourcesLoadOnTheFirstCountingUse) {
    ResourceManager rm;
    EXPECT_EQ(ResourceManager::Get(), &rm);
    Counters c;
    int32_t id = -1;
    ASSERT_TRUE(rm.Register(new FakeResource(c, u"a.png_dximg", true), id));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(c.loads, 0);
    EXPECT_EQ(rm.TimedCount(), 1u);
    rm.SetFrameCounter(7);
    ResourceBase* r = rm.GetResource(id, true);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(c.loads, 0);
    EXPECT_EQ(r->GetLastUseFrame(), 0u);
    rm.GetResource(id, false);
    EXPECT_EQ(c.loads, 1);
    EXPECT_EQ(r->GetLastUseFrame(), 7u);
    rm.GetResource(id, false);
    EXPECT_EQ(c.loads, 1);
    EXPECT_EQ(rm.GetResource(99, false), nullptr);

    // Not timed: loaded by registration; a failed load enters nothing and leaves ownership.
    int32_t id2 = 0;
    ASSERT_TRUE(rm.Register(new FakeResource(c, u"mesh_mesh", false), id2));
    EXPECT_EQ(id2, 2);
    EXPECT_EQ(c.loads, 2);
    auto failing = std::make_unique<FakeResource>(c, u"bad_mesh", false);
    failing->loadResult = false;
    int32_t id3 = 5;
    EXPECT_FALSE(rm.Register(failing.get(), id3));
    EXPECT_EQ(id3, 0);
    EXPECT_FALSE(rm.HasKey(u"bad_mesh"));
    EXPECT_EQ(rm.NextId(), 3);  // ids are only taken by successful registrations
}

// A picture that cannot be loaded is tried once per kLoadRetryFrames frames, however often it is
// drawn, and only a load that works makes the frame clock forget time.
TEST(ResourceManagerTest, FailedLoadsAreRetriedAtABoundedRateWithoutHoldingTheClock) {
    ZelvTest::SteppedClock time;
    const int64_t step = time.clock.StepLength();
    ResourceManager rm;
    Counters c;
    auto* missing = new FakeResource(c, u"missing.png_dximg", true);
    missing->loadResult = false;
    int32_t id = 0;
    ASSERT_TRUE(rm.Register(missing, id));

    time.platform.counter = step * 3 / 4;
    const uint32_t first = 10, retry = ResourceManager::kLoadRetryFrames;
    for (uint32_t frame = first; frame < first + retry; ++frame) {
        rm.SetFrameCounter(frame);
        for (int use = 0; use < 3; ++use) EXPECT_EQ(rm.GetResource(id), missing);
    }
    EXPECT_EQ(c.loads, 1);
    EXPECT_EQ(missing->GetLastUseFrame(), first + retry - 1);
    rm.SetFrameCounter(first + retry);
    rm.GetResource(id);
    rm.GetResource(id);
    EXPECT_EQ(c.loads, 2);
    // No failed load held the clock back: the step is due after one step length.
    time.platform.counter = step + 1;
    time.clock.CheckStep();
    EXPECT_TRUE(time.clock.StepDue());

    // The file is back: the next due attempt loads it, and that time is forgotten.
    missing->loadResult = true;
    rm.SetFrameCounter(first + 2 * retry - 1);
    rm.GetResource(id);
    EXPECT_EQ(c.loads, 2);
    time.platform.counter = step + step * 3 / 4;
    rm.SetFrameCounter(first + 2 * retry);
    rm.GetResource(id);
    EXPECT_EQ(c.loads, 3);
    EXPECT_TRUE(missing->IsLoaded());
    time.platform.counter = 2 * step + 1;
    time.clock.CheckStep();
    EXPECT_FALSE(time.clock.StepDue());

    // Unloaded when idle, it loads again on its next use without waiting.
    missing->Unload();
    rm.GetResource(id);
    EXPECT_EQ(c.loads, 4);
}

TEST(ResourceManagerTest, IdleUnloadKeepsAt35FramesAndUnloadsAt36) {
    struct Case {
        const char* name;
        uint32_t lastUse;
        uint32_t now;
        uint32_t timeout;
        bool unloaded;
    };
    const Case cases[] = {
        {"35 frames", 100, 135, 35, false},
        {"36 frames", 100, 136, 35, true},
        {"across the wrap, 35", 0xFFFFFFF0u, 19, 35, false},
        {"across the wrap, 36", 0xFFFFFFF0u, 20, 35, true},
        {"never idle", 0, 0xFFFFFFFFu, 0xFFFFFFFFu, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ResourceManager rm;
        Counters c;
        int32_t id = 0;
        rm.Register(new FakeResource(c, u"k", true, k.timeout), id);
        rm.SetFrameCounter(k.lastUse);
        rm.GetResource(id);
        rm.SetFrameCounter(k.now);
        rm.UnloadIdle();
        EXPECT_EQ(c.unloads, k.unloaded ? 1 : 0);
        // Still registered; the next counting use loads it again.
        rm.GetResource(id);
        EXPECT_EQ(c.loads, k.unloaded ? 2 : 1);
    }
}

TEST(ResourceManagerTest, PersistentResourcesStayLoadedAndRegistered) {
    ResourceManager rm;
    rm.AddPersistentPrefix(u"ui_");
    Counters c;
    int32_t a = 0;
    int32_t b = 0;
    rm.Register(new FakeResource(c, u"ui_button_dximg", true), a);
    EXPECT_EQ(c.loads, 1);  // made persistent through a counting use
    EXPECT_TRUE(rm.GetResource(a, true)->IsPersistent());
    rm.Register(new FakeResource(c, u"game_dximg", true), b);
    EXPECT_TRUE(rm.MarkPersistent(b));
    EXPECT_FALSE(rm.MarkPersistent(42));
    rm.SetFrameCounter(1000);
    rm.UnloadIdle();
    EXPECT_EQ(c.unloads, 0);
    rm.Release(a);
    rm.Release(a);
    EXPECT_NE(rm.GetResource(a, true), nullptr);
    EXPECT_EQ(rm.GetResource(a, true)->GetRefCount(), 0);
    EXPECT_EQ(c.deletes, 0);
}

TEST(ResourceManagerTest, ReleaseCountsDownAndOverReleaseIsHarmless) {
    ResourceManager rm;
    Counters c;
    int32_t id = 0;
    rm.Register(new FakeResource(c, u"x_sound", true), id);
    rm.GetResource(id, true)->AddRef();
    rm.Release(id);
    EXPECT_EQ(c.deletes, 0);
    rm.Release(id);
    EXPECT_EQ(c.deletes, 1);
    EXPECT_FALSE(rm.HasKey(u"x_sound"));
    EXPECT_EQ(rm.TimedCount(), 0u);
    rm.Release(id);
    rm.Release(12345);
    EXPECT_EQ(c.deletes, 1);
    EXPECT_EQ(rm.ResourceCount(), 0u);
}

TEST(ResourceManagerTest, ASecondRegistrationUnderAKeyTakesTheKeyOver) {
    ResourceManager rm;
    Counters c;
    int32_t older = 0;
    int32_t newer = 0;
    rm.Register(new FakeResource(c, u"same_dximg", true), older);
    rm.Register(new FakeResource(c, u"same_dximg", true), newer);
    rm.ComposeKey(u"same", u"_dximg");
    EXPECT_EQ(rm.FindIdByKey(), newer);
    // Releasing the older resource leaves the newer one's key in place.
    rm.Release(older);
    EXPECT_EQ(rm.FindIdByKey(u"same_dximg"), newer);
    rm.Release(newer);
    EXPECT_FALSE(rm.HasKey(u"same_dximg"));
}

TEST(ResourceManagerTest, KeysAreComposedInTheScratchBuffer) {
    ResourceManager rm;
    EXPECT_EQ(rm.ComposeKey(u"Audio\\click.ogg", u"_sound"), u"Audio\\click.ogg_sound");
    EXPECT_EQ(rm.ComposeDynamicKey(12), u"dyn_12_dxtex");
    Counters c;
    int32_t id = 0;
    rm.Register(new FakeResource(c, u"Case_dximg", true), id);
    EXPECT_TRUE(rm.HasKey(u"Case_dximg"));
    EXPECT_FALSE(rm.HasKey(u"case_dximg"));
    rm.DestroyAll();
    EXPECT_TRUE(rm.KeyScratch().empty());
    EXPECT_EQ(c.deletes, 1);
}

TEST(ResourceManagerTest, DeviceLossReleasesOnceAndReloadsOnNextUse) {
    ResourceManager rm;
    Counters c;
    int32_t a = 0;
    int32_t b = 0;
    rm.Register(new FakeResource(c, u"a_dximg", true), a);
    rm.Register(new FakeResource(c, u"b_dximg", true), b);
    rm.GetResource(a);
    rm.GetResource(b);
    rm.ReleaseDeviceObjects();
    EXPECT_EQ(c.deviceReleases, 2);
    EXPECT_EQ(rm.DeviceReleasedCount(), 2u);
    // A second destruction before the reload asks nothing.
    rm.ReleaseDeviceObjects();
    EXPECT_EQ(c.deviceReleases, 2);
    // A resource released in between leaves the list.
    rm.Release(b);
    EXPECT_EQ(rm.DeviceReleasedCount(), 1u);
    EXPECT_TRUE(rm.ReloadReleased());
    EXPECT_EQ(rm.DeviceReleasedCount(), 0u);
    EXPECT_EQ(c.loads, 2);  // released textures report not loaded: the pass leaves them
    rm.GetResource(a);
    EXPECT_EQ(c.loads, 3);
}

TEST(ResourceManagerTest, DestroyAllIgnoresCountsAndPersistence) {
    Counters c;
    {
        ResourceManager rm;
        int32_t id = 0;
        rm.Register(new FakeResource(c, u"p", true), id);
        rm.MarkPersistent(id);
        rm.GetResource(id, true)->AddRef();
        rm.Register(new FakeResource(c, u"q", false), id);
    }
    EXPECT_EQ(c.deletes, 2);
    EXPECT_EQ(ResourceManager::Get(), nullptr);
}

}  // namespace
}  // namespace ZelvEngine
