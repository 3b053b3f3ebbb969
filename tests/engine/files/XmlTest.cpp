/*
 * Parses XML bytes into node trees, queries them, writes them back as text and caches them by
 * name. Parse hands raw bytes to ParseXmlDocument, which works out the encoding and gives null for
 * input it refuses; queries then follow paths from a node, and ToString produces text the parser
 * can read again. White space handling is a static switch inside TinyXML, so the order of parses
 * within a test matters. The cache tests add a file manager over a map in memory and count its
 * loads to tell a cached answer from a fresh one.
 */
#include "engine/files/XmlNode.h"

#include "engine/files/FileManager.h"
#include "engine/files/XmlCache.h"
#include "support/MemorySource.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

using namespace ZelvEngine;

namespace {

// The size is passed along with the pointer, so UTF-16 input with its zero bytes arrives whole.
// Setting keep turns white space condensing off, and that outlasts the call.
std::unique_ptr<XmlNode> Parse(const std::string& bytes, bool keep = false) {
    return ParseXmlDocument(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), keep);
}

// Every test starts from the parser's start-up setting, whatever ran before it.
class Xml : public ::testing::Test {
protected:
    void SetUp() override { TiXmlBase::SetCondenseWhiteSpace(true); }
    void TearDown() override { TiXmlBase::SetCondenseWhiteSpace(true); }
};

// Compares two trees node by node, in order. The child counts are asserted rather than expected: a
// mismatch leaves this call before the loop can index past the shorter list.
void ExpectSameTree(const XmlNode& a, const XmlNode& b) {
    EXPECT_EQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetOwnText(), b.GetOwnText());
    EXPECT_EQ(a.GetAttributes(), b.GetAttributes());
    EXPECT_EQ(a.IsLeaf(), b.IsLeaf());
    ASSERT_EQ(a.GetChildren().size(), b.GetChildren().size());
    for (size_t i = 0; i < a.GetChildren().size(); ++i)
        ExpectSameTree(*a.GetChildren()[i], *b.GetChildren()[i]);
}

// The two escaped bytes are one accented letter in UTF-8, which must become the single unit 00E9
// in the tree.
const char* kSample =
    "<Root a=\"1\">"
    "<Entry id=\"x\"><Text>caf\xC3\xA9</Text></Entry>"
    "<Entry id=\"y\"/>"
    "<!-- a comment -->"
    "</Root>";

}  // namespace

TEST_F(Xml, EncodingsLoadTheSameTree) {
    const std::u16string wide = NarrowToWide(kSample);
    auto plain = Parse(kSample);
    auto bom = Parse(std::string("\xEF\xBB\xBF") + kSample);
    auto utf16 = Parse(ZelvTest::Utf16LeWithBom(wide));
    ASSERT_TRUE(plain && bom && utf16);
    ExpectSameTree(*plain, *bom);
    ExpectSameTree(*plain, *utf16);
    EXPECT_EQ(plain->GetText(u"Entry/Text"), u"caf\u00E9");
}

TEST_F(Xml, RefusedInputsGiveNull) {
    // Builds a well-formed document in big-endian UTF-16, the zero byte before each character, so
    // only the byte order is there to be refused.
    std::string be("\xFE\xFF", 2);
    for (char c : std::string("<a/>")) {
        be.push_back('\0');
        be.push_back(c);
    }
    struct Case {
        const char* name;
        std::string bytes;
    };
    // In the BOM row the string ends at the first zero of the literal, so the input is just the
    // two bytes FF FE.
    const Case cases[] = {
        {"UTF-16BE", be},
        {"two bytes", "<a"},
        {"empty", ""},
        {"unclosed element", "<a><b></a>"},
        {"garbage", "not xml at all"},
        {"no root element", "<!-- only a comment -->"},
        {"BOM only", "\xFF\xFE\x00\x00"},
        {"deep nesting",
         [] {
             // 5000 levels are far beyond the 1000 that the nesting test shows to be accepted.
             std::string s;
             for (int i = 0; i < 5000; ++i) s += "<a>";
             return s;
         }()},
    };
    for (const auto& c : cases) EXPECT_EQ(Parse(c.bytes), nullptr) << c.name;
}

