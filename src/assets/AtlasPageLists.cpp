/*
 * Adds pages to an atlas's lists and answers image requests from them. The lists belong to the
 * caller and are reached through references, with one index naming a page's texture, material and
 * free list alike. In blit mode SetUpBlit has to run before AddPage, which clears the new page
 * with that material; copy mode needs neither the material nor the draw rectangle.
 */
#include "assets/AtlasPageLists.h"

#include "engine/render/Material.h"

namespace rk::atlas_pages {

void SetUpBlit(bool copyMode, const char* shader, std::shared_ptr<engine::Material>& blit,
               int32_t& drawRectId) {
    if (copyMode) return;
    blit = MakeMaterial(shader);
    drawRectId = PropertyId(kDrawRect);
}

void AddPage(const PageLists& lists) {
    // All reserving and making comes before the first append, so an exception on the way leaves
    // every list at its old length and the indexes paired.
    lists.freeAreas.reserve(lists.freeAreas.size() + 1);
    lists.materials.reserve(lists.materials.size() + 1);
    FreeList areas;
    areas.push_back(lists.rectangles.Allocate(0, 0, lists.size, lists.size));
    if (lists.copyMode) {
        lists.textures.reserve(lists.textures.size() + 1);
        auto page = MakeTexturePage(lists.size);
        auto material = MakeTextureDisplayMaterial(page);
        lists.textures.push_back(std::move(page));
        lists.materials.push_back(std::move(material));
    } else {
        lists.renders.reserve(lists.renders.size() + 1);
        auto page = MakeRenderPage(lists.size);
        ClearPage(*page, *lists.blit, lists.drawRectId);
        auto material = MakeDisplayMaterial(page);
        lists.renders.push_back(std::move(page));
        lists.materials.push_back(std::move(material));
    }
    lists.freeAreas.push_back(std::move(areas));
}

bool Fits(const engine::Texture* texture, int32_t width, int32_t height) {
    return texture && texture->width() > 0 && texture->height() > 0 && texture->width() <= width &&
           texture->height() <= height;
}

void Answer(const PageView& pages, const GetImageData& task, const SaveImageData& data,
            const std::string& path) {
    // A negative texIndex turns into a huge number here and fails the bounds checks below, so the
    // callback gets null instead of a bad access.
    const size_t page = static_cast<size_t>(data.texIndex);
    if (task.BlitCallback) {
        task.BlitCallback(page < pages.materials.size() ? pages.materials[page] : nullptr,
                          data.rect, path);
    }
    if (task.callback) {
        std::shared_ptr<engine::Texture> texture;
        if (pages.copyMode && page < pages.textures.size())
            texture = pages.textures[page];
        else if (!pages.copyMode && page < pages.renders.size())
            texture = AsTexture(pages.renders[page]);
        task.callback(std::move(texture), data.rect, path);
    }
}

void AnswerWaiting(std::vector<GetImageDataPtr>& tasks, const std::string& path,
                   SaveImageData* data, AtlasPools& pools, const PageView& pages) {
    // Going from the back, erasing entry i does not shift those still to be visited; the latest
    // request is answered first. Three tasks waiting for one placed image raise its referenceCount
    // by 3.
    for (size_t i = tasks.size(); i-- > 0;) {
        if (tasks[i]->path != path) continue;
        // Taken out of the list before its callback runs, so the task is owned here until it goes
        // back to the pool.
        GetImageDataPtr task = std::move(tasks[i]);
        tasks.erase(tasks.begin() + static_cast<std::ptrdiff_t>(i));
        if (data) {
            data->referenceCount += 1;
            Answer(pages, *task, *data, path);
        } else {
            task->BlitCallback(nullptr, engine::Rect{}, path);
            task->callback(nullptr, engine::Rect{}, path);
        }
        pools.ReleaseGetImageData(std::move(task));
    }
}

std::vector<engine::Texture> PagePixels(const PageView& pages) {
    std::vector<engine::Texture> pixels;
    if (pages.copyMode) {
        for (const auto& t : pages.textures) pixels.push_back(*t);
    } else {
        for (const auto& rt : pages.renders) pixels.push_back(ReadBack(*rt));
    }
    return pixels;
}

// Copies r's values into the rectangle the record already owns, so data.rectangle must be set
// beforehand, as PlaceRecord does. The caller may go on to change r.
void FillRecord(SaveImageData& data, const IntegerRectangle& r, int index, int32_t width,
                int32_t height, int32_t padding, float offset) {
    data.rect = ImageUvRect(r, width, height, padding, offset);
    *data.rectangle = r;
    data.texIndex = index;
}

}  // namespace rk::atlas_pages
