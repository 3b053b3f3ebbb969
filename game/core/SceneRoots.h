#pragma once
// The movies at the top of the scene: the interface's root, the root above an instance, and
// the cursor in a root's coordinates.

#include "engine/core/Math.h"

namespace ZelvEngine {
class Instance_Base;
class Instance_Movie;
}  // namespace ZelvEngine

// The user interface's root movie; null without an interface.
ZelvEngine::Instance_Movie* InterfaceRoot();
// The topmost ancestor of the instance (the instance itself when it has no parent) when that is
// a movie; else null.
ZelvEngine::Instance_Movie* RootOf(ZelvEngine::Instance_Base& instance);
// The cursor in the coordinates of the root that holds the instance; (0, 0) when that root is
// no movie.
ZelvEngine::Vector2 CursorInRoot(ZelvEngine::Instance_Base& instance);
