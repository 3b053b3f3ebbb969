// Audio: configuration, plays by name through the file manager, channel bookkeeping, mute and
// pause, console commands.

#include "AudioFixture.h"

#include "engine/audio/ResourceSound.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace ZelvEngine {
namespace {

namespace ps = platform::sound;
using ZelvTest::AudioFixture;

// Also true for an empty vector, since std::all_of holds on an empty range, so the check relies on
// Mix returning samples.
bool AllEqual(const std::vector<int16_t>& v, int16_t value) {
    return std::all_of(v.begin(), v.end(), [&](int16_t s) { return s == value; });
}

// Goes from the name to the table entry and from there to the resource by id; an undeclared name
// gives nullptr. The lookup does not load the sound, which the streaming cases below rely on when
// they find the resource still unloaded. The static_cast is unchecked, so the id has to belong to
// a ResourceSound.
ResourceSound* ResourceOf(ResourceManager& rm, const Audio& audio, const WString& name) {
    auto it = audio.GetSoundTable().find(name);
    if (it == audio.GetSoundTable().end()) return nullptr;
    return static_cast<ResourceSound*>(rm.GetResource(it->second.resourceId, true));
}

// Before a configuration is read there is already one class, "default", at full volume. Class
// counts in the later tests include it, so two declared classes make a table of three.
TEST_F(AudioFixture, AudioDefaultClassExistsAfterInit) {
    ASSERT_NE(audio->GetSystem(), nullptr);
    float volume = 0.0f;
    ASSERT_TRUE(audio->GetClassVolume(u"default", volume));
    EXPECT_EQ(volume, 1.0f);
    EXPECT_EQ(audio->GetClassTable().size(), 1u);
    EXPECT_EQ(Audio::Get(), audio.get());
    EXPECT_NE(SoundPlayer::Get(), nullptr);
}

TEST_F(AudioFixture, AudioConfigReadsClassesAndSounds) {
    SetConfig(R"(
        <Sound name="early" source="Sounds\tone.wav" class="music"/>
        <ClassDef name="music"/>
        <ClassDef name="sfx"/>
        <Sound name="a" source="Sounds\tone.wav" class="music" defaultvolume="0.5" priority="10"/>
        <Sound name="b" source="Sounds\tone.wav"/>
        <Sound name="c" source="Sounds\short.wav" class="nosuch"/>
        <Sound name="s1" source="Sounds\s1.wav" streaming="1"/>
        <Sound name="s0" source="Sounds\s0.wav" streaming="0"/>
        <Sound name="sneg" source="Sounds\sneg.wav" streaming="-1"/>
        <Sound name="snone" source="Sounds\snone.wav"/>)");
    // Names over one source share a resource and with it one streaming flag, so the four streaming
    // cases need four separate files to show separate results.
    for (const char16_t* f :
         {u"Sounds\\s1.wav", u"Sounds\\s0.wav", u"Sounds\\sneg.wav", u"Sounds\\snone.wav"})
        files[f] = ZelvTest::MakeConstantWav(100, 100);
    ASSERT_TRUE(audio->LoadConfig());
    EXPECT_EQ(audio->GetClassTable().size(), 3u);
    const auto& table = audio->GetSoundTable();
    ASSERT_EQ(table.size(), 8u);
    // Classes are read before sounds, whatever the document order.
    EXPECT_EQ(table.at(u"early").classGroup, audio->GetClassTable().at(u"music"));
    const Audio::SoundEntry& a = table.at(u"a");
    EXPECT_EQ(a.defaultVolume, 0.5f);
    EXPECT_EQ(a.priority, 10);
    EXPECT_EQ(a.classGroup, audio->GetClassTable().at(u"music"));
    const Audio::SoundEntry& b = table.at(u"b");
    // b leaves out class, volume and priority, so these are the defaults of a declared sound. An
    // entry made by playing a path holds zeros instead.
    EXPECT_EQ(b.defaultVolume, 1.0f);
    EXPECT_EQ(b.priority, 128);
    EXPECT_EQ(b.classGroup, audio->GetDefaultClassGroup());
    EXPECT_EQ(table.at(u"c").classGroup, nullptr);  // the master group: no class volume
    // Three names over one source share one resource, which holds one reference per name.
    EXPECT_EQ(a.resourceId, b.resourceId);
    // The three references come from early, a and b. The key below is built from the source path,
    // not from a declared name, which is how the three names meet in one resource.
    EXPECT_EQ(resources->GetResource(a.resourceId, true)->GetRefCount(), 3);
    EXPECT_EQ(resources->GetResource(a.resourceId, true)->GetKey(), u"Sounds\\tone.wav_sound");

    struct Case {
        const char16_t* name;
        bool stream;
    };
    // Of these values just "1" turns streaming on; -1 counts as off, so the attribute does not
    // follow the rule that nonzero means true.
    for (const Case& k :
         {Case{u"s1", true}, Case{u"s0", false}, Case{u"sneg", false}, Case{u"snone", false}}) {
        SCOPED_TRACE(WideToNarrow(k.name));
        ResourceSound* r = ResourceOf(*resources, *audio, k.name);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->IsStreaming(), k.stream);
        EXPECT_FALSE(r->IsLoaded());  // loaded by the first play
        ASSERT_TRUE(audio->StartSound(k.name, false).IsValid());
        // Starts as the opposite of the expected value, so the check fails if GetFormat leaves the
        // variable untouched.
        bool stream = !k.stream;
        ps::sound::GetFormat(r->GetSound(), nullptr, nullptr, nullptr, &stream);
        EXPECT_EQ(stream, k.stream);
    }
}

