/*
 * Draws an inspector for one scene instance and edits that instance through presses and arrow
 * keys. Draw rebuilds the panels and registers hot rectangles that carry a kind and a value;
 * OnMouseDown finds the one under the mouse and gives it to Press, which changes the page's own
 * state or the instance, and the next Draw shows the result. The current instance is kept as a
 * handle and resolved again on use, with the root as fallback. In tweak mode OnTweakKey moves,
 * scales, rotates or resizes it; the button that ends the mode compares snapshots and saves the
 * differences as XML.
 */
#include "engine/ui/ConsoleOverlayInstanceTree.h"

#include "engine/core/StringUtil.h"

#include "engine/core/FrameClock.h"
#include "engine/files/UserData.h"
#include "engine/files/XmlNode.h"
#include "engine/render/RenderCanvas.h"
#include "engine/render/RenderFlags.h"
#include "engine/scene/InstanceImage.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/scene/TextInstance.h"
#include "engine/ui/UserInterface.h"
#include "platform/os/NativeWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace ZelvEngine {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kTextSize = 10;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Text colour for instances that are not visible, in the child list and in the title row.
constexpr uint32_t kDimmed = 0xFF808080u;
constexpr uint32_t kPanelFill = 0xD0181820u;
constexpr uint32_t kPanelLine = 0xFF707080u;
constexpr uint32_t kTitleFill = 0xFF303060u;
constexpr uint32_t kButtonFill = 0xFF303030u;
constexpr uint32_t kButtonOnFill = 0xFF306030u;
constexpr uint32_t kButtonLine = 0xFFA0A0A0u;
// The debug font is fixed-pitch; the layout assumes this advance so that it does not depend on
// a font being loaded.
constexpr float kCharWidth = 6.0f;
constexpr float kTitleHeight = 14.0f;
constexpr float kButtonHeight = 13.0f;
// Larger than kButtonHeight, which leaves a gap of 9 between the hot rectangles of neighbouring
// rows.
constexpr float kRowHeight = 22.0f;

// The step cycles of the tweak panel.
constexpr float kMoveSteps[] = {1.0f, 10.0f, 0.1f};
// Shared by scale and rotation. The cycle runs 1, 10, 0.001, 0.01, 0.1 and back to 1.
constexpr float kFineSteps[] = {1.0f, 10.0f, 0.001f, 0.01f, 0.1f};

template <size_t N>
float NextStep(const float (&steps)[N], float step) {
    // Exact float comparison works because the step passed in is one that came out of the same
    // table. From kMoveSteps, 1 gives 10, 10 gives 0.1 and 0.1 wraps to 1; a value not in the
    // table starts the cycle at its first entry.
    for (size_t i = 0; i < N; ++i) {
        if (steps[i] == step) return steps[(i + 1) % N];
    }
    return steps[0];
}

// FormatText as a wide string.
#define WideText(...) NarrowToWide(FormatText(__VA_ARGS__))

WString BlendLabel(uint32_t flags) {
    // The masked bits are used as the mode number without a shift, as kCycleBlendMode in Press
    // also does. A mode without a name is shown by its number.
    const uint32_t mode = flags & RenderFlags::kBlendMask;
    if (const char* name = BlendModeName(mode)) return NarrowToWide(name);
    return WideText("Blend %u", mode);
}

// "<class>: <path>", a text instance followed by = "<text>".
WString Label(Instance_Base& instance, const WString& name) {
    RClass* cls = instance.GetClass();
    WString label = NarrowToWide(cls ? cls->GetName() : "?") + u": " + name;
    if (const Instance_Text* text = instance_cast<Instance_Text>(&instance))
        label += u" = \"" + text->GetText() + u"\"";
    return label;
}

// The first image of the subtree, depth first in draw order.
Instance_Image* FirstImage(Instance_Base& instance) {
    if (Instance_Image* image = AsImage(&instance)) return image;
    // The kind check is what makes the static_cast below valid; other kinds have no children to
    // search.
    if (instance.GetKind() != InstanceKind::Movie) return nullptr;
    for (Instance_Base* child : static_cast<Instance_Movie&>(instance).GetDrawList()) {
        if (Instance_Image* image = FirstImage(*child)) return image;
    }
    return nullptr;
}

