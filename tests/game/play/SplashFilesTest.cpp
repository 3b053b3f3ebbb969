// The start-up files of the shipped program: the splash list as the engine reads it, each
// picture it names and the cover found where the engine looks ("..\" from the content root) and
// drawn by its decoder, and the start-up music, a file of its own that Audio.xml never declares
// (a declared name of that text would end the reading of the sound list).
#include "PlayRun.h"

#include "engine/files/FileManager.h"
#include "engine/files/LooseFiles.h"
#include "engine/files/XmlNode.h"
#include "engine/render/ImageDecoders.h"
#include "engine/ui/SplashScreens.h"
#include "game/core/SimpleGame.h"
#include "support/FileBytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace PlayTest;

namespace {

TEST(SplashFiles, TheShippedSplashListNamesPicturesTheEngineDrawsAndTheMusicIsAFileOfItsOwn) {
    const char* stage = std::getenv("ZELV_CONTENT");
    if (!stage || !std::filesystem::exists(std::filesystem::path(stage) / "splash"))
        GTEST_SKIP() << "no content pack built";
    // The start-up files as staged for the program's folder (the test build installs none), read
    // through the engine's own source of the working folder, climbing out of "input" as it does.
    FSLooseFiles files(NarrowToWide((std::filesystem::path(stage) / "splash" / "input").string()) + u"\\",
                       u"");
    auto load = [&](const WString& name, std::string& out) {
        FileBuffer data;
        uint32_t size = 0;
        if (!files.Load(name, data, size) || size == 0) return false;
        out.assign(reinterpret_cast<const char*>(data.get()), size);
        return true;
    };
    std::string list;
    ASSERT_TRUE(load(kSplashListFile, list));
    auto doc = ParseXmlText(list);
    ASSERT_TRUE(doc);
    auto drawn = [&](const WString& name) {
        std::string png;
        DecodedImage image;
        return load(name, png) &&
               DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), {}, image) &&
               image.Width() >= 1024 && image.Height() >= 768;
    };
    int screens = 0;
    for (const XmlNode* element : doc->GetChildren()) {
        if (element->GetName() != u"Splash") continue;
        SplashSettings s;
        ASSERT_TRUE(ReadSplashSettings(*element, s));
        EXPECT_FALSE(s.isVideo);
        EXPECT_TRUE(s.skippable) << "a player may click past it";
        EXPECT_TRUE(drawn(s.src)) << WideToNarrow(s.src)
                                  << ": missing, not drawable or smaller than the screen";
        ++screens;
    }
    EXPECT_GE(screens, 1);
    EXPECT_TRUE(drawn(kSplashCoverFile)) << "the cover it fades from covers the screen";

    std::string music;
    ASSERT_TRUE(load(SimpleGame::kSplashMusic, music));
    EXPECT_EQ(music.substr(0, 4), "OggS");
    const std::string audio = ZelvTest::ReadFileBytes(std::filesystem::path(stage) / "input/Audio/Audio.xml");
    ASSERT_FALSE(audio.empty());
    EXPECT_EQ(audio.find("KestSplash3"), std::string::npos);
}

}  // namespace
