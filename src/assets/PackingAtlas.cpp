/*
 * Packs images into shared square pages and hands each requester the place of its image through a
 * callback. Request refuses unfit textures, answers known paths from _usingRect, and otherwise
 * queues the callback before OnRenderTexture reserves an area, draws and answers the queue. One
 * page number indexes the free lists, the find ranges and the page lists, so they have to grow
 * together, which CreateNewAtlas takes care of.
 */
#include "assets/PackingAtlas.h"

#include <algorithm>
#include <exception>

#include "assets/AtlasPageLists.h"
#include "assets/DynamicAtlasManager.h"
#include "engine/Log.h"

namespace rk {

namespace Log = engine::Log;

PackingAtlas::PackingAtlas(DynamicAtlasGroup group)
    : PackingAtlas(group, DynamicAtlasManager::Instance().Pools()) {}

PackingAtlas::PackingAtlas(DynamicAtlasGroup group, AtlasPools& pools)
    : m_copyMode(AtlasConfig::kUsingCopyTexture), m_pools(pools) {
    mWidth = mHeight = PageSizeOf(group);
    mUVXDiv = mUVYDiv = 1.0f / static_cast<float>(mWidth);
    atlas_pages::SetUpBlit(m_copyMode, atlas_pages::kPackingBlitShader, mMaterial, mBlitParamId);
    // Comes last because the new page takes the size, material and parameter id set above.
    CreateNewAtlas();
}

atlas_pages::PageView PackingAtlas::Pages() const {
    return {m_copyMode, m_tex2DList, m_RenderTexList, m_MaterialList};
}

void PackingAtlas::CreateNewAtlas() {
    // The find ranges grow with the other lists, so find range i stays paired with page i.
    m_FindRange.reserve(m_FindRange.size() + 1);
    atlas_pages::AddPage({mWidth, m_copyMode, mMaterial.get(), mBlitParamId, m_pools.rectangles,
                          mFreeAreasList, m_tex2DList, m_RenderTexList, m_MaterialList});
    // Cannot throw, as the room was reserved before the page was added. Zero edges mean that
    // nothing is reserved on the page yet.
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
    if (!atlas_pages::Fits(texture.get(), mWidth, mHeight)) {
        Log::Info("Texture Does not meet the standard:" + path);
        // A refused texture is answered at once with a null page and an empty rectangle, and
        // nothing is queued.
        callback(nullptr, engine::Rect{}, path);
        return;
    }
    if (atlas_pages::AnswerPlaced(_usingRect, path, callback, Pages())) return;
    // Must come before OnRenderTexture, which answers the callbacks waiting for this path. The
    // callback may be moved only here, since both earlier exits still call it.
    atlas_pages::Queue(mGetImageTasks, m_pools, path, std::move(callback));
    OnRenderTexture(path, texture);
}

void PackingAtlas::OnRenderTexture(const std::string& path, const TexturePtr& texture) {
    IntegerRectangle r;
    int index = -1;
    SaveImageDataPtr data = atlas_pages::PlaceRecord(
        m_pools, [&] { return InsertArea(texture->width(), texture->height(), r, index); });
    // Without a record nothing is drawn or remembered, so a later request for the path tries
    // again; the waiting callbacks are still answered below, with null.
    if (data) {
        const size_t page = static_cast<size_t>(index);
        // Uses the texture's own size at the reserved corner, because `r` is computed with padding
        // and would stretch the image.
        const IntegerRectangle drawn{r.x, r.y, texture->width(), texture->height(), 0};
        if (m_copyMode)
            atlas_pages::CopyInto(*m_tex2DList[page], *texture, r.x, r.y);
        else
            atlas_pages::DrawQuad(m_RenderTexList[page], texture, *mMaterial,
                                  atlas_pages::CornersOf(drawn, mWidth, mHeight));
        atlas_pages::FillRecord(*data, r, index, mWidth, mHeight, mPadding, offset);
        _usingRect.emplace(path, data);
    }
    atlas_pages::AnswerWaiting(mGetImageTasks, path, data.get(), m_pools, Pages());
}

FreeAreaChoice PackingAtlas::GetFreeArea(int32_t width, int32_t height) {
    FreeAreaChoice choice =
        maxrects::Choose(mFreeAreasList, m_FindRange, mWidth, width, height, mPadding);
    // A negative page means that no free rectangle fits. The new page is then the last one, so
    // with two pages before, the answer is page 2, rectangle 0.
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
        // The edges only ever grow: an area at x 100 with width 58 lifts a right edge of 90 to 158
        // and leaves one of 200 alone. Choose reads them for later searches.
        rx = std::max(rx, static_cast<float>(out.x + out.width));
        ry = std::max(ry, static_cast<float>(out.y + out.height));
        index = choice.page;
        return true;
    } catch (const std::exception& e) {
        // Placing is all or nothing: the free rectangles are as they were, nothing is handed out.
        Log::Error(std::string("InsertArea error:") + e.what());
        // `index` keeps the caller's value. A page that GetFreeArea added during this call stays.
        return false;
    }
}

const SaveImageData* PackingAtlas::Find(const std::string& path) const {
    return atlas_pages::Find(_usingRect, path);
}

std::vector<engine::Texture> PackingAtlas::PagePixels() const {
    return atlas_pages::PagePixels(Pages());
}

}  // namespace rk
