/*
 * Mixes decoded sounds into 16-bit stereo and resolves the opaque tokens callers hold into the
 * voices and sounds behind them. A token call goes through a process-wide registry to its system,
 * then works on the voice or sound under that system's mutex, the same mutex the audio callback
 * takes while mixing. PlaySound fills a voice slot, the mixer pulls source frames from it,
 * interpolates them to the output rate and adds them up, and a limiter runs before the conversion
 * to integers. A voice whose data runs out is only marked as ended; Update later runs its callback
 * and frees the slot. Decoding a file and running callbacks happen outside the mutex, so code
 * after them looks its objects up again.
 */
#include "platform/sound/Sound.h"

#include "platform/sound/Decoder.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform::sound {

namespace {

// Tokens: the system's serial in the top 16 bits; a channel adds its voice index (16 bits) and
// the voice's play generation (32 bits), a sound its number within the system (48 bits).
constexpr int kSerialShift = 48;
constexpr uint64_t kLow48 = (uint64_t(1) << 48) - 1;
constexpr int32_t kMaxVoices = 4096;
constexpr uint32_t kMinDeviceFrames = 512;
constexpr uint32_t kMaxDeviceFrames = 1024;
// The accumulation and gain buffers hold exactly this many frames, so longer requests are mixed in
// several passes.
constexpr uint32_t kMixBlock = 1024;
constexpr uint32_t kStreamChunkFrames = 2048;
// The limiter: a sum that would pass full scale has its peaks brought to the ceiling; the gain
// falls over about the attack time ahead of a peak (within the block being mixed, so no latency
// is added) and climbs back with the release time constant.
constexpr float kLimitCeiling = 0.95f;               // -0.45 dB
// Mixed values are multiplied by 32768 on output, so -1.0 fits as -32768 but +1.0 would become
// 32768, one too many. That is why the upper limit lies one step below 1.
constexpr float kFullScaleUp = 32767.0f / 32768.0f;  // the largest value a 16-bit sample holds
constexpr float kAttackSeconds = 0.002f;
constexpr float kReleaseSeconds = 0.12f;
// An exponential decay never reaches zero by itself. The snap gives the reduction an exact 0,
// which Limit tests for before it leaves a block untouched. From a gain of 0.5 the reduction falls
// from 0.5 to 0.0001 in about one second.
constexpr float kGainSnap = 1e-4f;  // a gain this close to 1 is taken as 1 (-0.0009 dB)

// Immutable once CreateSound has stored it, and shared by the sound's record and every voice
// playing it. A voice can therefore read it without copying, and a play in preparation keeps it
// alive even if the sound is released meanwhile.
struct SoundData {
    bool stream = false;
    uint32_t mode = 0;
    int32_t channels = 0;
    int32_t rate = 0;
    uint64_t frames = 0;
    std::vector<int16_t> samples;  // decoded sample
    std::vector<uint8_t> bytes;    // a stream's file, decoded by each of its channels
};

struct SoundRec {
    std::shared_ptr<const SoundData> data;
    void* userData = nullptr;
};

// Play moves a free voice to kPlaying; Prime or MixVoice moves it to kEnded when no current frame
// is left. An ended voice keeps its slot and its token until Update has run the callback, unless
// Stop or the release of its sound frees it sooner.
enum class VoiceState { kFree, kPlaying, kEnded };

// One slot of the fixed voice array, reused by play after play. The generation tells the plays
// apart, so a token of an earlier play stops matching as soon as the slot is started again.
struct Voice {
    uint32_t generation = 0;        // of the current (or last) play
    uint32_t stolenGeneration = 0;  // the last play another play took over
    VoiceState state = VoiceState::kFree;
    bool paused = false;
    bool mute = false;
    // Set by Play and cleared by Update; MixFloat skips the voice while it is set, so its position
    // does not advance either.
    bool awaitingUpdate = false;
    float volume = 1.0f;
    int32_t priority = kDefaultPriority;
    int32_t loopCount = 0;
    uint64_t startOrder = 0;
    ChannelGroup* group = nullptr;
    ChannelCallback callback = nullptr;
    int32_t command = 0;
    void* userData = nullptr;
    uint64_t soundNumber = 0;
    // A stream's decoder reads the file's bytes in place, so the voice has to hold this reference
    // for as long as it uses the decoder.
    std::shared_ptr<const SoundData> data;
    // Reading position: a sample's frame index, or a stream's decoder and decoded chunk.
    uint64_t samplePos = 0;
    std::unique_ptr<Decoder> decoder;
    std::vector<int16_t> chunk;
    // Frames the last decoder read put into chunk; chunkPos counts those already used. Setting
    // both to 0 discards the chunk and makes the next ReadOne decode again.
    uint32_t chunkFrames = 0;
    uint32_t chunkPos = 0;
    // Linear interpolation between the current and the next source frame.
    float cur[2] = {0, 0};
    float next[2] = {0, 0};
    bool curValid = false;
    bool nextValid = false;
    // Position between cur and next, from 0 up to but not including 1 whenever an output frame is
    // computed. Half way between samples of 0.2 and 0.4, the output is 0.3.
    double frac = 0.0;
};

// Serial 1, voice 3 and generation 2 give 0x0001000300000002. The value is only a number in a
// pointer's type and must not be dereferenced; it needs a 64-bit uintptr_t to keep its upper half.
Channel* ChannelToken(uint16_t serial, uint32_t index, uint32_t generation) {
    const uint64_t id = (uint64_t(serial) << kSerialShift) | (uint64_t(index) << 32) | generation;
    return reinterpret_cast<Channel*>(static_cast<uintptr_t>(id));
}

// The number fills the low 48 bits, so the fifth sound of serial 1 is 0x0001000000000005.
Sound* SoundToken(uint16_t serial, uint64_t number) {
    return reinterpret_cast<Sound*>(static_cast<uintptr_t>((uint64_t(serial) << kSerialShift) | number));
}

}  // namespace

