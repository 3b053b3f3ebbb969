/*
 * Runs sound playback on top of the platform sound system. Init makes the system and the default
 * class, LoadConfig fills the class and sound tables, and the start methods look up an entry and
 * pass it to Play, which sets up a channel and issues a handle. The channel list and the handle
 * table must stay in step: a channel leaves both when its end callback arrives, or when Update or
 * a later Play finds it gone. Shutdown empties the tables, so LoadConfig has to follow a
 * re-created system.
 */
#include "engine/audio/Audio.h"

#include "engine/audio/ResourceSound.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/StringUtil.h"
#include "engine/files/XmlCache.h"
#include "engine/files/XmlNode.h"

#include <algorithm>
#include <cstdio>

namespace ZelvEngine {

namespace ps = platform::sound;

namespace {

Audio* g_audio = nullptr;
// Read by Init only while sound is enabled; a disabled Audio stays on the silent output whatever
// is set here.
std::optional<ps::OutputType> g_testOutput;

// The counts leave out the command name, while OnConsoleCommand receives it as args[0]. A count of
// 2 therefore means three entries in args.
constexpr Audio::Command kCommands[] = {
    {u"audio.setclassvolume", 2},
    {u"audio.getclassvolume", 1},
    {u"audio.playsound", 1},
    {u"audio.setenabled", 1},
};

constexpr char16_t kConfigFile[] = u"Audio\\Audio.xml";
constexpr char16_t kDefaultClass[] = u"default";

}  // namespace

Audio::Audio(ResourceManager& resources) : m_resources(resources) {
    g_audio = this;
    m_player = std::make_unique<SoundPlayer>(*this);
}

// The player goes first, while the system, the channels and the handle table it may refer to
// through this Audio still exist. The global pointer is cleared only if it still names this
// object, since a later Audio may have replaced it.
Audio::~Audio() {
    m_player.reset();
    Shutdown();
    if (g_audio == this) g_audio = nullptr;
}

Audio* Audio::Get() { return g_audio; }

std::span<const Audio::Command> Audio::Commands() { return kCommands; }

void Audio::SetOutputForTest(std::optional<ps::OutputType> output) { g_testOutput = output; }

// Replaces any existing system, which also empties the sound and class tables. Output and buffer
// sizes are chosen before the system's own Init. If that fails, the same system is tried once more
// with silent output, and released if this fails too.
bool Audio::Init(uint32_t channelCount) {
    if (m_system) Shutdown();
    ps::System* system = nullptr;
    if (ps::System::Create(&system) != ps::kOk) return false;
    if (!m_enabled)
        system->SetOutput(ps::OutputType::kNoSound);
    else if (g_testOutput)
        system->SetOutput(*g_testOutput);
    system->SetDSPBufferSize(kDSPBufferLength, kDSPBufferCount);
    // The sound system takes a signed count: 0xFFFFFFFF is held at 2147483647 instead of turning
    // into -1. The value outlives Shutdown, so SetEnabled can re-create the system with it.
    m_channelCount = static_cast<int32_t>(std::min<uint32_t>(channelCount, 0x7FFFFFFF));
    if (system->Init(m_channelCount, 0, nullptr) != ps::kOk) {
        system->SetOutput(ps::OutputType::kNoSound);
        if (system->Init(m_channelCount, 0, nullptr) != ps::kOk) {
            system->Release();
            return false;
        }
    }
    // Stored before the group is made, so that Shutdown releases the system if the group cannot be
    // created.
    m_system = system;
    ps::ChannelGroup* group = nullptr;
    if (m_system->CreateChannelGroup("default", &group) != ps::kOk) {
        Shutdown();
        return false;
    }
    m_defaultGroup = group;
    m_classes[kDefaultClass] = group;
    group->SetVolume(1.0f);
    return true;
}

// Without a system only the flag changes, and the next Init reads it. With one, the output has to
// be chosen anew, which means a full Shutdown and Init.
void Audio::SetEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    if (m_system) {
        Shutdown();
        Init(static_cast<uint32_t>(m_channelCount));
    }
}

