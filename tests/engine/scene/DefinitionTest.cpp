/*
 * Takes definition XML from text to finished objects and checks what the library, its images and
 * its movies make of it. The fixture tests put files into a map, mount a library list and then
 * look definitions up by name and index; the plain tests parse a root and hand it straight to the
 * library, or call a helper function directly. Movies get the closest look, since their labels,
 * events and frame elements are resolved at load into target frames and one key per frame. Other
 * cases show which input fails a file and which is merely passed over.
 */
#include "engine/scene/Definition.h"
#include "engine/scene/DefinitionMovie.h"

#include "engine/files/FileManager.h"
#include "engine/files/XmlCache.h"
#include "engine/files/XmlNode.h"
#include "support/MemorySource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

using namespace ZelvEngine;

namespace {

constexpr float kPi = 3.14159265f;

// A parse error is recorded together with the text, but EXPECT does not stop the caller, which
// then receives null.
std::unique_ptr<XmlNode> Parse(const std::string& text) {
    auto root = ParseXmlText(text);
    EXPECT_NE(root, nullptr) << text;
    return root;
}

// Content files served from memory through the file manager and the XML cache, as a mount
// sees them.
class DefinitionLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The source is given the address of the map, so files that a test writes or replaces
        // after SetUp are seen by the next read.
        source = new ZelvTest::MemorySource(&content);
        ASSERT_TRUE(files.AddSource(source));
    }

    // The parsed roots live only until this returns, so whatever the library keeps has to be its
    // own. Without meta text the meta root is null, and check decides whether library tracks must
    // name known definitions.
    bool Mount(const std::string& libraries, const std::string& meta = std::string(), bool check = true) {
        auto librariesRoot = Parse(libraries);
        std::unique_ptr<XmlNode> metaRoot = meta.empty() ? nullptr : Parse(meta);
        return library.Load(u"main", nullptr, librariesRoot.get(), metaRoot.get(), check);
    }

    // Tests the type before the cast, so an image under that name answers null just like a missing
    // name. The default index of -1 asks for the newest definition.
    const Definition_Movie* Movie(const char16_t* name, int32_t index = -1) {
        Definition_Base* d = library.FindDefinition(name, index);
        if (!d || d->GetType() != Definition_Base::kMovie) return nullptr;
        return static_cast<const Definition_Movie*>(d);
    }

    // Declared before files and therefore destroyed after it: the source owned by files points
    // into this map.
    std::map<WString, std::string> content;
    XmlCache cache;
    FileManager files;
    ZelvTest::MemorySource* source = nullptr;  // owned by files
    DefinitionLibrary library;
};

// The bi numbers of btn_up vary in base and spacing. The double blank after 48 adds no empty
// number, 0x10 reads as 16, and 010 is octal and reads as 8.
const char* const kImages = R"(<Definitions>
  <Definition type="image" name="star" src="images\star.png"/>
  <Definition type="image" name="btn_up" src="images\buttons.png" bi="160 48  150 40 0x10 010 5 4"/>
</Definitions>)";

// The spellings "Movie" and "TEXT" load although other content here writes them in small letters,
// so these types ignore case. Event types do not: "Stop" is refused in the table of bad
// definitions.
const char* const kMovies = R"(<Definitions>
  <Definition type="Movie" name="Panel" length="6" fps="30">
    <Label name="in" frame="0"/>
    <Label name="idle" frame="3"/>
    <Event frame="0" type="play"/>
    <Event frame="2" type="gotoLabelAndPlay" targetframe="idle"/>
    <Event frame="4" type="gotoAndStop" targetframe="1"/>
    <Event frame="5" type="stop"/>
    <Event frame="5" type="deleteSelf"/>
    <Event frame="3" type="gotoLabelAndStop" targetframe="nowhere"/>
    <Instance type="library" instancename="pic" definition="star" depth="2" create="1" death="6"
              regx="16" regy="8.5" userdata="kind=decor">
      <Frame alpha="0" transform="1,0,0,1,10,20"/>
      <Frame length="2" alpha="50" color="16711680" transform="0,1,-1,0,0,0"/>
      <Frame length="0" alpha="100" transform="0,-1,1,0,5,5"/>
    </Instance>
    <Instance type="TEXT" instancename="caption" text="Hi.  there,  " face="DejaVu Sans**"
              size="24" color="0xFFFFFF" bold="1" align="right" valign="bottom" width="400"
              height="40" depth="1" create="0" death="6" regx="0" regy="0">
      <Frame transform="1,0,0,1,12,22"/>
    </Instance>
  </Definition>
</Definitions>)";

}  // namespace

