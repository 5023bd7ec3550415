// The dynamic atlas: answers, reference counts, refused textures, pages, release with merge,
// clearing, and the pixels that land in the pages in both modes.
#include <gtest/gtest.h>

#include "assets/DynamicAtlas.h"
#include "assets/DynamicAtlasManager.h"
#include "assets/PackingAtlas.h"
#include "assets/atlas_fixture.h"
#include "support/TestSupport.h"

namespace rk::test {
namespace {

using engine::Rect;
using G = DynamicAtlasGroup;

// One pixel of a 256-pixel page in texture coordinates. 1/256 is a power of two, so products such
// as 48 * k256 are exact floats and the rectangles can be compared with plain equality.
constexpr float k256 = 1.0f / 256.0f;

// Writes the areas in list order, without sorting, so comparing its result checks the order of the
// free list as well as the areas in it.
std::string Areas(const FreeList& list) {
    std::string s;
    for (const RectanglePtr& r : list)
        s += "(" + std::to_string(r->x) + "," + std::to_string(r->y) + "," +
             std::to_string(r->width) + "," + std::to_string(r->height) + ")";
    return s;
}

// The parameter is the copy-mode switch: false runs a test with blitted pages, true with copied
// ones. The members outlive the atlases that a test builds in its body, which matters because
// those atlases work on the shared `pools`.
class DynamicAtlasTest : public ::testing::TestWithParam<bool> {
protected:
    // Set before the test body runs, so the atlases made there see the chosen mode, and put back
    // when the fixture is destroyed, so the setting does not reach later tests.
    CopyModeSwitch mode{GetParam()};
    AtlasPools pools;
    LogCapture log;
};

// The reservation is 3 pixels larger than the image in both directions, while the answered
// rectangle is 2 smaller: 50 x 40 reserves 53 x 43 and answers 48 x 38 starting at (1, 1).
TEST_P(DynamicAtlasTest, RequestAnswersWithThePageAndTheInsetRectangle) {
    DynamicAtlas atlas(G::Size_256, true, pools);
    Answer blit, copy;
    atlas.SetTexture("a", Solid(50, 40, 0xff0000ff), blit.Blit());
    atlas.SetTexture("b", Solid(20, 10, 0x00ff00ff), copy.Copy());
    ASSERT_EQ(blit.calls, 1);
    EXPECT_EQ(blit.material, atlas.materialList()[0]);
    EXPECT_EQ(blit.path, "a");
    // Reserved (0, 0, 53, 43): inset by 1 on each side, padding off the right and top.
    EXPECT_EQ(blit.rect, Rect(1 * k256, 1 * k256, 48 * k256, 38 * k256));
    ASSERT_EQ(copy.calls, 1);
    // Which list holds the pages depends on the mode. The render texture is converted explicitly
    // so that both arms of the conditional have the same pointer type.
    const std::shared_ptr<engine::Texture> page =
        GetParam() ? atlas.tex2DList()[0]
                   : std::shared_ptr<engine::Texture>(atlas.renderTexList()[0]);
    EXPECT_EQ(copy.texture, page);
    // Top-first: the right part of the first split (53, 0, 203, 43) holds it.
    EXPECT_EQ(copy.rect,
              Rect(54 * k256, 1 * k256, 18 * k256, 8 * k256));  // reserved (53, 0, 23, 13)
    // The stored rectangle is in pixels and has no inset: b starts at 53, where the reservation of
    // a ends, although its answer starts at 54.
    EXPECT_EQ(atlas.Find("b")->rectangle->x, 53);
}

// The path alone identifies an image: the second request brings another colour, yet it is answered
// with the first rectangle and raises the count to 2.
TEST_P(DynamicAtlasTest, TwoRequestsShareOneRectangleAndNeedTwoReleases) {
    DynamicAtlas atlas(G::Size_256, true, pools);
    Answer first, second;
    atlas.SetTexture("a", Solid(50, 40, 0xff0000ff), first.Blit());
    atlas.SetTexture("a", Solid(50, 40, 0x00ff00ff), second.Blit());
    EXPECT_EQ(second.rect, first.rect);
    EXPECT_EQ(second.material, first.material);
    EXPECT_EQ(atlas.Find("a")->referenceCount, 2);
    atlas.RemoveImage("a", false);
    ASSERT_NE(atlas.Find("a"), nullptr);
    // This release takes the count from 1 to 0, so the record goes and its area merges with the
    // free ones into the whole page.
    atlas.RemoveImage("a", false);
    EXPECT_EQ(atlas.Find("a"), nullptr);
    EXPECT_EQ(Areas(atlas.GetFreeAreas()[0]), "(0,0,256,256)");
    atlas.RemoveImage("a", false);  // an extra release is harmless
    EXPECT_EQ(Areas(atlas.GetFreeAreas()[0]), "(0,0,256,256)");
}

// A new path starts with one reference even when nobody is told about it. A repeat without a
// callback adds none, so it must not be matched by a release of its own.
TEST_P(DynamicAtlasTest, RequestsWithoutCallback) {
    DynamicAtlas atlas(G::Size_256, true, pools);
    atlas.SetTexture("a", Solid(8, 8, 0xffffffff), script::OnCallBackMetRect{});
    EXPECT_EQ(atlas.Find("a")->referenceCount, 1) << "a new path counts one reference";
    atlas.SetTexture("a", Solid(8, 8, 0xffffffff), script::OnCallBackMetRect{});
    EXPECT_EQ(atlas.Find("a")->referenceCount, 1) << "a present path counts none";
}

TEST_P(DynamicAtlasTest, RefusedTextures) {
    const struct {
        const char* what;
        std::shared_ptr<engine::Texture> texture;
    } cases[] = {
        {"missing", nullptr},
        {"no width", Solid(0, 10, 0)},
        {"no height", Solid(10, 0, 0)},
        {"negative size", std::make_shared<engine::Texture>(-5, 10)},
        {"wider than the page", Solid(257, 10, 0)},
        {"higher than the page", Solid(10, 257, 0)},
    };
    // The path is "p" in every case, so the log is cleared to keep a message from an earlier case
    // from satisfying the checks. A new atlas gives each case an untouched page.
    for (const auto& c : cases) {
        DynamicAtlas atlas(G::Size_256, true, pools);
        log.Clear();
        Answer blit, copy;
        atlas.SetTexture("p", c.texture, blit.Blit());
        EXPECT_EQ(blit.calls, 1) << c.what;
        EXPECT_EQ(blit.material, nullptr) << c.what;
        EXPECT_EQ(blit.rect, Rect()) << c.what;
        EXPECT_TRUE(log.Contains("Dynamic SetTexture\xEF\xBC\x9Atexture is null:p")) << c.what;
        // Both kinds of callback are answered once with a null result, but they log different
        // messages, so the same texture is tried with each.
        atlas.SetTexture("p", c.texture, copy.Copy());
        EXPECT_EQ(copy.calls, 1) << c.what;
        EXPECT_EQ(copy.texture, nullptr) << c.what;
        EXPECT_TRUE(log.Contains("Texture Does not meet the standard:p")) << c.what;
        EXPECT_EQ(atlas.ImageCount(), 0u) << c.what;
        EXPECT_EQ(Areas(atlas.GetFreeAreas()[0]), "(0,0,256,256)") << c.what;
    }
}

// With padding the width would be 256 + 3 = 259, more than the page has, so the reservation is
// held to 256. The height keeps its padding: 40 + 3 = 43, which leaves 256 - 43 = 213 rows.
TEST_P(DynamicAtlasTest, APageWideImageFitsAFullWidthArea) {
    DynamicAtlas atlas(G::Size_256, true, pools);
    Answer a;
    atlas.SetTexture("wide", Solid(256, 40, 0xffffffff), a.Blit());
    EXPECT_EQ(atlas.Find("wide")->rectangle->width, 256);
    EXPECT_EQ(Areas(atlas.GetFreeAreas()[0]), "(0,43,256,213)");
}

TEST_P(DynamicAtlasTest, AFullPageMakesANewOneEvenWhenMergingWouldMakeRoom) {
    DynamicAtlas atlas(G::Size_256, true, pools);
    atlas.SetTexture("a", Solid(125, 125, 0xffffffff), script::OnCallBackMetRect{});
    // Free now: (128,0,128,128) and (0,128,256,128); x 128..256 is free all the way up, but no
    // single area holds 103 x 203.
    Answer tall;
    atlas.SetTexture("tall", Solid(100, 200, 0xffffffff), tall.Blit());
    EXPECT_EQ(atlas.PageCount(), 2u);
    EXPECT_EQ(atlas.Find("tall")->texIndex, 1);
    EXPECT_EQ(tall.material, atlas.materialList()[1]);
    // Page i and free list i belong together by index, so a new page has to bring its own list.
    EXPECT_EQ(atlas.GetFreeAreas().size(), 2u);
}

TEST_P(DynamicAtlasTest, ReleaseMergesBackIntoTheWholePage) {
    for (bool topFirst : {true, false}) {
        DynamicAtlas atlas(G::Size_256, topFirst, pools);
        for (const char* p : {"a", "b", "c"})
            atlas.SetTexture(p, Solid(60, 30, 0xffffffff), script::OnCallBackMetRect{});
        // Here b goes first, while a and c are still in use, so the page can become whole only
        // through the later releases. This shows that merging does not depend on releasing in the
        // order of placement.
        for (const char* p : {"b", "a", "c"}) atlas.RemoveImage(p, false);
        EXPECT_EQ(Areas(atlas.GetFreeAreas()[0]), "(0,0,256,256)") << topFirst;
    }
}

// The reservation is 53 x 43. Right-first gives the right part all 256 rows and leaves 256 - 43 =
// 213 rows of width 53 above the image. Top-first would give (53,0,203,43) and (0,43,256,213)
// instead.
TEST_P(DynamicAtlasTest, RightFirstSplitsTheRightPartFullHeight) {
    DynamicAtlas atlas(G::Size_256, false, pools);
    atlas.SetTexture("a", Solid(50, 40, 0xffffffff), script::OnCallBackMetRect{});
    EXPECT_EQ(Areas(atlas.GetFreeAreas()[0]), "(53,0,203,256)(0,43,53,213)");
}

// Regression: Clear() rebuilt the free list of page 0 only and dropped the others, so page i
// and free list i no longer belonged together.
TEST_P(DynamicAtlasTest, ClearGivesEveryPageItsWholeAreaBack) {
    // Each image reserves 203 x 203. That leaves strips 53 pixels wide or high, too narrow for a
    // second one, so every page holds a single image and b forces page 1 into being.
    DynamicAtlas atlas(G::Size_256, true, pools);
    atlas.SetTexture("a", Solid(200, 200, 0xffffffff), script::OnCallBackMetRect{});
    atlas.SetTexture("b", Solid(200, 200, 0xffffffff), script::OnCallBackMetRect{});
    ASSERT_EQ(atlas.PageCount(), 2u);
    atlas.Clear();
    EXPECT_EQ(atlas.ImageCount(), 0u);
    ASSERT_EQ(atlas.GetFreeAreas().size(), 2u);
    for (const FreeList& list : atlas.GetFreeAreas()) EXPECT_EQ(Areas(list), "(0,0,256,256)");
    Answer again;
    // c fills page 0, so d can be placed without a third page only if page 1 got its free area
    // back too.
    atlas.SetTexture("c", Solid(200, 200, 0xffffffff), again.Blit());
    atlas.SetTexture("d", Solid(200, 200, 0xffffffff), script::OnCallBackMetRect{});
    EXPECT_EQ(atlas.PageCount(), 2u) << "both old pages are reused before a new one is made";
    EXPECT_EQ(atlas.Find("d")->texIndex, 1);
}

// Regression: after a clear, a release by a holder from before it dropped the count of the
// image now stored under that path and freed an area in use.
TEST_P(DynamicAtlasTest, AReleaseFromBeforeAClearFreesNothingLive) {
    // A release carries a path and nothing about who holds it. The first release of "a" after the
    // clear must therefore be charged to the holder from before it, and the next one to the new
    // holder.
    DynamicAtlasManager manager;
    auto atlas = manager.GetDynamicAtlas(G::Size_256, true);
    atlas->SetTexture("a", Solid(50, 50, 0xffffffff), script::OnCallBackMetRect{});  // old holder
    manager.ClearAllCache();
    atlas->SetTexture("a", Solid(50, 50, 0xffffffff), script::OnCallBackMetRect{});  // new holder
    atlas->SetTexture("b", Solid(50, 50, 0xffffffff), script::OnCallBackMetRect{});
    // Copied by value, so the comparison below does not depend on what happens to the pooled
    // rectangle during the release.
    const IntegerRectangle liveA = *atlas->Find("a")->rectangle;
    atlas->RemoveImage("a", true);  // the old holder lets go
    ASSERT_NE(atlas->Find("a"), nullptr);
    for (const RectanglePtr& r : atlas->GetFreeAreas()[0]) EXPECT_FALSE(r->Overlaps(liveA));
    atlas->RemoveImage("a", false);  // the new holder lets go: now it is free
    EXPECT_EQ(atlas->Find("a"), nullptr);
}

// Regression: a split that failed part-way left the free area in the list while its rectangle was
// handed out, so two images could be given the same pixels.
TEST_P(DynamicAtlasTest, APlacementThatFailsPartWayIsRefusedAndTakesNothing) {
    // Placing b takes three rectangles: one for its record and two for the parts of the split
    // area. The third allocation fails, and the area being split must then still be free, with
    // nothing recorded for b.
    DynamicAtlas atlas(G::Size_256, true, pools);
    atlas.SetTexture("a", Solid(50, 40, 0xffffffff), script::OnCallBackMetRect{});
    const std::string before = Areas(atlas.GetFreeAreas()[0]);
    pools.rectangles.allocationsBeforeFault = 2;  // the record's rectangle, one part, then a fault
    Answer b;
    atlas.SetTexture("b", Solid(20, 20, 0xffffffff), b.Blit());
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(b.material, nullptr);
    EXPECT_EQ(b.rect, Rect());
    EXPECT_TRUE(log.Contains("InsertArea error:"));
    EXPECT_EQ(atlas.Find("b"), nullptr);
    // The text includes the order of the list, so the free areas must be back exactly as they
    // were, not merely cover the same pixels.
    EXPECT_EQ(Areas(atlas.GetFreeAreas()[0]), before);
    Answer again;
    // The fault is not armed again, so this request runs the same placement to its end. The
    // overlap check below then proves that b did not receive pixels belonging to a.
    atlas.SetTexture("b", Solid(20, 20, 0xffffffff), again.Blit());
    EXPECT_NE(again.material, nullptr) << "the next request is served";
    EXPECT_FALSE(atlas.Find("b")->rectangle->Overlaps(*atlas.Find("a")->rectangle));
}

TEST_P(DynamicAtlasTest, ManagerMakesOneAtlasPerGroupAndClearAllCacheEmptiesThePools) {
    DynamicAtlasManager manager;
    auto a = manager.GetDynamicAtlas(G::Size_512, false);
    // The group alone selects the atlas. topFirst counts when the atlas is made, so this request
    // gets the right-first one from the line before.
    EXPECT_EQ(manager.GetDynamicAtlas(G::Size_512, true), a);
    EXPECT_FALSE(a->topFirst()) << "a later topFirst is ignored";
    EXPECT_EQ(a->atlasWidth(), 512);
    auto p = manager.GetPackingAtlas(G::Size_512);
    EXPECT_EQ(manager.GetPackingAtlas(G::Size_512), p);
    a->SetTexture("x", Solid(10, 10, 0xffffffff), script::OnCallBackMetRect{});
    p->SetTexture("y", Solid(10, 10, 0xffffffff), script::OnCallBackMetRect{});
    // Releasing x puts its record into the pool. Without that, the zero counts after ClearAllCache
    // would hold even if it emptied nothing.
    a->RemoveImage("x", false);
    EXPECT_GT(manager.Pools().SaveImageDataCount(), 0u);
    manager.ClearAllCache();
    EXPECT_EQ(manager.Pools().rectangles.Count(), 0u);
    EXPECT_EQ(manager.Pools().SaveImageDataCount(), 0u);
    EXPECT_EQ(manager.Pools().GetImageDataCount(), 0u);
    EXPECT_NE(p->Find("y"), nullptr) << "packing atlases keep their images";
}

TEST_P(DynamicAtlasTest, AGroupThatIsNoPageSizeIsRefused) {
    DynamicAtlasManager manager;
    // The group's value is used as the page side, as Size_512 gives a width of 512. Being a power
    // of two is not enough: 4096 and 1 << 20 are refused like 300.
    for (int group : {0, -256, 300, 4096, 1 << 20}) {
        EXPECT_THROW(manager.GetDynamicAtlas(static_cast<G>(group), true), std::invalid_argument)
            << group;
        EXPECT_THROW(manager.GetPackingAtlas(static_cast<G>(group)), std::invalid_argument)
            << group;
    }
    EXPECT_TRUE(manager.DynamicAtlases().empty()) << "nothing is kept for a refused group";
    EXPECT_TRUE(manager.PackingAtlases().empty());
}

// Both pools work as stacks: r2 was released after r1, so it comes back first, and the record d
// comes back right after its own release.
TEST_P(DynamicAtlasTest, PoolsHandOutTheLastReleasedFirst) {
    DynamicAtlasManager manager;
    auto r1 = manager.AllocateRectangle(1, 2, 3, 4);
    auto r2 = manager.AllocateRectangle(5, 6, 7, 8);
    manager.ReleaseRectangle(r1);
    manager.ReleaseRectangle(r2);
    EXPECT_EQ(manager.AllocateRectangle(0, 0, 1, 1), r2);
    auto d = manager.AllocateSaveImageData(Rect(0.5f, 0.5f, 0.1f, 0.1f));
    EXPECT_EQ(d->texIndex, -1);
    // Gives the record values that a release has to reset. Otherwise its next user would start
    // with a count of 3 and a rectangle that belongs elsewhere.
    d->referenceCount = 3;
    d->rectangle = r1;
    manager.ReleaseSaveImageData(d);
    EXPECT_EQ(d->rectangle, nullptr);
    EXPECT_EQ(d->referenceCount, 0);
    EXPECT_EQ(manager.AllocateSaveImageData(Rect()), d);
}

// The pixels of drawn images, read back from the page: the image's bottom-left pixel lands at
// the reserved rectangle's corner, the padding and everything else stay transparent black.
TEST_P(DynamicAtlasTest, DrawnImagesAreInThePage) {
    // The pattern makes a shifted or flipped copy visible. Pixel (5, 7) of a is 0x050701ff; upside
    // down, row 19 - 7 = 12 would stand there and give 0x050c01ff. The tags 1 and 2 tell the two
    // images apart.
    DynamicAtlas atlas(G::Size_256, true, pools);
    atlas.SetTexture("a", Pattern(30, 20, 1), script::OnCallBackMetRect{});
    atlas.SetTexture("b", Pattern(17, 9, 2), script::OnCallBackMetRect{});
    const auto pages = atlas.PagePixels();
    ASSERT_EQ(pages.size(), 1u);
    for (const auto& [path, w, h, tag] : {std::tuple{"a", 30, 20, 1}, std::tuple{"b", 17, 9, 2}}) {
        const IntegerRectangle r = *atlas.Find(path)->rectangle;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(BottomUp(pages[0], r.x + x, r.y + y), PatternPixel(x, y, uint8_t(tag)))
                    << path << " at " << x << "," << y;
        // Checks the first padding row above the image and, below, the first padding column to its
        // right. For a, reserved as 33 x 23, these are row 20 and column 30.
        for (int x = 0; x < r.width; ++x)
            EXPECT_EQ(BottomUp(pages[0], r.x + x, r.y + h), 0u) << path << ": padding above";
        for (int y = 0; y < r.height; ++y)
            EXPECT_EQ(BottomUp(pages[0], r.x + w, r.y + y), 0u) << path << ": padding right";
    }
    EXPECT_EQ(BottomUp(pages[0], 255, 255), 0u);
}

// Regression: the clearing blit was given offset and size where corners are read, so it erased
// the wrong rectangle; and it cleared with a texture never written.
TEST_P(DynamicAtlasTest, ReleaseWithClearErasesExactlyTheReleasedRectangle) {
    // The images sit at (0,0,43,43), (43,0,43,43) and (0,43,256,43), so b has a neighbour on its
    // left and one directly above it.
    DynamicAtlas atlas(G::Size_256, true, pools);
    atlas.SetTexture("a", Solid(40, 40, 0xff0000ff), script::OnCallBackMetRect{});
    atlas.SetTexture("b", Solid(40, 40, 0x00ff00ff), script::OnCallBackMetRect{});
    atlas.SetTexture("c", Solid(256, 40, 0x0000ffff), script::OnCallBackMetRect{});
    const IntegerRectangle rb = *atlas.Find("b")->rectangle;  // (43, 0, 43, 43)
    atlas.RemoveImage("b", true);
    const engine::Texture page = atlas.PagePixels()[0];
    for (int y = 0; y < rb.height; ++y)
        for (int x = 0; x < rb.width; ++x)
            ASSERT_EQ(BottomUp(page, rb.x + x, rb.y + y), 0u) << x << "," << y;
    // Column 43 - 4 = 39 is the last one that a draws; columns 40 to 42 are its padding and would
    // be 0 anyway.
    EXPECT_EQ(BottomUp(page, rb.x - 4, 0), 0xff0000ffu) << "the neighbour on the left stays";
    EXPECT_EQ(BottomUp(page, 0, 43), 0x0000ffffu) << "the image above stays";
    // Together with (0, 43) this samples the lowest row of c on both sides of b's columns 43 to
    // 85.
    EXPECT_EQ(BottomUp(page, 100, 43), 0x0000ffffu);
}

// Without the clear flag a release gives back the area but leaves the page's pixels as they were,
// so a free area is not necessarily blank.
TEST_P(DynamicAtlasTest, ReleaseWithoutClearKeepsThePixels) {
    DynamicAtlas atlas(G::Size_256, true, pools);
    atlas.SetTexture("a", Solid(40, 40, 0xff0000ff), script::OnCallBackMetRect{});
    atlas.RemoveImage("a", false);
    EXPECT_EQ(BottomUp(atlas.PagePixels()[0], 5, 5), 0xff0000ffu);
}

TEST_P(DynamicAtlasTest, PagesAreNamedByTheirSize) {
    DynamicAtlas atlas(G::Size_1024, true, pools);
    const engine::Texture& page = GetParam() ? *atlas.tex2DList()[0] : *atlas.renderTexList()[0];
    EXPECT_EQ(page.name(), "DynamicAtlas 1024 -- 1024");
    EXPECT_EQ(page.width(), 1024);
    EXPECT_EQ(atlas.materialList().size(), 1u);
    // The material must show the page itself and not a copy, since material and texture callers
    // are answered with rectangles in the same page.
    EXPECT_EQ(atlas.materialList()[0]->mainTexture(),
              GetParam() ? atlas.tex2DList()[0]
                         : std::shared_ptr<engine::Texture>(atlas.renderTexList()[0]));
}

// Runs each test in both modes and names the mode in the result, for example
// Modes/DynamicAtlasTest.DrawnImagesAreInThePage/Copy for true.
INSTANTIATE_TEST_SUITE_P(Modes, DynamicAtlasTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Copy" : "Blit"; });

}  // namespace
}  // namespace rk::test
