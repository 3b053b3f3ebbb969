/*
 * Turns a movie's XML element into timeline data that can be played without further parsing:
 * labels and events stored by frame number, and tracks whose keys are expanded to one per frame.
 * Load drives the work in a fixed order, because jump events need the labels and the tracks need
 * the movie's length. Each track passes through LoadTrack, which checks its attributes, prepares
 * its text and splits every used frame matrix into position, scale and rotation. Afterwards the
 * lookup methods answer by frame or index, with null for no entry. Their pointers lead into the
 * containers, so loading again invalidates them.
 */
#include "engine/scene/DefinitionMovie.h"

#include "engine/core/StringUtil.h"
#include "engine/files/XmlNode.h"
#include "engine/scene/TextCompare.h"

#include <cmath>
#include <utility>

namespace ZelvEngine {

namespace {

constexpr float kTwoPi = 6.283185f;

// The attribute's value when it is present and not empty.
const WString* NonEmpty(const XmlNode& element, const char16_t* name) {
    const WString* value = element.FindAttribute(name);
    return (value && !value->empty()) ? value : nullptr;
}

// Letters and digits as the content's texts use them: ASCII ones, and every character from
// Latin-1's letters upwards except the two Latin-1 signs.
bool IsLetterOrDigit(WChar c) {
    if (c < 0x80) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    }
    // 0xD7 is the multiplication sign and 0xF7 the division sign. Characters from 0x80 to 0xBF
    // count as neither letter nor digit.
    return c >= 0xC0 && c != 0xD7 && c != 0xF7;
}

bool IsSentencePunctuation(WChar c) {
    return c == u'!' || c == u',' || c == u'.' || c == u':' || c == u';' || c == u'?';
}

// Reads the six numbers a, b, c, d, tx, ty, each separated from the next by exactly one
// character. False when fewer than six are there.
bool ReadTransform(const WString& text, float out[6]) {
    WStringView rest(text);
    for (int i = 0; i < 6; ++i) {
        size_t used = 0;
        const double value = ParseDoublePrefix(rest, used);
        // Numbers read before the failure are already in out, so a caller must not use the array
        // after a false answer.
        if (used == 0) return false;
        out[i] = static_cast<float>(value);
        rest.remove_prefix(used);
        // The separator is skipped without looking at what it is, and none is needed after the
        // sixth number; text that follows it is ignored.
        if (i < 5) {
            if (rest.empty()) return false;
            rest.remove_prefix(1);
        }
    }
    return true;
}

// One "Frame" element's key values.
MovieKey ReadFrameKey(const XmlNode& frame, bool textTrack) {
    MovieKey key;
    // The attribute is a whole percentage: "50" becomes an opacity of 0.5.
    key.opacity = static_cast<float>(StringUtil::ToInt(frame.GetAttributeString(u"alpha", u""))) / 100.0f;
    // Without the attribute the key keeps its default of -1, which ApplyKey takes as leaving the
    // colour alone.
    if (const WString* color = frame.FindAttribute(u"color")) {
        bool negative = false;
        uint64_t magnitude = 0;
        size_t used = 0;
        ParseIntegerPrefix(*color, 10, negative, magnitude, used);
        key.color = ToInt32Clamped(negative, magnitude);
    }
    // A missing or short transform places the child untransformed.
    float t[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    const WString* transform = frame.FindAttribute(u"transform");
    // The identity is written again because a transform that breaks off early may have replaced
    // some of the values in t.
    if (!transform || !ReadTransform(*transform, t)) {
        // clang-format off
        t[0] = 1.0f; t[1] = 0.0f; t[2] = 0.0f; t[3] = 1.0f; t[4] = 0.0f; t[5] = 0.0f;
        // clang-format on
    }
    DecomposeKeyTransform(t[0], t[1], t[2], t[3], t[4], t[5], textTrack, key);
    return key;
}

}  // namespace

// Takes the scales as the lengths of (a, b) and (c, d), and the rotation from the direction of (a,
// b) alone; skew is therefore lost. For a = 0, b = 2, c = -2, d = 0 both scales are 2, the cosine
// is 0 and the rotation is a quarter turn, about 1.571.
void DecomposeKeyTransform(float a, float b, float c, float d, float tx, float ty, bool textTrack,
                           MovieKey& key) {
    // Removes small rounding noise, but only when one of the two is exactly 1: with a = 1, d =
    // 0.995 becomes 1, while two values of 0.995 stay as they are. It must precede the scale and
    // determinant below, which use the snapped values.
    if (a == 1.0f || d == 1.0f) {
        if (std::fabs(a - 1.0f) < 0.01f) a = 1.0f;
        if (std::fabs(d - 1.0f) < 0.01f) d = 1.0f;
    }
    if (textTrack) {
        tx -= 2.0f;
        ty -= 2.0f;
    }
    key.x = tx;
    key.y = ty;
    float scaleX = std::sqrt(a * a + b * b);
    const float scaleY = std::sqrt(c * c + d * d);
    // A negative determinant means a mirrored child. The mirror is put into scaleX, and b changes
    // sign with it so that the half-turn test below still fits. For a = -1, b = 0, c = 0, d = 1
    // this gives scaleX = -1 and rotation 0, a flip and not a half turn.
    if (a * d - c * b < 0.0f) {
        scaleX = -scaleX;
        b = -b;
    }
    key.scaleX = scaleX;
    key.scaleY = scaleY;
    // A frame scaled to nothing has no direction: rotation 0 rather than acos(0 / 0). The
    // cosine is clamped, since rounding can push it just past 1.
    float rotation = 0.0f;
    if (scaleX != 0.0f) {
        float cosine = a / scaleX;
        if (cosine > 1.0f) cosine = 1.0f;
        if (cosine < -1.0f) cosine = -1.0f;
        const float theta = std::acos(cosine);
        // acos covers only 0 to pi, so the sign of b picks the half of the circle. A cosine of 0
        // gives about 1.571 for positive b and 4.712 for negative b.
        rotation = (b >= 0.0f) ? theta : kTwoPi - theta;
        while (rotation < 0.0f) rotation += kTwoPi;
    }
    key.rotation = rotation;
}

WString PrepareTrackText(WStringView text) {
    WString s(text);
    size_t i = 0;
    // Written as i + 3 < size because size - 3 would wrap around for texts shorter than three
    // characters. It also means that two blanks at the very end of the text are kept.
    while (i + 3 < s.size()) {
        if (IsSentencePunctuation(s[i]) && s[i + 1] == u' ' && s[i + 2] == u' ' &&
            (IsLetterOrDigit(s[i + 3]) || s[i + 3] == u' ')) {
            // Staying at the same place lets longer runs shrink step by step: "Hi.    B" with four
            // blanks loses one per pass until "Hi. B" is left.
            s.erase(i + 1, 1);  // and look at the same place again
            continue;
        }
        ++i;
    }
    // Unescaping comes last, so blanks or punctuation produced by an escape are not shrunk.
    return StringUtil::Unescape(s);
}

// The type is checked on the finished object, so one of the wrong class is constructed briefly
// before it is destroyed. With a null required any class will do. The caller owns the result.
RObject* CreateObjectOfClass(const RClass* cls, const RClass* required) {
    if (!cls) return nullptr;
    RObject* object = cls->Create();
    if (object && required && !object->IsA(required)) {
        RObject::Destroy(object);
        return nullptr;
    }
    return object;
}

// ---- Definition_Movie ----

Definition_Movie::Definition_Movie(WString name, DefinitionLibrary* library)
    : Definition_Base(kMovie, std::move(name), library) {}

Definition_Movie::~Definition_Movie() = default;

// Named nuggets are looked up among the loaded tracks, so Load must come first. If several tracks
// share the name, only the first receives them.
void Definition_Movie::AddNuggets(const XmlNode& nuggets, const WString& instanceName) {
    if (instanceName.empty()) {
        Definition_Base::AddNuggets(nuggets, instanceName);
        return;
    }
    for (MovieTrack& track : m_tracks) {
        if (EqualsIgnoringAsciiCase(track.instanceName, instanceName)) {
            CreateNuggets(track.nuggets, &nuggets);
            return;
        }
    }
}

void Definition_Movie::ClearNuggets() {
    Definition_Base::ClearNuggets();
    // The namespace must be spelled out: inside the class, the plain name finds the member
    // function and hides the free one that takes a list.
    for (MovieTrack& track : m_tracks) ZelvEngine::ClearNuggets(track.nuggets);
}

// Clears what Load builds up by adding entries. The length and rate stay, since Load assigns them
// anew, and so do the definition's own nuggets; track nuggets go with their tracks.
void Definition_Movie::Reset() {
    m_tracks.clear();
    m_events.clear();
    m_labels.clear();
}

bool Definition_Movie::Load(const XmlNode& element) {
    Reset();
    const WString* length = element.FindAttribute(u"length");
    const WString* fps = element.FindAttribute(u"fps");
    if (!length || !fps) return false;
    m_length = StringUtil::ToUInt(*length);
    m_fps = StringUtil::ToUInt(*fps);
    // Every track holds one key per frame: a length from content beyond any real timeline
    // would only make the loader allocate without bound.
    if (m_length > kMaxLength) return false;

    const std::vector<XmlNode*>& children = element.GetChildren();
    // Labels first: the jump events look them up by name.
    for (const XmlNode* child : children) {
        if (child->GetName() != u"Label") continue;
        const WString* name = NonEmpty(*child, u"name");
        const WString* frame = NonEmpty(*child, u"frame");
        if (!name || !frame) return false;
        // A second label on the same frame replaces the first.
        m_labels[StringUtil::ToUInt(*frame)] = *name;
    }

    for (const XmlNode* child : children) {
        if (child->GetName() != u"Event") continue;
        const WString* frame = NonEmpty(*child, u"frame");
        const WString* type = NonEmpty(*child, u"type");
        if (!frame || !type) return false;
        struct TypeName {
            const char16_t* name;
            int32_t kind;
            bool byLabel;
        };
        // The label forms share their kind with the frame forms, because the label is turned into
        // a frame number while loading. With a label "loop" on frame 12, gotoLabelAndPlay to
        // "loop" is stored as kGotoAndPlay with target 12.
        static const TypeName kTypes[] = {
            {u"stop", MovieEvent::kStop, false},
            {u"play", MovieEvent::kPlay, false},
            {u"deleteSelf", MovieEvent::kDeleteSelf, false},
            {u"gotoAndStop", MovieEvent::kGotoAndStop, false},
            {u"gotoAndPlay", MovieEvent::kGotoAndPlay, false},
            {u"gotoLabelAndStop", MovieEvent::kGotoAndStop, true},
            {u"gotoLabelAndPlay", MovieEvent::kGotoAndPlay, true},
        };
        const TypeName* found = nullptr;
        for (const TypeName& t : kTypes) {
            // Event names must match in letter case too, unlike the track types in LoadTrack.
            if (*type == t.name) found = &t;
        }
        if (!found) return false;
        MovieEvent event;
        event.kind = found->kind;
        if (event.kind == MovieEvent::kGotoAndStop || event.kind == MovieEvent::kGotoAndPlay) {
            const WString* target = NonEmpty(*child, u"targetframe");
            if (!target) return false;
            if (found->byLabel) {
                // A jump to a label that does not exist is dropped, not an error.
                if (!FindLabelFrame(*target, event.targetFrame)) continue;
            } else {
                event.targetFrame = StringUtil::ToUInt(*target);
            }
        }
        // One event per frame: a later one in the element replaces an earlier one, but a jump
        // dropped above replaces nothing.
        m_events[StringUtil::ToUInt(*frame)] = event;
    }

    // Every track holds a key per frame: refuse before allocating when the whole would pass
    // the bound.
    uint64_t trackCount = 0;
    for (const XmlNode* child : children) {
        if (child->GetName() == u"Instance") ++trackCount;
    }
    // The product is formed in 64 bits, so it cannot wrap for these sizes. Eight tracks of 1048576
    // frames reach the bound of 8388608 exactly and pass; a ninth is refused.
    if (trackCount * m_length > kMaxKeys) return false;
    uint64_t keyBudget = kMaxKeys;
    for (const XmlNode* child : children) {
        if (child->GetName() != u"Instance") continue;
        MovieTrack track;
        // The index equals the position the track will have in m_tracks, which is what GetTrack
        // relies on. Tracks must therefore be appended in this order and not be moved later.
        track.trackIndex = static_cast<int32_t>(m_tracks.size());
        // One bad track discards the whole timeline, including the labels and events read before
        // it.
        if (!LoadTrack(*child, track, keyBudget)) {
            Reset();
            return false;
        }
        m_tracks.push_back(std::move(track));
    }
    return true;
}

// Fills a track from its element and takes its keys from the shared budget. After a false answer
// the track may be half filled, and Load throws it away.
bool Definition_Movie::LoadTrack(const XmlNode& element, MovieTrack& track, uint64_t& keyBudget) {
    const WString* type = element.FindAttribute(u"type");
    const WString* instanceName = element.FindAttribute(u"instancename");
    const WString* depth = element.FindAttribute(u"depth");
    const WString* create = element.FindAttribute(u"create");
    const WString* death = element.FindAttribute(u"death");
    const WString* regx = element.FindAttribute(u"regx");
    const WString* regy = element.FindAttribute(u"regy");
    if (!type || !instanceName || !depth || !create || !death || !regx || !regy) return false;
    if (EqualsIgnoringAsciiCase(*type, u"library")) {
        track.kind = MovieTrack::kLibrary;
    } else if (EqualsIgnoringAsciiCase(*type, u"text")) {
        track.kind = MovieTrack::kText;
    } else {
        return false;
    }
    track.instanceName = *instanceName;
    track.depth = StringUtil::ToUInt(*depth);
    track.createFrame = StringUtil::ToUInt(*create);
    track.deathFrame = StringUtil::ToUInt(*death);
    track.regX = StringUtil::ToFloat(*regx);
    track.regY = StringUtil::ToFloat(*regy);
    if (const WString* userData = element.FindAttribute(u"userdata")) track.userData = *userData;

    const bool textTrack = track.kind == MovieTrack::kText;
    if (!textTrack) {
        const WString* definition = element.FindAttribute(u"definition");
        if (!definition) return false;
        track.definition = *definition;
    } else {
        const WString* text = element.FindAttribute(u"text");
        const WString* face = element.FindAttribute(u"face");
        const WString* size = element.FindAttribute(u"size");
        const WString* color = element.FindAttribute(u"color");
        const WString* align = element.FindAttribute(u"align");
        const WString* width = element.FindAttribute(u"width");
        const WString* height = element.FindAttribute(u"height");
        if (!text || !face || !size || !color || !align || !width || !height) return false;
        track.face = *face;
        while (!track.face.empty() && track.face.back() == u'*') track.face.pop_back();
        track.text = PrepareTrackText(*text);
        track.textSize = StringUtil::ToUInt(*size);
        track.textColor = StringUtil::ToUInt(*color);
        if (const WString* bold = element.FindAttribute(u"bold")) {
            // Any number other than 0 counts as bold and is stored as 1.
            track.bold = StringUtil::ToInt(*bold) != 0 ? 1 : 0;
        }
        track.width = StringUtil::ToUInt(*width) + 1;
        track.height = StringUtil::ToUInt(*height) + 1;
        if (*align == u"center") {
            track.alignment = MovieTrack::kAlignCenter;
        } else if (*align == u"left") {
            track.alignment = MovieTrack::kAlignLeft;
        } else if (*align == u"right") {
            track.alignment = MovieTrack::kAlignRight;
        } else {
            return false;
        }
        if (const WString* valign = element.FindAttribute(u"valign")) {
            if (*valign == u"center") {
                // The vertical flag is added to the horizontal one: "right" with "center" gives 18
                // + 4 = 22. "top" or no attribute adds nothing.
                track.alignment += MovieTrack::kVAlignCenter;
            } else if (*valign == u"bottom") {
                track.alignment += MovieTrack::kVAlignBottom;
            } else if (*valign != u"top") {
                return false;
            }
        }
    }

    // Keys: each "Frame" covers its "length" frames (0 or less: all the rest), the last one
    // repeats to the end. A track without any is refused: it would have nothing to show.
    std::vector<const XmlNode*> frames;
    std::vector<int32_t> lengths;
    for (const XmlNode* child : element.GetChildren()) {
        if (child->GetName() != u"Frame") continue;
        frames.push_back(child);
        const WString* length = child->FindAttribute(u"length");
        // A frame without the attribute covers one frame. This list runs parallel to frames, so
        // both must grow together.
        lengths.push_back(length ? StringUtil::ToInt(*length) : 1);
    }
    if (frames.empty()) return false;
    if (m_length > keyBudget) return false;
    // The keys are charged before they are reserved, so the tracks together cannot go past the
    // budget.
    keyBudget -= m_length;

    // The number of keys follows the movie's length, not the track's create and death frames.
    track.keys.reserve(m_length);
    size_t current = 0;
    int64_t used = 0;
    MovieKey key = ReadFrameKey(*frames[0], textTrack);
    for (uint32_t f = 0; f < m_length; ++f) {
        // With lengths 2 and 1 in a movie of 5 frames, the first element fills keys 0 and 1 and
        // the second fills 2, 3 and 4, as there is none to follow it. A length of 0 or less never
        // moves on.
        if (lengths[current] > 0 && used >= lengths[current] && current + 1 < frames.size()) {
            ++current;
            used = 0;
            // An element is parsed only when it is reached; the frames it covers get copies of the
            // same key.
            key = ReadFrameKey(*frames[current], textTrack);
        }
        track.keys.push_back(key);
        ++used;
    }
    return true;
}

const MovieTrack* Definition_Movie::GetTrack(int32_t index) const {
    // The negative test must come before the cast, which would turn -1 into a huge unsigned
    // number.
    if (index < 0 || static_cast<size_t>(index) >= m_tracks.size()) return nullptr;
    return &m_tracks[static_cast<size_t>(index)];
}

const MovieKey* Definition_Movie::GetKey(int32_t trackIndex, uint32_t frame) const {
    const MovieTrack* track = GetTrack(trackIndex);
    // Testing the create frame first keeps the unsigned subtraction below from wrapping. With a
    // create frame of 10 and 30 keys, frame 12 gives key 2, while frames 9 and 40 give null. The
    // death frame plays no part here.
    if (!track || frame < track->createFrame) return nullptr;
    const uint32_t k = frame - track->createFrame;
    return k < track->keys.size() ? &track->keys[k] : nullptr;
}

const MovieEvent* Definition_Movie::FindEvent(uint32_t frame) const {
    auto it = m_events.find(frame);
    return it == m_events.end() ? nullptr : &it->second;
}

const WString* Definition_Movie::FindLabel(uint32_t frame) const {
    auto it = m_labels.find(frame);
    return it == m_labels.end() ? nullptr : &it->second;
}

bool Definition_Movie::FindLabelFrame(WStringView label, uint32_t& frame) const {
    // The map runs in ascending frame order, so a label used twice gives its lowest frame. When
    // nothing matches, frame is left untouched.
    for (const auto& [f, name] : m_labels) {
        if (name == label) {
            frame = f;
            return true;
        }
    }
    return false;
}

// The answer can be null when all three sources are; CreateObjectOfClass then makes nothing.
RClass* Definition_Movie::ResolveInstanceClass(RClass* given, RClass* fallback) const {
    if (given) return given;
    if (GetMovieClass()) return GetMovieClass();
    return fallback;
}

}  // namespace ZelvEngine