TEST_F(DefinitionLibraryTest, LoadsImagesAndMoviesWithTimeline) {
    content[u"images.xml"] = kImages;
    content[u"movies.xml"] = kMovies;
    ASSERT_TRUE(Mount(R"(<libraries><library file="images.xml"/><library file="movies.xml"/></libraries>)"));
    // Counts names of both kinds together: star, btn_up and Panel.
    EXPECT_EQ(library.GetNameCount(), 3u);

    // Image definitions: src and the eight atlas numbers with their bases.
    auto* star = static_cast<Definition_Image*>(library.FindDefinition(u"star"));
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->GetType(), Definition_Base::kImage);
    EXPECT_EQ(star->GetSrc(), u"images\\star.png");
    EXPECT_FALSE(star->HasAtlas());
    auto* up = static_cast<Definition_Image*>(library.FindDefinition(u"btn_up"));
    ASSERT_NE(up, nullptr);
    const Definition_Image::AtlasRect& a = up->GetAtlas();
    EXPECT_EQ(a.logicalWidth, 160u);
    EXPECT_EQ(a.logicalHeight, 48u);
    EXPECT_EQ(a.width, 150u);
    EXPECT_EQ(a.height, 40u);
    EXPECT_EQ(a.x, 16u);
    EXPECT_EQ(a.y, 8u);
    EXPECT_EQ(a.offsetX, 5u);
    EXPECT_EQ(a.offsetY, 4u);

    const Definition_Movie* panel = Movie(u"Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetName(), u"Panel");
    EXPECT_EQ(panel->GetLibrary(), &library);
    EXPECT_EQ(panel->GetLength(), 6u);
    EXPECT_EQ(panel->GetFps(), 30u);

    // Labels and events; the later of two events on frame 5 wins, the jump to an unknown
    // label is left out.
    ASSERT_EQ(panel->GetLabels().size(), 2u);
    EXPECT_EQ(*panel->FindLabel(3), u"idle");
    // Starts at a frame the movie does not have, so reading 3 afterwards proves that the lookup
    // wrote it.
    uint32_t frame = 99;
    EXPECT_TRUE(panel->FindLabelFrame(u"idle", frame));
    EXPECT_EQ(frame, 3u);
    // Unlike track names in the meta document, labels are compared with regard to case.
    EXPECT_FALSE(panel->FindLabelFrame(u"IDLE", frame));
    // Six Event elements leave four events: the two on frame 5 become one, and the one on frame 3
    // is dropped.
    ASSERT_EQ(panel->GetEvents().size(), 4u);
    EXPECT_EQ(panel->FindEvent(0)->kind, MovieEvent::kPlay);
    // A jump to a label is turned into a plain jump while loading. "idle" sits on frame 3, so only
    // the kind and that number remain and playback needs no label search.
    EXPECT_EQ(panel->FindEvent(2)->kind, MovieEvent::kGotoAndPlay);
    EXPECT_EQ(panel->FindEvent(2)->targetFrame, 3u);
    EXPECT_EQ(panel->FindEvent(3), nullptr);
    EXPECT_EQ(panel->FindEvent(4)->kind, MovieEvent::kGotoAndStop);
    EXPECT_EQ(panel->FindEvent(4)->targetFrame, 1u);
    EXPECT_EQ(panel->FindEvent(5)->kind, MovieEvent::kDeleteSelf);

    // Library track: attributes and one key per frame of the movie, from its create frame.
    ASSERT_EQ(panel->GetTracks().size(), 2u);
    const MovieTrack& pic = panel->GetTracks()[0];
    EXPECT_EQ(pic.kind, MovieTrack::kLibrary);
    EXPECT_EQ(pic.trackIndex, 0);
    EXPECT_EQ(pic.definition, u"star");
    EXPECT_EQ(pic.instanceName, u"pic");
    EXPECT_EQ(pic.depth, 2u);
    EXPECT_EQ(pic.createFrame, 1u);
    EXPECT_EQ(pic.deathFrame, 6u);
    EXPECT_FLOAT_EQ(pic.regX, 16.0f);
    EXPECT_FLOAT_EQ(pic.regY, 8.5f);
    EXPECT_EQ(pic.userData, u"kind=decor");
    // The number of keys follows the movie length of 6, not the life of the track, which runs from
    // frame 1 to 6 and would give five.
    ASSERT_EQ(pic.keys.size(), 6u);
    // The first element covers key 0, the second with length 2 covers keys 1 and 2, and the last
    // with length 0 takes the remaining 3 to 5. Alpha is a percentage, so 50 becomes 0.5.
    const float expectedOpacity[6] = {0.0f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f};
    // Rotations are kept from 0 up to a full turn, so the transform 0,-1,1,0 reads as three
    // quarters instead of minus one quarter.
    const float expectedRotation[6] = {0.0f, kPi / 2, kPi / 2, 3 * kPi / 2, 3 * kPi / 2, 3 * kPi / 2};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(pic.keys[k].opacity, expectedOpacity[k]);
        EXPECT_NEAR(pic.keys[k].rotation, expectedRotation[k], 1e-5f);
    }
    EXPECT_FLOAT_EQ(pic.keys[0].x, 10.0f);
    EXPECT_FLOAT_EQ(pic.keys[0].y, 20.0f);
    // -1 marks a key whose element has no color attribute; 16711680 on the next key is 0xFF0000.
    EXPECT_EQ(pic.keys[0].color, -1);
    EXPECT_EQ(pic.keys[1].color, 16711680);
    EXPECT_FLOAT_EQ(pic.keys[5].x, 5.0f);

    // Keys by movie frame: frame F reads key F - create, nothing before create or past the end.
    EXPECT_EQ(panel->GetKey(0, 0), nullptr);
    EXPECT_EQ(panel->GetKey(0, 1), &pic.keys[0]);
    // The track is created at frame 1, so frame 6 reads key 5, the last one. Frame 7 would need
    // key 6 and gets null.
    EXPECT_EQ(panel->GetKey(0, 6), &pic.keys[5]);
    EXPECT_EQ(panel->GetKey(0, 7), nullptr);
    // Only tracks 0 and 1 exist, so an index past the end or below zero answers null before any
    // key is read.
    EXPECT_EQ(panel->GetKey(2, 1), nullptr);
    EXPECT_EQ(panel->GetKey(-1, 1), nullptr);

    // Text track.
    const MovieTrack& caption = panel->GetTracks()[1];
    EXPECT_EQ(caption.kind, MovieTrack::kText);
    EXPECT_EQ(caption.trackIndex, 1);
    // The two blanks after the full stop shrink to one because a letter follows; the two after the
    // comma stay because the text ends there.
    EXPECT_EQ(caption.text, u"Hi. there,  ");
    // The asterisks at the end of the face attribute are cut off.
    EXPECT_EQ(caption.face, u"DejaVu Sans");
    EXPECT_EQ(caption.textSize, 24u);
    EXPECT_EQ(caption.textColor, 0xFFFFFFu);
    EXPECT_EQ(caption.bold, 1);
    EXPECT_EQ(caption.alignment, MovieTrack::kAlignRight + MovieTrack::kVAlignBottom);
    // Both sizes are stored one larger than written: 400 becomes 401 and 40 becomes 41.
    EXPECT_EQ(caption.width, 401u);
    EXPECT_EQ(caption.height, 41u);
    ASSERT_EQ(caption.keys.size(), 6u);
    // Text positions are moved by -2; no alpha reads as transparent.
    EXPECT_FLOAT_EQ(caption.keys[0].x, 10.0f);
    // Taken from the last key on purpose of coverage: the single Frame element fills all six keys,
    // and 22 - 2 gives 20 in each of them.
    EXPECT_FLOAT_EQ(caption.keys[5].y, 20.0f);
    EXPECT_FLOAT_EQ(caption.keys[3].opacity, 0.0f);
}

