/*
 * Checks how the small settings objects called nuggets are made from XML, read back and applied. A
 * test wraps its elements in a "Nuggets" element, CreateNuggets turns the recognised ones into a
 * NuggetList in document order, and the test then reads the typed settings or runs the two apply
 * passes. Class lookup goes through a registry, so the helper classes below must be registered as
 * well as declared. The list owns its nuggets and also remembers the movie class that they supply.
 */
#include "engine/scene/Nugget.h"

#include "engine/files/XmlNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ZelvEngine;

namespace {

std::unique_ptr<XmlNode> Parse(const std::string& text) {
    // A parse failure is reported together with its text, but the test goes on with a null
    // pointer; callers that dereference the result rely on well-formed input.
    auto root = ParseXmlText(text);
    EXPECT_NE(root, nullptr) << text;
    return root;
}

// The nuggets of one "Nuggets" element.
struct Loaded {
    explicit Loaded(const std::string& nuggets) {
        root = Parse("<Nuggets>" + nuggets + "</Nuggets>");
        EXPECT_TRUE(CreateNuggets(list, root.get()));
    }
    template <class T>
    const T* Get(size_t index) const {
        // Null stands for an index past the end as well as for a nugget of another class, so tests
        // assert on the result before they use it.
        return index < list.nuggets.size() ? instance_cast<T>(list.nuggets[index]) : nullptr;
    }
    // Declared before the list, so the nuggets are destroyed first and the XML they were read from
    // goes last.
    std::unique_ptr<XmlNode> root;
    NuggetList list;
};

// A registered class whose name looks like a nugget's but is not one.
class FakeNugget : public RObject {
    ZELV_DECLARE_RCLASS(FakeNugget)
};
// Derives from RObject directly, not from RNuggetBase; being in the registry must not be enough to
// get into a list.
ZELV_DEFINE_RCLASS_NAMED(FakeNugget, "RFakeNugget", RObject, ZELV_FACTORY(FakeNugget))

class NuggetTestMovie : public RObject {
    ZELV_DECLARE_RCLASS(NuggetTestMovie)
};
class NuggetTestButton : public NuggetTestMovie {
    ZELV_DECLARE_RCLASS(NuggetTestButton)
};
// Plain classes that serve as movie class names in the XML. They need registering so that a nugget
// can find them by name.
ZELV_DEFINE_RCLASS(NuggetTestMovie, RObject, ZELV_FACTORY(NuggetTestMovie))
ZELV_DEFINE_RCLASS(NuggetTestButton, NuggetTestMovie, ZELV_FACTORY(NuggetTestButton))

// Records its two passes, to see the order in which a list runs them.
std::string g_passes;
class RRecordNugget : public RNuggetBase {
    ZELV_DECLARE_RCLASS(RRecordNugget)
    bool Load(const XmlNode& element) override {
        m_tag = WideToNarrow(element.GetText(u"Tag"));
        return false;  // joins the list all the same
    }
    // Neither pass touches the instance, which is what lets the test hand in a null one.
    void Apply(Instance_Base*) override { g_passes += "A" + m_tag; }
    void PostApply(Instance_Base*) override { g_passes += "P" + m_tag; }
    std::string m_tag;
};
ZELV_DEFINE_RCLASS(RRecordNugget, RNuggetBase, ZELV_FACTORY(RRecordNugget))

}  // namespace

TEST(Nugget, PassesRunInListOrder) {
    Loaded loaded("<Record><Tag>1</Tag></Record><Record><Tag>2</Tag></Record>");
    ASSERT_EQ(loaded.list.nuggets.size(), 2u);
    // The string is global, so traces of an earlier run in the same process would otherwise add
    // up.
    g_passes.clear();
    ApplyNuggets(loaded.list, nullptr);
    // The first pass goes through the whole list before the second begins: the result is A1A2P1P2
    // and not A1P1A2P2. A nugget may therefore count on its neighbours' first pass in its own
    // second one.
    EXPECT_EQ(g_passes, "A1A2");
    ApplyNuggetsPost(loaded.list, nullptr);
    EXPECT_EQ(g_passes, "A1A2P1P2");
}

