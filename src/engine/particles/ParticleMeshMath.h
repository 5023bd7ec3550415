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

// floor(x) without a library call, exact for every float (from 2^23 on floats are whole) but
// for -0, which gives +0: SSE2 has no rounding instruction, so std::floor is a call that stops a
// loop from vectorising.
inline float FloorFast(float x) {
    const bool small = std::abs(x) < 8388608.0f;
    const float t = float(int(small ? x : 0.0f));  // the select keeps the conversion defined
    return small ? (t > x ? t - 1.0f : t) : x;
}

// The sheet frame floor(x) clamped to 0 .. count - 1, clamped while still a float: converting a
// value past the int range or a NaN (a frame curve a script set that way) is undefined. A NaN
// fails the first compare and reads as frame 0. Selects only, so a loop over frames vectorises.
inline int SheetFrameIndex(float x, int count) {
    const float low = x >= 0.0f ? x : 0.0f;
    const float last = float(count - 1);
    return int(FloorFast(low <= last ? low : last));
}

// FastSinCos for |radians| < 65536, without branches so a loop over angles vectorises.
inline void FastSinCosInRange(float radians, float& s, float& c) {
    // Nearest quarter turn; pi/2 in three parts so q·part stays exact (Cody and Waite).
    const float q = FloorFast(radians * 0.636619772f + 0.5f);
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
    const float sq = swap ? cr : sr, cq = swap ? sr : cr;
    s = (quadrant & 2) ? -sq : sq;
    c = ((quadrant + 1) & 2) ? -cq : cq;
}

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
    FastSinCosInRange(radians, s, c);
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

}  // namespace rk::engine
