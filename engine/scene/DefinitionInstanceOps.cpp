// The operations of definitions and nuggets that act on scene instances.
// Image definitions make image instances; text tracks make text instances.

#include "engine/core/ResourceManager.h"
#include "engine/core/StringUtil.h"
#include "engine/render/ResourceTexture.h"
#include "engine/render/TextureLoader.h"
#include "engine/scene/Definition.h"
#include "engine/scene/DefinitionMovie.h"
#include "engine/scene/Instance.h"
#include "engine/scene/InstanceImage.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/scene/Nugget.h"
#include "engine/scene/SceneHost.h"
#include "engine/scene/TextInstance.h"

#include <new>

namespace ZelvEngine {

// Makes the image in a fixed sequence: name and definition first, then texture and layout, and the
// nuggets last, so that a nugget acts on an image that already has its size and texture. The class
// argument is ignored; an image definition makes a plain Instance_Image whatever class a track
// asks for.
Instance_Base* Definition_Image::CreateInstance(const WString& instanceName, RClass* /*cls*/) {
    auto* image = new Instance_Image();
    image->Init(instanceName);
    image->SetDefinition(GetName(), GetIndex());
    // The instance is made also without a texture; it then shows nothing (or its atlas size).
    ResourceManager* rm = ResourceManager::Get();
    // Id 0 stands for no texture; it is also what a missing resource manager gives, and the
    // resource lookup below is then skipped.
    const int32_t id = rm ? TextureLoader::LoadTexture(m_src, rm, true) : 0;
    uint32_t pictureWidth = 0, pictureHeight = 0, textureWidth = 0, textureHeight = 0;
    if (auto* texture = dynamic_cast<ResourceTexture*>(id ? rm->GetResource(id, false) : nullptr)) {
        // A texture that is not loaded yet leaves all four sizes at 0, and ComputeLayout has to
        // cope with those zeros.
        if (texture->IsLoaded()) {
            texture->GetImageSize(pictureWidth, pictureHeight);
            texture->GetTextureSize(textureWidth, textureHeight);
        }
    }
    const ImageLayout layout = ComputeLayout(pictureWidth, pictureHeight, textureWidth, textureHeight);
    image->SetTexture(id);
    image->SetSize(layout.width, layout.height);
    image->SetQuadMatrix(layout.quad);
    image->SetTextureRect(layout.uvLeft, layout.uvTop, layout.uvRight, layout.uvBottom);
    ApplyNuggets(GetNuggets(), image);
    return image;
}

Instance_Base* Definition_Movie::CreateInstance(const WString& instanceName, RClass* cls) {
    ISceneHost* host = GetSceneHost();
    // Without a host the fallback is Instance_Movie itself, so there is still a class to create
    // when neither the caller nor the definition names one.
    RClass* fallback = host ? host->GetDefaultInstanceClass() : Instance_Movie::StaticClass();
    // A class named by content or script may be anything: only a movie may stand for a movie
    // definition.
    RObject* object = CreateObjectOfClass(ResolveInstanceClass(cls, fallback), Instance_Movie::StaticClass());
    Instance_Base* instance = instance_cast<Instance_Base>(object);
    if (!instance) {
        RObject::Destroy(object);
        return nullptr;
    }
    instance->Init(instanceName);
    instance->SetDefinition(GetName(), GetIndex());
    ApplyNuggets(GetNuggets(), instance);
    return instance;
}

namespace {

// Makes the text child of a text track. The nuggets are not applied here; CreateTrackInstance does
// that once the instance exists.
Instance_Base* CreateTextTrackInstance(const MovieTrack& track, int32_t trackIndex) {
    // Only the exact lower-case extension names a bitmap font.
    const bool bitmap = StringUtil::EndsWith(track.face, u".fnt");
    Instance_Text* text = bitmap ? static_cast<Instance_Text*>(new (std::nothrow) BitmapText())
                                 : static_cast<Instance_Text*>(new (std::nothrow) TextureText());
    // The nothrow form of new reports exhausted memory as null instead of throwing, so the result
    // has to be tested before use.
    if (!text) return nullptr;
    text->Init(track.instanceName);
    text->SetBoxHeight(track.height);
    text->SetBoxWidth(track.width);
    text->SetFont(track.face, int32_t(track.textSize), track.bold != 0, false);
    // Horizontal and vertical flags arrive summed in one number: centred both ways is 17 + 4 = 21.
    text->SetFormat(uint32_t(track.alignment));
    text->SetText(track.text);
    text->SetColor(track.textColor);
    text->SetTrackIndex(trackIndex);
    return text;
}

}  // namespace

// Null is an ordinary answer here, so callers must test it: unknown index, no library, unknown
// definition or a failed creation all end that way.
Instance_Base* Definition_Movie::CreateTrackInstance(int32_t trackIndex) const {
    const MovieTrack* track = GetTrack(trackIndex);
    if (!track) return nullptr;
    if (track->kind == MovieTrack::kText) {
        Instance_Base* instance = CreateTextTrackInstance(*track, trackIndex);
        if (instance) ApplyNuggets(track->nuggets, instance);
        return instance;
    }
    if (track->kind != MovieTrack::kLibrary || !GetLibrary()) return nullptr;
    Definition_Base* definition = GetLibrary()->FindDefinition(track->definition);
    if (!definition) return nullptr;
    // The track's movie class goes in as the class argument, where a movie definition prefers it
    // to its own movie class.
    Instance_Base* instance = definition->CreateInstance(track->instanceName, track->nuggets.movieClass);
    if (!instance) return nullptr;
    // ApplyKey finds the track's keys through this index, so an instance without it could not
    // follow its timeline.
    instance->SetTrackIndex(trackIndex);
    instance->SetRegistrationPoint(track->regX, track->regY);
    if (auto* movie = instance_cast<Instance_Movie>(instance)) movie->SetUserData(track->userData);
    // The track's nuggets come after those an image or movie definition applied in CreateInstance,
    // so a setting made by both ends with the track's value.
    ApplyNuggets(track->nuggets, instance);
    return instance;
}

// Copies precomputed values only; nothing is interpolated between frames. The instance must carry
// the index of one of this movie's tracks.
void Definition_Movie::ApplyKey(uint32_t frame, Instance_Base* instance) const {
    if (!instance) return;
    // No key for frames outside the track's keys (a frame set past the movie's length).
    const MovieKey* key = GetKey(instance->GetTrackIndex(), frame);
    if (!key) return;
    instance->SetPosition(key->x, key->y);
    instance->SetScale(key->scaleX, key->scaleY);
    instance->SetRotation(key->rotation);
    instance->SetOpacity(key->opacity);
    // A key without a colour leaves whatever colour the instance has, including one set by a
    // nugget or script.
    if (key->color != -1) instance->SetColor(static_cast<uint32_t>(key->color));
    // Comes after all the setters, so that the transform is marked stale once the new values are
    // in place.
    instance->InvalidateTransform(true);
}

void RMaterialNugget::Apply(Instance_Base* instance) {
    if (instance) instance->SetRenderFlags(m_flags);
}

void RLuaClassNugget::Apply(Instance_Base* instance) {
    // An empty class name is passed on as a null pointer, not as an empty string.
    if (instance) instance->CreateScriptTable(m_className.empty() ? nullptr : m_className.c_str());
}

void RHitTestTypeNugget::Apply(Instance_Base* instance) {
    if (Instance_Image* image = AsImage(instance)) image->SetHitTest(m_mode, m_threshold);
}

// Works on images only; other instances are left unchanged. The video is attached even without
// autoplay, but it is opened here, with the loop flag, only when autoplay is set.
void RVideoNugget::Apply(Instance_Base* instance) {
    Instance_Image* image = AsImage(instance);
    if (!image) return;
    IImageSource* video = image->SetVideo(m_file, m_alphaFile);
    if (video && m_autoPlay) video->Open(m_loop);
}

// Effects are created as children of a movie, so the nugget does nothing on other kinds of
// instance.
void REffectNugget::PostApply(Instance_Base* instance) {
    Instance_Movie* movie = instance_cast<Instance_Movie>(instance);
    if (!movie) return;
    movie->CreateEffect(m_effect, GetChildName(), m_x, m_y, m_autoPlay);
}

}  // namespace ZelvEngine
