// Particle files the content tool refuses: values the particle system would misread.

#include "tools/lib/FgpSource.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using QZ::HGENS::FgpFile;

// The sound file must pass first. Each case then spoils its own copy of it in one respect, so a
// refusal can be put down to that change and not to the starting values.
TEST(ContentFgp, FilesThatWouldMisbehaveAreRefused) {
    FgpFile sound;
    sound.params.lifeBase = 0.5f;
    sound.params.lifeOther = 0.9f;
    // Passing with the for-ever flag set matters for the case below that raises lifeOther from 0.9
    // to 1.5 under the same flag: the longer life alone brings the refusal.
    EXPECT_EQ(content::FgpProblem(sound, true), "");

    // clang-format off
    struct Case {
        const char* what;
        std::function<void(FgpFile&)> breakIt;
        bool forever;
        // A fragment to look for in the message, not the whole text. An empty message, meaning no
        // problem found, contains none of these fragments and fails the case.
        const char* problem;
    } cases[] = {
        {"no lifetime", [](FgpFile& f) { f.params.lifeBase = 0; }, false, "lifetimes"},
        {"lifetimes the wrong way round", [](FgpFile& f) { f.params.lifeBase = 2; }, false, "lifetimes"},
        {"sizes the wrong way round", [](FgpFile& f) { f.params.sizeBase = 40; f.params.sizeOther = 20; }, false, "sizes"},
        {"a colour past 255", [](FgpFile& f) { f.params.endAlpha = 300; }, false, "colours"},
        {"segments without segments", [](FgpFile& f) { f.params.shape = 3; }, false, "segment emitter"},
        {"a key shorter than a step", [](FgpFile& f) { f.keys.assign(2, {0, 0, 0.001f, 0, 0}); }, false, "velocity keys"},
        {"a long life emitted for ever", [](FgpFile& f) { f.params.lifeOther = 1.5f; }, true, "emitted for ever"},
        {"41 emitters", [](FgpFile& f) { f.emitters.resize(41); }, false, "more than 40"},
    };
    // clang-format on
    for (const Case& c : cases) {
        FgpFile f = sound;
        c.breakIt(f);
        EXPECT_NE(content::FgpProblem(f, c.forever).find(c.problem), std::string::npos) << c.what;
    }
    // Key 0 is a placeholder that is never used: its duration does not matter.
    FgpFile keys = sound;
    // The third value is the duration: 0 in key 0, 0.1 in key 1. The refused case above gives
    // 0.001 to both keys, so there it is key 1 that counts.
    keys.keys = {{0, 0, 0, 0, 0}, {0, 0, 0.1f, 10, 0}};
    EXPECT_EQ(content::FgpProblem(keys, false), "");
}

}  // namespace