// Appends one changed property as an element with two children, from and to, each holding the
// attributes a and b. A move from 10,20 to 11,20 gives a position element whose from has x
// 10.000000 and y 20.000000 and whose to has x 11.000000 and y 20.000000.
void AddGroup(XmlNode& tweak, const char16_t* name, const char16_t* a, const char16_t* b,
              const std::string& fromA, const std::string& fromB, const std::string& toA,
              const std::string& toB) {
    auto group = std::make_unique<XmlNode>();
    group->SetName(name);
    auto from = std::make_unique<XmlNode>();
    from->SetName(u"from");
    from->SetAttribute(a, NarrowToWide(fromA));
    from->SetAttribute(b, NarrowToWide(fromB));
    auto to = std::make_unique<XmlNode>();
    to->SetName(u"to");
    to->SetAttribute(a, NarrowToWide(toA));
    to->SetAttribute(b, NarrowToWide(toB));
    // Moving passes ownership to the parent and leaves the local pointer empty, so the attributes
    // have to be set before this.
    group->AddChild(std::move(from));
    group->AddChild(std::move(to));
    tweak.AddChild(std::move(group));
}

// Immediate-mode widgets on the page canvas.
class Painter {
public:
    explicit Painter(CRenderCanvas& canvas) : m_canvas(canvas) {}

    // The outline comes last so that the fill and the title bar do not cover it.
    void Panel(const char* title, float x1, float y1, float x2, float y2) {
        m_canvas.DrawRect(Vector2{x1, y1}, Vector2{x2, y2}, kPanelFill, true);
        m_canvas.DrawRect(Vector2{x1, y1}, Vector2{x2, y1 + kTitleHeight}, kTitleFill, true);
        m_canvas.DrawRect(Vector2{x1, y1}, Vector2{x2, y2}, kPanelLine, false);
        Text(x1 + 4, y1 + 2, NarrowToWide(title), kWhite);
    }
    void Text(float x, float y, const WString& text, uint32_t color) {
        m_canvas.DrawText(Vector2{x, y}, kTextSize, color, text);
    }
    // A button with its hot rectangle; returns its width.
    float Button(float x, float y, const WString& label, uint32_t kind, uint32_t value, bool on = false) {
        // The returned width lets a caller place the next item in the row: "Up" is 2 * 6 + 8 = 20
        // wide.
        const float width = float(label.size()) * kCharWidth + 8.0f;
        Box(x, y, x + width, y + kButtonHeight, kind, value, on ? kButtonOnFill : kButtonFill);
        Text(x + 4, y + 1, label, kWhite);
        return width;
    }
    // The hot rectangle has the same corners as the drawn one, so what is seen is what can be
    // pressed. The sub-kind stays 0, which OnMouseDown requires.
    void Box(float x1, float y1, float x2, float y2, uint32_t kind, uint32_t value, uint32_t fill) {
        m_canvas.DrawRect(Vector2{x1, y1}, Vector2{x2, y2}, fill, true);
        m_canvas.DrawRect(Vector2{x1, y1}, Vector2{x2, y2}, kButtonLine, false);
        m_canvas.AddHotRect(Vector2{x1, y1}, Vector2{x2, y2}, HotSpotData{kind, 0, value, 0});
    }
    // A small square button with an arrow up or down.
    void ArrowButton(float x, float y, bool up, uint32_t kind, uint32_t value) {
        // With s = 13 the upward arrow has its tip at 6.5,3 and its base from 3,10 to 10,10, a
        // margin of 3 inside the box.
        const float s = kButtonHeight;
        Box(x, y, x + s, y + s, kind, value, kButtonFill);
        if (up)
            m_canvas.DrawTriangle(Vector2{x + s / 2, y + 3}, Vector2{x + s - 3, y + s - 3},
                                  Vector2{x + 3, y + s - 3}, kWhite, true);
        else
            m_canvas.DrawTriangle(Vector2{x + 3, y + 3}, Vector2{x + s - 3, y + 3},
                                  Vector2{x + s / 2, y + s - 3}, kWhite, true);
    }

private:
    // Only borrowed: a Painter is made on the stack for one panel and must not outlive the canvas.
    CRenderCanvas& m_canvas;
};

}  // namespace

