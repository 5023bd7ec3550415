#pragma once
// The page-list bookkeeping both run-time atlases share: adding a page (texture or render
// texture, its display material and its free list, together), answering requests from the
// pages, and the request records' life around a placement. The lists stay members of each atlas;
// these functions only work on them. Main thread.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "assets/AtlasPages.h"
#include "assets/AtlasTypes.h"
#include "engine/Log.h"

namespace rk::atlas_pages {

// An atlas's pages as read when answering: page i is textures[i] in copy mode, renders[i] in
// blit mode, displayed through materials[i].
struct PageView {
    bool copyMode = false;
    const std::vector<std::shared_ptr<engine::Texture>>& textures;
    const std::vector<std::shared_ptr<engine::RenderTexture>>& renders;
    const std::vector<std::shared_ptr<engine::Material>>& materials;
};

// The lists a new page is added to, and how to make it.
struct PageLists {
    int32_t size = 0;
    bool copyMode = false;
    engine::Material* blit = nullptr;  // blit mode: clears the new page
    int32_t drawRectId = 0;
    RectanglePool& rectangles;
    std::vector<FreeList>& freeAreas;
    std::vector<std::shared_ptr<engine::Texture>>& textures;
    std::vector<std::shared_ptr<engine::RenderTexture>>& renders;
    std::vector<std::shared_ptr<engine::Material>>& materials;
};

// Blit mode only: the blit material of `shader` and the id of its draw rectangle.
void SetUpBlit(bool copyMode, const char* shader, std::shared_ptr<engine::Material>& blit,
               int32_t& drawRectId);
// Adds one page with its whole area free. Every list grows by one together, so page i,
// material i and free list i stay paired even when making one of them fails.
void AddPage(const PageLists& lists);
// Whether a request's texture can go into a page of w x h pixels.
bool Fits(const engine::Texture* texture, int32_t width, int32_t height);
// Calls the task's answer of the form it came in with the image's page and rectangle.
void Answer(const PageView& pages, const GetImageData& task, const SaveImageData& data,
            const std::string& path);
// Answers and releases every waiting task for `path`: from `data` (taking one reference each),
// or as refused when it is null.
void AnswerWaiting(std::vector<GetImageDataPtr>& tasks, const std::string& path,
                   SaveImageData* data, AtlasPools& pools, const PageView& pages);
// Every page as plain pixels (copy-mode pages as they are, blit-mode pages read back).
std::vector<engine::Texture> PagePixels(const PageView& pages);
// Sets the record for an image reserved at `r` on page `index`.
void FillRecord(SaveImageData& data, const IntegerRectangle& r, int index, int32_t width,
                int32_t height, int32_t padding, float offset);

// Keeps the callback in the slot of its form.
template <class Cb>
void SetCallback(GetImageData& task, Cb callback) {
    if constexpr (std::is_same_v<Cb, script::OnCallBackMetRect>)
        task.BlitCallback = std::move(callback);
    else
        task.callback = std::move(callback);
}

// The record and its rectangle exist before `place` takes an area, so nothing after the
// placement can fail and lose the area. Null (with nothing kept) when placing failed.
template <class Place>
SaveImageDataPtr PlaceRecord(AtlasPools& pools, Place&& place) {
    SaveImageDataPtr data;
    bool ok = false;
    try {
        data = pools.AllocateSaveImageData(engine::Rect{});
        data->rectangle = pools.rectangles.Allocate(0, 0, 0, 0);
        ok = place();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("InsertArea error:") + e.what());
    }
    if (!ok && data) {
        pools.rectangles.Release(std::move(data->rectangle));
        pools.ReleaseSaveImageData(std::move(data));
    }
    return ok ? data : nullptr;
}

// A request for an image already placed takes one more reference and is answered at once.
// False when the path is not placed.
template <class Cb>
bool AnswerPlaced(const std::unordered_map<std::string, SaveImageDataPtr>& images,
                  const std::string& path, Cb& callback, const PageView& pages) {
    auto it = images.find(path);
    if (it == images.end()) return false;
    if (!callback) return true;
    it->second->referenceCount += 1;
    GetImageData answer;  // not pooled: only its callback is read
    SetCallback(answer, std::move(callback));
    Answer(pages, answer, *it->second, path);
    return true;
}

// Adds a pooled task waiting for `path`.
template <class Cb>
void Queue(std::vector<GetImageDataPtr>& tasks, AtlasPools& pools, const std::string& path,
           Cb callback) {
    GetImageDataPtr task = pools.AllocateGetImageData();
    task->path = path;
    SetCallback(*task, std::move(callback));
    tasks.push_back(std::move(task));
}

inline const SaveImageData* Find(const std::unordered_map<std::string, SaveImageDataPtr>& images,
                                 const std::string& path) {
    auto it = images.find(path);
    return it == images.end() ? nullptr : it->second.get();
}

}  // namespace rk::atlas_pages
