// Image instances that host a video: the video nugget attaches a clip to an image made from
// the library, and each draw of the scene writes the clip's frame into the image's texture.
// Here rather than with the other image tests: the clips come from libtheora's encoder, which
// this program links.

#include "../render/SceneImageFixture.h"

#include "../render/ImageFixtures.h"
#include "engine/effects/SceneRenderer.h"
#include "engine/files/FileManager.h"
#include "engine/files/XmlNode.h"
#include "engine/scene/Definition.h"
#include "engine/scene/InstanceImage.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/scene/SceneHost.h"
#include "support/MemorySource.h"
#include "support/TheoraWriter.h"

#include <map>

namespace rendertest {
namespace {

using ImageInstanceVideoTest = SceneImageTest;

TEST_F(ImageInstanceVideoTest, AVideoNuggetPlaysIntoTheImage) {
    // A black 32 x 32 picture whose video is a near-white clip.
    files[u"screen.png"] = ZelvTest::MakePng(32, 32, [](uint32_t, uint32_t) { return 0xFF000000u; });
    ZelvTest::TheoraClipParams clip;
    clip.frames = 2;
    clip.pixel = [](uint32_t, int, int) { return ZelvTest::Yuv{235, 128, 128}; };
    files[u"clip.ogv"] = ZelvTest::WriteTheoraClip(clip);
    Library(
        "<Definition type=\"image\" name=\"screen\" src=\"screen.png\"/>" + MovieWith("V", "screen", 0, 0),
        "<Definition name=\"screen\"><Nuggets><Video><FileName>clip.ogv</FileName><AutoPlay>true</AutoPlay>"
        "<Loop>true</Loop></Video></Nuggets></Definition>");
    Instance_Image* image = ChildImage(root->CreateInstance(u"V", u"v"));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->GetVideo(), nullptr);
    EXPECT_TRUE(image->GetVideo()->IsOpen());
    DrawScene();
    EXPECT_TRUE(NearRgb(Pixel(10, 10), 0xEEEEEE, 20)) << "the frame, not the black picture";

    // A second video replaces the first (ASan sees the first one go).
    IImageSource* second = image->SetVideo(u"clip.ogv", WString());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(image->GetVideo(), second);
    EXPECT_FALSE(second->IsOpen()) << "not opened by SetVideo";
}

}  // namespace
}  // namespace rendertest
