/*
 * Runs a container of the scene tree: it owns its children, draws them, passes settings down to
 * them and queues events for its handler. The children stand in two lists meant to hold the same
 * pointers, m_children in the order they were added and m_drawList from back to front. A removed
 * child leaves both and waits in m_pending until DeletePending deletes it, so callers up the stack
 * can still touch it. New children come through CreateChild, which cloning and effects use as
 * well, and events wait in m_queue until DeliverEvents hands them over.
 */
#include "engine/scene/InstanceMovie.h"

#include "engine/core/StringUtil.h"
#include "engine/scene/Definition.h"
#include "engine/scene/DefinitionMovie.h"
#include "engine/scene/Nugget.h"
#include "engine/scene/SceneHost.h"
#include "engine/script/LuaBinding.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace ZelvEngine {

ZELV_DEFINE_RINSTANCECLASS(Instance_Movie, Instance_Base, ZELV_FACTORY(Instance_Movie), u"Movie",
                           &Instance_Movie::BindScriptClass)

namespace {

void Print(const std::string& line) {
    if (ISceneHost* host = GetSceneHost()) host->Print(NarrowToWide(line));
}

// The instance class of an object, or null.
RClass* InstanceClassOf(const Instance_Base& instance) {
    RClass* cls = instance.GetClass();
    // The cast is only a test that the class can make instances; the plain class pointer is what
    // CreateChild wants.
    return instance_cast<RInstanceClass>(cls) ? cls : nullptr;
}

// An unknown name, or one of another sort of class, gives null. CreateChild takes null as "no
// class asked for", not as an error, and an empty instance then gets the host's default class.
RClass* FindInstanceClass(std::string_view name) {
    RClass* cls = RClassRegistry::Find(name);
    return instance_cast<RInstanceClass>(cls) ? cls : nullptr;
}

}  // namespace

bool IInstanceEventHandler::IsEatingMouse(const Handle_IMovie& movie) {
    Instance_Base* instance = movie.Get();
    // The kind test makes the static_cast below valid. A handle whose movie is gone, or one to
    // another kind of instance, answers false.
    if (!instance || instance->GetKind() != InstanceKind::Movie) return false;
    return static_cast<Instance_Movie*>(instance)->GetEatingMouse();
}

Instance_Movie::Instance_Movie() { SetKind(InstanceKind::Movie); }

Instance_Movie::~Instance_Movie() {
    // Emitters are ended through the host, and effect children move to m_pending, which is emptied
    // further down.
    DeleteAllParticles();
    // Children go first, while this movie is still whole: their destructors unregister them.
    std::vector<Instance_Base*> children;
    // With the lists emptied first, a child's destructor that reaches back into this movie cannot
    // disturb the loop that deletes them.
    children.swap(m_children);
    m_drawList.clear();
    for (Instance_Base* child : children) delete child;
    // Takes the effects detached above and children removed earlier. These are no longer in
    // m_children, so nothing is deleted twice.
    DeletePending();
    m_queue.clear();
}

void Instance_Movie::CreateScriptTable(const char* className) {
    lua::CreateScriptTableFor<Instance_Movie>(this, className);
}

void Instance_Movie::Init(const WString& name) {
    Instance_Base::Init(name);
    SetKind(InstanceKind::Movie);
    m_frame = 0;
    m_lastFrame = -1;
    m_accumulator = 0.0f;
    m_multiplier = 1.0f;
    m_playing = m_paused = m_reverse = m_frozen = false;
    m_handler = nullptr;
    m_queue.clear();
    m_startPending = false;
    m_onUpdateEnabled = false;
    m_eatsMouse = false;
    m_inputEnabled = true;
    m_cornersValid = false;
    m_definitionIndex = 0;
    // A movie named root gets its script table at once, published to scripts as the global "root".
    // lua_setglobal pops the table that PushTable left on the stack.
    if (name == u"root") {
        CreateScriptTable(nullptr);
        if (lua_State* L = GetScriptState()) {
            if (PushTable()) lua_setglobal(L, "root");
        }
    }
}

