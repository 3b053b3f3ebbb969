/*
 * Keeps a scene node's placement and look, and answers questions about its geometry, hits and draw
 * order. The placement setters store a value and mark cached state stale through
 * InvalidateTransform; the local matrix and the four corners are rebuilt only when something asks
 * for them. Corners are held in the parent's space, so global answers carry them up the parent
 * chain, while global points are brought down it by inverse matrices. Parents are reached through
 * handles that may stop resolving, which is why GetParent is asked anew and its result tested.
 * Reordering and removal are handed to the parent movie, which holds the child and draw lists.
 */
#include "engine/scene/Instance.h"

#include "engine/core/StringUtil.h"
#include "engine/scene/Definition.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/scene/Nugget.h"
#include "engine/scene/SceneHost.h"
#include "engine/script/LuaBinding.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace ZelvEngine {

ZELV_DEFINE_RINSTANCECLASS(Instance_Base, InstanceScriptBase, ZELV_NO_FACTORY, u"Base",
                           &Instance_Base::BindScriptClass)

namespace {

// Without a scene host the line is dropped silently.
void PrintLine(const std::string& line) {
    if (ISceneHost* host = GetSceneHost()) host->Print(NarrowToWide(line));
}

Vector2 Transform(const Matrix3& m, float x, float y) { return Matrix3::TransformPoint(m, Vector2{x, y}); }

}  // namespace

Instance_Base::Instance_Base() { ResetDefaults(); }

Instance_Base::~Instance_Base() {
    m_canvas.reset();
    if (m_handle.IsValid()) {
        if (ISceneHost* host = GetSceneHost()) host->UnregisterInstance(m_handle);
    }
}

void Instance_Base::CreateScriptTable(const char* className) {
    lua::CreateScriptTableFor<Instance_Base>(this, className);
}

// Clears the clip rect's flag but leaves its four numbers, and does not touch name, kind, handles
// or definition. The validity flags are cleared on this instance alone; no ancestor is marked
// stale from here.
void Instance_Base::ResetDefaults() {
    m_x = m_y = 0.0f;
    m_rotation = 0.0f;
    m_scaleX = m_scaleY = 1.0f;
    m_regX = m_regY = 0.0f;
    m_opacity = 1.0f;
    m_visible = true;
    m_inputEnabled = true;
    m_allowFiltering = true;
    m_renderFlags = RenderFlags::kAlpha;
    m_boundsRectSet = false;
    m_trackIndex = -1;
    m_shadowX = m_shadowY = 0.0f;
    m_shadowColor = 0xFF000000u;
    m_matrixValid = false;
    m_cornersValid = false;
    m_removed = false;
    m_canvas.reset();
}

void Instance_Base::Init(const WString& name) {
    m_name = name;
    ResetDefaults();
}

// Null when the handle no longer resolves or names something other than a movie. The kind test is
// what makes the static_cast valid, so a movie must carry InstanceKind::Movie.
Instance_Movie* Instance_Base::GetParent() const {
    Instance_Base* parent = m_parent.Get();
    return (parent && parent->m_kind == InstanceKind::Movie) ? static_cast<Instance_Movie*>(parent) : nullptr;
}

// Collects names from this instance up to the root, then joins them in reverse: a "button" in
// "panel" in "root" gives "root.panel.button". The dot is added only once the path has text, so a
// nameless root leaves no leading dot.
WString Instance_Base::GetPath() const {
    std::vector<const Instance_Base*> chain;
    for (const Instance_Base* i = this; i; i = i->GetParent()) chain.push_back(i);
    WString path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += u'.';
        path += (*it)->m_name;
    }
    return path;
}

// ---- setters ----

// clang-format off
void Instance_Base::SetPosition(float x, float y) { m_x = x; m_y = y; InvalidateTransform(true); }
void Instance_Base::SetX(float x) { m_x = x; InvalidateTransform(true); }
void Instance_Base::SetY(float y) { m_y = y; InvalidateTransform(true); }
void Instance_Base::SetScale(float x, float y) { m_scaleX = x; m_scaleY = y; InvalidateTransform(true); }
void Instance_Base::SetScaleX(float x) { m_scaleX = x; InvalidateTransform(true); }
void Instance_Base::SetScaleY(float y) { m_scaleY = y; InvalidateTransform(true); }
void Instance_Base::SetRotation(float radians) { m_rotation = radians; InvalidateTransform(true); }
// clang-format on
void Instance_Base::SetRegistrationPoint(float x, float y) {
    m_regX = x;
    m_regY = y;
    InvalidateTransform(true);
}

