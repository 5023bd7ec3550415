/*
 * Runs particle systems from playback command to read-out. A frame hook shared by the enabled
 * systems calls Advance on a copy of their list, and Step then ages and moves the particles,
 * closes the gaps left by dead ones and emits new ones. Emit gives each new particle a seed, and
 * later random choices are derived again from that seed plus a salt, so they need no storage.
 * Positions stay in simulation space until WorldPosition or WorldFrame applies the transform.
 * RestartOne must size the arrays and reseed before the first Step of a run, since emission writes
 * only within the allocated capacity.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/particles/ParticleMeshMath.h"

namespace rk::engine {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kDegToRad = kPi / 180.0f;
// Floor for main.duration wherever it divides the cycle time, so a zero or negative duration still
// gives a finite cycle.
constexpr float kMinDuration = 1e-3f;
constexpr float kGravity = 9.81f;

// Salts of the per-particle randoms: one per value read from a seed.
enum Salt : uint32_t {
    // The order matters: each name takes the next number, so inserting one in the middle shifts
    // those after it and changes what an existing randomSeed produces. New salts belong at the
    // end.
    kSaltLifetime = 1,
    kSaltSpeed,
    kSaltSize,
    kSaltRotation,
    kSaltColor,
    kSaltShapeA,
    kSaltShapeB,
    kSaltShapeC,
    kSaltDirA,
    kSaltDirB,
    kSaltVelX,
    kSaltVelY,
    kSaltVelZ,
    kSaltSizeOverLife,
    kSaltColorOverLife,
    kSaltRotationOverLife,
    kSaltFrame,
};
// The header repeats three of these numbers for mesh builders. A mismatch would make a drawn size,
// colour or frame differ from what CurrentSize, CurrentColor and SheetFrame return, so it stops
// the build.
static_assert(kSaltSizeOverLife == ParticleSystem::kSaltSizeOverLife &&
              kSaltColorOverLife == ParticleSystem::kSaltColorOverLife &&
              kSaltFrame == ParticleSystem::kSaltFrame);

// Enabled systems in the order they were enabled, and the one hook that advances them.
std::vector<ParticleSystem*>& EnabledSystems() {
    static std::vector<ParticleSystem*> systems;
    return systems;
}
// Static so its storage is kept between frames, and copying the enabled list allocates only when
// the list outgrows it.
std::vector<ParticleSystem*>& AdvanceScratch() {
    static std::vector<ParticleSystem*> scratch;
    return scratch;
}
int g_animationHook = 0;
// Shared by the systems with useAutoRandomSeed. RestartOne moves it one step along a linear
// congruential sequence, relying on unsigned wraparound, so systems restarted together get
// different seeds.
uint32_t g_autoSeed = 0x5EED;

Vector3 Mul(Vector3 a, Vector3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// Picks a direction evenly over the sphere: equal slices of z cover equal areas, so z is drawn
// uniformly and the angle about it separately. With a = 0.5 and b = 0.25, z is 0, r is 1 and phi
// is 90 degrees, giving about (0, 1, 0). The max keeps rounding from passing a negative number to
// sqrt.
Vector3 UnitFromRandoms(float a, float b) {
    const float z = 2.0f * a - 1.0f;
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const float phi = 2.0f * kPi * b;
    return {r * std::cos(phi), r * std::sin(phi), z};
}

float FixedStep() {
    return Engine::Exists() ? float(Engine::Current().GetClock().FixedDeltaTime()) : 0.02f;
}

// Applies f to this system alone or to those in its subtree. The subtree list starts at the object
// itself, so self is reached through it, as are other particle systems on the same object.
template <class F>
void ForEachSystem(ParticleSystem* self, bool withChildren, F f) {
    if (!withChildren) {
        f(*self);
        return;
    }
    for (ParticleSystem* ps : ParticleSystem::InChildren(self->sceneObject())) f(*ps);
}

// Adds an object's own systems before descending, which gives the parent-first, depth-first order
// that InChildren promises.
void Collect(Transform* t, std::vector<ParticleSystem*>& out) {
    SceneObject* o = t->sceneObject();
    if (!o) return;
    for (ParticleSystem* ps : o->GetComponents<ParticleSystem>()) out.push_back(ps);
    for (int i = 0; i < t->ChildCount(); ++i) Collect(t->GetChild(i), out);
}
}  // namespace

ParticleSystem::ParticleSystem() = default;
ParticleSystem::~ParticleSystem() = default;

std::vector<ParticleSystem*> ParticleSystem::InChildren(SceneObject* object) {
    std::vector<ParticleSystem*> out;
    if (object) Collect(object->transform(), out);
    return out;
}

void ParticleSystem::Awake() {
    m_random.Reset(randomSeed);
}

// The first system to be enabled installs the frame hook and OnDisable of the last one removes it.
// Before Start has run, m_hadStart holds playback back; on later enables the system plays from
// here, but only if stopped, so a paused one stays paused.
void ParticleSystem::OnEnable() {
    auto& list = EnabledSystems();
    if (list.empty() && Engine::Exists()) {
        g_animationHook = Engine::Current().AddFrameHook(FramePhase::Animation, [] {
            // Copied: nothing a step does reaches scripts, but a system may be enabled from a
            // hook of the same phase.
            auto& scratch = AdvanceScratch();
            scratch = EnabledSystems();
            const Clock& clock = Engine::Current().GetClock();
            for (ParticleSystem* ps : scratch)
                ps->Advance(float(ps->main.useUnscaledTime ? clock.UnscaledDeltaTime()
                                                           : clock.DeltaTime()));
        });
    }
    list.push_back(this);
    if (m_hadStart && main.playOnAwake && m_state == State::Stopped) PlayOne();
}

void ParticleSystem::Start() {
    m_hadStart = true;
    if (main.playOnAwake && m_state == State::Stopped) PlayOne();
}

// Leaves the playback state and the particles as they are: a system disabled while playing is no
// longer advanced, and goes on from the same point when enabled again.
void ParticleSystem::OnDisable() {
    auto& list = EnabledSystems();
    std::erase(list, this);
    if (list.empty() && g_animationHook) {
        // The engine may already be gone when the last system is disabled; the stored id is
        // cleared either way.
        if (Engine::Exists()) Engine::Current().RemoveFrameHook(g_animationHook);
        g_animationHook = 0;
    }
}

void ParticleSystem::OnDestroy() {}

// Resizes each array of Storage to maxParticles, reading a negative value as 0. Particles are
// stored oldest first, so shrinking drops the newest. An array added to Storage must be resized
// here, copied in Step's compaction and filled in Emit.
void ParticleSystem::EnsureCapacity() {
    const size_t want = size_t(std::max(main.maxParticles, 0));
    if (want == m_capacity) return;
    for (auto* v : {&m_data.px, &m_data.py, &m_data.pz, &m_data.vx, &m_data.vy, &m_data.vz,
                    &m_data.rotation, &m_data.lifetime, &m_data.remaining, &m_data.size})
        v->resize(want);
    m_data.color.resize(want);
    m_data.seed.resize(want);
    m_capacity = want;
    m_count = std::min(m_count, want);
}

// Puts the system back at the start of its first cycle without touching m_state, which the callers
// set. The reseed comes before the start delay is drawn, so the delay too repeats for a given
// randomSeed.
void ParticleSystem::RestartOne() {
    EnsureCapacity();
    m_count = 0;
    m_time = 0.0f;
    m_emitCarry = 0.0f;
    m_burstsDone.assign(emission.bursts.size(), 0);
    // The new seed is written to the public randomSeed, so a run can be repeated by reading it
    // back and turning useAutoRandomSeed off.
    if (useAutoRandomSeed) randomSeed = (g_autoSeed = g_autoSeed * 1664525u + 1013904223u);
    m_random.Reset(randomSeed);
    m_delayLeft = std::max(0.0f, main.startDelay.Evaluate(0.0f, m_random.Value()));
    m_emitting = true;
    if (main.loop && main.prewarm) {
        // A whole cycle, run before the delay, so the first frame shows a full system.
        const float saveDelay = m_delayLeft;
        m_delayLeft = 0.0f;
        const float step = FixedStep();
        const float duration = std::max(main.duration, kMinDuration);
        // The last step is cut to what remains, so the steps add up to one duration: 0.05 s in
        // steps of 0.02 runs 0.02, 0.02 and 0.01.
        for (float done = 0.0f; done < duration; done += step)
            Step(std::min(step, duration - done));
        m_delayLeft = saveDelay;
    }
}

// Only a stopped system restarts. A paused one keeps its particles, cycle time and random sequence
// and simply goes on.
void ParticleSystem::PlayOne() {
    if (m_state == State::Playing) return;
    if (m_state == State::Stopped) RestartOne();
    m_state = State::Playing;
}

void ParticleSystem::Play(bool withChildren) {
    ForEachSystem(this, withChildren, [](ParticleSystem& ps) { ps.PlayOne(); });
}

void ParticleSystem::Pause(bool withChildren) {
    ForEachSystem(this, withChildren, [](ParticleSystem& ps) {
        if (ps.m_state == State::Playing) ps.m_state = State::Paused;
    });
}

// With StopEmitting, a system that still holds particles keeps its state, and Step sets it to
// Stopped once the last one has died. With no particles left to wait for, it stops here.
void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForEachSystem(this, withChildren, [behavior](ParticleSystem& ps) {
        ps.m_emitting = false;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear || ps.m_count == 0) {
            ps.ClearOne();
            ps.m_state = State::Stopped;
        }
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEachSystem(this, withChildren, [](ParticleSystem& ps) { ps.ClearOne(); });
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart, bool fixedTimeStep) {
    ForEachSystem(this, withChildren, [&](ParticleSystem& ps) {
        if (restart || ps.m_state == State::Stopped) {
            ps.RestartOne();
            ps.m_state = State::Paused;
        }
        // Negative and non-finite times count as 0, so the loop below has a finite amount to
        // consume. Without fixedTimeStep the step equals the whole time and the loop runs once.
        float left = std::isfinite(t) ? std::max(t, 0.0f) : 0.0f;
        const float step = fixedTimeStep ? FixedStep() : left;
        while (left > 0.0f) {
            const float dt = std::min(step, left);
            // simulationSpeed scales the step but not the countdown: at speed 2, simulating 1 s
            // moves the particles by 2 s.
            ps.Step(dt * ps.main.simulationSpeed);
            left -= dt;
        }
        // A one-shot system simulated past its end has stopped by itself.
        if (ps.m_state == State::Playing) ps.m_state = State::Paused;
    });
}

// A system that is emitting but has no particles yet, such as one waiting out its start delay,
// counts as alive, and so does a paused one. The const_cast is there because ForEachSystem hands
// out mutable references; the callback only reads.
bool ParticleSystem::IsAlive(bool withChildren) const {
    bool alive = false;
    ForEachSystem(const_cast<ParticleSystem*>(this), withChildren, [&](ParticleSystem& ps) {
        alive = alive || (ps.m_state != State::Stopped && (ps.m_emitting || ps.m_count > 0));
    });
    return alive;
}

void ParticleSystem::Advance(float dt) {
    // Written as a negated comparison so that a NaN delta is rejected along with zero and negative
    // ones.
    if (m_state != State::Playing || !(dt > 0.0f)) return;
    Step(dt * main.simulationSpeed);
}

// The scale Emit applies to spawn positions. Only Hierarchy takes in the parents' scale; Local and
// Shape use the object's own.
Vector3 ParticleSystem::ScaleForShape() const {
    const Transform* t = transform();
    if (!t) return {1, 1, 1};
    return main.scalingMode == ParticleSystemScalingMode::Hierarchy ? t->LossyScale()
                                                                    : t->LocalScale();
}

// Runs in a fixed order: move and age, remove the dead, then emit. Removal first frees room under
// maxParticles for this step's emission, and emission last means a new particle is neither aged
// nor moved in the step that creates it.
void ParticleSystem::Step(float dt) {
    if (!(dt > 0.0f)) return;
    if (size_t(std::max(main.maxParticles, 0)) != m_capacity) EnsureCapacity();
    const float duration = std::max(main.duration, kMinDuration);
    const float cycleT = std::clamp(m_time / duration, 0.0f, 1.0f);

    // Gravity pulls down the world's y; local particles feel it in the system's own frame.
    const MinMaxCurve& g = main.gravityModifier;
    // A random gravity mode draws from m_random once per step for all particles together, so the
    // later random sequence depends on how many steps were taken. Other modes draw nothing.
    Vector3 gravity{0.0f, -kGravity * g.Evaluate(cycleT, g.IsRandom() ? m_random.Value() : 1.0f),
                    0.0f};
    const Transform* tr = transform();
    if (main.simulationSpace == ParticleSystemSimulationSpace::Local && tr && gravity.y != 0.0f)
        gravity = Quaternion::Inverse(tr->Rotation()) * gravity;
    const float gx = gravity.x * dt, gy = gravity.y * dt, gz = gravity.z * dt;
    const bool spinCurve = rotationOverLifetime.enabled && !rotationOverLifetime.z.IsConstant();
    // A constant spin is the same for all particles and is folded into the main loop; a curve or
    // random spin needs each particle's age and seed and is left to the second loop.
    const float spin =
        rotationOverLifetime.enabled && !spinCurve ? rotationOverLifetime.z.constant() * dt : 0.0f;

    // Integration over plain arrays first (the compiler vectorises it), the per-particle curves
    // and the removal of the dead after, only when they are needed.
    const size_t n = m_count;
    float* px = m_data.px.data();
    float* py = m_data.py.data();
    float* pz = m_data.pz.data();
    float* vx = m_data.vx.data();
    float* vy = m_data.vy.data();
    float* vz = m_data.vz.data();
    float* rot = m_data.rotation.data();
    float* rem = m_data.remaining.data();
    size_t dead = 0;
    for (size_t i = 0; i < n; ++i) {
        rem[i] -= dt;
        dead += rem[i] <= 0.0f;
        // Velocity is updated before position, so the position uses the new velocity. Swapping the
        // two would change the trajectories.
        vx[i] += gx;
        vy[i] += gy;
        vz[i] += gz;
        px[i] += vx[i] * dt;
        py[i] += vy[i] * dt;
        pz[i] += vz[i] * dt;
        rot[i] += spin;
    }
    if (velocityOverLifetime.enabled || spinCurve) {
        for (size_t i = 0; i < n; ++i) {
            // Dead particles are still in the arrays here with remaining at or below zero;
            // RelativeAge clamps their age to 1, so the curves are not read past their end.
            const float age = RelativeAge(i);
            if (velocityOverLifetime.enabled) {
                // Added to the position only, never to the stored velocity, so it does not build
                // up from step to step.
                const Vector3 v = OverLifetimeVelocity(i);
                px[i] += v.x * dt;
                py[i] += v.y * dt;
                pz[i] += v.z * dt;
            }
            if (spinCurve)
                rot[i] += rotationOverLifetime.z.Evaluate(
                              age, RandomFromSeed(m_data.seed[i], kSaltRotationOverLife)) *
                          dt;
        }
    }
    if (dead) {
        // Keeps the survivors in emission order (oldest first).
        size_t w = 0;
        // Compacts in place. The write index w never passes the read index i, so no particle is
        // overwritten before it has been read, and nothing is copied until the first gap.
        for (size_t i = 0; i < n; ++i) {
            if (rem[i] <= 0.0f) continue;
            if (w != i) {
                px[w] = px[i], py[w] = py[i], pz[w] = pz[i];
                vx[w] = vx[i], vy[w] = vy[i], vz[w] = vz[i];
                rot[w] = rot[i], rem[w] = rem[i];
                m_data.lifetime[w] = m_data.lifetime[i];
                m_data.size[w] = m_data.size[i];
                m_data.color[w] = m_data.color[i];
                m_data.seed[w] = m_data.seed[i];
            }
            ++w;
        }
        m_count = w;
    }

    // Emission over the part of the step after the start delay, cycle by cycle.
    float emitDt = dt;
    if (m_delayLeft > 0.0f) {
        // Only the part of the step beyond the delay emits: with 0.01 s of delay left and a step
        // of 0.02 s, emission covers the last 0.01 s.
        const float d = std::min(m_delayLeft, emitDt);
        m_delayLeft -= d;
        emitDt -= d;
    }
    if (m_emitting && emitDt > 0.0f) {
        float t0 = m_time, t1 = m_time + emitDt;
        // A long step over a short looping cycle emits at most a few cycles' worth.
        for (int guard = 0; guard < 64; ++guard) {
            // Each pass covers the stretch up to the end of the cycle. With a duration of 1, a
            // time of 0.95 and a step of 0.1, the first pass emits for 0.05 s up to 1.0, then t1
            // wraps to 0.05 and a second pass emits from 0 to 0.05.
            const float segEnd = std::min(t1, duration);
            if (emission.enabled) {
                const MinMaxCurve& r = emission.rateOverTime;
                const float rate = std::max(
                    0.0f, r.Evaluate(t0 / duration, r.IsRandom() ? m_random.Value() : 1.0f));
                // Fractions of a particle are carried over: a rate of 10 with steps of 0.02 s adds
                // 0.2 each time and yields one particle every fifth step.
                m_emitCarry += rate * (segEnd - t0);
                // Within a hair of a whole particle counts as one: steps of 0.02 s sum a
                // little short of the second in floats.
                const int whole = int(std::min(m_emitCarry + 1e-4f, 1e7f));
                // Can leave the carry slightly below zero after the rounding above; that small
                // debt goes into the next step, so the long-run rate holds.
                m_emitCarry -= float(whole);
                if (whole > 0) Emit(whole, t0 / duration);
                // The burst list may be edited during play; entries added at the end start with no
                // cycles fired.
                m_burstsDone.resize(emission.bursts.size(), 0);
                for (size_t b = 0; b < emission.bursts.size(); ++b) {
                    const ParticleBurst& burst = emission.bursts[b];
                    const float interval = std::max(burst.repeatInterval, 1e-3f);
                    while (burst.cycleCount <= 0 || m_burstsDone[b] < burst.cycleCount) {
                        const float at = burst.time + float(m_burstsDone[b]) * interval;
                        // A burst due exactly at the end of the stretch is left for a later one,
                        // so it does not fire twice. This test also ends the loop for bursts that
                        // repeat without limit.
                        if (at >= segEnd) break;
                        // Counted before the probability roll, so a failed roll uses up that
                        // repeat rather than being tried again.
                        ++m_burstsDone[b];
                        if (burst.probability < 1.0f && m_random.Value() >= burst.probability)
                            continue;
                        const int lo = std::max(0, std::min(burst.minCount, burst.maxCount));
                        const int hi = std::max(0, std::max(burst.minCount, burst.maxCount));
                        // The + 1 gives the upper bound a share equal to the others: for 10 to 12,
                        // a draw of 0.5 gives 10 + int(1.5) = 11. The min with hi in the call
                        // below covers a draw of exactly 1.
                        const int count = lo + int(m_random.Value() * float(hi - lo + 1));
                        Emit(std::min(count, hi), std::min(at, duration) / duration);
                    }
                }
            }
            if (t1 < duration) {
                m_time = t1;
                break;
            }
            if (!main.loop) {
                m_time = duration;
                m_emitting = false;
                break;
            }
            t1 -= duration;
            t0 = 0.0f;
            m_time = t1;
            // Bursts are counted per cycle, so a loop makes them all due again.
            std::fill(m_burstsDone.begin(), m_burstsDone.end(), 0);
        }
    } else if (!m_emitting) {
        m_time = std::min(m_time + emitDt, duration);
    }
    // Covers both a one-shot system that has reached its end and one told to stop emitting.
    if (!m_emitting && m_count == 0) m_state = State::Stopped;
}

// Appends up to count particles and drops the rest without queuing them once capacity is reached.
// cycleT is the position in the cycle, 0 to 1, at which the start curves are read.
void ParticleSystem::Emit(int count, float cycleT) {
    const Transform* tr = transform();
    const bool world = main.simulationSpace == ParticleSystemSimulationSpace::World;
    const Quaternion shapeRot = Quaternion::Euler(shape.rotation);
    const bool shapeScaled = main.scalingMode == ParticleSystemScalingMode::Shape;
    const Vector3 ownScale = tr ? ScaleForShape() : Vector3{1, 1, 1};
    for (int k = 0; k < count && m_count < m_capacity; ++k) {
        const size_t i = m_count++;
        // One draw from the system's sequence per particle; the start values, shape and direction
        // below come from this seed through separate salts, so adding a use of one salt does not
        // disturb the others.
        const uint32_t seed = m_random.Next();
        auto rnd = [seed](uint32_t salt) { return RandomFromSeed(seed, salt); };
        Vector3 p, d{0, 0, 1};
        if (shape.enabled) {
            const float thickness = std::clamp(shape.radiusThickness, 0.0f, 1.0f);
            switch (shape.shapeType) {
                case ParticleSystemShapeType::Sphere: {
                    d = UnitFromRandoms(rnd(kSaltShapeA), rnd(kSaltShapeB));
                    // The cube root spreads particles evenly through the volume instead of
                    // crowding the centre. A random of 0.125 has root 0.5, which puts the particle
                    // at half the radius with thickness 1, at 0.75 with thickness 0.5 and on the
                    // surface with thickness 0.
                    const float r =
                        shape.radius * (1.0f + (std::cbrt(rnd(kSaltShapeC)) - 1.0f) * thickness);
                    p = d * r;
                    break;
                }
                case ParticleSystemShapeType::Cone: {
                    const float theta = shape.arc * kDegToRad * rnd(kSaltShapeA);
                    const float rr = 1.0f + (std::sqrt(rnd(kSaltShapeB)) - 1.0f) * thickness;
                    // The tilt grows with the distance from the axis: at angle 25, a particle at
                    // the centre flies straight along z, one halfway out leans 12.5 degrees and
                    // one on the rim the full 25.
                    const float spread = std::clamp(shape.angle, 0.0f, 90.0f) * kDegToRad * rr;
                    p = Vector3{std::cos(theta), std::sin(theta), 0.0f} * (shape.radius * rr);
                    d = {std::cos(theta) * std::sin(spread), std::sin(theta) * std::sin(spread),
                         std::cos(spread)};
                    break;
                }
                case ParticleSystemShapeType::Box:
                    // A unit cube about the origin, given its size by shape.scale below; the
                    // direction stays along z.
                    p = {rnd(kSaltShapeA) - 0.5f, rnd(kSaltShapeB) - 0.5f, rnd(kSaltShapeC) - 0.5f};
                    break;
                case ParticleSystemShapeType::Circle: {
                    const float theta = shape.arc * kDegToRad * rnd(kSaltShapeA);
                    const float rr = 1.0f + (std::sqrt(rnd(kSaltShapeB)) - 1.0f) * thickness;
                    d = {std::cos(theta), std::sin(theta), 0.0f};
                    p = d * (shape.radius * rr);
                    break;
                }
                case ParticleSystemShapeType::SingleSidedEdge:
                    p = {(2.0f * rnd(kSaltShapeA) - 1.0f) * shape.radius, 0.0f, 0.0f};
                    d = {0.0f, 1.0f, 0.0f};
                    break;
            }
            if (shape.randomDirectionAmount > 0.0f) {
                const Vector3 r = UnitFromRandoms(rnd(kSaltDirA), rnd(kSaltDirB));
                d = Vector3::LerpUnclamped(d, r,
                                           std::clamp(shape.randomDirectionAmount, 0.0f, 1.0f));
                const float m = d.Magnitude();
                // Blending two opposed unit vectors can cancel to almost nothing, which cannot be
                // normalised; the random direction is used alone then.
                d = m > 1e-6f ? d / m : r;
            }
            p = shapeRot * Mul(shape.scale, p) + shape.position;
            d = shapeRot * d;
        }
        // Shape mode bakes the scale into the stored position, since WorldPosition and WorldFrame
        // leave it out for that mode.
        if (shapeScaled) p = Mul(ownScale, p);
        const float speed = main.startSpeed.Evaluate(cycleT, rnd(kSaltSpeed));
        Vector3 v = d * speed;
        if (world && tr) {
            const Quaternion rot = tr->Rotation();
            // World particles are never transformed again, so the full transform is applied now.
            // In Shape mode p is already scaled, and scaling it here as well would apply it twice.
            // The velocity is rotated but not scaled.
            p = tr->Position() + rot * (shapeScaled ? p : Mul(ownScale, p));
            v = rot * v;
        }
        m_data.px[i] = p.x, m_data.py[i] = p.y, m_data.pz[i] = p.z;
        m_data.vx[i] = v.x, m_data.vy[i] = v.y, m_data.vz[i] = v.z;
        const float life =
            std::max(main.startLifetime.Evaluate(cycleT, rnd(kSaltLifetime)), kMinLifetime);
        m_data.lifetime[i] = life;
        m_data.remaining[i] = life;
        m_data.size[i] = main.startSize.Evaluate(cycleT, rnd(kSaltSize));
        m_data.rotation[i] = main.startRotation.Evaluate(cycleT, rnd(kSaltRotation));
        m_data.color[i] = main.startColor.Evaluate(cycleT, rnd(kSaltColor));
        m_data.seed[i] = seed;
    }
}

// Runs from 0 at birth to 1 at death: a lifetime of 5 with 4 left gives 0.2.
float ParticleSystem::RelativeAge(size_t i) const {
    const float life = std::max(m_data.lifetime[i], kMinLifetime);
    return std::clamp(1.0f - m_data.remaining[i] / life, 0.0f, 1.0f);
}

float ParticleSystem::CurrentSize(size_t i, float age) const {
    float s = m_data.size[i];
    if (sizeOverLifetime.enabled) {
        const MinMaxCurve& c = sizeOverLifetime.size;
        // The random is derived from the seed on each call, so a particle keeps the same place
        // between its two curves for life instead of flickering from frame to frame.
        s *= c.Evaluate(age,
                        c.IsRandom() ? RandomFromSeed(m_data.seed[i], kSaltSizeOverLife) : 1.0f);
    }
    return s;
}

Color ParticleSystem::CurrentColor(size_t i, float age) const {
    Color c = m_data.color[i];
    if (colorOverLifetime.enabled) {
        const MinMaxGradient& g = colorOverLifetime.color;
        c = c * g.Evaluate(
                    age, g.IsRandom() ? RandomFromSeed(m_data.seed[i], kSaltColorOverLife) : 1.0f);
    }
    return c;
}

// Must agree with WorldPosition for each scaling mode. World-space systems, and those with no
// transform, get the default identity frame.
ParticleSystem::Frame ParticleSystem::WorldFrame() const {
    Frame f;
    const Transform* t = transform();
    if (main.simulationSpace == ParticleSystemSimulationSpace::World || !t) return f;
    if (main.scalingMode == ParticleSystemScalingMode::Hierarchy) {
        f.origin = t->TransformPoint({0, 0, 0});
        // Transforming the unit points and subtracting the origin recovers the axes of the whole
        // parent chain, including its scale.
        f.axisX = t->TransformPoint({1, 0, 0}) - f.origin;
        f.axisY = t->TransformPoint({0, 1, 0}) - f.origin;
        f.axisZ = t->TransformPoint({0, 0, 1}) - f.origin;
        return f;
    }
    const Quaternion r = t->Rotation();
    const Vector3 s =
        main.scalingMode == ParticleSystemScalingMode::Local ? t->LocalScale() : Vector3{1, 1, 1};
    f.origin = t->Position();
    f.axisX = r * Vector3{s.x, 0, 0};
    f.axisY = r * Vector3{0, s.y, 0};
    f.axisZ = r * Vector3{0, 0, s.z};
    return f;
}

// The result is in simulation space: Step adds it straight to the stored position, so for a
// world-space system it follows the world's axes whatever the object's rotation.
Vector3 ParticleSystem::OverLifetimeVelocity(size_t i) const {
    if (!velocityOverLifetime.enabled) return {};
    const float age = RelativeAge(i);
    const uint32_t s = m_data.seed[i];
    return {velocityOverLifetime.x.Evaluate(age, RandomFromSeed(s, kSaltVelX)),
            velocityOverLifetime.y.Evaluate(age, RandomFromSeed(s, kSaltVelY)),
            velocityOverLifetime.z.Evaluate(age, RandomFromSeed(s, kSaltVelZ))};
}

Vector3 ParticleSystem::WorldPosition(size_t i) const {
    const Vector3 p{m_data.px[i], m_data.py[i], m_data.pz[i]};
    const Transform* t = transform();
    if (main.simulationSpace == ParticleSystemSimulationSpace::World || !t) return p;
    switch (main.scalingMode) {
        case ParticleSystemScalingMode::Hierarchy:
            return t->TransformPoint(p);
        case ParticleSystemScalingMode::Local:
            return t->Position() + t->Rotation() * Mul(t->LocalScale(), p);
        case ParticleSystemScalingMode::Shape:
            return t->Position() + t->Rotation() * p;
    }
    return p;
}

// If out is too small, the newest particles are the ones left out. Positions and velocities are as
// stored, so in a local-space system they are relative to the object.
int ParticleSystem::GetParticles(std::span<Particle> out) const {
    const size_t n = std::min(out.size(), m_count);
    for (size_t i = 0; i < n; ++i) {
        Particle& p = out[i];
        p.position = {m_data.px[i], m_data.py[i], m_data.pz[i]};
        p.velocity = {m_data.vx[i], m_data.vy[i], m_data.vz[i]};
        p.rotation3D = {0.0f, 0.0f, m_data.rotation[i] / kDegToRad};
        p.startLifetime = m_data.lifetime[i];
        p.remainingLifetime = m_data.remaining[i];
        p.randomSeed = m_data.seed[i];
        p.startSize = m_data.size[i];
        p.startColor = m_data.color[i];
        const float s = CurrentSize(i);
        p.size3D = {s, s, s};
        p.color = CurrentColor(i);
    }
    return int(n);
}

Rect ParticleSystem::SheetTile(const TextureSheetAnimationModule& sheet, float startLifetime,
                               float remainingLifetime, uint32_t seed) {
    return TileRect(std::max(sheet.numTilesX, 1), std::max(sheet.numTilesY, 1),
                    SheetFrame(sheet, startLifetime, remainingLifetime, seed));
}

int ParticleSystem::SheetFrame(const TextureSheetAnimationModule& sheet, float startLifetime,
                               float remainingLifetime, uint32_t seed) {
    const int tx = std::max(sheet.numTilesX, 1), ty = std::max(sheet.numTilesY, 1);
    const int cycles = std::max(sheet.cycleCount, 1);
    const float life = std::max(startLifetime, kMinLifetime);
    const float age = std::max(life - remainingLifetime, 0.0f);
    // One cycle (the usual case) skips a division that would give `life` exactly anyway.
    const float cycle = cycles == 1 ? life : life / float(cycles);
    // Counts the cycles passed, and the fraction is the place within the current one: a lifetime
    // of 4 with 2 cycles and 3 s of age gives 1.5 laps, so t is 0.5.
    const float laps = age / cycle;
    const float t = laps - std::floor(laps);  // the age modulo the cycle, over the cycle
    const MinMaxCurve& frames = sheet.frameOverTime;
    const float f = frames.Evaluate(t, frames.IsRandom() ? RandomFromSeed(seed, kSaltFrame) : 1.0f);
    int frame = 0;
    if (sheet.animation == ParticleSystemAnimationType::WholeSheet) {
        frame = SheetFrameIndex(f * float(tx * ty), tx * ty);
    } else if (sheet.animation == ParticleSystemAnimationType::SingleRow) {
        int row = std::clamp(sheet.rowIndex, 0, ty - 1);
        if (sheet.rowMode == ParticleSystemAnimationRowMode::Random) {
            // The row depends on the seed alone, so a particle stays on one row for its whole
            // life.
            ParticleRandom r(seed);
            row = int(r.Next() % uint32_t(ty));
        }
        // Frames are numbered row by row: column 1 of row 2 in a sheet 4 wide is 1 + 4 * 2 = 9.
        frame = SheetFrameIndex(f * float(tx), tx) + tx * row;
    }
    return frame;
}

// Frames count from the top-left tile, while the rectangle's y grows upwards, hence the flipped
// row. In a 4 by 2 sheet, frame 5 is column 1 of the bottom row: x 0.25, y 0, width 0.25, height
// 0.5.
Rect ParticleSystem::TileRect(int tx, int ty, int frame) {
    const int column = frame % tx, rowFromTop = frame / tx;
    return {float(column) / float(tx), float(ty - 1 - rowFromTop) / float(ty), 1.0f / float(tx),
            1.0f / float(ty)};
}

}  // namespace rk::engine
