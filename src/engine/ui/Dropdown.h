#pragma once
// A choice among a list of options. The closed widget shows the chosen option's caption (and
// its sprite in captionImage); Show clones the hidden template as a "Dropdown List" next to it,
// with one clone of the template's DropdownItem per option, and a click on an item chooses it
// and closes the list. Options are plain records shared with scripts; the list and its items
// are scene objects the dropdown owns until Hide. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace rk::engine {

class Dropdown;
class RectTransform;

// One option: its caption and an optional sprite.
struct OptionData {
    OptionData() = default;
    explicit OptionData(std::string t, std::shared_ptr<Sprite> s = nullptr)
        : text(std::move(t)), image(std::move(s)) {}
    std::string text;
    std::shared_ptr<Sprite> image;
};

// One row of an open list: its option's caption, shown in `text` when it has one.
class DropdownItem : public Component, public IPointerDownHandler, public IPointerClickHandler {
    RK_COMPONENT(DropdownItem)
    DropdownItem() { SetNoFrameCalls(); }

    // The caption this row shows.
    const std::string& caption() const { return m_text; }
    // Stores the caption and writes it into `text`.
    void SetText(std::string text);
    // Shows the caption, when set.
    Ref<Text> text;
    // Shows the option's sprite, when set.
    Ref<Image> image;
    // Whether this row is the dropdown's value.
    bool isOn = false;
    // The option this row stands for, and the dropdown that made it (-1 / null in a template).
    int index = -1;
    Dropdown* dropdown() const { return m_dropdown.Get(); }

    // Takes the press, so that the click comes back to the row and not to the dropdown above it.
    void OnPointerDown(PointerEventData& data) override {}
    // Chooses this row's option in its dropdown.
    void OnPointerClick(PointerEventData& data) override;
    void RemapReferences(const ReferenceRemap& remap) override;

private:
    friend class Dropdown;
    std::string m_text;
    Ref<Dropdown> m_dropdown;
};

class Dropdown : public Selectable, public IPointerClickHandler {
    RK_COMPONENT(Dropdown)

    // The list panel to clone; hidden when the dropdown wakes. It must hold a DropdownItem.
    RectTransform* templateRect() const { return m_template.Get(); }
    void SetTemplate(RectTransform* rt);
    // Shows the chosen option's sprite (hidden when it has none).
    Ref<Image> captionImage;
    // Shows the chosen option's caption.
    Ref<Text> captionText;
    // The label of the template's row: each row of the open list writes its caption into its
    // own copy of it (unless the row's DropdownItem names a text of its own).
    Ref<Text> itemText;

    std::vector<std::shared_ptr<OptionData>>& options() { return m_options; }
    void SetOptions(std::vector<std::shared_ptr<OptionData>> options);
    void AddOptions(const std::vector<std::string>& texts);
    void AddOptions(const std::vector<std::shared_ptr<OptionData>>& options);
    // Empties the list; the value goes back to 0.
    void ClearOptions();

    // Kept in [0, options - 1]; a change calls onValueChanged. No options: no change.
    int value() const { return m_value; }
    void SetValue(int v) { Set(v, true); }
    void SetValueWithoutNotify(int v) { Set(v, false); }
    UIEvent<int> onValueChanged;

    // The caption the closed dropdown shows (the chosen option's text, empty without one).
    const std::string& caption() const { return m_caption; }
    // Writes the chosen option into the caption (and captionImage).
    void RefreshShownValue();

    // Opens the list (nothing when not interactable, already open or without a usable template).
    void Show();
    // Closes the list: its objects are destroyed.
    void Hide();
    bool IsExpanded() const { return m_list.Get() != nullptr; }
    // The open list and its rows (empty when closed).
    SceneObject* list() const { return m_list.Get(); }
    std::vector<DropdownItem*> items() const;

    // A row was chosen: its option becomes the value and the list closes.
    void OnSelectItem(int index);
    // A click opens the list.
    void OnPointerClick(PointerEventData& data) override;

    void RemapReferences(const ReferenceRemap& remap) override;

protected:
    void Awake() override;
    void OnDisable() override;
    void Set(int v, bool sendCallback);

private:
    void ShowCaption(const std::string& text);

    Ref<RectTransform> m_template;
    std::vector<std::shared_ptr<OptionData>> m_options;
    int m_value = 0;
    std::string m_caption;
    Ref<SceneObject> m_list;
    std::vector<Ref<DropdownItem>> m_items;
};

}  // namespace rk::engine