// ---- subtree setters ----

bool Instance_Movie::IsCullable() const {
    // One effect or one child that cannot be culled, at any depth of nested movies, keeps the
    // whole movie from being culled. Effects are left out of the bounds, so the box cannot tell
    // whether they are on the screen. An empty movie is cullable.
    for (const Instance_Base* child : m_children) {
        if (child->GetKind() == InstanceKind::Effect || !child->IsCullable()) return false;
    }
    return true;
}

void Instance_Movie::SetRenderFlags(uint32_t flags) {
    // The movie stores the flags as well, because LinkChild hands them to children added later.
    Instance_Base::SetRenderFlags(flags);
    for (Instance_Base* child : m_children) child->SetRenderFlags(flags);
}

// The movie keeps no colour itself, so a child added later does not get the one set here.
void Instance_Movie::SetColor(uint32_t argb) {
    for (Instance_Base* child : m_children) child->SetColor(argb);
}

void Instance_Movie::SetAllowFiltering(bool on) {
    Instance_Base::SetAllowFiltering(on);
    for (Instance_Base* child : m_children) child->SetAllowFiltering(on);
}

void Instance_Movie::SetDropShadow(float dx, float dy, uint32_t argb) {
    Instance_Base::SetDropShadow(dx, dy, argb);
    for (Instance_Base* child : m_children) child->SetDropShadow(dx, dy, argb);
}

// Sets this movie's flag, then goes down through child movies and passes over other kinds. The
// paused and reverse setters below walk the tree in the same way.
void Instance_Movie::SetPlayingRecursive(bool on) {
    m_playing = on;
    for (Instance_Base* child : m_children) {
        if (child->GetKind() == InstanceKind::Movie)
            static_cast<Instance_Movie*>(child)->SetPlayingRecursive(on);
    }
}

void Instance_Movie::SetPausedRecursive(bool on) {
    m_paused = on;
    for (Instance_Base* child : m_children) {
        if (child->GetKind() == InstanceKind::Movie)
            static_cast<Instance_Movie*>(child)->SetPausedRecursive(on);
    }
}

void Instance_Movie::SetReverseRecursive(bool on) {
    m_reverse = on;
    for (Instance_Base* child : m_children) {
        if (child->GetKind() == InstanceKind::Movie)
            static_cast<Instance_Movie*>(child)->SetReverseRecursive(on);
    }
}

void Instance_Movie::EnableInputWithChildren(bool on) {
    m_inputEnabled = on;
    for (Instance_Base* child : m_children) child->SetInputEnabled(on);
}

void Instance_Movie::AddAsGlobalHandler() {
    if (ISceneHost* host = GetSceneHost()) host->AddGlobalHandler(m_handle);
}

// ---- bounds ----

bool Instance_Movie::UpdateBounds(float corners[8]) {
    // An empty movie has a valid box of zero size and returns true, unlike a movie with nothing
    // but effects, which returns false further down.
    if (m_children.empty()) {
        std::fill(corners, corners + 8, 0.0f);
        return true;
    }
    // The box starts inside out so that the first corner replaces all four values. This holds for
    // coordinates between -1000000 and 1000000.
    float left = 1000000.0f, top = 1000000.0f, right = -1000000.0f, bottom = -1000000.0f;
    bool any = false;
    for (Instance_Base* child : m_children) {
        if (child->GetKind() == InstanceKind::Effect) continue;
        // A child with nothing to bound (a holder of effects only) adds nothing: its placeholder
        // corners would widen the box to no purpose.
        if (!child->HasBounds()) continue;
        const float* c = child->m_corners;
        // All four corners are looked at, since in a turned child any of them can be the
        // outermost.
        for (int i = 0; i < 4; ++i) {
            left = std::min(left, c[2 * i]);
            right = std::max(right, c[2 * i]);
            top = std::min(top, c[2 * i + 1]);
            bottom = std::max(bottom, c[2 * i + 1]);
        }
        any = true;
    }
    if (!any) return false;
    // The order is top left, bottom left, top right, bottom right, the same as an image's corners.
    const float box[8] = {left, top, left, bottom, right, top, right, bottom};
    std::copy(box, box + 8, corners);
    return true;
}

