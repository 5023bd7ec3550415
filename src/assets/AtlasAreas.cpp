/*
 * Keeps the free space of atlas pages as lists of rectangles, in two ways. In dynamic_areas,
 * Choose finds an area, Reserved sizes the part to take, Split puts the rest back and Merge
 * returns a part later, so disjoint areas stay disjoint. In maxrects, Place cuts every free
 * rectangle the image overlaps, and FilterContained thins out the overlapping result. Both take
 * rectangles from a RectanglePool and hand dropped ones back, so the values of a dropped rectangle
 * change once the pool reuses it. An index from Choose is good only until that list changes.
 */
#include "assets/AtlasAreas.h"

#include <algorithm>
#include <new>

namespace rk {

RectanglePtr RectanglePool::Allocate(int32_t x, int32_t y, int32_t width, int32_t height) {
    // With a count of 2, two calls succeed and the third throws; the count is then -1, so later
    // calls succeed again.
    if (allocationsBeforeFault == 0) {
        allocationsBeforeFault = -1;
        throw std::bad_alloc();
    }
    if (allocationsBeforeFault > 0) --allocationsBeforeFault;
    RectanglePtr r;
    if (!m_stack.empty()) {
        r = std::move(m_stack.back());
        m_stack.pop_back();
    } else {
        r = std::make_shared<IntegerRectangle>();
    }
    r->x = x;
    r->y = y;
    r->width = width;
    r->height = height;
    // A reused rectangle may carry false from an earlier filter run; left so, FilterContained
    // would test it against the newer ones only.
    r->unfiltered = true;
    return r;
}

void RectanglePool::Release(RectanglePtr rectangle) {
    if (rectangle) m_stack.push_back(std::move(rectangle));
}

namespace {

// Room for `extra` more elements, growing geometrically (reserve alone grows to the exact size).
void EnsureRoom(FreeList& list, size_t extra) {
    // Example: 10 elements in a capacity of 10 with 2 extra reserve max(12, 20) = 20.
    if (list.capacity() < list.size() + extra)
        list.reserve(std::max(list.size() + extra, list.capacity() * 2));
}

}  // namespace

namespace dynamic_areas {

FreeAreaChoice Choose(const std::vector<FreeList>& freeAreas, int32_t pageWidth, int32_t pageHeight,
                      int32_t width, int32_t height, int32_t padding, bool topFirst) {
    for (size_t page = 0; page < freeAreas.size(); ++page) {
        const FreeList& list = freeAreas[page];
        int best = -1;
        for (size_t i = 0; i < list.size(); ++i) {
            const IntegerRectangle& a = *list[i];
            const bool fitW = width == a.width || width == pageWidth;
            const bool fitH = height == a.height || height == pageHeight;
            // The page-size rule alone would let a page-wide image into a narrower area and draw
            // it over its neighbours: the area must hold the image itself in any case.
            if (a.width < width || a.height < height) continue;
            // With padding 3, a 64 wide image fits an area 67 wide or more, or exactly 64 wide,
            // but not one of 65 or 66, unless the image is as wide as the page.
            if (!(a.width >= width + padding || fitW) || !(a.height >= height + padding || fitH))
                continue;
            const bool justRight =
                (fitW || width + padding == a.width) && (fitH || height + padding == a.height);
            if (justRight) return {static_cast<int>(page), static_cast<int>(i), true};
            if (best < 0) {
                best = static_cast<int>(i);
            } else {
                const IntegerRectangle& b = *list[static_cast<size_t>(best)];
                // The strict comparison keeps the earlier of two equal areas.
                if (topFirst ? a.height < b.height : a.width < b.width) best = static_cast<int>(i);
            }
        }
        if (best >= 0) return {static_cast<int>(page), best, false};
    }
    return {};
}

IntegerRectangle Reserved(const IntegerRectangle& f, int32_t width, int32_t height, int32_t padding,
                          bool justRight) {
    if (justRight) return {f.x, f.y, f.width, f.height, 0};
    // The minimum matters where the image fits an area without its padding: a 64 wide image in a
    // 64 wide area reserves 64, not 67, and so never reaches into a neighbour.
    return {f.x, f.y, std::min(f.width, width + padding), std::min(f.height, height + padding), 0};
}

// Example: r = 40 x 30 at the corner of a free 100 x 100 area at (0, 0). Top-first leaves right
// (40, 0, 60 x 30) and top (0, 30, 100 x 70); right-first leaves right (40, 0, 60 x 100) and top
// (0, 30, 40 x 70). Either way the parts do not overlap. r must start at the area's lower left
// corner, since nothing is kept for space to its left or below.
void Split(FreeList& list, size_t index, const IntegerRectangle& r, bool topFirst,
           RectanglePool& pool) {
    const IntegerRectangle f = *list[index];
    IntegerRectangle right, top;
    if (topFirst) {
        right = {r.x + r.width, r.y, f.x + f.width - r.x - r.width, r.height, 0};
        top = {f.x, r.y + r.height, f.width, f.y + f.height - r.y - r.height, 0};
    } else {
        right = {r.x + r.width, r.y, f.x + f.width - r.x - r.width, f.height, 0};
        top = {f.x, r.y + r.height, r.width, f.y + f.height - r.y - r.height, 0};
    }
    // Everything that can fail happens before the list changes.
    RectanglePtr parts[2];
    int count = 0;
    try {
        EnsureRoom(list, 2);
        for (const IntegerRectangle& p : {right, top}) {
            if (p.width > 0 && p.height > 0)
                parts[count++] = pool.Allocate(p.x, p.y, p.width, p.height);
        }
    } catch (...) {
        for (int i = 0; i < count; ++i) pool.Release(std::move(parts[i]));
        throw;
    }
    // The room was reserved above, so these appends cannot reallocate. They go to the end, so
    // `index` still names the old area.
    for (int i = 0; i < count; ++i) list.push_back(std::move(parts[i]));
    pool.Release(std::move(list[index]));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

namespace {

// Whether `a` shares a whole edge with `t` (right of, above, left of or below it).
bool SharesEdge(const IntegerRectangle& a, const IntegerRectangle& t) {
    if (a.x == t.x + t.width && a.y == t.y && a.height == t.height) return true;
    if (a.y == t.y + t.height && a.x == t.x && a.width == t.width) return true;
    if (a.x + a.width == t.x && a.y == t.y && a.height == t.height) return true;
    if (a.y + a.height == t.y && a.x == t.x && a.width == t.width) return true;
    return false;
}

}  // namespace

void Merge(FreeList& list, RectanglePtr r, RectanglePool& pool) {
    // t stays valid through the final move into the list, since the move passes on the pointer and
    // not the rectangle.
    IntegerRectangle& t = *r;
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < list.size(); ++i) {
            const IntegerRectangle a = *list[i];
            if (!SharesEdge(a, t)) continue;
            const int32_t x0 = std::min(a.x, t.x), y0 = std::min(a.y, t.y);
            const int32_t x1 = std::max(a.Right(), t.Right()), y1 = std::max(a.Top(), t.Top());
            t.x = x0;
            t.y = y0;
            t.width = x1 - x0;
            t.height = y1 - y0;
            pool.Release(std::move(list[i]));
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            merged = true;
            // The union may now share an edge with an area already passed over, so the search
            // starts again from the front. Each round removes one area, so it ends.
            break;
        }
    }
    list.push_back(std::move(r));
}

}  // namespace dynamic_areas

