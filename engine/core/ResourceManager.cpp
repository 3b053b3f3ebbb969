#include "engine/core/ResourceManager.h"

#include "engine/core/FrameClock.h"
#include "engine/core/StringUtil.h"

#include <algorithm>
#include <string>

namespace ZelvEngine {

namespace {
ResourceManager* g_resourceManager = nullptr;
}

ResourceManager::ResourceManager(EngineManager* owner) : m_owner(owner) { g_resourceManager = this; }

ResourceManager::~ResourceManager() {
    DestroyAll();
    if (g_resourceManager == this) g_resourceManager = nullptr;
}

ResourceManager* ResourceManager::Get() { return g_resourceManager; }

bool ResourceManager::Register(ResourceBase* resource, int32_t& id) {
    id = 0;
    if (!resource) return false;
    if (!resource->IsTimed() && !resource->Load()) return false;
    if (resource->IsTimed()) m_timed.push_back(resource);
    id = m_nextId++;
    resource->m_id = id;
    resource->m_manager = this;
    m_resources[id] = resource;
    m_keys[resource->GetKey()] = id;
    for (const WString& prefix : m_persistentPrefixes) {
        if (StringUtil::StartsWith(resource->GetKey(), prefix)) {
            MarkPersistent(id);
            break;
        }
    }
    return true;
}

void ResourceManager::Touch(ResourceBase* resource) {
    if (resource->IsTimed() && !resource->IsLoaded()) {
        // A picture that cannot be loaded is drawn every frame: trying it on every use would
        // read its file again and again, so a failed load waits before it is tried again.
        const bool due =
            !resource->m_loadFailed || m_frameCounter - resource->m_failedLoadFrame >= kLoadRetryFrames;
        if (due) {
            resource->Load();
            if (resource->IsLoaded()) {
                resource->m_loadFailed = false;
                // The time spent loading is not caught up as game steps. Only after a load that
                // made something: a failing one is quick, and forgetting time at each attempt
                // would slow the game down.
                if (FrameClock* clock = FrameClock::Instance()) clock->ResetFrameTimer();
            } else {
                resource->m_loadFailed = true;
                resource->m_failedLoadFrame = m_frameCounter;
            }
        }
    }
    resource->m_lastUseFrame = m_frameCounter;
}

ResourceBase* ResourceManager::GetResource(int32_t id, bool peek) {
    auto it = m_resources.find(id);
    if (it == m_resources.end()) return nullptr;
    if (!peek) Touch(it->second);
    return it->second;
}

bool ResourceManager::HasKey(WStringView key) const { return m_keys.find(WString(key)) != m_keys.end(); }

int32_t ResourceManager::FindIdByKey() const { return FindIdByKey(m_keyScratch); }

int32_t ResourceManager::FindIdByKey(WStringView key) const {
    auto it = m_keys.find(WString(key));
    return it == m_keys.end() ? 0 : it->second;
}

void ResourceManager::Remove(ResourceBase* resource) {
    // A key that a later registration took over belongs to that resource now.
    auto key = m_keys.find(resource->GetKey());
    if (key != m_keys.end() && key->second == resource->GetId()) m_keys.erase(key);
    m_resources.erase(resource->GetId());
    if (resource->IsTimed())
        m_timed.erase(std::remove(m_timed.begin(), m_timed.end(), resource), m_timed.end());
    // The reload pass must not meet a deleted resource.
    m_deviceReleased.erase(std::remove(m_deviceReleased.begin(), m_deviceReleased.end(), resource),
                           m_deviceReleased.end());
    delete resource;
}

void ResourceManager::Release(int32_t id) {
    auto it = m_resources.find(id);
    if (it == m_resources.end()) return;
    ResourceBase* resource = it->second;
    if (resource->m_refCount > 0) --resource->m_refCount;
    if (resource->m_refCount == 0 && !resource->m_persistent) Remove(resource);
}

void ResourceManager::UnloadIdle() {
    for (ResourceBase* resource : m_timed) {
        const uint32_t age = m_frameCounter - resource->m_lastUseFrame;
        if (age > resource->GetTimeout() && resource->IsLoaded() && !resource->m_persistent)
            resource->Unload();
    }
}

bool ResourceManager::MarkPersistent(int32_t id) {
    ResourceBase* resource = GetResource(id, false);
    if (!resource) return false;
    resource->m_persistent = true;
    return true;
}

void ResourceManager::ReleaseDeviceObjects() {
    if (!m_deviceReleased.empty()) return;
    for (auto& [id, resource] : m_resources) {
        if (resource->ReleaseDeviceObject()) m_deviceReleased.push_back(resource);
    }
}

bool ResourceManager::ReloadReleased() {
    for (ResourceBase* resource : m_deviceReleased) {
        if (resource->IsLoaded() && !resource->Load()) {
            m_deviceReleased.clear();
            return false;
        }
    }
    m_deviceReleased.clear();
    return true;
}

void ResourceManager::DestroyAll() {
    std::map<int32_t, ResourceBase*> resources;
    resources.swap(m_resources);
    m_keys.clear();
    m_timed.clear();
    m_deviceReleased.clear();
    for (auto& [id, resource] : resources) delete resource;
    WString().swap(m_keyScratch);
    // The JPEG 2000 layer's shutdown joins here once image textures are resources.
}

const WString& ResourceManager::ComposeKey(WStringView name, WStringView suffix) {
    m_keyScratch.assign(name);
    m_keyScratch.append(suffix);
    return m_keyScratch;
}

const WString& ResourceManager::ComposeDynamicKey(int32_t counter) {
    m_keyScratch = u"dyn_" + NarrowToWide(std::to_string(counter)) + u"_dxtex";
    return m_keyScratch;
}

}  // namespace ZelvEngine