// ---- children ----

Instance_Base* Instance_Movie::FindChild(WStringView name) const {
    for (Instance_Base* child : m_children) {
        if (child->GetName() == name) return child;
    }
    return nullptr;
}

bool Instance_Movie::HasChild(WStringView name) const { return FindChild(name) != nullptr; }

// Follows names joined by dots, where start is the beginning of the current name. For
// "menu.button" the child "menu" matches 4 characters, path[4] is the dot, and the search goes on
// inside it from 5. A path that ends in a dot finds nothing, as start then equals the size.
Handle_IMovie Instance_Movie::FindChildByPath(WStringView path, size_t start) const {
    if (start >= path.size()) return Handle_IMovie{};
    const size_t n = path.size() - start;
    for (Instance_Base* child : m_children) {
        const WString& name = child->GetName();
        const size_t length = name.size();
        // Skipping longer names also keeps path[start + length] below inside the path.
        if (length > n) continue;
        if (length == n) {
            if (path.compare(start, n, name) == 0) return child->GetHandle();
            continue;
        }
        if (path[start + length] != u'.' || path.compare(start, length, name) != 0) continue;
        // The first child that matches a name before a dot decides the result: later siblings are
        // not tried, even if the rest of the path is not found.
        if (child->GetKind() != InstanceKind::Movie) return Handle_IMovie{};
        return static_cast<const Instance_Movie*>(child)->FindChildByPath(path, start + length + 1);
    }
    return Handle_IMovie{};
}

void Instance_Movie::GetChildHandles(std::vector<Handle_IMovie>& out, bool inDrawOrder) const {
    out.clear();
    // In draw order the first handle is the child furthest back.
    for (Instance_Base* child : inDrawOrder ? m_drawList : m_children) out.push_back(child->GetHandle());
}

size_t Instance_Movie::DrawIndexOf(const Instance_Base* child) const {
    for (size_t i = 0; i < m_drawList.size(); ++i) {
        if (m_drawList[i] == child) return i;
    }
    return SIZE_MAX;
}

void Instance_Movie::MoveInDrawList(Instance_Base* child, size_t position) {
    const size_t from = DrawIndexOf(child);
    if (from == SIZE_MAX) return;
    m_drawList.erase(m_drawList.begin() + static_cast<std::ptrdiff_t>(from));
    // The position counts in the list without the child: moving A to 2 in A B C D gives B C A D.
    // One past the end means the front, though a child held in front goes back there afterwards.
    position = std::min(position, m_drawList.size());
    m_drawList.insert(m_drawList.begin() + static_cast<std::ptrdiff_t>(position), child);
    HoldFrontChild();
}

void Instance_Movie::KeepChildInFront(const Handle_IMovie& child) {
    // A handle is kept rather than a pointer, so once the child is deleted Get() gives null and
    // the rule lapses. An empty handle ends it on purpose.
    m_frontChild = child;
    HoldFrontChild();
}

void Instance_Movie::HoldFrontChild() {
    Instance_Base* front = m_frontChild.Get();
    if (!front || m_drawList.empty() || m_drawList.back() == front) return;
    const auto at = std::find(m_drawList.begin(), m_drawList.end(), front);
    // The rotation takes the held child to the end and keeps the order of the rest: with B held, A
    // B C D becomes A C D B.
    if (at != m_drawList.end()) std::rotate(at, at + 1, m_drawList.end());
}

void Instance_Movie::RemoveChild(WStringView name) {
    Instance_Base* child = FindChild(name);
    if (!child) return;
    // A child with a track index (-1 means none) can be removed by name only while the movie is
    // frozen. DetachChild makes no such test.
    if (child->GetTrackIndex() != -1 && !m_frozen) return;
    DetachChild(child);
}

