// The render-target operations that take scene instances by handle.

#include "engine/render/RenderManager.h"
#include "engine/render/RenderTarget.h"
#include "engine/scene/InstanceImage.h"

namespace ZelvEngine {

bool RenderManager::RenderToTarget(RenderTarget* target, const Handle_IMovie& instance,
                                   const Matrix3* matrix) {
    // A handle that no longer resolves ends here, before the target is handed to the other
    // overload.
    if (!instance.Get()) return false;
    return RenderToTarget(
        target,
        [&instance](const Matrix3& m) {
            // The handle is resolved again when the callback runs, so an instance gone by then is
            // skipped and no stale pointer is used.
            if (Instance_Base* live = instance.Get()) live->Render(m, 1.0f);
        },
        matrix);
}

void RenderTarget::CopyToImage(const Handle_IMovie& image) {
    if (Instance_Image* live = AsImage(image.Get())) CopyToTexture(live->GetTexture());
}

}  // namespace ZelvEngine
