// Script surface of UIDropdown and UIDropdownItem.
#include "engine/ComponentRegistry.h"
#include "script/CallbackLua.h"
#include "script/Registry.h"
#include "ui/UIDropdown.h"

namespace rk {

// Exposes a drop-down list and its entries to scripts as two handle classes. Callbacks and colours
// are bound as fields, while references to other scene objects go through properties that hand out
// the raw pointer from Get() and assign a raw pointer back. Options are added and chosen through
// methods; stringItems can be read but has no setter.
void RegisterUIDropdown(script::Registry& reg) {
    engine::RegisterComponentType<UIDropdownItem>("UIDropdownItem");
    engine::RegisterComponentType<UIDropdown>("UIDropdown");

    using I = UIDropdownItem;
    // Caption uses an accessor pair, unlike the colours beside it, so a script's write runs
    // SetCaption and does not just store a value.
    reg.Class<I>("UIDropdownItem", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .Field("onClick", &I::onClick)
        .Property(
            "itemLabel", [](const I& i) { return i.itemLabel.Get(); },
            [](I& i, engine::Text* t) { i.itemLabel = t; })
        .Field("selectedLabelColor", &I::selectedLabelColor)
        .Field("unselectedLabelColor", &I::unselectedLabelColor)
        .Property("Caption", &I::Caption, &I::SetCaption)
        .Method("SetToSelectedColor", &I::SetToSelectedColor, {"selected"});

    using D = UIDropdown;
    // Select is registered twice under one name, so the argument's type decides: Select(2) is
    // meant for the index form and Select("2") for the caption form. The lambdas also settle which
    // C++ overload runs. The member is template_ because template is a C++ keyword; scripts see
    // the plain word.
    reg.Class<D>("UIDropdown", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .Field("onClick", &D::onClick)
        .Field("onSelect", &D::onSelect)
        .Field("onShowDropList", &D::onShowDropList)
        .Property(
            "captionText", [](const D& d) { return d.captionText.Get(); },
            [](D& d, engine::Text* t) { d.captionText = t; })
        .Property(
            "template", [](const D& d) { return d.template_.Get(); },
            [](D& d, engine::SceneObject* o) { d.template_ = o; })
        .Property(
            "templateItem", [](const D& d) { return d.templateItem.Get(); },
            [](D& d, UIDropdownItem* i) { d.templateItem = i; })
        .Property(
            "templateItemLayout", [](const D& d) { return d.templateItemLayout.Get(); },
            [](D& d, engine::VerticalLayoutGroup* l) { d.templateItemLayout = l; })
        .Property("stringItems", [](const D& d) { return d.stringItems; })
        .Method("SetAddCallback", &D::SetAddCallback, {"addCallback"})
        .Method("AddOption", &D::AddOption, {"item"})
        .Method("Select", [](D& d, int index) { d.Select(index); }, {"index"})
        .Method("Select", [](D& d, const std::string& caption) { d.Select(caption); },
                {"itemCaption"})
        .Method("ListShow", &D::ListShow)
        .Method("VirtualClick", &D::VirtualClick)
        .Method("Dispose", &D::Dispose);
}

}  // namespace rk
