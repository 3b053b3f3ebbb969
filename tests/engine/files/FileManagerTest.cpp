/*
 * Exercises FileManager, FileSource views and FileStream against a source held in memory, so the
 * results do not depend on the disk. A test hands a CountingSource to AddSource, which takes
 * ownership, then opens names through the manager and compares the source's load counter with
 * CachedFileCount to tell a shared buffer from a fresh load. Views act as counted references to a
 * cached buffer and a stream holds such a view, so the inner scopes and the assignments of empty
 * views decide when an entry disappears.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "FileTestSupport.h"
#include "engine/files/FileManager.h"
#include "engine/files/FileStream.h"
#include "engine/files/LooseFiles.h"
#include "engine/files/ZipSource.h"

using namespace ZelvEngine;

namespace {

// A source over an in-memory table that counts what it is asked.
class CountingSource : public FileManager::IFSSource {
public:
    // Keys in the table must be lower case, because lookups fold the requested name but not the
    // keys. A key such as "A.txt" could never be found.
    CountingSource(WString library, std::map<WString, std::string> files, bool openResult = true,
                   int* deleted = nullptr)
        : library_(std::move(library)), files_(std::move(files)), openResult_(openResult), deleted_(deleted) {
    }
    // The counter belongs to the test, not to the source, so it can still be read after the
    // manager has destroyed the source.
    ~CountingSource() override {
        if (deleted_) ++*deleted_;
    }
    bool Open() override { return openResult_; }
    bool Close() override { return false; }
    bool IsOpen() const override { return true; }
    bool Load(const WString& name, FileBuffer& data, uint32_t& size) override {
        // Counted before the lookup, so a miss counts as a request too.
        ++loads;
        // Letter case does not matter to this source, as to the real ones.
        auto it = files_.find(LowerKey(name));
        if (it == files_.end()) return false;
        // An entry of zero bytes still goes through the allocator and returns true.
        // ZeroByteFileHasData needs the resulting pointer to be non-null.
        data = AllocateFileBuffer(uint32_t(it->second.size()));
        std::memcpy(data.get(), it->second.data(), it->second.size());
        size = uint32_t(it->second.size());
        return true;
    }
    bool Exists(const WString& name) override { return files_.count(LowerKey(name)) != 0; }
    const WString& Name() const override { return library_; }
    // The pattern is ignored and the whole table is offered. The result counts only names newly
    // added to the caller's list, so a total summed over several sources has no duplicates; with a
    // null list it is 0.
    uint32_t Enumerate(const WString& /*pattern*/, std::vector<WString>* files,
                       std::vector<WString>* /*folders*/) override {
        uint32_t n = 0;
        for (auto& [name, data] : files_) {
            if (files && std::find(files->begin(), files->end(), name) == files->end()) {
                files->push_back(name);
                ++n;
            }
        }
        return n;
    }

    int loads = 0;

private:
    static WString LowerKey(WString s) {
        // Folds ASCII letters only: 'A' (65) becomes 'a' (97), and other characters pass
        // unchanged.
        for (auto& c : s)
            if (c >= u'A' && c <= u'Z') c = WChar(c + 32);
        return s;
    }
    WString library_;
    std::map<WString, std::string> files_;
    bool openResult_;
    int* deleted_;
};

std::string Text(const FileSource& f) {
    return std::string(reinterpret_cast<const char*>(f.Data()), f.Size());
}

}  // namespace

TEST(FileManager, GlobalPointerFollowsLifetime) {
    EXPECT_EQ(FileManager::Get(), nullptr);
    {
        FileManager fm;
        EXPECT_EQ(FileManager::Get(), &fm);
    }
    EXPECT_EQ(FileManager::Get(), nullptr);
}

TEST(FileManager, AddSourceDeletesASourceThatFailsToOpen) {
    int deleted = 0;
    {
        FileManager fm;
        // The source is already gone when AddSource returns false, so the caller must neither keep
        // nor delete the pointer.
        EXPECT_FALSE(fm.AddSource(new CountingSource(u"System", {}, false, &deleted)));
        EXPECT_EQ(deleted, 1);
        EXPECT_TRUE(fm.AddSource(new CountingSource(u"System", {}, true, &deleted)));
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 2);  // the manager owned the second one
}

