/*
 * Keeps one atlas of each kind per page size and lends them all the same record pools. A getter
 * returns the atlas in its map or makes and stores one, so later calls share it. Clearing and
 * dumping walk these maps, from the smallest page size up.
 */
#include "assets/DynamicAtlasManager.h"

#include <filesystem>

#include "assets/DynamicAtlas.h"
#include "assets/PackingAtlas.h"

namespace rk {

DynamicAtlasManager::~DynamicAtlasManager() = default;

std::shared_ptr<DynamicAtlas> DynamicAtlasManager::GetDynamicAtlas(DynamicAtlasGroup group,
                                                                   bool topFirst) {
    if (auto it = m_DynamicAtlas.find(group); it != m_DynamicAtlas.end()) return it->second;
    // The pools are passed explicitly because the shorter constructor takes those of Instance(),
    // which would be wrong for a separately made manager. An invalid group throws here, before
    // anything is stored in the map.
    auto atlas = std::make_shared<DynamicAtlas>(group, topFirst, m_pools);
    m_DynamicAtlas.emplace(group, atlas);
    return atlas;
}

std::shared_ptr<PackingAtlas> DynamicAtlasManager::GetPackingAtlas(DynamicAtlasGroup group) {
    if (auto it = m_PackingAtlas.find(group); it != m_PackingAtlas.end()) return it->second;
    auto atlas = std::make_shared<PackingAtlas>(group, m_pools);
    m_PackingAtlas.emplace(group, atlas);
    return atlas;
}

void DynamicAtlasManager::ClearAllCache() {
    // The map is ordered by page size: 256, 512, 1024, 2048.
    for (auto& [group, atlas] : m_DynamicAtlas) atlas->Clear();
    // Emptied last, because clearing the atlases releases their records into these pools. Records
    // that packing atlases still hold are not in the pools and stay alive.
    m_pools.Clear();
}

int DynamicAtlasManager::DumpPages(const std::string& folder, std::string* error) const {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        if (error) *error = "cannot make " + folder + ": " + ec.message();
        return 0;
    }
    int written = 0;
    bool failed = false;
    auto save = [&](const char* kind, DynamicAtlasGroup group,
                    const std::vector<engine::Texture>& pages) {
        for (size_t i = 0; i < pages.size(); ++i) {
            const std::string path =
                (std::filesystem::path(folder) /
                 (std::string(kind) + "_" + std::to_string(static_cast<int>(group)) + "_" +
                  std::to_string(i) + ".png"))
                    .string();
            std::string why;
            if (pages[i].SaveAsPng(path, &why)) {
                ++written;
            } else if (!failed) {
                // Only the first failure is reported, but later pages are still tried, so the
                // returned count can be above 0 with `error` set.
                failed = true;
                if (error) *error = path + ": " + why;
            }
        }
    };
    for (const auto& [group, atlas] : m_DynamicAtlas) save("dynamic", group, atlas->PagePixels());
    for (const auto& [group, atlas] : m_PackingAtlas) save("packing", group, atlas->PagePixels());
    return written;
}

}  // namespace rk
