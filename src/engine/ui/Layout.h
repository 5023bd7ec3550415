#pragma once
// Auto layout. Components on UI objects give sizes (min, preferred, flexible per axis; -1 means
// "no opinion") and controllers place and size rects from them: layout groups stack their
// children, a content-size fitter sizes its own rect. Canvases rebuild the layouts whose inputs
// changed (children added, removed, shown, hidden or resized; a setting changed) at the
// UI-rebuild step, before meshes; a script can force a rebuild at once. A rebuild computes the
// horizontal inputs bottom-up, sets the horizontal layout top-down, then the same vertically.
// An Image gives its sprite's native size as its preferred size. Main thread only.
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace rk::engine {

class RectTransform;
class Transform;

// Where children sit in the space a group has left over.
enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

struct RectOffset {
    // Spelled out: clang 14 (the fuzz build) has no parenthesised aggregate initialisation.
    constexpr RectOffset() = default;
    constexpr RectOffset(int l, int r, int t, int b) : left(l), right(r), top(t), bottom(b) {}
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    constexpr int horizontal() const { return left + right; }
    constexpr int vertical() const { return top + bottom; }
    constexpr bool operator==(const RectOffset&) const = default;
};

// Base of the components layout reads or runs. Axis 0 is horizontal, 1 vertical.
class LayoutComponent : public Component {
public:
    LayoutComponent() { SetNoFrameCalls(); }

    // Sizes this component gives; -1 when it gives none.
    virtual float minSize(int axis) const { return -1; }
    virtual float preferredSize(int axis) const { return -1; }
    virtual float flexibleSize(int axis) const { return -1; }
    // Among several components of one object, the highest priority giving a value wins.
    virtual int layoutPriority() const { return 0; }
    virtual bool IsLayoutSource() const { return false; }
    // Controllers place rects: self controllers (fitters) their own, run before groups.
    virtual bool IsLayoutController() const { return false; }
    virtual bool IsSelfController() const { return false; }

    // The rebuild passes.
    virtual void CalculateLayoutInput(int axis) {}
    virtual void SetLayout(int axis) {}

    // Makes the next UI-rebuild step rebuild the layout this component belongs to.
    void SetLayoutDirty() { m_layoutDirty = true; }
    RectTransform* rectTransform() const;

protected:
    LayoutComponent(const LayoutComponent& o) : Component(o) {}
    void OnEnable() override { m_layoutDirty = true; }
    void OnDisable() override { m_layoutDirty = true; }

private:
    friend class LayoutRebuilder;
    bool m_layoutDirty = true;
    uint64_t m_signature = 0;  // of the subtree, when this is a layout root's first controller
};

class LayoutElement : public LayoutComponent {
    RK_COMPONENT(LayoutElement)
    // Left out by the parent's layout group (it places and sizes the object no more).
    bool ignoreLayout() const { return m_ignoreLayout; }
    void SetIgnoreLayout(bool v) { Set(m_ignoreLayout, v); }
    float minWidth() const { return m_min[0]; }
    float minHeight() const { return m_min[1]; }
    float preferredWidth() const { return m_preferred[0]; }
    float preferredHeight() const { return m_preferred[1]; }
    float flexibleWidth() const { return m_flexible[0]; }
    float flexibleHeight() const { return m_flexible[1]; }
    void SetMinWidth(float v) { Set(m_min[0], v); }
    void SetMinHeight(float v) { Set(m_min[1], v); }
    void SetPreferredWidth(float v) { Set(m_preferred[0], v); }
    void SetPreferredHeight(float v) { Set(m_preferred[1], v); }
    void SetFlexibleWidth(float v) { Set(m_flexible[0], v); }
    void SetFlexibleHeight(float v) { Set(m_flexible[1], v); }
    void SetLayoutPriority(int p) { Set(m_priority, p); }

    float minSize(int axis) const override { return m_min[axis & 1]; }
    float preferredSize(int axis) const override { return m_preferred[axis & 1]; }
    float flexibleSize(int axis) const override { return m_flexible[axis & 1]; }
    int layoutPriority() const override { return m_priority; }
    bool IsLayoutSource() const override { return true; }

private:
    template <class T>
    void Set(T& field, T v) {
        field = v;
        SetLayoutDirty();
    }
    bool m_ignoreLayout = false;
    float m_min[2] = {-1, -1};
    float m_preferred[2] = {-1, -1};
    float m_flexible[2] = {-1, -1};
    int m_priority = 1;
};

// Stacks its active, not ignored children along one axis (horizontal or vertical), in
// hierarchy order or reversed, inside its padding, `spacing` apart. Along the stacking axis
// children get their min sizes, grow towards preferred as room allows, then share what is left
// by flexible size; across it they fill the inner size up to preferred (or all of it when
// flexible). Children whose size the group does not control keep it and are aligned in their
// cell. Force-expand counts every child as at least flexible 1.
class HorizontalOrVerticalLayoutGroup : public LayoutComponent {
public:
    RectOffset padding() const { return m_padding; }
    void SetPadding(RectOffset p) { Set(m_padding, p); }
    float spacing() const { return m_spacing; }
    void SetSpacing(float v) { Set(m_spacing, v); }
    TextAnchor childAlignment() const { return m_alignment; }
    void SetChildAlignment(TextAnchor a) { Set(m_alignment, a); }
    bool childControlWidth() const { return m_control[0]; }
    bool childControlHeight() const { return m_control[1]; }
    void SetChildControlWidth(bool v) { Set(m_control[0], v); }
    void SetChildControlHeight(bool v) { Set(m_control[1], v); }
    bool childForceExpandWidth() const { return m_expand[0]; }
    bool childForceExpandHeight() const { return m_expand[1]; }
    void SetChildForceExpandWidth(bool v) { Set(m_expand[0], v); }
    void SetChildForceExpandHeight(bool v) { Set(m_expand[1], v); }
    bool reverseArrangement() const { return m_reverse; }
    void SetReverseArrangement(bool v) { Set(m_reverse, v); }

    float minSize(int axis) const override { return m_totalMin[axis & 1]; }
    float preferredSize(int axis) const override { return m_totalPreferred[axis & 1]; }
    float flexibleSize(int axis) const override { return m_totalFlexible[axis & 1]; }
    bool IsLayoutSource() const override { return true; }
    bool IsLayoutController() const override { return true; }
    void CalculateLayoutInput(int axis) override;
    void SetLayout(int axis) override;

    // The children the last pass laid out, in hierarchy order.
    const std::vector<RectTransform*>& rectChildren() const { return m_children; }

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : m_vertical(vertical) {}
    HorizontalOrVerticalLayoutGroup(const HorizontalOrVerticalLayoutGroup& o);

private:
    template <class T>
    void Set(T& field, T v) {
        field = v;
        SetLayoutDirty();
    }
    void CollectChildren();
    void ChildSizes(RectTransform* child, int axis, float& min, float& preferred,
                    float& flexible) const;
    float StartOffset(int axis, float requiredWithoutPadding) const;
    float AlignmentOnAxis(int axis) const;

    bool m_vertical;
    RectOffset m_padding;
    float m_spacing = 0;
    TextAnchor m_alignment = TextAnchor::UpperLeft;
    bool m_control[2] = {true, true};
    bool m_expand[2] = {true, true};
    bool m_reverse = false;
    float m_totalMin[2] = {0, 0};
    float m_totalPreferred[2] = {0, 0};
    float m_totalFlexible[2] = {0, 0};
    std::vector<RectTransform*> m_children;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    RK_COMPONENT(HorizontalLayoutGroup)
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    RK_COMPONENT(VerticalLayoutGroup)
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

// Sizes its own rect to the min or preferred size its object's layout sources give (a layout
// group, an Image, a LayoutElement), per axis, keeping the anchors.
class ContentSizeFitter : public LayoutComponent {
    RK_COMPONENT(ContentSizeFitter)
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    FitMode horizontalFit() const { return m_fit[0]; }
    FitMode verticalFit() const { return m_fit[1]; }
    void SetHorizontalFit(FitMode m) {
        m_fit[0] = m;
        SetLayoutDirty();
    }
    void SetVerticalFit(FitMode m) {
        m_fit[1] = m;
        SetLayoutDirty();
    }

    // Apply the fit of one axis now: the inputs below are computed, then the rect sized.
    void SetLayoutHorizontal();
    void SetLayoutVertical();

    bool IsLayoutController() const override { return true; }
    bool IsSelfController() const override { return true; }
    void SetLayout(int axis) override;

private:
    FitMode m_fit[2] = {FitMode::Unconstrained, FitMode::Unconstrained};
};

// What the layout sources of an object say (the winner by priority, then the largest value);
// zero for a null rect. Preferred is at least min.
class LayoutUtility {
public:
    static float GetMinSize(const RectTransform* rt, int axis);
    static float GetPreferredSize(const RectTransform* rt, int axis);
    static float GetFlexibleSize(const RectTransform* rt, int axis);
};

class LayoutRebuilder {
public:
    // Rebuilds the layout of `rt` and everything below it now.
    static void ForceRebuildLayoutImmediate(RectTransform* rt);
    // Rebuilds, at the next UI-rebuild step, the layout `rt` is part of.
    static void MarkLayoutForRebuild(RectTransform* rt);
    // The canvas's step: every layout below `root` whose inputs changed since its last rebuild.
    static void RebuildDirty(Transform* root);
    // Layouts rebuilt by RebuildDirty so far, in this process (lets tests see clean ones skip).
    static int rebuildCount();
    // The computing pass alone, for one axis, bottom-up below `t`.
    static void CalculateInputs(Transform* t, int axis);
};

// Puts a child's edge `inset` from its parent's left (axis 0) or top (axis 1) edge with the
// given size, anchors collapsed to that edge.
void SetInsetAndSizeFromParentEdge(RectTransform& rt, int axis, float inset, float size);

}  // namespace rk::engine