// Holds all state of one system. The mutex guards the voices, sounds and groups; where the
// registry mutex is needed too, it is taken first, and taking them the other way round could
// deadlock.
class SystemImpl {
public:
    explicit SystemImpl(System* owner) : m_owner(owner) {
        m_master.m_system = this;
        m_master.m_master = true;
    }

    ~SystemImpl() {
        for (ChannelGroup* g : m_groups) delete g;
    }

    // --- registry ---------------------------------------------------------------------------
    struct Registry {
        std::mutex mutex;
        std::unordered_map<uint16_t, SystemImpl*> systems;
        uint16_t nextSerial = 1;
    };
    static Registry& Reg() {
        static Registry* registry = new Registry;  // lives for the process: tokens stay answerable
        return *registry;
    }

    // Runs f(system, voice) under the locks when the token names a live channel.
    template <class F>
    static Result WithVoice(Channel* token, F&& f) {
        // Unpacks what ChannelToken packed. Nothing is read through the pointer, so a stale or
        // null token costs no more than a failed lookup.
        const uint64_t id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(token));
        const uint16_t serial = uint16_t(id >> kSerialShift);
        const uint32_t index = uint32_t((id >> 32) & 0xFFFF);
        const uint32_t generation = uint32_t(id);
        Registry& reg = Reg();
        // Held until f has returned. Unregister needs the same mutex, so a system found here
        // cannot be destroyed while f works on it. Neither mutex is recursive: f must not call
        // WithVoice, WithSound or anything else that locks them.
        std::lock_guard<std::mutex> regLock(reg.mutex);
        auto it = reg.systems.find(serial);
        // Generation 0 is never given to a play, and a fresh voice has 0 in stolenGeneration, so
        // without this test such a token would be reported as stolen.
        if (it == reg.systems.end() || generation == 0) return kErrInvalidHandle;
        SystemImpl& sys = *it->second;
        std::lock_guard<std::mutex> lock(sys.m_mutex);
        if (index >= sys.m_voices.size()) return kErrInvalidHandle;
        Voice& v = sys.m_voices[index];
        // An ended voice still matches, which lets an end callback read the user data or the sound
        // of the channel it is called for.
        if (v.state != VoiceState::kFree && v.generation == generation) return f(sys, v);
        // Only the latest theft is remembered. Once the slot has been stolen a second time, the
        // token of the first victim gets kErrInvalidHandle instead.
        if (v.stolenGeneration == generation) return kErrChannelStolen;
        return kErrInvalidHandle;
    }

    // The counterpart of WithVoice for sounds, with the same locks and the same limits on f. Sound
    // numbers are not reused within a system, so no generation is needed.
    template <class F>
    static Result WithSound(Sound* token, F&& f) {
        const uint64_t id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(token));
        Registry& reg = Reg();
        std::lock_guard<std::mutex> regLock(reg.mutex);
        auto it = reg.systems.find(uint16_t(id >> kSerialShift));
        if (it == reg.systems.end()) return kErrInvalidHandle;
        SystemImpl& sys = *it->second;
        std::lock_guard<std::mutex> lock(sys.m_mutex);
        auto s = sys.m_sounds.find(id & kLow48);
        if (s == sys.m_sounds.end()) return kErrInvalidHandle;
        return f(sys, s->first, s->second);
    }

    // Gives the system the serial its tokens will carry and makes it findable. Serial 0 is
    // skipped, so a null token never leads to a system.
    void Register() {
        Registry& reg = Reg();
        std::lock_guard<std::mutex> lock(reg.mutex);
        // Serials are reused only after 65,535 systems, and never while one is alive.
        while (reg.nextSerial == 0 || reg.systems.count(reg.nextSerial)) ++reg.nextSerial;
        m_serial = reg.nextSerial++;
        reg.systems[m_serial] = this;
    }

    // Returns only after a WithVoice or WithSound call in progress has finished, because those
    // hold the registry mutex throughout.
    void Unregister() {
        Registry& reg = Reg();
        std::lock_guard<std::mutex> lock(reg.mutex);
        reg.systems.erase(m_serial);
    }

    // --- system operations ------------------------------------------------------------------
    Result SetOutput(OutputType output) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_initialised) return kErrInitialization;
        m_output = output;
        return kOk;
    }

    // The clamp turns a request of 256 into 512 and one of 4096 into 1024; the result also fits
    // the 16-bit size field of SDL_AudioSpec.
    Result SetBuffer(uint32_t length) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_initialised) return kErrInitialization;
        m_bufferFrames = std::clamp(length, kMinDeviceFrames, kMaxDeviceFrames);
        return kOk;
    }

    // Accepts 8,000 to 192,000 Hz. A device may still open at another rate, which OpenDevice then
    // stores in m_rate.
    Result SetRate(int32_t rate) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_initialised) return kErrInitialization;
        if (rate < 8000 || rate > 192000) return kErrInvalidParam;
        m_requestedRate = rate;
        return kOk;
    }

    // Prepares voices and buffers before a device opens, because the audio callback can run as
    // soon as the device is unpaused. A failed open leaves m_initialised false, so Init can be
    // called again; Play refuses until then, so rebuilding the voices invalidates no channel
    // token.
    Result Init(int32_t maxChannels) {
        if (maxChannels < 1 || maxChannels > kMaxVoices) return kErrInvalidParam;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_initialised) return kErrInitialization;
            m_voices.clear();
            m_voices.resize(size_t(maxChannels));
            m_rate = m_requestedRate;
            m_accum.assign(size_t(kMixBlock) * 2, 0.0f);
            m_gain.assign(kMixBlock, 1.0f);
            m_limitReduction = 0.0f;
            m_lastAdvance = std::chrono::steady_clock::now();
            m_carry = 0.0;
        }
        // Called with the mutex free: OpenDevice takes it itself, and so does the callback that
        // starts running inside the call.
        if (m_output == OutputType::kAuto && !OpenDevice()) return kErrOutputInit;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_initialised = true;
        return kOk;
    }

    // The order matters: with the token calls shut out first, closing the device stops the last
    // other user of this object, and Release can then delete it.
    void Shutdown() {
        Unregister();  // from here no token reaches this system
        CloseDevice();
    }

    // Works in three steps: gather the ended voices under the lock, run their callbacks without
    // it, then lock again and free the slots.
    Result Update() {
        struct Ended {
            Channel* token;
            ChannelCallback callback;
            int32_t command;
            uint32_t index;
            uint32_t generation;
        };
        std::vector<Ended> ended;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_initialised) return kErrInitialization;
            // Time advances before the flags are cleared and ended voices are gathered. A channel
            // started since the last Update is thus not charged for time before it was audible,
            // and one that ends in this advance gets its callback in the same call.
            if (m_output == OutputType::kNoSound) AdvanceSilently();
            for (uint32_t i = 0; i < m_voices.size(); ++i) {
                Voice& v = m_voices[i];
                v.awaitingUpdate = false;
                if (v.state == VoiceState::kEnded)
                    ended.push_back(
                        {ChannelToken(m_serial, i, v.generation), v.callback, v.command, i, v.generation});
            }
        }
        // Callbacks run unlocked: they call back into the layer.
        for (const Ended& e : ended) {
            if (e.callback) e.callback(e.token, CallbackType::kEnd, e.command, 0, 0);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Ended& e : ended) {
            Voice& v = m_voices[e.index];
            // A callback may have stopped the channel and started another in the same slot.
            // Freeing by index alone would then cut off the new play, so generation and state are
            // checked again.
            if (v.generation == e.generation && v.state == VoiceState::kEnded) FreeVoice(v);
        }
        return kOk;
    }

    Result CreateGroup(ChannelGroup** out) {
        if (!out) return kErrInvalidParam;
        auto* g = new ChannelGroup();
        g->m_system = this;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_groups.push_back(g);
        *out = g;
        return kOk;
    }

    ChannelGroup* Master() { return &m_master; }

    // Decoding runs before the lock is taken, so a long file does not hold up the audio callback.
    // The sound enters the map only when complete, and this works before Init too.
    Result CreateSound(const void* data, uint32_t length, uint32_t mode, Sound** out) {
        if (!out) return kErrInvalidParam;
        *out = nullptr;
        if (!data || !(mode & kModeOpenMemory)) return kErrInvalidParam;
        auto sd = std::make_shared<SoundData>();
        sd->mode = mode;
        const auto* bytes = static_cast<const uint8_t*>(data);
        if (mode & kModeCreateStream) {
            // The probe validates the file and supplies its format, then is dropped; each play
            // opens a decoder of its own. DeclaredFrames can be 0, so a stream's frame count is
            // information and not a limit for the mixer.
            std::unique_ptr<Decoder> probe = OpenDecoder(bytes, length);
            if (!probe) return kErrFormat;
            sd->stream = true;
            sd->channels = probe->Channels();
            sd->rate = probe->SampleRate();
            sd->frames = probe->DeclaredFrames();
            sd->bytes.assign(bytes, bytes + length);
        } else {
            PcmData pcm;
            if (!DecodeAll(bytes, length, pcm)) return kErrFormat;
            sd->channels = pcm.channels;
            sd->rate = pcm.rate;
            sd->frames = pcm.frames;
            sd->samples = std::move(pcm.samples);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        const uint64_t number = m_nextSound++;
        m_sounds[number] = SoundRec{std::move(sd), nullptr};
        *out = SoundToken(m_serial, number);
        return kOk;
    }

    // Looks the sound up, opens a stream's decoder without the lock, then locks again to claim a
    // voice. The local reference to the data keeps the bytes in place in between.
    Result Play(Sound* token, bool paused, Channel** out) {
        if (!out) return kErrInvalidParam;
        *out = nullptr;
        const uint64_t id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(token));
        // A token from another system is refused here even if its number exists in this one. A
        // null token has serial 0 and fails as well.
        if (uint16_t(id >> kSerialShift) != m_serial) return kErrInvalidHandle;
        std::unique_ptr<Decoder> decoder;
        std::shared_ptr<const SoundData> data;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_initialised) return kErrInitialization;
            auto s = m_sounds.find(id & kLow48);
            if (s == m_sounds.end()) return kErrInvalidHandle;
            data = s->second.data;
        }
        if (data->stream) {
            decoder = OpenDecoder(data->bytes.data(), data->bytes.size());
            if (!decoder) return kErrFormat;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // The sound may have been released while the decoder was being opened. Starting it anyway
        // would leave a voice whose sound token is already dead.
        if (m_sounds.find(id & kLow48) == m_sounds.end()) return kErrInvalidHandle;
        int32_t index = FindVoice();
        if (index < 0) return kErrChannelAlloc;
        Voice& v = m_voices[size_t(index)];
        if (v.state != VoiceState::kFree) {
            // Recorded before the new generation is set, so the old holder gets kErrChannelStolen.
            // FreeVoice drops the callback, so a stolen channel has no end call.
            v.stolenGeneration = v.generation;
            FreeVoice(v);
        }
        // After 2^32 - 1 plays of a slot the counter wraps, and 0 is skipped because WithVoice
        // rejects it. The next line forgets an old theft whose generation has come round again,
        // since that number now names a live play.
        if (++v.generation == 0) v.generation = 1;
        if (v.generation == v.stolenGeneration) v.stolenGeneration = 0;
        v.state = VoiceState::kPlaying;
        v.paused = paused;
        v.mute = false;
        v.awaitingUpdate = true;
        v.volume = 1.0f;
        v.priority = kDefaultPriority;
        v.loopCount = (data->mode & kModeLoopNormal) ? -1 : 0;
        v.startOrder = m_nextStartOrder++;
        v.group = &m_master;
        v.callback = nullptr;
        v.command = 0;
        v.userData = nullptr;
        v.soundNumber = id & kLow48;
        v.data = std::move(data);
        v.decoder = std::move(decoder);
        if (v.decoder) v.chunk.assign(size_t(kStreamChunkFrames) * v.data->channels, 0);
        v.samplePos = 0;
        v.chunkFrames = v.chunkPos = 0;
        // Loads the first two frames. A sound without any frames becomes kEnded right here; the
        // caller still gets a valid token, and the next Update runs the callback if one was set by
        // then.
        Prime(v);
        *out = ChannelToken(m_serial, uint32_t(index), v.generation);
        return kOk;
    }

    Result CountPlaying(int32_t* count) {
        if (!count) return kErrInvalidParam;
        std::lock_guard<std::mutex> lock(m_mutex);
        int32_t n = 0;
        for (const Voice& v : m_voices) n += v.state == VoiceState::kPlaying;
        *count = n;
        return kOk;
    }

    Result MixToMemory(int16_t* out, uint32_t frames) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_initialised || m_output != OutputType::kMemory) return kErrUnsupported;
        if (!out && frames) return kErrInvalidParam;
        MixInt16(out, frames);
        return kOk;
    }

    // Voice-level operations, under the lock (called through WithVoice).
    void StopVoice(Voice& v) { FreeVoice(v); }

    // The decoded chunk belongs to the old position and is discarded. A stream that cannot reach
    // the frame restarts from 0, while a decoded sample is clamped to its end, where Prime either
    // wraps it, using up one loop, or ends it.
    void SetVoicePosition(Voice& v, uint64_t frame) {
        if (v.decoder) {
            if (!v.decoder->Seek(frame)) v.decoder->Seek(0);
            v.chunkFrames = v.chunkPos = 0;
        } else {
            v.samplePos = std::min<uint64_t>(frame, v.data->frames);
        }
        Prime(v);
    }

    // Frees ended voices too, so one still waiting for Update loses its pending callback. The
    // voices go before the record, so no live voice names a missing sound.
    void ReleaseSound(uint64_t number) {
        for (Voice& v : m_voices) {
            if (v.state != VoiceState::kFree && v.soundNumber == number) FreeVoice(v);
        }
        m_sounds.erase(number);
    }

    // Compares addresses only and never reads through the pointer, so a group of another system
    // can be passed in and is just not found.
    bool OwnsGroup(const ChannelGroup* g) const {
        if (g == &m_master) return true;
        return std::find(m_groups.begin(), m_groups.end(), g) != m_groups.end();
    }

    Sound* TokenOfSound(uint64_t number) const { return SoundToken(m_serial, number); }

    std::mutex& Mutex() { return m_mutex; }
    int32_t Rate() const { return m_initialised ? m_rate : 0; }
    OutputType Output() const { return m_output; }
    bool HasDevice() const { return m_device != 0; }
    uint32_t BufferFrames() const { return m_bufferFrames; }
    System* Owner() const { return m_owner; }

