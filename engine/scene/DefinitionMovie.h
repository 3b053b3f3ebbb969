#pragma once
// The movie definition: a timeline of `length` frames at `fps` frames per second, with labels
// and events on frames and instance tracks. Each track puts one named child on the stage from
// its create frame up to its death frame and carries one precomputed key per frame, so the
// timeline only copies values while it plays.

#include "engine/scene/Definition.h"

#include <cstdint>
#include <map>
#include <vector>

namespace ZelvEngine {

// What happens when a frame is entered.
struct MovieEvent {
    enum Kind : int32_t {
        kStop = 0,
        kPlay = 1,
        kDeleteSelf = 2,
        kGotoAndStop = 3,  // to targetFrame
        kGotoAndPlay = 4,  // to targetFrame
    };
    int32_t kind = kStop;
    uint32_t targetFrame = 0;  // kinds 3 and 4 only
};

// One frame of a track child: position, scale (x negative for a mirror), rotation in radians
// in [0, 2 pi), opacity 0..1 and colour (-1: leave the colour alone).
struct MovieKey {
    float x = 0.0f;
    float y = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotation = 0.0f;
    float opacity = 0.0f;
    int32_t color = -1;
};

struct MovieTrack {
    enum Kind : int32_t { kLibrary = 0, kText = 1 };
    // Text alignment flags.
    static constexpr int32_t kAlignLeft = 16;
    static constexpr int32_t kAlignCenter = 17;
    static constexpr int32_t kAlignRight = 18;
    static constexpr int32_t kVAlignCenter = 4;
    static constexpr int32_t kVAlignBottom = 8;

    int32_t kind = kLibrary;
    WString definition;    // library tracks: the definition the child is made from
    WString text;          // text tracks: the text, blank runs after punctuation shrunk and
                           // escapes replaced
    WString instanceName;  // the child's name in the movie
    uint32_t depth = 0;
    uint32_t createFrame = 0;  // the child lives on createFrame <= frame < deathFrame
    uint32_t deathFrame = 0;
    float regX = 0.0f;
    float regY = 0.0f;
    std::vector<MovieKey> keys;  // one per frame of the movie, counted from createFrame
    int32_t trackIndex = 0;
    // Text tracks only.
    uint32_t textSize = 0;
    uint32_t textColor = 0;
    uint8_t bold = 0;
    WString face;           // trailing "*" removed
    int32_t alignment = 0;  // kAlign* plus kVAlign*
    uint32_t width = 0;     // the attribute plus one
    uint32_t height = 0;    // the attribute plus one
    WString userData;
    NuggetList nuggets;
};

class Definition_Movie : public Definition_Base {
public:
    // Bounds on what one definition may make the loader allocate.
    static constexpr uint32_t kMaxLength = 1u << 20;  // frames
    static constexpr uint64_t kMaxKeys = 1ull << 23;  // keys over all tracks

    Definition_Movie(WString name, DefinitionLibrary* library);
    ~Definition_Movie() override;

    // An instance of cls, else of the definition's movie class, else of the interface's
    // default movie class; it must be an Instance_Movie (anything else is destroyed and the
    // answer is null). Named, given the definition's name and index, and the definition's
    // nuggets applied. The timeline children come later, from the movie itself.
    Instance_Base* CreateInstance(const WString& instanceName, RClass* cls) override;
    // Empty instanceName: the definition's nuggets; otherwise the first track whose instance
    // name equals it without regard to letter case (none: nothing).
    void AddNuggets(const XmlNode& nuggets, const WString& instanceName) override;
    void ClearNuggets() override;
    // Reads length, fps, labels, events and tracks; any structural error fails it.
    bool Load(const XmlNode& element) override;

    // The child of one track (a text instance, or an instance of the named definition with the
    // track's movie class), with the track's name, index, registration point, user data and
    // nuggets; null for an unknown index or definition.
    Instance_Base* CreateTrackInstance(int32_t trackIndex) const;
    // Applies the instance's track key for frame (position, scale, rotation, opacity, colour
    // unless -1), then invalidates the instance's transform. Nothing when there is no key.
    void ApplyKey(uint32_t frame, Instance_Base* instance) const;

    // The key of a track for a frame of the movie, or null when the track index is unknown or
    // the frame lies before the track's create frame or past its keys.
    const MovieKey* GetKey(int32_t trackIndex, uint32_t frame) const;

    uint32_t GetLength() const { return m_length; }
    uint32_t GetFps() const { return m_fps; }
    const std::vector<MovieTrack>& GetTracks() const { return m_tracks; }
    const MovieTrack* GetTrack(int32_t index) const;
    const std::map<uint32_t, MovieEvent>& GetEvents() const { return m_events; }
    const std::map<uint32_t, WString>& GetLabels() const { return m_labels; }
    const MovieEvent* FindEvent(uint32_t frame) const;
    const WString* FindLabel(uint32_t frame) const;
    // The first frame, in frame order, whose label equals label exactly.
    bool FindLabelFrame(WStringView label, uint32_t& frame) const;

    // The class to make an instance of: given, else the definition's movie class, else
    // fallback.
    RClass* ResolveInstanceClass(RClass* given, RClass* fallback) const;

private:
    bool LoadTrack(const XmlNode& element, MovieTrack& track, uint64_t& keyBudget);
    void Reset();

    std::vector<MovieTrack> m_tracks;
    std::map<uint32_t, MovieEvent> m_events;
    uint32_t m_length = 0;
    uint32_t m_fps = 0;
    std::map<uint32_t, WString> m_labels;
};

// Decomposes the 2 x 3 matrix (a, b, c, d, tx, ty) of a track frame into a key's position,
// scale and rotation (the other fields are left alone); textTrack moves the position by -2.
void DecomposeKeyTransform(float a, float b, float c, float d, float tx, float ty, bool textTrack,
                           MovieKey& key);

// A text track's text as stored: a run of two blanks between one of "!,.:;?" and a letter,
// digit or blank shrinks to one blank, then StringUtil::Unescape.
WString PrepareTrackText(WStringView text);

// A new object of cls that is, or derives from, required; anything else is destroyed at once.
// Null for a null or uncreatable class.
RObject* CreateObjectOfClass(const RClass* cls, const RClass* required);

}  // namespace ZelvEngine