// Every nugget class is registered under its name, below RNuggetBase, and is made from its
// content element.
TEST(Nugget, ClassesAreRegisteredAndCreatedFromTheirElements) {
    struct Case {
        const char* className;
        const char* element;
    };
    // clang-format off
    const Case cases[] = {
        {"RMaterialNugget", "Material"},         {"RMovieClassNugget", "MovieClass"},
        {"RLuaClassNugget", "LuaClass"},         {"RHitTestTypeNugget", "HitTestType"},
        {"RVideoNugget", "Video"},               {"RSoundEffectNugget", "SoundEffect"},
        {"RImageCachingNugget", "ImageCaching"}, {"REffectNugget", "Effect"},
    };
    // clang-format on
    const RClass* base = RClassRegistry::Find("RNuggetBase");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base, RNuggetBase::StaticClass());
    // The base class is registered for lookups but cannot be created, as it is no usable nugget by
    // itself.
    EXPECT_FALSE(base->IsCreatable());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        const RClass* cls = RClassRegistry::Find(c.className);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->GetParent(), base);
        // Create returns an object that the caller owns. Here it never joins a list, so it has to
        // be destroyed by hand.
        RObject* object = cls->Create();
        ASSERT_NE(object, nullptr);
        EXPECT_NE(instance_cast<RNuggetBase>(object), nullptr);
        RObject::Destroy(object);

        Loaded loaded(std::string("<") + c.element + "/>");
        ASSERT_EQ(loaded.list.nuggets.size(), 1u);
        EXPECT_EQ(loaded.list.nuggets[0]->GetClass(), cls);
    }
}

TEST(Nugget, UnknownElementsAreSkipped) {
    Loaded loaded(
        "<Material/><Sparkle/><FakeNugget/><NuggetBase/><material/><Object/>"
        "<SoundEffect><EventName>a</EventName></SoundEffect>");
    // Two of the seven elements remain, and the sound nugget is at index 1: skipped elements leave
    // no gap and do not fail the call. Element names are matched with regard to case, so
    // "material" is skipped too.
    ASSERT_EQ(loaded.list.nuggets.size(), 2u);
    EXPECT_NE(loaded.Get<RMaterialNugget>(0), nullptr);
    EXPECT_NE(loaded.Get<RSoundEffectNugget>(1), nullptr);

    NuggetList list;
    // A missing parent element is the case that does fail.
    EXPECT_FALSE(CreateNuggets(list, nullptr));
}

TEST(Nugget, MaterialFlags) {
    struct Case {
        const char* name;
        const char* settings;
        uint32_t flags;
    };
    // Flags add up from separate parts. "additive" with "maskedout" gives 2 + 0x40000 + 0x80000 =
    // 0xC0002. Unknown words fall back to 1 for the material and to no masking, and MaskClear
    // counts only as "true" in any case, so "yes" adds nothing.
    const Case cases[] = {
        {"nothing", "", 1 + 0x80000},
        {"lower-case names", "<Material>additive</Material><Masking>maskedout</Masking>",
         2 + 0x40000 + 0x80000},
        {"mask clear in capitals", "<MaskClear>TRUE</MaskClear>", 1 + 0x20000 + 0x80000},
        {"no blend", "<Material>NoBlend</Material>", 0x80000},
        {"debug masked in", "<Material>Debug</Material><Masking>MaskedIn</Masking>", 5 + 0x10000 + 0x80000},
        {"mask layer", "<Material>MASKLAYER</Material><MaskClear>yes</MaskClear>", 4 + 0x80000},
        {"no texture", "<Material>NoTexture</Material>", 3 + 0x80000},
        {"unknown mode", "<Material>Glow</Material><Masking>Inside</Masking>", 1 + 0x80000},
        {"add colour only by number", "<Material>AddColor</Material>", 1 + 0x80000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outer element selects the nugget; the setting inside it that names the blend mode is
        // also called Material.
        Loaded loaded(std::string("<Material>") + c.settings + "</Material>");
        const auto* material = loaded.Get<RMaterialNugget>(0);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetRenderFlags(), c.flags);
    }
}

