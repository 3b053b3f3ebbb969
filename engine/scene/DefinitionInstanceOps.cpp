// The operations of definitions and nuggets that act on scene instances. They need the
// instance classes; until those are part of the scene module they make nothing and change
// nothing, and every caller sees the failure result (a null instance).
//
// What each one does once the instance classes exist:
// - Definition_Image::CreateInstance: Instance_Image + Init(name), definition name and index
//   stored, texture through the resource manager, ComputeLayout (picture and allocation size)
//   for size, quad matrix and texture rectangle, then ApplyNuggets(GetNuggets()).
// - Definition_Movie::CreateInstance: CreateObjectOfClass(ResolveInstanceClass(cls, the
//   interface's default movie class), Instance_Movie::StaticClass()); Init(name); definition
//   name and index; ApplyNuggets(GetNuggets()).
// - Definition_Movie::CreateTrackInstance: text tracks a BitmapText (face ending in ".fnt")
//   or TextureText; library tracks FindDefinition(track.definition) creates with the track's
//   movie class; track index, registration point, user data; ApplyNuggets(track.nuggets).
// - Definition_Movie::ApplyKey: GetKey(instance's track index, frame), then the setters and
//   InvalidateTransform(true).
// - The nuggets' Apply and PostApply: SetRenderFlags, CreateScriptTable, the image's hit-test
//   settings and video, Instance_Movie::CreateEffect.

#include "engine/scene/Definition.h"
#include "engine/scene/DefinitionMovie.h"
#include "engine/scene/Nugget.h"

namespace ZelvEngine {

Instance_Base* Definition_Image::CreateInstance(const WString& instanceName, RClass* cls) {
    (void)instanceName;
    (void)cls;
    return nullptr;
}

Instance_Base* Definition_Movie::CreateInstance(const WString& instanceName, RClass* cls) {
    (void)instanceName;
    (void)cls;
    return nullptr;
}

Instance_Base* Definition_Movie::CreateTrackInstance(int32_t trackIndex) const {
    (void)trackIndex;
    return nullptr;
}

void Definition_Movie::ApplyKey(uint32_t frame, Instance_Base* instance) const {
    (void)frame;
    (void)instance;
}

void RMaterialNugget::Apply(Instance_Base* instance) { (void)instance; }

void RLuaClassNugget::Apply(Instance_Base* instance) { (void)instance; }

void RHitTestTypeNugget::Apply(Instance_Base* instance) { (void)instance; }

void RVideoNugget::Apply(Instance_Base* instance) { (void)instance; }

void REffectNugget::PostApply(Instance_Base* instance) { (void)instance; }

}  // namespace ZelvEngine
