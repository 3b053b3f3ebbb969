// The typed views of Handle_IMovie read the instance behind a handle, so they live with the
// scene instances.

#include "engine/core/HandleTable.h"
#include "engine/scene/Instance.h"
#include "engine/scene/InstanceMovie.h"

namespace ZelvEngine {

Handle_IMovie Handle_IMovie::AsKind(int32_t kind) const {
    const Instance_Base* instance = Get();
    return (instance && instance->GetKind() == kind) ? *this : Handle_IMovie{};
}

Instance_Movie* Handle_IMovie::GetMovie() const { return ZelvEngine::AsMovie(Get()); }

Handle_IMovie Handle_IMovie::FindChildByPath(const WString& path) const {
    const Instance_Base* instance = Get();
    if (!instance || instance->GetKind() != InstanceKind::Movie || instance->IsRemoved()) {
        return Handle_IMovie{};
    }
    return static_cast<const Instance_Movie*>(instance)->FindChildByPath(path);
}

Handle_IMovie Handle_IMovie::FindChild(const char16_t* path) const {
    if (!path) return Handle_IMovie{};
    return FindChildByPath(WString(path));
}

}  // namespace ZelvEngine