TEST(Nugget, MovieClassOfTheList) {
    // The first nugget that supplies a class gives the list its class.
    Loaded two(
        "<Material/><MovieClass><MovieClassName>NuggetTestButton</MovieClassName></MovieClass>"
        "<MovieClass><MovieClassName>NuggetTestMovie</MovieClassName></MovieClass>");
    // The material nugget in front supplies no class and is passed over, and the second class does
    // not replace the first.
    EXPECT_EQ(two.list.movieClass, NuggetTestButton::StaticClass());

    // An unknown name still joins the list, fails its load and supplies no class.
    auto unknown = Parse("<MovieClass><MovieClassName>NoSuchClass</MovieClassName></MovieClass>");
    RMovieClassNugget nugget;
    // Loaded by hand because a list hides the result: a nugget joins it even when its Load returns
    // false. Leaving the name out is no error, only a name that cannot be found is.
    EXPECT_FALSE(nugget.Load(*unknown));
    EXPECT_EQ(nugget.GetMovieClass(), nullptr);
    auto empty = Parse("<MovieClass/>");
    EXPECT_TRUE(nugget.Load(*empty));

    Loaded mixed(
        "<MovieClass><MovieClassName>NoSuchClass</MovieClassName></MovieClass>"
        "<MovieClass><MovieClassName>NuggetTestMovie</MovieClassName></MovieClass>");
    // The nugget with the unknown name keeps its place in the list but does not block the next one
    // from supplying the class.
    ASSERT_EQ(mixed.list.nuggets.size(), 2u);
    EXPECT_EQ(mixed.list.movieClass, NuggetTestMovie::StaticClass());

    // Adding nuggets that supply none keeps the class; clearing drops it.
    auto more = Parse("<Nuggets><Material/></Nuggets>");
    ASSERT_TRUE(CreateNuggets(mixed.list, more.get()));
    EXPECT_EQ(mixed.list.movieClass, NuggetTestMovie::StaticClass());
    ClearNuggets(mixed.list);
    EXPECT_TRUE(mixed.list.nuggets.empty());
    EXPECT_EQ(mixed.list.movieClass, nullptr);
}

