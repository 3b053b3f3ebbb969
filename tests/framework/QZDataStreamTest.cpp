#include <gtest/gtest.h>

#include "framework/DataStream.h"
#include "framework/FileDataStream.h"
#include "platform/os/DiskFile.h"
#include "support/FileBytes.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace QZ;
using Bytes = std::vector<uint8_t>;

namespace {

template <class F>
Bytes Written(F&& write) {
    CMemoryOutputStream out;
    write(out);
    return out.Bytes();
}

TEST(QZDataStream, CountsAreLeb128AtTheSevenBitBoundaries) {
    struct Case {
        uint32_t value;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x80, 0x80, 0x01}},
        {2097151, {0xFF, 0xFF, 0x7F}},
        {2097152, {0x80, 0x80, 0x80, 0x01}},
        {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const Case& c : cases) {
        const Bytes bytes = Written([&](COutputStream& o) { WriteVarUInt(o, c.value); });
        EXPECT_EQ(bytes, c.bytes) << c.value;
        CMemoryInputStream in(bytes);
        EXPECT_EQ(ReadVarUInt(in), c.value);
        EXPECT_FALSE(in.IsFailed());
        EXPECT_EQ(in.Remaining(), 0u);
    }
}

TEST(QZDataStream, MalformedCountsFailWithoutOverreading) {
    // Six bytes with the high bit: no count of this system; groups above bit 31 are dropped.
    CMemoryInputStream six(Bytes{0x80, 0x80, 0x80, 0x80, 0x80, 0x01});
    EXPECT_EQ(ReadVarUInt(six), 0u);
    EXPECT_TRUE(six.IsFailed());

    CMemoryInputStream wide(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
    EXPECT_EQ(ReadVarUInt(wide), 0xFFFFFFFFu);
    EXPECT_FALSE(wide.IsFailed());

    // A count cut short ends at the end of the data.
    CMemoryInputStream cut(Bytes{0x80});
    EXPECT_EQ(ReadVarUInt(cut), 0u);
    EXPECT_TRUE(cut.IsFailed());
}

TEST(QZDataStream, NumbersAreLittleEndian) {
    const Bytes bytes = Written([](COutputStream& o) {
        WriteByte(o, 0xAB);
        WriteBool(o, true);
        WriteBool(o, false);
        WriteUInt16(o, 0x1234);
        WriteUInt32(o, 0xDEADBEEF);
        WriteFloat(o, 1.0f);
        o.Skip(3);
    });
    EXPECT_EQ(bytes, (Bytes{0xAB, 0x01, 0x00, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 0x00, 0x00, 0x80, 0x3F,
                            0x00, 0x00, 0x00}));
    CMemoryInputStream in(bytes);
    EXPECT_EQ(ReadByte(in), 0xAB);
    EXPECT_TRUE(ReadBool(in));
    EXPECT_FALSE(ReadBool(in));
    EXPECT_EQ(ReadUInt16(in), 0x1234);
    EXPECT_EQ(ReadUInt32(in), 0xDEADBEEFu);
    float f = 0.0f;
    ReadFloat(in, f);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(in.Skip(10), 3u);
    EXPECT_FALSE(in.IsFailed());

    // Any non-zero byte reads as true.
    CMemoryInputStream b(Bytes{0x02});
    EXPECT_TRUE(ReadBool(b));
}

TEST(QZDataStream, StringsRoundTripAndWideKeepsUtf16Le) {
    const std::string narrow = "Stage1_5";
    const ZelvEngine::WString wide = u"A\u00e9\u4e2d\U0001F600";  // above 0xFF and a surrogate pair
    const std::string longText(200, 'x');                         // a two-byte count
    const Bytes bytes = Written([&](COutputStream& o) {
        WriteString(o, "");
        WriteWString(o, u"");
        WriteString(o, narrow);
        WriteWString(o, wide);
        WriteString(o, longText);
    });
    const Bytes head{0x00, 0x00, 0x08, 'S',  't',  'a',  'g',  'e',  '1',  '_',  '5',  0x05,
                     0x41, 0x00, 0xE9, 0x00, 0x2D, 0x4E, 0x3D, 0xD8, 0x00, 0xDE, 0xC8, 0x01};
    ASSERT_EQ(bytes.size(), head.size() + longText.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));

    CMemoryInputStream in(bytes);
    std::string s = "junk";
    ZelvEngine::WString w = u"junk";
    ReadString(in, s);
    EXPECT_EQ(s, "");
    ReadWString(in, w);
    EXPECT_EQ(w, u"");
    ReadString(in, s);
    EXPECT_EQ(s, narrow);
    ReadWString(in, w);
    EXPECT_EQ(w, wide);
    ReadString(in, s);
    EXPECT_EQ(s, longText);
    EXPECT_FALSE(in.IsFailed());
}

