#include "engine/core/ClientInputForwarder.h"

#include "engine/core/KRTVClient.h"

namespace ZelvEngine {

ClientInputForwarder& ClientInputForwarder::Instance() {
    static ClientInputForwarder instance;
    return instance;
}

void ClientInputForwarder::Forward(int32_t kind, int32_t button, int32_t x, int32_t y, uint16_t keyCode,
                                   double gameTime) const {
    switch (kind) {
    case MouseDown:
    case MouseUp: KRTVClient_MouseButton(gameTime, button, kind == MouseDown, x, y); break;
    case KeyDown:
    case KeyUp: KRTVClient_Key(gameTime, keyCode, kind == KeyDown); break;
    default: break;
    }
}

}  // namespace ZelvEngine