private:
    // Runs on SDL's thread. The length is in bytes and a stereo frame of 16-bit values takes 4, so
    // 4096 bytes ask for 1024 frames.
    static void SDLCALL AudioCallback(void* self, Uint8* stream, int len) {
        auto* sys = static_cast<SystemImpl*>(self);
        std::lock_guard<std::mutex> lock(sys->m_mutex);
        sys->MixInt16(reinterpret_cast<int16_t*>(stream), uint32_t(len) / 4);
    }

    bool OpenDevice() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        SDL_AudioSpec want{};
        want.freq = m_requestedRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = uint16_t(m_bufferFrames);
        want.callback = &SystemImpl::AudioCallback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // The buffer size is not left to the driver, so the device buffer stays as asked.
        const SDL_AudioDeviceID device =
            SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device == 0) {
            // Balances the successful SDL_InitSubSystem above, since SDL counts these calls.
            // CloseDevice does the same for a device that did open.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The device's actual rate must be in place before it is unpaused, because MixVoice
            // derives its step from it.
            m_rate = have.freq;
        }
        m_device = device;
        SDL_PauseAudioDevice(device, 0);
        return true;
    }

    void CloseDevice() {
        if (m_device == 0) return;
        // Waits for a running callback; our lock must not be held here.
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Returns the first free slot, else the voice to steal, else -1. Among voices of priority 128
    // to 256 the largest number loses, then the lowest startOrder: with 128, 200 and 200 it takes
    // the earlier started of the two 200s.
    int32_t FindVoice() const {
        int32_t victim = -1;
        for (size_t i = 0; i < m_voices.size(); ++i) {
            const Voice& v = m_voices[i];
            if (v.state == VoiceState::kFree) return int32_t(i);
            // A voice that has ended is as good as free, but its callback is still due.
            if (v.state == VoiceState::kEnded) continue;
            if (v.priority < kDefaultPriority) continue;  // more important than a new play
            if (victim < 0 || v.priority > m_voices[size_t(victim)].priority ||
                (v.priority == m_voices[size_t(victim)].priority &&
                 v.startOrder < m_voices[size_t(victim)].startOrder))
                victim = int32_t(i);
        }
        return victim;
    }

    // Gives back the sound data, decoder and chunk memory but keeps both generations, which
    // WithVoice needs to answer old tokens.
    static void FreeVoice(Voice& v) {
        v.state = VoiceState::kFree;
        v.data.reset();
        v.decoder.reset();
        v.chunk.clear();
        v.chunk.shrink_to_fit();
        v.callback = nullptr;
        v.userData = nullptr;
        v.curValid = v.nextValid = false;
    }

    // One source frame, scaled to -1..1, both sides; false at the end of the data.
    static bool ReadOne(Voice& v, float out[2]) {
        const SoundData& d = *v.data;
        const int16_t* frame = nullptr;
        if (v.decoder) {
            if (v.chunkPos >= v.chunkFrames) {
                const int64_t got = v.decoder->Read(v.chunk.data(), kStreamChunkFrames);
                if (got <= 0) return false;  // damaged data ends the stream like its end
                v.chunkFrames = uint32_t(got);
                v.chunkPos = 0;
            }
            frame = v.chunk.data() + size_t(v.chunkPos++) * d.channels;
        } else {
            if (v.samplePos >= d.frames) return false;
            frame = d.samples.data() + size_t(v.samplePos++) * d.channels;
        }
        constexpr float kScale = 1.0f / 32768.0f;
        out[0] = frame[0] * kScale;
        out[1] = (d.channels > 1 ? frame[1] : frame[0]) * kScale;
        return true;
    }

    static bool Rewind(Voice& v) {
        if (v.decoder) {
            v.chunkFrames = v.chunkPos = 0;
            return v.decoder->Seek(0);
        }
        v.samplePos = 0;
        return true;
    }

    // Wraps at the end of the data, so the mixer sees a looping sound as one continuous run. A
    // loop count of 2 is used up over two wraps, giving three plays; -1 is never decremented.
    static bool PullFrame(Voice& v, float out[2]) {
        if (ReadOne(v, out)) return true;
        if (v.loopCount == 0) return false;
        if (v.loopCount > 0) --v.loopCount;
        // One try after a rewind: an empty sound that loops ends instead of spinning.
        return Rewind(v) && ReadOne(v, out);
    }

    // Must follow every jump of the reading position, since cur and next would otherwise still
    // hold frames from the old place. A sound of a single frame leaves nextValid false and is
    // still played.
    static void Prime(Voice& v) {
        v.frac = 0.0;
        v.curValid = PullFrame(v, v.cur);
        v.nextValid = v.curValid && PullFrame(v, v.next);
        if (!v.curValid) v.state = VoiceState::kEnded;
    }

    // A group at 0.5 under a master at 0.8 gives 0.4. The master is applied once only for a voice
    // placed directly in it, and muting either one silences the voice.
    float GroupGain(const ChannelGroup* g) const {
        if (!g) g = &m_master;
        float gain = g->m_mute ? 0.0f : g->m_volume;
        if (!g->m_master) gain *= m_master.m_mute ? 0.0f : m_master.m_volume;
        return gain;
    }

    // Resamples by linear interpolation and adds to what other voices have put into accum. Muted
    // voices run through the same loop with gain 0, so they keep their place and end on time.
    void MixVoice(Voice& v, float* accum, uint32_t frames) {
        const float gain = v.mute ? 0.0f : v.volume * GroupGain(v.group);
        // Source frames per output frame: a 22,050 Hz sound at 44,100 Hz steps by 0.5, so each
        // source frame serves two output frames, at fractions 0 and 0.5.
        const double step = double(v.data->rate) / double(m_rate);
        for (uint32_t i = 0; i < frames; ++i) {
            if (!v.curValid) break;
            const float f = float(v.frac);
            float l = v.cur[0];
            float r = v.cur[1];
            // On the last frame there is nothing to interpolate towards, so it is held at its own
            // value.
            if (v.nextValid) {
                l += (v.next[0] - v.cur[0]) * f;
                r += (v.next[1] - v.cur[1]) * f;
            }
            accum[2 * i] += l * gain;
            accum[2 * i + 1] += r * gain;
            v.frac += step;
            // A step above 1 can pass several source frames in one output frame; each must be
            // pulled in turn because the reader only moves forward. When next was not valid, cur
            // becomes invalid and the voice is finished.
            while (v.frac >= 1.0 && v.curValid) {
                v.frac -= 1.0;
                v.cur[0] = v.next[0];
                v.cur[1] = v.next[1];
                v.curValid = v.nextValid;
                if (v.curValid) v.nextValid = PullFrame(v, v.next);
            }
        }
        if (!v.curValid) v.state = VoiceState::kEnded;
    }

    // The caller holds the lock and asks for at most kMixBlock frames. Paused and waiting voices
    // are skipped entirely, so they stay where they are.
    void MixFloat(float* accum, uint32_t frames) {
        std::fill(accum, accum + size_t(frames) * 2, 0.0f);
        for (Voice& v : m_voices) {
            if (v.state != VoiceState::kPlaying || v.paused || v.awaitingUpdate) continue;
            MixVoice(v, accum, frames);
        }
    }

    // Many sounds at once must not clip. Frames whose sum stays within 16 bits pass untouched
    // once the gain has recovered, so a sound alone plays bit for bit as it was decoded.
    void Limit(float* accum, uint32_t frames) {
        // The gain buffer serves twice: first it holds the gain each frame needs by itself, then
        // the backward pass overwrites it with the ramped gain.
        float* need = m_gain.data();
        bool over = false;
        for (uint32_t i = 0; i < frames; ++i) {
            const float l = accum[2 * i];
            const float r = accum[2 * i + 1];
            const bool clips = l > kFullScaleUp || l < -1.0f || r > kFullScaleUp || r < -1.0f;
            // A frame peaking at 1.9 needs 0.95 / 1.9 = 0.5. The louder side decides for both,
            // which keeps the stereo balance.
            need[i] = clips ? kLimitCeiling / std::max(std::fabs(l), std::fabs(r)) : 1.0f;
            over |= clips;
        }
        // A block without peaks still has to be processed while an earlier reduction is fading, or
        // the gain would jump back to 1 at the block boundary.
        if (!over && m_limitReduction == 0.0f) return;
        // Backwards: each frame's gain is at most a ramp down to the peaks ahead of it.
        const float attackStep = 1.0f / std::max(1.0f, kAttackSeconds * float(m_rate));
        float ahead = 1.0f;
        for (uint32_t i = frames; i-- > 0;) {
            // At 44,100 Hz the step is about 0.0113, so a fall to 0.5 begins some 44 frames before
            // its peak, if the block has that many ahead of it.
            ahead = std::min(need[i], ahead + attackStep);
            need[i] = ahead;
        }
        // Forwards: the reduction (1 - gain) decays with the release; kept as the reduction,
        // whose float steps stay fine near a gain of 1.
        const float keep = std::exp(-1.0f / (kReleaseSeconds * float(m_rate)));
        float reduction = m_limitReduction;
        for (uint32_t i = 0; i < frames; ++i) {
            reduction *= keep;
            if (reduction < kGainSnap) reduction = 0.0f;
            // The release may not lift the gain above what this frame needs, so taking the larger
            // reduction keeps a peak at the ceiling even while an older one is recovering.
            reduction = std::max(reduction, 1.0f - need[i]);
            const float g = 1.0f - reduction;
            accum[2 * i] *= g;
            accum[2 * i + 1] *= g;
        }
        m_limitReduction = reduction;
    }

    // Needs the lock held. With a null out the voices are still mixed, which moves their positions
    // and ends them, but limiting and conversion are skipped.
    void MixInt16(int16_t* out, uint32_t frames) {
        while (frames > 0) {
            const uint32_t n = std::min(frames, kMixBlock);
            MixFloat(m_accum.data(), n);
            if (out) {
                Limit(m_accum.data(), n);
                for (uint32_t i = 0; i < n * 2; ++i) {
                    // The limiter already brings peaks below full scale; the clamp guards the
                    // integer conversion against rounding at the limits.
                    const float s = std::clamp(m_accum[i] * 32768.0f, -32768.0f, 32767.0f);
                    *out++ = int16_t(std::lrint(s));
                }
            }
            frames -= n;
        }
    }

    // The no-sound output: mixes the real time since the last advance into nothing, so plays
    // end on time. At most one second is caught up at once.
    void AdvanceSilently() {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - m_lastAdvance).count();
        m_lastAdvance = now;
        // The carry keeps fractions of a frame from being lost. Two updates 16 ms apart at 44,100
        // Hz give 705.6 frames, so 705 with 0.6 carried, then 706.2, so 706 with 0.2 carried.
        double frames = std::min(seconds, 1.0) * m_rate + m_carry;
        const uint32_t whole = uint32_t(frames);
        m_carry = frames - whole;
        MixInt16(nullptr, whole);
    }

    System* m_owner;
    std::mutex m_mutex;
    uint16_t m_serial = 0;
    OutputType m_output = OutputType::kAuto;
    bool m_initialised = false;
    uint32_t m_bufferFrames = kMaxDeviceFrames;
    int32_t m_requestedRate = 44100;
    int32_t m_rate = 44100;
    SDL_AudioDeviceID m_device = 0;
    std::vector<Voice> m_voices;
    std::vector<float> m_accum;
    std::vector<float> m_gain;      // the limiter's gain per frame of the block
    float m_limitReduction = 0.0f;  // 1 - its gain at the end of the last block
    std::unordered_map<uint64_t, SoundRec> m_sounds;
    uint64_t m_nextSound = 1;
    // Increases with each play and decides which of two equally important voices is older.
    uint64_t m_nextStartOrder = 1;
    ChannelGroup m_master;
    std::vector<ChannelGroup*> m_groups;  // owned
    std::chrono::steady_clock::time_point m_lastAdvance{};
    double m_carry = 0.0;
};

