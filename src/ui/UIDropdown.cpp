/*
 * Builds the options of a drop-down list and carries clicks through to the selection. AddOption
 * clones the template element and points the clone's onClick back at the dropdown, so a click on
 * an option reaches OnItemClick, which sets the caption, toggles the panel and selects by caption.
 * Options are found by their caption text, also when a script selects by index.
 */
#include "ui/UIDropdown.h"

#include "engine/ReferenceRemap.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace rk {

using engine::SceneObject;

UIDropdownItem::UIDropdownItem(const UIDropdownItem& o)
    : engine::Component(o),
      itemLabel(o.itemLabel),
      selectedLabelColor(o.selectedLabelColor),
      unselectedLabelColor(o.unselectedLabelColor),
      _caption(o._caption) {
    // A copy does not run the default constructor, so the setting has to be made again here.
    SetNoFrameCalls();
}

void UIDropdownItem::SetCaption(std::string caption) {
    _caption = std::move(caption);
    if (engine::Text* label = itemLabel.Get()) label->SetText(_caption);
}

void UIDropdownItem::SetToSelectedColor(bool selected) {
    if (engine::Text* label = itemLabel.Get())
        label->SetColor(selected ? selectedLabelColor : unselectedLabelColor);
}

// Flag and colour change before the callback, so the dropdown's handler and the scripts behind it
// see the new state.
void UIDropdownItem::OnPointerClick(engine::PointerEventData&) {
    _selected = !_selected;
    SetToSelectedColor(_selected);
    if (onClick) onClick.Guarded("UIDropdownItem.onClick", this);
}

void UIDropdownItem::RemapReferences(const engine::ReferenceRemap& remap) {
    remap(itemLabel);
}

UIDropdown::UIDropdown(const UIDropdown& o)
    : engine::Component(o),
      captionText(o.captionText),
      template_(o.template_),
      templateItem(o.templateItem),
      templateItemLayout(o.templateItemLayout) {}

void UIDropdown::Start() {
    // Agrees with _tplShow, which begins as false, so the first toggle shows the panel.
    if (SceneObject* panel = template_.Get()) panel->SetActive(false);
}

void UIDropdown::OnDestroy() {
    Dispose();
}

void UIDropdown::Dispose() {
    onClick.Reset();
    onSelect.Reset();
    onShowDropList.Reset();
}

// Asks the panel itself rather than _tplShow; the two differ if other code switches the panel.
bool UIDropdown::ListShow() const {
    SceneObject* panel = template_.Get();
    return panel && panel->ActiveSelf();
}

void UIDropdown::ToggleList() {
    SceneObject* panel = template_.Get();
    // Without a panel the flag keeps its value and onShowDropList is not called.
    if (!panel) return;
    _tplShow = !_tplShow;
    panel->SetActive(_tplShow);
    if (onShowDropList) onShowDropList.Guarded("UIDropdown.onShowDropList", _tplShow);
}

void UIDropdown::OnPointerClick(engine::PointerEventData&) {
    ToggleList();
    if (onClick) {
        // Fetched only after the toggle, because onShowDropList may have destroyed the panel;
        // onClick then gets null.
        SceneObject* panel = template_.Get();
        onClick.Guarded("UIDropdown.onClick", panel ? panel->transform() : nullptr);
    }
}

void UIDropdown::AddOption(const std::string& item) {
    // The caption is listed even when there is no element to clone, so stringItems can be longer
    // than the list of options.
    stringItems.push_back(item);
    UIDropdownItem* original = templateItem.Get();
    if (!original) return;
    engine::VerticalLayoutGroup* layout = templateItemLayout.Get();
    SceneObject* copy =
        SceneObject::Instantiate(*original->sceneObject(), layout ? layout->transform() : nullptr);
    engine::Transform* t = copy->transform();
    t->SetLocalPosition({0, 0, 0});
    t->SetLocalRotation(engine::Quaternion::Identity());
    auto* option = copy->GetComponent<UIDropdownItem>();
    _dropdownItems.emplace_back(option);
    option->SetCaption(item);
    // The option may outlive the dropdown, so its handler holds a weak reference and does nothing
    // once the dropdown is gone.
    const engine::Ref<UIDropdown> self(this);
    option->onClick = [self](UIDropdownItem* clicked) {
        if (UIDropdown* d = self.Get()) d->OnItemClick(clicked);
    };
    copy->SetActive(true);
    if (_addCallBack) _addCallBack.Guarded("UIDropdown._addCallBack", option);
}

void UIDropdown::OnItemClick(UIDropdownItem* item) {
    if (!item) return;
    // Copied because ToggleList runs a script callback that may destroy the item and its caption
    // with it.
    const std::string caption = item->Caption();
    if (engine::Text* text = captionText.Get()) text->SetText(caption);
    ToggleList();
    Select(caption);
}

void UIDropdown::Select(const std::string& itemCaption) {
    for (const auto& ref : _dropdownItems) {
        UIDropdownItem* item = ref.Get();
        if (!item || item->Caption() != itemCaption) continue;
        if (engine::Text* text = captionText.Get()) text->SetText(item->Caption());
        if (onSelect) onSelect.Guarded("UIDropdown.onSelect", item, _selectItem.Get());
        // Set after the callback, so inside onSelect SelectedItem() still returns the previous
        // option, or null the first time.
        _selectItem = item;
        return;
    }
}

// The index only fetches a caption. With live options A, B, B, both 1 and 2 select the second
// option.
void UIDropdown::Select(int index) {
    if (index < 0 || index >= static_cast<int>(stringItems.size())) return;
    Select(stringItems[static_cast<size_t>(index)]);
}

std::vector<UIDropdownItem*> UIDropdown::DropdownItems() const {
    std::vector<UIDropdownItem*> out;
    for (const auto& ref : _dropdownItems)
        if (UIDropdownItem* item = ref.Get()) out.push_back(item);
    return out;
}

void UIDropdown::RemapReferences(const engine::ReferenceRemap& remap) {
    remap(captionText);
    remap(template_);
    remap(templateItem);
    remap(templateItemLayout);
}

}  // namespace rk