namespace maxrects {

FreeAreaChoice Choose(const std::vector<FreeList>& freeAreas,
                      const std::vector<std::pair<float, float>>& findRanges, int32_t pageWidth,
                      int32_t width, int32_t height, int32_t padding) {
    // One past the page width, so any free rectangle inside the page is further left. It still has
    // this value when a further page is tried, because a page with a candidate returns.
    int32_t bestX = pageWidth + 1;  // no candidate yet
    for (size_t page = 0; page < freeAreas.size(); ++page) {
        const FreeList& list = freeAreas[page];
        const auto [rx, ry] = page < findRanges.size() ? findRanges[page] : std::pair{0.f, 0.f};
        int best = -1;
        for (size_t i = 0; i < list.size(); ++i) {
            const IntegerRectangle& f = *list[i];
            // Right of and above everything placed so far, no padding is needed.
            const bool inUsedRange = rx > static_cast<float>(f.x) || ry > static_cast<float>(f.y);
            const int32_t needW = inUsedRange ? width + padding : width;
            const int32_t needH = inUsedRange ? height + padding : height;
            // Of rectangles with the same x the first that fits is kept; a later one is skipped
            // even if its size is exact.
            if (!(f.x < bestX)) continue;
            if (f.width < needW || f.height < needH) continue;
            // An exact width ends the search when the rectangle is at least as high as wide and
            // stops short of the page's right edge. Needing 50 on a 256 page, one at x = 100
            // returns at once, while one at x = 206 ends at 256 and goes on as an ordinary
            // candidate.
            if (f.width == needW && f.width <= f.height && f.x + needW < pageWidth)
                return {static_cast<int>(page), static_cast<int>(i), true};
            best = static_cast<int>(i);
            bestX = f.x;
            if (f.height == needH && f.height <= f.width)
                return {static_cast<int>(page), static_cast<int>(i), true};
        }
        if (best >= 0) return {static_cast<int>(page), best, false};
    }
    return {};
}

void FilterContained(FreeList& list, RectanglePool& pool) {
    // A rectangle goes when another one present at its turn contains it (which one does not
    // matter). Two survivors of an earlier filter never lie one inside the other, and removing
    // rectangles cannot make them, so an old rectangle is only tested against the newer ones:
    // the same result without the quadratic cost over a long list.
    static thread_local std::vector<const IntegerRectangle*> fresh;
    fresh.clear();
    for (const RectanglePtr& r : list)
        if (r->unfiltered) fresh.push_back(r.get());
    // From the back, so of two equal rectangles the later one goes. Everything behind xi has had
    // its turn, which lets the last element fill the gap below without being missed.
    for (size_t xi = list.size(); xi-- > 0;) {
        const IntegerRectangle& x = *list[xi];
        bool inside = false;
        if (x.unfiltered) {
            for (size_t yi = list.size(); yi-- > 0 && !inside;)
                inside = yi != xi && x.Inside(*list[yi]);
        } else {
            for (const IntegerRectangle* y : fresh)
                if ((inside = x.Inside(*y))) break;
        }
        if (!inside) continue;
        if (x.unfiltered) {
            // A removed rectangle must leave `fresh` too, or it would still count as a container
            // and its equal would be dropped as well, losing the area. It is always found, as each
            // unfiltered rectangle of the list was entered above.
            auto it = std::find(fresh.begin(), fresh.end(), &x);
            *it = fresh.back();
            fresh.pop_back();
        }
        pool.Release(std::move(list[xi]));
        if (xi != list.size() - 1) list[xi] = std::move(list.back());
        list.pop_back();
    }
    for (RectanglePtr& r : list) r->unfiltered = false;
}

void Place(FreeList& list, const IntegerRectangle& r, FreeList& scratch, RectanglePool& pool) {
    scratch.clear();
    // Pieces first, the list untouched until all of them exist.
    try {
        for (size_t i = list.size(); i-- > 0;) {
            const IntegerRectangle a = *list[i];
            if (!r.Overlaps(a)) continue;
            // Each piece spans the full height or width of `a`, so pieces overlap at the corners.
            // For a = (0, 0, 100 x 100) and r = (0, 0, 40 x 30) the left and bottom pieces have no
            // size, which leaves right (40, 0, 60 x 100) and top (0, 30, 100 x 70).
            const IntegerRectangle pieces[4] = {
                {r.x + r.width, a.y, a.x + a.width - r.x - r.width, a.height, 0},
                {a.x, a.y, r.x - a.x, a.height, 0},
                {a.x, r.y + r.height, a.width, a.y + a.height - r.y - r.height, 0},
                {a.x, a.y, a.width, r.y - a.y, 0},
            };
            for (const IntegerRectangle& p : pieces) {
                if (p.width <= 0 || p.height <= 0) continue;
                RectanglePtr piece = pool.Allocate(p.x, p.y, p.width, p.height);
                scratch.push_back(std::move(piece));
            }
        }
        // Makes room before anything is removed, so appending the pieces at the end cannot
        // reallocate.
        EnsureRoom(list, scratch.size());
    } catch (...) {
        for (RectanglePtr& p : scratch) pool.Release(std::move(p));
        scratch.clear();
        throw;
    }
    for (size_t i = list.size(); i-- > 0;) {
        if (!r.Overlaps(*list[i])) continue;
        pool.Release(std::move(list[i]));
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // The pieces are not in the list yet, so they may lie inside one another or inside old
    // rectangles until the next call filters them as unfiltered ones.
    FilterContained(list, pool);
    while (!scratch.empty()) {
        list.push_back(std::move(scratch.back()));
        scratch.pop_back();
    }
}

}  // namespace maxrects

}  // namespace rk