void Instance_Base::SetClipRect(float x, float y, float width, float height) {
    m_boundsRect[0] = x;
    m_boundsRect[1] = y;
    m_boundsRect[2] = width;
    m_boundsRect[3] = height;
    m_boundsRectSet = true;
    // The rect plays no part in the local matrix, so only the corners go stale.
    InvalidateTransform(false);
}

void Instance_Base::SetOpacity(float opacity) { m_opacity = opacity; }
void Instance_Base::SetVisible(bool on) { m_visible = on; }
void Instance_Base::SetRenderFlags(uint32_t flags) { m_renderFlags = flags; }
void Instance_Base::SetAllowFiltering(bool on) { m_allowFiltering = on; }
void Instance_Base::SetDropShadow(float dx, float dy, uint32_t argb) {
    m_shadowX = dx;
    m_shadowY = dy;
    m_shadowColor = argb;
}

// Either switch replaces the whole flag word, so mask bits set earlier are dropped with it. When
// the state already matches, nothing is written and the other flags survive.
void Instance_Base::ToggleMaskBase(bool on) {
    const bool isMask = (m_renderFlags & RenderFlags::kMaskLayer) != 0;
    if (on && !isMask) SetRenderFlags(RenderFlags::kMaskLayer);
    if (!on && isMask) SetRenderFlags(RenderFlags::kAlpha);
}

namespace {
// Changes one bit and keeps the rest: flags 5 with bit 2 turned on become 7, and turned off again
// 5. SetRenderFlags is virtual and may do more than store, so it is called only for a real change.
void ToggleBit(Instance_Base& instance, uint32_t bit, bool on) {
    const uint32_t flags = instance.GetRenderFlags();
    const uint32_t wanted = on ? (flags | bit) : (flags & ~bit);
    if (wanted != flags) instance.SetRenderFlags(wanted);
}
}  // namespace

void Instance_Base::ToggleMaskIn(bool on) { ToggleBit(*this, RenderFlags::kMaskedIn, on); }
void Instance_Base::ToggleMaskOut(bool on) { ToggleBit(*this, RenderFlags::kMaskedOut, on); }
void Instance_Base::ToggleMaskClear(bool on) { ToggleBit(*this, RenderFlags::kMaskClear, on); }

// ---- draw order ----

void Instance_Base::MoveToFront() {
    // The end of the draw list is the front, which is why HitTest walks the list backwards;
    // SIZE_MAX asks for that end.
    if (Instance_Movie* parent = GetParent()) parent->MoveInDrawList(this, SIZE_MAX);
}

void Instance_Base::MoveToBack() {
    if (Instance_Movie* parent = GetParent()) parent->MoveInDrawList(this, 0);
}

void Instance_Base::MoveBehind(const Handle_IMovie& sibling) { MoveBeside(sibling, false); }

void Instance_Base::MoveInFrontOf(const Handle_IMovie& sibling) { MoveBeside(sibling, true); }

// Turns "beside that sibling" into the index this instance must have after the move. In the list A
// B C D, A (0) in front of C (2) keeps target 2 and gives B C A D; D (3) in front of B (1) raises
// the target to 2 and gives A B D C.
void Instance_Base::MoveBeside(const Handle_IMovie& sibling, bool inFront) {
    Instance_Movie* parent = GetParent();
    Instance_Base* other = sibling.Get();
    // Indices are comparable only within one draw list, so both must have the same parent handle.
    // Moving an instance beside itself does nothing.
    if (!parent || !other || other == this || other->m_parent != m_parent) return;
    const size_t mine = parent->DrawIndexOf(this);
    size_t target = parent->DrawIndexOf(other);
    // SIZE_MAX is the index of an instance that is not in the draw list.
    if (mine == SIZE_MAX || target == SIZE_MAX) return;
    // Once this one is taken out, a sibling after it stands one place lower.
    if (inFront && mine > target) ++target;
    // A (0) behind C (2) in A B C D: with A out, C stands at 1, so A takes 1 and the result is B A
    // C D.
    if (!inFront && mine < target) --target;
    parent->MoveInDrawList(this, target);
}