// --- System ---------------------------------------------------------------------------------

Result System::Create(System** out) {
    if (!out) return kErrInvalidParam;
    auto* s = new System();
    s->m_impl = new SystemImpl(s);
    s->m_impl->Register();
    *out = s;
    return kOk;
}

Result System::SetOutput(OutputType output) { return m_impl->SetOutput(output); }
Result System::SetDSPBufferSize(uint32_t length, int32_t) { return m_impl->SetBuffer(length); }
Result System::SetSoftwareFormat(int32_t sampleRate) { return m_impl->SetRate(sampleRate); }
Result System::Init(int32_t maxChannels, uint32_t, void*) { return m_impl->Init(maxChannels); }
Result System::Update() { return m_impl->Update(); }

// Shutdown must come first, as it ends the access of token calls and of the audio thread. The
// object deletes itself, so the caller's pointer is dead on return.
Result System::Release() {
    m_impl->Shutdown();
    delete m_impl;
    delete this;
    return kOk;
}

Result System::CreateChannelGroup(const char*, ChannelGroup** out) { return m_impl->CreateGroup(out); }

Result System::GetMasterChannelGroup(ChannelGroup** out) {
    if (!out) return kErrInvalidParam;
    *out = m_impl->Master();
    return kOk;
}

Result System::CreateSound(const void* data, uint32_t length, uint32_t mode, Sound** out) {
    return m_impl->CreateSound(data, length, mode, out);
}