// The second "one" makes LoadConfig return false. What was read before it stays usable and what
// follows is not read, so "one" still plays while "two" is missing.
TEST_F(AudioFixture, AudioConfigStopsAtTheFirstBadElement) {
    SetConfig(R"(
        <Sound name="one" source="Sounds\tone.wav"/>
        <Sound name="one" source="Sounds\short.wav"/>
        <Sound name="two" source="Sounds\short.wav"/>)");
    EXPECT_FALSE(audio->LoadConfig());
    EXPECT_TRUE(audio->HasSound(u"one"));
    EXPECT_FALSE(audio->HasSound(u"two"));
    EXPECT_TRUE(audio->StartSound(u"one", false).IsValid());

    SetConfig(R"(<Sound name="x"/>)");
    // Drops the cached document so that LoadConfig reads the new text. The old text would fail as
    // well, on its repeated name, and the check would then pass without testing the missing
    // source.
    xmlCache->RemoveDocument(u"Audio\\Audio.xml");
    EXPECT_FALSE(audio->LoadConfig());
    SetConfig(R"(<ClassDef/>)");
    xmlCache->RemoveDocument(u"Audio\\Audio.xml");
    EXPECT_FALSE(audio->LoadConfig());
}

// No configuration is set here, and this failure goes further than a bad element does: the sound
// system itself is taken down, and the starts that follow give invalid handles.
TEST_F(AudioFixture, AudioMissingConfigLeavesTheEngineWithoutSound) {
    audio->StartSoundFile(u"Sounds\\tone.wav", true);  // the splash music plays before the config
    EXPECT_FALSE(audio->LoadConfig());
    EXPECT_EQ(audio->GetSystem(), nullptr);
    EXPECT_EQ(resources->ResourceCount(), 0u);  // the references went back
    EXPECT_FALSE(audio->StartSound(u"anything", false).IsValid());
    EXPECT_FALSE(audio->StartSoundFile(u"Sounds\\tone.wav", false).IsValid());
    // Neither call has a result to check; the test shows that they return when there is no system
    // to work on.
    audio->Update();
    audio->MuteAll(true);
}

TEST_F(AudioFixture, AudioRedeclaredDefaultClassKeepsItsGroup) {
    SetConfig(R"(<ClassDef name="default"/><Sound name="b" source="Sounds\tone.wav"/>)");
    ASSERT_TRUE(audio->LoadConfig());
    EXPECT_EQ(audio->GetClassTable().at(u"default"), audio->GetDefaultClassGroup());
    EXPECT_EQ(audio->GetSoundTable().at(u"b").classGroup, audio->GetDefaultClassGroup());
    // One call must reach both sounds: b through its table entry, the file through the default
    // class used for paths. If the redeclaration had made a second group, one of them would stay
    // at full volume and the sum would not be 15000.
    audio->SetClassVolume(u"default", 0.5f);
    audio->StartSound(u"b", false);
    audio->StartSoundFile(u"Sounds\\short.wav", false);
    audio->Update();
    EXPECT_EQ(Mix(1)[0], 15000);  // both halved: 10000 + 5000
}

