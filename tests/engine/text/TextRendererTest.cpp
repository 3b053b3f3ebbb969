// Font table, font configuration and font lookup of the TextRenderer.

#include "TextTestSupport.h"

#include "engine/files/XmlNode.h"
#include "engine/text/Font.h"
#include "engine/text/FreeTypeFont.h"

using namespace ZelvEngine;
using texttest::ContentFolder;
using texttest::Desc;
using texttest::TextEnv;

namespace {

// Each test starts with regular and bold Sans plus regular Mono on disk, and builds its own
// TextEnv in the body. Extra fonts or a configuration must be written before that TextEnv, because
// the library's contents are checked straight after construction.
class TextRendererFixture : public ::testing::Test {
protected:
    void SetUp() override {
        content.CopyFont("DejaVuSans.ttf");
        content.CopyFont("DejaVuSans-Bold.ttf");
        // The stored name differs from the family name and has an upper-case extension, so finding
        // "DejaVu Sans Mono" later shows that the scan ignores extension case and takes the family
        // from the font itself.
        content.CopyFont("DejaVuSansMono.ttf", "Mono.TTF");
    }
    ContentFolder content;
};

std::unique_ptr<XmlNode> Xml(const std::string& text) { return ParseXmlText(text); }

}  // namespace

TEST_F(TextRendererFixture, TextFontRequestsShareMatchingEntries) {
    TextEnv env(content);
    TextRenderer& tr = env.Renderer();
    EXPECT_EQ(TextRenderer::Get(), &tr);
    // The first request creates the entry with one reference. The two matching requests below
    // return the same index and raise the count to 2 and then 3.
    int32_t a = tr.GetFont(Desc(u"DejaVu Sans", 20, true), false, false);
    ASSERT_GE(a, 0);
    EXPECT_EQ(tr.GetFont(Desc(u"DejaVu Sans", 20, true), false, false), a);
    EXPECT_EQ(tr.GetReferenceCount(a), 2);
    // Names are matched without regard to case, so this must not open a second entry.
    EXPECT_EQ(tr.GetFont(Desc(u"dejavu SANS", 20, true), false, false), a);
    EXPECT_EQ(tr.GetReferenceCount(a), 3);
    int32_t other = tr.GetFont(Desc(u"DejaVu Sans", 21, true), false, false);
    EXPECT_GE(other, 0);
    EXPECT_NE(other, a);
    // Underline belongs to the key just as size does, although the same bold face serves both
    // requests.
    int32_t underlined = tr.GetFont(Desc(u"DejaVu Sans", 20, true, false, true), false, false);
    EXPECT_GE(underlined, 0);
    EXPECT_NE(underlined, a);
}

TEST_F(TextRendererFixture, TextFontRequestsThatNoFaceServesFail) {
    TextEnv env(content);
    TextRenderer& tr = env.Renderer();
    // Each case breaks one requirement. Size 3 fails while size 4 succeeds below, which pins the
    // lower limit. The style cases show that a missing bold or italic face is not replaced by the
    // regular one.
    struct Case {
        const char* what;
        FontDesc desc;
    } cases[] = {
        {"size 3", Desc(u"DejaVu Sans", 3)},
        {"empty name", Desc(u"", 20)},
        {"unknown face", Desc(u"No Such Face", 20)},
        {"italic without an italic face", Desc(u"DejaVu Sans", 20, false, true)},
        {"bold without a bold face", Desc(u"DejaVu Sans Mono", 20, true)},
    };
    for (const Case& c : cases) EXPECT_EQ(tr.GetFont(c.desc, false, false), -1) << c.what;
    EXPECT_GE(tr.GetFont(Desc(u"DejaVu Sans", 4), false, false), 0);
    // The five failed requests left no slots behind; the one entry is the size 4 font.
    EXPECT_EQ(tr.FontTableSize(), 1u);
    // Nothing measured or drawn for -1.
    TextSize s = tr.MeasureText(-1, u"abc");
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.height, 0);
    TextBitmapBuffer buf(8, 8, TextPixelFormat::B8G8R8A8);
    EXPECT_FALSE(tr.RenderText(-1, u"abc", 8, 8, 0, buf.View()));
}