TEST(FileManager, LiveViewsShareOneBufferAndTheLastFreesIt) {
    FileManager fm;
    auto* src = new CountingSource(u"System", {{u"a.txt", "hello"}});
    ASSERT_TRUE(fm.AddSource(src));
    {
        FileSource first = fm.Open(u"a.txt");
        FileSource second = fm.Open(u"a.txt");
        // The second Open found the entry kept by the first view, so the source was asked once for
        // two views.
        EXPECT_EQ(src->loads, 1);
        EXPECT_EQ(first.Data(), second.Data());
        EXPECT_EQ(Text(second), "hello");
        EXPECT_EQ(fm.CachedFileCount(), 1u);
    }
    // Both views ended with the scope and took the entry with them. Nothing is retained for later,
    // which is why the next Open raises the load count to 2.
    EXPECT_EQ(fm.CachedFileCount(), 0u);
    FileSource third = fm.Open(u"a.txt");
    EXPECT_EQ(src->loads, 2);
    EXPECT_EQ(Text(third), "hello");
}

TEST(FileManager, CopiesAndAssignmentsKeepTheBufferAlive) {
    FileManager fm;
    ASSERT_TRUE(fm.AddSource(new CountingSource(u"System", {{u"a", "AAAA"}, {u"b", "BB"}})));
    FileSource kept;
    {
        FileSource opened = fm.Open(u"a");
        // The assignment must take its own reference, since the view it copies from dies at the
        // closing brace.
        kept = opened;
    }
    EXPECT_EQ(Text(kept), "AAAA");
    EXPECT_EQ(fm.CachedFileCount(), 1u);

    FileSource& alias = kept;
    // Only this view refers to "a" now, so an assignment that released the old buffer before
    // taking the new one would free the bytes it is about to keep.
    kept = alias;  // self-assignment changes nothing
    EXPECT_EQ(Text(kept), "AAAA");

    FileSource copy(kept);
    FileSource b = fm.Open(u"b");
    copy = b;  // gives back one reference of "a", takes one of "b"
    EXPECT_EQ(Text(copy), "BB");
    // Two entries remain: "a" through kept, and "b" through both b and copy.
    EXPECT_EQ(fm.CachedFileCount(), 2u);
    b = FileSource();
    copy = FileSource();
    EXPECT_EQ(fm.CachedFileCount(), 1u);
    FileSource moved(std::move(kept));
    // Moving hands the reference over, so the source view is left empty and the later reset of
    // moved is enough to drop the last entry.
    EXPECT_TRUE(kept.IsEmpty());
    EXPECT_EQ(Text(moved), "AAAA");
    moved = FileSource();
    EXPECT_EQ(fm.CachedFileCount(), 0u);
}

// The cache is keyed by the name exactly as requested, while the source ignores case. One stored
// file therefore loads twice into two buffers, and each view reports the spelling it was opened
// with.
TEST(FileManager, NamesDifferingInCaseAreSeparateCacheEntries) {
    FileManager fm;
    auto* src = new CountingSource(u"System", {{u"img.png", "px"}});
    ASSERT_TRUE(fm.AddSource(src));
    FileSource lower = fm.Open(u"img.png");
    FileSource upper = fm.Open(u"IMG.PNG");
    EXPECT_EQ(src->loads, 2);
    EXPECT_EQ(fm.CachedFileCount(), 2u);
    EXPECT_NE(lower.Data(), upper.Data());
    EXPECT_EQ(upper.Name(), u"IMG.PNG");
}

TEST(FileManager, MissingFileGivesAnEmptyView) {
    FileManager fm;
    ASSERT_TRUE(fm.AddSource(new CountingSource(u"System", {})));
    FileSource none = fm.Open(u"nothing");
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.Data(), nullptr);
    EXPECT_EQ(none.Size(), 0u);
    // A failed open leaves no entry behind.
    EXPECT_EQ(fm.CachedFileCount(), 0u);
    EXPECT_EQ(fm.OpenStream(u"nothing"), nullptr);
    EXPECT_FALSE(fm.Exists(u"nothing"));
}

TEST(FileManager, ZeroByteFileHasData) {
    FileManager fm;
    ASSERT_TRUE(fm.AddSource(new CountingSource(u"System", {{u"empty", ""}})));
    FileSource f = fm.Open(u"empty");
    // IsEmpty means that there is no file behind the view, not that its size is 0. This separates
    // an empty file from a missing one.
    EXPECT_FALSE(f.IsEmpty());
    EXPECT_NE(f.Data(), nullptr);
    EXPECT_EQ(f.Size(), 0u);
}

