/*
 * Runs the picture cache on a real folder tree with picture files held in memory. The fixture
 * points XDG_CONFIG_HOME at a folder of its own, so what the cache writes through the store lands
 * under localDir, where the tests open, damage or count the files directly. An ImageLoader joins
 * both ends: it decodes from the content map, hands the picture to the cache and on a later load
 * reads it back. Caches from MakeCache take their free-space answer from fixture fields, which a
 * test may change at any moment.
 */
#include "engine/render/ImageCache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "ImageFixtures.h"
#include "engine/files/FileManager.h"
#include "engine/files/UserData.h"
#include "engine/render/ImageLoader.h"
#include "support/FileBytes.h"
#include "support/MemorySource.h"

using namespace ZelvEngine;
using namespace ZelvTest;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh local-data folder and its own content.
class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("HOME");
        fs::path parent = base && *base ? fs::path(base) : fs::temp_directory_path();
        home = parent /
               (std::string("imagecache-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of an aborted run with the same test name would look like cached pictures, so
        // the folder is emptied first.
        fs::remove_all(home);
        fs::create_directories(home);
        // The old value has to be copied before setenv replaces it; TearDown puts it back for the
        // tests that follow in the same process.
        savedConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        localDir = home / "config" / "Zelvar Games" / "Cache Test";
        ASSERT_TRUE(files.AddSource(new MemorySource(&content)));
    }
    void TearDown() override {
        setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
        fs::remove_all(home);
    }

    // The version is captured by value because the callback outlives the argument. The free-space
    // callback reads the fixture through this, so later changes to freeBytes and freeKnown reach a
    // cache that already exists, and the cache must not outlive the fixture.
    ImageCache MakeCache(const WString& version) {
        return ImageCache(
            &store, [version] { return version; },
            [this](const std::string& folder, uint64_t& bytes) {
                queriedFolder = folder;
                bytes = freeBytes;
                return freeKnown;
            });
    }

    fs::path home, localDir;
    std::string savedConfig, queriedFolder;
    // 2^40 bytes, far above the 524288000 that FreeSpaceThreshold finds to be the limit, so writes
    // succeed unless a test lowers it.
    uint64_t freeBytes = uint64_t{1} << 40;
    bool freeKnown = true;
    // Constructed before SetUp changes the environment, so the tests rely on the store looking up
    // its folder when used, not when built.
    UserData store{u"Cache Test", u"Cache Test"};
    // Declared before files: members are destroyed in reverse order, so the map outlives the file
    // manager whose source points to it.
    std::map<WString, std::string> content;
    FileManager files;
};

}  // namespace

TEST_F(ImageCacheTest, PathCarriesTheVersionAndTheFolders) {
    int asked = 0;
    WString answer;
    ImageCache cache(&store, [&] {
        ++asked;
        return answer;
    });
    // Only the last extension is exchanged: "island.v2.png" keeps its ".v2". An empty version adds
    // no folder level.
    EXPECT_EQ(cache.GetCachePath(u"maps\\island.v2.png"), u"cache\\maps\\island.v2.tga");
    EXPECT_EQ(cache.GetCachePath(u"sky"), u"cache\\sky.tga");
    EXPECT_EQ(asked, 2);  // asked again while empty
    answer = u"1.00.50783";
    EXPECT_EQ(cache.GetCachePath(u"maps\\island.png"), u"cache\\1.00.50783\\maps\\island.tga");
    // The third call returned a version and the cache holds on to it, so this new answer is never
    // requested and the count stays at 3.
    answer = u"9.99.99999";
    EXPECT_EQ(cache.GetCachePath(u"sky.jpg"), u"cache\\1.00.50783\\sky.tga");  // kept
    EXPECT_EQ(asked, 3);
}

