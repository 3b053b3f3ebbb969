// Text instances: outline texts draw their ink inside their box at its alignment and in their
// colour, shadows come first, copies share the font, text tracks make the right class.

#include "../text/TextDrawSupport.h"

#include "engine/files/XmlNode.h"
#include "engine/scene/Definition.h"
#include "engine/scene/DefinitionMovie.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/scene/SceneHost.h"
#include "engine/scene/TextInstance.h"

#include <map>

using namespace ZelvEngine;
using namespace texttest;

namespace {

class TextInstanceTest : public TextDrawTest {
protected:
    // A text in a 40 x 30 box at (12, 9) of the 64 x 48 back buffer.
    std::unique_ptr<TextureText> MakeText(const char16_t* text, uint32_t format, uint32_t color = 0xFF0000) {
        auto t = std::make_unique<TextureText>();
        t->Init(u"t");
        t->SetBoxWidth(40);
        t->SetBoxHeight(30);
        EXPECT_TRUE(t->SetFont(u"DejaVu Sans", 12, false, false));
        t->SetFormat(format);
        t->SetText(text);
        t->SetColor(color);
        t->SetPosition(12, 9);
        return t;
    }
    void Draw(Instance_Base& t) {
        Frame([&] { t.Render(Matrix3::Identity(), 1.0f); });
    }
};

}  // namespace