TEST_F(AudioFixture, AudioPlaysByNameThroughTheFileManager) {
    SetConfig(R"(<ClassDef name="music"/>
        <Sound name="tune" source="Sounds\tone.wav" class="music" defaultvolume="0.5"/>
        <Sound name="loose" source="Sounds\tone.wav" class="nosuch"/>)");
    ASSERT_TRUE(audio->LoadConfig());
    SoundHandle h = audio->StartSound(u"tune", false);
    ASSERT_TRUE(h.IsValid());
    EXPECT_EQ(h.GetVolume(), 0.5f);
    audio->Update();
    // The file mixes at 20000, the sound's own volume is 0.5 and the class is still at 1.0.
    EXPECT_TRUE(AllEqual(Mix(32), 10000));
    audio->SetClassVolume(u"music", 0.5f);
    // A class volume reaches a channel that is already playing, without another Update: 20000 *
    // 0.5 * 0.5 = 5000.
    EXPECT_TRUE(AllEqual(Mix(32), 5000));
    // loose asked for this class and landed in the master group; the 20000 below shows that the
    // zero did not reach that group.
    audio->SetClassVolume(u"nosuch", 0.0f);  // not declared: nothing
    // Stopped so that the next mix holds loose alone; otherwise 5000 would be added to its 20000.
    h.Stop();
    SoundHandle loose = audio->StartSound(u"loose", false);
    audio->Update();
    EXPECT_TRUE(AllEqual(Mix(32), 20000));  // master group: no class volume applies
    loose.Stop();

    EXPECT_FALSE(audio->StartSound(u"undeclared", false).IsValid());
    EXPECT_FALSE(audio->StartSoundFile(u"Sounds\\missing.wav", false).IsValid());
    EXPECT_FALSE(audio->StartSoundFile(u"Sounds\\broken.wav", false).IsValid());

    // A file played by path enters the table with the zeroed entry but plays at 1.0 in "default".
    SoundHandle file = audio->StartSoundFile(u"Sounds\\short.wav", false);
    ASSERT_TRUE(file.IsValid());
    EXPECT_EQ(file.GetVolume(), 1.0f);
    const Audio::SoundEntry& entry = audio->GetSoundTable().at(u"Sounds\\short.wav");
    EXPECT_EQ(entry.defaultVolume, 0.0f);
    EXPECT_EQ(entry.priority, 0);
    EXPECT_EQ(entry.classGroup, nullptr);
}

// A handle refers to a channel entry and does not keep it alive, so a copy goes stale together
// with the original, whether the sound ran out or was stopped.
TEST_F(AudioFixture, AudioHandlesStopResolvingOnceTheirChannelEnds) {
    SetConfig(
        R"(<Sound name="short" source="Sounds\short.wav"/><Sound name="loop" source="Sounds\short.wav"/>)");
    ASSERT_TRUE(audio->LoadConfig());
    SoundHandle once = audio->StartSound(u"short", false);
    SoundHandle copy = once;
    SoundHandle looping = audio->StartSound(u"loop", true);
    audio->Update();
    EXPECT_TRUE(audio->IsSoundPlaying(u"short"));
    EXPECT_EQ(audio->GetChannelList().size(), 2u);
    // Long enough to run past the end of short.wav. The looping channel goes through the same mix
    // and stays.
    Mix(250);
    audio->Update();  // the end callback removes the one-shot
    EXPECT_FALSE(once.IsValid());
    EXPECT_FALSE(copy.IsPlaying());
    // -1.0 marks a handle that no longer resolves, which a caller can tell from a real volume of
    // 0.
    EXPECT_EQ(copy.GetVolume(), -1.0f);
    EXPECT_TRUE(looping.IsPlaying());
    ASSERT_EQ(audio->GetChannelList().size(), 1u);

    // A stopped channel leaves the table at once and the list at the next update.
    SoundHandle loopCopy = looping;
    looping.Stop();
    EXPECT_FALSE(loopCopy.IsPlaying());
    EXPECT_FALSE(loopCopy.IsValid());
    // Between Stop and Update the list still holds the stopped channel, so its size is not a count
    // of playing sounds.
    EXPECT_EQ(audio->GetChannelList().size(), 1u);
    audio->Update();
    EXPECT_TRUE(audio->GetChannelList().empty());
    EXPECT_FALSE(audio->FindSoundChannel(u"loop").IsValid());
    EXPECT_FALSE(audio->IsSoundPlaying(u"loop"));
}