TEST(Nugget, SettingsAreReadFromChildTexts) {
    Loaded loaded(
        "<LuaClass><LuaClassName>IntroPanel</LuaClassName></LuaClass>"
        "<HitTestType><HitTest>nonalpha</HitTest><Threshold>0x10</Threshold></HitTestType>"
        "<Video><FileName>video\\intro.ogv</FileName><FileNameAlpha>video\\a.ogv</FileNameAlpha>"
        "<AutoPlay>true</AutoPlay><Loop>True</Loop></Video>"
        "<ImageCaching><UseCacheTga>TRUE</UseCacheTga></ImageCaching>"
        "<Effect><EffectName>sparkle</EffectName><InstanceName>fx</InstanceName>"
        "<AutoPlay>True</AutoPlay><EffectX>512.5</EffectX><EffectY>-3</EffectY></Effect>"
        "<Effect><EffectName>smoke</EffectName><AutoPlay>true</AutoPlay></Effect>"
        "<SoundEffect><EventName>bttn_click</EventName><SoundName>click</SoundName></SoundEffect>"
        "<SoundEffect><EventName>BTTN_CLICK</EventName><SoundName>other</SoundName></SoundEffect>");
    // Elements become nuggets in document order, so the indexes used below follow the XML above;
    // adding an element in the middle shifts them.
    ASSERT_EQ(loaded.list.nuggets.size(), 8u);

    const auto* lua = loaded.Get<RLuaClassNugget>(0);
    ASSERT_NE(lua, nullptr);
    EXPECT_EQ(lua->GetLuaClassName(), "IntroPanel");

    const auto* hit = loaded.Get<RHitTestTypeNugget>(1);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetMode(), RHitTestTypeNugget::kNonAlpha);
    // The threshold may be written in hex: 0x10 is 16.
    EXPECT_EQ(hit->GetThreshold(), 16);

    // AutoPlay and Loop of a video count only when exactly "true".
    const auto* video = loaded.Get<RVideoNugget>(2);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetFileName(), u"video\\intro.ogv");
    EXPECT_EQ(video->GetAlphaFileName(), u"video\\a.ogv");
    EXPECT_TRUE(video->GetAutoPlay());
    EXPECT_FALSE(video->GetLoop());

    const auto* caching = loaded.Get<RImageCachingNugget>(3);
    ASSERT_NE(caching, nullptr);
    // This setting ignores case, unlike the flags of a video, so "TRUE" switches it on.
    EXPECT_TRUE(caching->GetUseCache());

    const auto* fx = loaded.Get<REffectNugget>(4);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->GetEffectName(), u"sparkle");
    EXPECT_EQ(fx->GetChildName(), u"fx");
    // "True" does not count here, as with a video; the second effect spells it "true" and does
    // play.
    EXPECT_FALSE(fx->GetAutoPlay());
    EXPECT_FLOAT_EQ(fx->GetX(), 512.5f);
    EXPECT_FLOAT_EQ(fx->GetY(), -3.0f);
    // Without an instance name the effect child is named after the effect.
    const auto* smoke = loaded.Get<REffectNugget>(5);
    ASSERT_NE(smoke, nullptr);
    EXPECT_TRUE(smoke->GetInstanceName().empty());
    EXPECT_EQ(smoke->GetChildName(), u"smoke");
    EXPECT_TRUE(smoke->GetAutoPlay());
    // A position that is not given reads as 0.
    EXPECT_FLOAT_EQ(smoke->GetX(), 0.0f);

    // The first sound nugget whose event matches without regard to case.
    const RSoundEffectNugget* sound = FindSoundEffectNugget(loaded.list, u"Bttn_Click");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetSoundName(), u"click");
    EXPECT_EQ(FindSoundEffectNugget(loaded.list, u"cb_click"), nullptr);
}

TEST(Nugget, HitTestModes) {
    struct Case {
        const char* text;
        int32_t mode;
    };
    // Modes are matched without regard to case. An unknown word and an empty text both fall back
    // to mode 0, the same as "All", and a threshold that is not given is 0.
    const Case cases[] = {{"All", 0}, {"NONALPHA", 1}, {"none", 2}, {"Some", 0}, {"", 0}};
    for (const Case& c : cases) {
        Loaded loaded(std::string("<HitTestType><HitTest>") + c.text + "</HitTest></HitTestType>");
        const auto* hit = loaded.Get<RHitTestTypeNugget>(0);
        ASSERT_NE(hit, nullptr) << c.text;
        EXPECT_EQ(hit->GetMode(), c.mode) << c.text;
        EXPECT_EQ(hit->GetThreshold(), 0) << c.text;
    }
}

TEST(Nugget, ListsMoveAndDestroy) {
    Loaded loaded("<Material/><LuaClass/>");
    // Moving hands the nuggets over and leaves the source empty, so when both lists are destroyed
    // each nugget is deleted only once.
    NuggetList moved(std::move(loaded.list));
    EXPECT_EQ(moved.nuggets.size(), 2u);
    EXPECT_TRUE(loaded.list.nuggets.empty());
    NuggetList assigned;
    auto other = Parse("<Nuggets><Video/></Nuggets>");
    ASSERT_TRUE(CreateNuggets(assigned, other.get()));
    assigned = std::move(moved);  // the video nugget is destroyed
    EXPECT_EQ(assigned.nuggets.size(), 2u);
    DestroyNuggets(assigned);
    // The list must be left empty, or its own destructor would meet the destroyed nuggets again.
    EXPECT_TRUE(assigned.nuggets.empty());
}