Result System::PlaySound(int32_t channelIndex, Sound* sound, bool paused, Channel** out) {
    if (channelIndex != kChannelFree) {
        if (out) *out = nullptr;
        return kErrInvalidParam;
    }
    return m_impl->Play(sound, paused, out);
}

Result System::GetChannelsPlaying(int32_t* count) { return m_impl->CountPlaying(count); }
Result System::MixToMemory(int16_t* out, uint32_t frames) { return m_impl->MixToMemory(out, frames); }
int32_t System::OutputRate() const { return m_impl->Rate(); }
OutputType System::Output() const { return m_impl->Output(); }
bool System::HasDevice() const { return m_impl->HasDevice(); }
uint32_t System::DeviceBufferFrames() const { return m_impl->BufferFrames(); }

// --- ChannelGroup ---------------------------------------------------------------------------

Result ChannelGroup::SetVolume(float volume) {
    std::lock_guard<std::mutex> lock(m_system->Mutex());
    // std::max would pass a NaN through, and a single NaN gain would spoil the whole mixed sum.
    // There is no upper bound here, unlike a channel's volume.
    m_volume = std::isnan(volume) ? 0.0f : std::max(volume, 0.0f);
    return kOk;
}

Result ChannelGroup::GetVolume(float* volume) const {
    if (!volume) return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_system->Mutex());
    *volume = m_volume;
    return kOk;
}