TEST_F(DefinitionLibraryTest, SharedNamesKeepEveryDefinitionAndLookupTakesTheLast) {
    content[u"a.xml"] = R"(<D><Definition type="image" name="Button" src="a.png"/></D>)";
    content[u"b.xml"] = R"(<D><Definition type="image" name="Button" src="b.png"/>
                              <Definition type="image" name="Button" src="c.png"/></D>)";
    ASSERT_TRUE(Mount(R"(<L><library file="a.xml"/><library file="b.xml"/></L>)"));
    // a.xml adds one definition. b.xml holds two under the same name, of which only c.png is kept,
    // so the name ends up with two.
    ASSERT_EQ(library.GetDefinitionCount(u"Button"), 2u);  // in one file the later wins
    auto src = [&](int32_t index) {
        auto* d = static_cast<Definition_Image*>(library.FindDefinition(u"Button", index));
        return d ? d->GetSrc() : WString(u"<none>");
    };
    EXPECT_EQ(src(-1), u"c.png");
    EXPECT_EQ(src(0), u"a.png");
    EXPECT_EQ(src(1), u"c.png");
    EXPECT_EQ(src(2), u"<none>");
    // Only -1 has the special meaning of "newest"; -2 does not count back from the end.
    EXPECT_EQ(src(-2), u"<none>");
    EXPECT_EQ(library.FindDefinition(u"Button", 1)->GetIndex(), 1);
    EXPECT_EQ(library.FindDefinition(u"button"), nullptr);
    EXPECT_EQ(library.FindDefinition(u""), nullptr);

    // A remount appends the same definitions again; the newest answers -1.
    ASSERT_TRUE(Mount(R"(<L><library file="a.xml"/></L>)"));
    // The copy from the first mount stays at index 0, so indices handed out earlier still lead to
    // the same definitions.
    EXPECT_EQ(library.GetDefinitionCount(u"Button"), 3u);
    EXPECT_EQ(src(-1), u"a.png");
    EXPECT_EQ(library.FindDefinition(u"Button")->GetIndex(), 2);
}

TEST_F(DefinitionLibraryTest, DefinitionsOfOneFileAreAddedInNameOrder) {
    auto root = Parse(R"(<D><Definition type="image" name="b" src="1"/>
                            <Definition type="image" name="a" src="2"/></D>)");
    // Puts "a" into the library beforehand. The file then appends to a known name once and brings
    // one new name, which is what the two counters tell apart.
    ASSERT_TRUE(library.AddImageDefinition(u"a", u"0"));
    DefinitionLibrary::LoadCounts counts;
    ASSERT_TRUE(library.LoadDefinitionsFile(*root, &counts));
    EXPECT_EQ(counts.newNames, 1u);
    EXPECT_EQ(counts.appended, 1u);
    EXPECT_EQ(library.FindDefinition(u"a")->GetIndex(), 1);
    EXPECT_EQ(library.FindDefinition(u"b")->GetIndex(), 0);
}