// Defined here, where XmlNode.h is included, because destroying the document held by m_document
// needs the complete type.
CConsoleOverlayInstanceTree::CConsoleOverlayInstanceTree() = default;
CConsoleOverlayInstanceTree::~CConsoleOverlayInstanceTree() = default;

CConsoleOverlayInstanceTree& CConsoleOverlayInstanceTree::Page() {
    // One object serves every interface, so its selection, steps and tweak document are shared
    // between them; Resolve below keeps a handle of one interface from being used in another.
    static CConsoleOverlayInstanceTree page;
    return page;
}

WString CConsoleOverlayInstanceTree::GetName() const { return u"Instance Tree"; }

namespace {

// A handle of this page lives longer than any one interface: it resolves only in the table of
// the interface asking.
Instance_Base* Resolve(UserInterface& owner, const Handle_IMovie& handle) {
    return handle.table == &owner.GetHandleTable() ? handle.Get() : nullptr;
}

}  // namespace

// When the selected instance is gone or belongs to another interface, the selection itself is
// replaced by the root, so the old one does not come back later. Null is returned only if the root
// handle does not resolve either.
Instance_Base* CConsoleOverlayInstanceTree::Current(UserInterface& owner) {
    if (Instance_Base* current = Resolve(owner, m_current)) return current;
    m_current = owner.GetRootHandle();
    return Resolve(owner, m_current);
}

TweakSnapshot CConsoleOverlayInstanceTree::TakeSnapshot(const Handle_IMovie& instance) {
    TweakSnapshot s;
    Instance_Base* i = instance.Get();
    // A handle that does not resolve yields the default snapshot, not an error.
    if (!i) return s;
    s.x = i->GetX();
    s.y = i->GetY();
    s.scaleX = i->GetScaleX();
    s.scaleY = i->GetScaleY();
    s.rotation = i->GetRotation();
    // Only text instances have a box. For others width and height keep their defaults in both
    // snapshots, so they never produce a size group.
    if (const Instance_Text* text = instance_cast<Instance_Text>(i)) {
        s.width = int32_t(text->GetBoxWidth());
        s.height = int32_t(text->GetBoxHeight());
    }
    return s;
}

// Compares the target with the start snapshot and adds a tweak element holding only the groups
// that differ. The end snapshot is overwritten in every case, even when false is returned because
// the target is gone or nothing changed.
bool CConsoleOverlayInstanceTree::WriteTweakRecord(const Handle_IMovie& target, const TweakSnapshot& start,
                                                   TweakSnapshot& end, XmlNode& document) {
    end = TakeSnapshot(target);
    Instance_Base* instance = target.Get();
    if (!instance) return false;
    auto tweak = std::make_unique<XmlNode>();
    tweak->SetName(u"tweak");
    tweak->SetAttribute(u"instance", instance->GetPath());
    tweak->SetAttribute(u"sourcedefinition", instance->GetDefinitionName());
    bool any = false;
    // The comparison is exact and looks at the end result, not at the keys pressed: from x = 10,
    // one step of 1 right and one left gives 10 again and no position group. Steps of 0.1 may
    // leave a rounding rest that counts as a change.
    if (start.x != end.x || start.y != end.y) {
        AddGroup(*tweak, u"position", u"x", u"y", FormatText("%f", double(start.x)),
                 FormatText("%f", double(start.y)), FormatText("%f", double(end.x)),
                 FormatText("%f", double(end.y)));
        any = true;
    }
    if (start.scaleX != end.scaleX || start.scaleY != end.scaleY) {
        AddGroup(*tweak, u"scale", u"x", u"y", FormatText("%f", double(start.scaleX)),
                 FormatText("%f", double(start.scaleY)), FormatText("%f", double(end.scaleX)),
                 FormatText("%f", double(end.scaleY)));
        any = true;
    }
    if (start.rotation != end.rotation) {
        // The instance holds radians; the record gives both units. A rotation of 0.5 is written as
        // 0.500000 and 28.647890 degrees.
        const double from = start.rotation, to = end.rotation;
        AddGroup(*tweak, u"rotation", u"cwradians", u"cwdegrees", FormatText("%f", from),
                 FormatText("%f", from * 180.0 / kPi), FormatText("%f", to),
                 FormatText("%f", to * 180.0 / kPi));
        any = true;
    }
    if (start.width != end.width || start.height != end.height) {
        AddGroup(*tweak, u"size", u"cx", u"cy", FormatText("%d", start.width), FormatText("%d", start.height),
                 FormatText("%d", end.width), FormatText("%d", end.height));
        any = true;
    }
    // Dropping the element here keeps empty tweak entries out of the document.
    if (!any) return false;
    document.AddChild(std::move(tweak));
    return true;
}

