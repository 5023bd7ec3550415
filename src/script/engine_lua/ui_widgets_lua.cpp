// The toolkit's widgets as scripts see them: Selectable, Slider, ScrollRect, Dropdown with its
// options and items, and their events as listener lists (UIEventFloat, UIEventInt,
// UIEventVector2) that hold their component weakly.
#include <stdexcept>
#include <string>

#include "engine/ComponentRegistry.h"
#include "engine/Transform.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventData.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UIEventRef.h"
#include "script/EngineSurface.h"
#include "script/StackGuard.h"

namespace rk::script {

using engine::Dropdown;
using engine::DropdownItem;
using engine::OptionData;
using engine::RectTransform;
using engine::ScrollRect;
using engine::Selectable;
using engine::Slider;
using engine::UIEventRef;
using engine::Vector2;

namespace {

// Turns the weak event reference a script holds into the live event, or throws. The event belongs
// to the component, so the returned reference is good just for the call at hand and must not be
// stored. The methods registered in RegisterEvent look it up afresh for this reason.
template <class... A>
engine::UIEvent<A...>& Resolve(const UIEventRef<A...>& ref) {
    // A null result means the component is gone; a script may well keep the event value longer
    // than the widget.
    if (auto* e = ref.Get()) return *e;
    // The name is kept in the reference itself, so it can still be printed now. For a slider the
    // text is "UI event 'Slider.onValueChanged': its component has been destroyed".
    throw std::runtime_error(std::string("UI event '") + ref.name() +
                             "': its component has been destroyed");
}

// A script function's identity, so RemoveListener finds the listeners added with it.
const void* FunctionKey(const LuaRef& fn) {
    // An empty reference has no state to push on, so its key is null.
    lua_State* L = fn.State();
    if (!L) return nullptr;
    StackGuard guard(L);
    fn.Push(L);
    // The address identifies the function object, not its source text. A script must pass
    // RemoveListener the same function value it gave AddListener; writing out a second function
    // with the same body gives another object and another key.
    const void* key = lua_topointer(L, -1);
    // The key is a bare address and holds nothing alive, so the function can leave the stack here.
    // While a listener is registered, its captured callback keeps the function alive, so the
    // address is not reused for a different one.
    lua_pop(L, 1);
    return key;
}

// Registers one script class per event signature. The class wraps a small reference value and not
// the event, so listeners live in the component and remain when the script drops the value. Invoke
// names a single argument, "arg0", which fits the one-type packs this template is used with; a
// pack of two types would need a second name.
template <class... A>
void RegisterEvent(Registry& reg, const std::string& className) {
    using R = UIEventRef<A...>;
    using Fn = Callback<void(A...)>;
    reg.Class<R>(className, ObjectKind::Value)
        .Method("AddListener",
                [](const R& r, Fn call) {
                    // Tested before the event is looked up, so a nil function is reported as such
                    // even when the component is gone too.
                    if (!call) throw std::invalid_argument("AddListener: a function is needed");
                    auto& event = Resolve(r);
                    // Built once at registration and stored with the listener, because the
                    // reference r will usually be gone by the time the event fires.
                    const std::string label = std::string(r.name()) + " listener";
                    // The event stores a C++ lambda, in which the Lua function cannot be
                    // recognised, so the key is handed over beside it. The lambda captures call
                    // and label by value, since it outlives this method. Duplicates are not
                    // checked for here: adding one function twice passes the same key twice.
                    event.AddListener([call, label](A... a) { call.Guarded(label, a...); },
                                      FunctionKey(call.LuaFunction()));
                },
                {"call"})
        .Method("RemoveListener",
                [](const R& r, Fn call) {
                    // Passing nil does nothing, and it does not throw for a destroyed component
                    // either, because Resolve is reached just when there is a function.
                    if (call) Resolve(r).RemoveListenerByKey(FunctionKey(call.LuaFunction()));
                },
                {"call"})
        .Method("RemoveAllListeners", [](const R& r) { Resolve(r).RemoveAllListeners(); })
        .Method("Invoke", [](const R& r, A... a) { Resolve(r).Invoke(a...); }, {"arg0"})
        .Property("listenerCount", [](const R& r) { return Resolve(r).listenerCount(); });
}

// The widget counterpart of Checked in the text bindings: last is the highest valid value and is
// itself accepted. Values must run from 0 without gaps.
template <class T, class V>
V CheckedEnum(int v, int last, const char* what) {
    // For Slider.direction with last 3, a 4 gives "Slider.direction: 4 is out of range".
    if (v < 0 || v > last)
        throw std::invalid_argument(std::string(what) + ": " + std::to_string(v) +
                                    " is out of range");
    return V(v);
}

// A dropdown option list from a sequence of texts and OptionData records.
std::vector<std::shared_ptr<OptionData>> OptionsFrom(const std::vector<LuaRef>& items) {
    // Collects into a fresh list, so an error halfway through reaches the script before the
    // dropdown has been given a single option.
    std::vector<std::shared_ptr<OptionData>> out;
    for (size_t i = 0; i < items.size(); ++i) {
        lua_State* L = items[i].State();
        // An empty reference is skipped without an error, so the result can be shorter than the
        // input.
        if (!L) continue;
        // Declared inside the loop, so it covers the stack use of one element at a time.
        StackGuard guard(L);
        items[i].Push(L);
        // lua_type tells a real string from a number, where lua_isstring would accept both. The
        // list {"Low", 2} therefore fails on element 2 instead of showing "2".
        if (lua_type(L, -1) == LUA_TSTRING) {
            // The characters belong to the Lua string, so the option is built while that string is
            // still on the stack.
            out.push_back(std::make_shared<OptionData>(lua_tostring(L, -1)));
        } else if (Traits<std::shared_ptr<OptionData>>::Is(L, -1) && !lua_isnil(L, -1)) {
            // Takes the shared pointer to the script's record and does not clone it here.
            out.push_back(Traits<std::shared_ptr<OptionData>>::Get(L, -1));
        } else {
            // The throw leaves the loop body early and would skip the pop below, so the element is
            // removed first.
            lua_pop(L, 1);
            // Lua counts from 1, so items[2] is reported as element 3.
            throw std::invalid_argument("AddOptions: element " + std::to_string(i + 1) +
                                        " is neither a string nor an OptionData");
        }
        // Balances the Push above for the elements that were accepted; without it each one would
        // leave a value behind.
        lua_pop(L, 1);
    }
    return out;
}

// A pointer handler as a script method: the event data is the script's own object.
template <class W, auto Member>
auto Handler() {
    // The handler method is a template argument, so the lambda captures nothing and each widget
    // method gets a function of its own. The script creates the event data and keeps it, so
    // whatever the widget writes into it can be read after the call.
    return [](W& w, const std::shared_ptr<engine::PointerEventData>& data) {
        // Has to precede the dereference below, as a script may leave the argument out or pass
        // nil.
        if (!data) throw std::invalid_argument("eventData is nil");
        (w.*Member)(*data);
    };
}

}  // namespace

// Lets scripts drive the widgets directly: the pointer methods can be called with event data the
// script made itself, without real input.
void RegisterEngineUiWidgets(Registry& reg) {
    // One class per argument type in use: float for Slider, int for Dropdown, Vector2 for
    // ScrollRect. An event with another argument type needs its own line here.
    RegisterEvent<float>(reg, "UIEventFloat");
    RegisterEvent<int>(reg, "UIEventInt");
    RegisterEvent<Vector2>(reg, "UIEventVector2");

    // Four directions, which is where the limit of 3 in the Slider.direction setter comes from.
    reg.Enum("SliderDirection")
        .Value("LeftToRight", int(Slider::Direction::LeftToRight))
        .Value("RightToLeft", int(Slider::Direction::RightToLeft))
        .Value("BottomToTop", int(Slider::Direction::BottomToTop))
        .Value("TopToBottom", int(Slider::Direction::TopToBottom));
    // Three types, so ScrollRect.movementType accepts 0 to 2. A new type means raising that
    // literal as well.
    reg.Enum("ScrollRectMovementType")
        .Value("Unrestricted", int(ScrollRect::MovementType::Unrestricted))
        .Value("Elastic", int(ScrollRect::MovementType::Elastic))
        .Value("Clamped", int(ScrollRect::MovementType::Clamped));

    // interactable is a property with a setter, while IsInteractable is a method and needs a call
    // in Lua. targetGraphic is assigned directly, with no refresh afterwards.
    reg.Class<Selectable>("Selectable", ObjectKind::Handle)
        .Base<engine::Component>()
        .Property("interactable", &Selectable::interactable, &Selectable::SetInteractable)
        .Property(
            "targetGraphic", [](const Selectable& s) { return s.targetGraphic.Get(); },
            [](Selectable& s, engine::Graphic* g) { s.targetGraphic = g; })
        .Method("IsInteractable", &Selectable::IsInteractable)
        .Property("isPointerDown", &Selectable::isPointerDown)
        .Property("isPointerInside", &Selectable::isPointerInside);

    // Inherits interactable and targetGraphic from Selectable. The limits, the whole-number switch
    // and the value each go through a Slider setter, so the order in which a script assigns them
    // is the order in which those setters run.
    reg.Class<Slider>("Slider", ObjectKind::Handle)
        .Base<Selectable>()
        .Property("fillRect", &Slider::fillRect, &Slider::SetFillRect)
        .Property("handleRect", &Slider::handleRect, &Slider::SetHandleRect)
        .Property(
            "direction", [](const Slider& s) { return int(s.direction()); },
            [](Slider& s, int d) {
                // The check is evaluated as the argument, so SetDirection is not entered with a
                // bad number.
                s.SetDirection(CheckedEnum<Slider, Slider::Direction>(d, 3, "Slider.direction"));
            })
        .Property("minValue", &Slider::minValue, &Slider::SetMinValue)
        .Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
        .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
        .Property("value", &Slider::value, &Slider::SetValue)
        .Property("normalizedValue", &Slider::normalizedValue, &Slider::SetNormalizedValue)
        .Property("onValueChanged",
                  [](Slider& s) {
                      // Each read of the property makes a new reference to the same event, so
                      // adding through one and removing through another works. Holding it does not
                      // keep the slider alive. The string is the name that appears in Resolve's
                      // error and in the listener label.
                      return UIEventRef<float>::Of<&Slider::onValueChanged>(
                          s, "Slider.onValueChanged");
                  })
        .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify, {"input"})
        .Method("OnPointerDown", Handler<Slider, &Slider::OnPointerDown>(), {"eventData"})
        .Method("OnPointerUp", Handler<Slider, &Slider::OnPointerUp>(), {"eventData"})
        .Method("OnDrag", Handler<Slider, &Slider::OnDrag>(), {"eventData"});

