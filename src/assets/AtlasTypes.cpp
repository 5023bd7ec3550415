/*
 * Recycles the atlases' records and does two small calculations for them, the page size and an
 * image's texture coordinates. A released record goes to the back of its vector and the next
 * allocation moves it out from there, so a new one is made only when the pool is empty. Cleaning
 * is split: release drops what a record holds on to, and allocation sets the fields its new user
 * gives.
 */
#include "assets/AtlasTypes.h"

#include <stdexcept>
#include <string>

namespace rk {

int32_t PageSizeOf(DynamicAtlasGroup group) {
    switch (group) {
        case DynamicAtlasGroup::Size_256:
        case DynamicAtlasGroup::Size_512:
        case DynamicAtlasGroup::Size_1024:
        case DynamicAtlasGroup::Size_2048:
            return static_cast<int32_t>(group);
    }
    throw std::invalid_argument("DynamicAtlasGroup must be 256, 512, 1024 or 2048, got " +
                                std::to_string(static_cast<int32_t>(group)));
}

SaveImageDataPtr AtlasPools::AllocateSaveImageData(engine::Rect rect) {
    SaveImageDataPtr data;
    if (!m_saveImageData.empty()) {
        data = std::move(m_saveImageData.back());
        m_saveImageData.pop_back();
    } else {
        data = std::make_shared<SaveImageData>();
    }
    data->rect = rect;
    data->texIndex = -1;
    return data;
}

void AtlasPools::ReleaseSaveImageData(SaveImageDataPtr data) {
    if (!data) return;
    // This only drops the reference. A caller that wants the rectangle back in the rectangle pool
    // must move it out before releasing the record.
    data->rectangle.reset();
    data->referenceCount = 0;
    m_saveImageData.push_back(std::move(data));
}

GetImageDataPtr AtlasPools::AllocateGetImageData() {
    if (m_getImageData.empty()) return std::make_shared<GetImageData>();
    GetImageDataPtr data = std::move(m_getImageData.back());
    m_getImageData.pop_back();
    return data;
}

void AtlasPools::ReleaseGetImageData(GetImageDataPtr data) {
    if (!data) return;
    // The callbacks may hold script functions: let them go now, not when the record is reused.
    data->path.clear();
    data->callback.Reset();
    data->BlitCallback.Reset();
    m_getImageData.push_back(std::move(data));
}

void AtlasPools::Clear() {
    rectangles.Clear();
    m_saveImageData.clear();
    m_getImageData.clear();
}

engine::Rect ImageUvRect(const IntegerRectangle& r, int32_t pageWidth, int32_t pageHeight,
                         int32_t padding, float offset) {
    const float w = static_cast<float>(pageWidth), h = static_cast<float>(pageHeight);
    // With padding 3 and offset 1, a reserved 67 x 35 area at (0, 0) of a 256 page gives x = y =
    // 1/256, width (67 - 3 - 2)/256 = 62/256 and height 30/256.
    return {(static_cast<float>(r.x) + offset) / w, (static_cast<float>(r.y) + offset) / h,
            (static_cast<float>(r.width - padding) - 2 * offset) / w,
            (static_cast<float>(r.height - padding) - 2 * offset) / h};
}

}  // namespace rk
