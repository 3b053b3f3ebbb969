#pragma once
// Nuggets: small reflected settings objects that a content library attaches, in
// libraries_meta.xml, to a definition or to one track of a movie definition. Every instance
// made from that definition or track is configured by them: blend mode and mask bits, movie
// class, script class, hit-test mode, a video, a particle effect, a sound for a named event.
//
// A "Nuggets" element's child <X> creates the registered class "R" + X + "Nugget" (<Material>
// makes an RMaterialNugget). Each nugget reads its
// settings from the texts of its element's children (a missing child reads as empty) and acts
// in two passes: Apply right after the instance is made, PostApply once the instance is linked
// into its parent movie. Nuggets hold no reference to the instances they configure.

#include "engine/core/EngineString.h"
#include "engine/core/RClass.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZelvEngine {

class Instance_Base;
class XmlNode;

class RNuggetBase : public RObject {
    ZELV_DECLARE_RCLASS(RNuggetBase)

    // The movie class this nugget supplies to its definition or track, or null.
    virtual RClass* GetMovieClass() const { return nullptr; }
    // Reads the settings from the nugget's element. The nugget joins its list whatever this
    // answers.
    virtual bool Load(const XmlNode& element);
    // First pass, on the instance just made (not yet linked to a parent).
    virtual void Apply(Instance_Base* instance);
    // Second pass, after the instance was linked into its parent movie.
    virtual void PostApply(Instance_Base* instance);
};

// The nuggets of one definition or track, in element order, and the movie class of the first
// of them that supplies one. Owns the nuggets.
struct NuggetList {
    NuggetList() = default;
    ~NuggetList();
    NuggetList(const NuggetList&) = delete;
    NuggetList& operator=(const NuggetList&) = delete;
    NuggetList(NuggetList&& other) noexcept;
    NuggetList& operator=(NuggetList&& other) noexcept;

    std::vector<RNuggetBase*> nuggets;  // owned
    RClass* movieClass = nullptr;       // not owned; class records live for the process
};

// Appends the nuggets of a "Nuggets" element to list: each child element names the class
// "R" + its name + "Nugget"; unknown names and classes that do not make an RNuggetBase are
// skipped.
// Afterwards the list's movie class is that of its first nugget that supplies one (left as it
// was when none does). False only when element is null.
bool CreateNuggets(NuggetList& list, const XmlNode* element);
// RNuggetBase::Apply of every nugget, in list order.
void ApplyNuggets(const NuggetList& list, Instance_Base* instance);
// RNuggetBase::PostApply of every nugget, in list order.
void ApplyNuggetsPost(const NuggetList& list, Instance_Base* instance);
// Destroys every nugget and empties the list; the list then supplies no movie class.
void ClearNuggets(NuggetList& list);
// ClearNuggets and releases the list's storage.
void DestroyNuggets(NuggetList& list);

// The blend mode and mask bits of the instance. Flags: blend mode in the low 16 bits
// (0 NoBlend .. 5 Debug), 0x10000 masked in, 0x20000 mask clear, 0x40000 masked out, and
// always 0x80000, which marks the flags as the instance's own so that linking it into a parent
// keeps them.
class RMaterialNugget : public RNuggetBase {
    ZELV_DECLARE_RCLASS(RMaterialNugget)

    // "Material": a blend-mode name, any letter case (else Alpha); "Masking": "MaskedIn" or
    // "MaskedOut", any case; "MaskClear": "true", any case.
    bool Load(const XmlNode& element) override;
    // Instance_Base::SetRenderFlags with the flags.
    void Apply(Instance_Base* instance) override;

    uint32_t GetRenderFlags() const { return m_flags; }

private:
    uint32_t m_flags = 1;  // Alpha
};

// The class that a movie definition or track makes its instances of.
class RMovieClassNugget : public RNuggetBase {
    ZELV_DECLARE_RCLASS(RMovieClassNugget)

    // "MovieClassName" looked up in the class registry; false when the name is not empty and
    // no class has it (the nugget then supplies no class).
    bool Load(const XmlNode& element) override;
    RClass* GetMovieClass() const override { return m_class; }

private:
    RClass* m_class = nullptr;  // not owned
};