    // Derives from Component and not from Selectable, so it has no interactable property. The
    // switches and rates are bare fields, while velocity and the normalized positions pass through
    // setters.
    reg.Class<ScrollRect>("ScrollRect", ObjectKind::Handle)
        .Base<engine::Component>()
        .Property("content", &ScrollRect::content, &ScrollRect::SetContent)
        .Property("viewport", &ScrollRect::viewport, &ScrollRect::SetViewport)
        .Property("viewRect", &ScrollRect::viewRect)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Property(
            "movementType", [](const ScrollRect& s) { return int(s.movementType); },
            [](ScrollRect& s, int m) {
                // movementType is a plain member; if the check throws, the assignment does not
                // happen.
                s.movementType = CheckedEnum<ScrollRect, ScrollRect::MovementType>(
                    m, 2, "ScrollRect.movementType");
            })
        .Field("elasticity", &ScrollRect::elasticity)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .Property("velocity", &ScrollRect::velocity, &ScrollRect::SetVelocity)
        .Property("normalizedPosition", &ScrollRect::normalizedPosition,
                  &ScrollRect::SetNormalizedPosition)
        .Property("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition,
                  &ScrollRect::SetHorizontalNormalizedPosition)
        .Property("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition,
                  &ScrollRect::SetVerticalNormalizedPosition)
        .Property("onValueChanged",
                  [](ScrollRect& s) {
                      // The listener receives a Vector2, in contrast to the single number from a
                      // slider or dropdown.
                      return UIEventRef<Vector2>::Of<&ScrollRect::onValueChanged>(
                          s, "ScrollRect.onValueChanged");
                  })
        .Property("isDragging", &ScrollRect::isDragging)
        .Method("StopMovement", &ScrollRect::StopMovement)
        .Method("OnInitializePotentialDrag",
                Handler<ScrollRect, &ScrollRect::OnInitializePotentialDrag>(), {"eventData"})
        .Method("OnBeginDrag", Handler<ScrollRect, &ScrollRect::OnBeginDrag>(), {"eventData"})
        .Method("OnDrag", Handler<ScrollRect, &ScrollRect::OnDrag>(), {"eventData"})
        .Method("OnEndDrag", Handler<ScrollRect, &ScrollRect::OnEndDrag>(), {"eventData"})
        .Method("OnScroll", Handler<ScrollRect, &ScrollRect::OnScroll>(), {"eventData"});

