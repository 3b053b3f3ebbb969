#pragma once
// ResourceSound: the resource-manager object of one sound file. It keeps the file's bytes as
// read through the file manager and owns the sound the sound layer made from them. Loaded on
// demand (its first counting use), never unloaded for idleness. Its key is the file name +
// "_sound"; several sound names of Audio may share it.

#include "engine/core/ResourceManager.h"
#include "engine/files/FileManager.h"

namespace platform::sound {
class System;
struct SoundTag;
}  // namespace platform::sound

namespace ZelvEngine {

class ResourceSound : public ResourceBase {
public:
    // Mode of every sound: from memory, normal looping (channels decide by their loop count),
    // accurate time; streams add kModeCreateStream.
    static constexpr uint32_t kSampleMode = 0x4802;
    static constexpr uint32_t kStreamMode = 0x4882;

    // system: the sound system current when the resource is made, not owned (null: loads fail).
    ResourceSound(const WString& fileName, bool streaming, platform::sound::System* system);
    // Releases the sound, then the file data.
    ~ResourceSound() override;

    uint32_t GetMemorySize() const override { return 0; }
    bool IsLoaded() const override { return m_sound != nullptr; }
    uint32_t GetTimeout() const override { return 0xFFFFFFFFu; }
    bool IsTimed() const override { return true; }
    // Releases the sound; the file data stays.
    void Unload() override;
    // Opens the file (missing: false), makes the sound from its bytes (undecodable: false) and
    // gives the sound the address of this resource's id as its user data.
    bool Load() override;

    // The id of the file's sound resource, made and registered (unloaded) when the key is new;
    // an existing one gains a reference and keeps its streaming flag. 0 on failure.
    static int32_t GetOrCreate(ResourceManager& manager, const WString& fileName, bool streaming,
                               platform::sound::System* system);

    platform::sound::SoundTag* GetSound() const { return m_sound; }
    bool IsStreaming() const { return m_streaming; }
    const WString& GetFileName() const { return m_fileName; }
    const FileSource& GetFileData() const { return m_fileData; }

private:
    FileSource m_fileData;
    bool m_streaming;
    platform::sound::System* m_system;             // not owned; Audio releases its resources first
    platform::sound::SoundTag* m_sound = nullptr;  // owned, as a token of the sound layer
    WString m_fileName;
};

}  // namespace ZelvEngine
