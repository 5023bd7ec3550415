/*
 * Stores local position, rotation and scale per node and derives world values by walking the
 * parent chain on each call, with no cache. A node's siblings are its parent's children or, for a
 * root, the Engine's root list, and SetParent moves it between these lists. RectTransform adds
 * anchors and size: its layout setters run ApplyLayout, which writes local x and y down the tree,
 * while SetLocalPosition goes the other way and re-derives the anchored position.
 */
#include "engine/Transform.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"

namespace rk::engine {

namespace {
// An axis with scale 0 has no inverse; it yields 0 here instead of infinity or NaN, which would
// spread through later positions.
float SafeDiv(float a, float b) {
    return b == 0.0f ? 0.0f : a / b;
}
Vector3 SafeDiv(Vector3 a, Vector3 b) {
    return {SafeDiv(a.x, b.x), SafeDiv(a.y, b.y), SafeDiv(a.z, b.z)};
}
}  // namespace

void Transform::SetLocalPosition(Vector3 p) {
    m_localPosition = p;
    OnLocalPositionSet();
}

Vector3 Transform::Position() const {
    return m_parent ? m_parent->TransformPoint(m_localPosition) : m_localPosition;
}

void Transform::SetPosition(Vector3 world) {
    SetLocalPosition(m_parent ? m_parent->InverseTransformPoint(world) : world);
}

Quaternion Transform::Rotation() const {
    // The parent's rotation stands on the left, so the local rotation is applied first.
    return m_parent ? m_parent->Rotation() * m_localRotation : m_localRotation;
}

void Transform::SetRotation(Quaternion world) {
    m_localRotation =
        (m_parent ? Quaternion::Inverse(m_parent->Rotation()) * world : world).Normalized();
}

Vector3 Transform::LossyScale() const {
    return m_parent ? Vector3::Scale(m_parent->LossyScale(), m_localScale) : m_localScale;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    // Scale, then rotate, then move. With scale 2, no rotation and position (10, 0, 0), the point
    // (1, 0, 0) becomes (12, 0, 0) in the parent's space.
    Vector3 inParent = m_localPosition + m_localRotation * Vector3::Scale(m_localScale, local);
    return m_parent ? m_parent->TransformPoint(inParent) : inParent;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    // Undoes TransformPoint in reverse: the outer parents first, then this node's move, rotation
    // and scale. In the same example 12 goes back to (12 - 10) / 2 = 1.
    Vector3 inParent = m_parent ? m_parent->InverseTransformPoint(world) : world;
    return SafeDiv(Quaternion::Inverse(m_localRotation) * (inParent - m_localPosition),
                   m_localScale);
}

std::vector<Transform*>& Transform::Siblings() const {
    // The list follows from m_parent, so a change of m_parent must go together with a move between
    // lists.
    return m_parent ? m_parent->m_children : Engine::Current().m_roots;
}

void Transform::DetachFromSiblings() {
    auto& list = Siblings();
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) list.erase(it);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) return;
    // IsChildOf is true for the node itself, so this covers both cases. A cycle would make every
    // walk up the parent chain endless.
    if (parent && parent->IsChildOf(this)) {
        Log::Error("SetParent: cannot parent '" + sceneObject()->Name() +
                   "' under itself or a descendant");
        return;
    }
    // Taken before m_parent changes, because these values are computed through the old chain.
    Vector3 worldPos = Position();
    Quaternion worldRot = Rotation();
    Vector3 worldScale = LossyScale();

    // The order matters: detaching needs the old m_parent to find the old list, and the push after
    // the change adds the node at the end of the new one.
    DetachFromSiblings();
    m_parent = parent;
    Siblings().push_back(this);

    if (worldPositionStays) {
        // Written directly, without the OnLocalPositionSet hook; OnParentChanged below brings the
        // anchored position up to date.
        m_localPosition = m_parent ? m_parent->InverseTransformPoint(worldPos) : worldPos;
        SetRotation(worldRot);
        // A world scale of 6 under a parent of world scale 2 gives a local scale of 3.
        m_localScale = m_parent ? SafeDiv(worldScale, m_parent->LossyScale()) : worldScale;
    }
    OnParentChanged(worldPositionStays);
    sceneObject()->RefreshActive();
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return t;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    // A null ancestor gives false, since the loop ends before t is null.
    for (const Transform* t = this; t; t = t->m_parent) {
        if (t == ancestor) return true;
    }
    return false;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return m_children[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    const auto& list = Siblings();
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto& list = Siblings();
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    // Clamped after the erase, so the size no longer counts this node: among three siblings, index
    // 3 becomes 2, the last place.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(static_cast<int>(Siblings().size()));
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty() && at) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "/a//b" finds the same node as "a/b".
        if (name.empty()) continue;
        const Transform* next = nullptr;
        for (const Transform* c : at->m_children) {
            // The first child of that name wins; there is no going back to try a later one of the
            // same name if the rest of the path fails.
            if (c->sceneObject()->Name() == name) {
                next = c;
                break;
            }
        }
        at = next;
    }
    // An empty path, or one of slashes only, never leaves this node and gives null.
    return at == this ? nullptr : const_cast<Transform*>(at);
}

