#pragma once
// A system's per-particle looks for the mesh builders, computed one value at a time over all
// particles (relative age, size, colour, sheet frame, sin and cos of the rotation) so each pass is
// a short loop the compiler can vectorise; the values are bit for bit those of
// ParticleSystem::RelativeAge, CurrentSize, CurrentColor, SheetFrame and FastSinCos. The scratch
// arrays only grow, so a warm frame allocates nothing. Main thread only, one system at a time.
#include <cstddef>
#include <vector>

#include "engine/Math.h"
#include "engine/particles/ParticleSystem.h"

namespace rk::engine {

class ParticleMeshPasses {
public:
    // Fills the arrays for particles [0, particleCount): the frames when the sheet is on, sin and
    // cos of the stored rotation when `rotations` is.
    void Run(const ParticleSystem& ps, bool rotations);

    const float* age() const { return m_age.data(); }
    const float* size() const { return m_size.data(); }  // the start size times size over life
    const Color* color() const { return m_color.data(); }
    const int* frame() const { return m_frame.data(); }
    const float* sin() const { return m_sin.data(); }
    const float* cos() const { return m_cos.data(); }

    // The batch forms of the module evaluations, for `n` particles; `t` is the curve time and
    // `seed` the particles' seeds, read with `salt` when the value is random between two.
    // `spare` holds n values of scratch for the two-curve modes.
    static void Evaluate(const MinMaxCurve& c, const float* t, const uint32_t* seed, uint32_t salt,
                         float* out, float* spare, size_t n);
    static void Evaluate(const MinMaxGradient& g, const float* t, const uint32_t* seed,
                         uint32_t salt, Color* out, Color* spare, size_t n);
    // FastSinCos over `n` angles.
    static void SinCos(const float* radians, float* s, float* c, size_t n);

private:
    void Frames(const ParticleSystem& ps, size_t n);

    std::vector<float> m_age, m_size, m_spare, m_sin, m_cos;
    std::vector<Color> m_color, m_spareColor;
    std::vector<int> m_frame;
};

}  // namespace rk::engine