TEST_F(TextInstanceTest, InkLiesInsideTheBoxAtItsAlignment) {
    ASSERT_TRUE(Start());
    constexpr int kLeft = 12, kTop = 9, kRight = 12 + 40, kBottom = 9 + 30;
    struct Case {
        uint32_t format;
        const char* name;
    };
    for (const Case& c : {Case{0, "left top"}, Case{kTextCenter | kTextVCenter, "centre"},
                          Case{kTextRight | kTextBottom, "right bottom"}}) {
        SCOPED_TRACE(c.name);
        auto t = MakeText(u"\u2588\u2588", c.format);
        Draw(*t);
        const InkBox ink = FindInk();
        ASSERT_FALSE(ink.Empty());
        EXPECT_GE(ink.left, kLeft);
        EXPECT_LT(ink.right, kRight);
        EXPECT_GE(ink.top, kTop);
        EXPECT_LT(ink.bottom, kBottom);
        const int leftGap = ink.left - kLeft, rightGap = kRight - 1 - ink.right;
        const int topGap = ink.top - kTop, bottomGap = kBottom - 1 - ink.bottom;
        if (c.format == 0) {
            EXPECT_LT(leftGap, rightGap);
            EXPECT_LT(topGap, bottomGap);
        } else if (c.format & kTextCenter) {
            EXPECT_LE(std::abs(leftGap - rightGap), 4);
            EXPECT_LE(std::abs(topGap - bottomGap), 6);
        } else {
            EXPECT_GT(leftGap, rightGap);
            EXPECT_GT(topGap, bottomGap);
        }
        // Full blocks: solid ink in the text's colour.
        const uint32_t centre = Pixel((ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2);
        EXPECT_TRUE(rendertest::NearRgb(centre, 0xFF0000, 16));
    }
}

TEST_F(TextInstanceTest, ColourAndOpacityApply) {
    ASSERT_TRUE(Start());
    auto t = MakeText(u"\u2588", kTextCenter | kTextVCenter, 0x0000FF);
    Draw(*t);
    InkBox ink = FindInk();
    ASSERT_FALSE(ink.Empty());
    const int cx = (ink.left + ink.right) / 2, cy = (ink.top + ink.bottom) / 2;
    EXPECT_TRUE(rendertest::NearRgb(Pixel(cx, cy), 0x0000FF, 16));
    // Half the opacity of the parent: half-way to the grey background.
    Frame([&] { t->Render(Matrix3::Identity(), 0.5f); });
    EXPECT_TRUE(rendertest::NearRgb(Pixel(cx, cy), 0x4040BF, 16));
    // Text never coloured keeps its initial 0xFFFFFFFF, alpha included: it does not fade.
    auto white = std::make_unique<TextureText>();
    white->Init(u"w");
    white->SetBoxWidth(40);
    white->SetBoxHeight(30);
    ASSERT_TRUE(white->SetFont(u"DejaVu Sans", 12, false, false));
    white->SetFormat(kTextCenter | kTextVCenter);
    white->SetText(u"\u2588");
    white->SetPosition(12, 9);
    Frame([&] { white->Render(Matrix3::Identity(), 0.5f); });
    EXPECT_TRUE(rendertest::NearRgb(Pixel(cx, cy), 0xFFFFFF, 16));
}

TEST_F(TextInstanceTest, WithoutAFontTheBoxIsTheMissingTextureQuad) {
    ASSERT_TRUE(Start());
    TextureText t;
    t.Init(u"t");
    t.SetBoxWidth(10);
    t.SetBoxHeight(6);
    t.SetText(u"x");
    t.SetPosition(4, 4);
    Draw(t);
    EXPECT_TRUE(rendertest::NearRgb(Pixel(8, 6), 0xFF00FF));
    EXPECT_TRUE(rendertest::NearRgb(Pixel(20, 20), kBackground));
}

TEST_F(TextInstanceTest, QuadDropShadowDrawsFourShadowsThenTheText) {
    ASSERT_TRUE(Start());
    auto t = MakeText(u"\u2588", kTextCenter | kTextVCenter, 0x00FF00);
    t->SetDropShadow(2, 2, 0xFF000000);
    t->SetQuadDropShadow(true);
    SpriteBatch* batch = render->GetSpriteBatch();
    t->Render(Matrix3::Identity(), 1.0f);
    EXPECT_EQ(batch->QueuedVertexCount(), 5u * 4);
    batch->DropQueued();
    t->SetQuadDropShadow(false);
    t->Render(Matrix3::Identity(), 1.0f);
    EXPECT_EQ(batch->QueuedVertexCount(), 2u * 4);
    batch->DropQueued();

    // The text is drawn last: its own colour in the middle, black shadow at the rim.
    t->SetQuadDropShadow(true);
    Draw(*t);
    const InkBox ink = FindInk();
    ASSERT_FALSE(ink.Empty());
    const int cx = (ink.left + ink.right) / 2, cy = (ink.top + ink.bottom) / 2;
    EXPECT_TRUE(rendertest::NearRgb(Pixel(cx, cy), 0x00FF00, 16));
    EXPECT_TRUE(rendertest::NearRgb(Pixel(ink.left + 1, cy), 0x000000, 16));
    EXPECT_TRUE(rendertest::NearRgb(Pixel(ink.right - 1, cy), 0x000000, 16));
}

TEST_F(TextInstanceTest, CopiesShareTheFontEntry) {
    auto a = std::make_unique<TextureText>();
    a->Init(u"a");
    ASSERT_TRUE(a->SetFont(u"DejaVu Sans", 14, false, false));
    const int32_t index = a->GetFontIndex();
    a->SetText(u"copied");
    a->SetBoxWidth(33);
    a->SetColor(0x123456);
    auto b = std::make_unique<TextureText>();
    b->Init(u"b");
    b->CopyFrom(*a);
    EXPECT_EQ(b->GetFontIndex(), index);
    EXPECT_EQ(Text().GetReferenceCount(index), 2);
    EXPECT_EQ(b->GetText(), u"copied");
    EXPECT_EQ(b->GetBoxWidth(), 33u);
    EXPECT_EQ(b->GetColor(), 0x123456u);
    // A failed font change keeps the font.
    EXPECT_FALSE(b->SetFont(u"No Such Face", 14, false, false));
    EXPECT_EQ(b->GetFontIndex(), index);
    // A plain text source leaves no font.
    Instance_Text plain;
    plain.Init(u"p");
    auto c = std::make_unique<TextureText>();
    c->Init(u"c");
    ASSERT_TRUE(c->SetFont(u"DejaVu Sans", 14, false, false));
    EXPECT_EQ(Text().GetReferenceCount(index), 3);
    c->CopyFrom(plain);
    EXPECT_EQ(c->GetFontIndex(), -1);
    EXPECT_EQ(Text().GetReferenceCount(index), 2);
    a.reset();
    EXPECT_EQ(Text().GetReferenceCount(index), 1);
    b.reset();
    EXPECT_EQ(Text().GetReferenceCount(index), 0);
}

TEST_F(TextInstanceTest, TextIsLocalisedWhenSetAndMeasured) {
    TextureText t;
    t.Init(u"t");
    EXPECT_EQ(t.GetKind(), InstanceKind::Text);
    EXPECT_FALSE(t.GetInputEnabled());
    t.SetText(u"|String|name|Player|");
    EXPECT_EQ(t.GetText(), u"Player");
    ASSERT_TRUE(t.SetFont(u"DejaVu Sans", 14, false, false));
    t.SetBoxWidth(200);
    const TextSize own = t.MeasureOwnText();
    EXPECT_GT(own.width, 20);
    EXPECT_GT(own.height, 8);
    EXPECT_EQ(t.MeasureText(u"Player").width, own.width);
    float corners[8];
    t.SetBoxHeight(30);
    ASSERT_TRUE(t.UpdateBounds(corners));
    EXPECT_EQ(std::vector<float>(corners, corners + 8), (std::vector<float>{0, 0, 0, 30, 200, 0, 200, 30}));
    // A plain text measures nothing and has no font.
    Instance_Text plain;
    plain.SetText(u"abc");
    EXPECT_EQ(plain.MeasureOwnText().width, 0);
    EXPECT_FALSE(plain.SetFont(u"DejaVu Sans", 14, false, false));
    EXPECT_EQ(plain.GetFontIndex(), -1);
}

TEST_F(TextInstanceTest, ClassRecords) {
    struct Row {
        RInstanceClass* cls;
        const char* name;
        const char16_t* display;
        RClass* parent;
    };
    for (const Row& r :
         {Row{Instance_Text::StaticClass(), "Instance_Text", u"Text", Instance_Base::StaticClass()},
          Row{TextureText::StaticClass(), "TextureText", u"TextureText", Instance_Text::StaticClass()},
          Row{BitmapText::StaticClass(), "BitmapText", u"TextureText", Instance_Text::StaticClass()}}) {
        EXPECT_EQ(RClassRegistry::Find(r.name), r.cls);
        EXPECT_EQ(r.cls->GetDisplayName(), r.display);
        EXPECT_EQ(r.cls->GetParent(), r.parent);
        RObject* made = r.cls->Create();
        EXPECT_NE(instance_cast<Instance_Text>(made), nullptr);
        RObject::Destroy(made);
    }
}

TEST_F(TextInstanceTest, TextTracksMakeTextChildren) {
    content.Write("fonts/tiny.fnt", R"(<font><common lineHeight="8" scaleW="8" scaleH="8" pages="0"/>
        <chars><char id="65" x="0" y="0" width="4" height="6" xoffset="0" yoffset="1" xadvance="5" page="0"/></chars></font>)");
    DefinitionLibrary library;
    BasicSceneHost host(&library);
    auto doc = ParseXmlText(R"(<Definitions><Definition type="movie" name="m" length="2" fps="30">
      <Instance type="text" instancename="outline" text="|String|x|Hello|" face="DejaVu Sans" size="12"
                color="0x11223344" align="center" width="99" height="19" depth="1" create="0" death="2" regx="0" regy="0"><Frame/></Instance>
      <Instance type="text" instancename="bitmap" text="AA" face="tiny.fnt" size="12"
                color="0" align="left" width="99" height="19" depth="2" create="0" death="2" regx="0" regy="0"><Frame/></Instance>
      <Instance type="text" instancename="upper" text="A" face="tiny.FNT" size="12"
                color="0" align="left" width="9" height="9" depth="3" create="0" death="2" regx="0" regy="0"><Frame/></Instance>
    </Definition></Definitions>)");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(library.LoadDefinitionsFile(*doc));
    auto* movie = dynamic_cast<Definition_Movie*>(library.FindDefinition(u"m"));
    ASSERT_NE(movie, nullptr);
    std::vector<std::unique_ptr<Instance_Base>> made;
    for (int32_t i = 0; i < 3; ++i) made.emplace_back(movie->CreateTrackInstance(i));
    std::map<WString, Instance_Text*> byName;
    for (size_t i = 0; i < made.size(); ++i) {
        auto* t = instance_cast<Instance_Text>(made[i].get());
        ASSERT_NE(t, nullptr);
        byName[t->GetName()] = t;
        EXPECT_FALSE(t->GetInputEnabled());
        EXPECT_EQ(t->GetKind(), InstanceKind::Text);
        EXPECT_EQ(t->GetTrackIndex(), int32_t(i));
    }
    Instance_Text* outline = byName[u"outline"];
    ASSERT_NE(instance_cast<TextureText>(outline), nullptr);
    EXPECT_GE(outline->GetFontIndex(), 0);
    EXPECT_EQ(outline->GetText(), u"Hello");
    EXPECT_EQ(outline->GetColor(), 0x223344u);
    EXPECT_EQ(outline->GetBoxWidth(), 100u);
    EXPECT_EQ(outline->GetBoxHeight(), 20u);
    auto* bitmap = instance_cast<BitmapText>(byName[u"bitmap"]);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bitmap->GetFontData(), nullptr);
    EXPECT_EQ(bitmap->GetQuads().size(), 2u) << "box and font set before the text";
    EXPECT_NE(instance_cast<TextureText>(byName[u"upper"]), nullptr) << "the extension is case-sensitive";
}