TEST(QZDataStream, ReadingPastTheEndYieldsZerosAndKeepsRawDestinations) {
    CMemoryInputStream in(Bytes{0x01, 0x02});
    EXPECT_EQ(ReadUInt16(in), 0x0201);
    EXPECT_EQ(ReadByte(in), 0);
    EXPECT_EQ(ReadUInt32(in), 0u);
    float f = 2.5f;
    ReadFloat(in, f);
    EXPECT_EQ(f, 2.5f);
    uint8_t raw[4] = {9, 9, 9, 9};
    EXPECT_EQ(in.Read(raw, 4), 4u);
    EXPECT_EQ(raw[0], 9);
    EXPECT_TRUE(in.IsFailed());
    std::string s = "x";
    ReadString(in, s);
    EXPECT_EQ(s, "");
}

TEST(QZDataStream, CountsBeyondTheDataFailWithoutAllocating) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool wide;
    };
    const Case cases[] = {
        // 0xFFFFFFF0 claimed, a few bytes present.
        {"huge narrow", {0xF0, 0xFF, 0xFF, 0xFF, 0x0F, 'a', 'b', 'c', 'd', 'e'}, false},
        {"huge wide", {0xF0, 0xFF, 0xFF, 0xFF, 0x0F, 'a', 0, 'b', 0, 'c'}, true},
        {"one short narrow", {0x04, 'a', 'b', 'c'}, false},
        // Three units need six bytes; five are there.
        {"one short wide", {0x03, 'a', 0, 'b', 0, 'c'}, true},
    };
    for (const Case& c : cases) {
        CMemoryInputStream in(c.bytes);
        if (c.wide) {
            ZelvEngine::WString w = u"old";
            ReadWString(in, w);
            EXPECT_TRUE(w.empty()) << c.name;
            EXPECT_EQ(w.capacity() < 64, true) << c.name;
        } else {
            std::string s = "old";
            ReadString(in, s);
            EXPECT_TRUE(s.empty()) << c.name;
            EXPECT_LT(s.capacity(), 64u) << c.name;
        }
        EXPECT_TRUE(in.IsFailed()) << c.name;
        // Everything after the refused count reads as the end of the data.
        EXPECT_EQ(ReadByte(in), 0) << c.name;
        EXPECT_EQ(in.Remaining(), 0u) << c.name;
    }
}

// Files under a fresh folder of the test's own.
class QZFileStream : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("qz_stream_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "Binary");
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    ZelvEngine::WString Path(const std::string& relative) const {
        return ZelvEngine::NarrowToWide(m_dir.string() + "/" + relative);
    }
    Bytes FileBytes(const std::string& relative) const {
        const std::string bytes = ZelvTest::ReadFileBytes(m_dir / relative);
        return Bytes(bytes.begin(), bytes.end());
    }

    std::filesystem::path m_dir;
};

TEST_F(QZFileStream, WritesAndReadsBackThroughBackslashPathsOfAnyCase) {
    const std::string big(100000, 'q');  // beyond one read buffer
    {
        THolder<HGENS::CDataOutputStream> out = HGENS::CDataOutputStream::Create();
        EXPECT_EQ(out->GetRefCount(), 1);
        ASSERT_TRUE(out->Open(Path("Binary\\GameData.bin")));
        WriteUInt32(*out, 33);
        WriteWString(*out, u"Player \u00e9");
        WriteString(*out, big);
        WriteVarUInt(*out, 16384);
        // Nothing replaces the target before the stream is closed.
        EXPECT_FALSE(std::filesystem::exists(m_dir / "Binary/GameData.bin"));
        EXPECT_TRUE(out->Close());
        EXPECT_FALSE(out->IsFailed());
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir / "Binary/GameData.bin.sxs"));
    const Bytes bytes = FileBytes("Binary/GameData.bin");
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{33, 0, 0, 0}));

    THolder<HGENS::CDataInputStream> in = HGENS::CDataInputStream::Create();
    ASSERT_TRUE(in->Open(Path("binary\\gamedata.BIN")));
    EXPECT_EQ(in->Remaining(), bytes.size());
    EXPECT_EQ(ReadUInt32(*in), 33u);
    ZelvEngine::WString name;
    ReadWString(*in, name);
    EXPECT_EQ(name, u"Player \u00e9");
    std::string text;
    ReadString(*in, text);
    EXPECT_EQ(text, big);
    EXPECT_EQ(ReadVarUInt(*in), 16384u);
    EXPECT_FALSE(in->IsFailed());
    EXPECT_EQ(in->Skip(5), 0u);
    EXPECT_EQ(ReadByte(*in), 0);
    EXPECT_TRUE(in->IsFailed());
}