// Every structural error fails the definition, and with it the whole file.
TEST_F(DefinitionLibraryTest, BadDefinitionsFailTheirFile) {
    // Left open: each case that uses it adds its own content and the closing tag.
    const char* const movieHead = R"(<Definition type="movie" name="M" length="3" fps="30">)";
    // A complete library track. It makes up the two oversized movies in the table and also the
    // skeleton that must load at the end.
    const std::string track =
        R"(<Instance type="library" instancename="i" definition="x" depth="1" create="0" death="3" regx="0" regy="0"><Frame alpha="100" transform="1,0,0,1,0,0"/></Instance>)";
    // Has no align attribute, so that each text case can put its own align and valign in front.
    const std::string text =
        R"(text="t" face="f" size="10" color="0" width="1" height="1" depth="1" create="0" death="3" regx="0" regy="0")";
    // The movie with nine tracks and a length of 0x100000 is about the sum: at one key per movie
    // frame it asks for 9 x 1048576 = 9437184 keys. The case with tabs shows that only blanks
    // separate the numbers of bi.
    struct Case {
        const char* name;
        std::string definition;
    };
    // clang-format off
    const Case cases[] = {
        {"no type", R"(<Definition name="x" src="a.png"/>)"},
        {"no name", R"(<Definition type="image" src="a.png"/>)"},
        {"unknown type", R"(<Definition type="sound" name="x" src="a.png"/>)"},
        {"image without src", R"(<Definition type="image" name="x"/>)"},
        {"bi with seven numbers", R"(<Definition type="image" name="x" src="a" bi="1 2 3 4 5 6 7"/>)"},
        {"bi with nine numbers", R"(<Definition type="image" name="x" src="a" bi="1 2 3 4 5 6 7 8 9"/>)"},
        {"bi split by tabs", "<Definition type=\"image\" name=\"x\" src=\"a\" bi=\"1\t2\t3\t4\t5\t6\t7\t8\"/>"},
        {"movie without length", R"(<Definition type="movie" name="M" fps="30"/>)"},
        {"movie without fps", R"(<Definition type="movie" name="M" length="3"/>)"},
        {"label without name", std::string(movieHead) + R"(<Label frame="1"/></Definition>)"},
        {"label with empty frame", std::string(movieHead) + R"(<Label name="a" frame=""/></Definition>)"},
        {"event of unknown type", std::string(movieHead) + R"(<Event frame="1" type="Stop"/></Definition>)"},
        {"event with empty frame", std::string(movieHead) + R"(<Event frame="" type="stop"/></Definition>)"},
        {"jump without target", std::string(movieHead) + R"(<Event frame="1" type="gotoAndPlay"/></Definition>)"},
        {"label jump with empty target", std::string(movieHead) + R"(<Event frame="1" type="gotoLabelAndStop" targetframe=""/></Definition>)"},
        {"track of unknown type", std::string(movieHead) + R"(<Instance type="image" instancename="i" definition="x" depth="1" create="0" death="3" regx="0" regy="0"><Frame/></Instance></Definition>)"},
        {"track without regy", std::string(movieHead) + R"(<Instance type="library" instancename="i" definition="x" depth="1" create="0" death="3" regx="0"><Frame/></Instance></Definition>)"},
        {"library track without definition", std::string(movieHead) + R"(<Instance type="library" instancename="i" depth="1" create="0" death="3" regx="0" regy="0"><Frame/></Instance></Definition>)"},
        {"track without frames", std::string(movieHead) + R"(<Instance type="library" instancename="i" definition="x" depth="1" create="0" death="3" regx="0" regy="0"/></Definition>)"},
        {"text without face", std::string(movieHead) + R"(<Instance type="text" instancename="t" text="t" size="10" color="0" align="left" width="1" height="1" depth="1" create="0" death="3" regx="0" regy="0"><Frame/></Instance></Definition>)"},
        {"text with bad align", std::string(movieHead) + "<Instance type=\"text\" instancename=\"t\" align=\"Center\" " + text + "><Frame/></Instance></Definition>"},
        {"text with bad valign", std::string(movieHead) + "<Instance type=\"text\" instancename=\"t\" align=\"left\" valign=\"middle\" " + text + "><Frame/></Instance></Definition>"},
        {"length beyond any timeline", R"(<Definition type="movie" name="M" length="0xFFFFFFFF" fps="30">)" + track + "</Definition>"},
        {"keys beyond the bound", R"(<Definition type="movie" name="M" length="0x100000" fps="30">)" + track + track + track + track + track + track + track + track + track + "</Definition>"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new library for every case, so a name count of 0 speaks for this file alone and
        // nothing carries over from the case before.
        DefinitionLibrary fresh;
        // The good definitions of the file are not added either.
        auto root =
            Parse("<D><Definition type=\"image\" name=\"good\" src=\"g.png\"/>" + c.definition + "</D>");
        // Makes sure the XML itself is well formed, so the refusal below comes from the definition
        // rules and not from the parser.
        ASSERT_NE(root, nullptr);
        EXPECT_FALSE(fresh.LoadDefinitionsFile(*root));
        EXPECT_EQ(fresh.GetNameCount(), 0u);
    }

    // The same skeletons load when the fault is taken out.
    auto good = Parse(std::string("<D>") + movieHead + track +
                      "<Instance type=\"text\" instancename=\"t\" align=\"left\" valign=\"top\" " + text +
                      "><Frame/></Instance></Definition></D>");
    // The track names a definition "x" that this library does not have, and the file still loads:
    // references are a separate check.
    EXPECT_TRUE(library.LoadDefinitionsFile(*good));
}

TEST_F(DefinitionLibraryTest, FailingMountsAnswerFalse) {
    content[u"good.xml"] = R"(<D><Definition type="image" name="first" src="a.png"/></D>)";
    content[u"bad.xml"] = R"(<D><Definition type="image" name="second" src="a.png" bi="1"/></D>)";
    content[u"broken.xml"] = "<D><Definition";
    // Well formed and complete, but its track points to a name that no file provides.
    content[u"refs.xml"] = R"(<D><Definition type="movie" name="M" length="1" fps="1">
        <Instance type="library" instancename="i" definition="missing" depth="1" create="0" death="1" regx="0" regy="0"><Frame/></Instance>
      </Definition></D>)";

    // A bad file: false at once, the definitions of earlier files stay, later files are not read.
    EXPECT_FALSE(
        Mount(R"(<L><library file="good.xml"/><library file="bad.xml"/><library file="never.xml"/></L>)"));
    EXPECT_NE(library.FindDefinition(u"first"), nullptr);
    EXPECT_EQ(library.FindDefinition(u"second"), nullptr);

    // Three ways to have no document behind a library element: no file attribute, a file that does
    // not exist, and one that does not parse.
    EXPECT_FALSE(Mount(R"(<L><library/></L>)"));
    EXPECT_FALSE(Mount(R"(<L><library file="absent.xml"/></L>)"));
    EXPECT_FALSE(Mount(R"(<L><library file="broken.xml"/></L>)"));

    // A library track naming an unknown definition fails only when references are checked.
    DefinitionLibrary unchecked;
    auto refs = Parse(R"(<L><library file="refs.xml"/></L>)");
    // With checking off the load answers true although "missing" is unknown; asking for the check
    // afterwards finds it.
    EXPECT_TRUE(unchecked.Load(u"main", nullptr, refs.get(), nullptr, false));
    EXPECT_FALSE(unchecked.CheckReferences());
    EXPECT_FALSE(Mount(R"(<L><library file="refs.xml"/></L>)"));
    // References are looked up when the check runs, so supplying the name later is enough and the
    // movie need not be read again.
    ASSERT_TRUE(library.AddImageDefinition(u"missing", u"m.png"));
    EXPECT_TRUE(library.CheckReferences());

    // An empty library list mounts.
    EXPECT_TRUE(Mount("<libraries/>"));
}

