#pragma once
// The two render targets the game shares between screens: the page captures of the journal's
// page turn and the photo viewfinder. Made on first use by those screens, released when the
// game closes (before the device goes).

#include "engine/render/RenderTarget.h"

#include <memory>

std::unique_ptr<ZelvEngine::RenderTarget>& PageCaptureTarget();
std::unique_ptr<ZelvEngine::RenderTarget>& ViewfinderTarget();
void ReleaseCaptureTargets();