void Instance_Base::KeepInFrontOf(const Handle_IMovie& sibling) {
    Instance_Movie* parent = GetParent();
    Instance_Base* other = sibling.Get();
    if (!parent || !other || other->m_parent != m_parent) return;
    // The strict comparison leaves the order alone when this instance is already in front, however
    // far, and when both are the same instance.
    if (parent->DrawIndexOf(this) < parent->DrawIndexOf(other)) MoveInFrontOf(sibling);
}

// ---- other ----

IInstanceCanvas* Instance_Base::GetCanvas(bool create) {
    // A failed creation is not remembered, so the next call with create tries again. The caller
    // gets a borrowed pointer, which ends when ResetDefaults or the destructor releases the
    // canvas.
    if (!m_canvas && create) {
        if (IInstanceRenderer* renderer = GetInstanceRenderer()) m_canvas = renderer->CreateCanvas();
    }
    return m_canvas.get();
}

void Instance_Base::RemoveFromParent(bool clearHandlers) {
    // An instance already removed keeps its name and parent handle: asking the parent by name
    // would remove whichever sibling took the name since.
    if (m_removed) return;
    Instance_Movie* parent = GetParent();
    // RemoveChild goes by name, so the name must lead back to this very instance; otherwise a
    // sibling of the same name would be removed in its place.
    if (!parent || parent->FindChild(m_name) != this) return;
    // Handlers go only when the removal will happen, so a refused removal leaves a working movie.
    if (m_trackIndex != -1 && !parent->GetFrozen()) return;
    if (clearHandlers && m_kind == InstanceKind::Movie) {
        static_cast<Instance_Movie*>(this)->ClearEventHandlers();
    }
    parent->RemoveChild(m_name);
}

void Instance_Base::SetIsBookmarked(bool on) {
    if (ISceneHost* host = GetSceneHost()) host->SetBookmarked(m_handle, on);
}

Handle_IMovie Instance_Base::PlaySoundEvent(WStringView eventName) {
    ISceneHost* host = GetSceneHost();
    DefinitionLibrary* library = host ? host->GetDefinitionLibrary() : nullptr;
    // The library is non-null only when there is a host, so this one test also covers the use of
    // host at the end.
    if (!library) return Handle_IMovie{};
    const Definition_Base* definition = library->FindDefinition(m_definitionName, m_definitionIndex);
    if (!definition) return Handle_IMovie{};
    const RSoundEffectNugget* nugget = FindSoundEffectNugget(definition->GetNuggets(), eventName);
    if (!nugget) return Handle_IMovie{};
    return host->StartSound(nugget->GetSoundName());
}

void Instance_Base::CopyFrom(const Instance_Base& s) {
    std::copy(s.m_boundsRect, s.m_boundsRect + 4, m_boundsRect);
    m_boundsRectSet = s.m_boundsRectSet;
    // Matrix and corners are copied together with their validity flags, so a stale source gives a
    // stale copy that is rebuilt from the fields copied below.
    m_matrixValid = s.m_matrixValid;
    m_cornersValid = s.m_cornersValid;
    m_boundsEmpty = s.m_boundsEmpty;
    m_localMatrix = s.m_localMatrix;
    std::copy(s.m_corners, s.m_corners + 8, m_corners);
    m_inputEnabled = s.m_inputEnabled;
    m_renderFlags = s.m_renderFlags;
    m_opacity = s.m_opacity;
    m_allowFiltering = s.m_allowFiltering;
    m_regX = s.m_regX;
    m_regY = s.m_regY;
    m_rotation = s.m_rotation;
    m_scaleX = s.m_scaleX;
    m_scaleY = s.m_scaleY;
    m_x = s.m_x;
    m_y = s.m_y;
    m_visible = s.m_visible;
    m_shadowX = s.m_shadowX;
    m_shadowY = s.m_shadowY;
    m_shadowColor = s.m_shadowColor;
    // The parent's cached bounds must follow what was copied in.
    InvalidateTransform(false);
    // InvalidateTransform has just cleared this flag. The corners copied above are as current as
    // the source's, so its state is put back; the ancestors stay stale.
    m_cornersValid = s.m_cornersValid;
}

