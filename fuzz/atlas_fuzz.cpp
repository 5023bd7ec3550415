// Random request / release / clear sequences on both atlases (and failing allocations in the
// middle of them). After every step: no two live areas overlap, no free area overlaps a live one,
// every area lies inside its page, and the dynamic atlas's free and live areas tile each page
// exactly (nothing lost, nothing handed out twice).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/DynamicAtlas.h"
#include "assets/PackingAtlas.h"
#include "engine/Log.h"

namespace {

// Must match the Size_256 that both atlases are built with: CheckInside bounds areas by it, and a
// fully tiled page sums to 256 * 256 = 65536.
constexpr int kPage = 256;
// Kept small so that random steps keep returning to the same images, repeating requests and
// releasing ones that are held.
constexpr int kPaths = 12;

// Aborting makes the fuzzer stop and keep the input that led here.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "atlas invariant broken: %s\n", what);
    std::abort();
}

// The size test matters on its own: an area of zero width would add nothing to the sum in Check
// and so go unnoticed there.
void CheckInside(const rk::IntegerRectangle& r) {
    if (r.width <= 0 || r.height <= 0) Fail("an area of no size");
    if (!r.Inside({0, 0, kPage, kPage, 0})) Fail("an area outside its page");
}

// Groups copies of the live rectangles by page index. A path the atlas doesn't hold is skipped,
// since released and refused images are normal here.
template <class Atlas>
std::vector<std::vector<rk::IntegerRectangle>> LiveAreas(const Atlas& atlas,
                                                         const std::vector<std::string>& paths) {
    std::vector<std::vector<rk::IntegerRectangle>> live(atlas.PageCount());
    for (const std::string& p : paths) {
        const rk::SaveImageData* d = atlas.Find(p);
        if (!d) continue;
        if (!d->rectangle) Fail("a live image without its rectangle");
        if (d->referenceCount <= 0) Fail("a live image nobody holds");
        if (d->texIndex < 0 || static_cast<size_t>(d->texIndex) >= atlas.PageCount())
            Fail("a live image on no page");
        live[static_cast<size_t>(d->texIndex)].push_back(*d->rectangle);
    }
    return live;
}

// Tiling is shown without a pixel map: areas that lie inside the page, never overlap and sum to
// its size must cover it exactly. If the live areas sum to 5000, the free ones must sum to 60536.
// With disjointFree false, free areas may overlap each other, so shared space would count twice
// and the sum isn't compared.
template <class Atlas>
void Check(const Atlas& atlas, const std::vector<std::string>& paths, bool disjointFree) {
    const auto live = LiveAreas(atlas, paths);
    const auto& freeAreas = atlas.GetFreeAreas();
    // Has to come before the loop, which indexes freeAreas by page number.
    if (freeAreas.size() != atlas.PageCount()) Fail("free lists and pages out of step");
    for (size_t page = 0; page < live.size(); ++page) {
        int64_t covered = 0;
        for (size_t i = 0; i < live[page].size(); ++i) {
            CheckInside(live[page][i]);
            covered += int64_t(live[page][i].width) * live[page][i].height;
            for (size_t j = i + 1; j < live[page].size(); ++j)
                if (live[page][i].Overlaps(live[page][j])) Fail("two live areas overlap");
        }
        const rk::FreeList& list = freeAreas[page];
        for (size_t i = 0; i < list.size(); ++i) {
            CheckInside(*list[i]);
            covered += int64_t(list[i]->width) * list[i]->height;
            for (const rk::IntegerRectangle& r : live[page])
                if (list[i]->Overlaps(r)) Fail("a free area overlaps a live one");
            if (disjointFree)
                for (size_t j = i + 1; j < list.size(); ++j)
                    if (list[i]->Overlaps(*list[j])) Fail("two free areas overlap");
        }
        if (disjointFree && covered != int64_t(kPage) * kPage)
            Fail("free and live areas do not tile the page");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input only and reused by later ones in the same process; the log is
    // silenced at the same time.
    static const std::vector<std::string> paths = [] {
        rk::engine::Log::SetStderr(false);
        std::vector<std::string> p;
        for (int i = 0; i < kPaths; ++i) p.push_back("img" + std::to_string(i));
        return p;
    }();
    if (size < 1) return 0;
    size_t at = 0;
    // Reads past the end give 0, so a step cut short by the end of the data still runs, with zeros
    // for what is missing.
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    const uint8_t setup = next();
    rk::AtlasConfig::kUsingCopyTexture = (setup & 1) != 0;
    // Shared by both atlases, and declared before them so that it is destroyed after them.
    rk::AtlasPools pools;
    rk::DynamicAtlas dynamic(rk::DynamicAtlasGroup::Size_256, (setup & 2) != 0, pools);
    rk::PackingAtlas packing(rk::DynamicAtlasGroup::Size_256, pools);
    int answers = 0;
    rk::script::OnCallBackMetRect answer = [&answers](std::shared_ptr<rk::engine::Material>,
                                                      rk::engine::Rect, std::string) { ++answers; };
    // A step takes four bytes (operation, path, width, height), so at most 641 bytes of an input
    // are used, counting the setup byte.
    for (int step = 0; step < 160 && at < size; ++step) {
        const uint8_t op = next();
        const std::string& path = paths[next() % kPaths];
        // Sizes reach past the page (refused) and down to 0 (refused).
        const int w = next() % 280, h = next() % 280;
        auto texture = std::make_shared<rk::engine::Texture>(w, h);
        // The low three bits choose the action and higher bits its options: 0 and 8 both reach
        // case 0, but only 8 passes a callback.
        switch (op % 8) {
            case 0:
            case 1:
                dynamic.SetTexture(path, texture,
                                   op & 8 ? answer : rk::script::OnCallBackMetRect{});
                break;
            case 2:
            case 3:
                dynamic.RemoveImage(path, (op & 8) != 0);
                break;
            case 4:
                // Clears for one in four of these bytes (0x04 does, 0x14 doesn't), so that pages
                // have time to fill up.
                if ((op & 0x30) == 0) dynamic.Clear();
                break;
            case 5:
                packing.SetTexture(path, texture, answer);
                break;
            // For example, 0xA6 sets the count to 5 and, with bit 3 clear, goes to the packing
            // atlas.
            case 6:
                // A failing allocation in the middle of the next placement of either atlas.
                pools.rectangles.allocationsBeforeFault = op >> 5;
                if (op & 8)
                    dynamic.SetTexture(path, texture, answer);
                else
                    packing.SetTexture(path, texture, answer);
                // Resets the count even if the placement never reached it, so that no later step
                // inherits the fault.
                pools.rectangles.allocationsBeforeFault = -1;
                break;
            case 7:
                dynamic.SetTexture(path, texture, rk::script::OnCallBackTexRect{});
                break;
        }
        // Runs after refused and failed requests too, which must also leave the areas consistent.
        Check(dynamic, paths, true);
        Check(packing, paths, false);
        if (dynamic.PageCount() > 16 || packing.PageCount() > 16) break;  // keep runs short
    }
    // This setting is global and outlives the call, so it is put back before the next input.
    rk::AtlasConfig::kUsingCopyTexture = false;
    return 0;
}