void CConsoleOverlayInstanceTree::LeaveTweakMode(UserInterface& owner) {
    m_tweakMode = false;
    // Created once and then kept, so the records of later tweaks are added to the earlier ones and
    // each save writes them all.
    if (!m_document) {
        m_document = std::make_unique<XmlNode>();
        m_document->SetName(u"root");
    }
    // A target that is gone or belongs to another interface becomes an empty handle, for which no
    // record is added.
    const Handle_IMovie target = Resolve(owner, m_tweakTarget) ? m_tweakTarget : Handle_IMovie{};
    WriteTweakRecord(target, m_start, m_end, *m_document);
    // Cleared only after the record is written, since it needs both the target and the start
    // values.
    m_tweakTarget = Handle_IMovie{};
    m_start = TweakSnapshot{};
    m_end = TweakSnapshot{};
    // Plain text, so a designer can read it; saved even when nothing changed.
    UserData::SaveXml(*m_document, UserData::Get(), u"tweaks.xml", UserData::FolderKind::SavedGames, false);
}

// ---- drawing ------------------------------------------------------------------------------

void CConsoleOverlayInstanceTree::Draw(UserInterface& owner, const Handle_IMovie& pageMovie,
                                       const OverlayRect& rect) {
    Instance_Base* page = Resolve(owner, pageMovie);
    CRenderCanvas* canvas = page ? dynamic_cast<CRenderCanvas*>(page->GetCanvas(true)) : nullptr;
    if (canvas) canvas->Clear();
    // Resolved before the canvas check, so a lost selection falls back to the root even when there
    // is nothing to draw on.
    Instance_Base* current = Current(owner);
    if (!current) return;
    // The root cannot be tweaked: if the mode is switched on there, the next drawing switches it
    // off again, without saving.
    if (!current->GetParent()) m_tweakMode = false;
    if (!canvas) return;

    const float left = float(rect.left), top = float(rect.top), right = float(rect.right),
                bottom = float(rect.bottom);
    if (m_dimBackground && !m_tweakMode)
        canvas->DrawRect(Vector2{left, top}, Vector2{right, bottom}, kDimColor, true);

    // The tweak panel takes the same place as the image panel, so only one of the two sets is
    // drawn.
    if (!m_tweakMode) {
        DrawCurrentPanel(*canvas, *current);
        DrawChildPanel(*canvas, *current, rect);
        DrawImagePanel(*canvas, *current);
    } else {
        DrawTweakPanel(*canvas);
    }
    DrawPropertiesPanel(*canvas, *current, rect);

    if (m_locate) {
        const double seconds =
            m_clock ? m_clock() : (FrameClock::Instance() ? FrameClock::Instance()->GameTimeSeconds() : 0.0);
        // Doubling the time makes the frame blink twice a second, shown for the first quarter
        // second of each half: 3.1 s gives 6.2 and is drawn, 3.3 s gives 6.6 and is not.
        const double twice = seconds * 2.0;
        if (twice - std::floor(twice) < 0.5) {
            float minX, minY, maxX, maxY;
            current->GetBounds(minX, minY, maxX, maxY);
            Vector2 a{minX, minY}, b{maxX, maxY};
            // The bounds are taken as global coordinates, while the canvas draws in those of the
            // page movie.
            page->GlobalToLocal(a);
            page->GlobalToLocal(b);
            canvas->DrawRect(a, b, kWhite, false);
        }
    }
}