void Instance_Base::Detach() {
    // From here on RemoveFromParent returns at once and path lookups through a handle refuse this
    // instance. The parent handle and name are kept.
    m_removed = true;
    if (m_handle.IsValid()) {
        if (ISceneHost* host = GetSceneHost()) host->UnregisterInstance(m_handle);
    }
}

void Instance_Base::Render(const Matrix3& /*parentWorld*/, float /*parentOpacity*/) {}

// ---- geometry ----

const Matrix3& Instance_Base::GetLocalMatrix() {
    // Points are row vectors, so the translation sits in the third row. The product scales,
    // rotates and moves in that order.
    if (!m_matrixValid) {
        const float co = std::cos(m_rotation);
        const float si = std::sin(m_rotation);
        auto& m = m_localMatrix.m;
        m[0][0] = m_scaleX * co;
        m[0][1] = m_scaleX * si;
        m[0][2] = 0.0f;
        m[1][0] = -m_scaleY * si;
        m[1][1] = m_scaleY * co;
        m[1][2] = 0.0f;
        // Chosen so that the registration point lands on the position. With scale 2, no rotation,
        // registration (10, 5) and position (100, 50) this row is (80, 40), and (10, 5) maps to
        // (20 + 80, 10 + 40) = (100, 50). Rotated by a quarter turn the row is (110, 30) and the
        // point still lands on (100, 50).
        m[2][0] = -m_regX * m_scaleX * co + m_regY * m_scaleY * si + m_x;
        m[2][1] = -m_regX * m_scaleX * si - m_regY * m_scaleY * co + m_y;
        m[2][2] = 1.0f;
        m_matrixValid = true;
    }
    return m_localMatrix;
}

// Ancestors lose only their corners, since a child's change cannot alter their matrices. Code that
// makes corners stale on a linked instance must come through here, or the early stop in the loop
// below would leave higher ancestors with old bounds.
void Instance_Base::InvalidateTransform(bool matrixToo) {
    if (matrixToo) m_matrixValid = false;
    m_cornersValid = false;
    // An ancestor that is already stale has stale ancestors too: every path that makes a
    // movie's corners stale walks up, and a rebuild refreshes the children first.
    for (Instance_Movie* p = GetParent(); p && p->m_cornersValid; p = p->GetParent()) {
        p->m_cornersValid = false;
    }
}

bool Instance_Base::UpdateBounds(float corners[8]) {
    std::fill(corners, corners + 8, 0.0f);
    return true;
}

void Instance_Base::UpdateCachedBounds() {
    if (m_cornersValid) return;
    const Matrix3& m = GetLocalMatrix();
    float local[8] = {};
    bool has = true;
    // A clip rect replaces the content's bounds entirely; UpdateBounds is not asked. The rect 10,
    // 20, 30, 40 gives the corners (10, 20), (10, 60), (40, 20), (40, 60).
    if (m_boundsRectSet) {
        const float x = m_boundsRect[0], y = m_boundsRect[1];
        const float r = x + m_boundsRect[2], b = y + m_boundsRect[3];
        const float c[8] = {x, y, x, b, r, y, r, b};
        std::copy(c, c + 8, local);
    } else {
        has = UpdateBounds(local);
    }
    m_boundsEmpty = !has;
    if (has) {
        for (int i = 0; i < 4; ++i) {
            const Vector2 p = Transform(m, local[2 * i], local[2 * i + 1]);
            m_corners[2 * i] = p.x;
            m_corners[2 * i + 1] = p.y;
        }
    } else {
        // With nothing to bound, all four corners collapse onto the position, so GetBounds still
        // has a point to report. Callers must look at m_boundsEmpty to tell this from a real box.
        for (int i = 0; i < 4; ++i) {
            m_corners[2 * i] = m_x;
            m_corners[2 * i + 1] = m_y;
        }
    }
    m_cornersValid = true;
}

