// The typed views of Handle_IMovie read the instance kind and the children of the scene
// instance behind a handle, so they live with the scene instances. This module does not hold
// instance types yet: no handle can resolve to a typed instance, and every view is the empty
// handle.

#include "engine/core/HandleTable.h"

namespace ZelvEngine {

Handle_IMovie Handle_IMovie::AsKind(int32_t kind) const {
    (void)kind;
    return Handle_IMovie{};
}

Handle_IMovie Handle_IMovie::FindChildByPath(const WString& path) const {
    (void)path;
    return Handle_IMovie{};
}

Handle_IMovie Handle_IMovie::FindChild(const char16_t* path) const {
    if (!path) return Handle_IMovie{};
    return FindChildByPath(WString(path));
}

}  // namespace ZelvEngine