void CConsoleOverlayInstanceTree::DrawCurrentPanel(CRenderCanvas& canvas, Instance_Base& current) {
    Painter paint(canvas);
    paint.Panel("Current Instance", 25, 35, 775, 85);
    float x = 30;
    // Without a parent there is no Up button and the label starts at 30; with one it starts at 30
    // + 20 + 6 = 56.
    if (current.GetParent()) x += paint.Button(x, 53, u"Up", kHotButton, kSelectParent) + 6;
    paint.Text(x, 54, Label(current, current.GetPath()), current.GetVisible() ? kWhite : kDimmed);
    x = 30;
    x += paint.Button(x, 68, WideText("Dim Background: %s", m_dimBackground ? "On" : "Off"), kHotButton,
                      kDimBackground) +
         6;
    paint.Button(x, 68, u"Next Bookmark", kHotButton, kNextBookmark);
}

void CConsoleOverlayInstanceTree::DrawChildPanel(CRenderCanvas& canvas, Instance_Base& current,
                                                 const OverlayRect& rect) {
    Painter paint(canvas);
    const float bottom = float(rect.bottom) - 15;
    paint.Panel("Child Instances", 25, 120, 510, bottom);
    // Instances that are not movies have no children; the panel then stays empty.
    Instance_Movie* movie = AsMovie(&current);
    if (!movie) return;
    const std::vector<Instance_Base*>& list = movie->GetDrawList();
    // If the list has shrunk so far that first lies past its end, end becomes the list size and
    // the loop draws no rows; Previous Page is still offered.
    const size_t first = size_t(m_listPage) * kChildrenPerPage;
    const size_t end = std::min(list.size(), first + kChildrenPerPage);
    float y = 140;
    for (size_t i = first; i < end; ++i, y += kRowHeight) {
        Instance_Base& child = *list[i];
        // The index into the whole draw list, not into the page, so Press can use it without
        // knowing which page was shown.
        const uint32_t index = uint32_t(i);
        paint.ArrowButton(30, y, true, kHotChildUp, index);
        paint.ArrowButton(30 + kButtonHeight + 4, y, false, kHotChildDown, index);
        // The row's label starts at 30 + 2 * 17 = 64, right of both arrows, and can be pressed up
        // to 505.
        const float x = 30 + 2 * (kButtonHeight + 4);
        canvas.AddHotRect(Vector2{x, y}, Vector2{505, y + kButtonHeight},
                          HotSpotData{kHotSelectChild, 0, index, 0});
        paint.Text(x + 2, y + 1, Label(child, child.GetName()), child.GetVisible() ? kWhite : kDimmed);
    }
    const float buttons = bottom - kButtonHeight - 5;
    if (m_listPage > 0) paint.Button(30, buttons, u"Previous Page", kHotButton, kPreviousPage);
    if (end < list.size()) paint.Button(420, buttons, u"Next Page", kHotButton, kNextPage);
}

void CConsoleOverlayInstanceTree::DrawImagePanel(CRenderCanvas& canvas, Instance_Base& current) {
    Painter paint(canvas);
    paint.Panel("Instance Image", 525, 120, 775, 370);
    Instance_Image* image = FirstImage(current);
    if (!image) return;
    float uv[4];
    uint32_t size[2] = {};
    const int32_t texture = image->GetTextureInfo(uv, size, nullptr);
    // A zero side would divide by zero in the scale below.
    if (!texture || size[0] == 0 || size[1] == 0) return;
    // Fitted into the panel below its title, keeping the picture's proportions.
    const float areaX = 530, areaY = 120 + kTitleHeight + 5, areaW = 240, areaH = 370 - 5 - areaY;
    // The smaller ratio wins, so both sides fit; small pictures are enlarged too. A picture of 480
    // by 113 in the area of 240 by 226 gets min(0.5, 2) = 0.5, becomes 240 by 56.5 and is centred
    // with its top at 223.75.
    const float scale = std::min(areaW / float(size[0]), areaH / float(size[1]));
    const float w = float(size[0]) * scale, h = float(size[1]) * scale;
    const float x = areaX + (areaW - w) / 2, y = areaY + (areaH - h) / 2;
    canvas.DrawTexturedRect(Vector2{x, y}, Vector2{x + w, y + h}, kWhite, texture, uv);
}