TEST(FileManager, SourcesAreAskedInOrderAndTheOverrideRestricts) {
    FileManager fm;
    auto* system = new CountingSource(u"System", {{u"shared.xml", "system"}, {u"only.xml", "o"}});
    auto* library = new CountingSource(u"main", {{u"shared.xml", "library"}, {u"libraries.xml", "l"}});
    ASSERT_TRUE(fm.AddSource(system));
    ASSERT_TRUE(fm.AddSource(library));
    // The temporary view ends with this statement, so no cached copy of shared.xml is left to
    // answer once the override is set.
    EXPECT_EQ(Text(fm.Open(u"shared.xml")), "system");
    EXPECT_TRUE(fm.Exists(u"libraries.xml"));

    EXPECT_FALSE(fm.SetOverride(u"MAIN"));  // library names compare exactly
    EXPECT_TRUE(fm.SetOverride(u"main"));
    EXPECT_EQ(Text(fm.Open(u"shared.xml")), "library");
    EXPECT_TRUE(fm.Open(u"only.xml").IsEmpty());
    EXPECT_FALSE(fm.Exists(u"only.xml"));
    fm.ClearOverride();
    EXPECT_EQ(Text(fm.Open(u"only.xml")), "o");
    EXPECT_TRUE(fm.HasSourceNamed(u"main"));
}

TEST(FileManager, EnumerateListsANameHeldTwiceOnce) {
    FileManager fm;
    ASSERT_TRUE(fm.AddSource(new CountingSource(u"System", {{u"a.ttf", "1"}, {u"b.ttf", "2"}})));
    ASSERT_TRUE(fm.AddSource(new CountingSource(u"System", {{u"a.ttf", "3"}})));
    std::vector<WString> files;
    // The first source adds two names and the second adds none, because a.ttf is already in the
    // list: 2 + 0 = 2.
    EXPECT_EQ(fm.Enumerate(u"fonts/*", &files), 2u);
    EXPECT_EQ(files, (std::vector<WString>{u"a.ttf", u"b.ttf"}));
}