Result ChannelGroup::SetMute(bool mute) {
    std::lock_guard<std::mutex> lock(m_system->Mutex());
    m_mute = mute;
    return kOk;
}

Result ChannelGroup::GetMute(bool* mute) const {
    if (!mute) return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_system->Mutex());
    *mute = m_mute;
    return kOk;
}

// --- channel --------------------------------------------------------------------------------

namespace channel {

namespace {
// Writes the cleared value before the lookup, so a dead token leaves a defined result. The field
// is copied under the lock.
template <class T>
Result Getter(Channel* ch, T* out, T cleared, T Voice::*field) {
    if (!out) return kErrInvalidParam;
    *out = cleared;
    return SystemImpl::WithVoice(ch, [&](SystemImpl&, Voice& v) {
        *out = v.*field;
        return kOk;
    });
}
}  // namespace

Result Stop(Channel* ch) {
    return SystemImpl::WithVoice(ch, [](SystemImpl& s, Voice& v) {
        s.StopVoice(v);
        return kOk;
    });
}

Result SetPaused(Channel* ch, bool paused) {
    return SystemImpl::WithVoice(ch, [&](SystemImpl&, Voice& v) {
        v.paused = paused;
        return kOk;
    });
}
Result GetPaused(Channel* ch, bool* paused) { return Getter(ch, paused, false, &Voice::paused); }

Result SetMute(Channel* ch, bool mute) {
    return SystemImpl::WithVoice(ch, [&](SystemImpl&, Voice& v) {
        v.mute = mute;
        return kOk;
    });
}
Result GetMute(Channel* ch, bool* mute) { return Getter(ch, mute, false, &Voice::mute); }

Result SetVolume(Channel* ch, float volume) {
    return SystemImpl::WithVoice(ch, [&](SystemImpl&, Voice& v) {
        // std::clamp returns a NaN unchanged, so it is caught separately and counts as silence.
        v.volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
        return kOk;
    });
}
Result GetVolume(Channel* ch, float* volume) { return Getter(ch, volume, 0.0f, &Voice::volume); }

Result SetLoopCount(Channel* ch, int32_t count) {
    if (count < -1) return kErrInvalidParam;
    return SystemImpl::WithVoice(ch, [&](SystemImpl&, Voice& v) {
        // Replaces the loops still to come, whatever has been played so far, because PullFrame
        // counts this same field down.
        v.loopCount = count;
        return kOk;
    });
}

Result SetPosition(Channel* ch, uint32_t position, uint32_t unit) {
    if (unit != kTimeUnitMs && unit != kTimeUnitPcm) return kErrInvalidParam;
    return SystemImpl::WithVoice(ch, [&](SystemImpl& s, Voice& v) {
        // The product is formed in 64 bits: 100,000 ms at 48,000 Hz is 4,800,000,000 before the
        // division, more than 32 bits hold. At 44,100 Hz, 1,500 ms give frame 66,150.
        const uint64_t frame =
            unit == kTimeUnitMs ? uint64_t(position) * uint64_t(v.data->rate) / 1000 : position;
        s.SetVoicePosition(v, frame);
        return kOk;
    });
}

Result SetCallback(Channel* ch, CallbackType type, ChannelCallback callback, int32_t command) {
    if (type != CallbackType::kEnd) return kErrInvalidParam;
    return SystemImpl::WithVoice(ch, [&](SystemImpl&, Voice& v) {
        // A null callback removes the current one, as Update tests it before calling.
        v.callback = callback;
        v.command = command;
        return kOk;
    });
}

Result SetUserData(Channel* ch, void* data) {
    return SystemImpl::WithVoice(ch, [&](SystemImpl&, Voice& v) {
        v.userData = data;
        return kOk;
    });
}
Result GetUserData(Channel* ch, void** data) {
    // The cast is needed for template deduction: a bare nullptr has its own type and would not
    // agree with void* for T.
    return Getter(ch, data, static_cast<void*>(nullptr), &Voice::userData);
}

Result SetChannelGroup(Channel* ch, ChannelGroup* group) {
    return SystemImpl::WithVoice(ch, [&](SystemImpl& s, Voice& v) {
        // Voices keep a plain pointer to their group and the mixer reads through it, so only
        // groups that live as long as this system are accepted.
        if (group && !s.OwnsGroup(group)) return kErrInvalidParam;
        v.group = group ? group : s.Master();
        return kOk;
    });
}
Result GetChannelGroup(Channel* ch, ChannelGroup** group) {
    return Getter(ch, group, static_cast<ChannelGroup*>(nullptr), &Voice::group);
}

Result SetMode(Channel* ch, uint32_t) {
    // The token is still looked up, so a channel that is gone reports its error here as elsewhere.
    return SystemImpl::WithVoice(ch, [](SystemImpl&, Voice&) { return kOk; });
}

Result SetPriority(Channel* ch, int32_t priority) {
    if (priority < 0 || priority > 256) return kErrInvalidParam;
    return SystemImpl::WithVoice(ch, [&](SystemImpl&, Voice& v) {
        // Also decides about theft: below 128 FindVoice never picks the voice, and above 128 it
        // goes before voices left at the default.
        v.priority = priority;
        return kOk;
    });
}
Result GetPriority(Channel* ch, int32_t* priority) { return Getter(ch, priority, 0, &Voice::priority); }

Result IsPlaying(Channel* ch, bool* playing) {
    if (!playing) return kErrInvalidParam;
    *playing = false;
    return SystemImpl::WithVoice(ch, [&](SystemImpl&, Voice& v) {
        *playing = v.state == VoiceState::kPlaying;
        return kOk;
    });
}

Result GetCurrentSound(Channel* ch, Sound** sound) {
    if (!sound) return kErrInvalidParam;
    *sound = nullptr;
    return SystemImpl::WithVoice(ch, [&](SystemImpl& s, Voice& v) {
        *sound = s.TokenOfSound(v.soundNumber);
        return kOk;
    });
}

}  // namespace channel

