#pragma once
// A particle system: a component that emits, moves and ages particles by its modules, advanced
// by the engine once a frame after the late per-frame calls (FramePhase::Animation), by scaled
// time (or unscaled, as main.useUnscaledTime says). Particles are kept as structure-of-arrays
// sized to main.maxParticles when the system first plays; nothing is allocated per frame after
// that. The same randomSeed (with useAutoRandomSeed off) gives the same particles on every run.
// Playback commands take a withChildren flag that applies them to every system in the subtree
// (this one first, then depth first in child order). With main.playOnAwake the system starts
// playing at its Start call (so the code that made it can set it up first) and again each
// time it is re-enabled while stopped. Owned by its SceneObject; main thread only.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/particles/MinMaxCurve.h"

namespace rk::engine {

class SceneObject;

enum class ParticleSystemSimulationSpace : int { Local = 0, World = 1 };
// What the transform's scale acts on: Hierarchy (the whole chain) and Local (the own scale)
// scale positions and sizes; Shape scales the emission shape only.
enum class ParticleSystemScalingMode : int { Hierarchy = 0, Local = 1, Shape = 2 };
enum class ParticleSystemShapeType : int {
    Sphere = 0,
    Cone = 4,
    Box = 5,
    Circle = 10,
    SingleSidedEdge = 12
};
enum class ParticleSystemAnimationType : int { WholeSheet = 0, SingleRow = 1 };
enum class ParticleSystemAnimationRowMode : int { Custom = 0, Random = 1 };
enum class ParticleSystemStopBehavior : int { StopEmittingAndClear = 0, StopEmitting = 1 };

// One particle as read out by GetParticles. Rotation in degrees; size and colour are the
// current ones (start values times the over-lifetime modules).
struct Particle {
    Vector3 position;
    Vector3 velocity;  // the particle's own, without velocity over lifetime
    Vector3 rotation3D;
    float startLifetime = 0.0f;
    float remainingLifetime = 0.0f;
    uint32_t randomSeed = 0;
    float startSize = 0.0f;
    Color startColor = Color::White();
    Vector3 size3D;
    Color color = Color::White();
};

struct ParticleBurst {
    ParticleBurst() = default;
    ParticleBurst(float time, int count) : time(time), minCount(count), maxCount(count) {}
    ParticleBurst(float time, int minCount, int maxCount, int cycleCount, float repeatInterval)
        : time(time),
          minCount(minCount),
          maxCount(maxCount),
          cycleCount(cycleCount),
          repeatInterval(repeatInterval) {}
    float time = 0.0f;
    int minCount = 30;
    int maxCount = 30;
    int cycleCount = 1;  // 0: every repeatInterval for the rest of the cycle
    float repeatInterval = 0.01f;
    float probability = 1.0f;
};

class ParticleSystem : public Component {
    RK_COMPONENT(ParticleSystem)
    ParticleSystem();
    ~ParticleSystem() override;

    struct MainModule {
        float duration = 5.0f;
        bool loop = true;
        bool prewarm = false;  // a looping system starts as if it had run one whole cycle
        MinMaxCurve startDelay = 0.0f;
        MinMaxCurve startLifetime = 5.0f;
        MinMaxCurve startSpeed = 5.0f;
        MinMaxCurve startSize = 1.0f;
        MinMaxCurve startRotation = 0.0f;  // radians, about the view axis
        MinMaxGradient startColor;
        MinMaxCurve gravityModifier = 0.0f;  // times 9.81 units/s², down the world's y
        float simulationSpeed = 1.0f;
        ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
        ParticleSystemScalingMode scalingMode = ParticleSystemScalingMode::Local;
        bool playOnAwake = true;
        bool useUnscaledTime = false;
        int maxParticles = 1000;
    };
    struct EmissionModule {
        bool enabled = true;
        MinMaxCurve rateOverTime = 10.0f;  // particles per second, along the cycle
        std::vector<ParticleBurst> bursts;
    };
    struct ShapeModule {
        bool enabled = true;
        ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
        float angle = 25.0f;  // cone, degrees
        float radius = 1.0f;
        float radiusThickness = 1.0f;  // 1: the whole area, 0: the rim only
        float arc = 360.0f;            // cone and circle, degrees
        Vector3 position;
        Vector3 rotation;                 // degrees
        Vector3 scale{1.0f, 1.0f, 1.0f};  // the box's size too
        float randomDirectionAmount = 0.0f;
    };
    struct VelocityOverLifetimeModule {
        bool enabled = false;
        MinMaxCurve x, y, z;
    };
    struct ColorOverLifetimeModule {
        bool enabled = false;
        MinMaxGradient color;
    };
    struct SizeOverLifetimeModule {
        bool enabled = false;
        MinMaxCurve size = MinMaxCurve(1.0f, ParticleCurve::Linear(0.0f, 1.0f));
    };
    struct RotationOverLifetimeModule {
        bool enabled = false;
        MinMaxCurve z = 0.7853982f;  // radians per second, about the view axis
    };
    struct TextureSheetAnimationModule {
        bool enabled = false;
        int numTilesX = 1;
        int numTilesY = 1;
        ParticleSystemAnimationType animation = ParticleSystemAnimationType::WholeSheet;
        MinMaxCurve frameOverTime = MinMaxCurve(1.0f, ParticleCurve::Linear(0.0f, 1.0f));
        int cycleCount = 1;
        int rowIndex = 0;
        ParticleSystemAnimationRowMode rowMode = ParticleSystemAnimationRowMode::Custom;
    };

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    VelocityOverLifetimeModule velocityOverLifetime;
    ColorOverLifetimeModule colorOverLifetime;
    SizeOverLifetimeModule sizeOverLifetime;
    RotationOverLifetimeModule rotationOverLifetime;
    TextureSheetAnimationModule textureSheetAnimation;
    uint32_t randomSeed = 0;
    bool useAutoRandomSeed = false;  // a new seed on every restart