TEST_F(Xml, TruncatedUtf8AtTheEndIsReadSafely) {
    // A multi-byte lead byte as the last byte once made the parser read past the text.
    for (bool condense : {true, false}) {
        // Both settings are tried, with each tail once in element text and once in an attribute
        // value. E6 announces a three-byte character and F0 a four-byte one, but the input ends
        // before the rest.
        TiXmlBase::SetCondenseWhiteSpace(condense);
        for (const char* tail : {"\xE6", "\xF0", "\xE6\xE6", "\n\xE6"}) {
            EXPECT_EQ(Parse(std::string("\xEF\xBB\xBF<a>x") + tail), nullptr) << condense;
            EXPECT_EQ(Parse(std::string("\xEF\xBB\xBF<a b=\"") + tail), nullptr) << condense;
        }
    }
}

TEST_F(Xml, NestingUpToTheLimitParses) {
    std::string open, close;
    for (int i = 0; i < 1000; ++i) {
        // The "/>" inside the attribute value and the tag inside the comment are decoys: a depth
        // count that took them for markup would go wrong.
        open += "<a x=\"/>\"><!-- <c> -->";
        close += "</a>";
    }
    auto root = Parse(open + close);
    ASSERT_TRUE(root);
    EXPECT_EQ(Parse(open + "<a/>" + close) != nullptr, true);  // self-closing adds no level
    // The extra pair opens level 1001, one over the limit.
    EXPECT_EQ(Parse(open + "<a></a>" + close), nullptr);
}

TEST_F(Xml, TextPiecesJoinWithoutChildText) {
    auto root = Parse("<R><Text>one<b>inner</b><![CDATA[two]]></Text><Empty></Empty></R>");
    ASSERT_TRUE(root);
    // The text on both sides of the child is joined, CDATA included, while the child's "inner"
    // stays out. A leading slash or spaces around the path make no difference.
    EXPECT_EQ(root->GetText(u"/Text"), u"onetwo");
    EXPECT_EQ(root->GetText(u" Text "), u"onetwo");
    EXPECT_EQ(root->GetText(u"Missing"), u"");
    EXPECT_FALSE(root->FindElement(u"Text")->IsLeaf());
    EXPECT_TRUE(root->FindElement(u"Empty")->IsLeaf());
    // An empty path means the node itself here, whereas GetElements gives an empty list for it.
    EXPECT_EQ(root->FindElement(u""), root.get());
}

TEST_F(Xml, GetElementsLooksInsideTheFirstMatchOnly) {
    auto root = Parse(
        "<R><Entry n=\"1\"/><G><Entry n=\"2\"/></G><Entry n=\"3\"/>"
        "<G><Entry n=\"4\"/><Entry n=\"5\"/></G></R>");
    ASSERT_TRUE(root);
    // The list starts with an entry in it to show that GetElements replaces the content instead of
    // adding to it.
    std::vector<XmlNode*> list{root.get()};
    root->GetElements(u"/Entry", list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->GetAttributeString(u"n", u""), u"1");
    EXPECT_EQ(list[1]->GetAttributeString(u"n", u""), u"3");
    // Only the first G is entered, so 4 and 5 in the second one are not found.
    root->GetElements(u"G/Entry", list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->GetAttributeString(u"n", u""), u"2");
    root->GetElements(u"Nope/Entry", list);
    EXPECT_TRUE(list.empty());
    root->GetElements(u"", list);
    EXPECT_TRUE(list.empty());
}

TEST_F(Xml, FindChildIgnoresCaseFindElementDoesNot) {
    auto root = Parse("<R><entry/></R>");
    ASSERT_TRUE(root);
    EXPECT_NE(root->FindChild(u"Entry"), nullptr);
    EXPECT_EQ(root->FindElement(u"Entry"), nullptr);
}

