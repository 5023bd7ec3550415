// Script surface of UIButton and UIDragButton: the same members on both, listed once.
#include <memory>
#include <stdexcept>

#include "engine/ComponentRegistry.h"
#include "script/CallbackLua.h"
#include "script/Registry.h"
#include "ui/UIButton.h"

namespace rk {

namespace {

using engine::PointerEventData;

// Gives two button widgets an identical script interface from one template, then adds three drag
// handlers to the second. The template names the component, opens its class, lists the members
// shared through ButtonCore and returns the builder so that the caller can chain more. Fields pass
// through a helper that turns a pointer to a ButtonCore member into one of the concrete widget, so
// both widgets must derive from ButtonCore.
template <class W, class M>
void CoreField(script::ClassBuilder<W>& c, const char* name, M ButtonCore::*member) {
    // &ButtonCore::x has the type M ButtonCore::*, so the conversion to M W::* is spelt out for
    // the builder to see a member of W. It compiles only where ButtonCore is an accessible,
    // unambiguous and non-virtual base of W.
    c.Field(name, static_cast<M W::*>(member));
}

// A pointer handler as a script method, given the script's own event data.
template <class W, void (W::*Member)(PointerEventData&)>
auto Handler() {
    return [](W& w, const std::shared_ptr<PointerEventData>& data) {
        // Dereferencing an empty pointer would be undefined, so a nil event ends in an exception
        // before the widget's handler runs.
        if (!data) throw std::invalid_argument("eventData is nil");
        (w.*Member)(*data);
    };
}

// One name serves both registrations, so the engine and the scripts know the widget by the same
// word. A member added here appears on both buttons.
template <class W>
script::ClassBuilder<W> RegisterButton(script::Registry& reg, const char* name) {
    engine::RegisterComponentType<W>(name);
    auto c = reg.Class<W>(name, script::ObjectKind::Handle);
    // The type of c depends on W, so the template keyword is needed for Base< to be read as a
    // template call and not as a comparison.
    c.template Base<engine::Component>();
    CoreField(c, "onPointerDown", &ButtonCore::onPointerDown);
    CoreField(c, "onPointerUp", &ButtonCore::onPointerUp);
    CoreField(c, "onPointerEnter", &ButtonCore::onPointerEnter);
    CoreField(c, "onPointerExit", &ButtonCore::onPointerExit);
    CoreField(c, "onClickCallback", &ButtonCore::onClickCallback);
    CoreField(c, "onClickCallbackAction", &ButtonCore::onClickCallbackAction);
    CoreField(c, "playSound", &ButtonCore::playSound);
    CoreField(c, "playAnim", &ButtonCore::playAnim);
    CoreField(c, "penetrable", &ButtonCore::penetrable);
    CoreField(c, "interactable", &ButtonCore::interactable);
    CoreField(c, "playPressScale", &ButtonCore::playPressScale);
    // This is a static member, for which no pointer to member exists, so CoreField does not fit.
    // The getter ignores its instance, both classes report the same value, and no setter is given.
    c.Property("pressedScale", [](const W&) { return ButtonCore::pressedScale; });
    CoreField(c, "playPressColor", &ButtonCore::playPressColor);
    CoreField(c, "normalColor", &ButtonCore::normalColor);
    CoreField(c, "pressedColor", &ButtonCore::pressedColor);
    CoreField(c, "disabledColor", &ButtonCore::disabledColor);
    CoreField(c, "changePressSprite", &ButtonCore::changePressSprite);
    CoreField(c, "pressSpriteName", &ButtonCore::pressSpriteName);
    CoreField(c, "isClick", &ButtonCore::isClick);
    CoreField(c, "isPressing", &ButtonCore::isPressing);
    CoreField(c, "colorTweenDuration", &ButtonCore::colorTweenDuration);
    c.Property(
        "pressChildren", [](const W& w) { return w.PressChildren(); },
        [](W& w, const std::vector<engine::SceneObject*>& v) { w.SetPressChildren(v); });
    // The lambdas name W as the receiver, so an entry has the same form whether the method is W's
    // own or inherited. The callback arrives by value and is moved on, which spares a second copy.
    c.Method("SetClick", [](W& w, script::OnCallBackSceneObject cb) { w.SetClick(std::move(cb)); },
             {"callBack"});
    c.Method("ClearOnClick", [](W& w) { w.ClearOnClick(); });
    // A template argument gets no conversion from a base member pointer to a derived one, so W has
    // to declare these four handlers itself; inheriting them would not compile.
    c.Method("OnPointerDown", Handler<W, &W::OnPointerDown>(), {"eventData"});
    c.Method("OnPointerUp", Handler<W, &W::OnPointerUp>(), {"eventData"});
    c.Method("OnPointerEnter", Handler<W, &W::OnPointerEnter>(), {"eventData"});
    c.Method("OnPointerExit", Handler<W, &W::OnPointerExit>(), {"eventData"});
    c.Method("SetOriginalSpriteName", [](W& w, std::string n) { w.SetOriginalSpriteName(n); },
             {"oName"});
    c.Method("OnClickVirtual", [](W& w) { w.OnClickVirtual(); });
    c.Method("AddPressChild", [](W& w, engine::SceneObject* o) { w.AddPressChild(o); }, {"child"});
    c.Method("RemovePressChild", [](W& w, engine::SceneObject* o) { w.RemovePressChild(o); },
             {"child"});
    c.Method("ClearPressChild", [](W& w) { w.ClearPressChild(); });
    c.Method("Dispose", [](W& w) { w.Dispose(); });
    c.Method("OnDestroy", [](W& w) { w.OnDestroy(); });
    return c;
}

}  // namespace

// The drag handlers are chained onto the returned builder, so they land on the same class as the
// shared members.
void RegisterUIButtons(script::Registry& reg) {
    RegisterButton<UIButton>(reg, "UIButton");
    RegisterButton<UIDragButton>(reg, "UIDragButton")
        .Method("OnBeginDrag", Handler<UIDragButton, &UIDragButton::OnBeginDrag>(), {"eventData"})
        .Method("OnDrag", Handler<UIDragButton, &UIDragButton::OnDrag>(), {"eventData"})
        .Method("OnEndDrag", Handler<UIDragButton, &UIDragButton::OnEndDrag>(), {"eventData"});
}

}  // namespace rk