bool Instance_Movie::DetachChild(Instance_Base* child) {
    // Only a live child of this movie: detaching one twice would delete it twice.
    if (!child || child->IsRemoved()) return false;
    auto it = std::find(m_children.rbegin(), m_children.rend(), child);
    if (it == m_children.rend()) return false;
    child->Detach();
    // The base() of a reverse iterator points one past its element, so it is advanced first;
    // erasing at it.base() would hit the neighbour.
    m_children.erase(std::next(it).base());
    auto d = std::find(m_drawList.rbegin(), m_drawList.rend(), child);
    if (d != m_drawList.rend()) m_drawList.erase(std::next(d).base());
    // The child may be the one whose code is running now, so deleting it is left to DeletePending.
    m_pending.push_back(child);
    InvalidateTransform(false);
    return true;
}

void Instance_Movie::DeleteSelf() {
    if (m_removed) return;
    Instance_Movie* parent = GetParent();
    // RemoveChild works by name, so the lookup must give this very movie; otherwise a sibling of
    // the same name would be removed in its place. RemoveChild may still refuse because of the
    // track index.
    if (!parent || parent->FindChild(m_name) != this) return;
    parent->RemoveChild(m_name);
}

void Instance_Movie::DeletePending() {
    // Each child is taken off before it is deleted and the list is looked at afresh each turn, so
    // a destructor may add to it.
    while (!m_pending.empty()) {
        Instance_Base* child = m_pending.back();
        m_pending.pop_back();
        delete child;
    }
}

// ---- creation ----

void Instance_Movie::LinkChild(Instance_Base* child) {
    child->SetParentHandle(m_handle);
    // A child marked kOwnFlags keeps its own flags. The others take the parent's without that bit,
    // so inheriting does not mark them as having their own.
    if (!(child->GetRenderFlags() & RenderFlags::kOwnFlags)) {
        child->StoreRenderFlags(m_renderFlags & ~RenderFlags::kOwnFlags);
    }
    if (ISceneHost* host = GetSceneHost()) host->RegisterInstance(child);
}

void Instance_Movie::AddToLists(Instance_Base* child) {
    // A new child goes to the end and so is drawn on top, unless another is held in front.
    m_drawList.push_back(child);
    m_children.push_back(child);
    HoldFrontChild();
    InvalidateTransform(false);
}

// Makes a child from a definition, or from a class when the definition name is empty, then links
// it, lists it and starts it if asked. An empty handle means that nothing was created. Callers
// that go on to fill the child get its pointer through created.
Handle_IMovie Instance_Movie::CreateChild(const WString& definitionName, const WString& name, bool start,
                                          RClass* cls, Instance_Base** created) {
    if (created) *created = nullptr;
    // Names identify children in FindChild, RemoveChild and paths, so a name already taken is
    // refused.
    if (HasChild(name)) return Handle_IMovie{};
    ISceneHost* host = GetSceneHost();
    Instance_Base* child = nullptr;
    const Definition_Base* definition = nullptr;
    if (!definitionName.empty()) {
        DefinitionLibrary* library = host ? host->GetDefinitionLibrary() : nullptr;
        Definition_Base* d = library ? library->FindDefinition(definitionName) : nullptr;
        // A definition that is named but not found is a failure; there is no falling back to an
        // empty instance.
        if (!d) return Handle_IMovie{};
        definition = d;
        child = d->CreateInstance(name, cls);
        if (!child) return Handle_IMovie{};
    } else {
        if (!cls && host) cls = host->GetDefaultInstanceClass();
        RObject* object = cls ? cls->Create() : nullptr;
        child = instance_cast<Instance_Base>(object);
        if (!child) {
            // The class made an object that is not an instance. It is in no list yet, so it has to
            // be destroyed here.
            RObject::Destroy(object);
            return Handle_IMovie{};
        }
        // Only this branch calls Init, as the definition's CreateInstance was given the name
        // itself.
        child->Init(name);
    }
    LinkChild(child);
    const bool isMovie = child->GetKind() == InstanceKind::Movie;
    auto* movie = isMovie ? static_cast<Instance_Movie*>(child) : nullptr;
    if (movie && movie->m_handler) movie->m_handler->OnCreate(movie->m_handle);
    AddToLists(child);
    // OnCreate may have removed the child again; it then stays pending and is not started.
    const Handle_IMovie handle = child->GetHandle();
    if (start && movie && !movie->m_removed) {
        // The frame is entered and the nuggets are applied before the start event is queued, so
        // OnStart finds both done. The event itself waits for DeliverEvents.
        movie->EnterFrame();
        if (definition) ApplyNuggetsPost(definition->GetNuggets(), movie);
        movie->QueueEvent(kEventStart);
    }
    if (created) *created = child;
    return handle;
}