TEST_F(DefinitionLibraryTest, DefinitionsFileIsReadAfresh) {
    content[u"defs.xml"] = R"(<D><Definition type="image" name="a" src="old.png"/></D>)";
    // Brings the old text into the XML cache first. A mount that settled for the cached document
    // would answer old.png below.
    ASSERT_NE(cache.GetDocument(u"defs.xml"), nullptr);
    content[u"defs.xml"] = R"(<D><Definition type="image" name="a" src="new.png"/></D>)";
    ASSERT_TRUE(Mount(R"(<L><library file="defs.xml"/></L>)"));
    EXPECT_EQ(static_cast<Definition_Image*>(library.FindDefinition(u"a"))->GetSrc(), u"new.png");
}

// A list that names itself (or the meta document) must not destroy the root being read.
TEST_F(DefinitionLibraryTest, LibraryListNamingItselfIsReadAsItStands) {
    content[u"libraries.xml"] =
        R"(<L><library file="libraries.xml"/><library file="libraries_meta.xml"/></L>)";
    content[u"libraries_meta.xml"] = R"(<M><library file="libraries_meta.xml"/></M>)";
    // Both roots belong to the cache and go to Load as they are, unlike the private copies Mount
    // makes. Reading a file of the same name afresh would replace the document while its elements
    // are being walked.
    const XmlNode* librariesRoot = cache.GetDocument(u"libraries.xml");
    const XmlNode* metaRoot = cache.GetDocument(u"libraries_meta.xml");
    ASSERT_NE(librariesRoot, nullptr);
    ASSERT_NE(metaRoot, nullptr);
    EXPECT_TRUE(library.Load(u"main", nullptr, librariesRoot, metaRoot, true));
    // Neither document holds a Definition element, so reading them as definition files is valid
    // and adds nothing.
    EXPECT_EQ(library.GetNameCount(), 0u);
    // The same address as before shows that the cached document was not replaced during the load.
    EXPECT_EQ(cache.GetDocument(u"libraries.xml"), librariesRoot);
}

TEST_F(DefinitionLibraryTest, MetaAttachesNuggetsToDefinitionsAndTracks) {
    content[u"movies.xml"] = kMovies;
    content[u"images.xml"] = kImages;
    // Besides the two matching definitions it holds entries that lead nowhere: an unknown
    // definition, one without a name, an unknown track, and a track without nuggets. The mount has
    // to succeed regardless.
    const char* const meta = R"(<libraries_meta>
      <Definition name="star"><Nuggets><Material><Material>Additive</Material></Material></Nuggets></Definition>
      <Definition name="Panel">
        <Nuggets>
          <SoundEffect><EventName>bttn_click</EventName><SoundName>click</SoundName></SoundEffect>
        </Nuggets>
        <Instance name="PIC"><Nuggets><Material><Material>NoBlend</Material></Material><LuaClass><LuaClassName>Pic</LuaClassName></LuaClass></Nuggets></Instance>
        <Instance name="nothing"><Nuggets><Material/></Nuggets></Instance>
        <Instance name="caption"/>
      </Definition>
      <Definition name="unknown"><Nuggets><Material/></Nuggets></Definition>
      <Definition><Nuggets><Material/></Nuggets></Definition>
    </libraries_meta>)";
    ASSERT_TRUE(Mount(R"(<L><library file="images.xml"/><library file="movies.xml"/></L>)", meta));

    const Definition_Base* star = library.FindDefinition(u"star");
    ASSERT_EQ(star->GetNuggets().nuggets.size(), 1u);
    // instance_cast gives null for an object of another class, so the next check also confirms the
    // kind of nugget made from the Material element.
    const auto* material = instance_cast<RMaterialNugget>(star->GetNuggets().nuggets[0]);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetRenderFlags(), 2u + 0x80000u);

    const Definition_Movie* panel = Movie(u"Panel");
    ASSERT_EQ(panel->GetNuggets().nuggets.size(), 1u);
    // The event was written as bttn_click, so the search by event name ignores case.
    EXPECT_NE(FindSoundEffectNugget(panel->GetNuggets(), u"BTTN_CLICK"), nullptr);
    // The track is found without regard to case; unknown track names change nothing.
    ASSERT_EQ(panel->GetTracks()[0].nuggets.nuggets.size(), 2u);
    // The caption entry in the meta document has no Nuggets element and leaves its track empty.
    EXPECT_EQ(panel->GetTracks()[1].nuggets.nuggets.size(), 0u);

    // ClearNuggets empties the definition and its tracks.
    const_cast<Definition_Movie*>(panel)->ClearNuggets();
    EXPECT_TRUE(panel->GetNuggets().nuggets.empty());
    EXPECT_TRUE(panel->GetTracks()[0].nuggets.nuggets.empty());
}

