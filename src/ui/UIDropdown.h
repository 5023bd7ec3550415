#pragma once
// A drop-down list made of plain UI elements: a caption text, a list panel (hidden at start)
// and an option element that is cloned into a vertical layout once per option. A click on the
// dropdown shows or hides the panel; a click on an option puts its caption into the dropdown,
// hides the panel and selects the first option of that caption, reporting the new and the
// previous selection. UIDropdownItem is the component on each option. Both take their clicks
// as pointer-click handlers of their own, so a cloned option answers for itself. Every element
// is held weakly (a destroyed one is skipped); script callbacks are guarded and emptied by
// Dispose and on destruction. Main thread only.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "script/Callback.h"
#include "script/EngineCallbacks.h"

namespace rk {

class UIDropdownItem;

}  // namespace rk

namespace rk::script {

using OnCallBackUIDropdownItem = Callback<void(UIDropdownItem*)>;
using OnCallBackUIDropdownItem2 = Callback<void(UIDropdownItem*, UIDropdownItem*)>;

}  // namespace rk::script

namespace rk {

class UIDropdownItem : public engine::Component, public engine::IPointerClickHandler {
    RK_COMPONENT(UIDropdownItem)
    UIDropdownItem() { SetNoFrameCalls(); }
    // A copy keeps the label, colours and caption; its click callback and flag start empty.
    UIDropdownItem(const UIDropdownItem& o);

    script::OnCallBackUIDropdownItem onClick;
    engine::Ref<engine::Text> itemLabel;
    engine::Color selectedLabelColor{1, 1, 1, 1};
    engine::Color unselectedLabelColor{0.2f, 0.2f, 0.2f, 1};

    const std::string& Caption() const { return _caption; }
    // Stores the caption and writes it into the label.
    void SetCaption(std::string caption);
    bool selected() const { return _selected; }
    // Recolours the label; the item's own selected flag is not changed.
    void SetToSelectedColor(bool selected);

    // A click on the option: its flag flips, the label recolours, onClick is called.
    void OnPointerClick(engine::PointerEventData& data) override;
    void RemapReferences(const engine::ReferenceRemap& remap) override;

protected:
    void OnDestroy() override { onClick.Reset(); }

private:
    std::string _caption;
    bool _selected = false;
};

class UIDropdown : public engine::Component, public engine::IPointerClickHandler {
    RK_COMPONENT(UIDropdown)
    UIDropdown() = default;
    // A copy keeps the elements and captions it was given; options, selection and callbacks are
    // the original's own.
    UIDropdown(const UIDropdown& o);

    script::OnCallBackTransform onClick;
    script::OnCallBackUIDropdownItem2 onSelect;
    script::OnCallBackBool onShowDropList;
    engine::Ref<engine::Text> captionText;
    engine::Ref<engine::SceneObject> template_;
    engine::Ref<UIDropdownItem> templateItem;
    engine::Ref<engine::VerticalLayoutGroup> templateItemLayout;
    std::vector<std::string> stringItems;

    void SetAddCallback(script::OnCallBackUIDropdownItem addCallback) {
        _addCallBack = std::move(addCallback);
    }
    // Appends the caption and, with an option element to clone, its option.
    void AddOption(const std::string& item);
    // The first option of exactly that caption; no match changes nothing.
    void Select(const std::string& itemCaption);
    // The option at that place among the captions; out of range does nothing.
    void Select(int index);
    bool ListShow() const;
    // Shows or hides the panel as a click does, without onClick.
    void VirtualClick() { ToggleList(); }
    void Dispose();

    // Live options in the order added.
    std::vector<UIDropdownItem*> DropdownItems() const;
    UIDropdownItem* SelectedItem() const { return _selectItem.Get(); }
    bool tplShow() const { return _tplShow; }

    // A click on the dropdown itself: show or hide the panel, then onClick with its transform.
    void OnPointerClick(engine::PointerEventData& data) override;
    void RemapReferences(const engine::ReferenceRemap& remap) override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void ToggleList();
    void OnItemClick(UIDropdownItem* item);

    bool _tplShow = false;
    std::vector<engine::Ref<UIDropdownItem>> _dropdownItems;
    script::OnCallBackUIDropdownItem _addCallBack;
    engine::Ref<UIDropdownItem> _selectItem;
};

}  // namespace rk