TEST_F(ImageCacheTest, RoundTripStoresOnlyThePicture) {
    // Only a .jp2 exists while the load asks for .png, so the loader must try other extensions.
    // The cache file is named after the requested path.
    content[u"art\\bg.jp2"] = MakeJp2(300, 200, Pattern, 4);
    ImageCache cache = MakeCache(u"1.00.00007");
    ImageLoader loader(&files, &cache);
    DecodedImage decoded;
    ASSERT_EQ(loader.Load(u"art\\bg.png", true, decoded), ImageLoadResult::Loaded);
    EXPECT_EQ(decoded.TextureWidth(), 512u);
    EXPECT_EQ(decoded.TextureHeight(), 256u);

    const fs::path file = localDir / "cache" / "1.00.00007" / "art" / "bg.tga";
    const std::string bytes = ZelvTest::ReadFileBytes(file);
    // 18 + 240000 bytes: the padding up to the 512 x 256 texture is not stored.
    ASSERT_EQ(bytes.size(), 18u + 300u * 200u * 4u);
    // Sizes are little-endian, 300 being 0x2C, 0x01. Type 2 is uncompressed colour, and the final
    // 8 means eight alpha bits with the origin at the bottom left.
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 300 & 0xFF, 300 >> 8, 200, 0, 32, 8};
    EXPECT_EQ(bytes.substr(0, 18), std::string(reinterpret_cast<const char*>(header), 18));
    // Bottom row first.
    const uint8_t* first = reinterpret_cast<const uint8_t*>(bytes.data()) + 18;
    EXPECT_EQ(first[0], B(Pattern(0, 199)));
    EXPECT_EQ(first[2], R(Pattern(0, 199)));
    EXPECT_FALSE(fs::exists(file.string() + ".sxs"));

    // The content is gone: the next load can only come from the cache.
    content.clear();
    DecodedImage cached;
    ASSERT_EQ(loader.Load(u"art\\bg.png", true, cached), ImageLoadResult::Loaded);
    EXPECT_EQ(cached.Width(), 300u);
    EXPECT_EQ(cached.Height(), 200u);
    // The texture size is worked out again from the stored 300 x 200. The comparison below stops
    // after 300 * 4 bytes a row, as the padding never reached the file.
    EXPECT_EQ(cached.TextureWidth(), 512u);
    for (uint32_t y = 0; y < 200; ++y)
        ASSERT_EQ(0, std::memcmp(cached.Row(y), decoded.Row(y), 300 * 4)) << "row " << y;
    // Without the cache flag the cache is not touched.
    EXPECT_EQ(loader.Load(u"art\\bg.png", false, cached), ImageLoadResult::Failed);
}

TEST_F(ImageCacheTest, FreeSpaceThreshold) {
    ImageCache cache = MakeCache(u"1");
    DecodedImage img;
    ASSERT_TRUE(img.Allocate(4, 4, {}, 0x80));
    // The limit is 500 * 1024 * 1024 bytes and is inclusive: one byte less stops the write.
    struct Case {
        uint64_t free;
        bool known, writes;
    } cases[] = {
        {524288000, true, true},
        {524287999, true, false},
        {0, false, true},  // unknown free space does not stop the write
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.free);
        // Without this, the file of the first case would still satisfy the existence check in the
        // second.
        fs::remove_all(localDir / "cache");
        freeBytes = c.free;
        freeKnown = c.known;
        EXPECT_EQ(cache.CanWrite(), c.writes);
        EXPECT_EQ(cache.Write(img, u"cache\\1\\x.tga"), c.writes);
        EXPECT_EQ(fs::exists(localDir / "cache" / "1" / "x.tga"), c.writes);
    }
    // The trailing slash matters, since fs::path treats "a/" and "a" as different.
    EXPECT_EQ(fs::path(queriedFolder), fs::path(localDir.string() + "/"));
}

