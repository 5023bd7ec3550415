#pragma once
// Scrolls a content rect inside a viewport (the scroll rect's own rect when there is none):
// drags and wheel events move the content; Clamped keeps its edges inside the view, Elastic
// lets it stretch past them and springs back, and with inertia the content keeps moving after a
// drag and slows down. Spring-back and inertia advance in LateUpdate on the engine's unscaled
// delta time. The handlers are public so they can be driven directly. Main thread only.
#include "engine/Component.h"
#include "engine/ui/EventData.h"

namespace rk::engine {

class RectTransform;

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
    RK_COMPONENT(ScrollRect)
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    RectTransform* content() const { return m_content.Get(); }
    // Setting the content or the view takes the current placement as the starting point, so
    // onValueChanged reports movement from here on.
    void SetContent(RectTransform* rt);
    // Null: the scroll rect's own rect is the view.
    RectTransform* viewport() const { return m_viewport.Get(); }
    void SetViewport(RectTransform* rt);
    RectTransform* viewRect() const;

    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    // Seconds the elastic spring takes to bring the content back.
    float elasticity = 0.1f;
    bool inertia = true;
    // The fraction of the velocity left after one second.
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1.0f;

    Vector2 velocity() const { return m_velocity; }
    void SetVelocity(Vector2 v) { m_velocity = v; }
    void StopMovement() { m_velocity = Vector2::Zero(); }

    // 0 when the content's left (bottom) edge is at the view's, 1 at its right (top) edge.
    Vector2 normalizedPosition();
    void SetNormalizedPosition(Vector2 p);
    float horizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPositionAxis(v, 0); }
    float verticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPositionAxis(v, 1); }

    // Called with normalizedPosition when the content or the view moved during a frame.
    UIEvent<Vector2> onValueChanged;

    bool isDragging() const { return m_dragging; }

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;

    void RemapReferences(const ReferenceRemap& remap) override;

    // The stretch a drag gets past the edge: `overStretching` view units of pull give less and
    // less movement, never more than viewSize.
    static float RubberDelta(float overStretching, float viewSize);
    // Critically damped spring towards target; updates velocity.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                            float deltaTime);

protected:
    void LateUpdate() override;
    void OnDisable() override;

private:
    struct Bounds {
        Vector2 min, max;
        Vector2 size() const { return max - min; }
        Vector2 center() const { return (min + max) * 0.5f; }
        bool operator==(const Bounds&) const = default;
    };

    bool IsActive() const;
    void UpdateBounds();
    Bounds ContentBoundsInView() const;
    // How far the content must move so its edges respect the view after moving by `delta`.
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 position);
    void SetNormalizedPositionAxis(float value, int axis);
    void UpdatePrevData();

    Ref<RectTransform> m_content;
    Ref<RectTransform> m_viewport;

    Vector2 m_velocity;
    Vector2 m_pointerStartLocalCursor;
    Vector2 m_contentStartPosition;
    Bounds m_viewBounds;
    Bounds m_contentBounds;
    Bounds m_prevViewBounds;
    Bounds m_prevContentBounds;
    Vector2 m_prevPosition;
    bool m_dragging = false;
    bool m_scrolling = false;
};

}  // namespace rk::engine
