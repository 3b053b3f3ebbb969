/*
 * Holds each shared target in a function-local static, empty until a caller fills it through the
 * returned reference; after the release both are null again.
 */
#include "game/core/CaptureTargets.h"

std::unique_ptr<ZelvEngine::RenderTarget>& PageCaptureTarget() {
    static std::unique_ptr<ZelvEngine::RenderTarget> target;
    return target;
}

std::unique_ptr<ZelvEngine::RenderTarget>& ViewfinderTarget() {
    static std::unique_ptr<ZelvEngine::RenderTarget> target;
    return target;
}

void ReleaseCaptureTargets() {
    PageCaptureTarget().reset();
    ViewfinderTarget().reset();
}
