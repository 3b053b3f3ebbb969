#pragma once
// Shared by the game's tests: a scene host whose named particle effects are test effects.

#include "SceneTestSupport.h"

#include "engine/scene/SceneHost.h"

#include <set>
#include <utility>

namespace gametest {

// The effects it has are made as TestEffect instances with a stand-in effect object; others
// do not exist.
class TestEffectHost : public ZelvEngine::BasicSceneHost {
public:
    TestEffectHost(ZelvEngine::DefinitionLibrary* library, std::set<ZelvEngine::WString> effects)
        : BasicSceneHost(library), m_effects(std::move(effects)) {}
    bool HasEffect(const ZelvEngine::WString& name) override { return m_effects.count(name) != 0; }
    void* CreateEffectObject(const ZelvEngine::WString&) override { return new int(0); }
    void DestroyEffectObject(void* effect) override { delete static_cast<int*>(effect); }
    ZelvEngine::RClass* GetEffectInstanceClass() override { return ZelvTest::TestEffect::StaticClass(); }
    void AttachEffectObject(ZelvEngine::Instance_Base*, void* effect, bool) override {
        DestroyEffectObject(effect);
    }

private:
    std::set<ZelvEngine::WString> m_effects;
};

}  // namespace gametest
