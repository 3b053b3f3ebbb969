/*
 * Loads a table of numbered texts from an XML document held in memory and checks what can be
 * looked up afterwards. The fixture puts a map-backed source into a file manager; LoadStringTable
 * is handed only the table and finds the cache and the file manager by itself, so both must exist
 * before it is called. Parsing depends on a process-wide TinyXML setting, which the fixture resets
 * around each test.
 */
#include "engine/core/StringTable.h"

#include "engine/core/StringUtil.h"
#include "engine/files/FileManager.h"
#include "engine/files/StringTableFile.h"
#include "engine/files/XmlCache.h"
#include "support/MemorySource.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

using namespace ZelvEngine;

namespace {

class StringTableLoad : public ::testing::Test {
protected:
    void SetUp() override {
        TiXmlBase::SetCondenseWhiteSpace(true);
        files.AddSource(new ZelvTest::MemorySource(&content));
    }
    void TearDown() override { TiXmlBase::SetCondenseWhiteSpace(true); }

    // Declared before files, so it is destroyed after it: the source in files keeps pointing at
    // this map and sees entries that a test adds later.
    std::map<WString, std::string> content;
    XmlCache cache;
    FileManager files;
    StringTable table;
};

}  // namespace

TEST_F(StringTableLoad, IndentedMultiLineTextIsTrimmedPerLine) {
    content[u"StringTable.xml"] =
        "<Strings>\n"
        "  <Entry id=\"7\"><Text>Play</Text></Entry>\n"
        "  <Entry id=\"0x10\">\n"
        "    <Text>\n"
        "      First line\n"
        "\n"
        "      Second line\n"
        "    </Text>\n"
        "  </Entry>\n"
        "  <Entry id=\"7\"><Text>Play again</Text></Entry>\n"
        "</Strings>\n";
    ASSERT_TRUE(LoadStringTable(table));
    // The id "0x10" is read as hexadecimal, hence 16. The blank line between the two texts is
    // dropped, leaving a single line break.
    EXPECT_EQ(table.Lookup(16), u"First line\nSecond line");
    EXPECT_EQ(table.Lookup(7), u"Play again");  // the later entry replaces the earlier
    EXPECT_EQ(table.Lookup(99), u"");
    // The digits after the bar are the id to look up, and the spaces before it are kept.
    EXPECT_EQ(StringUtil::Localize(u"  |7"), u"  Play again");
    // The table is read keeping white space, which stays off for later documents.
    EXPECT_FALSE(TiXmlBase::IsWhiteSpaceCondensed());
}

TEST_F(StringTableLoad, MissingFileIsAnEmptyTable) {
    EXPECT_TRUE(LoadStringTable(table));
    EXPECT_EQ(table.Count(), 0u);
}

TEST_F(StringTableLoad, BadEntryStopsTheLoadAndKeepsEarlierOnes) {
    struct Case {
        const char* name;
        const char* badEntry;
    };
    const Case cases[] = {
        {"missing id", "<Entry><Text>x</Text></Entry>"},
        {"missing Text", "<Entry id=\"3\"/>"},
        {"empty Text", "<Entry id=\"3\"><Text></Text></Entry>"},
    };
    for (const auto& c : cases) {
        StringTable local;
        // The document itself parses, so it stays in the cache even though the table load fails;
        // without this call the next row would get the previous row's text.
        cache.RemoveDocument(u"StringTable.xml");
        content[u"StringTable.xml"] = std::string("<S><Entry id=\"1\"><Text>one</Text></Entry>") +
                                      c.badEntry + "<Entry id=\"2\"><Text>two</Text></Entry></S>";
        EXPECT_FALSE(LoadStringTable(local)) << c.name;
        EXPECT_EQ(local.Lookup(1), u"one") << c.name;
        // Entries are added as they are read, so id 2, which follows the bad entry, never gets in.
        EXPECT_EQ(local.Lookup(2), u"") << c.name;
    }
}
