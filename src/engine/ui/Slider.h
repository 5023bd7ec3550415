#pragma once
// A value between minValue and maxValue shown by a fill rect (stretched from the start of its
// parent to the value) and a handle rect (anchored at the value inside its parent). A press
// moves the value to the pointer and a drag follows it. Screen points are canvas units (the
// canvas is a screen overlay). Main thread only.
#include "engine/ui/EventData.h"
#include "engine/ui/Selectable.h"

namespace rk::engine {

class RectTransform;

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
    RK_COMPONENT(Slider)
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    RectTransform* fillRect() const { return m_fillRect.Get(); }
    void SetFillRect(RectTransform* rt);
    RectTransform* handleRect() const { return m_handleRect.Get(); }
    void SetHandleRect(RectTransform* rt);
    Direction direction() const { return m_direction; }
    void SetDirection(Direction d);

    float minValue() const { return m_minValue; }
    void SetMinValue(float v);
    float maxValue() const { return m_maxValue; }
    void SetMaxValue(float v);
    // Values are rounded to whole numbers.
    bool wholeNumbers() const { return m_wholeNumbers; }
    void SetWholeNumbers(bool on);

    // Kept in [minValue, maxValue] (either order of the two); a change calls onValueChanged.
    float value() const;
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // The value as a fraction of the range; 0 when the range is empty.
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    UIEvent<float> onValueChanged;

    // 0 for the horizontal directions, 1 for the vertical ones.
    int axis() const;
    bool reverseValue() const;

    // Re-anchors the fill and the handle to the value.
    void UpdateVisuals();

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    // A slider follows the pointer from the first pixel.
    void OnInitializePotentialDrag(PointerEventData& data) override {
        data.useDragThreshold = false;
    }

    void RemapReferences(const ReferenceRemap& remap) override;

protected:
    void OnEnable() override;
    // Whether a press or drag may move the value.
    bool MayDrag() const { return IsInteractable(); }
    // The value for the pointer at `screen`, measured in the handle's parent (else the fill's).
    void UpdateDrag(Vector2 screen);
    virtual void Set(float v, bool sendCallback);

private:
    float ClampValue(float v) const;
    RectTransform* ClickRect() const;

    Ref<RectTransform> m_fillRect;
    Ref<RectTransform> m_handleRect;
    Direction m_direction = Direction::LeftToRight;
    float m_minValue = 0.0f;
    float m_maxValue = 1.0f;
    bool m_wholeNumbers = false;
    float m_value = 0.0f;
    Vector2 m_offset;  // where in the handle the press landed, so the handle does not jump
};

}  // namespace rk::engine
