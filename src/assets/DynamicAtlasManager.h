#pragma once
// The registry of run-time atlases: one dynamic atlas and one packing atlas per page size, made
// on first use and kept for the life of the app, and the record pools both kinds share. A lazily
// made single instance (Instance()); tests may make managers of their own. Main thread only.
#include <map>
#include <memory>

#include "assets/AtlasTypes.h"
#include "core/Singleton.h"

namespace rk {

class DynamicAtlas;
class PackingAtlas;

class DynamicAtlasManager : public Singleton<DynamicAtlasManager> {
public:
    DynamicAtlasManager() = default;
    ~DynamicAtlasManager();

    // The atlas of `group`; `topFirst` counts only when it is made. Throws std::invalid_argument
    // for a group that is none of the four sizes.
    std::shared_ptr<DynamicAtlas> GetDynamicAtlas(DynamicAtlasGroup group, bool topFirst = true);
    std::shared_ptr<PackingAtlas> GetPackingAtlas(DynamicAtlasGroup group);

    RectanglePtr AllocateRectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
        return m_pools.rectangles.Allocate(x, y, width, height);
    }
    void ReleaseRectangle(RectanglePtr rectangle) {
        m_pools.rectangles.Release(std::move(rectangle));
    }
    SaveImageDataPtr AllocateSaveImageData(engine::Rect rect) {
        return m_pools.AllocateSaveImageData(rect);
    }
    void ReleaseSaveImageData(SaveImageDataPtr data) {
        m_pools.ReleaseSaveImageData(std::move(data));
    }
    GetImageDataPtr AllocateGetImageData() { return m_pools.AllocateGetImageData(); }
    void ReleaseGetImageData(GetImageDataPtr data) { m_pools.ReleaseGetImageData(std::move(data)); }

    // Clear() on every dynamic atlas present, smallest pages first, then the pools are emptied.
    // Packing atlases keep their images.
    void ClearAllCache();

    AtlasPools& Pools() { return m_pools; }
    const std::map<DynamicAtlasGroup, std::shared_ptr<DynamicAtlas>>& DynamicAtlases() const {
        return m_DynamicAtlas;
    }
    const std::map<DynamicAtlasGroup, std::shared_ptr<PackingAtlas>>& PackingAtlases() const {
        return m_PackingAtlas;
    }
    // Writes every page of every atlas as PNG into `folder` ("dynamic_256_0.png",
    // "packing_2048_1.png", ...); returns how many, and sets `error` on the first failure.
    int DumpPages(const std::string& folder, std::string* error = nullptr) const;

private:
    AtlasPools m_pools;  // first: the atlases draw from it until they go
    std::map<DynamicAtlasGroup, std::shared_ptr<DynamicAtlas>> m_DynamicAtlas;
    std::map<DynamicAtlasGroup, std::shared_ptr<PackingAtlas>> m_PackingAtlas;
};

}  // namespace rk