    // A Plain object that scripts construct themselves with no argument, a text, or a text and a
    // sprite. Both fields stay writable, but writing them runs no dropdown code; RefreshShownValue
    // is there for a script to call afterwards.
    reg.Class<OptionData>("OptionData", ObjectKind::Plain)
        .Constructor([] { return std::make_shared<OptionData>(); })
        .Constructor([](std::string text) { return std::make_shared<OptionData>(std::move(text)); },
                     {"text"})
        .Constructor(
            [](std::string text, std::shared_ptr<engine::Sprite> image) {
                // Both parameters are the lambda's own copies, so they can be moved into the
                // record.
                return std::make_shared<OptionData>(std::move(text), std::move(image));
            },
            {"text", "image"})
        .Field("text", &OptionData::text)
        .Field("image", &OptionData::image);

    // text and image are references to other components, read through Get. caption and dropdown
    // have no setter.
    reg.Class<DropdownItem>("DropdownItem", ObjectKind::Handle)
        .Base<engine::Component>()
        .Property(
            "text", [](const DropdownItem& i) { return i.text.Get(); },
            [](DropdownItem& i, engine::Text* t) { i.text = t; })
        .Property("caption", [](const DropdownItem& i) { return i.caption(); })
        .Property(
            "image", [](const DropdownItem& i) { return i.image.Get(); },
            [](DropdownItem& i, engine::Image* image) { i.image = image; })
        .Field("isOn", &DropdownItem::isOn)
        .Field("index", &DropdownItem::index)
        .Property("dropdown", &DropdownItem::dropdown);

