// The text texture cache: textures of rendered texts reused while asked for, timed out after
// 5000 ms of the tick count, emptied on device loss and rendered again afterwards.

#include "TextDrawSupport.h"

#include "engine/text/Font.h"
#include "engine/text/TextTextureCache.h"

#include <algorithm>

using namespace ZelvEngine;
using namespace texttest;

namespace {

uint32_t g_now = 1000;
uint32_t FakeTicks() { return g_now; }

class TextCacheTest : public TextDrawTest {
protected:
    void SetUp() override {
        TextDrawTest::SetUp();
        g_now = 1000;
        TextTextureCache::SetTickSource(&FakeTicks);
        font = Text().GetFont(Desc(u"DejaVu Sans", 16), false, false);
        ASSERT_GE(font, 0);
    }
    void TearDown() override {
        TextTextureCache::SetTickSource(nullptr);
        TextDrawTest::TearDown();
    }
    TextTextureRecord Get(const char16_t* text, uint32_t w = 40, uint32_t h = 20, uint32_t format = 0) {
        return Text().GetTextTexture(format, font, text, w, h);
    }
    TextTextureCache& Cache() { return Text().GetFontAt(font)->TextCache(); }
    bool Alive(int32_t id) { return resources->GetResource(id, true) != nullptr; }

    int32_t font = -1;
};

}  // namespace

TEST_F(TextCacheTest, NothingWithoutARunningDeviceOrABox) {
    EXPECT_EQ(Get(u"Hi").resourceId, 0) << "no device yet";
    ASSERT_TRUE(Start());
    for (auto [w, h] : {std::pair{0u, 20u}, std::pair{40u, 0u}}) {
        const TextTextureRecord r = Get(u"Hi", w, h);
        EXPECT_EQ(r.resourceId, 0);
        EXPECT_EQ(r.uRight, 0.0f);
        EXPECT_EQ(r.vTop, 0.0f);
    }
    EXPECT_EQ(Text().GetTextTexture(0, -1, u"Hi", 40, 20).resourceId, 0) << "no font";
    EXPECT_EQ(Cache().Size(), 0u);
}

TEST_F(TextCacheTest, TextureSizeAndCoordinates) {
    ASSERT_TRUE(Start());
    const TextTextureRecord r = Get(u"Wide", 301, 40);
    ASSERT_NE(r.resourceId, 0);
    uint32_t tw = 0, th = 0;
    Cache().GetTextureSize(0, tw, th);
    EXPECT_EQ(tw, 512u);
    EXPECT_EQ(th, 64u);
    EXPECT_FLOAT_EQ(r.uLeft, 0.5f / 512);
    EXPECT_FLOAT_EQ(r.uRight, 301.0f / 512 + 0.5f / 512);
    EXPECT_FLOAT_EQ(r.vBottom, -0.5f / 64);
    EXPECT_FLOAT_EQ(r.vTop, 40.0f / 64 - 0.5f / 64);

    // An odd width is drawn one pixel wider: a box one pixel wide needs a texture two wide.
    ASSERT_NE(Get(u"i", 1, 8).resourceId, 0);
    ASSERT_EQ(Cache().Size(), 2u);
    Cache().GetTextureSize(1, tw, th);  // sorted by code unit: "Wide" < "i"
    EXPECT_EQ(tw, 2u);
    EXPECT_EQ(th, 8u);
}

TEST_F(TextCacheTest, ReusesTexturesPerKeyAndTimesThemOut) {
    ASSERT_TRUE(Start());
    const int32_t a = Get(u"alpha").resourceId;
    ASSERT_NE(a, 0);
    EXPECT_EQ(Get(u"alpha").resourceId, a);
    // Another box, or another format, is another entry beside the first.
    const int32_t wider = Get(u"alpha", 60).resourceId;
    const int32_t centred = Get(u"alpha", 40, 20, kTextCenter).resourceId;
    EXPECT_NE(wider, a);
    EXPECT_NE(centred, a);
    EXPECT_NE(centred, wider);
    // Contradicting flags are cleaned before the lookup.
    EXPECT_EQ(Get(u"alpha", 40, 20, kTextCenter | kTextRight).resourceId, a);
    const int32_t b = Get(u"beta").resourceId;
    EXPECT_EQ(Cache().Size(), 4u);

    // "alpha" is asked for all along; the rest goes idle.
    for (int i = 0; i < 3; ++i) {
        g_now += 2000;
        EXPECT_EQ(Get(u"alpha").resourceId, a);
    }
    // Two steps a request: not everything idle goes at once.
    EXPECT_TRUE(Alive(a));
    size_t gone = 0;
    for (int32_t id : {wider, centred, b}) gone += !Alive(id);
    EXPECT_GE(gone, 1u);
    for (int i = 0; i < 4; ++i) Get(u"alpha");
    EXPECT_EQ(Cache().Size(), 1u);
    EXPECT_FALSE(Alive(wider) || Alive(centred) || Alive(b));
    EXPECT_TRUE(Alive(a));
    // A text asked for again after its time-out is drawn again.
    const int32_t b2 = Get(u"beta").resourceId;
    EXPECT_NE(b2, 0);
    EXPECT_NE(b2, b);
}

TEST_F(TextCacheTest, EntriesIdleExactlyTheLimitStay) {
    ASSERT_TRUE(Start());
    const int32_t a = Get(u"a").resourceId;
    const int32_t b = Get(u"b").resourceId;
    g_now += 5000;
    for (int i = 0; i < 4; ++i) Get(u"a");
    EXPECT_TRUE(Alive(b)) << "5000 ms is not more than 5000 ms";
    g_now += 1;
    for (int i = 0; i < 4; ++i) Get(u"a");
    EXPECT_FALSE(Alive(b));
    EXPECT_TRUE(Alive(a));
}

TEST_F(TextCacheTest, DeviceLossEmptiesTheCachesAndTextsAreDrawnAgain) {
    ASSERT_TRUE(Start());
    const int32_t a = Get(u"lost").resourceId;
    ASSERT_NE(a, 0);
    hookLog.clear();
    Device()->InjectDeviceLost();
    Frame([] {});
    for (int i = 0; i < 5 && render->State() != kRenderDeviceRunning; ++i) render->Update();
    ASSERT_EQ(render->State(), uint32_t(kRenderDeviceRunning));
    const auto text = std::find(hookLog.begin(), hookLog.end(), "text");
    ASSERT_NE(text, hookLog.end());
    ASSERT_NE(text + 1, hookLog.end());
    EXPECT_EQ(text[1], "canvas-release") << "the text caches go first";
    EXPECT_EQ(Cache().Size(), 0u);
    EXPECT_FALSE(Alive(a));
    const int32_t again = Get(u"lost").resourceId;
    EXPECT_NE(again, 0);
    EXPECT_NE(again, a);
}

TEST_F(TextCacheTest, FontsOutlivingTheResourceManagerLetGoQuietly) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Get(u"late").resourceId, 0);
    resources.reset();  // as at shutdown: resources go before the renderer's fonts
    Text().ClearTextCaches();
    EXPECT_EQ(Cache().Size(), 0u);
}
