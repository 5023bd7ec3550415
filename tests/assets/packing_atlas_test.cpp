// The packing atlas: answers, shared requests, refused textures, the find range, new pages, the
// pixels of the quad draw, and a golden of a packed page.
#include <gtest/gtest.h>

#include <random>

#include "assets/PackingAtlas.h"
#include "assets/atlas_fixture.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

namespace rk::test {
namespace {

using engine::Rect;
using G = DynamicAtlasGroup;

// Turns page pixels into the 0 to 1 range. As a power of two it keeps products such as 48 * k256
// exact, so rectangles can be compared for equality.
constexpr float k256 = 1.0f / 256.0f;

class PackingAtlasTest : public ::testing::TestWithParam<bool> {
protected:
    // Declared first so that the mode is set before the pools are built and outlasts them. The
    // parameter false means blit and true means copy.
    CopyModeSwitch mode{GetParam()};
    AtlasPools pools;
    LogCapture log;
};

TEST_P(PackingAtlasTest, RequestAnswersWithThePageAndTheInsetRectangle) {
    PackingAtlas atlas(G::Size_256, pools);
    Answer blit, copy;
    // The reservation is the image plus 8 each way, 50 + 8 by 40 + 8. The answer leaves out the
    // padding and one pixel on each side, so its width is 58 - 8 - 2 = 48.
    atlas.SetTexture("a", Solid(50, 40, 0xff0000ff), blit.Blit());
    ASSERT_EQ(blit.calls, 1);
    EXPECT_EQ(blit.material, atlas.materialList()[0]);
    // Reserved (0, 0, 58, 48): inset by 1, padding 8 off the right and top.
    EXPECT_EQ(blit.rect, Rect(1 * k256, 1 * k256, 48 * k256, 38 * k256));
    // The range reaches to the far edge of what is reserved, padding included.
    EXPECT_EQ(atlas.findRanges()[0], (std::pair{58.f, 48.f}));
    atlas.SetTexture("b", Solid(10, 10, 0xff0000ff), copy.Copy());
    // The page is in a different list in each mode. The explicit conversion gives both branches
    // one common type, which the conditional operator needs.
    const std::shared_ptr<engine::Texture> page =
        GetParam() ? atlas.tex2DList()[0]
                   : std::shared_ptr<engine::Texture>(atlas.renderTexList()[0]);
    EXPECT_EQ(copy.texture, page);
    EXPECT_EQ(copy.path, "b");
}

TEST_P(PackingAtlasTest, ASecondRequestSharesThePlaceAndDoesNotDrawAgain) {
    PackingAtlas atlas(G::Size_256, pools);
    auto texture = Solid(20, 20, 0xff0000ff);
    Answer first, second;
    atlas.SetTexture("a", texture, first.Blit());
    // SetPixel counts rows from the top, so y 19 of 20 is the bottom row, which BottomUp reads at
    // y 0. The old colour still being there proves that nothing was drawn again.
    texture->SetPixel(0, 19, 0x00ff00ff);  // bottom-left pixel changes after packing
    atlas.SetTexture("a", texture, second.Blit());
    EXPECT_EQ(second.material, first.material);
    EXPECT_EQ(second.rect, first.rect);
    EXPECT_EQ(atlas.Find("a")->referenceCount, 2);
    EXPECT_EQ(BottomUp(atlas.PagePixels()[0], 0, 0), 0xff0000ffu);
    atlas.SetTexture("a", texture, script::OnCallBackMetRect{});
    EXPECT_EQ(atlas.Find("a")->referenceCount, 2) << "a present path without callback: nothing";
}

TEST_P(PackingAtlasTest, RefusedTextures) {
    const struct {
        const char* what;
        std::shared_ptr<engine::Texture> texture;
    } cases[] = {
        {"missing", nullptr},
        {"no width", Solid(0, 10, 0)},
        {"negative size", std::make_shared<engine::Texture>(10, -3)},
        {"wider than the page", Solid(257, 10, 0)},
        {"higher than the page", Solid(10, 257, 0)},
    };
    for (const auto& c : cases) {
        // A new atlas per case, so that the image count of 0 speaks for this case alone.
        PackingAtlas atlas(G::Size_256, pools);
        log.Clear();
        Answer blit, copy;
        atlas.SetTexture("p", c.texture, blit.Blit());
        atlas.SetTexture("p", c.texture, copy.Copy());
        // A refusal still calls back exactly once, with a null result, so a requester is not left
        // waiting.
        EXPECT_EQ(blit.calls, 1) << c.what;
        EXPECT_EQ(blit.material, nullptr) << c.what;
        EXPECT_EQ(blit.rect, Rect()) << c.what;
        EXPECT_EQ(copy.calls, 1) << c.what;
        EXPECT_EQ(copy.texture, nullptr) << c.what;
        EXPECT_TRUE(log.Contains("Texture Does not meet the standard:p")) << c.what;
        EXPECT_EQ(atlas.ImageCount(), 0u) << c.what;
    }
}

TEST_P(PackingAtlasTest, OutsideTheUsedRangePaddingIsCutAtThePageEdge) {
    PackingAtlas atlas(G::Size_256, pools);
    // 250 + 8 would be 258 and is cut to 256, while the height keeps its full 108. The limit of
    // 256 for refusal applies to the image itself, not to the image with padding.
    atlas.SetTexture("wide", Solid(250, 100, 0xffffffff), script::OnCallBackMetRect{});
    EXPECT_EQ(*atlas.Find("wide")->rectangle, (IntegerRectangle{0, 0, 256, 108}));
}

TEST_P(PackingAtlasTest, AFullPageMakesANewPageWithItsOwnFindRange) {
    PackingAtlas atlas(G::Size_256, pools);
    atlas.SetTexture("a", Solid(200, 200, 0xffffffff), script::OnCallBackMetRect{});
    Answer b;
    // The first image reserves 208 by 208, which leaves strips of 48 pixels, too narrow for
    // another 200.
    atlas.SetTexture("b", Solid(200, 200, 0xffffffff), b.Blit());
    ASSERT_EQ(atlas.PageCount(), 2u);
    EXPECT_EQ(atlas.Find("b")->texIndex, 1);
    EXPECT_EQ(b.material, atlas.materialList()[1]);
    EXPECT_EQ(atlas.findRanges().size(), 2u);
    EXPECT_EQ(atlas.findRanges()[1], (std::pair{208.f, 208.f}));
}

TEST_P(PackingAtlasTest, APlacementThatFailsPartWayIsRefusedAndTakesNothing) {
    PackingAtlas atlas(G::Size_256, pools);
    atlas.SetTexture("a", Solid(50, 40, 0xffffffff), script::OnCallBackMetRect{});
    const size_t freeBefore = atlas.GetFreeAreas()[0].size();
    // Set after "a" is placed, so that the fault hits the placement of "b" part way through.
    pools.rectangles.allocationsBeforeFault = 2;
    Answer b;
    atlas.SetTexture("b", Solid(20, 20, 0xffffffff), b.Blit());
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(b.material, nullptr);
    EXPECT_TRUE(log.Contains("InsertArea error:"));
    EXPECT_EQ(atlas.Find("b"), nullptr);
    // The free areas and the find range must be as before, or a failed request would use up space
    // on the page.
    EXPECT_EQ(atlas.GetFreeAreas()[0].size(), freeBefore);
    EXPECT_EQ(atlas.findRanges()[0], (std::pair{58.f, 48.f}));
}

// Every free rectangle lies inside its page and overlaps no reserved one, after many placements.
TEST_P(PackingAtlasTest, FreeRectanglesStayOutsideEveryReservedOne) {
    PackingAtlas atlas(G::Size_256, pools);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> edge(4, 60);
    std::vector<std::string> paths;
    // With padding the average image takes about 40 by 40 pixels, so 120 of them need some 192000,
    // about three pages of 65536. That is why more than one page can be demanded below.
    for (int i = 0; i < 120; ++i) {
        paths.push_back("p" + std::to_string(i));
        atlas.SetTexture(paths.back(), Solid(edge(rng), edge(rng), 0xffffffff),
                         script::OnCallBackMetRect{});
    }
    ASSERT_GT(atlas.PageCount(), 1u);
    for (size_t page = 0; page < atlas.PageCount(); ++page) {
        for (const RectanglePtr& f : atlas.GetFreeAreas()[page]) {
            EXPECT_TRUE(f->Inside({0, 0, 256, 256, 0}));
            for (const std::string& p : paths) {
                const SaveImageData* d = atlas.Find(p);
                // Coordinates start again at 0 on each page, so only rectangles of the same page
                // may be compared. Find can return null, hence the test of d first.
                if (d && static_cast<size_t>(d->texIndex) == page) {
                    ASSERT_FALSE(f->Overlaps(*d->rectangle)) << p;
                }
            }
        }
    }
}

TEST_P(PackingAtlasTest, DrawnImagesAreInThePage) {
    PackingAtlas atlas(G::Size_256, pools);
    atlas.SetTexture("a", Pattern(30, 20, 1), script::OnCallBackMetRect{});
    atlas.SetTexture("b", Pattern(17, 9, 2), script::OnCallBackMetRect{});
    const auto pages = atlas.PagePixels();
    for (const auto& [path, w, h, tag] : {std::tuple{"a", 30, 20, 1}, std::tuple{"b", 17, 9, 2}}) {
        // The image sits in the lower left corner of its reservation, so its pixel (x, y) is
        // expected at (r.x + x, r.y + y), with both counted from the bottom.
        const IntegerRectangle r = *atlas.Find(path)->rectangle;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(BottomUp(pages[0], r.x + x, r.y + y), PatternPixel(x, y, uint8_t(tag)))
                    << path << " at " << x << "," << y;
        // The first pixel beyond the image must be empty, which also shows that the quad was not
        // stretched over the padding.
        EXPECT_EQ(BottomUp(pages[0], r.x + w, r.y), 0u) << path << ": padding right";
        EXPECT_EQ(BottomUp(pages[0], r.x, r.y + h), 0u) << path << ": padding above";
    }
}

// A page packed with 40 images of many sizes, each a solid colour with a darker one-pixel rim.
TEST(PackingAtlasGolden, APackedPage) {
    CopyModeSwitch blitMode(false);
    AtlasPools pools;
    PackingAtlas atlas(G::Size_256, pools);
    // The seed, the size range and the order of draws fix the page, so changing any of them calls
    // for a new golden.
    std::mt19937 rng(16);
    std::uniform_int_distribution<int> edge(6, 48);
    for (int i = 0; i < 40; ++i) {
        // Two declarators are evaluated in order, so w is drawn before h. As arguments of one call
        // their order would be unspecified.
        const int w = edge(rng), h = edge(rng);
        // Each channel lies between 60 and 60 + 195 = 255, so it fits its byte and stays bright
        // enough for a darker rim to show.
        const uint32_t c = (uint32_t(60 + (i * 53) % 196) << 24) |
                           (uint32_t(60 + (i * 97) % 196) << 16) |
                           (uint32_t(60 + (i * 151) % 196) << 8) | 0xffu;
        auto t = Solid(w, h, c);
        // Halves three channels at once. The mask drops the bit that each channel shifts into its
        // neighbour, and the alpha is put back: 3c3c3cff becomes 1e1e1eff.
        const uint32_t rim = ((c >> 1) & 0x7f7f7f00u) | 0xffu;
        for (int x = 0; x < w; ++x) t->SetPixel(x, 0, rim), t->SetPixel(x, h - 1, rim);
        for (int y = 0; y < h; ++y) t->SetPixel(0, y, rim), t->SetPixel(w - 1, y, rim);
        atlas.SetTexture("g" + std::to_string(i), t, script::OnCallBackMetRect{});
    }
    // The golden covers the first page only, so all 40 images must have landed there.
    ASSERT_EQ(atlas.PageCount(), 1u);
    EXPECT_TRUE(MatchesGolden(atlas.PagePixels()[0], "packing_atlas_page"));
}

// Runs every TEST_P above once per mode; the golden test is a plain TEST and sets blit mode
// itself.
INSTANTIATE_TEST_SUITE_P(Modes, PackingAtlasTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Copy" : "Blit"; });

}  // namespace
}  // namespace rk::test
