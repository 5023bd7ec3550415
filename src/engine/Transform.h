#pragma once
// Position, rotation and scale of a SceneObject relative to its parent, and the hierarchy itself.
// Every SceneObject has exactly one, made with it and destroyed with it. Children are listed in
// order but not owned: the Engine owns every SceneObject. World values are computed through the
// parent chain on demand. Main thread only.
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace rk::engine {

class Transform : public Component {
public:
    Transform() { SetNoFrameCalls(); }
    std::string_view TypeName() const override { return "Transform"; }

    Vector3 LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(Vector3 p);
    Quaternion LocalRotation() const { return m_localRotation; }
    void SetLocalRotation(Quaternion q) { m_localRotation = q.Normalized(); }
    Vector3 LocalEulerAngles() const { return m_localRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 deg) { m_localRotation = Quaternion::Euler(deg); }
    Vector3 LocalScale() const { return m_localScale; }
    void SetLocalScale(Vector3 s) { m_localScale = s; }

    Vector3 Position() const;
    void SetPosition(Vector3 world);
    Quaternion Rotation() const;
    void SetRotation(Quaternion world);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 deg) { SetRotation(Quaternion::Euler(deg)); }
    // Component-wise product of the chain's scales (exact without rotated non-uniform scale).
    Vector3 LossyScale() const;

    // Local space to world space and back, through every parent.
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const {
        return Quaternion::Inverse(Rotation()) * world;
    }

    Transform* Parent() const { return m_parent; }
    // Null makes the object a root. worldPositionStays keeps the world position, rotation and
    // scale; otherwise the local values are kept. Parenting under itself or a descendant is
    // refused with an error.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* Root();
    bool IsChildOf(const Transform* ancestor) const;  // true for itself too

    int ChildCount() const { return static_cast<int>(m_children.size()); }
    Transform* GetChild(int index) const;  // null when out of range
    // Position among its siblings (for a root: among the roots).
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);  // clamped to the sibling range
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // A child by "/"-joined names below this transform (inactive ones too); null if absent.
    Transform* Find(std::string_view path) const;

protected:
    // Copies local position, rotation and scale (used by cloning).
    virtual void CopyLocalFrom(const Transform& other);
    virtual void OnLocalPositionSet() {}
    virtual void OnParentChanged(bool worldPositionStays) {}

    Vector3 m_localPosition;
    Quaternion m_localRotation;
    Vector3 m_localScale{1.0f, 1.0f, 1.0f};

private:
    friend class SceneObject;
    friend class Engine;

    std::vector<Transform*>& Siblings() const;
    void DetachFromSiblings();

    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
};

// A layout rectangle for UI objects. rect is computed against the parent RectTransform's rect
// (no such parent: sizeDelta around the pivot); anchoredPosition is the pivot's offset from the
// anchor reference point, and the local position follows it.
class RectTransform : public Transform {
public:
    std::string_view TypeName() const override { return "RectTransform"; }

    Vector2 AnchorMin() const { return m_anchorMin; }
    void SetAnchorMin(Vector2 v);
    Vector2 AnchorMax() const { return m_anchorMax; }
    void SetAnchorMax(Vector2 v);
    Vector2 Pivot() const { return m_pivot; }
    void SetPivot(Vector2 v);
    Vector2 SizeDelta() const { return m_sizeDelta; }
    void SetSizeDelta(Vector2 v);
    Vector2 AnchoredPosition() const { return m_anchoredPosition; }
    void SetAnchoredPosition(Vector2 v);

    // In local space: (0, 0) is the pivot.
    Rect rect() const;
    // Sets sizeDelta so the rect has this width (axis 0) or height (axis 1).
    void SetSizeWithCurrentAnchors(int axis, float size);

protected:
    void CopyLocalFrom(const Transform& other) override;
    void OnLocalPositionSet() override;
    void OnParentChanged(bool worldPositionStays) override;

private:
    const RectTransform* ParentRect() const;
    Vector2 AnchorReference() const;
    // Re-derives the local position from the anchored position, here and below.
    void ApplyLayout();

    Vector2 m_anchorMin{0.5f, 0.5f};
    Vector2 m_anchorMax{0.5f, 0.5f};
    Vector2 m_pivot{0.5f, 0.5f};
    Vector2 m_sizeDelta{100.0f, 100.0f};
    Vector2 m_anchoredPosition;
};

}  // namespace rk::engine
