/*
 * Packs requested images into shared pages and answers each request before returning. A request is
 * refused, answered from a record already in _usingRect, or queued and drawn: an area is reserved,
 * the pixels go into the page, the record is stored and the waiting callbacks run. The page index
 * in a record selects the same entry in the free-area lists and in the page list of the current
 * mode, so pages are appended and keep their positions. Removal runs the path backwards, merging
 * the area into its page's free list and keeping the map node for the next image.
 */
#include "assets/DynamicAtlas.h"

#include <algorithm>
#include <exception>

#include "assets/AtlasPageLists.h"
#include "assets/DynamicAtlasManager.h"
#include "engine/Log.h"

namespace rk {

namespace Log = engine::Log;

DynamicAtlas::DynamicAtlas(DynamicAtlasGroup group, bool topFirst)
    : DynamicAtlas(group, topFirst, DynamicAtlasManager::Instance().Pools()) {}

DynamicAtlas::DynamicAtlas(DynamicAtlasGroup group, bool topFirst, AtlasPools& pools)
    : mTopFirst(topFirst), m_copyMode(AtlasConfig::kUsingCopyTexture), m_pools(pools) {
    mWidth = mHeight = PageSizeOf(group);
    mUVXDiv = mUVYDiv = 1.0f / static_cast<float>(mWidth);
    // Must come before CreateNewAtlas, which passes mMaterial and mBlitParamId on for the first
    // page.
    atlas_pages::SetUpBlit(m_copyMode, atlas_pages::kDynamicBlitShader, mMaterial, mBlitParamId);
    CreateNewAtlas();
}

atlas_pages::PageView DynamicAtlas::Pages() const {
    return {m_copyMode, m_tex2DList, m_RenderTexList, m_MaterialList};
}

void DynamicAtlas::CreateNewAtlas() {
    atlas_pages::AddPage({mWidth, m_copyMode, mMaterial.get(), mBlitParamId, m_pools.rectangles,
                          mFreeAreasList, m_tex2DList, m_RenderTexList, m_MaterialList});
}

// The form changes only the log line and its level; the test for refusal is the same for both.
bool DynamicAtlas::Refused(const std::string& path, const engine::Texture* texture,
                           Form form) const {
    if (atlas_pages::Fits(texture, mWidth, mHeight)) return false;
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
        // A refused request still gets its callback, with a null page and an empty rectangle, so
        // callers must test the first argument.
        callback(nullptr, engine::Rect{}, path);
        return;
    }
    if (atlas_pages::AnswerPlaced(_usingRect, path, callback, Pages())) return;
    // Queued before drawing because OnRenderTexture ends by answering the tasks waiting for this
    // path, whether or not an area was found.
    atlas_pages::Queue(mGetImageTasks, m_pools, path, std::move(callback));
    OnRenderTexture(path, *texture);
}