void CConsoleOverlayInstanceTree::DrawTweakPanel(CRenderCanvas& canvas) {
    Painter paint(canvas);
    paint.Panel("Tweaking", 525, 120, 775, 370);
    const float x = 530;
    // Both helpers below advance y through their capture. Four headings of 16 and seven buttons of
    // 17 bring it from 140 to 323, inside the panel that ends at 370; new rows have to fit in what
    // is left.
    float y = 140;
    auto heading = [&](const char* text) {
        paint.Text(x, y, NarrowToWide(text), kWhite);
        y += 16;
    };
    auto button = [&](const WString& label, uint32_t value) {
        paint.Button(x + 10, y, label, kHotButton, value);
        y += 17;
    };
    heading("Movement (Arrow Keys)");
    button(WideText("Move by %g Pixel(s)", double(m_moveStep)), kCycleMoveStep);
    button(u"Snap to Pixel", kSnapToPixel);
    heading("Scaling (Shift + Arrow Keys)");
    button(WideText("Adjust Scale by %g", double(m_scaleStep)), kCycleScaleStep);
    button(u"Reset Scale to 1, 1", kResetScale);
    heading("Rotation (Ctrl + Arrow Keys)");
    button(WideText("Adjust Rotation by %g Deg", double(m_rotationStep)), kCycleRotationStep);
    button(u"Reset Rotation to 0 Deg", kResetRotation);
    heading("Text Size (Ctrl + Shift + Arrow Keys)");
    button(WideText("Resize by %d Pixel(s)", m_sizeStep), kToggleSizeStep);
}

void CConsoleOverlayInstanceTree::DrawPropertiesPanel(CRenderCanvas& canvas, Instance_Base& current,
                                                      const OverlayRect& rect) {
    Painter paint(canvas);
    paint.Panel("Instance Properties", 525, 405, 775, float(rect.bottom) - 15);
    const uint32_t flags = current.GetRenderFlags();
    const float x = 530;
    float y = 425;
    auto button = [&](const WString& label, uint32_t value, bool on = false) {
        paint.Button(x, y, label, kHotButton, value, on);
        y += 17;
    };
    button(current.GetVisible() ? u"Visible" : u"Invisible", kToggleVisible);
    button(current.GetInputEnabled() ? u"Input Enabled" : u"Input Disabled", kToggleInput);
    button(BlendLabel(flags), kCycleBlendMode);
    // Masked In is tested before Masked Out, in the same order as kCycleMask in Press, so the
    // label matches the state from which the next press moves on.
    button((flags & RenderFlags::kMaskedIn)    ? u"Masked In"
           : (flags & RenderFlags::kMaskedOut) ? u"Masked Out"
                                               : u"Not Masked",
           kCycleMask);
    button((flags & RenderFlags::kMaskClear) ? u"Mask Clear" : u"No Mask Clear", kToggleMaskClear);
    button(u"Locate", kToggleLocate, m_locate);
    button(u"Tweak", kToggleTweak, m_tweakMode);
    y += 4;
    paint.Text(x, y, WideText("Pos=(%.2f,%.2f)", double(current.GetX()), double(current.GetY())), kWhite);
    paint.Text(x, y + 13,
               WideText("Scale=(%.3f,%.3f)", double(current.GetScaleX()), double(current.GetScaleY())),
               kWhite);
    paint.Text(x, y + 26, WideText("Rot=(%.3f)", double(current.GetRotation())), kWhite);
}

// ---- input --------------------------------------------------------------------------------

