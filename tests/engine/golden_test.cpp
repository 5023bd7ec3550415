// Golden pictures of the rasteriser: the fill rule, the blend modes and sampling. Each compares
// with tests/golden/NAME.png within a small tolerance (see support/Golden.h).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/Rasterizer.h"
#include "engine/render/Texture.h"
#include "support/Golden.h"

namespace rk::engine {
namespace {

Vertex V(float x, float y, Color c = Color::White(), Vector2 uv = {}) {
    return {{x, y}, c, uv};
}

void Quad(Texture& t, Rect r, const DrawState& s, Color c = Color::White(),
          Rect uv = {0, 0, 1, 1}) {
    const Vertex v[4] = {V(r.xMin(), r.yMin(), c, {uv.xMin(), uv.yMin()}),
                         V(r.xMax(), r.yMin(), c, {uv.xMax(), uv.yMin()}),
                         V(r.xMax(), r.yMax(), c, {uv.xMax(), uv.yMax()}),
                         V(r.xMin(), r.yMax(), c, {uv.xMin(), uv.yMax()})};
    const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    RasterizeTriangles(t, v, idx, s);
}

void Fill(Texture& t, uint32_t rgba) {
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) t.SetPixel(x, y, rgba);
}

// A fan of thin triangles around a centre plus a grid of jittered cells, drawn additively at a
// quarter of full red each: a pixel covered twice would show brighter, a gap black. Every pixel
// inside reads exactly one quarter.
TEST(Golden, FillRule) {
    Texture t(48, 48);
    Fill(t, 0x000000ff);
    DrawState s;
    s.blend = BlendMode::Additive;
    const Color quarter(1, 1, 1, 0.25f);
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    const float cx = 12.3f, cy = 35.6f, r = 10.7f;
    v.push_back(V(cx, cy, quarter));
    const int spokes = 23;
    for (int i = 0; i <= spokes; ++i) {
        const float a = 2.0f * kPi * float(i) / spokes;
        v.push_back(V(cx + r * std::cos(a), cy + r * std::sin(a), quarter));
        if (i > 0) idx.insert(idx.end(), {0u, uint32_t(i), uint32_t(i + 1)});
    }
    const uint32_t base = uint32_t(v.size());
    const int n = 6;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float jx = (i > 0 && i < n) ? 0.31f * float((i * 7 + j * 3) % 5 - 2) : 0.0f;
            const float jy = (j > 0 && j < n) ? 0.27f * float((i * 5 + j * 11) % 5 - 2) : 0.0f;
            v.push_back(V(25.25f + i * 3.5f + jx, 2.5f + j * 3.75f + jy, quarter));
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const uint32_t a = base + uint32_t(j * (n + 1) + i), b = a + 1, c = a + n + 1,
                           d = c + 1;
            if ((i + j) % 2)
                idx.insert(idx.end(), {a, b, d, a, d, c});
            else
                idx.insert(idx.end(), {a, b, c, c, b, d});
        }
    // Two quads sharing an edge at a fractional x, and a strip of slivers.
    const Vertex q[8] = {V(3.4f, 3.3f, quarter),  V(9.7f, 3.3f, quarter),  V(9.7f, 19.8f, quarter),
                         V(3.4f, 19.8f, quarter), V(15.1f, 3.3f, quarter), V(15.1f, 19.8f, quarter),
                         V(9.7f, 3.3f, quarter),  V(9.7f, 19.8f, quarter)};
    const uint32_t qi[12] = {0, 1, 2, 0, 2, 3, 6, 4, 5, 6, 5, 7};
    RasterizeTriangles(t, v, idx, s);
    RasterizeTriangles(t, q, qi, s);
    std::vector<Vertex> sl;
    std::vector<uint32_t> si;
    for (int k = 0; k < 12; ++k) {
        const float x0 = 27.0f + k * 0.45f, x1 = x0 + 0.45f;
        const uint32_t b = uint32_t(sl.size());
        sl.insert(sl.end(), {V(x0, 27.2f, quarter), V(x1, 27.2f, quarter),
                             V(x1 + 1.3f, 46.1f, quarter), V(x0 + 1.3f, 46.1f, quarter)});
        si.insert(si.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    RasterizeTriangles(t, sl, si, s);
    for (size_t p = 0; p < t.Pixels().size(); p += 4)
        ASSERT_TRUE(t.Pixels()[p] == 0 || t.Pixels()[p] == 64)
            << "pixel " << p / 4 << " covered twice";
    EXPECT_TRUE(test::MatchesGolden(t, "fill_rule"));
}

// A checker background; columns of the four blend modes, each with a red-to-blue ramp whose
// alpha rises upwards.
TEST(Golden, BlendModes) {
    Texture t(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            t.SetPixel(x, y, ((x / 4 + y / 4) % 2) ? 0x30a040c0u : 0xe0e0e0ffu);
    const BlendMode modes[4] = {BlendMode::Replace, BlendMode::Alpha, BlendMode::Premultiplied,
                                BlendMode::Additive};
    for (int m = 0; m < 4; ++m) {
        DrawState s;
        s.blend = modes[m];
        const float x0 = 2.0f + m * 16.0f, x1 = x0 + 12.0f;
        const bool premul = modes[m] == BlendMode::Premultiplied;
        const Color bottom = premul ? Color(0.1f, 0, 0.1f, 0.1f) : Color(1, 0, 0.2f, 0.1f);
        const Color top = premul ? Color(0, 0.2f, 0.9f, 0.9f) : Color(0, 0.2f, 1, 0.9f);
        const Vertex v[4] = {V(x0, 2, bottom), V(x1, 2, bottom), V(x1, 30, top), V(x0, 30, top)};
        const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
        RasterizeTriangles(t, v, idx, s);
    }
    EXPECT_TRUE(test::MatchesGolden(t, "blend_modes"));
}

// A 4 x 4 texture magnified: point and bilinear, clamp and repeat (UV -0.5 .. 1.5), one quadrant
// each; bottom-left quadrant point + clamp.
TEST(Golden, Sampling) {
    Texture tex(4, 4);
    const uint32_t colours[4] = {0xff2020ffu, 0x20c020ffu, 0x2040ffffu, 0xf0f0f0ffu};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            tex.SetPixel(x, y, colours[(x + 2 * y) % 4] - (x == 0 && y == 0 ? 0 : 0));
    tex.SetPixel(0, 0, 0x000000ffu);  // the top-left texel marks the orientation
    Texture t(64, 64);
    Fill(t, 0x404040ffu);
    struct Cell {
        FilterMode filter;
        WrapMode wrap;
        float x, y;
    } cells[4] = {{FilterMode::Point, WrapMode::Clamp, 1, 1},
                  {FilterMode::Bilinear, WrapMode::Clamp, 33, 1},
                  {FilterMode::Point, WrapMode::Repeat, 1, 33},
                  {FilterMode::Bilinear, WrapMode::Repeat, 33, 33}};
    for (const Cell& c : cells) {
        DrawState s;
        s.texture = &tex;
        s.filter = c.filter;
        s.wrap = c.wrap;
        s.blend = BlendMode::Replace;
        Quad(t, {c.x, c.y, 30, 30}, s, Color::White(), {-0.5f, -0.5f, 2.0f, 2.0f});
    }
    EXPECT_TRUE(test::MatchesGolden(t, "sampling"));
}

}  // namespace
}  // namespace rk::engine