TEST_F(DefinitionLibraryTest, AddAndRemoveImageDefinitions) {
    EXPECT_FALSE(library.AddImageDefinition(u"", u"a.png"));
    ASSERT_TRUE(library.AddImageDefinition(u"splash", u"splash.png"));
    auto* splash = static_cast<Definition_Image*>(library.FindDefinition(u"splash"));
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->GetSrc(), u"splash.png");
    // The first definition under a name gets index 0, the same numbering that loading from files
    // uses.
    EXPECT_EQ(splash->GetIndex(), 0);
    EXPECT_FALSE(splash->HasAtlas());
    EXPECT_TRUE(splash->GetNuggets().nuggets.empty());

    // A second one under a taken name is indexed by its place, so a lookup by its index finds
    // it rather than the first.
    ASSERT_TRUE(library.AddImageDefinition(u"splash", u"other.png"));
    Definition_Base* second = library.FindDefinition(u"splash");
    EXPECT_EQ(second->GetIndex(), 1);
    EXPECT_EQ(library.FindDefinition(u"splash", second->GetIndex()), second);

    library.RemoveDefinitions(u"splash");
    // An unknown or empty name is simply passed over. The call before it took away both
    // definitions named splash at once, which leaves no name behind.
    library.RemoveDefinitions(u"unknown");
    library.RemoveDefinitions(u"");
    EXPECT_EQ(library.GetNameCount(), 0u);
    EXPECT_EQ(library.FindDefinition(u"splash"), nullptr);
}

TEST(DefinitionImage, LayoutOverTexture) {
    DefinitionLibrary library;
    // In order, the eight numbers of cell are logical size 160 x 48, picture size 100 x 40, place
    // in the texture 20, 8 and offset inside the logical area 30, 4.
    auto root = Parse(R"(<D><Definition type="image" name="plain" src="p.png"/>
                           <Definition type="image" name="cell" src="a.png" bi="160 48 100 40 20 8 30 4"/></D>)");
    ASSERT_TRUE(library.LoadDefinitionsFile(*root));
    const auto* plain = static_cast<Definition_Image*>(library.FindDefinition(u"plain"));
    const auto* cell = static_cast<Definition_Image*>(library.FindDefinition(u"cell"));

    // A 100 x 50 picture in a 128 x 64 texture.
    ImageLayout layout = plain->ComputeLayout(100, 50, 128, 64);
    EXPECT_EQ(layout.width, 100u);
    EXPECT_EQ(layout.height, 50u);
    EXPECT_FLOAT_EQ(layout.uvLeft, 0.0f);
    // Only part of the texture is covered by the picture, so the right edge is 100 / 128 = 0.78125
    // and not 1; stretching to 1 would show the unused border.
    EXPECT_FLOAT_EQ(layout.uvRight, 100.0f / 128.0f);
    EXPECT_FLOAT_EQ(layout.uvBottom, 50.0f / 64.0f);
    // The quad matrix takes a unit square centred on the origin to pixels, so the corner (0.5,
    // 0.5) lands on the full picture size.
    Vector2 corner = Matrix3::TransformPoint(layout.quad, {0.5f, 0.5f});
    EXPECT_FLOAT_EQ(corner.x, 100.0f);
    EXPECT_FLOAT_EQ(corner.y, 50.0f);

    // An atlas cell: logical size, picture rectangle at its offset, texture rectangle of the cell.
    layout = cell->ComputeLayout(512, 64, 512, 64);
    EXPECT_EQ(layout.width, 160u);
    EXPECT_EQ(layout.height, 48u);
    corner = Matrix3::TransformPoint(layout.quad, {-0.5f, -0.5f});
    EXPECT_FLOAT_EQ(corner.x, 30.0f);
    EXPECT_FLOAT_EQ(corner.y, 4.0f);
    corner = Matrix3::TransformPoint(layout.quad, {0.5f, 0.5f});
    // Offset plus picture size: 30 + 100 = 130 across and 4 + 40 = 44 down. The logical 160 x 48
    // does not stretch the picture.
    EXPECT_FLOAT_EQ(corner.x, 130.0f);
    EXPECT_FLOAT_EQ(corner.y, 44.0f);
    EXPECT_FLOAT_EQ(layout.uvLeft, 20.0f / 512.0f);
    EXPECT_FLOAT_EQ(layout.uvTop, 8.0f / 64.0f);
    // The far edges are place plus size over the texture size: (20 + 100) / 512 and (8 + 40) / 64.
    EXPECT_FLOAT_EQ(layout.uvRight, 120.0f / 512.0f);
    EXPECT_FLOAT_EQ(layout.uvBottom, 48.0f / 64.0f);

    // Without a texture: finite numbers, nothing to sample.
    for (const Definition_Image* d : {plain, cell}) {
        // Zero sizes must not be divided by, as a NaN or infinity in the quad or the texture
        // rectangle would spread into whatever is computed from it.
        layout = d->ComputeLayout(0, 0, 0, 0);
        EXPECT_EQ(layout.uvRight, 0.0f);
        EXPECT_EQ(layout.uvBottom, 0.0f);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(layout.quad.m[r][c]));
    }
    EXPECT_EQ(plain->ComputeLayout(0, 0, 0, 0).width, 0u);
    // The size of an atlas image comes from its bi numbers and is known without a texture; a plain
    // image takes the picture size and so has none.
    EXPECT_EQ(cell->ComputeLayout(0, 0, 0, 0).width, 160u);
}