bool CConsoleOverlayInstanceTree::OnMouseDown(UserInterface& owner, const Handle_IMovie& pageMovie,
                                              int32_t button, uint32_t /*flags*/, uint32_t /*extra*/) {
    // Other buttons are left to the caller. Button 0 is taken from here on, even when it hits
    // nothing, so such a press does not go further.
    if (button != 0) return false;
    Instance_Base* page = Resolve(owner, pageMovie);
    CRenderCanvas* canvas = page ? dynamic_cast<CRenderCanvas*>(page->GetCanvas(false)) : nullptr;
    if (!canvas) return true;
    Vector2 point{float(owner.GetMouseX()), float(owner.GetMouseY())};
    page->GlobalToLocal(point);
    HotSpotData hit;
    // Drawing and testing both use page coordinates, hence the conversion above. Spots with
    // another sub-kind or a kind above kHotButton are ignored.
    if (canvas->HitTest(point, &hit) && hit.code2 == 0 && hit.code1 <= kHotButton)
        Press(owner, hit.code1, hit.value1);
    return true;
}

// For a child row the value is an index into the draw list; for kHotButton it names the command.
void CConsoleOverlayInstanceTree::Press(UserInterface& owner, uint32_t kind, uint32_t value) {
    Instance_Base* current = Current(owner);
    if (!current) return;
    if (kind != kHotButton) {
        Instance_Movie* movie = AsMovie(current);
        if (!movie) return;
        const std::vector<Instance_Base*>& list = movie->GetDrawList();
        // The index comes from the last drawing; the list may have changed since.
        if (value >= list.size()) return;
        Instance_Base* child = list[value];
        if (kind == kHotSelectChild) {
            m_current = child->GetHandle();
            // The page number belonged to the previous child list and may lie past the end of the
            // new one.
            m_listPage = 0;
        } else if (kind == kHotChildUp) {
            // The ends of the list do not wrap: child 0 does not move up and the last one does not
            // move down.
            if (value > 0) movie->MoveInDrawList(child, value - 1);
        } else if (kind == kHotChildDown) {
            if (value + 1 < list.size()) movie->MoveInDrawList(child, value + 1);
        }
        return;
    }

    const uint32_t flags = current->GetRenderFlags();
    switch (value) {
    case kDimBackground: m_dimBackground = !m_dimBackground; break;
    case kSelectParent:
        if (Instance_Movie* parent = current->GetParent()) {
            m_current = parent->GetHandle();
            m_listPage = 0;
        }
        break;
    case kToggleVisible:
        // The overlay is drawn under the root: hidden, the root would take the console, the
        // only way to show it again, with it.
        if (current->GetParent()) current->SetVisible(!current->GetVisible());
        break;
    case kToggleInput: current->SetInputEnabled(!current->GetInputEnabled()); break;
    case kCycleBlendMode:
        // Only the blend bits change and the other flags are kept. The modulo wraps the last mode,
        // kBlendModeCount - 1, back to 0.
        current->SetRenderFlags((flags & ~RenderFlags::kBlendMask) |
                                (((flags & RenderFlags::kBlendMask) + 1) % kBlendModeCount));
        break;
    case kCycleMask:
        // Cycles from not masked to masked in, then masked out, then not masked. The old mask is
        // switched off before the next one goes on, so this step does not leave both set.
        if (flags & RenderFlags::kMaskedIn) {
            current->ToggleMaskIn(false);
            current->ToggleMaskOut(true);
        } else if (flags & RenderFlags::kMaskedOut) {
            current->ToggleMaskOut(false);
        } else {
            current->ToggleMaskIn(true);
        }
        break;
    case kToggleMaskClear: current->ToggleMaskClear(!(flags & RenderFlags::kMaskClear)); break;
    case kToggleLocate: m_locate = !m_locate; break;
    case kPreviousPage:
        if (m_listPage > 0) --m_listPage;
        break;
    // No upper check here: the button is drawn only while children remain beyond the shown page.
    case kNextPage: ++m_listPage; break;
    case kToggleTweak:
        if (m_tweakMode) {
            LeaveTweakMode(owner);
        } else {
            m_tweakMode = true;
            m_tweakTarget = current->GetHandle();
            // Both snapshots start out equal; m_start is what the final state is compared with
            // when the mode ends.
            m_start = m_end = TakeSnapshot(m_tweakTarget);
        }
        break;
    case kCycleMoveStep: m_moveStep = NextStep(kMoveSteps, m_moveStep); break;
    // floor rounds toward negative infinity, so -1.5 becomes -2 and not -1.
    case kSnapToPixel: current->SetPosition(std::floor(current->GetX()), std::floor(current->GetY())); break;
    case kCycleScaleStep: m_scaleStep = NextStep(kFineSteps, m_scaleStep); break;
    case kResetScale: current->SetScale(1.0f, 1.0f); break;
    case kCycleRotationStep: m_rotationStep = NextStep(kFineSteps, m_rotationStep); break;
    case kResetRotation: current->SetRotation(0.0f); break;
    case kToggleSizeStep: m_sizeStep = m_sizeStep == 1 ? 10 : 1; break;
    case kNextBookmark: {
        const std::vector<Handle_IMovie>& marks = owner.GetBookmarks();
        const size_t n = marks.size();
        // Starts after the last bookmark used and skips those that do not resolve here. With three
        // marks and index 2, k = 1 gives 3 % 3 = 0. k runs up to n, so the starting mark is tried
        // last. An empty list never enters the loop, which also avoids the modulo by zero.
        for (size_t k = 1; k <= n; ++k) {
            const size_t i = (size_t(std::max(m_bookmarkIndex, 0)) + k) % n;
            if (Resolve(owner, marks[i])) {
                m_bookmarkIndex = int32_t(i);
                m_current = marks[i];
                break;
            }
        }
        break;
    }
    default: break;
    }
}