// The corners are already in the parent's space, so the walk to global space starts at the parent;
// starting here would apply the local matrix twice. All four corners are mapped before taking
// extremes because a rotated ancestor can make any of them the outermost.
void Instance_Base::GetBounds(float& minX, float& minY, float& maxX, float& maxY) {
    UpdateCachedBounds();
    Vector2 p[4];
    for (int i = 0; i < 4; ++i) p[i] = Vector2{m_corners[2 * i], m_corners[2 * i + 1]};
    if (Instance_Movie* parent = GetParent()) {
        for (Vector2& point : p) parent->LocalToGlobal(point);
    }
    minX = maxX = p[0].x;
    minY = maxY = p[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, p[i].x);
        maxX = std::max(maxX, p[i].x);
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
    }
}

// Works from the source corners and not from the cache, which holds them in the parent's space.
bool Instance_Base::GetLocalBounds(float& minX, float& minY, float& maxX, float& maxY) {
    float c[8] = {};
    if (m_boundsRectSet) {
        const float x = m_boundsRect[0], y = m_boundsRect[1];
        const float r = x + m_boundsRect[2], b = y + m_boundsRect[3];
        const float box[8] = {x, y, x, b, r, y, r, b};
        std::copy(box, box + 8, c);
    } else if (!UpdateBounds(c)) {
        minX = minY = maxX = maxY = 0.0f;
        return false;
    }
    // The corners need not come in rising order: a clip rect at x 10 with width -30 spans -20 to
    // 10.
    minX = maxX = c[0];
    minY = maxY = c[1];
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, c[2 * i]);
        maxX = std::max(maxX, c[2 * i]);
        minY = std::min(minY, c[2 * i + 1]);
        maxY = std::max(maxY, c[2 * i + 1]);
    }
    return true;
}

// This is the width of the global box, so ancestor scale and rotation count: content 100 wide
// under a parent of scale 2 measures 200.
float Instance_Base::GetWidth() {
    float x0, y0, x1, y1;
    GetBounds(x0, y0, x1, y1);
    return x1 - x0;
}

float Instance_Base::GetHeight() {
    float x0, y0, x1, y1;
    GetBounds(x0, y0, x1, y1);
    return y1 - y0;
}

// Applies this instance's matrix first and the root's last.
void Instance_Base::LocalToGlobal(Vector2& point) {
    for (Instance_Base* i = this; i; i = i->GetParent()) {
        point = Matrix3::TransformPoint(i->GetLocalMatrix(), point);
    }
}

// The inverse of LocalToGlobal, so the root's matrix must be undone first and this instance's
// last. The parent links run the other way, hence the chain is collected before any point is
// changed.
void Instance_Base::GlobalToLocal(Vector2& point) {
    Instance_Base* chain[64];
    std::vector<Instance_Base*> deep;
    size_t count = 0;
    for (Instance_Base* i = this; i; i = i->GetParent()) {
        if (count < 64) {
            chain[count] = i;
        } else {
            // Chains of up to 64 levels stay on the stack. At the 65th the first 64 are copied
            // over, so deep then holds the whole chain under the same indices.
            if (deep.empty()) deep.assign(chain, chain + 64);
            deep.push_back(i);
        }
        ++count;
    }
    // Counts down without an unsigned index passing below zero: a count of 3 visits 2, 1, 0.
    for (size_t k = count; k-- > 0;) {
        Instance_Base* i = deep.empty() ? chain[k] : deep[k];
        Matrix3 inverse;
        // A singular matrix (scale 0) has no inverse: the point stays as it is at that level.
        if (Matrix3::Invert(i->GetLocalMatrix(), inverse)) point = Matrix3::TransformPoint(inverse, point);
    }
}

// clang-format off
float Instance_Base::LocalToGlobalX(float x) { Vector2 p{x, 0.0f}; LocalToGlobal(p); return p.x; }
// These one-axis forms take the other coordinate as 0. Under rotation the answer depends on both,
// so it holds only for points on that axis: after a quarter turn about the origin, y 10 comes out
// as about 0.
float Instance_Base::LocalToGlobalY(float y) { Vector2 p{0.0f, y}; LocalToGlobal(p); return p.y; }
float Instance_Base::GlobalToLocalX(float x) { Vector2 p{x, 0.0f}; GlobalToLocal(p); return p.x; }
float Instance_Base::GlobalToLocalY(float y) { Vector2 p{0.0f, y}; GlobalToLocal(p); return p.y; }
// clang-format on

Matrix3 Instance_Base::WorldMatrix(const Matrix3& parentWorld) {
    return Matrix3::Multiply(parentWorld, GetLocalMatrix());
}