Handle_IMovie Instance_Movie::CreateInstance(const WString& definition, const WString& name, RClass* cls) {
    return CreateChild(definition, name, true, cls);
}

Handle_IMovie Instance_Movie::CreateInstanceCustom(const WString& definition, const WString& name,
                                                   std::string_view className) {
    return CreateInstance(definition, name, FindInstanceClass(className));
}

Handle_IMovie Instance_Movie::CreateEmptyInstance(const WString& name, RClass* cls) {
    // The empty definition name is what sends CreateChild down its class branch.
    return CreateChild(WString(), name, true, cls);
}

Handle_IMovie Instance_Movie::CreateEmptyInstanceOfClass(const WString& name, std::string_view className) {
    return CreateEmptyInstance(name, FindInstanceClass(className));
}

bool Instance_Movie::IsInSubtreeOf(const Instance_Base& ancestor) const {
    // The walk begins at this movie, so a movie counts as being in its own subtree.
    for (const Instance_Base* i = this; i; i = i->GetParent()) {
        if (i == &ancestor) return true;
    }
    return false;
}

Handle_IMovie Instance_Movie::CreateCloneInstance(const Handle_IMovie& source, const WString& name) {
    Instance_Base* s = source.Get();
    if (!s) return Handle_IMovie{};
    return CloneChild(*s, name);
}

Handle_IMovie Instance_Movie::CloneChild(const Instance_Base& source, const WString& name) {
    // A clone placed inside its own source would be copied into itself without end.
    if (IsInSubtreeOf(source)) return Handle_IMovie{};
    Instance_Base* child = nullptr;
    // The source's class is passed on, so a clone of a derived class stays one. It is created
    // unstarted because its state comes from CopyFrom, and the start event is queued only after
    // that.
    const Handle_IMovie handle =
        CreateChild(source.GetDefinitionName(), name, false, InstanceClassOf(source), &child);
    if (!child) return Handle_IMovie{};
    child->CopyFrom(source);
    if (child->GetKind() == InstanceKind::Movie && !child->IsRemoved()) {
        static_cast<Instance_Movie*>(child)->QueueEvent(kEventStart);
    }
    return handle;
}