TEST_F(QZFileStream, ADestroyedStreamClosesAndReplacesTheOldFile) {
    ZelvTest::WriteFileBytes(m_dir / "Setting", "old contents");
    {
        auto out = HGENS::CDataOutputStream::Create();
        ASSERT_TRUE(out->Open(Path("Setting")));
        WriteByte(*out, 7);
    }
    EXPECT_EQ(FileBytes("Setting"), Bytes{7});
}

TEST_F(QZFileStream, AFailedWriteKeepsThePreviousFile) {
    ZelvTest::WriteFileBytes(m_dir / "Setting", "previous");
    // The disk fills after 10 bytes.
    platform::os::SetWriteFaultHook([](const std::string&, size_t) { return size_t(10); });
    {
        auto out = HGENS::CDataOutputStream::Create();
        ASSERT_TRUE(out->Open(Path("Setting")));
        WriteString(*out, std::string(70000, 'z'));  // more than the buffer: written at once
        EXPECT_FALSE(out->Close());
        EXPECT_TRUE(out->IsFailed());
    }
    platform::os::SetWriteFaultHook({});
    const Bytes previous{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'};
    EXPECT_EQ(FileBytes("Setting"), previous);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "Setting.sxs"));
}

TEST_F(QZFileStream, MissingFilesAndFoldersFailToOpen) {
    auto in = HGENS::CDataInputStream::Create();
    EXPECT_FALSE(in->Open(Path("nothing.bin")));
    EXPECT_FALSE(in->Open(std::string("/no/such/folder/leveldata.bin")));
    EXPECT_FALSE(in->IsOpen());
    // A stream that did not open reads as an empty one.
    EXPECT_EQ(ReadUInt32(*in), 0u);
    std::string s = "x";
    ReadString(*in, s);
    EXPECT_EQ(s, "");
    EXPECT_FALSE(in->Open(Path("Binary")));  // a folder is no file

    auto out = HGENS::CDataOutputStream::Create();
    EXPECT_FALSE(out->Open(Path("Missing\\Setting")));
    EXPECT_FALSE(out->Close());
    WriteByte(*out, 1);
    EXPECT_TRUE(out->IsFailed());
}

TEST_F(QZFileStream, NarrowPathsAreUtf8) {
    const std::string name = m_dir.string() + "/d\xc3\xa9j\xc3\xa0.bin";
    {
        auto out = HGENS::CDataOutputStream::Create();
        ASSERT_TRUE(out->Open(ZelvEngine::NarrowToWide(name)));
        WriteUInt16(*out, 0xBEEF);
    }
    auto in = HGENS::CDataInputStream::Create();
    ASSERT_TRUE(in->Open(name));
    EXPECT_EQ(ReadUInt16(*in), 0xBEEF);
}

}  // namespace

TEST_F(QZFileStream, AStreamThatFailedReadsTheNextFileItOpens) {
    {
        auto out = HGENS::CDataOutputStream::Create();
        ASSERT_TRUE(out->Open(Path("Binary\\one.bin")));
        WriteUInt32(*out, 1);
    }
    {
        auto out = HGENS::CDataOutputStream::Create();
        ASSERT_TRUE(out->Open(Path("Binary\\two.bin")));
        WriteUInt32(*out, 2);
    }
    auto in = HGENS::CDataInputStream::Create();
    EXPECT_FALSE(in->Open(Path("missing.bin")));
    ASSERT_TRUE(in->Open(Path("Binary\\one.bin")));
    EXPECT_FALSE(in->IsFailed());
    EXPECT_EQ(ReadUInt32(*in), 1u);
    EXPECT_EQ(ReadUInt32(*in), 0u);  // past the end: failed
    EXPECT_TRUE(in->IsFailed());
    ASSERT_TRUE(in->Open(Path("Binary\\two.bin")));
    EXPECT_EQ(in->Remaining(), 4u);
    EXPECT_EQ(ReadUInt32(*in), 2u);
    EXPECT_FALSE(in->IsFailed());

    // An output stream whose folder was missing writes the next file it opens.
    auto out = HGENS::CDataOutputStream::Create();
    EXPECT_FALSE(out->Open(Path("Missing\\Setting")));
    ASSERT_TRUE(out->Open(Path("Setting")));
    WriteByte(*out, 9);
    EXPECT_TRUE(out->Close());
    EXPECT_FALSE(out->IsFailed());
    EXPECT_EQ(FileBytes("Setting"), Bytes{9});
}
