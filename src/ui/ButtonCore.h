#pragma once
// The press, click and feedback logic that UIButton and UIDragButton share: each component keeps
// these fields as its own and forwards its pointer handlers here. Not a component and not seen
// by scripts as a class. Every object it refers to (press children, pass-through targets, the
// captured colours and scales) is held weakly, so a destroyed one is skipped. Script callbacks
// are guarded: one that fails is logged under its field name and the handler goes on.
// Main thread only.
#include <string>
#include <utility>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/EventData.h"
#include "engine/ui/ExecuteEvents.h"
#include "script/Callback.h"
#include "script/EngineCallbacks.h"

namespace rk::engine {
class Graphic;
class ReferenceRemap;
}  // namespace rk::engine

namespace rk {

// Starts a local-scale tween of `t` to `to` over `seconds` with the tween facility's default
// easing, fire and forget. Null transforms are ignored.
void TweenLocalScale(engine::Transform* t, engine::Vector3 to, float seconds);

// Colour equality as the tint rule uses it: the sum of the squared channel differences is below
// 9.99999944e-11.
bool SameColor(engine::Color a, engine::Color b);

class ButtonCore {
public:
    script::OnCallBack onPointerDown;
    script::OnCallBackFF onPointerUp;
    script::OnCallBack onPointerEnter;
    script::OnCallBack onPointerExit;
    script::OnCallBackSceneObject onClickCallback;
    script::OnCallBackFF onClickCallbackAction;
    bool playSound = false;  // for scripts
    bool playAnim = false;
    bool penetrable = false;
    bool interactable = true;  // for scripts
    bool playPressScale = true;
    static constexpr float pressedScale = 0.95f;
    bool playPressColor = true;
    engine::Color normalColor{1, 1, 1, 1};
    engine::Color pressedColor{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1};
    engine::Color disabledColor{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f};
    bool changePressSprite = false;
    std::string pressSpriteName;
    bool isClick = false;
    bool isPressing = false;
    float colorTweenDuration = 0.05f;  // for scripts: the colour change is immediate
    static constexpr float scaleTweenDuation = 0.05f;
    static constexpr float clickTimeThreshold = 0.5f;
    static constexpr float normalScale = 1.0f;
    static constexpr float clickCheckDistance = 30.0f;

    void SetClick(script::OnCallBackSceneObject callBack) { onClickCallback = std::move(callBack); }
    void ClearOnClick() { onClickCallback.Reset(); }
    void SetOriginalSpriteName(std::string oName) { originalSpriteName = std::move(oName); }
    // A click without a pointer: the click callback only, no feedback, isClick unchanged.
    void OnClickVirtual();
    void AddPressChild(engine::SceneObject* child) { pressChildren.emplace_back(child); }
    // The first entry naming `child`; nothing when absent.
    void RemovePressChild(engine::SceneObject* child);
    void ClearPressChild() { pressChildren.clear(); }
    // Live press children, in order (dead entries are left out).
    std::vector<engine::SceneObject*> PressChildren() const;
    void SetPressChildren(const std::vector<engine::SceneObject*>& children);
    void Dispose();

    // Read by tests and scripts that want to see the press state.
    double PressDownTime() const { return pressDownTime; }
    engine::Vector2 PointerDownPos() const { return pointerDownPos; }
    engine::Vector3 SettingScale() const { return settingScale; }
    engine::SceneObject* Target() const { return m_target.Get(); }
    const std::string& OriginalSpriteName() const { return originalSpriteName; }

protected:
    ButtonCore() {
        results.reserve(16);
        childrenGraphicColor.reserve(8);
        childrenPressScale.reserve(8);
    }
    // A copy keeps the authored settings and press children; callbacks and press state start
    // empty, as on a fresh component.
    ButtonCore(const ButtonCore& o);
    ButtonCore& operator=(const ButtonCore&) = delete;
    ~ButtonCore() = default;

    // At creation: the owner's object, transform, graphic and resting scale.
    void CoreAwake(engine::Component& self);
    void CorePointerDown(engine::PointerEventData& data);
    void CorePointerUp(engine::PointerEventData& data);
    void CorePointerEnter(engine::PointerEventData& data);
    void CorePointerExit(engine::PointerEventData& data);
    // The drag pass-through (UIDragButton's).
    void CoreBeginDrag(engine::PointerEventData& data);
    void CoreDrag(engine::PointerEventData& data);
    void CoreEndDrag(engine::PointerEventData& data);
    void CoreRemap(const engine::ReferenceRemap& remap);

private:
    void SaveChildrenColor(engine::SceneObject* obj);
    void ChangeSprite();
    void revertSprite();
    void OnPointDownPenetrable(engine::PointerEventData& data);
    void OnPointerUpPenetrable(engine::PointerEventData& data);
    void PlayScaleTween(float scaleTo);
    void PlayColorTween(engine::Color colorTo);
    // The first object behind this one in the hits under the event that takes `kind` up its
    // parent chain.
    template <class Handler>
    engine::SceneObject* PassBehind(engine::PointerEventData& data,
                                    const engine::EventKind<Handler>& kind);
    engine::Graphic* OwnGraphic();
    std::string Label(const char* field) const;

    std::string originalSpriteName;
    engine::Vector2 pointerDownPos;
    engine::Ref<engine::Transform> _transform;
    engine::Ref<engine::SceneObject> _sceneObject;
    engine::Ref<engine::Graphic> imgGraphics;
    std::vector<engine::Ref<engine::SceneObject>> pressChildren;
    // Seconds of frame-clock time; kept in double so a 0.5 s hold compares exactly.
    double pressDownTime = 0;
    engine::Vector3 settingScale{1, 1, 1};
    engine::Ref<engine::SceneObject> m_target;
    std::vector<engine::RaycastResult> results;
    std::vector<std::pair<engine::Ref<engine::SceneObject>, engine::Color>> childrenGraphicColor;
    std::vector<std::pair<engine::Ref<engine::SceneObject>, engine::Vector2>> childrenPressScale;
    std::string m_typeName = "UIButton";
    bool m_passing = false;  // a pass-through under way: a press coming back to us is dropped
};

}  // namespace rk