void Instance_Movie::CopyFrom(const Instance_Base& source) {
    Instance_Base::CopyFrom(source);
    if (source.GetKind() != InstanceKind::Movie) return;
    const auto& s = static_cast<const Instance_Movie&>(source);
    m_multiplier = s.m_multiplier;
    m_playing = s.m_playing;
    m_paused = s.m_paused;
    m_eatsMouse = s.m_eatsMouse;
    m_reverse = s.m_reverse;
    m_frozen = s.m_frozen;
    // The frame is set before the children are matched: those with a track index are only paired
    // with children this movie already has, not created.
    SetFrame(s.m_frame);
    // A movie inside the source, or the source itself, takes the plain state above but no
    // children, since copying them would never end.
    if (IsInSubtreeOf(source)) return;
    // The source's children as they are now: cloning into this movie cannot add to them.
    const std::vector<Instance_Base*> sourceChildren = s.m_children;
    std::vector<std::pair<const Instance_Base*, Instance_Base*>> matched;
    for (const Instance_Base* sc : sourceChildren) {
        Instance_Base* mine = nullptr;
        // A child with a track index is copied onto the one with the same index here, and skipped
        // if there is none. Others are cloned by name. If the name is taken no clone is made, and
        // the child already there is matched for the draw order only.
        if (sc->GetTrackIndex() != -1) {
            for (Instance_Base* c : m_children) {
                if (c->GetTrackIndex() == sc->GetTrackIndex()) {
                    mine = c;
                    break;
                }
            }
            if (mine) mine->CopyFrom(*sc);
        } else {
            CloneChild(*sc, sc->GetName());
            mine = FindChild(sc->GetName());
        }
        if (mine) matched.emplace_back(sc, mine);
    }
    // Draw order as the source's; children without a counterpart keep their order after them,
    // so both lists still hold the same children.
    std::vector<Instance_Base*> draw;
    // If the source draws B before A, and this movie holds their counterparts and an extra X, the
    // result is B, A, X. The find calls keep a child from being listed twice.
    for (const Instance_Base* sd : s.m_drawList) {
        for (auto& [sc, mine] : matched) {
            if (sc == sd && std::find(draw.begin(), draw.end(), mine) == draw.end()) draw.push_back(mine);
        }
    }
    for (Instance_Base* d : m_drawList) {
        if (std::find(draw.begin(), draw.end(), d) == draw.end()) draw.push_back(d);
    }
    m_drawList.swap(draw);
    HoldFrontChild();
}

Handle_IMovie Instance_Movie::CreateEffect(const WString& effect, const WString& name, float x, float y,
                                           bool play) {
    // One counter serves all movies and moves on only for effects without a name: two unnamed
    // "smoke" effects in a row become "smoke1" and "smoke2".
    static uint32_t s_counter = 1;
    ISceneHost* host = GetSceneHost();
    if (!host || !host->HasEffect(effect)) return Handle_IMovie{};
    // Until AttachEffectObject takes this object over, each way out has to destroy it.
    void* object = host->CreateEffectObject(effect);
    if (!object) return Handle_IMovie{};
    WString childName = name;
    if (childName.empty()) childName = effect + NarrowToWide(std::to_string(s_counter++));
    Instance_Base* child = nullptr;
    const Handle_IMovie handle =
        CreateChild(WString(), childName, true, host->GetEffectInstanceClass(), &child);
    // The child is null when the name was taken or nothing could be created. A child of another
    // kind is already in the lists, so it is detached again.
    if (!child || child->GetKind() != InstanceKind::Effect) {
        if (child) DetachChild(child);
        host->DestroyEffectObject(object);
        return Handle_IMovie{};
    }
    host->AttachEffectObject(child, object, play);
    child->SetPosition(x, y);
    return handle.AsEffect();
}

void Instance_Movie::DeleteAllParticles() {
    if (ISceneHost* host = GetSceneHost()) {
        for (const Handle_IMovie& emitter : m_emitters) {
            // Emitters are known by handle only, and those that have already ended are skipped.
            if (emitter.IsValid()) host->DestroyEmitter(emitter);
        }
    }
    m_emitters.clear();
    // DetachChild erases from m_children, so the loop runs over a copy.
    const std::vector<Instance_Base*> children = m_children;
    for (Instance_Base* child : children) {
        if (child->GetKind() == InstanceKind::Effect) DetachChild(child);
    }
}

void Instance_Movie::RemoveEffectsRecursive() {
    // Unlike DeleteAllParticles this goes down into child movies, and it leaves the emitters
    // alone.
    const std::vector<Instance_Base*> children = m_children;
    for (Instance_Base* child : children) {
        if (child->GetKind() == InstanceKind::Effect) {
            DetachChild(child);
        } else if (child->GetKind() == InstanceKind::Movie) {
            static_cast<Instance_Movie*>(child)->RemoveEffectsRecursive();
        }
    }
}

// ---- events ----

void Instance_Movie::SetEventHandler(IInstanceEventHandler* handler) {
    m_handler = handler;
    // Taking the handler away drops the waiting events. Replacing it by another keeps them, and
    // the new one receives them.
    if (!handler) m_queue.clear();
}

