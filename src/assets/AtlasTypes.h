#pragma once
// The records shared by the dynamic and the packing atlases: page sizes, the mode switch, the
// per-image record, the pending request, and the pools that hand them out. Records are plain
// objects shared through std::shared_ptr between the atlases, their pools and scripts that read
// them. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assets/AtlasAreas.h"
#include "engine/Math.h"
#include "engine/render/Texture.h"
#include "script/Callback.h"

namespace rk::engine {
class Material;
}

namespace rk::script {

// (page material, the image's rectangle in texture coordinates, path): blit-mode answers.
using OnCallBackMetRect =
    Callback<void(std::shared_ptr<engine::Material>, engine::Rect, std::string)>;
// (page texture, the image's rectangle in texture coordinates, path): copy-mode answers.
using OnCallBackTexRect =
    Callback<void(std::shared_ptr<engine::Texture>, engine::Rect, std::string)>;

}  // namespace rk::script

namespace rk {

// An atlas page edge in pixels (pages are square).
enum class DynamicAtlasGroup : int32_t {
    Size_256 = 256,
    Size_512 = 512,
    Size_1024 = 1024,
    Size_2048 = 2048,
};

// The page edge of `group`; throws std::invalid_argument for a value that is none of the four
// (scripts may pass any integer).
int32_t PageSizeOf(DynamicAtlasGroup group);

// Static configuration of the atlases. With kUsingCopyTexture off (how the app runs) pages are
// render textures drawn into through a material; on, pages are plain textures that images are
// copied into. An atlas reads the switch once, when it is made.
struct AtlasConfig {
    static inline bool kUsingCopyTexture = false;
};

// One packed image: its page, how many requests hold it, its rectangle in the page in texture
// coordinates (inset by the atlas offset) and the pixels reserved for it (padding included).
struct SaveImageData {
    int32_t texIndex = -1;
    int32_t referenceCount = 0;
    engine::Rect rect;
    RectanglePtr rectangle;
};
using SaveImageDataPtr = std::shared_ptr<SaveImageData>;

// A request being served: the path and the answer of whichever form it came in.
struct GetImageData {
    std::string path;
    script::OnCallBackTexRect callback;
    script::OnCallBackMetRect BlitCallback;
};
using GetImageDataPtr = std::shared_ptr<GetImageData>;

// The three pools both atlases draw their records from (stacks: the last released comes first).
class AtlasPools {
public:
    RectanglePool rectangles;

    SaveImageDataPtr AllocateSaveImageData(engine::Rect rect);
    // Clears the record (its rectangle reference, its count) before keeping it.
    void ReleaseSaveImageData(SaveImageDataPtr data);
    GetImageDataPtr AllocateGetImageData();
    // Empties the record's path and callbacks before keeping it.
    void ReleaseGetImageData(GetImageDataPtr data);
    void Clear();
    size_t SaveImageDataCount() const { return m_saveImageData.size(); }
    size_t GetImageDataCount() const { return m_getImageData.size(); }

private:
    std::vector<SaveImageDataPtr> m_saveImageData;
    std::vector<GetImageDataPtr> m_getImageData;
};

// The texture-coordinate rectangle of an image reserved at `r` in a page of w x h pixels:
// inset by `offset` on each side, the padding taken off the right and top.
engine::Rect ImageUvRect(const IntegerRectangle& r, int32_t pageWidth, int32_t pageHeight,
                         int32_t padding, float offset);

}  // namespace rk
