#pragma once
// Asset holders set up on scene objects: a texture with the sprites cut from it, a material
// list, a font list. Components; the assets are shared (std::shared_ptr) with whoever shows
// them. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/text/Font.h"

namespace rk {

class UGUIAtlas : public engine::Component {
    RK_COMPONENT(UGUIAtlas)

    std::shared_ptr<engine::Texture> _atlas;
    std::vector<std::shared_ptr<engine::Sprite>> _allSprites;

    const std::shared_ptr<engine::Texture>& Atlas() const { return _atlas; }
    void SetAtlas(std::shared_ptr<engine::Texture> atlas) { _atlas = std::move(atlas); }
    const std::vector<std::shared_ptr<engine::Sprite>>& AllSprites() const { return _allSprites; }
    void SetAllSprites(std::vector<std::shared_ptr<engine::Sprite>> sprites) {
        _allSprites = std::move(sprites);
    }
    // The first sprite in list order named exactly `spriteName`; null if none.
    std::shared_ptr<engine::Sprite> GetSprite(const std::string& spriteName) const;

protected:
    void OnDestroy() override;
};

class UIMaterialCollection : public engine::Component {
    RK_COMPONENT(UIMaterialCollection)
    UIMaterialCollection() { SetNoFrameCalls(); }

    std::vector<std::shared_ptr<engine::Material>> m_Materials;
    // Null, with an error line, for an index outside the list.
    std::shared_ptr<engine::Material> GetMaterialAt(int index) const;
};

class UIFontCollection : public engine::Component {
    RK_COMPONENT(UIFontCollection)
    UIFontCollection() { SetNoFrameCalls(); }

    std::vector<std::shared_ptr<engine::Font>> m_Fonts;
    // Null, with an error line, for an index outside the list.
    std::shared_ptr<engine::Font> GetFontAt(int index) const;
};

}  // namespace rk
