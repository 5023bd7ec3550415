#pragma once
// A run-time atlas for images that stay: textures requested by path are packed once into shared
// square pages with maximal free rectangles (which may overlap) and are never released; later
// requests for the same path share the same place. Plain object shared through std::shared_ptr
// (DynamicAtlasManager keeps one per page size for the life of the app). Main thread only; every
// request completes, callback included, before SetTexture returns; drawing changes the active
// render target and restores it.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/AtlasPages.h"
#include "assets/AtlasTypes.h"

namespace rk::atlas_pages {
struct PageView;
}  // namespace rk::atlas_pages

namespace rk {

class PackingAtlas {
public:
    using TexturePtr = std::shared_ptr<engine::Texture>;

    // Pages of `group` pixels; the mode is AtlasConfig::kUsingCopyTexture at construction.
    // Records come from the manager's pools, or from `pools` (which must outlive the atlas).
    explicit PackingAtlas(DynamicAtlasGroup group);
    PackingAtlas(DynamicAtlasGroup group, AtlasPools& pools);
    PackingAtlas(const PackingAtlas&) = delete;
    PackingAtlas& operator=(const PackingAtlas&) = delete;

    // Blit-form request: callback(page material, rectangle, path).
    void SetTexture(const std::string& path, const TexturePtr& _texture,
                    script::OnCallBackMetRect callback);
    // Copy-form request: callback(page texture, rectangle, path).
    void SetTexture(const std::string& path, const TexturePtr& _texture,
                    script::OnCallBackTexRect callback);

    const std::vector<FreeList>& GetFreeAreas() const { return mFreeAreasList; }
    const std::vector<TexturePtr>& tex2DList() const { return m_tex2DList; }
    const std::vector<std::shared_ptr<engine::RenderTexture>>& renderTexList() const {
        return m_RenderTexList;
    }
    const std::vector<std::shared_ptr<engine::Material>>& materialList() const {
        return m_MaterialList;
    }
    // Per page: the largest right edge and top edge of everything reserved on it.
    const std::vector<std::pair<float, float>>& findRanges() const { return m_FindRange; }
    int32_t atlasWidth() const { return mWidth; }
    int32_t atlasHeight() const { return mHeight; }
    int32_t padding() const { return mPadding; }
    bool copyMode() const { return m_copyMode; }
    size_t PageCount() const { return mFreeAreasList.size(); }
    const SaveImageData* Find(const std::string& path) const;
    size_t ImageCount() const { return _usingRect.size(); }
    std::vector<engine::Texture> PagePixels() const;

private:
    enum class Form { Blit, Copy };
    template <class Cb>
    void Request(const std::string& path, const TexturePtr& texture, Cb callback, Form form);
    void OnRenderTexture(const std::string& path, const TexturePtr& texture);
    bool InsertArea(int32_t width, int32_t height, IntegerRectangle& out, int& index);
    FreeAreaChoice GetFreeArea(int32_t width, int32_t height);
    void CreateNewAtlas();
    atlas_pages::PageView Pages() const;

    float mUVXDiv = 0;
    float mUVYDiv = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mPadding = 8;
    float offset = 1;
    std::shared_ptr<engine::Material> mMaterial;
    int32_t mBlitParamId = 0;
    std::vector<TexturePtr> m_tex2DList;
    std::vector<std::shared_ptr<engine::RenderTexture>> m_RenderTexList;
    std::vector<std::shared_ptr<engine::Material>> m_MaterialList;
    std::vector<std::pair<float, float>> m_FindRange;
    FreeList mNewFreeAreas;
    std::vector<GetImageDataPtr> mGetImageTasks;
    std::vector<FreeList> mFreeAreasList;
    std::unordered_map<std::string, SaveImageDataPtr> _usingRect;

    bool m_copyMode = false;
    AtlasPools& m_pools;
};

}  // namespace rk
