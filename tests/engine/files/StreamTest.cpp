/*
 * Checks a growable byte stream, whose reads, writes and seeks share one position, and the XXTEA
 * cipher that runs over its whole content. StreamOf fills a stream from a string and leaves the
 * position at the end, so tests seek back before they read, while BytesOf copies out everything
 * wherever the position is. The cipher tests go from raw words with a fixed result to streams of
 * several lengths, then to content too short to encipher.
 */
#include "engine/files/Stream_Base.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ZelvEngine;

namespace {

Stream_Base StreamOf(const std::string& bytes) {
    Stream_Base s;
    s.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    return s;
}

std::string BytesOf(const Stream_Base& s) {
    return std::string(reinterpret_cast<const char*>(s.Data()), s.Size());
}

const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

}  // namespace

TEST(StreamSeek, ClampsToTheData) {
    struct Case {
        uint32_t start;
        int64_t offset;
        int origin;
        uint32_t expected;
    };
    // clang-format off
    const Case cases[] = {
        {5, 3, 0, 3},   {5, -1, 0, 0},  {5, 99, 0, 10},
        {5, 2, 1, 7},   {5, -9, 1, 0},  {5, 9, 1, 10},
        {5, -4, 2, 6},  {5, 10, 2, 10}, {5, -99, 2, 0},
        {5, 1, 3, 5},   {5, 1, -1, 5},  // unknown origins change nothing
    };
    // clang-format on
    for (const auto& c : cases) {
        // A new stream for each row keeps the rows independent. Origin 1 counts from the position,
        // 5 + 2 = 7, and origin 2 from the end, 10 - 4 = 6; results outside 0 to 10 stop at the
        // nearer bound.
        Stream_Base s = StreamOf("0123456789");
        s.Seek(c.start, 0);
        s.Seek(c.offset, c.origin);
        EXPECT_EQ(s.Position(), c.expected) << c.start << " " << c.offset << " " << c.origin;
    }
}

TEST(StreamReadWrite, ReadSubStreamAndAppendTakeWhatRemains) {
    Stream_Base s = StreamOf("abcdef");
    EXPECT_EQ(s.Capacity(), 6u);  // grows to exactly the needed size
    s.Seek(0, 0);
    char buf[8] = {};
    EXPECT_EQ(s.Read(2, buf), 2u);
    EXPECT_EQ(std::string(buf, 2), "ab");
    // Only four bytes remain after the read of two, so asking for 100 yields four. Taking them
    // moves the source's own position to the end, which is why the next Read returns 0.
    Stream_Base sub = s.SubStream(100);
    EXPECT_EQ(BytesOf(sub), "cdef");
    EXPECT_EQ(sub.Position(), 0u);
    EXPECT_EQ(sub.Capacity(), 4u);
    EXPECT_EQ(s.Position(), 6u);
    EXPECT_EQ(s.Read(4, buf), 0u);

    // Writing inside the data overwrites; past the end it grows.
    s.Seek(4, 0);
    // From position 4 in six bytes, W and X overwrite e and f, and Y and Z grow the stream to
    // eight.
    ASSERT_TRUE(s.Write(4, "WXYZ"));
    EXPECT_EQ(BytesOf(s), "abcdWXYZ");
    sub.Seek(1, 0);
    // Append takes from the position of sub, so the skipped "c" is left out, and writes where the
    // last write left s.
    ASSERT_TRUE(s.Append(sub));
    EXPECT_EQ(BytesOf(s), "abcdWXYZdef");
    EXPECT_EQ(sub.Position(), sub.Size());
}

TEST(StreamCipher, KnownVectorAndRoundTrips) {
    // The published XXTEA vector: zero key, two zero words.
    const uint32_t zeroKey[4] = {0, 0, 0, 0};
    uint32_t v[2] = {0, 0};
    // The count is in 32-bit words, not bytes, and the words are changed in place.
    XxteaEncipher(v, 2, zeroKey);
    EXPECT_EQ(v[0], 0x053704ABu);
    EXPECT_EQ(v[1], 0x575D8C80u);
    XxteaDecipher(v, 2, zeroKey);
    EXPECT_EQ(v[0], 0u);
    EXPECT_EQ(v[1], 0u);

    for (size_t size : {6u, 8u, 12u, 17u, 20u, 333u}) {
        std::string plain;
        for (size_t i = 0; i < size; ++i) plain.push_back(static_cast<char>('a' + i % 26));
        Stream_Base s = StreamOf(plain);
        s.Encrypt(kKey);
        // Rounds up to whole words: 6 becomes 8 and 333 becomes 336, while 8, 12 and 20 stay.
        const size_t padded = (size + 3) / 4 * 4;
        EXPECT_EQ(s.Size(), padded) << size;
        EXPECT_EQ(s.Position(), s.Size()) << size;
        // Comparing only the first size bytes matters: with padding added, the whole strings would
        // differ even if nothing had been enciphered.
        EXPECT_NE(BytesOf(s).substr(0, size), plain) << size;
        s.Decrypt(kKey);
        // Decrypt does not take the padding off again, so the zero bytes stay at the end.
        EXPECT_EQ(BytesOf(s), plain + std::string(padded - size, '\0')) << size;
    }
}

TEST(StreamCipher, BlocksBelowTwoWordsStayAsTheyAre) {
    // One word cannot be enciphered reversibly, and none has nothing to encipher: both are
    // left unchanged (after padding) instead of failing or dividing by zero.
    Stream_Base empty;
    empty.Encrypt(kKey);
    EXPECT_EQ(empty.Size(), 0u);
    empty.Decrypt(kKey);
    EXPECT_EQ(empty.Size(), 0u);

    Stream_Base one = StreamOf("abc");
    one.Encrypt(kKey);
    EXPECT_EQ(BytesOf(one), std::string("abc\0", 4));
    one.Decrypt(kKey);
    EXPECT_EQ(BytesOf(one), std::string("abc\0", 4));
}
