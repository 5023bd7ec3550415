/*
 * Moves a content rect inside a view rect from drags, wheel events, inertia and an elastic spring.
 * Nearly every step first refreshes two boxes in view-local space, one for the view and one for
 * the content, and CalculateOffset compares them to find the correction that closes a gap at an
 * edge. Handlers move the content at once, while LateUpdate advances velocity and spring, then
 * compares the result with the previous frame's snapshot to decide whether to notify listeners.
 * The snapshot also supplies the drag velocity that inertia continues with after release.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/ReferenceRemap.h"
#include "engine/Transform.h"
#include "engine/ui/RectTransformUtil.h"

namespace rk::engine {

namespace {
// Treats screen pixels as world units at z 0, which holds for a screen-overlay canvas.
Vector2 ScreenToLocal(const RectTransform& rt, Vector2 screen) {
    return WorldToRectLocal(rt, Vector3(screen.x, screen.y, 0.0f));
}
}  // namespace

// Null when no viewport is set and the object's own transform is not a RectTransform, so callers
// check it.
RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = m_viewport.Get()) return v;
    return dynamic_cast<RectTransform*>(transform());
}

// The drag and wheel handlers dereference the content and the view without further checks, so they
// must pass this test first.
bool ScrollRect::IsActive() const {
    return IsActiveAndEnabled() && m_content.Get() != nullptr && viewRect() != nullptr;
}

// The result keeps the sign of the pull and approaches viewSize without reaching it. For a view of
// 100, a pull of 100 gives (1 - 1/1.55) * 100, about 35.5, and a pull of 10 gives about 5.2.
float ScrollRect::RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0.0f) return 0.0f;
    return (1.0f - (1.0f / ((std::fabs(overStretching) * 0.55f / viewSize) + 1.0f))) * viewSize *
           (overStretching < 0.0f ? -1.0f : 1.0f);
}

float ScrollRect::SmoothDamp(float current, float target, float& velocity, float smoothTime,
                             float deltaTime) {
    // Keeps omega finite when elasticity is zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((target - current > 0.0f) == (output > target)) {
        output = target;
        velocity = deltaTime > 0.0f ? (output - target) / deltaTime : 0.0f;
    }
    return output;
}

ScrollRect::Bounds ScrollRect::ContentBoundsInView() const {
    RectTransform* content = m_content.Get();
    RectTransform* view = viewRect();
    if (!content || !view) return {};
    const auto corners = GetWorldCorners(*content);
    // Starts from a real corner rather than from zero, which would pull the view's origin into the
    // box. The loop then grows it to the axis-aligned box around all four corners, so rotated
    // content is enclosed too.
    Vector2 lo = ScreenToLocal(*view, Vector2(corners[0].x, corners[0].y));
    Vector2 hi = lo;
    for (const Vector3& c : corners) {
        const Vector2 p = WorldToRectLocal(*view, c);
        lo = Vector2(std::min(lo.x, p.x), std::min(lo.y, p.y));
        hi = Vector2(std::max(hi.x, p.x), std::max(hi.y, p.y));
    }
    return {lo, hi};
}

void ScrollRect::UpdateBounds() {
    RectTransform* view = viewRect();
    if (!view) return;
    const Rect r = view->rect();
    m_viewBounds = {Vector2(r.xMin(), r.yMin()), Vector2(r.xMax(), r.yMax())};
    // Without content this becomes an empty box at zero, and the padding below is skipped.
    m_contentBounds = ContentBoundsInView();
    RectTransform* content = m_content.Get();
    if (!content) return;
    // Content smaller than the view is treated as view-sized, placed by its pivot, so it rests
    // where its pivot says instead of being pushed to an edge.
    Vector2 size = m_contentBounds.size();
    Vector2 centre = m_contentBounds.center();
    const Vector2 pivot = content->Pivot();
    const Vector2 excess = m_viewBounds.size() - size;
    for (int a = 0; a < 2; ++a) {
        if (excess[a] > 0.0f) {
            // Shifts the centre so that the added space falls on the side away from the pivot.
            // With a view of 0..100 and content at 60..100 with pivot 1, excess is 60 and the
            // centre moves from 80 to 50, giving 0..100: no gap, so no correction.
            centre[a] -= excess[a] * (pivot[a] - 0.5f);
            size[a] = m_viewBounds.size()[a];
        }
    }
    m_contentBounds = {centre - size * 0.5f, centre + size * 0.5f};
}

Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Vector2 min = m_contentBounds.min;
    Vector2 max = m_contentBounds.max;
    // Gaps this small count as rounding noise; otherwise content at rest would keep being
    // corrected.
    constexpr float kSlack = 0.001f;
    if (horizontal) {
        min.x += delta.x;
        max.x += delta.x;
        const float maxOffset = m_viewBounds.max.x - max.x;
        const float minOffset = m_viewBounds.min.x - min.x;
        // A negative minOffset means a gap at the left. With a view of 0..100 and content that
        // would land at 10..180, the offset is -10. The left edge is tested first, so it wins if
        // both sides show a gap.
        if (minOffset < -kSlack)
            offset.x = minOffset;
        else if (maxOffset > kSlack)
            offset.x = maxOffset;
    }
    if (vertical) {
        min.y += delta.y;
        max.y += delta.y;
        const float maxOffset = m_viewBounds.max.y - max.y;
        const float minOffset = m_viewBounds.min.y - min.y;
        // Vertical lists start at the top: the top edge wins.
        if (maxOffset > kSlack)
            offset.y = maxOffset;
        else if (minOffset < -kSlack)
            offset.y = minOffset;
    }
    return offset;
}

// Keeps a locked axis where it is, whatever the caller computed, and refreshes the boxes only
// after a real move.
void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* content = m_content.Get();
    if (!content) return;
    const Vector2 current = content->AnchoredPosition();
    if (!horizontal) position.x = current.x;
    if (!vertical) position.y = current.y;
    if (position != current) {
        content->SetAnchoredPosition(position);
        UpdateBounds();
    }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& data) {
    if (!IsActiveAndEnabled()) return;
    // A press stops content that is still gliding, even if no drag follows.
    m_velocity = Vector2::Zero();
}

// Records the cursor and the content position once; OnDrag measures from this pair, so rounding
// and edge corrections do not build up over the drag.
void ScrollRect::OnBeginDrag(PointerEventData& data) {
    if (!IsActive()) return;
    UpdateBounds();
    m_pointerStartLocalCursor = ScreenToLocal(*viewRect(), data.position);
    m_contentStartPosition = m_content->AnchoredPosition();
    m_dragging = true;
}

// Leaves the velocity alone, so inertia can carry on from it in LateUpdate.
void ScrollRect::OnEndDrag(PointerEventData& data) {
    m_dragging = false;
}

void ScrollRect::OnDrag(PointerEventData& data) {
    if (!m_dragging || !IsActive()) return;
    const Vector2 cursor = ScreenToLocal(*viewRect(), data.position);
    UpdateBounds();
    Vector2 position = m_contentStartPosition + (cursor - m_pointerStartLocalCursor);
    // The boxes describe the content where it is now, so the offset is asked for the move from the
    // current position, not from the drag's start.
    const Vector2 offset = CalculateOffset(position - m_content->AnchoredPosition());
    // First puts the content fully back at the edge. Elastic then gives part of the pull back:
    // with a view of 100 and an offset of -100, the content ends about 35.5 past the edge.
    position += offset;
    if (movementType == MovementType::Elastic) {
        for (int a = 0; a < 2; ++a)
            if (offset[a] != 0.0f)
                position[a] -= RubberDelta(offset[a], m_viewBounds.size()[a]);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnScroll(PointerEventData& data) {
    if (!IsActive()) return;
    UpdateBounds();
    Vector2 delta = data.scrollDelta;
    // Wheel up scrolls the content down.
    delta.y *= -1.0f;
    // With one axis enabled, the stronger wheel direction drives it, so a vertical wheel also
    // scrolls a horizontal list.
    if (vertical && !horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0.0f;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0.0f;
    }
    if (data.scrollDelta != Vector2::Zero()) m_scrolling = true;
    Vector2 position = m_content->AnchoredPosition() + delta * scrollSensitivity;
    // Elastic content may be pushed past the edge here; LateUpdate springs it back.
    if (movementType == MovementType::Clamped)
        position += CalculateOffset(position - m_content->AnchoredPosition());
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

void ScrollRect::LateUpdate() {
    RectTransform* content = m_content.Get();
    if (!content) return;
    UpdateBounds();
    const float dt = static_cast<float>(Engine::Current().GetClock().UnscaledDeltaTime());
    Vector2 offset = CalculateOffset(Vector2::Zero());
    // A zero time step would divide by zero in the drag velocity below.
    if (dt > 0.0f) {
        if (!m_dragging && (offset != Vector2::Zero() || m_velocity != Vector2::Zero())) {
            Vector2 position = content->AnchoredPosition();
            for (int a = 0; a < 2; ++a) {
                if (movementType == MovementType::Elastic && offset[a] != 0.0f) {
                    float speed = m_velocity[a];
                    // A wheel push springs back slower than a drag.
                    const float smoothTime = m_scrolling ? elasticity * 3.0f : elasticity;
                    const float from = content->AnchoredPosition()[a];
                    position[a] = SmoothDamp(from, from + offset[a], speed, smoothTime, dt);
                    // Ends the motion below one unit per second instead of creeping on.
                    if (std::fabs(speed) < 1.0f) speed = 0.0f;
                    m_velocity[a] = speed;
                } else if (inertia) {
                    float& v = m_velocity[a];
                    // The power makes the slowdown independent of frame rate: at 0.135 and 1/60 s
                    // a frame keeps about 96.7% of the velocity, and sixty such frames leave
                    // 13.5%.
                    v *= std::pow(decelerationRate, dt);
                    if (std::fabs(v) < 1.0f) v = 0.0f;
                    position[a] += v * dt;
                } else {
                    m_velocity[a] = 0.0f;
                }
            }
            // Checks again after the velocity step, which may have carried the content past an
            // edge. This also pulls back resting content that was left outside.
            if (movementType == MovementType::Clamped) {
                offset = CalculateOffset(position - content->AnchoredPosition());
                position += offset;
            }
            SetContentAnchoredPosition(position);
        }
        if (m_dragging && inertia) {
            const Vector2 newVelocity = (content->AnchoredPosition() - m_prevPosition) / dt;
            // Blends over several frames so one jerky pointer sample does not set the release
            // speed; at 1/60 s each frame moves a sixth of the way.
            m_velocity = Vector2::Lerp(m_velocity, newVelocity, dt * 10.0f);
        }
    }
    if (m_viewBounds != m_prevViewBounds || m_contentBounds != m_prevContentBounds ||
        content->AnchoredPosition() != m_prevPosition) {
        // The snapshot is taken before the call, so if a listener moves the content, that move
        // still counts as a change next frame.
        UpdatePrevData();
        onValueChanged.Invoke(normalizedPosition());
    }
    // The slower wheel spring applies just to the update following a wheel event.
    m_scrolling = false;
}

void ScrollRect::UpdatePrevData() {
    RectTransform* content = m_content.Get();
    m_prevPosition = content ? content->AnchoredPosition() : Vector2::Zero();
    m_prevViewBounds = m_viewBounds;
    m_prevContentBounds = m_contentBounds;
}

void ScrollRect::SetContent(RectTransform* rt) {
    m_content = rt;
    UpdateBounds();
    UpdatePrevData();
}

void ScrollRect::SetViewport(RectTransform* rt) {
    m_viewport = rt;
    UpdateBounds();
    UpdatePrevData();
}

float ScrollRect::horizontalNormalizedPosition() {
    UpdateBounds();
    const float hidden = m_contentBounds.size().x - m_viewBounds.size().x;
    // Nothing is hidden, so there is no range to divide by and the answer is one end or the other.
    if (hidden <= 1e-5f) return m_viewBounds.min.x > m_contentBounds.min.x ? 1.0f : 0.0f;
    // With a view of 0..100 and content at -50..150, 100 units are hidden and the result is 50 /
    // 100 = 0.5.
    return (m_viewBounds.min.x - m_contentBounds.min.x) / hidden;
}

float ScrollRect::verticalNormalizedPosition() {
    UpdateBounds();
    const float hidden = m_contentBounds.size().y - m_viewBounds.size().y;
    if (hidden <= 1e-5f) return m_viewBounds.min.y > m_contentBounds.min.y ? 1.0f : 0.0f;
    return (m_viewBounds.min.y - m_contentBounds.min.y) / hidden;
}

Vector2 ScrollRect::normalizedPosition() {
    return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
    SetNormalizedPositionAxis(p.x, 0);
    SetNormalizedPositionAxis(p.y, 1);
}

// Finds where the content's lower edge must lie and shifts the position by the difference. With
// the view starting at 0 and 100 hidden, value 1 puts that edge at -100. The value is not clamped,
// and the horizontal and vertical switches are not consulted.
void ScrollRect::SetNormalizedPositionAxis(float value, int axis) {
    RectTransform* content = m_content.Get();
    if (!content) return;
    UpdateBounds();
    const float hidden = m_contentBounds.size()[axis] - m_viewBounds.size()[axis];
    const float wantMin = m_viewBounds.min[axis] - value * hidden;
    Vector2 position = content->AnchoredPosition();
    const float next = position[axis] + wantMin - m_contentBounds.min[axis];
    if (std::fabs(position[axis] - next) > 0.01f) {
        position[axis] = next;
        content->SetAnchoredPosition(position);
        // Otherwise leftover inertia would carry the content off the position just set.
        m_velocity[axis] = 0.0f;
        UpdateBounds();
    }
}

// Drag events that arrive after this are ignored until a new OnBeginDrag.
void ScrollRect::OnDisable() {
    m_dragging = false;
    m_scrolling = false;
    m_velocity = Vector2::Zero();
}

void ScrollRect::RemapReferences(const ReferenceRemap& remap) {
    remap(m_content);
    remap(m_viewport);
}

}  // namespace rk::engine
