#pragma once
// Helpers the particle mesh builders share: a sine and cosine in plain float arithmetic, and
// the sheet tiles of a frame laid out once. Plain values; any thread.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Math.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/RenderBackend.h"

namespace rk::engine {

// sin and cos of `radians` together: within 2.4e-7 of the exact ones up to a thousand radians,
// a few 1e-6 up to 65536, the library's beyond. The library's sincosf picks its code by CPU at run
// time; this gives the same bits on every machine for a given build, and is several times faster
// per particle.
inline void FastSinCos(float radians, float& s, float& c) {
    if (!(std::abs(radians) < 65536.0f)) {
        s = std::sin(radians);
        c = std::cos(radians);
        return;
    }
    // Nearest quarter turn; pi/2 in three parts so q·part stays exact (Cody and Waite).
    const float q = std::floor(radians * 0.636619772f + 0.5f);
    const int quadrant = int(q);
    float r = radians - q * 1.5703125f;
    r -= q * 4.837512969970703125e-4f;
    r -= q * 7.54978995489188216e-8f;
    const float z = r * r;
    // Minimax polynomials on [-pi/4, pi/4] (Cephes' sinf and cosf).
    const float sr =
        ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f) * z * r + r;
    const float cr =
        ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z + 4.166664568298827e-2f) * z * z -
        0.5f * z + 1.0f;
    const bool swap = quadrant & 1;
    s = swap ? cr : sr;
    c = swap ? sr : cr;
    if (quadrant & 2) s = -s;
    if ((quadrant + 1) & 2) c = -c;
}

// The tiles of a texture sheet, one rectangle per frame, filled once a frame so a particle only
// looks its frame up. The buffer is kept, so a warm frame allocates nothing.
class SheetTileTable {
public:
    void Prepare(const ParticleSystem::TextureSheetAnimationModule& sheet) {
        const int tx = std::max(sheet.numTilesX, 1), ty = std::max(sheet.numTilesY, 1);
        m_tiles.resize(size_t(tx) * size_t(ty));
        for (int f = 0; f < tx * ty; ++f) m_tiles[size_t(f)] = ParticleSystem::TileRect(tx, ty, f);
    }
    const Rect& operator[](int frame) const { return m_tiles[size_t(frame)]; }

private:
    std::vector<Rect> m_tiles;
};

// A run of quads built in place, then appended with their triangles (0, 1, 2) and (2, 3, 0).
struct QuadChunk {
    static constexpr size_t kQuads = 64;
    Vertex vertices[kQuads * 4];

    void AppendTo(size_t quads, std::vector<Vertex>& outVertices,
                  std::vector<uint32_t>& outIndices) const {
        const uint32_t first = uint32_t(outVertices.size());
        outVertices.insert(outVertices.end(), vertices, vertices + quads * 4);
        const size_t firstIndex = outIndices.size();
        outIndices.resize(firstIndex + quads * 6);
        uint32_t* t = outIndices.data() + firstIndex;
        for (uint32_t b = first; b < first + uint32_t(quads * 4); b += 4, t += 6)
            t[0] = b, t[1] = b + 1, t[2] = b + 2, t[3] = b + 2, t[4] = b + 3, t[5] = b;
    }
};

// ParticleSystem::RelativeAge, CurrentSize and CurrentColor, written inline for the mesh loops
// (the same arithmetic, so the same values); the module lookups are done once, here.
class ParticleLooks {
public:
    explicit ParticleLooks(const ParticleSystem& ps)
        : m_data(ps.storage()),
          m_size(ps.sizeOverLifetime),
          m_color(ps.colorOverLifetime),
          m_sizeRandom(ps.sizeOverLifetime.size.IsRandom()),
          m_colorRandom(ps.colorOverLifetime.color.IsRandom()) {}

    float Age(size_t i) const {
        const float life = std::max(m_data.lifetime[i], ParticleSystem::kMinLifetime);
        return std::clamp(1.0f - m_data.remaining[i] / life, 0.0f, 1.0f);
    }
    float Size(size_t i, float age) const {
        float s = m_data.size[i];
        if (m_size.enabled)
            s *= m_size.size.Evaluate(
                age, m_sizeRandom
                         ? RandomFromSeed(m_data.seed[i], ParticleSystem::kSaltSizeOverLife)
                         : 1.0f);
        return s;
    }
    Color Tint(size_t i, float age) const {
        Color c = m_data.color[i];
        if (m_color.enabled)
            c = c * m_color.color.Evaluate(
                        age, m_colorRandom ? RandomFromSeed(m_data.seed[i],
                                                            ParticleSystem::kSaltColorOverLife)
                                           : 1.0f);
        return c;
    }

private:
    const ParticleSystem::Storage& m_data;
    const ParticleSystem::SizeOverLifetimeModule& m_size;
    const ParticleSystem::ColorOverLifetimeModule& m_color;
    bool m_sizeRandom, m_colorRandom;
};

}  // namespace rk::engine