void Instance_Movie::ClearEventHandlers() {
    SetEventHandler(nullptr);
    for (Instance_Base* child : m_children) {
        if (child->GetKind() == InstanceKind::Movie)
            static_cast<Instance_Movie*>(child)->ClearEventHandlers();
    }
}

// True means the event was queued. Without a handler events are dropped, except that a start is
// remembered in m_startPending, so a handler set later still gets its OnStart.
bool Instance_Movie::QueueEvent(int32_t kind, const WString* label) {
    if (!m_handler) {
        if (kind == kEventStart) m_startPending = true;
        return false;
    }
    QueuedEvent event{kind, std::nullopt};
    if (label) event.label = *label;
    m_queue.push_back(std::move(event));
    return true;
}

void Instance_Movie::DeliverEvents() {
    bool started = false;
    // Runs until the queue is empty, so events that handlers queue meanwhile are delivered in this
    // same call.
    while (!m_queue.empty()) {
        // Taken off before the call: the handler may queue more, replace itself or remove the
        // movie.
        QueuedEvent event = std::move(m_queue.front());
        m_queue.pop_front();
        // Read afresh for each event, because the last call may have changed it. Once the movie is
        // removed the rest of the queue is emptied without calls.
        IInstanceEventHandler* handler = m_handler;
        if (!handler || m_removed) continue;
        const Handle_IMovie self = m_handle;
        switch (event.kind) {
        case kEventStart:
            started = true;
            m_startPending = false;
            handler->OnStart(self);
            break;
        case kEventLabel: handler->OnLabel(self, event.label ? *event.label : WString()); break;
        case kEventFrameChanged: handler->OnFrameChanged(self); break;
        case kEventUpdate: handler->OnUpdate(self); break;
        case kEventTimelineStop: handler->OnTimelineStop(self); break;
        default: break;
        }
    }
    // A start noted while there was no handler is delivered after the queued events, and not if
    // one of those was already a start.
    if (m_startPending && !started && m_handler && !m_removed) {
        m_startPending = false;
        m_handler->OnStart(m_handle);
    }
}

// ---- drawing ----

