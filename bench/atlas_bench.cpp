// Packing 5,000 images of random sizes (16-128 px) into 2048 pages with both atlases, beside
// stb_rect_pack and maxrects-packer (best-area fit, run by node) on the same sizes in the same
// run: images per second and page occupancy. Then request / release / request on a warm dynamic
// atlas, counting heap allocations.
//
// Occupancy is the image area (without padding) on every page but the last, over the area of
// those pages: the last page is only as full as the input happens to leave it. Every packer gets
// the same padding as the packing atlas (8 px right and top of each image).
#include <stb/stb_rect_pack.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "allocation_counter.h"
#include "assets/DynamicAtlas.h"
#include "assets/PackingAtlas.h"
#include "engine/render/Texture.h"

namespace {

using Clock = std::chrono::steady_clock;
using Size = std::pair<int, int>;

// Shared by the packers below; the node script gets the page size and padding on its command line.
// Changing a value here changes the whole comparison at once.
constexpr int kImages = 5000;
constexpr int kPage = 2048;
constexpr int kPadding = 8;

// One row of the final table. Entry i of `pages` describes page i, and the order matters because
// Occupancy() treats the final entry as the partly filled one.
struct Result {
    std::string name;
    double seconds = 0;
    std::vector<std::pair<int, double>> pages;  // images, image area per page
    std::string note;