void DynamicAtlas::OnRenderTexture(const std::string& path, const engine::Texture& texture) {
    Placed placed;
    // InsertArea fills `placed` while PlaceRecord runs, so `placed` means something only when a
    // record comes back.
    SaveImageDataPtr data = atlas_pages::PlaceRecord(
        m_pools, [&] { return InsertArea(texture.width(), texture.height(), placed); });
    if (!data) {
        // No area could be reserved: the waiting requests are answered as refused.
        atlas_pages::AnswerWaiting(mGetImageTasks, path, nullptr, m_pools, Pages());
        return;
    }
    const IntegerRectangle& r = placed.rect;
    const size_t page = static_cast<size_t>(placed.index);
    if (m_copyMode) {
        atlas_pages::CopyInto(*m_tex2DList[page], texture, r.x, r.y);
    } else {
        // The blit stretches the source over the corners, so they are built from the image's own
        // size; the reserved size would scale the image into its padding. A 64 x 32 image at (0,
        // 0) of a 256 page gets the corners 0, 0, 0.25, 0.125.
        const IntegerRectangle drawn{r.x, r.y, texture.width(), texture.height(), 0};
        atlas_pages::BlitInto(*m_RenderTexList[page], texture, *mMaterial, mBlitParamId,
                              atlas_pages::CornersOf(drawn, mWidth, mHeight));
    }

    atlas_pages::FillRecord(*data, r, placed.index, mWidth, mHeight, mPadding, offset);
    // A node left by RemoveImage is given the new key and record instead of allocating another.
    // Either way the record is in the map before the callbacks run, so one that calls back into
    // the atlas can find it.
    if (!m_spareNodes.empty()) {
        auto node = std::move(m_spareNodes.back());
        m_spareNodes.pop_back();
        node.key() = path;
        node.mapped() = data;
        _usingRect.insert(std::move(node));
    } else {
        _usingRect.emplace(path, data);
    }
    atlas_pages::AnswerWaiting(mGetImageTasks, path, data.get(), m_pools, Pages());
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
    // No page had room, so one is appended and the first area of its list is chosen. If two pages
    // existed, the result is page 2, index 0, not an exact fit, which sends InsertArea to Split.
    CreateNewAtlas();
    return {static_cast<int>(mFreeAreasList.size()) - 1, 0, false};
}

bool DynamicAtlas::InsertArea(int32_t width, int32_t height, Placed& out) {
    FreeAreaChoice choice;
    // The try also covers GetFreeArea, so an exception while a new page is made ends as a plain
    // false too.
    try {
        choice = GetFreeArea(width, height);
        if (choice.page < 0) return false;
        FreeList& list = mFreeAreasList[static_cast<size_t>(choice.page)];
        // Copied by value, because the list entry is released or split below while the reserved
        // rectangle is worked out from it.
        const IntegerRectangle f = *list[static_cast<size_t>(choice.index)];
        out.rect = dynamic_areas::Reserved(f, width, height, mPadding, choice.justRight);
        out.index = choice.page;
        // An exact fit uses up the whole free area: its rectangle returns to the pool and the
        // emptied slot leaves the list. Otherwise Split replaces it with what remains.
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
    // Releases owed from before a Clear() are used up first. If a path had 2 references at Clear()
    // and was then placed again with 1, the next two removals only count the stale entry down to
    // 0, and the third frees the new image.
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
    // Taken out before the record is released, since ReleaseSaveImageData would drop the rectangle
    // instead of letting Merge have it. Erasing comes before Merge for a similar reason: `r` is
    // given away there.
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
    // Room for spare nodes grows by doubling: 8 at first, then 16 once 8 are held.
    if (m_spareNodes.capacity() == m_spareNodes.size())
        m_spareNodes.reserve(std::max<size_t>(8, m_spareNodes.size() * 2));
    m_spareNodes.push_back(std::move(node));
}

void DynamicAtlas::Clear() {
    for (auto& [path, data] : _usingRect) {
        // Added to, not overwritten, so references left over from several Clear() calls on one
        // path add up.
        if (data->referenceCount > 0) m_staleReferences[path] += data->referenceCount;
        m_pools.rectangles.Release(std::move(data->rectangle));
        m_pools.ReleaseSaveImageData(std::move(data));
    }
    _usingRect.clear();
    m_spareNodes.clear();
    for (FreeList& list : mFreeAreasList) {
        for (RectanglePtr& r : list) m_pools.rectangles.Release(std::move(r));
        list.clear();
        // The page lists are left alone; each page starts again with one free area covering it,
        // for example (0, 0, 256, 256).
        list.push_back(m_pools.rectangles.Allocate(0, 0, mWidth, mHeight));
    }
}

const SaveImageData* DynamicAtlas::Find(const std::string& path) const {
    return atlas_pages::Find(_usingRect, path);
}

std::vector<engine::Texture> DynamicAtlas::PagePixels() const {
    return atlas_pages::PagePixels(Pages());
}

}  // namespace rk