int32_t Audio::GetChannelsPlaying() const {
    int32_t count = 0;
    if (!m_system || m_system->GetChannelsPlaying(&count) != ps::kOk) return 0;
    return count;
}

bool Audio::LoadConfig() {
    XmlCache* cache = XmlCache::Get();
    XmlNode* root = cache ? cache->GetDocument(kConfigFile) : nullptr;
    if (!root) {
        // No configuration: the engine runs without sound. The references go back before the
        // system, so no sound outlives the system that made it.
        Shutdown();
        return false;
    }
    if (!m_system) return false;
    // Classes are read in a pass of their own, so a Sound may name a ClassDef that stands further
    // down in the document.
    for (const XmlNode* node : root->GetChildren()) {
        if (node->GetName() != u"ClassDef") continue;
        WString name;
        if (!node->GetAttribute(u"name", name)) return false;
        auto existing = m_classes.find(name);
        if (existing != m_classes.end()) {
            // A class declared again (even "default") keeps its group, so the sounds already in
            // it and the default class group stay under the one volume.
            existing->second->SetVolume(1.0f);
            continue;
        }
        ps::ChannelGroup* group = nullptr;
        if (m_system->CreateChannelGroup(WideToNarrow(name).c_str(), &group) != ps::kOk) return false;
        group->SetVolume(1.0f);
        m_classes[name] = group;
    }
    for (const XmlNode* node : root->GetChildren()) {
        if (node->GetName() != u"Sound") continue;
        WString name;
        WString source;
        if (!node->GetAttribute(u"name", name) || !node->GetAttribute(u"source", source)) return false;
        // A repeated name ends the load. This also applies to names left from an earlier load, so
        // reading the configuration again needs a Shutdown first.
        if (m_sounds.count(name)) return false;
        SoundEntry entry;
        WString text;
        // Streaming needs the attribute and a number above zero: "1" turns it on, while "0" or a
        // missing attribute leaves it off.
        const bool streaming = node->GetAttribute(u"streaming", text) && StringUtil::ToInt(text) > 0;
        entry.defaultVolume = static_cast<float>(node->GetDouble(u"defaultvolume", 1.0));
        if (node->GetAttribute(u"class", text)) {
            auto cls = m_classes.find(text);
            // An undeclared class is no error; the entry gets a null group. Only a Sound without a
            // class attribute falls back to the default group.
            entry.classGroup = cls == m_classes.end() ? nullptr : cls->second;
        } else {
            entry.classGroup = m_defaultGroup;
        }
        entry.priority = node->GetAttribute(u"priority", text) ? StringUtil::ToInt(text) : 128;
        // The entry now stands for one reference to the resource, which Shutdown gives back. Two
        // names for the same file share a resource and hold a reference each.
        entry.resourceId = ResourceSound::GetOrCreate(m_resources, source, streaming, m_system);
        if (entry.resourceId == 0) return false;
        m_sounds[name] = entry;
    }
    return true;
}

void Audio::SetClassVolume(const WString& className, float volume) {
    auto it = m_classes.find(className);
    if (it != m_classes.end()) it->second->SetVolume(volume);
}

bool Audio::GetClassVolume(const WString& className, float& volume) const {
    auto it = m_classes.find(className);
    if (it == m_classes.end()) return false;
    // Gives the caller a defined value even if the group's query fails, as the method still
    // returns true then.
    volume = 0.0f;
    it->second->GetVolume(&volume);
    return true;
}

ps::Sound* Audio::FetchSound(int32_t resourceId) {
    ResourceBase* resource = m_resources.GetResource(resourceId, false);
    // The type is checked before the downcast, because an id alone does not say what kind of
    // resource it names.
    if (!resource || resource->GetType() != ResourceType::kSound) return nullptr;
    return static_cast<ResourceSound*>(resource)->GetSound();
}

