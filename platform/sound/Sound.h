#pragma once
// The sound layer: a system that plays sounds on channels, channel groups with their own volume
// and mute, and the decoders (PCM WAV, Ogg Vorbis) behind sounds made from memory.
//
// Output is an audio device opened through SDL (SDL's audio subsystem only), mixed by our own
// mixer in float and written as 16-bit stereo at the device's rate; a limiter keeps a sum of
// many sounds from clipping and leaves a sum that fits (a sound alone) untouched. A system asked for no sound,
// or for the memory output of tests, opens no device; the no-sound output still advances time
// (each Update mixes the real time since the last one into nothing), so one-shot sounds end.
//
// Handles. Channel and Sound values are opaque tokens, never addresses: each names one play (or
// one sound) of one system, is never handed out twice in the process, and stays safe to pass
// to every function after its channel has ended or its system has been released; such a call
// answers kErrInvalidHandle (or kErrChannelStolen for a channel another play took over) and
// clears its outputs (volume 0, playing false, sound null, user data null).
//
// Threads. Every function may be called from any thread; the mixer runs on SDL's audio thread
// under the system's lock. End callbacks run only inside System::Update, on its caller's thread,
// with no lock of the layer held. A channel started by PlaySound stays silent until the next
// System::Update, so the settings made right after the play are in place before it is heard.

#include <cstdint>

namespace platform::sound {

// Results. 11 and 36 are the values the engine tests for.
enum Result : int32_t {
    kOk = 0,
    kErrChannelStolen = 11,
    kErrInvalidHandle = 36,
    kErrInvalidParam = 37,
    kErrFormat = 25,
    kErrChannelAlloc = 12,
    kErrInitialization = 29,
    kErrOutputInit = 60,
    kErrMemory = 43,
    kErrUnsupported = 70,
};

// Sound modes, combined as bit flags.
constexpr uint32_t kModeDefault = 0x0;
constexpr uint32_t kModeLoopOff = 0x1;
constexpr uint32_t kModeLoopNormal = 0x2;
constexpr uint32_t kModeSoftware = 0x40;
constexpr uint32_t kModeCreateStream = 0x80;  // decode while playing, not at creation
constexpr uint32_t kModeOpenMemory = 0x800;   // the data argument is the file's bytes
constexpr uint32_t kModeAccurateTime = 0x4000;

// PlaySound's channel argument: take any free channel (or steal one).
constexpr int32_t kChannelFree = -1;
// Time units of SetPosition.
constexpr uint32_t kTimeUnitMs = 1;
constexpr uint32_t kTimeUnitPcm = 2;  // frames of the sound's own rate
// Priorities: 0 most important, 256 least; a new channel starts at kDefaultPriority.
constexpr int32_t kDefaultPriority = 128;

enum class OutputType {
    kAuto,     // the default audio device; Init fails when none opens
    kNoSound,  // silent; Update advances time by the real time elapsed
    kMemory,   // silent; time advances only through MixToMemory (tests)
};

enum class CallbackType : int32_t {
    kEnd = 0,  // the channel's sound reached its end (not called for Stop)
};

struct ChannelTag;
struct SoundTag;
using Channel = ChannelTag;  // only ever used as Channel*, an opaque token
using Sound = SoundTag;      // only ever used as Sound*, an opaque token

// Called inside System::Update; the result is ignored.
using ChannelCallback = Result (*)(Channel* channel, CallbackType type, int32_t command,
                                   uint32_t commandData1, uint32_t commandData2);

class SystemImpl;

class ChannelGroup {
public:
    // 1.0 plays at channel volume; values below 0 count as 0.
    Result SetVolume(float volume);
    Result GetVolume(float* volume) const;
    Result SetMute(bool mute);
    Result GetMute(bool* mute) const;

private:
    friend class SystemImpl;
    ChannelGroup() = default;
    SystemImpl* m_system = nullptr;  // the owner; the group dies with it
    float m_volume = 1.0f;
    bool m_mute = false;
    bool m_master = false;
};

class System {
public:
    // A new system that is not initialised yet (output kAuto, nothing open).
    static Result Create(System** out);

