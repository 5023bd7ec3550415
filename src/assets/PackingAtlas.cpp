#include "assets/PackingAtlas.h"

#include <algorithm>
#include <exception>
#include <type_traits>

#include "assets/DynamicAtlasManager.h"
#include "engine/Log.h"
#include "engine/render/Material.h"

namespace rk {

namespace Log = engine::Log;

PackingAtlas::PackingAtlas(DynamicAtlasGroup group)
    : PackingAtlas(group, DynamicAtlasManager::Instance().Pools()) {}

PackingAtlas::PackingAtlas(DynamicAtlasGroup group, AtlasPools& pools)
    : m_copyMode(AtlasConfig::kUsingCopyTexture), m_pools(pools) {
    mWidth = mHeight = PageSizeOf(group);
    mUVXDiv = mUVYDiv = 1.0f / static_cast<float>(mWidth);
    if (!m_copyMode) {
        mMaterial = atlas_pages::MakeMaterial(atlas_pages::kPackingBlitShader);
        mBlitParamId = atlas_pages::PropertyId(atlas_pages::kDrawRect);
    }
    CreateNewAtlas();
}

void PackingAtlas::CreateNewAtlas() {
    // All lists grow together, so page i, material i, free list i and find range i stay paired.
    mFreeAreasList.reserve(mFreeAreasList.size() + 1);
    m_MaterialList.reserve(m_MaterialList.size() + 1);
    m_FindRange.reserve(m_FindRange.size() + 1);
    FreeList areas;
    areas.push_back(m_pools.rectangles.Allocate(0, 0, mWidth, mHeight));
    if (m_copyMode) {
        m_tex2DList.reserve(m_tex2DList.size() + 1);
        auto page = atlas_pages::MakeTexturePage(mWidth);
        auto material = atlas_pages::MakeTextureDisplayMaterial(page);
        m_tex2DList.push_back(std::move(page));
        m_MaterialList.push_back(std::move(material));
    } else {
        m_RenderTexList.reserve(m_RenderTexList.size() + 1);
        auto page = atlas_pages::MakeRenderPage(mWidth);
        atlas_pages::ClearPage(*page, *mMaterial, mBlitParamId);
        auto material = atlas_pages::MakeDisplayMaterial(page);
        m_RenderTexList.push_back(std::move(page));
        m_MaterialList.push_back(std::move(material));
    }
    mFreeAreasList.push_back(std::move(areas));
    m_FindRange.emplace_back(0.f, 0.f);
}

void PackingAtlas::SetTexture(const std::string& path, const TexturePtr& _texture,
                              script::OnCallBackMetRect callback) {
    Request(path, _texture, std::move(callback), Form::Blit);
}

void PackingAtlas::SetTexture(const std::string& path, const TexturePtr& _texture,
                              script::OnCallBackTexRect callback) {
    Request(path, _texture, std::move(callback), Form::Copy);
}

template <class Cb>
void PackingAtlas::Request(const std::string& path, const TexturePtr& texture, Cb callback,
                           Form form) {
    (void)form;
    if (!texture || texture->width() <= 0 || texture->height() <= 0 || texture->width() > mWidth ||
        texture->height() > mHeight) {
        Log::Info("Texture Does not meet the standard:" + path);
        callback(nullptr, engine::Rect{}, path);
        return;
    }
    if (auto it = _usingRect.find(path); it != _usingRect.end()) {
        if (!callback) return;
        it->second->referenceCount += 1;
        GetImageData answer;
        if constexpr (std::is_same_v<Cb, script::OnCallBackMetRect>)
            answer.BlitCallback = std::move(callback);
        else
            answer.callback = std::move(callback);
        Answer(answer, *it->second, path);
        return;
    }
    GetImageDataPtr task = m_pools.AllocateGetImageData();
    task->path = path;
    if constexpr (std::is_same_v<Cb, script::OnCallBackMetRect>)
        task->BlitCallback = std::move(callback);
    else
        task->callback = std::move(callback);
    mGetImageTasks.push_back(std::move(task));
    OnRenderTexture(path, texture);
}

void PackingAtlas::Answer(const GetImageData& task, const SaveImageData& data,
                          const std::string& path) const {
    const size_t page = static_cast<size_t>(data.texIndex);
    if (task.BlitCallback)
        task.BlitCallback(page < m_MaterialList.size() ? m_MaterialList[page] : nullptr, data.rect,
                          path);
    if (task.callback) {
        TexturePtr texture;
        if (m_copyMode && page < m_tex2DList.size())
            texture = m_tex2DList[page];
        else if (!m_copyMode && page < m_RenderTexList.size())
            texture = atlas_pages::AsTexture(m_RenderTexList[page]);
        task.callback(std::move(texture), data.rect, path);
    }
}

void PackingAtlas::OnRenderTexture(const std::string& path, const TexturePtr& texture) {
    // The record and its rectangle exist before an area is taken, so nothing after the
    // placement can fail and lose the area.
    IntegerRectangle r;
    int index = -1;
    SaveImageDataPtr data;
    bool placed = false;
    try {
        data = m_pools.AllocateSaveImageData(engine::Rect{});
        data->rectangle = m_pools.rectangles.Allocate(0, 0, 0, 0);
        placed = InsertArea(texture->width(), texture->height(), r, index);
    } catch (const std::exception& e) {
        Log::Error(std::string("InsertArea error:") + e.what());
    }
    if (placed) {
        const size_t page = static_cast<size_t>(index);
        const IntegerRectangle drawn{r.x, r.y, texture->width(), texture->height(), 0};
        if (m_copyMode)
            atlas_pages::CopyInto(*m_tex2DList[page], *texture, r.x, r.y);
        else
            atlas_pages::DrawQuad(m_RenderTexList[page], texture, *mMaterial,
                                  atlas_pages::CornersOf(drawn, mWidth, mHeight));
        data->rect = ImageUvRect(r, mWidth, mHeight, mPadding, offset);
        *data->rectangle = r;
        data->texIndex = index;
        _usingRect.emplace(path, data);
    } else if (data) {
        m_pools.rectangles.Release(std::move(data->rectangle));
        m_pools.ReleaseSaveImageData(std::move(data));
    }
    for (size_t i = mGetImageTasks.size(); i-- > 0;) {
        if (mGetImageTasks[i]->path != path) continue;
        GetImageDataPtr task = std::move(mGetImageTasks[i]);
        mGetImageTasks.erase(mGetImageTasks.begin() + static_cast<std::ptrdiff_t>(i));
        if (data) {
            data->referenceCount += 1;
            Answer(*task, *data, path);
        } else {
            task->BlitCallback(nullptr, engine::Rect{}, path);
            task->callback(nullptr, engine::Rect{}, path);
        }
        m_pools.ReleaseGetImageData(std::move(task));
    }
}

FreeAreaChoice PackingAtlas::GetFreeArea(int32_t width, int32_t height) {
    FreeAreaChoice choice =
        maxrects::Choose(mFreeAreasList, m_FindRange, mWidth, width, height, mPadding);
    if (choice.page >= 0) return choice;
    CreateNewAtlas();
    return {static_cast<int>(mFreeAreasList.size()) - 1, 0, false};
}

bool PackingAtlas::InsertArea(int32_t width, int32_t height, IntegerRectangle& out, int& index) {
    try {
        const FreeAreaChoice choice = GetFreeArea(width, height);
        FreeList& list = mFreeAreasList[static_cast<size_t>(choice.page)];
        const IntegerRectangle f = *list[static_cast<size_t>(choice.index)];
        // Just right only ends the search: taking the whole free rectangle when one side fits
        // would reserve a full strip of the page for one image (a quarter of the page area is
        // lost that way on the bench's mix of sizes).
        out = dynamic_areas::Reserved(f, width, height, mPadding, false);
        maxrects::Place(list, out, mNewFreeAreas, m_pools.rectangles);
        auto& [rx, ry] = m_FindRange[static_cast<size_t>(choice.page)];
        rx = std::max(rx, static_cast<float>(out.x + out.width));
        ry = std::max(ry, static_cast<float>(out.y + out.height));
        index = choice.page;
        return true;
    } catch (const std::exception& e) {
        // Placing is all or nothing: the free rectangles are as they were, nothing is handed out.
        Log::Error(std::string("InsertArea error:") + e.what());
        return false;
    }
}

const SaveImageData* PackingAtlas::Find(const std::string& path) const {
    auto it = _usingRect.find(path);
    return it == _usingRect.end() ? nullptr : it->second.get();
}

std::vector<engine::Texture> PackingAtlas::PagePixels() const {
    std::vector<engine::Texture> pages;
    if (m_copyMode) {
        for (const TexturePtr& t : m_tex2DList) pages.push_back(*t);
    } else {
        for (const auto& rt : m_RenderTexList) pages.push_back(atlas_pages::ReadBack(*rt));
    }
    return pages;
}

}  // namespace rk