TEST_F(TextRendererFixture, TextDebugAndRawFontsAreNotSharedWithTextFonts) {
    TextEnv env(content);
    TextRenderer& tr = env.Renderer();
    // One description is requested three times and only the two flags differ. The count of 1 on
    // the plain entry shows that the other two requests did not add to it.
    int32_t plain = tr.GetFont(Desc(u"DejaVu Sans", 16), false, false);
    int32_t raw = tr.GetFont(Desc(u"DejaVu Sans", 16), true, false);
    int32_t gdi = tr.GetFont(Desc(u"DejaVu Sans", 16), true, true);
    ASSERT_GE(plain, 0);
    ASSERT_GE(raw, 0);
    ASSERT_GE(gdi, 0);
    EXPECT_NE(plain, raw);
    EXPECT_NE(raw, gdi);
    EXPECT_NE(plain, gdi);
    EXPECT_EQ(tr.GetReferenceCount(plain), 1);
    auto* rawFont = dynamic_cast<FreeTypeFont*>(tr.GetFontAt(raw));
    ASSERT_NE(rawFont, nullptr);
    // A raw font has its alignment offset and height multiplier zeroed, while the plain font below
    // keeps the built-in left offset of 2.
    EXPECT_EQ(rawFont->Options().leftOffset.x, 0);
    EXPECT_EQ(rawFont->Options().heightMultiplier, 0.0);
    auto* plainFont = dynamic_cast<FreeTypeFont*>(tr.GetFontAt(plain));
    EXPECT_EQ(plainFont->Options().leftOffset.x, 2);
    EXPECT_EQ(tr.GetFontAt(gdi)->IsValid(), true);
    // With both flags set the entry is valid but of another class than FreeTypeFont, so callers
    // must not assume that type for every index.
    EXPECT_EQ(dynamic_cast<FreeTypeFont*>(tr.GetFontAt(gdi)), nullptr);
}

TEST_F(TextRendererFixture, TextReleaseShrinksAtTheEndAndReusesMiddleSlots) {
    TextEnv env(content);
    TextRenderer& tr = env.Renderer();
    int32_t a = tr.GetFont(Desc(u"DejaVu Sans", 10), false, false);
    int32_t b = tr.GetFont(Desc(u"DejaVu Sans", 11), false, false);
    int32_t c = tr.GetFont(Desc(u"DejaVu Sans", 12), false, false);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    ASSERT_EQ(c, 2);
    // This second reference to b makes the count 2, so the first release leaves the font alive and
    // only the second one frees it.
    tr.GetFont(Desc(u"DejaVu Sans", 11), false, false);
    tr.ReleaseFont(b);
    EXPECT_EQ(tr.GetReferenceCount(b), 1);
    tr.ReleaseFont(b);
    EXPECT_EQ(tr.GetFontAt(b), nullptr);
    // The freed middle slot stays as a null entry, because removing it would shift c from index 2
    // and invalidate the index its holder keeps.
    EXPECT_EQ(tr.FontTableSize(), 3u);
    // A new size takes the free slot 1 before the table grows.
    EXPECT_EQ(tr.GetFont(Desc(u"DejaVu Sans", 13), false, false), b);
    // Releasing the last slot shortens the table from 3 to 2, so the later release of c refers to
    // an index past the end.
    tr.ReleaseFont(c);
    EXPECT_EQ(tr.FontTableSize(), 2u);
    // Out of range and free slots are ignored.
    tr.ReleaseFont(-1);
    tr.ReleaseFont(7);
    tr.ReleaseFont(c);
    EXPECT_EQ(tr.FontTableSize(), 2u);
    EXPECT_EQ(tr.GetReferenceCount(a), 1);
}

TEST_F(TextRendererFixture, TextFolderScanLoadsFontsWithoutConfiguration) {
    content.Write("fonts/readme.txt", "not a font");
    TextEnv env(content);
    // Three faces, each once, with the file names the listing gave.
    ASSERT_EQ(env.Library().Faces().size(), 3u);
    std::vector<std::u16string> families;
    for (const auto& f : env.Library().Faces()) families.push_back(f->family);
    // The family is searched for rather than expected at a position, since the order of the folder
    // listing is not part of the contract.
    EXPECT_NE(std::find(families.begin(), families.end(), u"DejaVu Sans Mono"), families.end());
    EXPECT_EQ(env.Library().Defaults().gamma, 1.1);
    EXPECT_EQ(env.Library().Defaults().loadFlags, 0u);
}

