/*
 * Turns a sound file into a shared, reference-counted resource. GetOrCreate finds or registers the
 * object without loading it; Load later reads the file, creates the sound and tags it with the
 * resource id, which Audio::Update reads back.
 */
#include "engine/audio/ResourceSound.h"

#include "platform/sound/Sound.h"

namespace ZelvEngine {

namespace ps = platform::sound;

ResourceSound::ResourceSound(const WString& fileName, bool streaming, ps::System* system)
    : ResourceBase(ResourceType::kSound), m_streaming(streaming), m_system(system), m_fileName(fileName) {}

ResourceSound::~ResourceSound() { Unload(); }

void ResourceSound::Unload() {
    // Makes repeated calls harmless; Load and the destructor both call this whether or not a sound
    // exists.
    if (!m_sound) return;
    ps::sound::Release(m_sound);  // harmless when the system has already gone
    m_sound = nullptr;
}

bool ResourceSound::Load() {
    FileManager* files = FileManager::Get();
    if (!files) return false;
    m_fileData = files->Open(m_fileName);
    if (m_fileData.IsEmpty() || !m_system) return false;
    Unload();
    ps::Sound* sound = nullptr;
    if (m_system->CreateSound(m_fileData.Data(), m_fileData.Size(), m_streaming ? kStreamMode : kSampleMode,
                              &sound) != ps::kOk)
        return false;
    m_sound = sound;
    ps::sound::SetUserData(m_sound, const_cast<int32_t*>(GetIdAddress()));
    return true;
}

int32_t ResourceSound::GetOrCreate(ResourceManager& manager, const WString& fileName, bool streaming,
                                   ps::System* system) {
    const WString& key = manager.ComposeKey(fileName, u"_sound");
    // Takes no key argument and relies on the ComposeKey call just before it, so the two must stay
    // together.
    const int32_t existing = manager.FindIdByKey();
    if (existing != 0) {
        if (ResourceBase* resource = manager.GetResource(existing, true)) {
            resource->AddRef();
            return existing;
        }
    }
    auto* resource = new ResourceSound(fileName, streaming, system);
    resource->SetKey(key);
    int32_t id = 0;
    if (!manager.Register(resource, id)) {
        // Registration failed, so the object is still owned here.
        delete resource;
        return 0;
    }
    return id;
}

}  // namespace ZelvEngine