    // Returns a fraction from 0 to 1. With page areas of 3.0, 3.5 and 1.0 million pixels, the last
    // is dropped and the result is 6.5 million / (2 * 4,194,304), about 0.775.
    double Occupancy() const {
        // With a single page there is no earlier page to judge by, so that page is measured
        // itself; with none the result is 0 and nothing is divided by zero.
        if (pages.size() < 2) return pages.empty() ? 0 : pages[0].second / (double(kPage) * kPage);
        double area = 0;
        for (size_t i = 0; i + 1 < pages.size(); ++i) area += pages[i].second;
        return area / (double(pages.size() - 1) * kPage * kPage);
    }
};

// The fixed seed gives repeated runs of one build the same list. Edges average 72 px, so 5,000
// images cover roughly 26 Mpx while a page holds about 4.2 Mpx: more than six pages are needed,
// which leaves Occupancy() several filled ones to average.
std::vector<Size> Sizes() {
    std::mt19937 rng(20261225);
    std::uniform_int_distribution<int> edge(16, 128);
    std::vector<Size> sizes;
    for (int i = 0; i < kImages; ++i) sizes.emplace_back(edge(rng), edge(rng));
    return sizes;
}

// Builds one texture per size, at the same index, before any clock starts, so that filling pixels
// is not counted as packing time.
std::vector<std::shared_ptr<rk::engine::Texture>> Textures(const std::vector<Size>& sizes) {
    std::vector<std::shared_ptr<rk::engine::Texture>> textures;
    for (size_t i = 0; i < sizes.size(); ++i) {
        auto t = std::make_shared<rk::engine::Texture>(sizes[i].first, sizes[i].second);
        // The multiplication spreads neighbouring indices over distant colours, and the low byte
        // is forced to 0xff. Index 0 gives 0x000000ff and index 1 gives 0x9e3779ff.
        const uint32_t colour = 0xff | (uint32_t(i * 2654435761u) & 0xffffff00u);
        for (int y = 0; y < t->height(); ++y)
            for (int x = 0; x < t->width(); ++x) t->SetPixel(x, y, colour);
        textures.push_back(std::move(t));
    }
    return textures;
}

// Times one SetTexture call per image in list order, then reads the placements back through
// Find(). `sizes` and `textures` must run in parallel and hold at least kImages entries. The atlas
// is owned here and goes away with the call, while the pools it was built on stay with the caller.
template <class Atlas>
Result RunAtlas(const char* name, const std::vector<Size>& sizes,
                const std::vector<std::shared_ptr<rk::engine::Texture>>& textures,
                std::unique_ptr<Atlas> atlas) {
    // The keys are built before the clock starts, so string formatting stays out of the measured
    // time.
    std::vector<std::string> paths;
    for (int i = 0; i < kImages; ++i) paths.push_back("img" + std::to_string(i));
    const auto start = Clock::now();
    for (int i = 0; i < kImages; ++i)
        atlas->SetTexture(paths[i], textures[i], rk::script::OnCallBackMetRect{});
    // The clock is read before the tally below, so the lookups are not timed.
    Result r{name, std::chrono::duration<double>(Clock::now() - start).count(), {}, {}};
    // One zeroed slot per page, which lets texIndex serve directly as the index in the loop below.
    r.pages.assign(atlas->PageCount(), {0, 0.0});
    for (int i = 0; i < kImages; ++i) {
        const rk::SaveImageData* d = atlas->Find(paths[i]);
        // An image that the atlas cannot find adds to no page, so it lowers the occupancy rather
        // than stopping the run.
        if (!d) continue;
        r.pages[d->texIndex].first += 1;
        r.pages[d->texIndex].second += double(sizes[i].first) * sizes[i].second;
    }
    return r;
}

// stb fills one page per call, so the loop opens a fresh page for whatever did not fit until
// nothing is left. It sees all remaining rectangles at once, unlike the atlases, which receive
// them one by one.
Result RunStb(const std::vector<Size>& sizes) {
    Result r{"stb_rect_pack (skyline, offline)", 0, {}, {}};
    std::vector<stbrp_rect> left;
    // The id carries the index into `sizes`, so the area counted later is that of the bare image
    // and not of the padded rectangle.
    for (int i = 0; i < kImages; ++i)
        left.push_back({i, stbrp_coord(sizes[i].first + kPadding),
                        stbrp_coord(sizes[i].second + kPadding), 0, 0, 0});
    // As many nodes as the page is wide, which lets stb work at full width resolution without
    // rounding widths up. The array is reused for each page because stbrp_init_target resets it.
    std::vector<stbrp_node> nodes(kPage);
    const auto start = Clock::now();
    // This ends because the largest padded rectangle is 136 px on a side and fits an empty 2048 px
    // page, so each pass places at least one.
    while (!left.empty()) {
        stbrp_context ctx;
        stbrp_init_target(&ctx, kPage, kPage, nodes.data(), static_cast<int>(nodes.size()));
        stbrp_pack_rects(&ctx, left.data(), static_cast<int>(left.size()));
        std::pair<int, double> page{0, 0.0};
        std::vector<stbrp_rect> next;
        for (const stbrp_rect& rect : left) {
            if (rect.was_packed) {
                page.first += 1;
                page.second += double(sizes[rect.id].first) * sizes[rect.id].second;
            } else {
                next.push_back(rect);
            }
        }
        r.pages.push_back(page);
        left.swap(next);
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return r;
}

// Passes the sizes to node in a temporary JSON file and reads its results from standard output.
// Returns an empty list when that output is not JSON, which makes main skip the occupancy goal.
std::vector<Result> RunMaxRectsPacker(const std::vector<Size>& sizes) {
    const std::filesystem::path dir = RK_ATLAS_PEER_DIR;
    // The process id in the name keeps two runs at the same time from overwriting each other's
    // input.
    const std::filesystem::path input = std::filesystem::temp_directory_path() /
                                        ("atlas_bench_sizes_" + std::to_string(getpid()) + ".json");
    {
        nlohmann::json j = nlohmann::json::array();
        for (const Size& s : sizes) j.push_back({s.first, s.second});
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before node opens it.
        std::ofstream(input) << j.dump();
    }
    const std::string command = "node '" + (dir / "run.mjs").string() + "' '" + input.string() +
                                "' " + std::to_string(kPage) + " " + std::to_string(kPadding);
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        pclose(pipe);
    }
    std::filesystem::remove(input);
    std::vector<Result> results;
    // With exceptions switched off, empty or broken output yields a discarded value, which the
    // next test catches.
    nlohmann::json j = nlohmann::json::parse(output, nullptr, false);
    if (j.is_discarded()) {
        std::fprintf(stderr, "maxrects-packer did not run (npm install in %s first): %s\n",
                     dir.c_str(), output.c_str());
        return results;
    }
    // The script's output is an object with the keys "online" and "sorted", each holding its own
    // seconds and a list of pages with an image count and an area.
    for (const char* form : {"online", "sorted"}) {
        Result r{std::string("maxrects-packer best-area (") + form + ", node)",
                 j[form]["seconds"].get<double>(),
                 {},
                 {}};
        for (const auto& p : j[form]["pages"])
            r.pages.emplace_back(p["images"].get<int>(), p["area"].get<double>());
        results.push_back(std::move(r));
    }
    return results;
}

// Request, release and request again on an atlas that has done it before: nothing may reach the
// heap (pools, spare map nodes and list capacity carry everything).
int64_t WarmCycleAllocations(bool copyMode, int cycles) {
    rk::AtlasConfig::kUsingCopyTexture = copyMode;
    rk::AtlasPools pools;
    // Declared after the pools and therefore destroyed before them, since the atlas is built on a
    // reference to them.
    rk::DynamicAtlas atlas(rk::DynamicAtlasGroup::Size_2048, true, pools);
    auto a = std::make_shared<rk::engine::Texture>(64, 48);
    auto b = std::make_shared<rk::engine::Texture>(100, 20);
    int answers = 0;
    rk::script::OnCallBackMetRect answer = [&answers](std::shared_ptr<rk::engine::Material>,
                                                      rk::engine::Rect, std::string) { ++answers; };
    const std::string pa = "icon_a", pb = "icon_b";
    // icon_a is requested twice and released twice, icon_b once each, so requests and releases
    // balance in every cycle and the next one repeats the same work.
    auto cycle = [&] {
        atlas.SetTexture(pa, a, answer);
        atlas.SetTexture(pb, b, answer);
        atlas.SetTexture(pa, a, answer);
        atlas.RemoveImage(pa, false);
        atlas.RemoveImage(pa, true);
        atlas.RemoveImage(pb, false);
    };
    for (int i = 0; i < 4; ++i) cycle();  // warm up
    // Only the difference between two readings counts, so allocations made during set-up and
    // warm-up do not matter.
    const int64_t before = g_allocations.load();
    for (int i = 0; i < cycles; ++i) cycle();
    rk::AtlasConfig::kUsingCopyTexture = false;
    return g_allocations.load() - before;
}

}  // namespace

