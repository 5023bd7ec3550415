#include "assets/DynamicAtlas.h"

#include <algorithm>
#include <exception>
#include <type_traits>

#include "assets/DynamicAtlasManager.h"
#include "engine/Log.h"
#include "engine/render/Material.h"

namespace rk {

namespace Log = engine::Log;

DynamicAtlas::DynamicAtlas(DynamicAtlasGroup group, bool topFirst)
    : DynamicAtlas(group, topFirst, DynamicAtlasManager::Instance().Pools()) {}

DynamicAtlas::DynamicAtlas(DynamicAtlasGroup group, bool topFirst, AtlasPools& pools)
    : mTopFirst(topFirst), m_copyMode(AtlasConfig::kUsingCopyTexture), m_pools(pools) {
    mWidth = mHeight = PageSizeOf(group);
    mUVXDiv = mUVYDiv = 1.0f / static_cast<float>(mWidth);
    if (!m_copyMode) {
        mMaterial = atlas_pages::MakeMaterial(atlas_pages::kDynamicBlitShader);
        mBlitParamId = atlas_pages::PropertyId(atlas_pages::kDrawRect);
    }
    CreateNewAtlas();
}

void DynamicAtlas::CreateNewAtlas() {
    // Every list grows by one together, so page i, material i and free list i stay paired even
    // when making one of them fails.
    mFreeAreasList.reserve(mFreeAreasList.size() + 1);
    m_MaterialList.reserve(m_MaterialList.size() + 1);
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
}

bool DynamicAtlas::Refused(const std::string& path, const engine::Texture* texture,
                           Form form) const {
    if (texture && texture->width() > 0 && texture->height() > 0 && texture->width() <= mWidth &&
        texture->height() <= mHeight)
        return false;
    if (form == Form::Blit)
        Log::Error("Dynamic SetTexture\xEF\xBC\x9Atexture is null:" + path);
    else
        Log::Info("Texture Does not meet the standard:" + path);
    return true;
}

void DynamicAtlas::SetTexture(const std::string& path, const TexturePtr& _texture,
                              script::OnCallBackMetRect callback) {
    Request(path, _texture, std::move(callback), Form::Blit);
}

void DynamicAtlas::SetTexture(const std::string& path, const TexturePtr& _texture,
                              script::OnCallBackTexRect callback) {
    Request(path, _texture, std::move(callback), Form::Copy);
}

template <class Cb>
void DynamicAtlas::Request(const std::string& path, const TexturePtr& texture, Cb callback,
                           Form form) {
    if (Refused(path, texture.get(), form)) {
        callback(nullptr, engine::Rect{}, path);
        return;
    }
    if (auto it = _usingRect.find(path); it != _usingRect.end()) {
        if (!callback) return;
        SaveImageData& data = *it->second;
        data.referenceCount += 1;
        GetImageData answer;  // not pooled: only its callback is read
        if constexpr (std::is_same_v<Cb, script::OnCallBackMetRect>)
            answer.BlitCallback = std::move(callback);
        else
            answer.callback = std::move(callback);
        Answer(answer, data, path);
        return;
    }
    GetImageDataPtr task = m_pools.AllocateGetImageData();
    task->path = path;
    if constexpr (std::is_same_v<Cb, script::OnCallBackMetRect>)
        task->BlitCallback = std::move(callback);
    else
        task->callback = std::move(callback);
    mGetImageTasks.push_back(std::move(task));
    OnRenderTexture(path, *texture);
}

void DynamicAtlas::Answer(const GetImageData& task, const SaveImageData& data,
                          const std::string& path) const {
    const size_t page = static_cast<size_t>(data.texIndex);
    if (task.BlitCallback) {
        task.BlitCallback(page < m_MaterialList.size() ? m_MaterialList[page] : nullptr, data.rect,
                          path);
    }
    if (task.callback) {
        TexturePtr texture;
        if (m_copyMode && page < m_tex2DList.size())
            texture = m_tex2DList[page];
        else if (!m_copyMode && page < m_RenderTexList.size())
            texture = atlas_pages::AsTexture(m_RenderTexList[page]);
        task.callback(std::move(texture), data.rect, path);
    }
}

void DynamicAtlas::OnRenderTexture(const std::string& path, const engine::Texture& texture) {
    // The record and its rectangle exist before an area is taken, so nothing after the
    // placement can fail and lose the area.
    SaveImageDataPtr data;
    Placed placed;
    bool ok = false;
    try {
        data = m_pools.AllocateSaveImageData(engine::Rect{});
        data->rectangle = m_pools.rectangles.Allocate(0, 0, 0, 0);
        ok = InsertArea(texture.width(), texture.height(), placed);
    } catch (const std::exception& e) {
        Log::Error(std::string("InsertArea error:") + e.what());
    }
    if (!ok) {
        if (data) {
            m_pools.rectangles.Release(std::move(data->rectangle));
            m_pools.ReleaseSaveImageData(std::move(data));
        }
        // No area could be reserved: the waiting requests are answered as refused.
        for (size_t i = mGetImageTasks.size(); i-- > 0;) {
            if (mGetImageTasks[i]->path != path) continue;
            GetImageDataPtr task = std::move(mGetImageTasks[i]);
            mGetImageTasks.erase(mGetImageTasks.begin() + static_cast<std::ptrdiff_t>(i));
            task->BlitCallback(nullptr, engine::Rect{}, path);
            task->callback(nullptr, engine::Rect{}, path);
            m_pools.ReleaseGetImageData(std::move(task));
        }
        return;
    }
    const IntegerRectangle& r = placed.rect;
    const size_t page = static_cast<size_t>(placed.index);
    if (m_copyMode) {
        atlas_pages::CopyInto(*m_tex2DList[page], texture, r.x, r.y);
    } else {
        const IntegerRectangle drawn{r.x, r.y, texture.width(), texture.height(), 0};
        atlas_pages::BlitInto(*m_RenderTexList[page], texture, *mMaterial, mBlitParamId,
                              atlas_pages::CornersOf(drawn, mWidth, mHeight));
    }

    data->rect = ImageUvRect(r, mWidth, mHeight, mPadding, offset);
    *data->rectangle = r;
    data->texIndex = placed.index;
    if (!m_spareNodes.empty()) {
        auto node = std::move(m_spareNodes.back());
        m_spareNodes.pop_back();
        node.key() = path;
        node.mapped() = data;
        _usingRect.insert(std::move(node));
    } else {
        _usingRect.emplace(path, data);
    }

    for (size_t i = mGetImageTasks.size(); i-- > 0;) {
        if (mGetImageTasks[i]->path != path) continue;
        GetImageDataPtr task = std::move(mGetImageTasks[i]);
        mGetImageTasks.erase(mGetImageTasks.begin() + static_cast<std::ptrdiff_t>(i));
        data->referenceCount += 1;
        Answer(*task, *data, path);
        m_pools.ReleaseGetImageData(std::move(task));
    }
}

FreeAreaChoice DynamicAtlas::GetFreeArea(int32_t width, int32_t height) {
    if (width > mWidth || height > mHeight) {
        Log::Error(
            "ERROR \xE5\x9B\xBE\xE7\x89\x87\xE5\xB0\xBA\xE5\xAF\xB8\xE5\xA4\xA7\xE4\xBA\x8E"
            "\xE5\x9B\xBE\xE9\x9B\x86\xE5\xA4\xA7\xE5\xB0\x8F: "
            "\xE5\x9B\xBE\xE7\x89\x87\xE5\xA4\xA7\xE5\xB0\x8F\xE4\xB8\xBA" +
            std::to_string(width) + "x" + std::to_string(height) +
            "  \xE5\x9B\xBE\xE9\x9B\x86\xE5\xA4\xA7\xE5\xB0\x8F\xE4\xB8\xBA" +
            std::to_string(mWidth) + "x" + std::to_string(mHeight));
        return {};
    }
    FreeAreaChoice choice =
        dynamic_areas::Choose(mFreeAreasList, mWidth, mHeight, width, height, mPadding, mTopFirst);
    if (choice.page >= 0) return choice;
    CreateNewAtlas();
    return {static_cast<int>(mFreeAreasList.size()) - 1, 0, false};
}

bool DynamicAtlas::InsertArea(int32_t width, int32_t height, Placed& out) {
    FreeAreaChoice choice;
    try {
        choice = GetFreeArea(width, height);
        if (choice.page < 0) return false;
        FreeList& list = mFreeAreasList[static_cast<size_t>(choice.page)];
        const IntegerRectangle f = *list[static_cast<size_t>(choice.index)];
        out.rect = dynamic_areas::Reserved(f, width, height, mPadding, choice.justRight);
        out.index = choice.page;
        if (choice.justRight) {
            m_pools.rectangles.Release(std::move(list[static_cast<size_t>(choice.index)]));
            list.erase(list.begin() + choice.index);
        } else {
            dynamic_areas::Split(list, static_cast<size_t>(choice.index), out.rect, mTopFirst,
                                 m_pools.rectangles);
        }
        return true;
    } catch (const std::exception& e) {
        // The split is all or nothing, so the free area is still whole and nothing is handed out.
        Log::Error(std::string("InsertArea error:") + e.what());
        return false;
    }
}

void DynamicAtlas::RemoveImage(const std::string& path, bool isClearRange) {
    if (auto stale = m_staleReferences.find(path); stale != m_staleReferences.end()) {
        if (--stale->second <= 0) m_staleReferences.erase(stale);
        return;
    }
    auto it = _usingRect.find(path);
    if (it == _usingRect.end()) return;
    SaveImageData& data = *it->second;
    data.referenceCount -= 1;
    if (data.referenceCount != 0) return;
    const size_t page = static_cast<size_t>(data.texIndex);
    RectanglePtr r = std::move(data.rectangle);
    if (isClearRange) {
        if (m_copyMode)
            atlas_pages::Erase(*m_tex2DList[page], *r);
        else
            atlas_pages::Erase(*m_RenderTexList[page], *mMaterial, mBlitParamId, *r);
    }
    dynamic_areas::Merge(mFreeAreasList[page], std::move(r), m_pools.rectangles);
    auto node = _usingRect.extract(it);
    m_pools.ReleaseSaveImageData(std::move(node.mapped()));
    if (m_spareNodes.capacity() == m_spareNodes.size())
        m_spareNodes.reserve(std::max<size_t>(8, m_spareNodes.size() * 2));
    m_spareNodes.push_back(std::move(node));
}

void DynamicAtlas::Clear() {
    for (auto& [path, data] : _usingRect) {
        if (data->referenceCount > 0) m_staleReferences[path] += data->referenceCount;
        m_pools.rectangles.Release(std::move(data->rectangle));
        m_pools.ReleaseSaveImageData(std::move(data));
    }
    _usingRect.clear();
    m_spareNodes.clear();
    for (FreeList& list : mFreeAreasList) {
        for (RectanglePtr& r : list) m_pools.rectangles.Release(std::move(r));
        list.clear();
        list.push_back(m_pools.rectangles.Allocate(0, 0, mWidth, mHeight));
    }
}

const SaveImageData* DynamicAtlas::Find(const std::string& path) const {
    auto it = _usingRect.find(path);
    return it == _usingRect.end() ? nullptr : it->second.get();
}

std::vector<engine::Texture> DynamicAtlas::PagePixels() const {
    std::vector<engine::Texture> pages;
    if (m_copyMode) {
        for (const TexturePtr& t : m_tex2DList) pages.push_back(*t);
    } else {
        for (const auto& rt : m_RenderTexList) pages.push_back(atlas_pages::ReadBack(*rt));
    }
    return pages;
}

}  // namespace rk
