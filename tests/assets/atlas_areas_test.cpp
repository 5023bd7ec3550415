// Free-area arithmetic of both atlases as pure functions: choosing, splitting, merging, the
// maximal-rectangle cuts and the containment filter.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <sstream>

#include "assets/AtlasAreas.h"

namespace rk::test {
namespace {

using R = IntegerRectangle;

// Keeps the given order, which matters because choices are returned as indices and results are
// compared in list order.
FreeList List(RectanglePool& pool, std::initializer_list<R> rects) {
    FreeList list;
    for (const R& r : rects) list.push_back(pool.Allocate(r.x, r.y, r.width, r.height));
    return list;
}

// Comparing lists as text checks order as well as geometry, and a failure prints both lists in
// readable form.
std::string Show(const FreeList& list) {
    std::ostringstream out;
    for (const RectanglePtr& r : list)
        out << "(" << r->x << "," << r->y << "," << r->width << "," << r->height << ")";
    return out.str();
}

// Must write the same format as the overload for lists, since the two strings are compared with
// each other.
std::string Show(std::initializer_list<R> rects) {
    std::ostringstream out;
    for (const R& r : rects)
        out << "(" << r.x << "," << r.y << "," << r.width << "," << r.height << ")";
    return out.str();
}

// Pages are 256 by 256 and the padding is 3, so a 50 by 40 image normally needs 53 by 43. A side
// that equals the area's side exactly needs no padding: width 50 fits an area 50 wide, but an area
// 52 wide is neither equal nor large enough and is refused.
TEST(DynamicAreas, ChoosingAFreeArea) {
    const struct {
        const char* what;
        // Outer level: the pages in order; inner level: the free areas of one page. A page may
        // have none.
        std::vector<std::vector<R>> pages;
        int w, h;
        bool topFirst;
        // Page, index within that page, and whether the area is taken whole. No place found is
        // written as -1, -1, false.
        FreeAreaChoice want;
    } cases[] = {
        {"whole empty page", {{{0, 0, 256, 256}}}, 50, 40, true, {0, 0, false}},
        {"image plus padding fills the area", {{{0, 0, 53, 43}}}, 50, 40, true, {0, 0, true}},
        {"as wide as the area: no padding needed that way",
         {{{0, 0, 50, 43}}},
         50,
         40,
         true,
         {0, 0, true}},
        {"as wide as the area, higher area", {{{0, 0, 50, 100}}}, 50, 40, true, {0, 0, false}},
        {"padding does not fit", {{{0, 0, 52, 100}}}, 50, 40, true, {-1, -1, false}},
        {"page-wide image, full-width area", {{{0, 100, 256, 50}}}, 256, 40, true, {0, 0, false}},
        {"page-wide image never goes into a narrower area",
         {{{10, 100, 246, 50}}},
         256,
         40,
         true,
         {-1, -1, false}},
        {"page-high image, full-height area that is just right in width",
         {{{0, 0, 53, 256}}},
         50,
         256,
         true,
         {0, 0, true}},
        {"top-first: smallest height wins",
         {{{0, 0, 100, 80}, {100, 0, 100, 60}, {200, 0, 56, 70}}},
         20,
         20,
         true,
         {0, 1, false}},
        {"right-first: smallest width wins",
         {{{0, 0, 100, 80}, {100, 0, 100, 60}, {200, 0, 56, 70}}},
         20,
         20,
         false,
         {0, 2, false}},
        {"equal heights: the first stays",
         {{{0, 0, 100, 60}, {100, 0, 90, 60}}},
         20,
         20,
         true,
         {0, 0, false}},
        {"a later just-right area beats the best so far",
         {{{0, 0, 100, 80}, {100, 0, 23, 23}}},
         20,
         20,
         true,
         {0, 1, true}},
        {"the first page with a candidate wins over a later just-right one",
         {{{0, 0, 100, 80}}, {{0, 0, 23, 23}}},
         20,
         20,
         true,
         {0, 0, false}},
        {"a full page is passed over",
         {{{0, 0, 10, 10}}, {{0, 0, 256, 256}}},
         20,
         20,
         true,
         {1, 0, false}},
        {"no page has room", {{{0, 0, 10, 10}}, {}}, 20, 20, true, {-1, -1, false}},
    };
    for (const auto& c : cases) {
        RectanglePool pool;
        std::vector<FreeList> pages;
        for (const auto& p : c.pages) {
            FreeList list;
            for (const R& r : p) list.push_back(pool.Allocate(r.x, r.y, r.width, r.height));
            pages.push_back(std::move(list));
        }
        // The last argument picks the measure to minimise. With areas 100x80, 100x60 and 56x70,
        // top-first takes the lowest height, 60 at index 1, and right-first the smallest width, 56
        // at index 2. A just-right area ends the comparison within its page, but pages are not
        // compared with each other.
        const FreeAreaChoice got = dynamic_areas::Choose(pages, 256, 256, c.w, c.h, 3, c.topFirst);
        EXPECT_EQ(got.page, c.want.page) << c.what;
        EXPECT_EQ(got.index, c.want.index) << c.what;
        EXPECT_EQ(got.justRight, c.want.justRight) << c.what;
    }
}

TEST(DynamicAreas, ReservedRectangle) {
    // Image plus padding: 50 + 3 by 40 + 3, placed at the area's own corner.
    EXPECT_EQ(dynamic_areas::Reserved({5, 6, 100, 100}, 50, 40, 3, false), (R{5, 6, 53, 43}));
    // The area has room for only 1 unit of padding each way, so the padding is cut down and the
    // result never reaches outside the area.
    EXPECT_EQ(dynamic_areas::Reserved({5, 6, 51, 41}, 50, 40, 3, false), (R{5, 6, 51, 41}));
    // With the flag set the whole area is reserved, which here is the same 53 by 43.
    EXPECT_EQ(dynamic_areas::Reserved({5, 6, 53, 43}, 50, 40, 3, true), (R{5, 6, 53, 43}));
}

// What is left of an area beside and above the reserved corner becomes at most two parts that do
// not overlap. The flag decides which of them gets the far corner: for 53x43 out of 256x256,
// top-first gives 203x43 and 256x213, right-first gives 203x256 and 53x213. Parts without width or
// height are not made.
TEST(DynamicAreas, Splits) {
    const struct {
        const char* what;
        R f, r;
        bool topFirst;
        std::string want;  // the list after the split: the other area, then the new parts
    } cases[] = {
        {"top-first",
         {0, 0, 256, 256},
         {0, 0, 53, 43},
         true,
         Show({{300, 300, 1, 1}, {53, 0, 203, 43}, {0, 43, 256, 213}})},
        {"right-first",
         {0, 0, 256, 256},
         {0, 0, 53, 43},
         false,
         Show({{300, 300, 1, 1}, {53, 0, 203, 256}, {0, 43, 53, 213}})},
        {"as wide as the area: top part only",
         {10, 20, 53, 100},
         {10, 20, 53, 43},
         true,
         Show({{300, 300, 1, 1}, {10, 63, 53, 57}})},
        {"as high as the area: right part only",
         {10, 20, 100, 43},
         {10, 20, 53, 43},
         true,
         Show({{300, 300, 1, 1}, {63, 20, 47, 43}})},
        {"taken whole: nothing left",
         {10, 20, 53, 43},
         {10, 20, 53, 43},
         false,
         Show({{300, 300, 1, 1}})},
    };
    for (const auto& c : cases) {
        RectanglePool pool;
        // The small area at (300, 300) has nothing to do with the split. It shows that other
        // entries survive and that new parts are added behind them.
        FreeList list = List(pool, {c.f, {300, 300, 1, 1}});
        dynamic_areas::Split(list, 0, c.r, c.topFirst, pool);
        EXPECT_EQ(Show(list), c.want) << c.what;
        // The pool counts rectangles handed back, not those in use: after a top-first split the
        // list holds three while the count is 1.
        EXPECT_EQ(pool.Count(), 1u) << c.what << ": the split area goes back to the pool";
    }
}

// Regression: a split that failed after making its first part left the area free while the
// caller handed it out.
TEST(DynamicAreas, SplitThatFailsPartWayLeavesTheListAsItWas) {
    RectanglePool pool;
    FreeList list = List(pool, {{0, 0, 256, 256}});
    // Set after the list is built, so the starting rectangle does not use up the one allowed
    // allocation.
    pool.allocationsBeforeFault = 1;  // the right part is made, the top part fails
    EXPECT_THROW(dynamic_areas::Split(list, 0, {0, 0, 53, 43}, true, pool), std::bad_alloc);
    // The original area must still be listed, because the exception tells the caller that nothing
    // was reserved.
    EXPECT_EQ(Show(list), Show({{0, 0, 256, 256}}));
    EXPECT_EQ(pool.Count(), 1u) << "the part already made went back to the pool";
}

// Two areas merge only when they share a whole edge: same y and height side by side, or same x and
// width one above the other. Touching at a corner or along part of an edge is not enough, since
// the union would not be a rectangle.
TEST(DynamicAreas, Merges) {
    const struct {
        const char* what;
        std::initializer_list<R> free;
        R released;
        std::string want;
    } cases[] = {
        {"both sides free, edges line up: three become one",
         {{0, 0, 10, 20}, {30, 0, 10, 20}},
         {10, 0, 20, 20},
         Show({{0, 0, 40, 20}})},
        {"touching but of another height: not merged",
         {{0, 0, 10, 25}},
         {10, 0, 20, 20},
         Show({{0, 0, 10, 25}, {10, 0, 20, 20}})},
        {"above, same x and width", {{10, 20, 20, 5}}, {10, 0, 20, 20}, Show({{10, 0, 20, 25}})},
        {"below, same x and width", {{10, -5, 20, 5}}, {10, 0, 20, 20}, Show({{10, -5, 20, 25}})},
        {"the union merges again: right, then above the union",
         {{0, 20, 30, 10}, {20, 0, 10, 20}},
         {0, 0, 20, 20},
         Show({{0, 0, 30, 30}})},
        {"a corner neighbour is not merged",
         {{20, 20, 10, 10}},
         {0, 0, 20, 20},
         Show({{20, 20, 10, 10}, {0, 0, 20, 20}})},
        {"nothing free", {}, {0, 0, 20, 20}, Show({{0, 0, 20, 20}})},
    };
    for (const auto& c : cases) {
        RectanglePool pool;
        FreeList list = List(pool, c.free);
        auto released =
            pool.Allocate(c.released.x, c.released.y, c.released.width, c.released.height);
        // The union is tried again after each merge. Released (0,0,20,20) joins its right
        // neighbour to (0,0,30,20), and only now does it match the area above, which is 30 wide,
        // giving (0,0,30,30). The result goes to the end of the list; without a match that is the
        // released area itself.
        dynamic_areas::Merge(list, released, pool);
        EXPECT_EQ(Show(list), c.want) << c.what;
    }
}

// Here the padding is 8, and each page comes with the x and y up to which it is used. A rectangle
// beyond that range can take the bare 50 by 40 image; one inside it needs 58 by 48.
TEST(MaxRects, ChoosingAFreeRectangle) {
    using Range = std::pair<float, float>;
    const struct {
        const char* what;
        std::vector<std::vector<R>> pages;
        // One entry per page, in the same order as the pages.
        std::vector<Range> ranges;
        int w, h;
        FreeAreaChoice want;
    } cases[] = {
        {"empty page: no padding needed", {{{0, 0, 256, 256}}}, {{0, 0}}, 50, 40, {0, 0, false}},
        {"right of and above everything: fits without padding",
         {{{100, 100, 50, 40}}},
         {{100, 100}},
         50,
         40,
         {0, 0, true}},
        {"inside the used range: padding needed",
         {{{100, 0, 50, 40}}},
         {{150, 50}},
         50,
         40,
         {-1, -1, false}},
        {"width just right", {{{0, 60, 58, 100}}}, {{60, 60}}, 50, 40, {0, 0, true}},
        {"width just right but at the page's right edge: not just right",
         {{{198, 0, 58, 100}}},
         {{256, 50}},
         50,
         40,
         {0, 0, false}},
        {"height just right", {{{0, 60, 100, 48}}}, {{60, 60}}, 50, 40, {0, 0, true}},
        {"the leftmost wins",
         {{{120, 0, 100, 100}, {60, 0, 100, 100}, {60, 50, 100, 100}}},
         {{256, 256}},
         10,
         10,
         {0, 1, false}},
        {"the first page with a candidate wins",
         {{{100, 0, 100, 100}}, {{0, 0, 256, 256}}},
         {{256, 256}, {0, 0}},
         10,
         10,
         {0, 0, false}},
        {"no room anywhere", {{{0, 0, 20, 20}}}, {{256, 256}}, 20, 20, {-1, -1, false}},
    };
    for (const auto& c : cases) {
        RectanglePool pool;
        std::vector<FreeList> pages;
        for (const auto& p : c.pages) {
            FreeList list;
            for (const R& r : p) list.push_back(pool.Allocate(r.x, r.y, r.width, r.height));
            pages.push_back(std::move(list));
        }
        // The free rectangle with the smallest x is chosen. Of x 120, 60 and 60, the earlier one
        // at 60 wins, index 1. A width of exactly 58 counts as just right, except where the
        // rectangle ends at the page edge, as 198 + 58 = 256 does.
        const FreeAreaChoice got = maxrects::Choose(pages, c.ranges, 256, c.w, c.h, 8);
        EXPECT_EQ(got.page, c.want.page) << c.what;
        EXPECT_EQ(got.index, c.want.index) << c.what;
        EXPECT_EQ(got.justRight, c.want.justRight) << c.what;
    }
}

// Every free rectangle the image overlaps is replaced by the largest pieces left around it. The
// pieces may overlap one another, unlike the parts of a split, so one placement can cut several
// list entries. Placing 58x48 on an empty page leaves (58,0,198,256) and (0,48,256,208), which
// share the far corner.
TEST(MaxRects, PlacingCutsEveryOverlappedRectangle) {
    const struct {
        const char* what;
        std::initializer_list<R> free;
        R placed;
        std::string want;
    } cases[] = {
        {"first image on an empty page: right and top pieces",
         {{0, 0, 256, 256}},
         {0, 0, 58, 48},
         Show({{0, 48, 256, 208}, {58, 0, 198, 256}})},
        {"two overlapping rectangles are both cut; pieces joined last made first",
         {{0, 48, 256, 208}, {58, 0, 198, 256}},
         {58, 48, 58, 48},
         // cut (58,0,198,256): right (116,0,140,256), top (58,96,198,160), bottom (58,0,198,48);
         // cut (0,48,256,208): right (116,48,140,208), left (0,48,58,208), top (0,96,256,160).
         // The filter drops nothing of what is left (nothing was left); the pieces come in reverse.
         Show({{0, 96, 256, 160},
               {0, 48, 58, 208},
               {116, 48, 140, 208},
               {58, 0, 198, 48},
               {58, 96, 198, 160},
               {116, 0, 140, 256}})},
        {"a rectangle touching the placed one is not cut",
         {{58, 0, 10, 10}},
         {0, 0, 58, 48},
         Show({{58, 0, 10, 10}})},
        {"rectangles inside others are dropped before the pieces join",
         {{0, 100, 10, 10}, {0, 100, 50, 50}, {200, 200, 10, 10}},
         {200, 200, 10, 10},
         Show({{0, 100, 50, 50}})},
    };
    for (const auto& c : cases) {
        RectanglePool pool;
        FreeList list = List(pool, c.free);
        // Working space for the pieces, supplied by the caller so that it can be reused from one
        // placement to the next.
        FreeList scratch;
        maxrects::Place(list, c.placed, scratch, pool);
        EXPECT_EQ(Show(list), c.want) << c.what;
        // Holds for every row: a free rectangle that still overlapped the image would let a later
        // image be placed on top of it.
        for (const RectanglePtr& r : list) EXPECT_FALSE(r->Overlaps(c.placed)) << c.what;
    }
}

// A free rectangle inside another offers no extra room and is removed. Of two equal ones exactly
// one must stay, or that space would be lost.
TEST(MaxRects, ContainmentFilter) {
    const struct {
        const char* what;
        std::initializer_list<R> free;
        std::string want;
    } cases[] = {
        {"two equal rectangles: the later is dropped",
         {{0, 0, 10, 10}, {5, 5, 1, 1}, {0, 0, 10, 10}},
         Show({{0, 0, 10, 10}})},
        {"overlapping but neither inside: both stay",
         {{0, 0, 10, 10}, {5, 5, 10, 10}},
         Show({{0, 0, 10, 10}, {5, 5, 10, 10}})},
        {"an inner one is replaced by the last element",
         {{1, 1, 2, 2}, {0, 0, 10, 10}, {20, 20, 5, 5}},
         Show({{20, 20, 5, 5}, {0, 0, 10, 10}})},
    };
    for (const auto& c : cases) {
        RectanglePool pool;
        FreeList list = List(pool, c.free);
        // The gap is filled with the last element, so the order changes: dropping the first of
        // three puts the former third in front. Indices taken before the filter are no longer
        // valid after it.
        maxrects::FilterContained(list, pool);
        EXPECT_EQ(Show(list), c.want) << c.what;
    }
}

// The cuts and the containment filter written out literally (every rectangle tested against every
// other one), to hold the filter's shortcut to the same lists.
void LiteralPlace(FreeList& list, const R& r, RectanglePool& pool) {
    // Kept apart from the list so that fresh pieces are neither cut again nor tested by the filter
    // during this placement.
    FreeList pieces;
    // Walks backwards so that erasing an entry does not shift those still to be visited.
    for (size_t i = list.size(); i-- > 0;) {
        // A copy, because the pieces are worked out from it and the entry itself is erased below.
        const R a = *list[i];
        if (!r.Overlaps(a)) continue;
        // Right, left, top, bottom, in an order that affects the final list. For a =
        // (58,0,198,256) and r = (58,48,58,48), right is (116,0,140,256), top (58,96,198,160) and
        // bottom (58,0,198,48). Left has width 58 - 58 = 0 and is dropped by the size test, which
        // also rejects negative sizes.
        for (const R& p : {R{r.x + r.width, a.y, a.x + a.width - r.x - r.width, a.height, 0},
                           R{a.x, a.y, r.x - a.x, a.height, 0},
                           R{a.x, r.y + r.height, a.width, a.y + a.height - r.y - r.height, 0},
                           R{a.x, a.y, a.width, r.y - a.y, 0}})
            if (p.width > 0 && p.height > 0)
                pieces.push_back(pool.Allocate(p.x, p.y, p.width, p.height));
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Backwards again: the last element, moved into the gap, has a higher index and has therefore
    // been tested already.
    for (size_t xi = list.size(); xi-- > 0;) {
        for (size_t yi = list.size(); yi-- > 0;) {
            if (yi == xi || !list[xi]->Inside(*list[yi])) continue;
            // Skipped when the entry is itself the last one, which would otherwise be moved onto
            // itself.
            if (xi != list.size() - 1) list[xi] = std::move(list.back());
            list.pop_back();
            // The entry tested is gone, so the inner loop must not go on with this index.
            break;
        }
    }
    // Taking pieces from the back puts the one made last first, the order the placement tests
    // expect.
    while (!pieces.empty()) {
        list.push_back(std::move(pieces.back()));
        pieces.pop_back();
    }
}

// Fills a 512 by 512 page with random images, applying each placement to two lists, one through
// the real code and one through the literal version. They must stay identical in order too,
// because the next choice depends on it.
TEST(MaxRects, TheFilterShortcutKeepsTheLiteralResult) {
    for (unsigned seed : {1u, 2u, 3u}) {
        RectanglePool pool;
        FreeList fast = List(pool, {{0, 0, 512, 512}});
        FreeList literal = List(pool, {{0, 0, 512, 512}});
        std::vector<FreeList> pages(1);
        // Marks the whole page as used, so padding is always required.
        const std::vector<std::pair<float, float>> ranges{{512, 512}};
        FreeList scratch;
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> edge(4, 60);
        for (int i = 0; i < 400; ++i) {
            // The copy has the same order as the fast list, so the index returned by the choice is
            // valid there as well.
            pages[0] = fast;
            // Width is drawn before height, so a seed gives the same images on every run with the
            // same standard library.
            const int w = edge(rng), h = edge(rng);
            const FreeAreaChoice c = maxrects::Choose(pages, ranges, 512, w, h, 8);
            // The page has no room for this image, which ends the run for this seed before 400
            // placements.
            if (c.page < 0) break;
            const R r =
                dynamic_areas::Reserved(*fast[static_cast<size_t>(c.index)], w, h, 8, false);
            maxrects::Place(fast, r, scratch, pool);
            LiteralPlace(literal, r, pool);
            // Stops at the first difference, since everything after it would differ as a
            // consequence.
            ASSERT_EQ(Show(fast), Show(literal)) << "seed " << seed << ", placement " << i;
        }
    }
}

// Regression: a placement that failed while cutting left some rectangles cut and others not.
TEST(MaxRects, PlacementThatFailsPartWayLeavesTheListAsItWas) {
    RectanglePool pool;
    FreeList list = List(pool, {{0, 48, 256, 208}, {58, 0, 198, 256}});
    FreeList scratch;
    // Cutting starts with the last entry, (58,0,198,256), which yields three pieces: right, top
    // and bottom. The fourth allocation is the right piece of (0,48,256,208), and the fifth fails.
    pool.allocationsBeforeFault = 4;  // the first rectangle's pieces, then one of the second's
    EXPECT_THROW(maxrects::Place(list, {58, 48, 58, 48}, scratch, pool), std::bad_alloc);
    EXPECT_EQ(Show(list), Show({{0, 48, 256, 208}, {58, 0, 198, 256}}));
    // Leftover pieces here would end up in the list at the next placement that uses the same
    // scratch space.
    EXPECT_TRUE(scratch.empty());
    // All four pieces already made were handed back; the two original rectangles are still in the
    // list and not counted.
    EXPECT_EQ(pool.Count(), 4u);
}

}  // namespace
}  // namespace rk::test