int main() {
    const std::vector<Size> sizes = Sizes();
    const auto textures = Textures(sizes);
    double imageArea = 0;
    for (const Size& s : sizes) imageArea += double(s.first) * s.second;

    std::vector<Result> results;
    for (bool copy : {false, true}) {
        // The mode is a global setting, so it is set before the atlases of this round are built
        // and put back to false after the loop.
        rk::AtlasConfig::kUsingCopyTexture = copy;
        rk::AtlasPools pools;
        results.push_back(RunAtlas(
            copy ? "DynamicAtlas (copy mode)" : "DynamicAtlas (blit mode)", sizes, textures,
            std::make_unique<rk::DynamicAtlas>(rk::DynamicAtlasGroup::Size_2048, true, pools)));
        rk::AtlasPools pools2;
        results.push_back(RunAtlas(
            copy ? "PackingAtlas (copy mode)" : "PackingAtlas (blit mode)", sizes, textures,
            std::make_unique<rk::PackingAtlas>(rk::DynamicAtlasGroup::Size_2048, pools2)));
    }
    rk::AtlasConfig::kUsingCopyTexture = false;
    results.push_back(RunStb(sizes));
    for (Result& r : RunMaxRectsPacker(sizes)) results.push_back(std::move(r));

    // The 16-128 px in this text is typed by hand and has to follow the range used in Sizes().
    std::printf("%d images, 16-128 px, %.1f Mpx of image, pages of %d px, padding %d\n", kImages,
                imageArea / 1e6, kPage, kPadding);
    std::printf("%-40s %12s %6s %10s\n", "packer", "images/s", "pages", "occupancy");
    // -1 means that no maxrects result was found, because a real occupancy is never negative.
    double packingOcc = 0, maxrectsOcc = -1;
    for (const Result& r : results) {
        std::printf("%-40s %12.0f %6zu %9.1f%%\n", r.name.c_str(), kImages / r.seconds,
                    r.pages.size(), 100 * r.Occupancy());
        // Results are picked by their label, so the text here must match the one passed to
        // RunAtlas; otherwise packingOcc stays 0 and the goal below is missed.
        if (r.name == "PackingAtlas (blit mode)") packingOcc = r.Occupancy();
        if (r.name.rfind("maxrects-packer best-area (online", 0) == 0) maxrectsOcc = r.Occupancy();
    }
    int status = 0;
    if (maxrectsOcc >= 0) {
        // In percentage points. With 91.5% for maxrects and 90% for PackingAtlas the gap is 1.5,
        // printed as -1.5, and the goal is met; a gap of 2.5 makes the program exit with 1.
        const double gap = 100 * (maxrectsOcc - packingOcc);
        std::printf(
            "PackingAtlas occupancy - maxrects-packer (online): %+.1f points (goal: within 2)\n",
            -gap);
        if (gap > 2) status = 1;
    }
    for (bool copy : {false, true}) {
        const int64_t n = WarmCycleAllocations(copy, 1000);
        std::printf(
            "warm request/release/request, %s mode, 1000 cycles: %lld heap allocations (goal 0)\n",
            copy ? "copy" : "blit", static_cast<long long>(n));
        if (n != 0) status = 1;
    }
    return status;
}