TEST_F(TextRendererFixture, TextBadFontFilesAreSkipped) {
    // The extension gets these files past the scan's name filter, so rejection has to come from
    // their content.
    content.Write("fonts/garbage.ttf", std::string(4096, '\x5A'));
    content.Write("fonts/empty.otf", "");
    std::string sans = texttest::ReadFileBytes(std::string(texttest::kDejaVu) + "DejaVuSerif.ttf");
    // The first 2000 bytes keep the real font header but lose most of the data it points to. The
    // next file puts the OpenType CFF signature in front of TrueType data, so signature and
    // content disagree.
    content.Write("fonts/cut.ttf", sans.substr(0, 2000));
    content.Write("fonts/cut.otf", "OTTO" + sans.substr(4, 300));
    TextEnv env(content);
    for (const auto& f : env.Library().Faces()) {
        EXPECT_NE(f->fileName, u"garbage.ttf");
        EXPECT_NE(f->fileName, u"empty.otf");
    }
    // Whatever FreeType made of the cut files, using them neither crashes nor reads out of bounds.
    TextRenderer& tr = env.Renderer();
    int32_t serif = tr.GetFont(Desc(u"DejaVu Serif", 14), false, false);
    // Either result is accepted for a cut file: -1, or a font that has to survive measuring and
    // drawing.
    if (serif >= 0) {
        TextBitmapBuffer buf(64, 32, TextPixelFormat::B8G8R8A8);
        tr.MeasureText(serif, u"Serif");
        tr.RenderText(serif, u"Serif", 64, 32, 0, buf.View());
    }
    EXPECT_GE(tr.GetFont(Desc(u"DejaVu Sans", 14), false, false), 0);
}

TEST_F(TextRendererFixture, TextConfigurationFilesAliasesAndRenderEntries) {
    // A listed file that the folder scan would not take (no font extension), a system font
    // found by file name, an alias and render entries.
    content.CopyFont("DejaVuSerif.ttf", "serif.bin");
    content.Write("fonts/fonts.xml", R"(<fonts>
  <options gamma="1.5" antialias="light" offsetLeftAlign="5,-6"/>
  <file src="serif.bin"/>
  <file src="DejaVuSansMono-Bold.ttf" system="true"/>
  <file src="missing.ttf"/>
  <alias><from name="Title" bold="1"/><to name="DejaVu Sans" bold="true"/></alias>
  <alias><from name="Broken"/></alias>
  <alias><from name=""/><to name="DejaVu Sans"/></alias>
  <render name="DejaVu Serif" antialias="none" gamma="2"/>
  <render name="DejaVu Sans" size="0x10" disableHinting="yes"/>
</fonts>)");
    TextEnv env(content);
    FontLibrary& lib = env.Library();
    EXPECT_EQ(lib.Defaults().gamma, 1.5);
    // The no-bitmap flag is expected although the configuration does not ask for it; the antialias
    // value only chooses the target.
    EXPECT_EQ(lib.Defaults().loadFlags, uint32_t(kLoadTargetLight | kLoadNoBitmap));
    EXPECT_EQ(lib.Defaults().leftOffset.x, 5);
    EXPECT_EQ(lib.Defaults().leftOffset.y, -6);
    EXPECT_EQ(lib.Defaults().centerOffset.y, -3);  // not given: built-in default
    // Of the three aliases, the one without a target and the one with an empty source name are
    // dropped.
    ASSERT_EQ(lib.Aliases().size(), 1u);

    FontMatch serif10 = lib.FindFont(u"DejaVu Serif", false, false, 10, false, false);
    FontMatch serif40 = lib.FindFont(u"dejavu serif", false, false, 40, false, true);
    ASSERT_NE(serif10.face, nullptr);
    EXPECT_EQ(serif10.face->fileName, u"serif.bin");
    // A size-0 render entry serves every size, and the raw flag does not touch its options.
    EXPECT_EQ(serif10.options.loadFlags, uint32_t(kLoadTargetMono | kLoadNoBitmap));
    EXPECT_EQ(serif40.options.loadFlags, uint32_t(kLoadTargetMono | kLoadNoBitmap));
    EXPECT_EQ(serif40.options.gamma, 2.0);
    // The render entry sets no offset, so the 5 is inherited from the options element.
    EXPECT_EQ(serif40.options.leftOffset.x, 5);

    // The system font came from the machine's fonts by its file name.
    FontMatch monoBold = lib.FindFont(u"DejaVu Sans Mono", true, false, 12, false, false);
    ASSERT_NE(monoBold.face, nullptr);
    EXPECT_EQ(monoBold.face->fileName, u"DejaVuSansMono-Bold.ttf");

    // The alias maps a bold "Title" to the bold face; the render entry is for size 16 only.
    FontMatch title = lib.FindFont(u"TITLE", true, false, 16, false, false);
    ASSERT_NE(title.face, nullptr);
    EXPECT_TRUE(title.face->bold);
    // An alias matches on style as well as name. The regular "Title" has no alias and no face of
    // its own, so the lookup fails.
    EXPECT_EQ(lib.FindFont(u"Title", false, false, 16, false, false).face, nullptr);
    FontMatch sans16 = lib.FindFont(u"DejaVu Sans", false, false, 16, false, false);
    FontMatch sans17 = lib.FindFont(u"DejaVu Sans", false, false, 17, false, false);
    // The size "0x10" is read as hexadecimal 16. The entry adds no-hinting to the inherited light
    // target, and size 17 gets the defaults alone.
    EXPECT_EQ(sans16.options.loadFlags, uint32_t(kLoadTargetLight | kLoadNoHinting | kLoadNoBitmap));
    EXPECT_EQ(sans17.options.loadFlags, uint32_t(kLoadTargetLight | kLoadNoBitmap));
    // No render entry covers size 17, so the raw flag takes effect: offsets become 0 but the
    // configured gamma of 1.5 stays. Compare serif40, where a matching entry kept its offset.
    FontMatch raw17 = lib.FindFont(u"DejaVu Sans", false, false, 17, false, true);
    EXPECT_EQ(raw17.options.leftOffset.x, 0);
    EXPECT_EQ(raw17.options.rightOffset.x, 0);
    EXPECT_EQ(raw17.options.gamma, 1.5);
    EXPECT_GE(env.Renderer().GetFont(Desc(u"Title", 16, true), false, false), 0);
}

