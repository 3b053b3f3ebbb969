#pragma once
// Audio: the engine's sound manager. Owns the process's sound system, the sound classes (named
// channel groups with their own volume; "default" always exists at 1.0 while a system runs),
// the sounds declared in "Audio\\Audio.xml", the list of channels it started, the channel
// handle table behind every SoundHandle, and the SoundPlayer that ramps volumes.
//
// Sounds are played by name and answer a SoundHandle, which stops resolving once the channel
// has ended. Sound data lives in ResourceSound objects of the resource manager; Audio holds one
// reference per declared sound. Main thread only, under the engine lock; end-of-sound callbacks
// run inside Update.

#include "engine/audio/SoundHandle.h"
#include "engine/core/EngineServices.h"
#include "engine/core/EngineString.h"
#include "engine/core/HandleTable.h"
#include "engine/core/IConsoleHandler.h"
#include "platform/sound/Sound.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ZelvEngine {

class ResourceManager;
class SoundPlayer;

class Audio : public IEngineAudio, public IConsoleHandler {
public:
    struct SoundEntry {
        int32_t resourceId = 0;
        float defaultVolume = 1.0f;
        platform::sound::ChannelGroup* classGroup = nullptr;  // null: the master group
        int32_t priority = 128;
    };

    // A console function of Audio: name and argument count, for Console::RegisterFunction.
    struct Command {
        const char16_t* name;
        int32_t argCount;
    };
    // Where console replies go (the console's Print).
    using ConsolePrinter = std::function<void(WStringView text)>;

    static constexpr int32_t kDSPBufferLength = 4096;
    static constexpr int32_t kDSPBufferCount = 8;

    // Sets the global pointer and creates the SoundPlayer. Disabled, unmuted, no system.
    explicit Audio(ResourceManager& resources);
    // Deletes the SoundPlayer, shuts down and clears the global pointer.
    ~Audio() override;
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // The live Audio, or null.
    static Audio* Get();

    // "audio.setclassvolume" (2), "audio.getclassvolume" (1), "audio.playsound" (1),
    // "audio.setenabled" (1), in registration order.
    static std::span<const Command> Commands();
    void SetConsolePrinter(ConsolePrinter printer) { m_printer = std::move(printer); }

    // Creates the system (silent output when disabled; the silent output again when no device
    // opens) with channelCount channels and the class "default". False when no system could
    // be made.
    bool Init(uint32_t channelCount) override;
    // Records the flag; a change while a system exists re-creates it (the tables are emptied
    // until LoadConfig runs again).
    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override { return m_enabled; }

    // Reads "Audio\\Audio.xml": every "ClassDef", then every "Sound". Stops at the first bad
    // element with false and keeps what was entered. A missing file shuts the system down for
    // the rest of the run.
    bool LoadConfig() override;

    // Nothing for a class that is not declared.
    void SetClassVolume(const WString& className, float volume);
    // False for a class that is not declared.
    bool GetClassVolume(const WString& className, float& volume) const;

    // Plays a declared sound; an empty handle when it is not declared or cannot be played.
    SoundHandle StartSound(const WString& name, bool loop);
    // Plays a sound file by content path at volume 1.0 in the class "default", declaring it
    // under its path on first use.
    SoundHandle StartSoundFile(const WString& fileName, bool loop);
    // A handle to a started channel now playing the named sound; empty when there is none.
    // Loads the sound when needed; starts nothing.
    SoundHandle FindSoundChannel(const WString& name);
    bool IsSoundPlaying(const WString& name);

    void PauseAll(bool pause);
    // Acts only when the flag changes, and only on the channels already started.
    void MuteAll(bool mute) override;
    // Once per fixed step: the system's update (end callbacks), the sweep of channels that are
    // gone, the use stamps of playing sounds' resources, the SoundPlayer.
    void Update() override;
    // Gives back the sound table's resource references, releases the system, empties the sound
    // table, the class table and the channel list.
    void Shutdown();

    void OnConsoleCommand(const std::vector<WString>& args) override;

    // Read directly by the game: the system (null while there is none) and the sound table.
    platform::sound::System* GetSystem() const { return m_system; }
    // Channels playing now (paused ones too); 0 without a system.
    int32_t GetChannelsPlaying() const;
    const std::map<WString, SoundEntry>& GetSoundTable() const { return m_sounds; }
    bool HasSound(const WString& name) const { return m_sounds.count(name) != 0; }
    const std::map<WString, platform::sound::ChannelGroup*>& GetClassTable() const { return m_classes; }
    platform::sound::ChannelGroup* GetDefaultClassGroup() const { return m_defaultGroup; }
    const std::vector<platform::sound::Channel*>& GetChannelList() const { return m_channels; }
    HandleTable& GetChannelHandleTable() { return m_handles; }
    SoundPlayer* GetSoundPlayer() const { return m_player.get(); }
    bool IsMuted() const { return m_muted; }
    int32_t GetChannelCount() const { return m_channelCount; }

    // Test hook: the output of every system made while set, when enabled (tests use the memory
    // output to drive time by hand). nullopt restores the device output.
    static void SetOutputForTest(std::optional<platform::sound::OutputType> output);

private:
    static platform::sound::Result ChannelCallback(platform::sound::Channel* channel,
                                                   platform::sound::CallbackType type, int32_t command,
                                                   uint32_t data1, uint32_t data2);
    void OnChannelEnd(platform::sound::Channel* channel);
    SoundHandle Play(const SoundEntry& entry, bool loop, bool fromFile);
    // The entry's loaded sound resource's sound, or null.
    platform::sound::Sound* FetchSound(int32_t resourceId);
    void RemoveHandleOf(platform::sound::Channel* channel);
    void Print(WStringView text) const;

    bool m_enabled = false;
    ResourceManager& m_resources;
    int32_t m_channelCount = 0;
    std::vector<platform::sound::Channel*> m_channels;  // in start order
    platform::sound::System* m_system = nullptr;        // owned
    std::map<WString, SoundEntry> m_sounds;
    std::map<WString, platform::sound::ChannelGroup*> m_classes;  // groups owned by the system
    platform::sound::ChannelGroup* m_defaultGroup = nullptr;
    HandleTable m_handles;
    bool m_muted = false;
    std::unique_ptr<SoundPlayer> m_player;
    ConsolePrinter m_printer;
};

}  // namespace ZelvEngine