// The valid range ends at the size, 10, so an empty read is allowed at 10 but not at 11. The huge
// cases wrap in 32 bits: 0xFFFFFFFF + 2 gives 1, which a plain check of offset + count against the
// size would accept.
TEST(FileManager, ViewReadChecksTheRangeWithoutWrapping) {
    FileManager fm;
    ASSERT_TRUE(fm.AddSource(new CountingSource(u"System", {{u"f", "0123456789"}})));
    FileSource f = fm.Open(u"f");
    char buf[16] = {};
    // clang-format off
    struct Case { uint32_t offset, count; bool ok; } cases[] = {
        {0, 10, true}, {9, 1, true}, {10, 0, true}, {10, 1, false}, {0, 11, false},
        {0xFFFFFFFFu, 2, false}, {2, 0xFFFFFFFFu, false}, {11, 0, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(f.Read(c.offset, c.count, buf), c.ok) << c.offset << "+" << c.count;
    }
    ASSERT_TRUE(f.Read(3, 4, buf));
    EXPECT_EQ(std::string(buf, 4), "3456");
    EXPECT_FALSE(f.Write(0, 1, "x"));  // a view is read-only
}

TEST(FileStream, SeekReadAndStatOnATenByteFile) {
    FileManager fm;
    ASSERT_TRUE(fm.AddSource(new CountingSource(u"System", {{u"ten", "0123456789"}})));
    FileStream* s = fm.OpenStream(u"ten");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(fm.CachedFileCount(), 1u);  // the stream's own view keeps the file

    struct SeekCase {
        int64_t offset;
        uint32_t origin;
        StreamResult result;
        uint32_t position;
    };
    // The cases run in order on one stream, each starting where the last one left it. Offset 10 is
    // refused because a seek must land on an existing byte, 0 to 9; from the end, -1 gives 10 - 1
    // = 9, and from there -4 gives 5. A refused seek leaves the position alone. The final case
    // rewinds for the reads below.
    const SeekCase seeks[] = {
        {9, STREAM_SEEK_SET, StreamResult::S_OK, 9},
        {10, STREAM_SEEK_SET, StreamResult::E_INVALIDARG, 9},
        {0, STREAM_SEEK_END, StreamResult::E_INVALIDARG, 9},
        {-1, STREAM_SEEK_END, StreamResult::S_OK, 9},
        {-4, STREAM_SEEK_CUR, StreamResult::S_OK, 5},
        {5, STREAM_SEEK_CUR, StreamResult::E_INVALIDARG, 5},
        {0x100000002LL, STREAM_SEEK_SET, StreamResult::S_OK, 2},  // low 32 bits only
        {1, 3, StreamResult::E_INVALIDARG, 2},
        {0, STREAM_SEEK_SET, StreamResult::S_OK, 0},
    };
    for (const SeekCase& c : seeks) {
        uint64_t newPos = 0xDEAD;
        EXPECT_EQ(s->Seek(c.offset, c.origin, &newPos), c.result) << c.offset << "/" << c.origin;
        EXPECT_EQ(s->Position(), c.position) << c.offset << "/" << c.origin;
        if (c.result == StreamResult::S_OK) {
            EXPECT_EQ(newPos, c.position);
        }
    }

    char buf[8];
    uint32_t got = 99;
    EXPECT_EQ(s->Read(buf, 8, &got), StreamResult::S_OK);
    EXPECT_EQ(got, 8u);
    EXPECT_EQ(std::string(buf, 8), "01234567");
    EXPECT_EQ(s->Read(buf, 8, &got), StreamResult::S_OK);
    // A short read still succeeds: 8 of 10 bytes are consumed, so 2 remain. Only a read that
    // starts at the end answers S_FALSE. Reading can thus bring the position to 10, where Seek may
    // not go.
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_EQ(s->Read(buf, 8, &got), StreamResult::S_FALSE);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(s->Read(buf, 1, nullptr), StreamResult::S_FALSE);

    StreamStat st;
    // Filled with junk so that the zero and null fields checked below must have been written by
    // Stat.
    std::memset(&st, 0xAB, sizeof st);
    EXPECT_EQ(s->Stat(&st, STATFLAG_DEFAULT), StreamResult::E_INVALIDARG);
    EXPECT_EQ(s->Stat(nullptr, STATFLAG_NONAME), StreamResult::E_INVALIDARG);
    EXPECT_EQ(s->Stat(&st, STATFLAG_NONAME), StreamResult::S_OK);
    EXPECT_EQ(st.type, uint32_t(STGTY_STREAM));
    EXPECT_EQ(st.size, 10u);
    EXPECT_EQ(st.name, nullptr);
    EXPECT_EQ(st.mode, 0u);

    EXPECT_EQ(s->Write(buf, 1, nullptr), StreamResult::E_NOTIMPL);
    FileStream* clone = reinterpret_cast<FileStream*>(1);
    EXPECT_EQ(s->Clone(&clone), StreamResult::E_NOTIMPL);
    EXPECT_EQ(s->Commit(0), StreamResult::E_NOTIMPL);

    // Starts non-null, so the null seen afterwards shows that a refused query clears the output.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(s->QueryInterface(StreamInterfaceId::Other, &out), StreamResult::E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(s->QueryInterface(StreamInterfaceId::Stream, nullptr), StreamResult::E_INVALIDARG);
    EXPECT_EQ(s->QueryInterface(StreamInterfaceId::Unknown, &out), StreamResult::S_OK);
    EXPECT_EQ(out, s);
    // One reference from OpenStream, one from the successful QueryInterface and this one make 3.
    // Three releases must follow.
    EXPECT_EQ(s->AddRef(), 3u);
    EXPECT_EQ(s->Release(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(fm.CachedFileCount(), 1u);
    // The last release ends the stream together with its view, and that empties the cache.
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_EQ(fm.CachedFileCount(), 0u);
}

// A stream over an empty view can be created, but its operations answer E_UNEXPECTED rather than
// behaving like a stream of length 0.
TEST(FileStream, EmptyViewAnswersUnexpected) {
    FileStream* s = new FileStream(FileSource());
    char buf[1];
    uint32_t got = 0;
    EXPECT_EQ(s->Read(buf, 1, &got), StreamResult::E_UNEXPECTED);
    EXPECT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), StreamResult::E_UNEXPECTED);
    StreamStat st;
    EXPECT_EQ(s->Stat(&st, STATFLAG_NONAME), StreamResult::E_UNEXPECTED);
    EXPECT_EQ(s->Release(), 0u);
}