TEST(TextRenderOptions, AttributesInheritFromTheBase) {
    // The base lacks the no-bitmap flag, yet every expected result has it. A missing or empty
    // attribute inherits the base value, an unknown antialias word acts like "normal", and "no"
    // removes an inherited flag.
    FontRenderOptions base;
    base.loadFlags = kLoadTargetLight | kLoadNoHinting;
    base.gamma = 1.7;
    struct Case {
        const char* xml;
        uint32_t flags;
    } cases[] = {
        {"<r/>", kLoadTargetLight | kLoadNoHinting | kLoadNoBitmap},
        {"<r antialias=''/>", kLoadTargetLight | kLoadNoHinting | kLoadNoBitmap},
        {"<r antialias='NORMAL'/>", kLoadNoHinting | kLoadNoBitmap},
        {"<r antialias='None'/>", kLoadTargetMono | kLoadNoHinting | kLoadNoBitmap},
        {"<r antialias='fuzzy'/>", kLoadNoHinting | kLoadNoBitmap},
        {"<r disableHinting='no'/>", kLoadTargetLight | kLoadNoBitmap},
        {"<r disableAutoHinting='T' forceAutoHinting='y'/>",
         kLoadTargetLight | kLoadNoHinting | kLoadNoAutohint | kLoadForceAutohint | kLoadNoBitmap},
    };
    for (const Case& c : cases) {
        auto node = Xml(c.xml);
        ASSERT_NE(node, nullptr) << c.xml;
        FontRenderOptions o = ReadFontRenderOptions(*node, base);
        EXPECT_EQ(o.loadFlags, c.flags) << c.xml;
        EXPECT_EQ(o.gamma, 1.7) << c.xml;
    }
    // The offset pair is split by a semicolon here and by a comma in the configuration test; both
    // forms must parse. A single number sets x.
    auto node = Xml("<r gamma='2.5' heightMultiplier='1.25' offsetRightAlign='-7;8' offsetCenterAlign='4'/>");
    FontRenderOptions o = ReadFontRenderOptions(*node, base);
    EXPECT_EQ(o.gamma, 2.5);
    EXPECT_EQ(o.heightMultiplier, 1.25);
    EXPECT_EQ(o.rightOffset.x, -7);
    EXPECT_EQ(o.rightOffset.y, 8);
    EXPECT_EQ(o.centerOffset.x, 4);
    EXPECT_EQ(o.leftOffset.x, 2);
}

TEST(TextRendererFormat, ContradictingPairsAreCleared) {
    // Bits 0x1 and 0x2, 0x4 and 0x8, and 0x10 and 0x20 exclude each other, and a pair with both
    // set loses both. For example, 0x3A drops 0x30 and leaves 0xA, while 0x15 has one bit of each
    // pair and passes unchanged.
    EXPECT_EQ(TextRenderer::CleanFormat(0x3), 0u);
    EXPECT_EQ(TextRenderer::CleanFormat(0x1 | 0xC), 0x1u);
    EXPECT_EQ(TextRenderer::CleanFormat(0x30 | 0x2 | 0x8), 0xAu);
    EXPECT_EQ(TextRenderer::CleanFormat(0x15), 0x15u);
}

TEST(TextRendererServices, WithoutFileManagerNoFontIsValid) {
    // No TextEnv is used, so no file manager exists. The library must still be there, only empty,
    // and a lookup fails with -1 instead of crashing.
    TextRenderer tr;
    EXPECT_TRUE(tr.Library()->Faces().empty());
    EXPECT_EQ(tr.GetFont(Desc(u"DejaVu Sans", 12), false, false), -1);
}
