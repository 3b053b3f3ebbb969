#pragma once
// The engine's store of heavy media objects (textures, sounds, meshes): each is a resource under
// a numeric id and a unique text key, reference counted, loaded on its first counting use when
// it is of the on-demand ("timed") kind, unloaded again when idle for more drawn frames than its
// time-out, and deleted when its last reference is released. Holders keep ids and fetch the
// object at every use through GetResource.
//
// Keys: image name + "_dximg", "dyn_%d_dxtex" for textures made at run time, sound source +
// "_sound", mesh name + "_mesh"; compared case-sensitively.
//
// The clock is the count of presented frames, which the render manager advances through
// OnFramePresented. Main thread only; no locks.

#include "engine/core/EngineString.h"

#include <cstdint>
#include <map>
#include <vector>

namespace ZelvEngine {

class EngineManager;
class ResourceManager;

namespace ResourceType {
constexpr int32_t kTexture = 1;         // decoded from image files
constexpr int32_t kDynamicTexture = 2;  // made at run time
constexpr int32_t kSound = 3;
constexpr int32_t kMesh = 4;
}  // namespace ResourceType

class ResourceBase {
public:
    static constexpr uint32_t kDefaultTimeout = 35;

    // Count 1, id 0, not persistent, no key, no manager.
    explicit ResourceBase(int32_t type) : m_type(type) {}

    // Bytes held.
    virtual uint32_t GetMemorySize() const = 0;
    virtual bool IsLoaded() const { return true; }
    virtual ~ResourceBase() = default;
    // Idle time-out in drawn frames.
    virtual uint32_t GetTimeout() const { return kDefaultTimeout; }
    // A timed resource is registered unloaded, loaded by its first counting GetResource and may be
    // unloaded when idle; any other resource is loaded by its registration.
    virtual bool IsTimed() const { return false; }
    virtual void Unload() {}
    virtual bool Load() = 0;
    // Releases the GPU object held; true when the resource wants to be loaded again after the
    // device has been re-created.
    virtual bool ReleaseDeviceObject() { return false; }

    ResourceBase(const ResourceBase&) = delete;
    ResourceBase& operator=(const ResourceBase&) = delete;

    int32_t GetRefCount() const { return m_refCount; }
    void AddRef() { ++m_refCount; }
    int32_t GetId() const { return m_id; }
    // The address of the id field; it stays valid for the resource's life.
    const int32_t* GetIdAddress() const { return &m_id; }
    uint32_t GetLastUseFrame() const { return m_lastUseFrame; }
    bool IsPersistent() const { return m_persistent; }
    void SetPersistent(bool persistent) { m_persistent = persistent; }
    int32_t GetType() const { return m_type; }
    const WString& GetKey() const { return m_key; }
    // The resource keeps its own copy.
    void SetKey(WStringView key) { m_key.assign(key); }
    ResourceManager* GetManager() const { return m_manager; }

private:
    friend class ResourceManager;
    int32_t m_refCount = 1;
    int32_t m_id = 0;
    uint32_t m_lastUseFrame = 0;
    bool m_persistent = false;
    bool m_loadFailed = false;       // the last on-demand load left it unloaded
    uint32_t m_failedLoadFrame = 0;  // the frame of that load
    int32_t m_type;
    WString m_key;
    ResourceManager* m_manager = nullptr;  // set at registration; the manager outlives it
};

class ResourceManager {
public:
    // Presented frames between two attempts to load a resource whose load failed.
    static constexpr uint32_t kLoadRetryFrames = 60;

    // Sets the global pointer. owner may be null (tests).
    explicit ResourceManager(EngineManager* owner = nullptr);
    // Deletes every resource (DestroyAll) and clears the global pointer.
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // The live manager, or null.
    static ResourceManager* Get();

    // Enters a resource that carries its key. A resource that is not timed is loaded first; a
    // failed load gives id 0 and false, enters nothing, and the caller still owns (and deletes)
    // the resource. Otherwise the manager owns it, id is the new id and the result is true.
    // A key already registered is pointed at the new resource; creators look keys up first.
    bool Register(ResourceBase* resource, int32_t& id);
    // The resource, or null for an unknown id. A counting use (peek false) loads a timed
    // resource that is not loaded (when that works, the loading time is forgotten in the frame
    // clock) and stamps the current frame; a peek changes nothing. A failed load is tried again
    // by the first counting use kLoadRetryFrames frames later or more.
    ResourceBase* GetResource(int32_t id, bool peek = false);
    bool HasKey(WStringView key) const;
    // The id stored for the key in the scratch buffer (see ComposeKey), 0 when none.
    int32_t FindIdByKey() const;
    int32_t FindIdByKey(WStringView key) const;
    // Lowers the count (never below 0); at 0 a resource that is not persistent is removed and
    // deleted. Unknown ids are ignored.
    void Release(int32_t id);
    // Unloads every loaded timed resource, not persistent, idle for more frames than its
    // time-out (ages in unsigned 32-bit arithmetic). The game calls it; the manager never does.
    void UnloadIdle();
    // Counting GetResource, then the persistent flag; false for an unknown id.
    bool MarkPersistent(int32_t id);
    // Keys that begin with one of these (case-sensitive) make their resource persistent at
    // registration.
    void AddPersistentPrefix(WString prefix) { m_persistentPrefixes.push_back(std::move(prefix)); }

    // Before the render manager destroys the device: unless an earlier pass is still waiting for
    // its reload, asks every resource in id order to release its GPU object and lists those that
    // want to be reloaded.
    void ReleaseDeviceObjects();
    // After the device is back: loads again the listed resources that report loaded; the first
    // failure clears the list and answers false. The list is cleared either way.
    bool ReloadReleased();
    // Deletes every resource whatever its count or persistence and clears all tables and the
    // key scratch buffer.
    void DestroyAll();

    // The key scratch buffer, shared by every creator: name + suffix, or the dynamic-texture
    // pattern "dyn_%d_dxtex". The reference stays valid until the next compose or DestroyAll.
    const WString& ComposeKey(WStringView name, WStringView suffix);
    const WString& ComposeDynamicKey(int32_t counter);
    const WString& KeyScratch() const { return m_keyScratch; }

    // The presented-frame count that stamps uses. The render manager calls OnFramePresented once
    // per presented frame.
    void OnFramePresented() { ++m_frameCounter; }
    uint32_t FrameCounter() const { return m_frameCounter; }
    void SetFrameCounter(uint32_t frame) { m_frameCounter = frame; }

    EngineManager* Owner() const { return m_owner; }
    size_t ResourceCount() const { return m_resources.size(); }
    size_t TimedCount() const { return m_timed.size(); }
    size_t DeviceReleasedCount() const { return m_deviceReleased.size(); }
    int32_t NextId() const { return m_nextId; }

private:
    void Remove(ResourceBase* resource);
    void Touch(ResourceBase* resource);

    int32_t m_nextId = 1;
    std::map<int32_t, ResourceBase*> m_resources;  // owned
    std::vector<WString> m_persistentPrefixes;
    std::vector<ResourceBase*> m_deviceReleased;  // not owned; entries leave with their resource
    std::vector<ResourceBase*> m_timed;           // not owned
    EngineManager* m_owner;                       // not owned
    std::map<WString, int32_t> m_keys;
    WString m_keyScratch;
    uint32_t m_frameCounter = 0;
};

}  // namespace ZelvEngine
