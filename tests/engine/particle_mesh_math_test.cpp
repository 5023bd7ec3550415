// The helpers the particle meshes share: the polynomial sine and cosine against the library's,
// the per-frame sheet tile table against SheetTile, and the bulk quad appends.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/particles/ParticleMeshMath.h"
#include "engine/ui/VertexHelper.h"

namespace rk::engine::test {
namespace {

// The angles include multiples of a quarter of pi and neighbouring floats around one, where a
// wrong choice of quadrant would show as a large error.
TEST(FastSinCos, MatchesTheLibraryAcrossTurnsAndQuadrantEdges) {
    const float cases[] = {0.0f,       1e-7f,      0.5f,        0.7853981f, 0.7853982f, 1.5707963f,
                           2.3561945f, 3.1415927f, -3.1415927f, 4.712389f,  6.28f,      -6.2831855f,
                           10.0f,      -123.456f,  1000.0f,     65535.0f,   -65535.0f,  1e6f};
    for (float a : cases) {
        float s = 0, c = 0;
        FastSinCos(a, s, c);
        // Within a few float ulps of the value near 1, absolutely near 0.
        const double tolerance = std::abs(a) > 1000.0f ? 4e-6 : 3e-7;
        // The reference is computed in double, so its own rounding does not count against the fast
        // version.
        EXPECT_NEAR(s, std::sin(double(a)), tolerance) << a;
        EXPECT_NEAR(c, std::cos(double(a)), tolerance) << a;
    }
}

// Covers -50 to 50 radians, almost eight turns each way, in 400,001 steps. Only the worst error is
// kept, so a failure reports once and not for every sample.
TEST(FastSinCos, ADenseSweepStaysWithinTwoUlpOfOne) {
    double worst = 0;
    for (int k = -200000; k <= 200000; ++k) {
        const float a = float(k) * 2.5e-4f;
        float s = 0, c = 0;
        FastSinCos(a, s, c);
        worst =
            std::max({worst, std::abs(s - std::sin(double(a))), std::abs(c - std::cos(double(a)))});
    }
    // One float step just above 1 is about 1.19e-7, so two of them come to just under this bound.
    EXPECT_LT(worst, 2.4e-7);
}

TEST(FastSinCos, AZeroAngleIsExact) {
    // Both start at the wrong value, so the test passes only if both are written.
    float s = 1, c = 0;
    FastSinCos(0.0f, s, c);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(c, 1.0f);
}

// SheetTile is the reference. The table is prepared once per sheet and then looked up by
// SheetFrame, and it must give exactly the same floats. The last case uses zero and negative
// counts, on which both ways must agree too.
TEST(SheetTileTable, GivesSheetTilesRectangleForEveryAgeAndMode) {
    struct Case {
        int tilesX, tilesY, cycles;
        ParticleSystemAnimationType animation;
        ParticleSystemAnimationRowMode rowMode;
    };
    const Case cases[] = {
        {4, 2, 1, ParticleSystemAnimationType::WholeSheet, ParticleSystemAnimationRowMode::Custom},
        {3, 3, 2, ParticleSystemAnimationType::WholeSheet, ParticleSystemAnimationRowMode::Custom},
        {5, 4, 1, ParticleSystemAnimationType::SingleRow, ParticleSystemAnimationRowMode::Random},
        {0, -1, 0, ParticleSystemAnimationType::WholeSheet, ParticleSystemAnimationRowMode::Custom},
    };
    for (const Case& k : cases) {
        ParticleSystem::TextureSheetAnimationModule sheet;
        sheet.enabled = true;
        sheet.numTilesX = k.tilesX;
        sheet.numTilesY = k.tilesY;
        sheet.cycleCount = k.cycles;
        sheet.animation = k.animation;
        sheet.rowMode = k.rowMode;
        SheetTileTable table;
        table.Prepare(sheet);
        for (int step = 0; step <= 40; ++step) {
            // Steps of 0.05 take the remaining time from the full lifetime of 2 down to its end.
            const float remaining = 2.0f - float(step) * 0.05f;
            // The product wraps around in 32 bits, which spreads the seeds widely so that random
            // rows differ between steps.
            const uint32_t seed = uint32_t(step) * 2654435761u;
            const Rect want = ParticleSystem::SheetTile(sheet, 2.0f, remaining, seed);
            const Rect got = table[ParticleSystem::SheetFrame(sheet, 2.0f, remaining, seed)];
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.y, want.y);
            EXPECT_EQ(got.width, want.width);
            EXPECT_EQ(got.height, want.height);
        }
    }
}

TEST(QuadAppends, VertexHelperAddQuadsNumbersTrianglesAfterTheVerticesAlreadyThere) {
    VertexHelper mesh;
    mesh.AddVert({0, 0}, Color::White(), {0, 0});
    // Two quads give eight vertices to fill in; with the one added before, the mesh holds nine.
    const std::span<Vertex> quads = mesh.AddQuads(2);
    ASSERT_EQ(quads.size(), 8u);
    EXPECT_EQ(mesh.currentVertCount(), 9);
    // A quad starting at vertex b takes the indices b, b+1, b+2, b+2, b+3, b. Here b is 1 and then
    // 5, as vertex 0 is taken.
    const std::vector<uint32_t> want = {1, 2, 3, 3, 4, 1, 5, 6, 7, 7, 8, 5};
    EXPECT_EQ(mesh.indices(), want);
}

TEST(QuadAppends, QuadChunkAppendsVerticesAndTheirTriangles) {
    QuadChunk chunk;
    // Each vertex carries its own number as x, so the checks below can tell that the order was
    // kept.
    for (int v = 0; v < 8; ++v) chunk.vertices[v].position = {float(v), 0};
    std::vector<Vertex> vertices(4);
    std::vector<uint32_t> indices = {0, 1, 2, 2, 3, 0};
    // The 2 counts quads, not vertices: eight vertices join the four already there, and the new
    // triangles start at 4 and 8.
    chunk.AppendTo(2, vertices, indices);
    ASSERT_EQ(vertices.size(), 12u);
    EXPECT_EQ(vertices[4].position.x, 0.0f);
    EXPECT_EQ(vertices[11].position.x, 7.0f);
    const std::vector<uint32_t> want = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 8, 9, 10, 10, 11, 8};
    EXPECT_EQ(indices, want);
}

}  // namespace
}  // namespace rk::engine::test
