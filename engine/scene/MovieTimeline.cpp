// The timeline of Instance_Movie: the per-step update of a movie and its subtree, entering
// frames (track children, frame events, callbacks, keys) and the label queries.

#include "engine/scene/InstanceMovie.h"

#include "engine/scene/Definition.h"
#include "engine/scene/DefinitionMovie.h"
#include "engine/scene/Nugget.h"
#include "engine/scene/SceneHost.h"

#include <cmath>
#include <vector>

namespace ZelvEngine {

namespace {

constexpr float kStepSeconds = 1.0f / 60.0f;

// Counts the nested Update calls of one movie, so that only the outermost deletes the
// children pending deletion (an inner one would delete children the outer still walks).
struct UpdateDepth {
    explicit UpdateDepth(int32_t& depth) : m_depth(depth) { ++m_depth; }
    ~UpdateDepth() { --m_depth; }
    int32_t& m_depth;
};

bool InTrack(const MovieTrack& track, uint32_t frame) {
    return track.createFrame <= frame && frame < track.deathFrame;
}

}  // namespace

const Definition_Movie* Instance_Movie::GetDefinition() const {
    if (m_definitionName.empty()) return nullptr;
    ISceneHost* host = GetSceneHost();
    DefinitionLibrary* library = host ? host->GetDefinitionLibrary() : nullptr;
    if (!library) return nullptr;
    const Definition_Base* d = library->FindDefinition(m_definitionName, m_definitionIndex);
    if (!d || d->GetType() != Definition_Base::kMovie) return nullptr;
    return static_cast<const Definition_Movie*>(d);
}

uint32_t Instance_Movie::GetNumFrames() const {
    const Definition_Movie* d = GetDefinition();
    return d ? d->GetLength() : 0;
}

void Instance_Movie::SetFrameMultiplier(float multiplier) {
    if (std::isfinite(multiplier)) m_multiplier = multiplier;
}

// ---- update step ----

void Instance_Movie::Update() {
    if (m_paused || m_updateSuspended) return;
    UpdateDepth depth(m_updateDepth);

    if (m_onUpdateEnabled) CallScript("OnUpdate");

    if (m_playing) {
        if (const Definition_Movie* definition = GetDefinition()) {
            const float step = m_reverse ? -m_multiplier : m_multiplier;
            float acc = static_cast<float>(definition->GetFps()) / 60.0f * step + m_accumulator;
            if (!std::isfinite(acc)) acc = 0.0f;
            int32_t entered = 0;
            while (std::fabs(acc) >= 1.0f) {
                // A huge rate would enter frames for ever; what one step cannot take is dropped.
                if (++entered > kMaxFramesPerStep) {
                    acc = 0.0f;
                    break;
                }
                acc = acc >= 0.0f ? acc - 1.0f : acc + 1.0f;
                const bool reverse0 = m_reverse;
                const float m0 = m_multiplier;
                int64_t next = static_cast<int64_t>(m_lastFrame) + (m_reverse ? -1 : 1);
                const uint32_t count = GetNumFrames();
                if (static_cast<uint32_t>(next) >= count) next = 0;
                SetFrame(static_cast<uint32_t>(next));
                if (!m_playing) acc = 0.0f;
                if (m_reverse != reverse0) acc = -acc;
                if (m_multiplier != m0 && m0 != 0.0f) acc = acc * m_multiplier / m0;
                if (!std::isfinite(acc)) acc = 0.0f;
                if (m_removed) return;
            }
            m_accumulator = acc;
        }
    }

    if (m_handler) QueueEvent(kEventUpdate);

    std::vector<Instance_Base*> local;
    std::vector<Instance_Base*>& snapshot = m_updateDepth == 1 ? m_scratch : local;
    snapshot.assign(m_children.begin(), m_children.end());
    std::vector<Instance_Base*> finished;
    for (size_t i = 0; i < snapshot.size(); ++i) {
        Instance_Base* child = snapshot[i];
        // Removed children are still alive (deleted below at the earliest), but take no work.
        if (child->IsRemoved()) continue;
        if (child->GetKind() == InstanceKind::Movie) {
            static_cast<Instance_Movie*>(child)->Update();
        } else if (child->GetKind() == InstanceKind::Effect) {
            if (child->AdvanceEffect(kStepSeconds)) finished.push_back(child);
        }
    }
    snapshot.clear();
    for (Instance_Base* child : finished) DetachChild(child);

    if (!m_removed) {
        DeliverEvents();
        if (ISceneHost* host = GetSceneHost()) {
            for (size_t i = 0; i < m_emitters.size(); ++i) {
                const Handle_IMovie emitter = m_emitters[i];
                if (emitter.IsValid()) host->UpdateEmitter(emitter, kStepSeconds);
            }
        }
    }

    if (m_updateDepth == 1) DeletePending();
}

// ---- frames ----

void Instance_Movie::SetFrame(uint32_t frame) {
    m_frame = frame;
    EnterFrameAt(0);
}

void Instance_Movie::EnterFrame() { EnterFrameAt(0); }

void Instance_Movie::EnterFrameAt(int32_t jumpDepth) {
    const Definition_Movie* definition = GetDefinition();
    if (m_removed) return;
    if (jumpDepth == 0) m_jumpCut = false;

    if (definition) {
        for (size_t i = m_children.size(); i-- > 0;) {
            if (i >= m_children.size()) continue;
            Instance_Base* child = m_children[i];
            if (child->GetTrackIndex() == -1) continue;
            const MovieTrack* track = definition->GetTrack(child->GetTrackIndex());
            if (track && !InTrack(*track, m_frame)) DetachChild(child);
        }
    }

    if (m_removed) return;
    if (m_lastFrame != -1 && static_cast<uint32_t>(m_lastFrame) == m_frame) return;

    if (CreateTrackInstances()) InvalidateTransform(false);
    m_lastFrame = static_cast<int32_t>(m_frame);

    bool deleteSelf = false;
    if (const MovieEvent* found = definition ? definition->FindEvent(m_frame) : nullptr) {
        const MovieEvent event = *found;
        auto stop = [this]() {
            QueueEvent(kEventTimelineStop);
            CallScript("OnTimelineStop");
        };
        auto jump = [this, jumpDepth](uint32_t target) {
            // Frames that jump to each other would nest without end.
            if (jumpDepth + 1 > kMaxJumpDepth) {
                m_jumpCut = true;
                return false;
            }
            m_frame = target;
            EnterFrameAt(jumpDepth + 1);
            return true;
        };
        switch (event.kind) {
        case MovieEvent::kStop:
            stop();
            m_playing = false;
            break;
        case MovieEvent::kPlay: m_playing = true; break;
        case MovieEvent::kDeleteSelf: deleteSelf = true; break;
        case MovieEvent::kGotoAndStop:
            stop();
            jump(event.targetFrame);
            m_playing = false;
            break;
        case MovieEvent::kGotoAndPlay:
            if (!jump(event.targetFrame)) {
                stop();
                m_playing = false;
            } else if (!m_jumpCut) {
                // A jump cut off further in has stopped the movie; the outer ones keep it so.
                m_playing = true;
            }
            break;
        default: break;
        }
    }

    QueueEvent(kEventFrameChanged);
    CallScript("OnFrameChanged");

    const uint32_t entered = static_cast<uint32_t>(m_lastFrame);
    if (const WString* label = definition ? definition->FindLabel(entered) : nullptr) {
        const WString text = *label;
        QueueEvent(kEventLabel, &text);
        CallScript("OnFrameChanged");
    }

    if (definition) {
        for (size_t i = 0; i < m_children.size(); ++i) {
            Instance_Base* child = m_children[i];
            if (child->GetTrackIndex() != -1) definition->ApplyKey(entered, child);
        }
    }

    if (deleteSelf) RemoveFromParent(false);
}

bool Instance_Movie::CreateTrackInstances() {
    const Definition_Movie* definition = GetDefinition();
    if (!definition) return false;
    bool started = false;
    const std::vector<MovieTrack>& tracks = definition->GetTracks();
    const uint32_t last = static_cast<uint32_t>(m_lastFrame);
    for (size_t t = 0; t < tracks.size(); ++t) {
        const MovieTrack& track = tracks[t];
        if (!InTrack(track, m_frame) || InTrack(track, last)) continue;
        started = true;
        Instance_Base* child = definition->CreateTrackInstance(static_cast<int32_t>(t));
        if (!child) continue;
        LinkChild(child);
        if (HasChild(child->GetName())) {
            delete child;
            continue;
        }
        const bool isMovie = child->GetKind() == InstanceKind::Movie;
        auto* movie = isMovie ? static_cast<Instance_Movie*>(child) : nullptr;
        if (movie && movie->m_handler) movie->m_handler->OnCreate(movie->m_handle);
        size_t position = m_drawList.size();
        for (size_t i = 0; i < m_drawList.size(); ++i) {
            const MovieTrack* other = definition->GetTrack(m_drawList[i]->GetTrackIndex());
            if (m_drawList[i]->GetTrackIndex() != -1 && other && other->depth > track.depth) {
                position = i;
                break;
            }
        }
        m_drawList.insert(m_drawList.begin() + static_cast<std::ptrdiff_t>(position), child);
        m_children.push_back(child);
        HoldFrontChild();
        if (movie) {
            movie->QueueEvent(kEventStart);
            movie->EnterFrame();
        }
        ApplyNuggetsPost(track.nuggets, child);
    }
    return started;
}

// ---- labels ----

WString Instance_Movie::GetFrameLabel(uint32_t frame) const {
    const Definition_Movie* definition = GetDefinition();
    const WString* label = definition ? definition->FindLabel(frame) : nullptr;
    return label ? *label : WString();
}

WString Instance_Movie::GetCurrentLabel() const { return GetFrameLabel(m_frame); }

bool Instance_Movie::FindLabelFrame(WStringView label, uint32_t& frame) const {
    const Definition_Movie* definition = GetDefinition();
    return definition && definition->FindLabelFrame(label, frame);
}

int64_t Instance_Movie::FindFrameFromLabel(WStringView label) const {
    uint32_t frame = 0;
    return FindLabelFrame(label, frame) ? static_cast<int64_t>(frame) : -1;
}

bool Instance_Movie::SetFrameFromLabel(WStringView label) {
    uint32_t frame = 0;
    if (!FindLabelFrame(label, frame)) return false;
    SetFrame(frame);
    return true;
}

}  // namespace ZelvEngine