void Transform::CopyLocalFrom(const Transform& other) {
    m_localPosition = other.m_localPosition;
    m_localRotation = other.m_localRotation;
    m_localScale = other.m_localScale;
}

// --- RectTransform --------------------------------------------------------------------------

const RectTransform* RectTransform::ParentRect() const {
    return dynamic_cast<const RectTransform*>(Parent());
}

Rect RectTransform::rect() const {
    Vector2 size = m_sizeDelta;
    if (const RectTransform* p = ParentRect()) {
        Rect pr = p->rect();
        // The anchors span a share of the parent and sizeDelta is added to it. With parent width
        // 200, anchors 0 to 1 and sizeDelta -20, the width is 180; a pivot of 0.5 then puts x at
        // -90.
        size.x += pr.width * (m_anchorMax.x - m_anchorMin.x);
        size.y += pr.height * (m_anchorMax.y - m_anchorMin.y);
    }
    return {-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
}

Vector2 RectTransform::AnchorReference() const {
    const RectTransform* p = ParentRect();
    // Without a parent rect the reference is the origin, so the anchored position equals the local
    // x and y.
    if (!p) return {};
    Rect pr = p->rect();
    Vector2 lo = pr.position() + Vector2::Scale(m_anchorMin, pr.size());
    Vector2 hi = pr.position() + Vector2::Scale(m_anchorMax, pr.size());
    // The pivot picks the point between the two anchors. For a parent from -100 to 100 with
    // anchors 0.25 and 0.75, lo is -50 and hi is 50; pivot 0 gives -50, pivot 0.5 gives 0.
    return {lo.x + (hi.x - lo.x) * m_pivot.x, lo.y + (hi.y - lo.y) * m_pivot.y};
}

void RectTransform::ApplyLayout() {
    Vector2 p = AnchorReference() + m_anchoredPosition;
    m_localPosition.x = p.x;
    m_localPosition.y = p.y;
    // Children follow because their anchor references depend on this rect. A plain Transform child
    // ends the descent: rects below it have no parent rect and do not depend on this one.
    for (int i = 0; i < ChildCount(); ++i) {
        if (auto* child = dynamic_cast<RectTransform*>(GetChild(i))) child->ApplyLayout();
    }
}

void RectTransform::SetAnchorMin(Vector2 v) {
    m_anchorMin = v;
    ApplyLayout();
}

void RectTransform::SetAnchorMax(Vector2 v) {
    m_anchorMax = v;
    ApplyLayout();
}

void RectTransform::SetPivot(Vector2 v) {
    m_pivot = v;
    ApplyLayout();
}

void RectTransform::SetSizeDelta(Vector2 v) {
    m_sizeDelta = v;
    ApplyLayout();
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    m_anchoredPosition = v;
    ApplyLayout();
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    float parentSize = 0.0f;
    if (const RectTransform* p = ParentRect()) {
        Rect pr = p->rect();
        parentSize = axis == 0 ? pr.width * (m_anchorMax.x - m_anchorMin.x)
                               : pr.height * (m_anchorMax.y - m_anchorMin.y);
    }
    Vector2 d = m_sizeDelta;
    (axis == 0 ? d.x : d.y) = size - parentSize;
    SetSizeDelta(d);
}

void RectTransform::CopyLocalFrom(const Transform& other) {
    Transform::CopyLocalFrom(other);
    if (const auto* r = dynamic_cast<const RectTransform*>(&other)) {
        m_anchorMin = r->m_anchorMin;
        m_anchorMax = r->m_anchorMax;
        m_pivot = r->m_pivot;
        m_sizeDelta = r->m_sizeDelta;
        m_anchoredPosition = r->m_anchoredPosition;
    }
}

void RectTransform::OnLocalPositionSet() {
    // The inverse of ApplyLayout: the local position stays and the anchored offset is solved from
    // it.
    m_anchoredPosition = Vector2(m_localPosition) - AnchorReference();
}

void RectTransform::OnParentChanged(bool worldPositionStays) {
    // A new parent means a new anchor reference, so one value must give way: the anchored position
    // when the world position stays, otherwise the local position.
    if (worldPositionStays) {
        OnLocalPositionSet();
    } else {
        ApplyLayout();
    }
}

}  // namespace rk::engine
