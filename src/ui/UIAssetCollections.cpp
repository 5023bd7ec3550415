/*
 * Looks up shared sprites by name and materials and fonts by index; a failed lookup returns null,
 * and only a bad index logs an error.
 */
#include "ui/UIAssetCollections.h"

#include <string>

#include "engine/Log.h"

namespace rk {

namespace {

template <class T>
std::shared_ptr<T> At(const std::vector<std::shared_ptr<T>>& list, int index, const char* what) {
    if (index < 0 || size_t(index) >= list.size()) {
        engine::Log::Error(std::string(what) + ": index " + std::to_string(index) +
                           " is outside the list of " + std::to_string(list.size()));
        return nullptr;
    }
    // The slot itself may hold null, which is returned without a log.
    return list[size_t(index)];
}

}  // namespace

// Linear search: empty slots are skipped, and the first of several equal names wins.
std::shared_ptr<engine::Sprite> UGUIAtlas::GetSprite(const std::string& spriteName) const {
    for (const auto& s : _allSprites)
        if (s && s->name == spriteName) return s;
    return nullptr;
}

void UGUIAtlas::OnDestroy() {
    _allSprites.clear();
    _atlas.reset();
}

std::shared_ptr<engine::Material> UIMaterialCollection::GetMaterialAt(int index) const {
    return At(m_Materials, index, "UIMaterialCollection.GetMaterialAt");
}

std::shared_ptr<engine::Font> UIFontCollection::GetFontAt(int index) const {
    return At(m_Fonts, index, "UIFontCollection.GetFontAt");
}

}  // namespace rk