// The point comes in the parent's space and is taken into local space before the children are
// asked. A leaf never returns itself but reports its parent movie. Without hits the search ends at
// the first hit from the front; with hits it goes on and gathers movies, inner ones before the
// movies that hold them.
Handle_IMovie Instance_Base::HitTest(const Vector2& p, bool childlessTargets, bool inputOnly,
                                     std::vector<Handle_IMovie>* hits) {
    if (inputOnly && !m_inputEnabled) return Handle_IMovie{};
    UpdateCachedBounds();
    if (m_boundsEmpty) return Handle_IMovie{};
    float left = m_corners[0], right = m_corners[0], top = m_corners[1], bottom = m_corners[1];
    for (int i = 1; i < 4; ++i) {
        left = std::min(left, m_corners[2 * i]);
        right = std::max(right, m_corners[2 * i]);
        top = std::min(top, m_corners[2 * i + 1]);
        bottom = std::max(bottom, m_corners[2 * i + 1]);
    }
    // A cheap test against the box around the corners. Right and bottom edges are excluded, so
    // with boxes 0 to 10 and 10 to 20 a point at 10 hits only the second, and a box of zero size
    // is never hit. The negated form also turns away NaN.
    if (!(p.x >= left && p.x < right && p.y >= top && p.y < bottom)) return Handle_IMovie{};
    // Must be cleared before the children run, since a leaf that is hit sets the mark on its
    // parent.
    m_hitMark = false;

    Matrix3 inverse;
    // A scale of 0 leaves no inverse, so such an instance cannot be hit.
    if (!Matrix3::Invert(GetLocalMatrix(), inverse)) return Handle_IMovie{};
    const Vector2 local = Matrix3::TransformPoint(inverse, p);

    if (m_kind != InstanceKind::Movie) {
        if (m_kind == InstanceKind::Image &&
            !(local.x >= 0.0f && local.y >= 0.0f && HitTestPixel(local.x, local.y))) {
            return Handle_IMovie{};
        }
        Instance_Movie* parent = GetParent();
        if (!parent) return Handle_IMovie{};
        if (hits && !parent->m_hitMark) {
            hits->push_back(parent->m_handle);
            // Tells the parent, once its loop is over, that it is already in the list.
            parent->m_hitMark = true;
        }
        return parent->m_handle;
    }

    auto* movie = static_cast<Instance_Movie*>(this);
    bool found = false;
    // The list may arrive with entries from earlier siblings; only growth beyond this size means a
    // hit below this movie.
    const size_t before = hits ? hits->size() : 0;
    const std::vector<Instance_Base*>& draw = movie->GetDrawList();
    for (size_t k = draw.size(); k-- > 0;) {
        if (k >= draw.size()) continue;  // a child's test cannot change the list, but be safe
        Instance_Base* child = draw[k];
        if (child->m_kind == InstanceKind::Effect) continue;
        // Another leaf could only name this same movie again, but a nested movie may still add
        // itself and its own descendants.
        if (found && child->m_kind != InstanceKind::Movie) continue;
        const Handle_IMovie result = child->HitTest(local, childlessTargets, inputOnly, hits);
        if (!hits) {
            // The list is walked from its end, so the first result is the frontmost.
            if (result.IsValid()) return result;
        } else if (hits->size() > before) {
            found = true;
        }
    }
    if (childlessTargets || m_boundsRectSet) {
        // Only a movie with no children can itself be the target here.
        if (!movie->GetChildren().empty()) return Handle_IMovie{};
        if (hits && !m_hitMark) hits->push_back(m_handle);
        return m_handle;
    }
    // Without a list found is still false, as a hit would have returned from the loop, so hits is
    // non-null past this point.
    if (!found || m_hitMark) return Handle_IMovie{};
    hits->push_back(m_handle);
    m_hitMark = true;
    return m_handle;
}

Handle_IMovie Instance_Base::GetInstanceAt(const Vector2& globalPoint) {
    Vector2 p = globalPoint;
    // HitTest expects the parent's space; an instance without a parent takes the global point as
    // it is.
    if (Instance_Movie* parent = GetParent()) parent->GlobalToLocal(p);
    return HitTest(p, false, false, nullptr);
}