TEST_F(Xml, AttributeGetters) {
    auto root = Parse(
        "<R s=\"v\" d=\"2.5x\" nd=\"x\" p=\"3,4\" p1=\"5\" p2=\"7;-8\" pe=\"\" "
        "pbig=\"99999999999,1\"/>");
    ASSERT_TRUE(root);
    // The starting value shows that a miss clears the output instead of leaving it alone.
    WString value = u"junk";
    EXPECT_TRUE(root->GetAttribute(u"s", value));
    EXPECT_EQ(value, u"v");
    EXPECT_FALSE(root->GetAttribute(u"missing", value));
    EXPECT_EQ(value, u"");
    EXPECT_EQ(root->FindAttribute(u"missing"), nullptr);
    EXPECT_EQ(root->FindAttribute(u"S"), nullptr);  // names are case-sensitive
    EXPECT_EQ(root->GetAttributeString(u"missing", u"def"), u"def");
    // Reading stops at the first character that does not belong to the number. An attribute that
    // is present but holds no number gives 0; the default is only for an absent one.
    EXPECT_DOUBLE_EQ(root->GetDouble(u"d", 9.0), 2.5);
    EXPECT_DOUBLE_EQ(root->GetDouble(u"nd", 9.0), 0.0);
    EXPECT_DOUBLE_EQ(root->GetDouble(u"missing", 9.0), 9.0);

    using P = std::pair<int32_t, int32_t>;
    // A comma or a semicolon separates the two numbers, a missing second one is 0, and 99999999999
    // is held at 2147483647. The default pair comes back only for an absent attribute: the empty
    // one gives 0 and 0.
    struct Case {
        const char16_t* name;
        P expected;
    };
    // clang-format off
    const Case pairs[] = {
        {u"p", {3, 4}}, {u"p1", {5, 0}}, {u"p2", {7, -8}}, {u"pe", {0, 0}},
        {u"pbig", {2147483647, 1}}, {u"missing", {-1, -2}},
    };
    // clang-format on
    for (const auto& c : pairs)
        EXPECT_EQ(root->GetIntPair(c.name, {-1, -2}), c.expected) << WideToNarrow(c.name);

    XmlNode node;
    node.SetAttribute(u"a", u"1");
    node.SetAttribute(u"a", u"2");
    EXPECT_EQ(node.GetAttributeString(u"a", u""), u"2");
}

TEST_F(Xml, BooleanAttributes) {
    struct Case {
        const char16_t* value;
        bool expected;
    };
    // Any present value outside the accepted words counts as false, including "yes " with its
    // trailing space, as nothing is trimmed.
    const Case cases[] = {
        {u"true", true},   {u"TRUE", true}, {u"t", true}, {u"Yes", true}, {u"y", true},     {u"1", true},
        {u"false", false}, {u"0", false},   {u"", false}, {u"2", false},  {u"yes ", false},
    };
    for (const auto& c : cases) {
        XmlNode node;
        node.SetAttribute(u"b", c.value);
        // The default passed is the opposite of the expected value, so a getter that merely
        // returned its default would fail.
        EXPECT_EQ(node.GetBool(u"b", !c.expected), c.expected) << WideToNarrow(c.value);
    }
    XmlNode none;
    EXPECT_TRUE(none.GetBool(u"b", true));
    EXPECT_FALSE(none.GetBool(u"b", false));
}

TEST_F(Xml, WriterFormat) {
    XmlNode leaf;
    leaf.SetName(u"Leaf");
    leaf.SetAttribute(u"zeta", u"1");
    leaf.SetAttribute(u"alpha", u"2");
    // Attributes are written sorted by name, not in the order they were set.
    EXPECT_EQ(leaf.ToString(), u"<Leaf alpha=\"2\" zeta=\"1\"/>\n");

    XmlNode root;
    root.SetName(u"Root");
    root.SetText(u"ignored when there are children");
    auto child = std::make_unique<XmlNode>();
    child->SetName(u"WindowX");
    child->SetText(u"12");
    auto grand = std::make_unique<XmlNode>();
    grand->SetName(u"G");
    auto middle = std::make_unique<XmlNode>();
    middle->SetName(u"M");
    middle->AddChild(std::move(grand));
    root.AddChild(std::move(child));
    root.AddChild(std::move(middle));
    EXPECT_EQ(root.ToString(),
              u"<Root>\n"
              u"    <WindowX>12</WindowX>\n"
              u"    <M>\n"
              u"        <G/>\n"
              u"    </M>\n"
              u"</Root>\n");

    XmlNode emptyText;
    emptyText.SetName(u"E");
    // A text set to empty is not the same as no text: the element gets an opening and a closing
    // tag instead of the short form.
    emptyText.SetText(u"");
    EXPECT_EQ(emptyText.ToString(), u"<E></E>\n");
}

