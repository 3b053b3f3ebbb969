#pragma once
// An engine slice for the sound tests: a file manager over an in-memory source, the XML cache,
// the resource manager and Audio on the memory output, so a test drives time by mixing.

#include "engine/audio/Audio.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/ResourceManager.h"
#include "engine/files/FileManager.h"
#include "engine/files/XmlCache.h"
#include "support/MemorySource.h"
#include "support/WavFile.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ZelvTest {

class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ZelvEngine::Audio::SetOutputForTest(platform::sound::OutputType::kMemory);
        files[u"Sounds\\tone.wav"] = MakeConstantWav(20000, 1000);
        files[u"Sounds\\short.wav"] = MakeConstantWav(10000, 100);
        files[u"Sounds\\broken.wav"] = "RIFF....WAVEnot really";
        fileManager = std::make_unique<ZelvEngine::FileManager>();
        fileManager->AddSource(new MemorySource(&files));
        xmlCache = std::make_unique<ZelvEngine::XmlCache>();
        resources = std::make_unique<ZelvEngine::ResourceManager>();
        audio = std::make_unique<ZelvEngine::Audio>(*resources);
        audio->SetConsolePrinter([this](ZelvEngine::WStringView text) { printed.emplace_back(text); });
        audio->SetEnabled(true);
        ASSERT_TRUE(audio->Init(channelCount));
    }
    void TearDown() override {
        audio.reset();
        resources.reset();
        xmlCache.reset();
        fileManager.reset();
        ZelvEngine::Audio::SetOutputForTest(std::nullopt);
    }

    void SetConfig(const std::string& body) { files[u"Audio\\Audio.xml"] = "<Audio>" + body + "</Audio>"; }

    // Left channel of the next frames frames.
    std::vector<int16_t> Mix(uint32_t frames) {
        std::vector<int16_t> out(size_t(frames) * 2);
        EXPECT_EQ(audio->GetSystem()->MixToMemory(out.data(), frames), platform::sound::kOk);
        std::vector<int16_t> left(frames);
        for (uint32_t i = 0; i < frames; ++i) left[i] = out[2 * i];
        return left;
    }

    std::map<ZelvEngine::WString, std::string> files;
    std::unique_ptr<ZelvEngine::FileManager> fileManager;
    std::unique_ptr<ZelvEngine::XmlCache> xmlCache;
    std::unique_ptr<ZelvEngine::ResourceManager> resources;
    std::unique_ptr<ZelvEngine::Audio> audio;
    std::vector<ZelvEngine::WString> printed;
    uint32_t channelCount = 16;
};

}  // namespace ZelvTest
