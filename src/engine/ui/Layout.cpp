/*
 * Works out how big UI objects want to be and writes the resulting rects, one axis at a time.
 * RebuildDirty walks down from a canvas to the topmost enabled controllers and runs the passes
 * where a component is dirty or the subtree's hash differs from the one stored at its last
 * rebuild. Inputs are gathered from the leaves up, so a group can add up totals its children have
 * already cached; rects are then set from the top down, so a child divides a size its parent has
 * already fixed. A group's SetLayout relies on the totals CalculateLayoutInput left for the same
 * axis.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <bit>
#include <climits>

#include "engine/ComponentCast.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace rk::engine {

namespace {

RectTransform* RectOf(Transform* t) {
    return dynamic_cast<RectTransform*>(t);
}

float AxisOf(Vector2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}

void SetAxis(Vector2& v, int axis, float value) {
    (axis == 0 ? v.x : v.y) = value;
}

// One enabled LayoutElement with the flag set is enough; a disabled one has no say, so switching
// it off puts the object back into its parent's group.
bool IgnoresLayout(const SceneObject* o) {
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
        auto* e = CachedCast<LayoutElement>(o->ComponentAt(i));
        if (e && e->IsActiveAndEnabled() && e->ignoreLayout()) return true;
    }
    return false;
}

enum class Property { Min, Preferred, Flexible };

// Each property is resolved on its own, so an object's min may come from one component and its
// preferred size from another. With no offer at all the result is 0.
float LayoutProperty(const RectTransform* rt, Property which, int axis) {
    if (!rt || !rt->sceneObject()) return 0;
    const SceneObject* o = rt->sceneObject();
    float value = 0;
    int best = INT_MIN;
    // A negative value means no opinion and leaves the field to lower priorities. Priority beats
    // size: a LayoutElement at priority 1 offering 30 wins over a group at 0 offering 80, while
    // two offers at the same priority give the larger one.
    auto offer = [&](int priority, float v) {
        if (priority < best || v < 0) return;
        if (priority > best) {
            value = v;
            best = priority;
        } else if (v > value) {
            value = v;
        }
    };
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
        Component* c = o->ComponentAt(i);
        if (!c->IsActiveAndEnabled()) continue;
        if (auto* l = CachedCast<LayoutComponent>(c)) {
            if (!l->IsLayoutSource()) continue;
            offer(l->layoutPriority(), which == Property::Min         ? l->minSize(axis)
                                       : which == Property::Preferred ? l->preferredSize(axis)
                                                                      : l->flexibleSize(axis));
        } else if (auto* image = CachedCast<Image>(c)) {
            // Images and texts take part at priority 0, level with a layout group. Their flexible
            // size of -1 is dropped by offer, so they never override another component's flexible
            // value.
            offer(0, which == Property::Min         ? 0.0f
                     : which == Property::Preferred ? AxisOf(image->NativeSize(), axis)
                                                    : -1.0f);
        } else if (auto* text = CachedCast<Text>(c)) {
            offer(0, which == Property::Min ? 0.0f
                     : which == Property::Preferred
                         ? (axis == 0 ? text->preferredWidth() : text->preferredHeight())
                         : -1.0f);
        }
    }
    return value;
}

template <class F>
void ForEachLayoutComponent(SceneObject* o, F f) {
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
        auto* l = CachedCast<LayoutComponent>(o->ComponentAt(i));
        if (l) f(*l);
    }
}

// Top-down: self controllers of an object before its groups, then the children.
void SetLayouts(Transform* t, int axis) {
    SceneObject* o = t->sceneObject();
    if (!o || !o->ActiveInHierarchy()) return;
    // Fitters go first because a group on the same object reads the rect's size to share it out;
    // the other way round it would divide the size from before the fit. Each controller matches
    // exactly one of the two passes.
    for (int pass = 0; pass < 2; ++pass)
        ForEachLayoutComponent(o, [&](LayoutComponent& l) {
            if (l.IsActiveAndEnabled() && l.IsLayoutController() && l.IsSelfController() == (pass == 0))
                l.SetLayout(axis);
        });
    for (int i = 0; i < t->ChildCount(); ++i) SetLayouts(t->GetChild(i), axis);
}

// The horizontal layout is finished before vertical inputs are computed, so a preferred height
// that depends on the width sees the new width.
void RunPasses(Transform* t) {
    for (int axis = 0; axis < 2; ++axis) {
        LayoutRebuilder::CalculateInputs(t, axis);
        SetLayouts(t, axis);
    }
}

// FNV-1a over what a layout reads: the hierarchy below a root, activity, rects, native sizes of
// images and the layout components' state.
struct Signature {
    uint64_t h = 1469598103934665603ull;
    void Add(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    }
    // Hashes the bit pattern, so the smallest change counts. Callers cast integers and bools to
    // uint64_t because such an argument would be ambiguous between this overload and the integer
    // one.
    void Add(float f) { Add(uint64_t(std::bit_cast<uint32_t>(f))); }
    void Add(Vector2 v) {
        Add(v.x);
        Add(v.y);
    }
};

// Where the root itself sits is left out: moving a laid-out list (scrolling) changes nothing in
// it.
void Sign(Transform* t, Signature& s, bool root) {
    SceneObject* o = t->sceneObject();
    // The address stands for the object's identity, so swapping two children or replacing one with
    // an equal one changes the hash.
    s.Add(uint64_t(reinterpret_cast<uintptr_t>(t)));
    const bool active = o && o->ActiveInHierarchy();
    s.Add(uint64_t(active));
    // Nothing below an inactive object is hashed, as the passes skip it too.
    if (!active) return;
    if (RectTransform* rt = RectOf(t)) {
        // The resulting size is hashed for the root as well: a stretched root can change size
        // through its parent while its own fields stay the same.
        const Rect r = rt->rect();
        s.Add(Vector2{r.width, r.height});
    }
    if (RectTransform* rt = root ? nullptr : RectOf(t)) {
        s.Add(rt->SizeDelta());
        s.Add(rt->AnchorMin());
        s.Add(rt->AnchorMax());
        s.Add(rt->AnchoredPosition());
        s.Add(rt->Pivot());
    }
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
        Component* c = o->ComponentAt(i);
        if (auto* l = CachedCast<LayoutComponent>(c)) {
            // Just the enabled state goes in. Changed settings such as spacing or padding are
            // caught by the dirty flag their setters raise.
            s.Add(uint64_t(l->IsActiveAndEnabled()));
        } else if (auto* image = CachedCast<Image>(c)) {
            s.Add(uint64_t(image->IsActiveAndEnabled()));
            s.Add(image->NativeSize());
        } else if (auto* text = CachedCast<Text>(c)) {
            s.Add(uint64_t(text->IsActiveAndEnabled()));
            s.Add(text->layoutVersion());
        }
    }
    s.Add(uint64_t(t->ChildCount()));
    for (int i = 0; i < t->ChildCount(); ++i) Sign(t->GetChild(i), s, false);
}

int g_rebuilds = 0;

}  // namespace

RectTransform* LayoutComponent::rectTransform() const {
    SceneObject* o = sceneObject();
    return o ? RectOf(o->transform()) : nullptr;
}

void SetInsetAndSizeFromParentEdge(RectTransform& rt, int axis, float inset, float size) {
    // Axis 0 measures from the left edge, axis 1 from the top.
    const bool end = axis == 1;
    const float anchor = end ? 1.0f : 0.0f;
    // Whole vectors are read, changed on one axis and written back, which leaves the other axis as
    // it was.
    Vector2 amin = rt.AnchorMin(), amax = rt.AnchorMax(), delta = rt.SizeDelta(),
            pos = rt.AnchoredPosition();
    SetAxis(amin, axis, anchor);
    SetAxis(amax, axis, anchor);
    SetAxis(delta, axis, size);
    const float pivot = AxisOf(rt.Pivot(), axis);
    // The position is that of the pivot, measured from the anchor, with y pointing up. For inset
    // 10, size 40 and pivot 0.5 this gives 10 + 20 = 30 on axis 0 and -10 - 20 = -30 on axis 1.
    SetAxis(pos, axis, end ? -inset - size * (1 - pivot) : inset + size * pivot);
    rt.SetAnchorMin(amin);
    rt.SetAnchorMax(amax);
    rt.SetSizeDelta(delta);
    rt.SetAnchoredPosition(pos);
}

// The cached totals and the child list are not copied, since those pointers lead to the source's
// children. The base starts the copy dirty with no signature, so it gets a layout of its own.
HorizontalOrVerticalLayoutGroup::HorizontalOrVerticalLayoutGroup(
    const HorizontalOrVerticalLayoutGroup& o)
    : LayoutComponent(o),
      m_vertical(o.m_vertical),
      m_padding(o.m_padding),
      m_spacing(o.m_spacing),
      m_alignment(o.m_alignment),
      m_control{o.m_control[0], o.m_control[1]},
      m_expand{o.m_expand[0], o.m_expand[1]},
      m_reverse(o.m_reverse) {}

// The pointers are not owned and go stale when the hierarchy changes, so both passes collect them
// again before use.
void HorizontalOrVerticalLayoutGroup::CollectChildren() {
    m_children.clear();
    Transform* t = transform();
    if (!t) return;
    for (int i = 0; i < t->ChildCount(); ++i) {
        RectTransform* child = RectOf(t->GetChild(i));
        SceneObject* o = child ? child->sceneObject() : nullptr;
        if (o && o->ActiveInHierarchy() && !IgnoresLayout(o)) m_children.push_back(child);
    }
}

void HorizontalOrVerticalLayoutGroup::ChildSizes(RectTransform* child, int axis, float& min,
                                                 float& preferred, float& flexible) const {
    if (!m_control[axis]) {
        // SizeDelta equals the size while the anchors meet on this axis, which placing the child
        // brings about.
        min = preferred = AxisOf(child->SizeDelta(), axis);
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Applies to uncontrolled children too: their cell grows while they keep their size.
    if (m_expand[axis]) flexible = std::max(flexible, 1.0f);
}

// The enum runs row by row, three to a row, so MiddleRight (5) gives 5 % 3 = 2, thus 1.0 across,
// and 5 / 3 = 1, thus 0.5 down.
float HorizontalOrVerticalLayoutGroup::AlignmentOnAxis(int axis) const {
    const int a = int(m_alignment);
    return axis == 0 ? float(a % 3) * 0.5f : float(a / 3) * 0.5f;
}

// Inset at which content of the given size starts. With 200 available, padding 10 on both sides,
// content 100 and centre alignment, 80 is left over and the result is 10 + 40 = 50. Content too
// big for the rect makes the leftover negative, so centred content sticks out on both sides.
float HorizontalOrVerticalLayoutGroup::StartOffset(int axis, float requiredWithoutPadding) const {
    RectTransform* rt = rectTransform();
    const float required =
        requiredWithoutPadding + float(axis == 0 ? m_padding.horizontal() : m_padding.vertical());
    const float available = rt ? AxisOf(rt->rect().size(), axis) : 0;
    return float(axis == 0 ? m_padding.left : m_padding.top) +
           (available - required) * AlignmentOnAxis(axis);
}

void HorizontalOrVerticalLayoutGroup::CalculateLayoutInput(int axis) {
    CollectChildren();
    const float padding = float(axis == 0 ? m_padding.horizontal() : m_padding.vertical());
    float totalMin = padding, totalPreferred = padding, totalFlexible = 0;
    // True when this axis is not the stacking one: width for a vertical group, height for a
    // horizontal one. The largest child then decides the totals instead of the sum.
    const bool across = m_vertical != (axis == 1);
    for (RectTransform* child : m_children) {
        float min, preferred, flexible;
        ChildSizes(child, axis, min, preferred, flexible);
        if (across) {
            totalMin = std::max(min + padding, totalMin);
            totalPreferred = std::max(preferred + padding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + m_spacing;
            totalPreferred += preferred + m_spacing;
            totalFlexible += flexible;
        }
    }
    // The loop adds a spacing after every child, one too many. Three children of min 30 with
    // spacing 5 and padding 10 in total give 10 + 105 - 5 = 110.
    if (!across && !m_children.empty()) {
        totalMin -= m_spacing;
        totalPreferred -= m_spacing;
    }
    m_totalMin[axis] = totalMin;
    m_totalPreferred[axis] = std::max(totalMin, totalPreferred);
    m_totalFlexible[axis] = totalFlexible;
}

void HorizontalOrVerticalLayoutGroup::SetLayout(int axis) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    CollectChildren();
    const float size = AxisOf(rt->rect().size(), axis);
    const float alignment = AlignmentOnAxis(axis);
    const bool across = m_vertical != (axis == 1);
    const float padding = float(axis == 0 ? m_padding.horizontal() : m_padding.vertical());
    const int n = int(m_children.size());
    auto place = [&](RectTransform* child, float pos, float childSize) {
        if (m_control[axis]) {
            SetInsetAndSizeFromParentEdge(*child, axis, pos, childSize);
        } else {
            const float own = AxisOf(child->SizeDelta(), axis);
            // The child keeps its size and is aligned inside its cell: 40 wide in a cell of 100,
            // centred, it starts 30 after the cell does.
            SetInsetAndSizeFromParentEdge(*child, axis, pos + (childSize - own) * alignment, own);
        }
    };
    if (across) {
        const float inner = size - padding;
        for (int k = 0; k < n; ++k) {
            RectTransform* child = m_children[m_reverse ? n - 1 - k : k];
            float min, preferred, flexible;
            ChildSizes(child, axis, min, preferred, flexible);
            // With size 100 and padding 20, a child of min 0 and preferred 50 gets 50, or 80 when
            // flexible. The inner max keeps the upper bound from falling below min, which
            // std::clamp requires; a min above the inner size wins and the child overflows.
            const float required = std::clamp(inner, min, std::max(min, flexible > 0 ? size : preferred));
            place(child, StartOffset(axis, required), required);
        }
        return;
    }
    float pos = float(axis == 0 ? m_padding.left : m_padding.top);
    float flexibleMultiplier = 0;
    const float surplus = size - m_totalPreferred[axis];
    // Room beyond the preferred total goes to flexible children by weight, or, if there are none,
    // shifts the whole stack by the alignment. A surplus of 40 over two children of flexible 1
    // adds 20 to each.
    if (surplus > 0) {
        if (m_totalFlexible[axis] == 0)
            pos = StartOffset(axis, m_totalPreferred[axis] - padding);
        else
            flexibleMultiplier = surplus / m_totalFlexible[axis];
    }
    // How far children grow from min to preferred, the same fraction for each. Two children of min
    // 20 and preferred 50 with spacing 10 total 50 and 110; in a size of 80 the fraction is 30 /
    // 60 = 0.5, so each gets 35. Equal totals would divide by zero and need no growth.
    float minMaxLerp = 0;
    if (m_totalMin[axis] != m_totalPreferred[axis])
        minMaxLerp = std::clamp((size - m_totalMin[axis]) /
                                    (m_totalPreferred[axis] - m_totalMin[axis]),
                                0.0f, 1.0f);
    for (int k = 0; k < n; ++k) {
        RectTransform* child = m_children[m_reverse ? n - 1 - k : k];
        float min, preferred, flexible;
        ChildSizes(child, axis, min, preferred, flexible);
        const float childSize = min + (preferred - min) * minMaxLerp + flexible * flexibleMultiplier;
        place(child, pos, childSize);
        pos += childSize + m_spacing;
    }
}

// Reads the sizes cached by the sources on this object, so CalculateInputs must have run for the
// axis.
void ContentSizeFitter::SetLayout(int axis) {
    RectTransform* rt = rectTransform();
    const FitMode fit = m_fit[axis & 1];
    if (!rt || fit == FitMode::Unconstrained) return;
    rt->SetSizeWithCurrentAnchors(axis, fit == FitMode::MinSize
                                            ? LayoutUtility::GetMinSize(rt, axis)
                                            : LayoutUtility::GetPreferredSize(rt, axis));
}

void ContentSizeFitter::SetLayoutHorizontal() {
    if (Transform* t = transform()) LayoutRebuilder::CalculateInputs(t, 0);
    SetLayout(0);
}

void ContentSizeFitter::SetLayoutVertical() {
    if (Transform* t = transform()) LayoutRebuilder::CalculateInputs(t, 1);
    SetLayout(1);
}

float LayoutUtility::GetMinSize(const RectTransform* rt, int axis) {
    return LayoutProperty(rt, Property::Min, axis);
}

float LayoutUtility::GetPreferredSize(const RectTransform* rt, int axis) {
    // Min and preferred may come from different components, so min 50 with preferred 30 gives 50.
    return std::max(LayoutProperty(rt, Property::Min, axis),
                    LayoutProperty(rt, Property::Preferred, axis));
}

float LayoutUtility::GetFlexibleSize(const RectTransform* rt, int axis) {
    return LayoutProperty(rt, Property::Flexible, axis);
}

void LayoutRebuilder::CalculateInputs(Transform* t, int axis) {
    SceneObject* o = t->sceneObject();
    if (!o || !o->ActiveInHierarchy()) return;
    // Children come first because a group's totals are built from the totals of the groups nested
    // in it.
    for (int i = 0; i < t->ChildCount(); ++i) CalculateInputs(t->GetChild(i), axis);
    ForEachLayoutComponent(o, [&](LayoutComponent& l) {
        if (l.IsActiveAndEnabled() && l.IsLayoutSource()) l.CalculateLayoutInput(axis);
    });
}

// Leaves dirty flags, signatures and the rebuild count alone, so the next canvas step may lay out
// the same subtree again.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rt) {
    if (rt) RunPasses(rt);
}

// Marks every layout component from here up, since the layout root is not known at this point.
// AnyDirty searches downwards, so one flag anywhere inside the layout is enough.
void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rt) {
    for (Transform* t = rt; t; t = t->Parent()) {
        SceneObject* o = t->sceneObject();
        if (!o) break;
        ForEachLayoutComponent(o, [](LayoutComponent& l) { l.SetLayoutDirty(); });
    }
}

int LayoutRebuilder::rebuildCount() {
    return g_rebuilds;
}

void LayoutRebuilder::RebuildDirty(Transform* root) {
    // A layout root is an object with an enabled controller and no controller above it (below
    // the canvas); nested canvases rebuild their own.
    struct Walk {
        static bool AnyDirty(Transform* t) {
            SceneObject* o = t->sceneObject();
            if (!o) return false;
            bool dirty = false;
            // Disabled components and inactive objects count too: disabling a controller raises
            // its flag, and the layout has to react to that.
            ForEachLayoutComponent(o, [&](LayoutComponent& l) { dirty = dirty || l.m_layoutDirty; });
            for (int i = 0; i < t->ChildCount() && !dirty; ++i) dirty = AnyDirty(t->GetChild(i));
            return dirty;
        }
        static void Clear(Transform* t) {
            if (SceneObject* o = t->sceneObject())
                ForEachLayoutComponent(o, [](LayoutComponent& l) { l.m_layoutDirty = false; });
            for (int i = 0; i < t->ChildCount(); ++i) Clear(t->GetChild(i));
        }
        static void Roots(Transform* t, bool root) {
            SceneObject* o = t->sceneObject();
            if (!o || !o->ActiveInHierarchy()) return;
            if (!root && Canvas::DrawsSeparately(o)) return;  // it lays itself out
            LayoutComponent* first = nullptr;
            ForEachLayoutComponent(o, [&](LayoutComponent& l) {
                if (!first && l.IsActiveAndEnabled() && l.IsLayoutController()) first = &l;
            });
            if (!first) {
                for (int i = 0; i < t->ChildCount(); ++i) Roots(t->GetChild(i), false);
                return;
            }
            Signature before;
            Sign(t, before, true);
            // The hash catches changes that raise no flag, such as a child added or resized; the
            // flag catches settings the hash leaves out.
            if (before.h == first->m_signature && !AnyDirty(t)) return;
            RunPasses(t);
            ++g_rebuilds;
            // Flags are lowered after the passes, so one raised while they run does not cause
            // another rebuild at the next step.
            Clear(t);
            // The passes move and size children, so the hash is taken again; storing the earlier
            // one would make a settled layout look changed at the next step.
            Signature after;
            Sign(t, after, true);
            first->m_signature = after.h;
        }
    };
    if (root) Walk::Roots(root, true);
}

}  // namespace rk::engine