TEST_F(AudioFixture, AudioFindsTheChannelOfANamedSound) {
    SetConfig(R"(<Sound name="x" source="Sounds\tone.wav"/><Sound name="y" source="Sounds\short.wav"/>
                 <Sound name="alias" source="Sounds\tone.wav"/>)");
    ASSERT_TRUE(audio->LoadConfig());
    EXPECT_FALSE(audio->FindSoundChannel(u"x").IsValid());
    ASSERT_TRUE(ResourceOf(*resources, *audio, u"x")->IsLoaded());  // the search loads it
    // y starts first so that the search for x has to pass over a channel with a different sound.
    audio->StartSound(u"y", false);
    SoundHandle x = audio->StartSound(u"x", false);
    EXPECT_EQ(audio->FindSoundChannel(u"x"), x);
    EXPECT_EQ(audio->FindSoundChannel(u"alias"), x);  // same source, same sound
    EXPECT_FALSE(audio->FindSoundChannel(u"nothing").IsValid());
}

TEST_F(AudioFixture, AudioUpdateStampsThePlayingSoundsResource) {
    SetConfig(R"(<Sound name="x" source="Sounds\tone.wav"/>)");
    ASSERT_TRUE(audio->LoadConfig());
    audio->StartSound(u"x", true);
    // Set before Update, which copies the counter into the resource of a playing sound; in the
    // other order the stamp would not be 500.
    resources->SetFrameCounter(500);
    audio->Update();
    EXPECT_EQ(ResourceOf(*resources, *audio, u"x")->GetLastUseFrame(), 500u);
    // By this counter the sound was last used 4294966780 frames ago, so an age limit would unload
    // it if sounds were subject to one.
    resources->SetFrameCounter(0xFFFFFFF0u);
    resources->UnloadIdle();  // a sound is never idle
    EXPECT_TRUE(ResourceOf(*resources, *audio, u"x")->IsLoaded());
}

// The mute state is applied to the channels present when it changes; it is not applied again by a
// repeated call or passed on to later starts. The sums tell the channels apart: a gives 20000 and
// b gives 5000.
TEST_F(AudioFixture, AudioMuteActsOnChangesAndOnlyOnStartedChannels) {
    SetConfig(R"(<Sound name="x" source="Sounds\tone.wav"/>)");
    ASSERT_TRUE(audio->LoadConfig());
    SoundHandle a = audio->StartSound(u"x", true);
    audio->Update();
    audio->MuteAll(true);
    EXPECT_TRUE(AllEqual(Mix(8), 0));
    // A second MuteAll(true) changes nothing: a channel unmuted by hand stays audible.
    ps::channel::SetMute(a.GetChannel(), false);
    audio->MuteAll(true);
    EXPECT_TRUE(AllEqual(Mix(8), 20000));
    // Silences a by hand again, so the next mix can hold nothing but b at 20000 * 0.25 = 5000.
    ps::channel::SetMute(a.GetChannel(), true);
    // A sound started while muted is heard.
    SoundHandle b = audio->StartSound(u"x", true);
    b.SetVolume(0.25f);
    audio->Update();
    EXPECT_TRUE(AllEqual(Mix(8), 5000));
    // A real change of state, so it also clears the mute set on a by hand: 20000 + 5000.
    audio->MuteAll(false);
    EXPECT_TRUE(AllEqual(Mix(8), 25000));
    audio->PauseAll(true);
    EXPECT_TRUE(AllEqual(Mix(8), 0));
    EXPECT_TRUE(a.IsPlaying());  // paused channels still play
    audio->PauseAll(false);
    EXPECT_TRUE(AllEqual(Mix(8), 25000));
}

TEST_F(AudioFixture, AudioSweepsTakenOverChannelsOnTheNextStart) {
    // Assignment alone would build the new Audio while the fixture's one still exists, because the
    // right-hand side is evaluated first, and Audio::Get() can answer with just one of them.
    audio.reset();
    audio = std::make_unique<Audio>(*resources);
    audio->SetEnabled(true);
    // Two voices for three starts, so the third has to take one over. The sounds loop, so none
    // frees its voice by ending.
    ASSERT_TRUE(audio->Init(2));
    SetConfig(R"(<Sound name="x" source="Sounds\tone.wav"/>)");
    ASSERT_TRUE(audio->LoadConfig());
    SoundHandle first = audio->StartSound(u"x", true);
    audio->StartSound(u"x", true);
    audio->StartSound(u"x", true);  // takes the first one's voice; the sweep drops it
    EXPECT_FALSE(first.IsValid());
    // Without the sweep the list would hold three entries for two voices.
    EXPECT_EQ(audio->GetChannelList().size(), 2u);
    int32_t playing = 0;
    audio->GetSystem()->GetChannelsPlaying(&playing);
    EXPECT_EQ(playing, 2);
}