TEST_F(ImageCacheTest, ANewVersionReadsNoOldFile) {
    content[u"p.jp2"] = MakeJp2(16, 16, Pattern);
    ImageCache v1 = MakeCache(u"1.00.00001"), v2 = MakeCache(u"1.00.00002");
    DecodedImage img;
    ASSERT_EQ(ImageLoader(&files, &v1).Load(u"p", true, img), ImageLoadResult::Loaded);
    ASSERT_TRUE(fs::exists(localDir / "cache" / "1.00.00001" / "p.tga"));
    // Must come before v2's own load, which writes the very file that has to be absent here.
    EXPECT_FALSE(v2.Read(v2.GetCachePath(u"p"), {}, img));
    EXPECT_TRUE(v1.Read(v1.GetCachePath(u"p"), {}, img));
    ASSERT_EQ(ImageLoader(&files, &v2).Load(u"p", true, img), ImageLoadResult::Loaded);
    EXPECT_TRUE(fs::exists(localDir / "cache" / "1.00.00001" / "p.tga"));  // left alone
    EXPECT_TRUE(fs::exists(localDir / "cache" / "1.00.00002" / "p.tga"));
}

TEST_F(ImageCacheTest, BadCacheFilesAreNotUsedAndGetReplaced) {
    content[u"p.jp2"] = MakeJp2(16, 16, Pattern);
    ImageCache cache = MakeCache(u"3");
    const fs::path file = localDir / "cache" / "3" / "p.tga";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"24 bits", MakeTga(16, 16, Pattern, 24)},
        {"4097 wide", MakeTga(4097, 1, Pattern)},
        {"short", MakeTga(16, 16, Pattern).substr(0, 100)},
        {"header only", MakeTga(16, 16, Pattern).substr(0, 17)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the cache reads them.
        std::ofstream(file, std::ios::binary) << c.bytes;
        DecodedImage img;
        EXPECT_FALSE(cache.Read(cache.GetCachePath(u"p"), {}, img));
        EXPECT_TRUE(img.IsEmpty());
        ASSERT_EQ(ImageLoader(&files, &cache).Load(u"p", true, img), ImageLoadResult::Loaded);
        // 1042 bytes, a size none of the bad files has, so the load has replaced the file.
        EXPECT_EQ(fs::file_size(file), 18u + 16u * 16u * 4u);
    }
}

TEST_F(ImageCacheTest, IncompletePicturesAreNotWritten) {
    const std::string jp2 = MakeJp2(64, 64, Pattern);
    // Half a file still loads, as a blank picture. If it were stored, later loads would keep
    // getting the blank one.
    content[u"blank.jp2"] = jp2.substr(0, jp2.size() / 2);
    content[u"masked.jp2"] = MakeJp2(6, 3, Pattern);
    // The mask has the picture's 6 x 3, not the texture's 8 x 4, and is refused. The picture stays
    // usable without its mask but must not be cached that way.
    content[u"masked.bmp"] = MakeBmp8(6, 3, [](uint32_t, uint32_t) { return uint8_t{1}; });
    ImageCache cache = MakeCache(u"4");
    ImageLoader loader(&files, &cache);
    DecodedImage img;
    EXPECT_EQ(loader.Load(u"blank", true, img), ImageLoadResult::Loaded);
    EXPECT_EQ(loader.Load(u"masked", true, img), ImageLoadResult::MaskRefused);
    EXPECT_FALSE(img.IsEmpty());
    EXPECT_FALSE(fs::exists(localDir / "cache" / "4" / "blank.tga"));
    EXPECT_FALSE(fs::exists(localDir / "cache" / "4" / "masked.tga"));
}

TEST_F(ImageCacheTest, NamesLeavingTheFolderAreNotWritten) {
    ImageCache cache = MakeCache(u"5");
    DecodedImage img;
    ASSERT_TRUE(img.Allocate(2, 2, {}));
    // The first two steps up leave "5" and "cache", the third leaves localDir itself, so the file
    // would land beside it.
    EXPECT_FALSE(cache.Write(img, cache.GetCachePath(u"..\\..\\..\\escape.png")));
    EXPECT_FALSE(fs::exists(localDir.parent_path() / "escape.tga"));
    EXPECT_FALSE(cache.Write(DecodedImage(), cache.GetCachePath(u"empty")));
}