    // Before Init only (kErrInitialization afterwards).
    Result SetOutput(OutputType output);
    // Asks for a device buffer of length frames; kept within 512 to 1,024. count is ignored.
    Result SetDSPBufferSize(uint32_t length, int32_t count);
    // Rate of the no-sound and memory outputs, and the rate asked of a device (default 44,100).
    Result SetSoftwareFormat(int32_t sampleRate);
    // Opens the output with maxChannels voices (1 to 4,096); flags and extra are ignored.
    // kErrOutputInit when a device was asked for and none opens; the system can then be given
    // another output and initialised again.
    Result Init(int32_t maxChannels, uint32_t flags, void* extra);
    // Frees the voices of ended channels after running their end callbacks, lets new channels
    // be heard, and advances the no-sound output.
    Result Update();
    // Closes the output and frees every group, sound and channel of the system, and the system.
    // Tokens of its channels and sounds answer kErrInvalidHandle from then on.
    Result Release();

    // A group under the master group, at volume 1.0; the system owns it.
    Result CreateChannelGroup(const char* name, ChannelGroup** out);
    Result GetMasterChannelGroup(ChannelGroup** out);

    // A sound from a file's bytes in memory (kModeOpenMemory required). WAV (PCM, 8 or 16
    // bits) and Ogg Vorbis are recognised by their contents. The bytes are copied: the caller's
    // buffer may go after the call. kErrFormat for anything not decodable, including files whose
    // headers promise more data than they hold.
    Result CreateSound(const void* data, uint32_t length, uint32_t mode, Sound** out);
    // A channel playing the sound from its start: volume 1, priority kDefaultPriority, loop
    // count from the sound's mode (-1 for kModeLoopNormal, else 0), in the master group.
    // kErrChannelAlloc when every voice is busy with a more important channel; otherwise the
    // least important busy voice (the oldest among equals) is taken over.
    Result PlaySound(int32_t channelIndex, Sound* sound, bool paused, Channel** out);
    // Channels started and not yet ended or stopped, paused ones included.
    Result GetChannelsPlaying(int32_t* count);

    // Test hooks.
    // Mixes frames frames of 16-bit stereo into out (2 * frames values); memory output only.
    Result MixToMemory(int16_t* out, uint32_t frames);
    // The rate the mixer produces, 0 before Init.
    int32_t OutputRate() const;
    OutputType Output() const;
    // True when a device is open.
    bool HasDevice() const;
    uint32_t DeviceBufferFrames() const;

private:
    friend class SystemImpl;
    System() = default;
    ~System() = default;
    SystemImpl* m_impl = nullptr;
};

namespace channel {
// Removes the channel at once; no end callback runs.
Result Stop(Channel* channel);
Result SetPaused(Channel* channel, bool paused);
Result GetPaused(Channel* channel, bool* paused);
Result SetMute(Channel* channel, bool mute);
Result GetMute(Channel* channel, bool* mute);
// 0.0 to 1.0 (clamped).
Result SetVolume(Channel* channel, float volume);
Result GetVolume(Channel* channel, float* volume);
// -1 endless, 0 plays once, n plays n more times after the first.
Result SetLoopCount(Channel* channel, int32_t count);
Result SetPosition(Channel* channel, uint32_t position, uint32_t unit);
// Only kEnd is supported; command is passed back to the callback.
Result SetCallback(Channel* channel, CallbackType type, ChannelCallback callback, int32_t command);
Result SetUserData(Channel* channel, void* data);
Result GetUserData(Channel* channel, void** data);
// Null: the master group. The group must belong to the channel's system.
Result SetChannelGroup(Channel* channel, ChannelGroup* group);
Result GetChannelGroup(Channel* channel, ChannelGroup** group);
// Accepted and ignored (every channel is mixed in software).
Result SetMode(Channel* channel, uint32_t mode);
// 0 to 256.
Result SetPriority(Channel* channel, int32_t priority);
Result GetPriority(Channel* channel, int32_t* priority);
// kOk and true while the channel has not ended; kOk and false once its sound has ended and
// before the next System::Update frees it; an error once it is gone.
Result IsPlaying(Channel* channel, bool* playing);
Result GetCurrentSound(Channel* channel, Sound** sound);
}  // namespace channel

namespace sound {
// Stops the sound's channels and frees it.
Result Release(Sound* sound);
Result SetUserData(Sound* sound, void* data);
Result GetUserData(Sound* sound, void** data);
// Channels (1 or 2 as mixed; see Decoder.h for files of more), sample rate in Hz,
// length in frames, and whether the sound is a stream.
Result GetFormat(Sound* sound, int32_t* channels, int32_t* sampleRate, uint64_t* frames, bool* stream);
}  // namespace sound

}  // namespace platform::sound