TEST_F(Xml, WriterEscapesSoTextsReadBackUnchanged) {
    // The text ends in something that already looks escaped. Its ampersand has to be escaped
    // again, or it would read back as a bare "&".
    const WString nasty = u"a & b < c > d \"e\" 'f' &amp;";
    XmlNode root;
    root.SetName(u"Root");
    root.SetAttribute(u"v", nasty);
    auto child = std::make_unique<XmlNode>();
    child->SetName(u"T");
    child->SetText(nasty);
    root.AddChild(std::move(child));
    auto back = ParseXmlText(WideToNarrow(root.ToString()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetAttributeString(u"v", u""), nasty);
    EXPECT_EQ(back->GetText(u"T"), nasty);
}

TEST_F(Xml, WhiteSpaceSwitchIsOneWay) {
    const std::string doc = "<R><T>  two   words  </T>\n  <U>x</U></R>";
    // This has to come before the parse that keeps white space, since condensing is not switched
    // on again afterwards.
    auto condensed = Parse(doc);
    ASSERT_TRUE(condensed);
    EXPECT_EQ(condensed->GetText(u"T"), u"two words");
    auto kept = Parse(doc, true);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetText(u"T"), u"  two   words  ");
    EXPECT_EQ(kept->GetOwnText(), u"");  // indentation between elements is not text
    // Asking for condensing has no effect by now: the earlier request to keep white space still
    // holds.
    auto later = Parse(doc, false);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->GetText(u"T"), u"  two   words  ");
}

TEST_F(Xml, FindChildById) {
    auto root = Parse(
        "<R><E n=\"0\"/><E id=\"\" n=\"1\"/><E id=\"a\" n=\"2\"/>"
        "<E id=\"a\" n=\"3\"/></R>");
    ASSERT_TRUE(root);
    std::vector<XmlNode*> list;
    root->GetElements(u"E", list);
    // An element without an id matches the empty id, so the search stops at index 0; started one
    // later, it finds the explicit empty id at index 1.
    EXPECT_EQ(FindChildById(list.begin(), list.end(), u"") - list.cbegin(), 0);
    EXPECT_EQ(FindChildById(list.begin() + 1, list.end(), u"") - list.cbegin(), 1);
    // Indexes 2 and 3 share this id, and the first one wins.
    EXPECT_EQ(FindChildById(list.begin(), list.end(), u"a") - list.cbegin(), 2);
    EXPECT_EQ(FindChildById(list.begin(), list.end(), u"A"), list.cend());
    // With an empty range the returned end is also its beginning.
    EXPECT_EQ(FindChildById(list.begin(), list.begin(), u"a"), list.cbegin());
}

namespace {

class XmlCacheTest : public Xml {
protected:
    void SetUp() override {
        // This override hides the base version, which must still run to reset the parser's white
        // space setting.
        Xml::SetUp();
        source = new ZelvTest::MemorySource(&content);
        files.AddSource(source);
    }
    // Declared before files so that it outlives the source, which holds a pointer to it.
    std::map<WString, std::string> content;
    XmlCache cache;
    FileManager files;
    ZelvTest::MemorySource* source = nullptr;  // owned by files
};

}  // namespace

TEST_F(XmlCacheTest, SecondRequestIsCachedUntilRemoved) {
    content[u"a.xml"] = "<A v=\"1\"/>";
    XmlNode* first = cache.GetDocument(u"a.xml");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetDocumentName(), u"a.xml");
    EXPECT_TRUE(first->IsHeldByCache());
    // A snapshot rather than a fixed number, so the check does not depend on how many loads the
    // first request took.
    const int loads = source->loads;
    EXPECT_EQ(cache.GetDocument(u"a.xml"), first);
    EXPECT_EQ(source->loads, loads);
    EXPECT_EQ(cache.GetDocument(u"A.xml"), nullptr);  // the key is exact

    content[u"a.xml"] = "<A v=\"2\"/>";
    // The changed content is picked up because the cached tree is dropped; the next request then
    // reads the source again.
    cache.RemoveDocument(u"a.xml");
    EXPECT_EQ(cache.DocumentCount(), 0u);
    XmlNode* again = cache.GetDocument(u"a.xml");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetAttributeString(u"v", u""), u"2");
}

TEST_F(XmlCacheTest, FailuresAreNotCached) {
    // Three kinds of failure, an unclosed element, input that is too short and an absent file, all
    // give null and leave no entry behind.
    content[u"bad.xml"] = "<A>";
    content[u"tiny.xml"] = "<a";
    EXPECT_EQ(cache.GetDocument(u"bad.xml"), nullptr);
    EXPECT_EQ(cache.GetDocument(u"tiny.xml"), nullptr);
    EXPECT_EQ(cache.GetDocument(u"missing.xml"), nullptr);
    EXPECT_EQ(cache.DocumentCount(), 0u);
    EXPECT_EQ(XmlCache::Get(), &cache);
}