bool Instance_Base::IsOffScreen() {
    ISceneHost* host = GetSceneHost();
    const float width = host ? static_cast<float>(host->GetScreenWidth()) : 1024.0f;
    const float height = host ? static_cast<float>(host->GetScreenHeight()) : 768.0f;
    float x0, y0, x1, y1;
    GetBounds(x0, y0, x1, y1);
    // The comparisons are strict, so a box that only touches an edge counts as on screen: on a
    // 1024 wide screen, a left edge at 1024 is not off. Without a host the screen is taken as 1024
    // by 768.
    return x1 < 0.0f || y1 < 0.0f || x0 > width || y0 > height;
}

// ---- debug ----

void Instance_Base::DumpDebugInfo() {
    std::string path;
    std::vector<const Instance_Base*> chain;
    for (const Instance_Base* i = GetParent(); i; i = i->GetParent()) chain.push_back(i);
    // Unlike in GetPath, a dot follows each ancestor even when its name is empty.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += WideToNarrow((*it)->m_name) + ".";
    path += WideToNarrow(m_name);
    std::string line = "-={" + path + "}=-";
    if (const RInstanceClass* cls = instance_cast<RInstanceClass>(GetClass())) {
        line += " (" + WideToNarrow(cls->GetDisplayName()) + ")";
    }
    if (ISceneHost* host = GetSceneHost()) host->Print(NarrowToWide(line));
    float x0, y0, x1, y1;
    GetBounds(x0, y0, x1, y1);
    // Position, scale and rotation are relative to the parent, while the last four numbers are
    // global bounds.
    PrintLine(FormatText("A: %.2f P: %.1f %.1f S: %.2f %.2f R: %.3f @ %.1f,%.1f x %.1f,%.1f", m_opacity, m_x,
                         m_y, m_scaleX, m_scaleY, m_rotation, x0, y0, x1, y1));
}

void Instance_Base::OnConsoleCommand(const std::vector<WString>& words) {
    if (words.empty()) return;
    const WString& c = words[0];
    // A missing word reads as 0, so "setp 5" moves to (5, 0) and "sets 2" sets the y scale to 0.
    auto num = [&](size_t i) { return i < words.size() ? StringUtil::ToFloat(words[i]) : 0.0f; };
    if (c == u"delete") {
        // Leaves event handlers attached, and is refused like any other removal for a timeline
        // child whose parent is not frozen.
        RemoveFromParent(false);
    } else if (c == u"inspect") {
        DumpDebugInfo();
    } else if (c == u"movetofront") {
        MoveToFront();
    } else if (c == u"movetoback") {
        MoveToBack();
    } else if (c == u"seta") {
        SetOpacity(num(1));
    } else if (c == u"setp") {
        SetPosition(num(1), num(2));
    } else if (c == u"setr") {
        m_rotation = num(1);
        InvalidateTransform(true);
    } else if (c == u"sets") {
        SetScale(num(1), num(2));
    } else if (c == u"setreg") {
        SetRegistrationPoint(num(1), num(2));
    } else if (c == u"getbounds") {
        float x0, y0, x1, y1;
        GetBounds(x0, y0, x1, y1);
        PrintLine(FormatText("Bounds: %f  %f  %f  %f", x0, y0, x1, y1));
    } else if (c == u"ltog") {
        Vector2 p{num(2), num(3)};
        LocalToGlobal(p);
        PrintLine(FormatText("Global: %f %f", p.x, p.y));
    } else if (c == u"gtol") {
        Vector2 p{num(2), num(3)};
        GlobalToLocal(p);
        PrintLine(FormatText("Local: %f %f", p.x, p.y));
    } else if (c == u"setcolor") {
        if (m_kind == InstanceKind::Image) {
            SetColor(words.size() > 1 ? StringUtil::ToUInt(words[1]) : 0u);
        } else {
            PrintLine("Only works on images.");
        }
    } else if (c == u"setmaterial") {
        // Both words replace the whole flag word; any other word changes nothing.
        if (words.size() > 1 && words[1] == u"mask") SetRenderFlags(RenderFlags::kMaskLayer);
        if (words.size() > 1 && words[1] == u"maskedalpha") {
            SetRenderFlags(RenderFlags::kAlpha | RenderFlags::kMaskedIn);
        }
    }
}

}  // namespace ZelvEngine