    // Playback. Play resumes a paused system, or starts a stopped one from the beginning.
    void Play(bool withChildren = true);
    void Pause(bool withChildren = true);
    // StopEmitting lets the particles live out their lives (the system stops when the last one
    // dies); StopEmittingAndClear stops at once.
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Clear(bool withChildren = true);
    // Fast-forwards by `t` seconds (in steps of the engine's fixed step when fixedTimeStep is
    // set), from the beginning when `restart` is (or when it was stopped); the system is paused
    // afterwards, or stopped when a one-shot system ran past its end.
    void Simulate(float t, bool withChildren = true, bool restart = true,
                  bool fixedTimeStep = true);
    // Playing, or holding particles.
    bool IsAlive(bool withChildren = true) const;

    bool isPlaying() const { return m_state == State::Playing; }
    bool isPaused() const { return m_state == State::Paused; }
    bool isStopped() const { return m_state == State::Stopped; }
    bool isEmitting() const { return m_state == State::Playing && m_emitting; }
    int particleCount() const { return int(m_count); }
    // Seconds into the current cycle (the start delay not counted).
    float time() const { return m_time; }

    // Copies the live particles, oldest first, into `out`; returns how many were copied.
    int GetParticles(std::span<Particle> out) const;
    // The systems on `object` and below it: the object's first, then depth first.
    static std::vector<ParticleSystem*> InChildren(SceneObject* object);

    // One step of simulation; what the frame does with the frame's delta.
    void Advance(float dt);

    // The live particles' storage, for the renderers and the benchmark: index i < particleCount.
    struct Storage {
        std::vector<float> px, py, pz, vx, vy, vz;
        std::vector<float> rotation, lifetime, remaining, size;
        std::vector<Color> color;
        std::vector<uint32_t> seed;
    };
    const Storage& storage() const { return m_data; }
    Storage& storage() { return m_data; }

    // Current values of particle i, as the renderers draw it.
    float RelativeAge(size_t i) const;
    float CurrentSize(size_t i) const { return CurrentSize(i, RelativeAge(i)); }
    Color CurrentColor(size_t i) const { return CurrentColor(i, RelativeAge(i)); }
    float CurrentSize(size_t i, float relativeAge) const;
    Color CurrentColor(size_t i, float relativeAge) const;
    Vector3 OverLifetimeVelocity(size_t i) const;
    // The world position of particle i (local particles go through the transform).
    Vector3 WorldPosition(size_t i) const;
    // What WorldPosition does, as origin + x·axisX + y·axisY + z·axisZ of the stored position.
    struct Frame {
        Vector3 origin, axisX{1, 0, 0}, axisY{0, 1, 0}, axisZ{0, 0, 1};
    };
    Frame WorldFrame() const;

    // The sheet tile particle i shows: its rectangle in texture coordinates. Tile counts below
    // 1, a cycle count below 1 and a lifetime of 0 are read as 1, 1 and a tiny lifetime, so no
    // division by zero can happen.
    static Rect SheetTile(const TextureSheetAnimationModule& sheet, float startLifetime,
                          float remainingLifetime, uint32_t seed);
    // SheetTile in two halves: the frame index (0 .. tiles - 1), and that frame's rectangle in
    // a sheet of tilesX by tilesY (both at least 1).
    static int SheetFrame(const TextureSheetAnimationModule& sheet, float startLifetime,
                          float remainingLifetime, uint32_t seed);
    static Rect TileRect(int tilesX, int tilesY, int frame);
    static constexpr float kMinLifetime = 1e-4f;
    // The salts of the per-particle randoms CurrentSize, CurrentColor and SheetFrame read, for
    // mesh builders that evaluate them inline.
    static constexpr uint32_t kSaltSizeOverLife = 14, kSaltColorOverLife = 15, kSaltFrame = 17;

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    enum class State { Stopped, Playing, Paused };

    void PlayOne();
    void RestartOne();
    void EnsureCapacity();
    void Step(float dt);
    void Emit(int count, float cycleT);
    void ClearOne() { m_count = 0; }
    Vector3 ScaleForShape() const;

    Storage m_data;
    size_t m_count = 0;
    size_t m_capacity = 0;
    State m_state = State::Stopped;
    bool m_emitting = false;
    float m_delayLeft = 0.0f;
    float m_time = 0.0f;
    float m_emitCarry = 0.0f;
    std::vector<int> m_burstsDone;  // cycles of each burst fired in this loop
    ParticleRandom m_random;
    bool m_hadStart = false;
};

}  // namespace rk::engine