TEST(DefinitionMovie, TransformDecomposition) {
    struct Case {
        const char* name;
        // The six numbers in the order of the transform attribute, the last two being the
        // position.
        float t[6];
        bool text;
        // Filled as x, y, scale x, scale y and rotation; the two values after those are not
        // compared below.
        MovieKey expected;
    };
    const float pi = kPi;
    // Two negative diagonal values are a half turn with positive scales, while one alone is a
    // mirror and goes into scale x. A d of 0.995 becomes 1 beside an a of 1, yet stays when a is
    // 0.995 too. With everything zero there is no angle to find, and the rotation has to be a
    // plain 0.
    const Case cases[] = {
        {"identity", {1, 0, 0, 1, 10, 20}, false, {10, 20, 1, 1, 0, 0, -1}},
        {"quarter turn", {0, 1, -1, 0, 0, 0}, false, {0, 0, 1, 1, pi / 2, 0, -1}},
        {"three quarters", {0, -1, 1, 0, 0, 0}, false, {0, 0, 1, 1, 3 * pi / 2, 0, -1}},
        {"half turn", {-1, 0, 0, -1, 0, 0}, false, {0, 0, 1, 1, pi, 0, -1}},
        {"mirror", {-1, 0, 0, 1, 0, 0}, false, {0, 0, -1, 1, 0, 0, -1}},
        {"scaled", {2, 0, 0, 3, 0, 0}, false, {0, 0, 2, 3, 0, 0, -1}},
        {"snapped d", {1, 0, 0, 0.995f, 0, 0}, false, {0, 0, 1, 1, 0, 0, -1}},
        {"not snapped", {0.995f, 0, 0, 0.995f, 0, 0}, false, {0, 0, 0.995f, 0.995f, 0, 0, -1}},
        {"scaled to nothing", {0, 0, 0, 0, 4, 4}, false, {4, 4, 0, 0, 0, 0, -1}},
        {"text track", {1, 0, 0, 1, 12, 22}, true, {10, 20, 1, 1, 0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovieKey key;
        DecomposeKeyTransform(c.t[0], c.t[1], c.t[2], c.t[3], c.t[4], c.t[5], c.text, key);
        EXPECT_FLOAT_EQ(key.x, c.expected.x);
        EXPECT_FLOAT_EQ(key.y, c.expected.y);
        EXPECT_NEAR(key.scaleX, c.expected.scaleX, 1e-6f);
        EXPECT_NEAR(key.scaleY, c.expected.scaleY, 1e-6f);
        EXPECT_TRUE(std::isfinite(key.rotation));
        EXPECT_NEAR(key.rotation, c.expected.rotation, 1e-5f);
        EXPECT_GE(key.rotation, 0.0f);
        // A full turn itself is outside the range. The upper bound matters for small negative
        // angles, which are brought up by a whole turn.
        EXPECT_LT(key.rotation, 2 * pi);
    }
}

TEST(DefinitionMovie, FrameElementsCoverTheTimeline) {
    DefinitionLibrary library;
    // The x of each transform serves as a tag that tells which Frame element filled a key. The
    // movie named empty has no frames at all and still has to load.
    auto root = Parse(R"(<D>
      <Definition type="movie" name="one" length="1" fps="1">
        <Instance type="library" instancename="i" definition="x" depth="1" create="0" death="1" regx="0" regy="0"><Frame alpha="100" transform="1,0,0,1,1,0"/></Instance>
      </Definition>
      <Definition type="movie" name="repeat" length="3" fps="1">
        <Instance type="library" instancename="i" definition="x" depth="1" create="0" death="3" regx="0" regy="0"><Frame length="1" alpha="40" transform="1,0,0,1,7,0"/></Instance>
      </Definition>
      <Definition type="movie" name="spans" length="7" fps="1">
        <Instance type="library" instancename="i" definition="x" depth="1" create="0" death="7" regx="0" regy="0">
          <Frame length="2" transform="1,0,0,1,1,0"/>
          <Frame length="-3" transform="1,0,0,1,2,0"/>
          <Frame transform="1,0,0,1,3,0"/>
        </Instance>
        <Instance type="library" instancename="j" definition="x" depth="1" create="0" death="7" regx="0" regy="0">
          <Frame transform="1,0,0,1,1,0"/>
          <Frame length="3" color="99999999999" transform="1,0,0,1,2,0"/>
          <Frame transform="1,0,0,1,3,0" color="-5"/>
          <Frame transform="1,0"/>
        </Instance>
      </Definition>
      <Definition type="movie" name="empty" length="0" fps="0">
        <Instance type="library" instancename="i" definition="x" depth="1" create="0" death="0" regx="0" regy="0"><Frame/></Instance>
      </Definition>
    </D>)");
    ASSERT_TRUE(library.LoadDefinitionsFile(*root));
    // Returns a reference into the movie held by library, so it is good only while that library
    // lives. Neither the name nor the index is checked.
    auto track = [&](const char16_t* movie, size_t index) -> const MovieTrack& {
        return static_cast<Definition_Movie*>(library.FindDefinition(movie))->GetTracks()[index];
    };
    ASSERT_EQ(track(u"one", 0).keys.size(), 1u);
    EXPECT_FLOAT_EQ(track(u"one", 0).keys[0].x, 1.0f);

    // One element of length 1 in a movie of three frames: when the elements run out, the last one
    // goes on to the end, so all three keys are equal.
    const MovieTrack& repeat = track(u"repeat", 0);
    ASSERT_EQ(repeat.keys.size(), 3u);
    for (const MovieKey& k : repeat.keys) {
        EXPECT_FLOAT_EQ(k.x, 7.0f);
        EXPECT_FLOAT_EQ(k.opacity, 0.4f);
    }

    // Writes the x of every key as one digit, which turns a whole timeline into a short string. It
    // reads clearly only while the x values stay between 0 and 9.
    auto xs = [](const MovieTrack& t) {
        std::string s;
        for (const MovieKey& k : t.keys) s += std::to_string(static_cast<int>(k.x));
        return s;
    };
    // A length of 0 or less covers the rest; the elements after it are never reached.
    EXPECT_EQ(xs(track(u"spans", 0)), "1122222");
    // The last element repeats; a short transform reads as the identity.
    const MovieTrack& j = track(u"spans", 1);
    // One key with 1, three with 2 for the length of 3, one with 3, and then the short transform,
    // whose x is 0, for the two keys left.
    EXPECT_EQ(xs(j), "1222300");
    EXPECT_EQ(j.keys[0].color, -1);
    EXPECT_EQ(j.keys[1].color, 0x7FFFFFFF);  // clamped to 32 bits
    // Negative colours are kept as written. Only the value -1 looks the same as a missing
    // attribute, as on key 0.
    EXPECT_EQ(j.keys[4].color, -5);
    EXPECT_EQ(j.keys[6].scaleX, 1.0f);

    EXPECT_TRUE(track(u"empty", 0).keys.empty());
    // The key list is empty, so even frame 0 of track 0 has to answer null.
    EXPECT_EQ(static_cast<Definition_Movie*>(library.FindDefinition(u"empty"))->GetKey(0, 0), nullptr);
}

TEST(DefinitionMovie, TrackTextPreparation) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    // A run of blanks after a punctuation mark shrinks to one only if a letter or digit follows.
    // The accented capital counts as a letter, so the test is not limited to ASCII. A backslash
    // followed by n, two characters in the content, becomes one real line break.
    const Case cases[] = {
        {u"End.  Next", u"End. Next"},
        {u"Wait!   Go", u"Wait! Go"},  // the run shrinks to one blank
        {u"a,  ", u"a,  "},            // nothing follows the blanks
        {u"a,  -b", u"a,  -b"},        // not a letter, digit or blank
        {u"x;  9", u"x; 9"},
        {u"Fin?  \u00c9t\u00e9", u"Fin? \u00c9t\u00e9"},
        {u"two  blanks", u"two  blanks"},  // no punctuation before them
        {u"line\\nbreak", u"line\nbreak"},
    };
    for (const Case& c : cases) EXPECT_EQ(PrepareTrackText(c.in), c.out) << WideToNarrow(c.in);
}

namespace {

// DefTestMovie derives from DefTestBase and DefTestOther does not, which gives one class that
// meets the required kind and one that fails it.
class DefTestBase : public RObject {
    ZELV_DECLARE_RCLASS(DefTestBase)
};
class DefTestMovie : public DefTestBase {
    ZELV_DECLARE_RCLASS(DefTestMovie)
};
class DefTestOther : public RObject {
    ZELV_DECLARE_RCLASS(DefTestOther)
};
// The factory is what allows an object to be made from its class. The meta document further down
// finds DefTestMovie by its name as text.
ZELV_DEFINE_RCLASS(DefTestBase, RObject, ZELV_FACTORY(DefTestBase))
ZELV_DEFINE_RCLASS(DefTestMovie, DefTestBase, ZELV_FACTORY(DefTestMovie))
ZELV_DEFINE_RCLASS(DefTestOther, RObject, ZELV_FACTORY(DefTestOther))

}  // namespace

// A movie class from content that names a class of the wrong kind makes nothing.
TEST(DefinitionMovie, InstanceClassMustBeOfTheRequiredKind) {
    // The second argument is the required kind. A derived class satisfies it, and the object made
    // is of the class asked for, not of the required one.
    RObject* ok = CreateObjectOfClass(DefTestMovie::StaticClass(), DefTestBase::StaticClass());
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetClass(), DefTestMovie::StaticClass());
    RObject::Destroy(ok);
    EXPECT_EQ(CreateObjectOfClass(DefTestOther::StaticClass(), DefTestBase::StaticClass()), nullptr);
    // No kind is required here, so the refusal can only come from RObject having no factory.
    EXPECT_EQ(CreateObjectOfClass(RObject::StaticClass(), nullptr), nullptr);  // no factory
    EXPECT_EQ(CreateObjectOfClass(nullptr, DefTestBase::StaticClass()), nullptr);

    // Class choice: given, else the definition's movie class, else the fallback.
    DefinitionLibrary library;
    auto root = Parse(R"(<D><Definition type="movie" name="M" length="1" fps="1"/></D>)");
    ASSERT_TRUE(library.LoadDefinitionsFile(*root));
    auto* movie = static_cast<Definition_Movie*>(library.FindDefinition(u"M"));
    // No class is given and the movie has no nugget yet, so the fallback is used. After the meta
    // document is loaded the same call answers DefTestMovie.
    EXPECT_EQ(movie->ResolveInstanceClass(nullptr, DefTestBase::StaticClass()), DefTestBase::StaticClass());
    auto meta = Parse(
        R"(<M><Definition name="M"><Nuggets><MovieClass><MovieClassName>DefTestMovie</MovieClassName></MovieClass></Nuggets></Definition></M>)");
    // Comes after the definitions file because meta entries attach to definitions already in the
    // library. The movie pointer stays in use, as the nugget goes to that same object.
    library.LoadMeta(*meta);
    EXPECT_EQ(movie->GetMovieClass(), DefTestMovie::StaticClass());
    EXPECT_EQ(movie->ResolveInstanceClass(nullptr, DefTestBase::StaticClass()), DefTestMovie::StaticClass());
    // A class that is given wins even over the one from the nugget, and the null fallback is not
    // needed.
    EXPECT_EQ(movie->ResolveInstanceClass(DefTestOther::StaticClass(), nullptr), DefTestOther::StaticClass());
}