// OnConsoleCommand gets the command name first and then the arguments, so an argCount of 2 goes
// with a vector of three words.
TEST_F(AudioFixture, AudioConsoleCommands) {
    SetConfig(R"(<ClassDef name="music"/><Sound name="x" source="Sounds\short.wav"/>)");
    ASSERT_TRUE(audio->LoadConfig());
    ASSERT_EQ(Audio::Commands().size(), 4u);
    EXPECT_EQ(WString(Audio::Commands()[0].name), u"audio.setclassvolume");
    EXPECT_EQ(Audio::Commands()[0].argCount, 2);

    audio->OnConsoleCommand({u"audio.getclassvolume", u"default"});
    audio->OnConsoleCommand({u"audio.setclassvolume", u"music", u"0.25"});
    audio->OnConsoleCommand({u"audio.getclassvolume", u"music"});
    audio->OnConsoleCommand({u"audio.getclassvolume", u"nope"});
    audio->OnConsoleCommand({u"audio.setclassvolume", u"nope", u"1"});
    audio->OnConsoleCommand({u"audio.playsound", u"nope"});
    audio->OnConsoleCommand({u"audio.playsound", u"x"});
    // Seven commands give five lines: a successful set and a successful play print nothing, and
    // the stored 0.25 shows through the get that follows.
    const std::vector<WString> expected = {u"Class default at 1.000000", u"Class music at 0.250000",
                                           u"Class name doesn't exist", u"Class name doesn't exist",
                                           u"Sound name doesn't exist"};
    EXPECT_EQ(printed, expected);
    EXPECT_TRUE(audio->IsSoundPlaying(u"x"));

    // Disabling re-creates the system on the silent output and empties the tables.
    SoundHandle old = audio->FindSoundChannel(u"x");
    audio->OnConsoleCommand({u"audio.setenabled", u"0"});
    EXPECT_FALSE(audio->IsEnabled());
    ASSERT_NE(audio->GetSystem(), nullptr);
    EXPECT_EQ(audio->GetSystem()->Output(), ps::OutputType::kNoSound);
    EXPECT_TRUE(audio->GetSoundTable().empty());
    // The one class left is the default, made anew with the system; music came from the
    // configuration and is gone.
    EXPECT_EQ(audio->GetClassTable().size(), 1u);
    EXPECT_EQ(resources->ResourceCount(), 0u);
    // The old handle's entry stays, but its channel no longer answers.
    EXPECT_TRUE(old.IsValid());
    // 0.0 and not -1.0: the handle still resolves to an entry, but the channel behind it is gone.
    // IsValid alone therefore does not prove that a sound can still be controlled.
    EXPECT_EQ(old.GetVolume(), 0.0f);
    EXPECT_FALSE(old.IsPlaying());
    audio->OnConsoleCommand({u"audio.setenabled", u"1"});
    EXPECT_TRUE(audio->IsEnabled());
    EXPECT_EQ(audio->GetSystem()->Output(), ps::OutputType::kMemory);
}

// An empty handle gives the same answers as one whose channel has ended.
TEST_F(AudioFixture, AudioEmptyHandleAnswersHarmlessly) {
    SoundHandle empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.GetVolume(), -1.0f);
    EXPECT_FALSE(empty.IsPlaying());
    empty.SetVolume(1.0f);
    empty.Stop();
}

}  // namespace
}  // namespace ZelvEngine

namespace ZelvEngine {
namespace {

// Without a usable device the system falls back to the silent output, which still lets sounds
// end; a channel count the layer refuses fails the start.
TEST(AudioInitTest, NoDeviceFallsBackToTheSilentOutput) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // A copy, because a later setenv may invalidate the text that getenv returned. After this, old
    // serves as a flag that keeps a variable set to empty apart from one that was not set.
    const std::string saved = old ? old : "";
    // SDL picks its audio driver from this variable, so an unknown name makes opening a device
    // fail even on a machine that has one.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        // The block ends both objects while the changed variable is still in place. audio is
        // declared second and so destroyed first, while the manager it was given still exists.
        ResourceManager resources;
        Audio audio(resources);
        audio.SetEnabled(true);
        ASSERT_TRUE(audio.Init(16));
        ASSERT_NE(audio.GetSystem(), nullptr);
        EXPECT_EQ(audio.GetSystem()->Output(), platform::sound::OutputType::kNoSound);
        EXPECT_FALSE(audio.GetSystem()->HasDevice());
        EXPECT_EQ(audio.GetChannelCount(), 16);
        // A failed Init does not leave the earlier working system in place.
        EXPECT_FALSE(audio.Init(0));
        EXPECT_EQ(audio.GetSystem(), nullptr);
    }
    if (old)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace ZelvEngine