// Starts the channel paused, sets it up, then adds its handle. With fromFile the entry supplies
// only the resource: volume is 1.0, the group is the default one and no priority is set.
SoundHandle Audio::Play(const SoundEntry& entry, bool loop, bool fromFile) {
    ps::Sound* sound = FetchSound(entry.resourceId);
    if (!sound || !m_system) return SoundHandle();
    ps::Channel* channel = nullptr;
    // Paused at first, so the loop count, the start position and the end callback are in place
    // before any sound is heard.
    if (m_system->PlaySound(ps::kChannelFree, sound, true, &channel) != ps::kOk) return SoundHandle();
    m_channels.push_back(channel);
    // -1 repeats without end, 0 plays once.
    ps::channel::SetLoopCount(channel, loop ? -1 : 0);
    ps::channel::SetPosition(channel, 0, ps::kTimeUnitMs);
    ps::channel::SetCallback(channel, ps::CallbackType::kEnd, &Audio::ChannelCallback, 0);
    // ChannelCallback is static and finds its Audio through this pointer.
    ps::channel::SetUserData(channel, this);
    ps::channel::SetPaused(channel, false);
    ps::channel::SetVolume(channel, fromFile ? 1.0f : entry.defaultVolume);
    ps::channel::SetChannelGroup(channel, fromFile ? m_defaultGroup : entry.classGroup);
    ps::channel::SetMode(channel, ps::kModeSoftware);
    if (!fromFile) ps::channel::SetPriority(channel, entry.priority);
    const SoundHandle handle(m_handles.Add(channel, HandleTable::kKindSoundChannel));
    // Sweep the earlier channels that are gone or were taken over by another play.
    for (size_t i = 0; i + 1 < m_channels.size();) {
        bool playing = false;
        const ps::Result r = ps::channel::IsPlaying(m_channels[i], &playing);
        if (r == ps::kErrInvalidHandle || r == ps::kErrChannelStolen) {
            RemoveHandleOf(m_channels[i]);
            m_channels.erase(m_channels.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return handle;
}

SoundHandle Audio::StartSound(const WString& name, bool loop) {
    auto it = m_sounds.find(name);
    if (it == m_sounds.end()) return SoundHandle();
    return Play(it->second, loop, false);
}

SoundHandle Audio::StartSoundFile(const WString& fileName, bool loop) {
    // Checked before the lookup, so that without a system no entry is added and no resource
    // reference is taken.
    if (!m_system) return SoundHandle();
    auto it = m_sounds.find(fileName);
    if (it == m_sounds.end()) {
        SoundEntry entry;
        // These three values are placeholders; Play does not read them when fromFile is true.
        entry.defaultVolume = 0.0f;
        entry.classGroup = nullptr;
        entry.priority = 0;
        entry.resourceId = ResourceSound::GetOrCreate(m_resources, fileName, false, m_system);
        if (entry.resourceId == 0) return SoundHandle();
        // Later plays of the same path find this entry and take no further reference.
        it = m_sounds.emplace(fileName, entry).first;
    }
    return Play(it->second, loop, true);
}

// Compares sounds, not names, and answers the earliest started match. Two names that share one
// file can therefore find each other's channels.
SoundHandle Audio::FindSoundChannel(const WString& name) {
    auto it = m_sounds.find(name);
    if (it == m_sounds.end()) return SoundHandle();
    ps::Sound* sound = FetchSound(it->second.resourceId);
    if (!sound) return SoundHandle();  // a sound that failed to load matches no channel
    for (ps::Channel* channel : m_channels) {
        ps::Sound* current = nullptr;
        ps::channel::GetCurrentSound(channel, &current);
        if (current == sound)
            return SoundHandle(m_handles.FindOfKind(channel, HandleTable::kKindSoundChannel));
    }
    return SoundHandle();
}

bool Audio::IsSoundPlaying(const WString& name) {
    const SoundHandle handle = FindSoundChannel(name);
    return handle.IsValid() && handle.IsPlaying();
}

void Audio::PauseAll(bool pause) {
    for (ps::Channel* channel : m_channels) ps::channel::SetPaused(channel, pause);
}

void Audio::MuteAll(bool mute) {
    if (mute == m_muted) return;
    m_muted = mute;
    for (ps::Channel* channel : m_channels) ps::channel::SetMute(channel, mute);
}

void Audio::Update() {
    if (m_system) {
        // Must come before the loop: end callbacks run in here and erase from m_channels through
        // OnChannelEnd, which would upset the indexing below.
        m_system->Update();
        for (size_t i = 0; i < m_channels.size();) {
            ps::Channel* channel = m_channels[i];
            if (!channel) {
                ++i;
                continue;
            }
            bool playing = false;
            if (ps::channel::IsPlaying(channel, &playing) != ps::kOk) {
                RemoveHandleOf(channel);
                m_channels.erase(m_channels.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // Stamp the playing sound's resource as used this frame.
            ps::Sound* sound = nullptr;
            void* data = nullptr;
            if (ps::channel::GetCurrentSound(channel, &sound) == ps::kOk && sound &&
                ps::sound::GetUserData(sound, &data) == ps::kOk && data) {
                // Called for its effect on the resource, so the result is dropped. The id is read
                // through the address that ResourceSound::Load stored as the sound's user data.
                m_resources.GetResource(*static_cast<const int32_t*>(data), false);
            }
            ++i;
        }
    }
    if (m_player) m_player->Update();
}

// References go back while the system still exists, and the tables are cleared after it, as their
// group and channel pointers belong to it. A second call finds empty tables and a null system and
// does nothing.
void Audio::Shutdown() {
    for (const auto& [name, entry] : m_sounds) m_resources.Release(entry.resourceId);
    if (m_system) {
        m_system->Release();
        m_system = nullptr;
    }
    m_sounds.clear();
    m_classes.clear();
    m_defaultGroup = nullptr;
    m_channels.clear();
}

ps::Result Audio::ChannelCallback(ps::Channel* channel, ps::CallbackType, int32_t, uint32_t, uint32_t) {
    void* data = nullptr;
    if (ps::channel::GetUserData(channel, &data) == ps::kOk && data)
        static_cast<Audio*>(data)->OnChannelEnd(channel);
    return ps::kOk;
}

void Audio::OnChannelEnd(ps::Channel* channel) {
    const Handle_IMovie handle = m_handles.FindOfKind(channel, HandleTable::kKindSoundChannel);
    // No handle means the channel was already dropped by a sweep, so there is nothing left to
    // remove.
    if (!handle.IsValid()) return;
    m_handles.Remove(handle);
    auto it = std::find(m_channels.rbegin(), m_channels.rend(), channel);
    // Searches from the newest entry. A reverse iterator's base lies one past its element, hence
    // std::next: for the last of three channels this yields begin() + 2.
    if (it != m_channels.rend()) m_channels.erase(std::next(it).base());
}

void Audio::RemoveHandleOf(ps::Channel* channel) {
    const Handle_IMovie handle = m_handles.FindOfKind(channel, HandleTable::kKindSoundChannel);
    if (handle.IsValid()) m_handles.Remove(handle);
}

void Audio::Print(WStringView text) const {
    if (m_printer) m_printer(text);
}

// Too few arguments are ignored without a reply; unknown class and sound names are answered
// through Print.
void Audio::OnConsoleCommand(const std::vector<WString>& args) {
    if (args.size() < 2) return;
    const WString& command = args[0];
    if (command == u"audio.setclassvolume") {
        if (args.size() < 3) return;
        auto it = m_classes.find(args[1]);
        if (it == m_classes.end()) {
            Print(u"Class name doesn't exist");
            return;
        }
        it->second->SetVolume(StringUtil::ToFloat(args[2]));
    } else if (command == u"audio.getclassvolume") {
        float volume = 0.0f;
        if (!GetClassVolume(args[1], volume)) {
            Print(u"Class name doesn't exist");
            return;
        }
        // %f writes six decimals, so 0.5 becomes "0.500000". Even the largest float needs only 39
        // digits before the point, which fits in 64.
        char number[64];
        std::snprintf(number, sizeof number, "%f", static_cast<double>(volume));
        Print(u"Class " + args[1] + u" at " + NarrowToWide(number));
    } else if (command == u"audio.playsound") {
        if (!HasSound(args[1])) {
            Print(u"Sound name doesn't exist");
            return;
        }
        StartSound(args[1], false);
    } else if (command == u"audio.setenabled") {
        SetEnabled(StringUtil::ToUInt(args[1]) != 0);
    }
}

}  // namespace ZelvEngine