// --- sound ----------------------------------------------------------------------------------

namespace sound {

Result Release(Sound* token) {
    return SystemImpl::WithSound(token, [](SystemImpl& s, uint64_t number, SoundRec&) {
        // Erases the map entry that the SoundRec argument refers to, so that reference must not be
        // used afterwards; the number is passed on by value.
        s.ReleaseSound(number);
        return kOk;
    });
}

Result SetUserData(Sound* token, void* data) {
    return SystemImpl::WithSound(token, [&](SystemImpl&, uint64_t, SoundRec& rec) {
        rec.userData = data;
        return kOk;
    });
}

Result GetUserData(Sound* token, void** data) {
    if (!data) return kErrInvalidParam;
    *data = nullptr;
    return SystemImpl::WithSound(token, [&](SystemImpl&, uint64_t, SoundRec& rec) {
        *data = rec.userData;
        return kOk;
    });
}

Result GetFormat(Sound* token, int32_t* channels, int32_t* sampleRate, uint64_t* frames, bool* stream) {
    return SystemImpl::WithSound(token, [&](SystemImpl&, uint64_t, SoundRec& rec) {
        // Each output is optional. The values were fixed when the sound was created, and frames is
        // 0 for a stream whose file does not tell its length.
        if (channels) *channels = rec.data->channels;
        if (sampleRate) *sampleRate = rec.data->rate;
        if (frames) *frames = rec.data->frames;
        if (stream) *stream = rec.data->stream;
        return kOk;
    });
}

}  // namespace sound

}  // namespace platform::sound
