// The pack's "map.dat", as the content tools wrote it, read by the island's hit map: a full
// screen with every habitat, the castle and empty ground under some pixel.
#include "engine/files/FileManager.h"
#include "engine/files/ZipSource.h"
#include "game/screens/LocationStrategy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

using namespace ZelvEngine;

namespace {

TEST(ShippedMap, EveryLocationLiesUnderSomePixel) {
    const char* pack = std::getenv("ZELV_CONTENT");
    if (!pack) GTEST_SKIP() << "no content pack";
    const std::filesystem::path data =
        std::filesystem::path(pack).parent_path().parent_path() / "bin" / "data.dat";
    if (!std::filesystem::exists(data)) GTEST_SKIP() << "no content pack at " << data;

    FileManager files;
    ASSERT_TRUE(files.AddSource(new FSCompressedSource(NarrowToWide(data.string()), u"System")));
    LocationHitMap map;
    ASSERT_TRUE(map.Load(u"map.dat"));
    EXPECT_EQ(map.Size(), static_cast<size_t>(LocationHitMap::kWidth) * LocationHitMap::kHeight);
    std::set<int32_t> seen;
    for (int x = 0; x < LocationHitMap::kWidth; x += 2)
        for (int y = 0; y < LocationHitMap::kHeight; y += 2)
            if (auto location = map.LocationAt(static_cast<float>(x), static_cast<float>(y)))
                seen.insert(*location);
    EXPECT_EQ(seen, (std::set<int32_t>{-1, 0, 1, 2, 3, 4, 5}));
}

}  // namespace