void Instance_Movie::Render(const Matrix3& parentWorld, float parentOpacity) {
    if (!m_visible) return;
    const float opacity = m_opacity * parentOpacity;
    const Matrix3 world = WorldMatrix(parentWorld);
    // An off-screen movie skips its whole subtree, with its canvas and emitters.
    if (IsCullable() && IsOffScreen()) return;
    IInstanceRenderer* renderer = GetInstanceRenderer();
    if (renderer && m_canvas && m_canvas->GetVisible() && m_canvas->HasDrawings(0)) {
        // Layer 0 lies behind the children and layer 1, at the end, over them and the emitters.
        // Batched quads are flushed before each so that the order on the screen holds.
        renderer->FlushSprites();
        renderer->DrawCanvas(*m_canvas, world, 0);
    }
    // Goes by index and reads the size each time, so a list changed during drawing leaves no stale
    // iterator behind.
    for (size_t i = 0; i < m_drawList.size(); ++i) m_drawList[i]->Render(world, opacity);
    for (size_t i = 0; i < m_emitters.size();) {
        // An emitter stays while its handle is valid and DrawEmitter returns true; without a
        // renderer the handle alone decides. After an erase i stays put, as the next emitter has
        // moved into its place.
        const bool live = m_emitters[i].IsValid() &&
                          (!renderer || renderer->DrawEmitter(m_emitters[i], parentWorld, opacity));
        if (live) {
            ++i;
        } else {
            m_emitters.erase(m_emitters.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (renderer && m_canvas && m_canvas->GetVisible() && m_canvas->HasDrawings(1)) {
        renderer->FlushSprites();
        renderer->DrawCanvas(*m_canvas, world, 1);
    }
}

// ---- detach ----

void Instance_Movie::Detach() {
    if (m_removed) return;
    // Marked first: a handler that removes the movie again from OnRemoved finds it removed.
    m_removed = true;
    if (m_handler) m_handler->OnRemoved(m_handle);
    // Copied after OnRemoved, so children the handler took out are not visited. Those left stay in
    // m_children, and the destructor deletes them.
    const std::vector<Instance_Base*> children = m_children;
    for (Instance_Base* child : children) child->Detach();
    Instance_Base::Detach();
}

// ---- debug ----

void Instance_Movie::DumpDebugInfo() {
    Instance_Base::DumpDebugInfo();
    const Definition_Movie* definition = GetDefinition();
    // The address takes as many digits as it needs: 64-bit pointers are not cut to 8.
    Print(FormatText("Frame: %u / %u, Child Count: %zu, Handler: 0x%08" PRIxPTR, m_frame,
                     definition ? definition->GetLength() : 0u, m_children.size(),
                     reinterpret_cast<uintptr_t>(m_handler)));
    std::string names = "{";
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (i) names += ", ";
        names += WideToNarrow(m_children[i]->GetName());
    }
    Print(names + "}");
    if (definition) {
        std::string labels = "Labels:";
        for (const auto& [frame, label] : definition->GetLabels()) {
            // A label "intro" at frame 12 prints as "Labels: / intro @ 12".
            labels += FormatText(" / %s @ %u", WideToNarrow(label).c_str(), frame);
        }
        Print(labels);
    }
}

void Instance_Movie::OnConsoleCommand(const std::vector<WString>& words) {
    Instance_Base::OnConsoleCommand(words);
    // The base sees the command first and may remove this movie, so that is tested only
    // afterwards.
    if (words.empty() || m_removed) return;
    const WString& c = words[0];
    // A missing word reads as an empty string, so "createchild" alone asks for an empty instance
    // with an empty name.
    auto word = [&](size_t i) { return i < words.size() ? words[i] : WString(); };
    if (c == u"createchild") {
        CreateInstance(word(1), word(2));
    } else if (c == u"createempty") {
        CreateEmptyInstance(word(1));
    } else if (c == u"list") {
        const std::string me = WideToNarrow(m_name);
        for (const Instance_Base* child : m_children) {
            const RInstanceClass* cls = instance_cast<RInstanceClass>(child->GetClass());
            const std::string definition =
                child->GetDefinitionName().empty() ? "<empty>" : WideToNarrow(child->GetDefinitionName());
            Print(FormatText("%s.%s instance of %s (%s)", me.c_str(), WideToNarrow(child->GetName()).c_str(),
                             definition.c_str(), cls ? WideToNarrow(cls->GetDisplayName()).c_str() : ""));
        }
        Print(FormatText("Printed %zu instances", m_children.size()));
    } else if (c == u"reverse") {
        m_reverse = !m_reverse;
    } else if (c == u"setframe") {
        SetFrame(StringUtil::ToUInt(word(1)));
    } else if (c == u"setframebylabel") {
        SetFrameFromLabel(word(1));
    } else if (c == u"start") {
        // "start" and "stop" set this movie's flag only, not its children's as SetPlayingRecursive
        // does.
        m_playing = true;
    } else if (c == u"stop") {
        m_playing = false;
    }
}

Vector2 Instance_Movie::GetLocalMousePosition() {
    int32_t x = 0, y = 0;
    // Without a host the position stays (0, 0) and is still converted to local coordinates.
    if (ISceneHost* host = GetSceneHost()) host->GetMousePosition(x, y);
    Vector2 p{static_cast<float>(x), static_cast<float>(y)};
    GlobalToLocal(p);
    return p;
}

bool Instance_Movie::CallScript(const char* name) {
    lua_State* L = GetScriptState();
    // False also means that there is no script state or that the method could not be pushed, not
    // only that the call failed.
    if (!L || !PushMethod(name)) return false;
    return lua::CallFunction(L, 1);
}

Instance_Movie* AsMovie(Instance_Base* instance) {
    // Decided by kind rather than by a class cast; null gives null.
    return instance && instance->GetKind() == InstanceKind::Movie ? static_cast<Instance_Movie*>(instance)
                                                                  : nullptr;
}

}  // namespace ZelvEngine
