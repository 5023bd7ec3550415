/*
 * Fills a dropdown from its options, opens a temporary list of rows and turns a click on a row
 * into the new value. Changes to the options and to the value end in RefreshShownValue, which
 * copies the chosen option into the caption and sprite. Show clones the template, then uses the
 * clone's first row as the pattern for one row per option. A row's click goes back through
 * OnSelectItem, which sets the value and then calls Hide. m_list and m_items describe the open
 * list and are cleared together.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/ReferenceRemap.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace rk::engine {

namespace {
// The first T at or below `t`, inactive objects included, depth first.
template <class T>
T* FindInChildren(Transform* t) {
    if (!t) return nullptr;
    if (SceneObject* o = t->sceneObject())
        if (T* found = o->GetComponent<T>()) return found;
    for (int i = 0; i < t->ChildCount(); ++i)
        if (T* found = FindInChildren<T>(t->GetChild(i))) return found;
    return nullptr;
}
}  // namespace

void DropdownItem::OnPointerClick(PointerEventData& data) {
    if (Dropdown* d = m_dropdown.Get()) d->OnSelectItem(index);
}

void DropdownItem::SetText(std::string caption) {
    m_text = std::move(caption);
    if (Text* t = text.Get()) t->SetText(m_text);
}

void DropdownItem::RemapReferences(const ReferenceRemap& remap) {
    remap(image);
    remap(text);
    remap(m_dropdown);
}

void Dropdown::SetTemplate(RectTransform* rt) {
    m_template = rt;
    if (rt && rt->sceneObject()) rt->sceneObject()->SetActive(false);
}

void Dropdown::Awake() {
    if (RectTransform* t = m_template.Get())
        if (t->sceneObject()) t->sceneObject()->SetActive(false);
    RefreshShownValue();
}

void Dropdown::SetOptions(std::vector<std::shared_ptr<OptionData>> options) {
    // Show dereferences each option without a check, so null entries are dropped here.
    std::erase(options, nullptr);
    m_options = std::move(options);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) m_options.push_back(std::make_shared<OptionData>(t));
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::shared_ptr<OptionData>>& options) {
    for (const auto& o : options)
        if (o) m_options.push_back(o);
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    m_options.clear();
    // Reset directly and not through Set, so no listener is told of the change.
    m_value = 0;
    RefreshShownValue();
}

void Dropdown::Set(int v, bool sendCallback) {
    if (m_options.empty()) return;
    // With 3 options, 7 becomes 2 and -1 becomes 0. The empty check has to come first, because
    // std::clamp needs an upper bound that is not below the lower one.
    const int clamped = std::clamp(v, 0, static_cast<int>(m_options.size()) - 1);
    if (clamped == m_value) return;
    m_value = clamped;
    // Refreshed before the callback, so a listener that reads caption() sees the new option.
    RefreshShownValue();
    if (sendCallback) onValueChanged.Invoke(m_value);
}

void Dropdown::RefreshShownValue() {
    const OptionData* data = nullptr;
    if (m_value >= 0 && m_value < static_cast<int>(m_options.size()))
        data = m_options[m_value].get();
    ShowCaption(data ? data->text : std::string());
    if (Image* image = captionImage.Get()) {
        image->SetSprite(data ? data->image : nullptr);
        image->SetEnabled(image->sprite() != nullptr);
    }
}

void Dropdown::ShowCaption(const std::string& text) {
    m_caption = text;
    if (Text* t = captionText.Get()) t->SetText(m_caption);
}

std::vector<DropdownItem*> Dropdown::items() const {
    std::vector<DropdownItem*> out;
    for (const auto& r : m_items)
        if (DropdownItem* i = r.Get()) out.push_back(i);
    return out;
}

namespace {

// The copy, under `copyRoot`, of a text that lies under `root` (found by child positions).
Text* CopyIn(Text* text, Transform* root, Transform* copyRoot) {
    if (!text || !root || !copyRoot) return nullptr;
    // The path is gathered from the text upwards, so it is walked in reverse below. A text that is
    // child 1 of child 0 of `root` gives {1, 0}, and the copy is reached by taking child 0, then
    // child 1. Reaching the top of the scene without meeting `root` gives null.
    std::vector<int> path;
    for (Transform* t = text->transform(); t != root; t = t->Parent()) {
        if (!t || !t->Parent()) return nullptr;
        path.push_back(t->GetSiblingIndex());
    }
    Transform* t = copyRoot;
    for (auto it = path.rbegin(); it != path.rend() && t; ++it)
        t = *it < t->ChildCount() ? t->GetChild(*it) : nullptr;
    return t && t->sceneObject() ? t->sceneObject()->GetComponent<Text>() : nullptr;
}

}  // namespace

void Dropdown::Show() {
    if (!IsInteractable() || IsExpanded()) return;
    RectTransform* tpl = m_template.Get();
    if (!tpl || !tpl->sceneObject()) {
        Log::Error("Dropdown.Show: no template");
        return;
    }
    // Checked on the template before cloning, so a failure leaves no stray list behind and the
    // lookup of `proto` in the clone can count on a row.
    if (!FindInChildren<DropdownItem>(tpl)) {
        Log::Error("Dropdown.Show: the template has no DropdownItem");
        return;
    }
    SceneObject* list = SceneObject::Instantiate(*tpl->sceneObject(), tpl->Parent());
    list->SetName("Dropdown List");
    DropdownItem* proto = FindInChildren<DropdownItem>(list->transform());
    SceneObject* protoObject = proto->sceneObject();
    if (!proto->text.Get())
        if (Text* label = CopyIn(itemText.Get(), tpl, list->transform())) proto->text = label;
    // The pattern row stays hidden in the list. It is switched off before the list is switched on,
    // and each row made from it is switched on once filled.
    protoObject->SetActive(false);
    list->SetActive(true);

    auto* protoRect = dynamic_cast<RectTransform*>(proto->transform());
    // With the pattern row at y = -10 and a height of 20, rows 0, 1 and 2 sit at -10, -30 and -50.
    // Without a RectTransform the rows are not moved.
    const float step = protoRect ? protoRect->rect().height : 0.0f;
    Transform* rows = proto->transform()->Parent();
    for (size_t i = 0; i < m_options.size(); ++i) {
        const OptionData& option = *m_options[i];
        SceneObject* o = SceneObject::Instantiate(*protoObject, rows);
        o->SetName("Item " + std::to_string(i) + ": " + option.text);
        DropdownItem* item = o->GetComponent<DropdownItem>();
        item->index = static_cast<int>(i);
        item->m_dropdown = this;
        item->isOn = static_cast<int>(i) == m_value;
        item->SetText(option.text);
        if (Image* image = item->image.Get()) {
            image->SetSprite(option.image);
            image->SetEnabled(option.image != nullptr);
        }
        // Rows go down from where the template row sits, one row height apart.
        if (auto* rt = dynamic_cast<RectTransform*>(o->transform()); rt && protoRect)
            rt->SetAnchoredPosition(protoRect->AnchoredPosition() -
                                    Vector2(0.0f, step * static_cast<float>(i)));
        o->SetActive(true);
        m_items.push_back(item);
    }
    m_list = list;
}

void Dropdown::Hide() {
    if (SceneObject* list = m_list.Get()) Destroy(list);
    m_list = Ref<SceneObject>();
    m_items.clear();
}

void Dropdown::OnSelectItem(int index) {
    // A row that no Show has numbered has index -1: it closes the list and leaves the value alone.
    // The listeners of a changed value run before Hide, while the list is still open.
    if (index >= 0) SetValue(index);
    Hide();
}

void Dropdown::OnPointerClick(PointerEventData& data) {
    Show();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // The list hangs under the template's parent, so it is closed here explicitly. Hide does no
    // harm when nothing is open.
    Hide();
}

void Dropdown::RemapReferences(const ReferenceRemap& remap) {
    Selectable::RemapReferences(remap);
    remap(m_template);
    remap(captionImage);
    remap(captionText);
    remap(itemText);
    // A copy starts closed: the open list belongs to the original.
    m_list = Ref<SceneObject>();
    m_items.clear();
}

}  // namespace rk::engine