    // Also a Selectable. SetOptions takes a ready list of OptionData, while AddOptions accepts a
    // mix of strings and records. itemText is assigned without a refresh, unlike the two caption
    // setters.
    reg.Class<Dropdown>("Dropdown", ObjectKind::Handle)
        .Base<Selectable>()
        .Property("template", &Dropdown::templateRect, &Dropdown::SetTemplate)
        .Property(
            "captionImage", [](const Dropdown& d) { return d.captionImage.Get(); },
            [](Dropdown& d, engine::Image* image) {
                // Assign first, then refresh: in the reverse order the refresh would still work on
                // the previous image and the new one would keep its old content.
                d.captionImage = image;
                d.RefreshShownValue();
            })
        .Property(
            "captionText", [](const Dropdown& d) { return d.captionText.Get(); },
            [](Dropdown& d, engine::Text* t) {
                // Same order as for captionImage, so that the new text component is the one
                // refreshed.
                d.captionText = t;
                d.RefreshShownValue();
            })
        .Property(
            "itemText", [](const Dropdown& d) { return d.itemText.Get(); },
            [](Dropdown& d, engine::Text* t) { d.itemText = t; })
        .Property("caption", [](const Dropdown& d) { return d.caption(); })
        .Property(
            "options", [](Dropdown& d) { return d.options(); }, &Dropdown::SetOptions)
        .Property("value", &Dropdown::value, &Dropdown::SetValue)
        .Property("onValueChanged",
                  [](Dropdown& d) {
                      // Listeners get an int. The event stays with the dropdown, so once that is
                      // destroyed, using a kept reference throws.
                      return UIEventRef<int>::Of<&Dropdown::onValueChanged>(
                          d, "Dropdown.onValueChanged");
                  })
        .Method("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify, {"input"})
        .Method("AddOptions",
                [](Dropdown& d, const std::vector<LuaRef>& options) {
                    // The whole list is converted before the dropdown is touched. {"Easy",
                    // OptionData("Hard")} adds two options, while a table holding a boolean adds
                    // none and throws.
                    d.AddOptions(OptionsFrom(options));
                },
                {"options"})
        .Method("ClearOptions", &Dropdown::ClearOptions)
        .Method("RefreshShownValue", &Dropdown::RefreshShownValue)
        .Method("Show", &Dropdown::Show)
        .Method("Hide", &Dropdown::Hide)
        .Property("IsExpanded", &Dropdown::IsExpanded)
        .Property("list", &Dropdown::list)
        .Property("items", &Dropdown::items)
        .Method("OnSelectItem", &Dropdown::OnSelectItem, {"index"});
}

}  // namespace rk::script
