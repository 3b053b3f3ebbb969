#include "engine/scene/SceneHost.h"

#include "engine/scene/Instance.h"
#include "engine/scene/InstanceMovie.h"

#include <algorithm>

namespace ZelvEngine {

namespace {
ISceneHost* g_host = nullptr;
}  // namespace

RClass* ISceneHost::GetDefaultInstanceClass() { return Instance_Movie::StaticClass(); }

ISceneHost* GetSceneHost() { return g_host; }
void SetSceneHost(ISceneHost* host) { g_host = host; }

BasicSceneHost::BasicSceneHost(DefinitionLibrary* library)
    : m_previous(g_host), m_library(library) {
    g_host = this;
}

BasicSceneHost::~BasicSceneHost() {
    if (g_host == this) g_host = m_previous;
}

void BasicSceneHost::RegisterInstance(Instance_Base* instance) {
    if (!instance) return;
    instance->SetOwnHandle(m_table.Add(instance, HandleTable::kKindInstance));
    ++m_live;
}

void BasicSceneHost::UnregisterInstance(const Handle_IMovie& handle) {
    if (handle.table != &m_table || !handle.IsValid()) return;
    m_table.Remove(handle);
    --m_live;
}

void BasicSceneHost::SetBookmarked(const Handle_IMovie& handle, bool on) {
    auto it = std::find(m_bookmarks.begin(), m_bookmarks.end(), handle);
    if (on && it == m_bookmarks.end()) m_bookmarks.push_back(handle);
    if (!on && it != m_bookmarks.end()) m_bookmarks.erase(it);
}

}  // namespace ZelvEngine
