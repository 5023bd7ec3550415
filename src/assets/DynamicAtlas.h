#pragma once
// A run-time atlas of one page size: images requested by path are drawn into shared square pages
// and answered with the page (its display material, or its texture in copy mode) and the image's
// texture-coordinate rectangle. Images are reference-counted by path; a released area merges
// with its free neighbours. Plain object shared through std::shared_ptr (DynamicAtlasManager
// keeps each atlas for the life of the app). Main thread only; every request completes, callback
// included, before SetTexture returns.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/AtlasPages.h"
#include "assets/AtlasTypes.h"

namespace rk::atlas_pages {
struct PageView;
}  // namespace rk::atlas_pages

namespace rk {

class DynamicAtlas {
public:
    using TexturePtr = std::shared_ptr<engine::Texture>;

    // Pages of `group` pixels; the mode (blit or copy) is AtlasConfig::kUsingCopyTexture at
    // construction. Records come from the manager's pools, or from `pools` (which must outlive
    // the atlas).
    DynamicAtlas(DynamicAtlasGroup group, bool topFirst);
    DynamicAtlas(DynamicAtlasGroup group, bool topFirst, AtlasPools& pools);
    DynamicAtlas(const DynamicAtlas&) = delete;
    DynamicAtlas& operator=(const DynamicAtlas&) = delete;

    // Blit-form request: callback(page material, rectangle, path).
    void SetTexture(const std::string& path, const TexturePtr& _texture,
                    script::OnCallBackMetRect callback);
    // Copy-form request: callback(page texture, rectangle, path).
    void SetTexture(const std::string& path, const TexturePtr& _texture,
                    script::OnCallBackTexRect callback);
    // Releases one reference; at 0 the area goes back (erased to transparent black first when
    // isClearRange). Releases of a path not present, or by holders from before a Clear(), free
    // nothing that is in use.
    void RemoveImage(const std::string& path, bool isClearRange);
    // Drops every image; every page keeps its pixels and gets its whole free area back.
    void Clear();

    const std::vector<FreeList>& GetFreeAreas() const { return mFreeAreasList; }
    const std::vector<TexturePtr>& tex2DList() const { return m_tex2DList; }
    const std::vector<std::shared_ptr<engine::RenderTexture>>& renderTexList() const {
        return m_RenderTexList;
    }
    const std::vector<std::shared_ptr<engine::Material>>& materialList() const {
        return m_MaterialList;
    }
    int32_t atlasWidth() const { return mWidth; }
    int32_t atlasHeight() const { return mHeight; }
    int32_t padding() const { return mPadding; }
    bool topFirst() const { return mTopFirst; }
    bool copyMode() const { return m_copyMode; }
    float uvOffset() const { return offset; }
    size_t PageCount() const { return mFreeAreasList.size(); }
    // The record of a present path (null when absent): tests and tools read it.
    const SaveImageData* Find(const std::string& path) const;
    size_t ImageCount() const { return _usingRect.size(); }
    // Every page as plain pixels (copy-mode pages as they are, blit-mode pages read back).
    std::vector<engine::Texture> PagePixels() const;

private:
    struct Placed {
        IntegerRectangle rect;
        int index = -1;
    };
    enum class Form { Blit, Copy };

    template <class Cb>
    void Request(const std::string& path, const TexturePtr& texture, Cb callback, Form form);
    void OnRenderTexture(const std::string& path, const engine::Texture& texture);
    bool InsertArea(int32_t width, int32_t height, Placed& out);
    FreeAreaChoice GetFreeArea(int32_t width, int32_t height);
    void CreateNewAtlas();
    atlas_pages::PageView Pages() const;
    bool Refused(const std::string& path, const engine::Texture* texture, Form form) const;

    float mUVXDiv = 0;
    float mUVYDiv = 0;
    std::vector<TexturePtr> m_tex2DList;
    std::vector<std::shared_ptr<engine::RenderTexture>> m_RenderTexList;
    std::vector<std::shared_ptr<engine::Material>> m_MaterialList;
    bool mTopFirst = true;
    float offset = 1;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mPadding = 3;
    std::unordered_map<std::string, SaveImageDataPtr> _usingRect;
    std::vector<GetImageDataPtr> mGetImageTasks;
    std::vector<FreeList> mFreeAreasList;
    std::shared_ptr<engine::Material> mMaterial;
    int32_t mBlitParamId = 0;

    bool m_copyMode = false;
    AtlasPools& m_pools;
    // Map nodes of released paths, reused so a warm atlas takes and frees no memory.
    std::vector<decltype(_usingRect)::node_type> m_spareNodes;
    // Per path, references taken before the last Clear() that have not been released yet: such
    // a release frees nothing.
    std::unordered_map<std::string, int32_t> m_staleReferences;
};

}  // namespace rk