bool CConsoleOverlayInstanceTree::OnKeyDown(UserInterface& owner, const Handle_IMovie& /*pageMovie*/,
                                            uint32_t key) {
    // The modifier state is read here and passed on as arguments, so OnTweakKey itself does not
    // depend on the keyboard.
    return OnTweakKey(owner, key, platform::os::IsShiftHeld(), platform::os::IsCtrlHeld());
}

bool CConsoleOverlayInstanceTree::OnTweakKey(UserInterface& owner, uint32_t key, bool shift, bool ctrl) {
    // The range check relies on the four arrow codes lying together, with kKeyLeft lowest and
    // kKeyDown highest.
    if (!m_tweakMode || key < kKeyLeft || key > kKeyDown) return false;
    Instance_Base* current = Current(owner);
    if (!current) return false;
    const bool horizontal = key == kKeyLeft || key == kKeyRight;
    // Left and Up lower the value, Right and Down raise it, for position, scale and box size
    // alike.
    const float sign = (key == kKeyLeft || key == kKeyUp) ? -1.0f : 1.0f;
    // Tested first, because the branches for a single modifier would also match when both are
    // held.
    if (ctrl && shift) {
        Instance_Text* text = instance_cast<Instance_Text>(current);
        // The key still counts as taken, although an instance without a text box has nothing to
        // resize.
        if (!text) return true;
        // The box is unsigned: it stops at 0 rather than wrapping to a huge size.
        const int64_t step = int64_t(sign) * m_sizeStep;
        if (horizontal)
            text->SetBoxWidth(uint32_t(std::max<int64_t>(0, int64_t(text->GetBoxWidth()) + step)));
        else
            text->SetBoxHeight(uint32_t(std::max<int64_t>(0, int64_t(text->GetBoxHeight()) + step)));
    } else if (ctrl) {
        // Rotation has one axis, so Ctrl with Up or Down is not taken.
        if (!horizontal) return false;
        // The step is in degrees, the instance's rotation in radians: a step of 10 adds or
        // subtracts about 0.1745.
        current->SetRotation(current->GetRotation() + sign * float(double(m_rotationStep) * kPi / 180.0));
    } else if (shift) {
        if (horizontal)
            current->SetScaleX(current->GetScaleX() + sign * m_scaleStep);
        else
            current->SetScaleY(current->GetScaleY() + sign * m_scaleStep);
    } else {
        if (horizontal)
            current->SetX(current->GetX() + sign * m_moveStep);
        else
            current->SetY(current->GetY() + sign * m_moveStep);
    }
    // The branches that change the instance all meet here; the early returns above have changed
    // nothing.
    current->InvalidateTransform(true);
    return true;
}

}  // namespace ZelvEngine
