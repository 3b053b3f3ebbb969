#pragma once
// Window.prefs kept in the user-data store: root "Root" with "WindowX" and "WindowY", the
// restored window's left and top as decimal text, enciphered and safely saved in the local-data
// folder.

#include "engine/core/EngineServices.h"

namespace ZelvEngine {

class UserData;

class UserDataWindowPrefs final : public IWindowPrefsStore {
public:
    // store must outlive this object.
    explicit UserDataWindowPrefs(UserData& store) : m_store(store) {}

    // False when the file is missing or does not parse. A missing coordinate reads as 0;
    // numbers take the "0x" and leading "0" prefixes.
    bool Load(int32_t& x, int32_t& y) override;
    void Save(int32_t x, int32_t y) override;

private:
    UserData& m_store;
};

}  // namespace ZelvEngine
