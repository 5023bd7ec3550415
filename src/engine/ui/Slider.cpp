/*
 * Keeps a number within a range and mirrors it in the anchors of a fill and a handle. Changes to
 * the value pass through Set, which clamps, stores, redraws and then notifies. Pointer input takes
 * the opposite path: a screen point becomes a fraction of the track, which becomes a value handed
 * to Set.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/ReferenceRemap.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtil.h"

namespace rk::engine {

namespace {
// Null for a null rect, or when the parent is missing or is not a RectTransform.
RectTransform* ParentRect(RectTransform* rt) {
    return rt ? dynamic_cast<RectTransform*>(rt->Parent()) : nullptr;
}
}  // namespace

void Slider::SetFillRect(RectTransform* rt) {
    m_fillRect = rt;
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* rt) {
    m_handleRect = rt;
    UpdateVisuals();
}

void Slider::SetDirection(Direction d) {
    m_direction = d;
    UpdateVisuals();
}

void Slider::SetMinValue(float v) {
    if (v == m_minValue) return;
    m_minValue = v;
    Set(m_value, true);
    // Needed even though Set redraws, because Set returns early when the value still fits. With
    // value 5 in 0..10, raising the minimum to 4 keeps the 5 but moves the fraction from 0.5 to
    // about 0.17.
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    if (v == m_maxValue) return;
    m_maxValue = v;
    Set(m_value, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool on) {
    if (on == m_wholeNumbers) return;
    m_wholeNumbers = on;
    // Stores the rounded value, so switching the option off later does not bring the fraction
    // back.
    Set(m_value, true);
    UpdateVisuals();
}

float Slider::value() const {
    return m_wholeNumbers ? std::round(m_value) : m_value;
}

float Slider::ClampValue(float v) const {
    // std::clamp would let NaN through, and NaN never equals the stored value.
    if (std::isnan(v)) v = m_minValue;
    const float lo = std::min(m_minValue, m_maxValue);
    const float hi = std::max(m_minValue, m_maxValue);
    v = std::clamp(v, lo, hi);
    return m_wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
    if (std::fabs(m_maxValue - m_minValue) < 1e-6f) return 0.0f;
    // Also works for a reversed range: from 10 to 0, value 7.5 gives -2.5 / -10 = 0.25.
    return Clamp01((value() - m_minValue) / (m_maxValue - m_minValue));
}

void Slider::SetNormalizedValue(float t) {
    SetValue(m_minValue + (m_maxValue - m_minValue) * Clamp01(t));
}

void Slider::Set(float v, bool sendCallback) {
    const float clamped = ClampValue(v);
    // Stops repeated notifications, and ends the recursion when a listener sets the same value
    // again.
    if (clamped == m_value) return;
    m_value = clamped;
    UpdateVisuals();
    if (sendCallback) onValueChanged.Invoke(clamped);
}

int Slider::axis() const {
    return m_direction == Direction::LeftToRight || m_direction == Direction::RightToLeft ? 0 : 1;
}

bool Slider::reverseValue() const {
    return m_direction == Direction::RightToLeft || m_direction == Direction::TopToBottom;
}

void Slider::UpdateVisuals() {
    const int a = axis();
    const float t = normalizedValue();
    if (RectTransform* fill = m_fillRect.Get()) {
        Vector2 anchorMin = Vector2::Zero();
        Vector2 anchorMax = Vector2::One();
        auto* image = fill->sceneObject() ? fill->sceneObject()->GetComponent<Image>() : nullptr;
        if (image && image->type() == Image::Type::Filled) {
            // A filled image shows the value by its fill amount over the whole rect.
            image->SetFillAmount(t);
        } else if (reverseValue()) {
            // At t = 0.25 a reversed fill spans 0.75..1 of its parent, a normal one 0..0.25.
            anchorMin[a] = 1.0f - t;
        } else {
            anchorMax[a] = t;
        }
        fill->SetAnchorMin(anchorMin);
        fill->SetAnchorMax(anchorMax);
    }
    if (RectTransform* handle = m_handleRect.Get()) {
        Vector2 anchorMin = Vector2::Zero();
        Vector2 anchorMax = Vector2::One();
        // Equal anchors pin the handle to one point along the axis; across it, the anchors span
        // the whole parent.
        anchorMin[a] = anchorMax[a] = reverseValue() ? 1.0f - t : t;
        handle->SetAnchorMin(anchorMin);
        handle->SetAnchorMax(anchorMax);
    }
}

// The handle's parent is the track the handle is anchored in, so it takes precedence over the
// fill's.
RectTransform* Slider::ClickRect() const {
    if (RectTransform* r = ParentRect(m_handleRect.Get())) return r;
    return ParentRect(m_fillRect.Get());
}

void Slider::UpdateDrag(Vector2 screen) {
    RectTransform* clickRect = ClickRect();
    if (!clickRect) return;
    const Rect r = clickRect->rect();
    const int a = axis();
    const float size = r.size()[a];
    if (size <= 0.0f) return;
    Vector2 local = WorldToRectLocal(*clickRect, Vector3(screen.x, screen.y, 0.0f));
    local -= r.position();
    // Subtracting the grip offset gives the handle's own position. On a track of 200 with the
    // pointer at 150 and a grip of 10, t is 0.7.
    const float t = Clamp01((local[a] - m_offset[a]) / size);
    SetNormalizedValue(reverseValue() ? 1.0f - t : t);
}

void Slider::OnPointerDown(PointerEventData& data) {
    if (!MayDrag()) return;
    Selectable::OnPointerDown(data);
    // Clears the grip of an earlier press, which would shift a press on the bare track.
    m_offset = Vector2::Zero();
    RectTransform* handle = m_handleRect.Get();
    const Vector3 world(data.position.x, data.position.y, 0.0f);
    if (handle && RectContainsWorldPoint(*handle, world)) {
        // Pressed on the handle: keep the grip point under the pointer instead of jumping.
        m_offset = WorldToRectLocal(*handle, world);
    } else {
        UpdateDrag(data.position);
    }
}

void Slider::OnDrag(PointerEventData& data) {
    // Asked on each event, so a slider switched off during a drag stops following.
    if (!MayDrag()) return;
    UpdateDrag(data.position);
}

void Slider::OnEnable() {
    // Brings the stored value into range without notifying; the redraw below covers the case where
    // it was already valid.
    Set(m_value, false);
    UpdateVisuals();
}

void Slider::RemapReferences(const ReferenceRemap& remap) {
    // The base call remaps targetGraphic, which this override would otherwise skip.
    Selectable::RemapReferences(remap);
    remap(m_fillRect);
    remap(m_handleRect);
}

}  // namespace rk::engine
