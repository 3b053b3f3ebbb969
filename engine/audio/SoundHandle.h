#pragma once
// SoundHandle: the value every play returns, a weak handle to one playing channel in Audio's
// channel handle table. Every copy resolves to nothing once the channel's entry has left the
// table (stopped, ended, or swept); calls on such a handle are harmless.

#include "engine/core/HandleTable.h"

#include <cstdint>

namespace platform::sound {
struct ChannelTag;
}

namespace ZelvEngine {

struct SoundHandle {
    uint32_t serial = 0;
    uint32_t slot = 0;
    HandleTable* table = nullptr;  // Audio's channel table, not owned; null in an empty handle

    SoundHandle() = default;
    explicit SoundHandle(const Handle_IMovie& h)
        : serial(h.serial), slot(static_cast<uint32_t>(h.index)), table(h.table) {}

    // The table entry as a table handle.
    Handle_IMovie AsTableHandle() const { return Handle_IMovie{serial, static_cast<int32_t>(slot), table}; }
    // True while the table's entry at slot still carries serial with the sound-channel kind.
    bool IsValid() const;
    // The channel of a valid handle, else null.
    platform::sound::ChannelTag* GetChannel() const;

    // Stops the channel and removes its entry (every copy becomes invalid); else nothing.
    void Stop();
    void SetVolume(float volume);
    // -1.0 for an invalid handle; 0.0 when the channel no longer answers.
    float GetVolume() const;
    // False for an invalid handle or a channel that no longer answers.
    bool IsPlaying() const;

    bool operator==(const SoundHandle&) const = default;
};

}  // namespace ZelvEngine