// The script class of the instance's script table.
class RLuaClassNugget : public RNuggetBase {
    ZELV_DECLARE_RCLASS(RLuaClassNugget)

    // "LuaClassName".
    bool Load(const XmlNode& element) override;
    // Instance_Base::CreateScriptTable with the class name.
    void Apply(Instance_Base* instance) override;
    virtual const std::string& GetLuaClassName() const { return m_className; }

private:
    std::string m_className;  // narrow (UTF-8), as scripts name it
};

// The per-pixel hit-test mode of an image instance.
class RHitTestTypeNugget : public RNuggetBase {
    ZELV_DECLARE_RCLASS(RHitTestTypeNugget)

    enum Mode : int32_t { kAll = 0, kNonAlpha = 1, kNone = 2 };

    // "HitTest": "All", "NonAlpha" or "None", any case (else All); "Threshold": a signed
    // number with base prefix, 0 when empty.
    bool Load(const XmlNode& element) override;
    // On an Instance_Image only: stores mode and threshold as its hit-test settings.
    void Apply(Instance_Base* instance) override;

    int32_t GetMode() const { return m_mode; }
    int32_t GetThreshold() const { return m_threshold; }

private:
    int32_t m_mode = kAll;
    int32_t m_threshold = 0;
};

// A video shown by an image instance.
class RVideoNugget : public RNuggetBase {
    ZELV_DECLARE_RCLASS(RVideoNugget)

    // "FileName", "FileNameAlpha"; "AutoPlay" and "Loop" true for exactly "true".
    bool Load(const XmlNode& element) override;
    // On an Instance_Image only: replaces its video with one made from the two files and,
    // with auto play, starts it with the loop flag.
    void Apply(Instance_Base* instance) override;

    const WString& GetFileName() const { return m_file; }
    const WString& GetAlphaFileName() const { return m_alphaFile; }
    bool GetAutoPlay() const { return m_autoPlay; }
    bool GetLoop() const { return m_loop; }

private:
    WString m_file;
    WString m_alphaFile;
    bool m_autoPlay = false;
    bool m_loop = false;
};

// The sound played for a named event of the instance (the widgets' "bttn_click", ...).
class RSoundEffectNugget : public RNuggetBase {
    ZELV_DECLARE_RCLASS(RSoundEffectNugget)

    // "EventName", "SoundName". Nothing happens when applied: Instance_Base::PlaySoundEvent
    // looks the nugget up on the instance's definition.
    bool Load(const XmlNode& element) override;

    const WString& GetEventName() const { return m_event; }
    const WString& GetSoundName() const { return m_sound; }

private:
    WString m_event;
    WString m_sound;
};

// The first sound-effect nugget of the list whose event name equals eventName without regard
// to letter case, or null.
const RSoundEffectNugget* FindSoundEffectNugget(const NuggetList& list, WStringView eventName);

// Whether the image cache may keep a decoded copy of the image; read, not applied.
class RImageCachingNugget : public RNuggetBase {
    ZELV_DECLARE_RCLASS(RImageCachingNugget)

    // "UseCacheTga": "true", any case.
    bool Load(const XmlNode& element) override;
    bool GetUseCache() const { return m_useCache; }

private:
    bool m_useCache = false;
};

// A particle effect placed into a movie instance once it is linked.
class REffectNugget : public RNuggetBase {
    ZELV_DECLARE_RCLASS(REffectNugget)

    // "EffectName", "InstanceName"; "AutoPlay" true for exactly "true"; "EffectX", "EffectY"
    // decimal numbers, 0 when empty.
    bool Load(const XmlNode& element) override;
    // On an Instance_Movie only: Instance_Movie::CreateEffect with the effect name, the child
    // name (GetChildName) and the position; created paused without auto play.
    void PostApply(Instance_Base* instance) override;

    const WString& GetEffectName() const { return m_effect; }
    const WString& GetInstanceName() const { return m_instance; }
    // The name of the effect child: the instance name, or the effect name when that is empty.
    const WString& GetChildName() const { return m_instance.empty() ? m_effect : m_instance; }
    bool GetAutoPlay() const { return m_autoPlay; }
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }

private:
    WString m_effect;
    WString m_instance;
    bool m_autoPlay = false;
    float m_x = 0.0f;
    float m_y = 0.0f;
};

}  // namespace ZelvEngine
