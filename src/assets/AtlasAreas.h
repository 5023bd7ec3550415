#pragma once
// The rectangle records of the run-time atlases and the free-area arithmetic of both packers, as
// pure functions over a page's free list (no pixels, no renderer): the dynamic atlas splits and
// merges disjoint free areas, the packing atlas keeps maximal free rectangles that may overlap.
// Rectangles are plain objects shared through std::shared_ptr (scripts may hold the ones they
// read); the atlas pools take them back and hand them out again. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace rk {

// A rectangle of pixels in a page; y grows towards the page's top. `id` is carried, never read.
struct IntegerRectangle {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t id = 0;
    // Not yet seen by the containment filter (survivors of a filter contain one another not).
    bool unfiltered = true;

    bool operator==(const IntegerRectangle& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    int32_t Right() const { return x + width; }
    int32_t Top() const { return y + height; }
    // Touching edges do not overlap.
    bool Overlaps(const IntegerRectangle& o) const {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
    bool Inside(const IntegerRectangle& o) const {
        return x >= o.x && y >= o.y && o.x + o.width >= x + width && o.y + o.height >= y + height;
    }
};

using RectanglePtr = std::shared_ptr<IntegerRectangle>;
using FreeList = std::vector<RectanglePtr>;

// Where rectangles come from and go back to: a stack, the most recently released first.
// `allocationsBeforeFault` >= 0 lets that many more allocations succeed and makes the one after
// throw std::bad_alloc (tests of the recovery paths); -1, the default, never fails.
class RectanglePool {
public:
    RectanglePtr Allocate(int32_t x, int32_t y, int32_t width, int32_t height);
    void Release(RectanglePtr rectangle);
    void Clear() { m_stack.clear(); }
    size_t Count() const { return m_stack.size(); }
    int allocationsBeforeFault = -1;

private:
    std::vector<RectanglePtr> m_stack;
};

// A free area chosen for an image: its page, its index in that page's free list, and whether it
// is taken whole. page -1: no page had room (the caller makes a page).
struct FreeAreaChoice {
    int page = -1;
    int index = -1;
    bool justRight = false;
};

namespace dynamic_areas {

// The first just-right area of the first page that has any candidate, else that page's best
// candidate (smallest height when topFirst, smallest width otherwise; the first of equals).
// An area is a candidate when it holds the image plus padding in each direction, or exactly the
// image in a direction where the image is as wide (high) as the area or the whole page; it must
// always hold the image itself.
FreeAreaChoice Choose(const std::vector<FreeList>& freeAreas, int32_t pageWidth, int32_t pageHeight,
                      int32_t width, int32_t height, int32_t padding, bool topFirst);

// The rectangle reserved in area `f` for an image: f itself when just right, else its lower
// left corner, image plus padding as far as f allows.
IntegerRectangle Reserved(const IntegerRectangle& f, int32_t width, int32_t height, int32_t padding,
                          bool justRight);

// Replaces free area `index` by what is left of it around `r` (the right part, then the top
// part; top-first: the top part spans the whole width, right-first: the right part spans the
// whole height); parts of no size are dropped. All or nothing: when making a part fails, the
// list is left as it was and the exception goes on.
void Split(FreeList& list, size_t index, const IntegerRectangle& r, bool topFirst,
           RectanglePool& pool);

// Gives `r` back to the list, merged with every free area that shares a whole edge with it
// (right, above, left, below; again with the union until none does). `r` itself is appended
// (its values become the union) so no new rectangle is made.
void Merge(FreeList& list, RectanglePtr r, RectanglePool& pool);

}  // namespace dynamic_areas

namespace maxrects {

// The leftmost free rectangle that holds the image on the first page that has one (padding is
// needed only where the rectangle lies inside the page's used range); some fits return at once
// as just right (see the .cpp).
FreeAreaChoice Choose(const std::vector<FreeList>& freeAreas,
                      const std::vector<std::pair<float, float>>& findRanges, int32_t pageWidth,
                      int32_t width, int32_t height, int32_t padding);

// Cuts every free rectangle that overlaps `r` into up to four pieces (right, left, top, bottom)
// and takes it out; then drops rectangles that lie inside another one; then the pieces join the
// list (last made first). `scratch` is working space. All or nothing, as dynamic_areas::Split.
void Place(FreeList& list, const IntegerRectangle& r, FreeList& scratch, RectanglePool& pool);

// Drops every rectangle that lies inside another one of the list (of two equal ones, the later).
void FilterContained(FreeList& list, RectanglePool& pool);

}  // namespace maxrects

}  // namespace rk
