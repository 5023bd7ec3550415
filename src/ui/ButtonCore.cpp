/*
 * Gives a button its press feedback, click detection and event pass-through; a component forwards
 * its awake and pointer events to the Core... methods. A press records position, time, colours and
 * scales, and the release restores the look from those records before it decides whether this was
 * a click. A penetrable button also sends events to an object behind it and keeps that object in
 * m_target for the events that follow. While such a pass runs, m_passing makes the down, up and
 * drag handlers return at once if they are reached again.
 */
#include "ui/ButtonCore.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/ReferenceRemap.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "ui/PassBehind.h"
#include "ui/UIImageVariants.h"

namespace rk {

using engine::Color;
using engine::PointerEventData;
using engine::SceneObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
namespace ee = engine::ExecuteEvents;

namespace {

double FrameTime() {
    return engine::Engine::Current().GetClock().Time();
}

engine::Graphic* GraphicOn(const SceneObject* o) {
    return o ? o->GetComponent<engine::Graphic>() : nullptr;
}

}  // namespace

// Compares the squared distance over all four channels, with a limit of about 0.00001 in plain
// distance. Rounding noise passes, while a difference of 0.001 in one channel, 0.000001 squared,
// does not.
bool SameColor(Color a, Color b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da < 9.99999944e-11f;
}

// Copies settings, not live state: callbacks, the bound object, its graphic and the press records
// are left out, so a copy is neither mid-press nor tied to the source's object until CoreAwake
// binds it. A new setting has to be added to this list to survive a copy.
ButtonCore::ButtonCore(const ButtonCore& o)
    : playSound(o.playSound),
      playAnim(o.playAnim),
      penetrable(o.penetrable),
      interactable(o.interactable),
      playPressScale(o.playPressScale),
      playPressColor(o.playPressColor),
      normalColor(o.normalColor),
      pressedColor(o.pressedColor),
      disabledColor(o.disabledColor),
      changePressSprite(o.changePressSprite),
      pressSpriteName(o.pressSpriteName),
      colorTweenDuration(o.colorTweenDuration),
      originalSpriteName(o.originalSpriteName),
      pressChildren(o.pressChildren),
      settingScale(o.settingScale),
      m_typeName(o.m_typeName) {
    results.reserve(16);
    childrenGraphicColor.reserve(8);
    childrenPressScale.reserve(8);
}

void ButtonCore::CoreAwake(engine::Component& self) {
    m_typeName = std::string(self.TypeName());
    _sceneObject = self.sceneObject();
    _transform = self.transform();
    imgGraphics = GraphicOn(self.sceneObject());
    // The scale at rest, which PlayScaleTween multiplies.
    if (Transform* t = self.transform()) settingScale = t->LocalScale();
}

void ButtonCore::CoreRemap(const engine::ReferenceRemap& remap) {
    remap(pressChildren);
}

std::string ButtonCore::Label(const char* field) const {
    return m_typeName + "." + field;
}

engine::Graphic* ButtonCore::OwnGraphic() {
    // Scripts often add the graphic after the button: look again while there is none.
    if (!imgGraphics) imgGraphics = GraphicOn(_sceneObject.Get());
    return imgGraphics.Get();
}

// Runs onClickCallback alone, with no distance or time check and without onClickCallbackAction.
void ButtonCore::OnClickVirtual() {
    if (onClickCallback) onClickCallback.Guarded(Label("onClickCallback"), _sceneObject.Get());
}

// Removes the first match only. Colours and scales already saved for a press in progress stay
// until release.
void ButtonCore::RemovePressChild(SceneObject* child) {
    const engine::Ref<SceneObject> key(child);
    auto it = std::find(pressChildren.begin(), pressChildren.end(), key);
    if (it != pressChildren.end()) pressChildren.erase(it);
}

// References that no longer resolve are skipped, so the result can be shorter than pressChildren.
std::vector<SceneObject*> ButtonCore::PressChildren() const {
    std::vector<SceneObject*> out;
    for (const auto& c : pressChildren)
        if (SceneObject* o = c.Get()) out.push_back(o);
    return out;
}

void ButtonCore::SetPressChildren(const std::vector<SceneObject*>& children) {
    pressChildren.assign(children.begin(), children.end());
}

// Drops the callbacks only; pressChildren and any press in progress are untouched.
void ButtonCore::Dispose() {
    onPointerDown.Reset();
    onPointerUp.Reset();
    onPointerEnter.Reset();
    onPointerExit.Reset();
    onClickCallback.Reset();
    onClickCallbackAction.Reset();
}

// Walks all descendants depth first, leaving out `obj` itself, whose graphic PlayColorTween sets
// separately.
void ButtonCore::SaveChildrenColor(SceneObject* obj) {
    Transform* t = obj ? obj->transform() : nullptr;
    if (!t) return;
    for (int i = 0; i < t->ChildCount(); ++i) {
        Transform* ct = t->GetChild(i);
        SceneObject* child = ct ? ct->sceneObject() : nullptr;
        if (!child) continue;
        if (engine::Graphic* g = GraphicOn(child)) {
            const engine::Ref<SceneObject> key(child);
            // The first saved colour is kept. A second press before the release would otherwise
            // store the tinted colour as the original.
            const bool known = std::any_of(childrenGraphicColor.begin(), childrenGraphicColor.end(),
                                           [&](const auto& e) { return e.first == key; });
            if (!known) childrenGraphicColor.emplace_back(key, g->color());
        }
        SaveChildrenColor(child);
    }
}

void ButtonCore::CorePointerDown(PointerEventData& data) {
    if (m_passing) return;
    isPressing = true;
    isClick = false;
    if (onPointerDown) onPointerDown.Guarded(Label("onPointerDown"));
    pressDownTime = FrameTime();
    pointerDownPos = data.position;
    // Must come before PlayColorTween below, or the release would restore the pressed tint.
    SaveChildrenColor(_sceneObject.Get());
    // Press children may lie outside this object's hierarchy, so they are gathered separately; one
    // that the walk above already found is not added twice.
    for (const auto& ref : pressChildren) {
        SceneObject* child = ref.Get();
        if (!child) continue;
        if (engine::Graphic* g = GraphicOn(child)) {
            const bool known = std::any_of(childrenGraphicColor.begin(), childrenGraphicColor.end(),
                                           [&](const auto& e) { return e.first == ref; });
            if (!known) childrenGraphicColor.emplace_back(ref, g->color());
        }
        const Vector3 s = child->transform()->LocalScale();
        auto it = std::find_if(childrenPressScale.begin(), childrenPressScale.end(),
                               [&](const auto& e) { return e.first == ref; });
        if (it != childrenPressScale.end())
            it->second = Vector2(s.x, s.y);
        else
            childrenPressScale.emplace_back(ref, Vector2(s.x, s.y));
    }
    if (playPressScale) {
        // Read again at the press, so a scale set after CoreAwake becomes the base.
        if (Transform* t = _transform.Get()) settingScale = t->LocalScale();
        PlayScaleTween(pressedScale);
    }
    if (playPressColor) PlayColorTween(pressedColor);
    if (changePressSprite) ChangeSprite();
    if (penetrable) OnPointDownPenetrable(data);
}

void ButtonCore::CorePointerUp(PointerEventData& data) {
    if (m_passing) return;
    isPressing = false;
    // The look is restored even when the release ends a drag. This has to precede the clearing
    // below, since both tweens loop over the saved records.
    PlayScaleTween(normalScale);
    if (playPressColor) PlayColorTween(normalColor);
    revertSprite();
    childrenGraphicColor.clear();
    childrenPressScale.clear();
    // A release that ends a drag runs no up or click callback and passes nothing behind.
    if (data.dragging) return;

    const double held = FrameTime() - pressDownTime;
    pressDownTime = 0;
    const Vector2 d = data.position - pointerDownPos;
    const float moved = std::sqrt(d.x * d.x + d.y * d.y);
    // Distance is exclusive and time inclusive. A move of 3 by 4 gives 5, so it is a click only if
    // clickCheckDistance is above 5.
    const bool click = moved < clickCheckDistance && held <= clickTimeThreshold;
    if (click) isClick = true;
    const float x = data.position.x, y = data.position.y;
    if (onPointerUp) onPointerUp.Guarded(Label("onPointerUp"), x, y);
    if (click) {
        if (onClickCallback) onClickCallback.Guarded(Label("onClickCallback"), _sceneObject.Get());
        if (onClickCallbackAction)
            onClickCallbackAction.Guarded(Label("onClickCallbackAction"), x, y);
    }
    // Passed on whether or not this was a click.
    if (penetrable) OnPointerUpPenetrable(data);
}

void ButtonCore::CorePointerExit(PointerEventData& data) {
    // isPressing stays true after the pointer leaves, which lets CorePointerEnter bring the
    // pressed look back. Only colour and sprite change here; the scale waits for the release.
    if (!isPressing) return;
    if (onPointerExit) onPointerExit.Guarded(Label("onPointerExit"));
    if (playPressColor) PlayColorTween(normalColor);
    if (changePressSprite) revertSprite();
}

void ButtonCore::CorePointerEnter(PointerEventData& data) {
    if (!isPressing) return;
    if (onPointerEnter) onPointerEnter.Guarded(Label("onPointerEnter"));
    if (pressDownTime <= 0) return;
    if (playPressColor) PlayColorTween(pressedColor);
    if (changePressSprite) ChangeSprite();
}

void ButtonCore::PlayScaleTween(float scaleTo) {
    if (!playAnim) return;
    // Works from the saved scale, not the current one, so repeated calls do not compound: a base
    // of 1.2 with scaleTo 0.9 aims at 1.08.
    TweenLocalScale(_transform.Get(), settingScale * scaleTo, scaleTweenDuation);
    for (const auto& [ref, s] : childrenPressScale)
        if (SceneObject* o = ref.Get())
            TweenLocalScale(o->transform(), Vector3(s.x * scaleTo, s.y * scaleTo, 0),
                            scaleTweenDuation);
}

void ButtonCore::PlayColorTween(Color colorTo) {
    if (!playAnim) return;
    // Set at once, with no duration.
    if (engine::Graphic* g = OwnGraphic()) g->SetColor(colorTo);
    const bool pressed = SameColor(colorTo, pressedColor);
    for (const auto& [ref, stored] : childrenGraphicColor) {
        engine::Graphic* g = GraphicOn(ref.Get());
        if (!g) continue;
        // Pressed children are tinted from their saved colour: 0.8 with a pressed channel of 0.5
        // gives 0.4, with alpha forced to 1. Any other target colour puts the saved one back,
        // alpha included.
        g->SetColor(pressed ? Color(stored.r * pressedColor.r, stored.g * pressedColor.g,
                                    stored.b * pressedColor.b, 1)
                            : stored);
    }
}

void ButtonCore::ChangeSprite() {
    SceneObject* o = _sceneObject.Get();
    auto* image = o ? o->GetComponent<UIImage>() : nullptr;
    if (!image) return;
    // Saved before the swap, as revertSprite has no other source for the name.
    originalSpriteName = image->SpriteName();
    image->SetSpriteName(pressSpriteName);
    image->SetNativeSize();
}

void ButtonCore::revertSprite() {
    // Empty means no swap was recorded, so the release, which calls this for every button, leaves
    // the image alone.
    if (originalSpriteName.empty()) return;
    SceneObject* o = _sceneObject.Get();
    auto* image = o ? o->GetComponent<UIImage>() : nullptr;
    if (!image) return;
    image->SetSpriteName(originalSpriteName);
    image->SetNativeSize();
}

template <class Handler>
SceneObject* ButtonCore::PassBehind(PointerEventData& data,
                                    const engine::EventKind<Handler>& kind) {
    return PassEventBehind(_sceneObject.Get(), data, kind, results, m_passing);
}

// Keeps the receiver, so the matching up event goes to the object that got the press and not to
// whatever is behind the pointer by then.
void ButtonCore::OnPointDownPenetrable(PointerEventData& data) {
    m_target = PassBehind(data, ee::pointerDownHandler);
}

void ButtonCore::OnPointerUpPenetrable(PointerEventData& data) {
    PassEventTo(m_target, data, ee::pointerUpHandler, m_passing);
}

void ButtonCore::CoreBeginDrag(PointerEventData& data) {
    if (!penetrable || m_passing) return;
    // Searches again, since the object that handles drags may differ from the one that took the
    // press; the result replaces the earlier target.
    m_target = PassBehind(data, ee::beginDragHandler);
}

void ButtonCore::CoreDrag(PointerEventData& data) {
    if (!penetrable || m_passing) return;
    if (SceneObject* target = m_target.Get()) ee::Execute(target, data, ee::dragHandler);
}

void ButtonCore::CoreEndDrag(PointerEventData& data) {
    if (!penetrable || m_passing) return;
    SceneObject* target = m_target.Get();
    // Cleared before the event is sent, so no target is left over whatever the handler does.
    m_target = {};
    if (target) ee::Execute(target, data, ee::endDragHandler);
}

}  // namespace rk
