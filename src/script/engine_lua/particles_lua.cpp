// Particles as scripts see them: the system and its renderer (components, through handles), and
// the values their settings take. The modules' settings are flat properties of the system, named
// after their module (emissionEnabled, shapeRadius, textureSheetTilesX, ...).
#include <stdexcept>
#include <string>

#include "engine/ComponentRegistry.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/render/Material.h"
#include "script/EngineSurface.h"

namespace rk::script {

using engine::Color;
using engine::CurveKey;
using engine::GradientKey;
using engine::MinMaxCurve;
using engine::MinMaxGradient;
using engine::Particle;
using engine::ParticleBurst;
using engine::ParticleCurve;
using engine::ParticleGradient;
using engine::ParticleSystem;
using engine::ParticleSystemRenderer;
using PS = ParticleSystem;

namespace {
// A module setting as a property: ps.<module>.<member>.
template <auto Module, auto Member>
auto Get() {
    // Both member pointers are template arguments, so the lambda captures nothing and every
    // property gets a function of its own. With PS::shape and ShapeModule::radius it reads
    // ps.shape.radius. The lambda's return type is a plain value, so the caller gets a copy:
    // editing a curve or a burst list read this way leaves the system as it was until the value is
    // assigned back.
    return [](const PS& ps) { return (ps.*Module).*Member; };
}
// Counterpart of Get for the same pair of member pointers. V is worked out from the member itself:
// declval supplies a PS only for the type expression and is never run, and decay strips the
// reference, so the setter takes its argument by value. A new setting therefore needs no type
// written out by hand.
template <auto Module, auto Member>
auto Set() {
    using V = std::decay_t<decltype(std::declval<PS&>().*Module.*Member)>;
    // v is already the setter's own copy, so it is moved into the module. That spares a second
    // copy of settings that hold lists, such as bursts or a curve's keys.
    return [](PS& ps, V v) { (ps.*Module).*Member = std::move(v); };
}

// Turns a flat list of numbers from Lua into a curve whose keys are in time order. An empty list
// passes the check and gives a curve without keys. who is the script-side function name, used only
// to start the error text, so callers pass the name a script author would recognise.
ParticleCurve CurveFromPairs(const std::vector<float>& pairs, const char* who) {
    // Checked before any key is built, so a list with a dangling time is refused whole. Five
    // numbers leave a remainder of 1 and throw; four make two keys.
    if (pairs.size() % 2 != 0)
        throw std::invalid_argument(std::string(who) +
                                    ": keys are time, value pairs (an even count of numbers)");
    ParticleCurve c;
    // Each step takes two numbers: {0, 1, 0.5, 3} becomes the keys (0, 1) and (0.5, 3). The bound
    // is written as i + 1 < size because size() is unsigned, and size() - 1 would wrap round to a
    // huge number for an empty list.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) c.keys.emplace_back(pairs[i], pairs[i + 1]);
    // Scripts may list keys in any order; after this step times never decrease. Only the time is
    // compared, and the sort is stable, so two keys at the same time keep the order the script
    // gave: {0.5, 1, 0.5, 0} stays 1 first, then 0.
    std::stable_sort(c.keys.begin(), c.keys.end(),
                     [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
    return c;
}

// Joins two parallel lists into gradient keys, where times[i] belongs to colors[i]. Colours are
// objects, not numbers, so they cannot share one flat list with the times as curve keys do. Two
// empty lists are equal in length and give a gradient without keys.
ParticleGradient GradientFrom(const std::vector<float>& times, const std::vector<Color>& colors) {
    // The loop below counts by times alone. Without this check a shorter colour list would be read
    // past its end, and a longer one would silently lose its last colours. Three times with two
    // colours throw, and the message gives both counts.
    if (times.size() != colors.size())
        throw std::invalid_argument("MinMaxGradient.FromGradient: " + std::to_string(times.size()) +
                                    " times for " + std::to_string(colors.size()) + " colours");
    ParticleGradient g;
    // Time and colour are joined before the sort, so each colour travels with its own time.
    // Sorting the times on their own would break the pairing.
    for (size_t i = 0; i < times.size(); ++i) g.keys.emplace_back(times[i], colors[i]);
    // Times {1, 0} with colours {red, blue} come out as blue at 0 and red at 1. Keys with equal
    // times keep the script's order, as in CurveFromPairs.
    std::stable_sort(g.keys.begin(), g.keys.end(),
                     [](const GradientKey& a, const GradientKey& b) { return a.time < b.time; });
    return g;
}

// Returns a snapshot by value. A script can change the fields of the particles it gets, but those
// are copies, and the running system does not see the change.
std::vector<Particle> LiveParticles(const PS& ps) {
    // The vector is filled with default particles up front because GetParticles writes into
    // storage the caller provides. The live count sets its size, so a system with no particles
    // gives an empty list.
    std::vector<Particle> out(size_t(ps.particleCount()));
    // GetParticles returns how many entries it filled, and the list is cut to that number. If room
    // was made for 10 and 8 came back, the last 2 default entries are dropped and never reach the
    // script.
    out.resize(size_t(ps.GetParticles(out)));
    return out;
}
}  // namespace

// Runs from the engine's side to the script's: component types first, then the enums, then the
// value classes, and last the system and renderer whose properties carry those enums and values. A
// new module setting usually needs just one more Property line with Get and Set; a setting of a
// new type needs that type described here or in another registration as well.
void RegisterEngineParticles(Registry& reg) {
    // These strings are used again for the script classes further down, so a rename has to change
    // both places.
    engine::RegisterEngineComponentType<ParticleSystem>("ParticleSystem");
    engine::RegisterEngineComponentType<ParticleSystemRenderer>("ParticleSystemRenderer");

    // The numbers in these enums are written out by hand and not taken from the C++ enums. They
    // have to agree with the engine's values, so a change to an engine enum must be repeated here.
    reg.Enum("ParticleSystemSimulationSpace").Value("Local", 0).Value("World", 1);
    reg.Enum("ParticleSystemScalingMode").Value("Hierarchy", 0).Value("Local", 1).Value("Shape", 2);
    // The numbers have gaps: 0, 4, 5, 10 and 12. They must not be closed up, and a script cannot
    // step through the shapes by counting; it should use the names.
    reg.Enum("ParticleSystemShapeType")
        .Value("Sphere", 0)
        .Value("Cone", 4)
        .Value("Box", 5)
        .Value("Circle", 10)
        .Value("SingleSidedEdge", 12);
    reg.Enum("ParticleSystemAnimationType").Value("WholeSheet", 0).Value("SingleRow", 1);
    reg.Enum("ParticleSystemAnimationRowMode").Value("Custom", 0).Value("Random", 1);
    // Zero is the clearing form, but it is not what Stop uses when the argument is left out: that
    // default is StopEmitting, which is 1. Passing 0 and passing nothing are therefore different
    // requests.
    reg.Enum("ParticleSystemStopBehavior")
        .Value("StopEmittingAndClear", 0)
        .Value("StopEmitting", 1);
    // The constant forms sit at the two ends, 0 and 3, with the curve forms at 1 and 2 between
    // them. A test such as mode > 0 therefore does not mean that a curve is in use, and mode >= 2
    // is what tells the two-sided forms from the single ones.
    reg.Enum("ParticleSystemCurveMode")
        .Value("Constant", 0)
        .Value("Curve", 1)
        .Value("TwoCurves", 2)
        .Value("TwoConstants", 3);
    // Laid out like the curve modes: plain colours at 0 and 3, gradients at 1 and 2.
    reg.Enum("ParticleSystemGradientMode")
        .Value("Color", 0)
        .Value("Gradient", 1)
        .Value("TwoGradients", 2)
        .Value("TwoColors", 3);
    reg.Enum("ParticleSystemRenderMode").Value("Billboard", 0).Value("Stretch", 1);

    // Constants have constructors, while curves are built by named functions that take flat number
    // lists. The keys have no property here, so a script changes a curve's shape by building a new
    // value. Writing constant sets constantMin and constantMax together and leaves mode alone: a
    // value in TwoConstants mode holding 1 and 3 becomes 2 and 2 after constant = 2, and is still
    // in TwoConstants mode.
    reg.Class<MinMaxCurve>("MinMaxCurve", ObjectKind::Value)
        .Ctor<>()
        .Ctor<float>({"constant"})
        .Ctor<float, float>({"min", "max"})
        .Static("FromCurve",
                [](float multiplier, std::vector<float> keys) {
                    // FromCurve(5, {0, 0, 1, 1}) passes on the keys (0, 0) and (1, 1) with the
                    // multiplier 5 beside them. The key values are not scaled here.
                    return MinMaxCurve(multiplier, CurveFromPairs(keys, "MinMaxCurve.FromCurve"));
                },
                {"multiplier", "keys"})
        .Static("FromCurves",
                [](float multiplier, std::vector<float> minKeys, std::vector<float> maxKeys) {
                    // Each list is checked and sorted by itself, so the two curves may have
                    // different numbers of keys, say two for the minimum and three for the
                    // maximum. One multiplier serves both. Either list with an odd count ends the
                    // call with the same message.
                    return MinMaxCurve(multiplier,
                                       CurveFromPairs(minKeys, "MinMaxCurve.FromCurves"),
                                       CurveFromPairs(maxKeys, "MinMaxCurve.FromCurves"));
                },
                {"multiplier", "minKeys", "maxKeys"})
        .Field("mode", &MinMaxCurve::mode)
        .Field("constantMin", &MinMaxCurve::constantMin)
        .Field("constantMax", &MinMaxCurve::constantMax)
        .Field("curveMultiplier", &MinMaxCurve::curveMultiplier)
        .Property("constant", &MinMaxCurve::constant,
                  [](MinMaxCurve& c, float v) { c.constantMin = c.constantMax = v; })
        .Method("Evaluate",
                [](const MinMaxCurve& c, float t, std::optional<float> lerp) {
                    // A missing lerp becomes 1. An explicit 0 is kept, because value_or looks at
                    // whether the argument is present and not at its value.
                    return c.Evaluate(t, lerp.value_or(1.0f));
                },
                {"time", "lerp"});

    // Follows the pattern of MinMaxCurve: writing color sets colorMin and colorMax to the same
    // colour and does not touch mode, so a script that wants another mode has to set that field
    // too.
    reg.Class<MinMaxGradient>("MinMaxGradient", ObjectKind::Value)
        .Ctor<>()
        .Ctor<Color>({"color"})
        .Ctor<Color, Color>({"min", "max"})
        .Static("FromGradient",
                [](std::vector<float> times, std::vector<Color> colors) {
                    // If the lists differ in length, GradientFrom throws before the MinMaxGradient
                    // is constructed, so the script gets an error and no partly built value.
                    return MinMaxGradient(GradientFrom(times, colors));
                },
                {"times", "colors"})
        .Field("mode", &MinMaxGradient::mode)
        .Field("colorMin", &MinMaxGradient::colorMin)
        .Field("colorMax", &MinMaxGradient::colorMax)
        .Property("color", &MinMaxGradient::color,
                  [](MinMaxGradient& g, Color c) { g.colorMin = g.colorMax = c; })
        .Method("Evaluate",
                [](const MinMaxGradient& g, float t, std::optional<float> lerp) {
                    // The same default as in MinMaxCurve's Evaluate, so a call with only a time
                    // behaves alike for both types.
                    return g.Evaluate(t, lerp.value_or(1.0f));
                },
                {"time", "lerp"});

    // The short constructor takes one count, the long one a range: ParticleBurst(0.5, 10, 20, 3,
    // 0.25) passes time 0.5, counts 10 to 20, 3 cycles and an interval of 0.25. probability is in
    // neither argument list and has to be set as a field afterwards. A burst edited after being
    // read from a system's bursts takes effect only when the whole list is assigned back.
    reg.Class<ParticleBurst>("ParticleBurst", ObjectKind::Value)
        .Ctor<>()
        .Ctor<float, int>({"time", "count"})
        .Ctor<float, int, int, int, float>(
            {"time", "minCount", "maxCount", "cycleCount", "repeatInterval"})
        .Field("time", &ParticleBurst::time)
        .Field("minCount", &ParticleBurst::minCount)
        .Field("maxCount", &ParticleBurst::maxCount)
        .Field("cycleCount", &ParticleBurst::cycleCount)
        .Field("repeatInterval", &ParticleBurst::repeatInterval)
        .Field("probability", &ParticleBurst::probability);

    // No constructor is registered, so scripts meet this type in the list from GetParticles. Its
    // fields can be written, but on that copy only.
    reg.Class<Particle>("Particle", ObjectKind::Value)
        .Field("position", &Particle::position)
        .Field("velocity", &Particle::velocity)
        .Field("rotation3D", &Particle::rotation3D)
        .Field("startLifetime", &Particle::startLifetime)
        .Field("remainingLifetime", &Particle::remainingLifetime)
        .Field("randomSeed", &Particle::randomSeed)
        .Field("startSize", &Particle::startSize)
        .Field("startColor", &Particle::startColor)
        .Field("size3D", &Particle::size3D)
        .Field("color", &Particle::color);

    // To change part of a setting a script reads it, edits it and writes it back: local c =
    // ps.startSize; c.constantMax = 2; ps.startSize = c. Each setter writes one member, so setting
    // shapeRadius does not turn shapeEnabled on. Some names are narrower than they look:
    // textureSheetAnimation, colorOverLifetime and sizeOverLifetime are each a single member of
    // the module with that name, not the module. randomSeed and useAutoRandomSeed belong to the
    // system itself, so they are plain fields and need no Get or Set.
    reg.Class<ParticleSystem>("ParticleSystem", ObjectKind::Handle)
        .Base<engine::Component>()
        .Property("duration", Get<&PS::main, &PS::MainModule::duration>(),
                  Set<&PS::main, &PS::MainModule::duration>())
        .Property("loop", Get<&PS::main, &PS::MainModule::loop>(),
                  Set<&PS::main, &PS::MainModule::loop>())
        .Property("prewarm", Get<&PS::main, &PS::MainModule::prewarm>(),
                  Set<&PS::main, &PS::MainModule::prewarm>())
        .Property("startDelay", Get<&PS::main, &PS::MainModule::startDelay>(),
                  Set<&PS::main, &PS::MainModule::startDelay>())
        .Property("startLifetime", Get<&PS::main, &PS::MainModule::startLifetime>(),
                  Set<&PS::main, &PS::MainModule::startLifetime>())
        .Property("startSpeed", Get<&PS::main, &PS::MainModule::startSpeed>(),
                  Set<&PS::main, &PS::MainModule::startSpeed>())
        .Property("startSize", Get<&PS::main, &PS::MainModule::startSize>(),
                  Set<&PS::main, &PS::MainModule::startSize>())
        .Property("startRotation", Get<&PS::main, &PS::MainModule::startRotation>(),
                  Set<&PS::main, &PS::MainModule::startRotation>())
        .Property("startColor", Get<&PS::main, &PS::MainModule::startColor>(),
                  Set<&PS::main, &PS::MainModule::startColor>())
        .Property("gravityModifier", Get<&PS::main, &PS::MainModule::gravityModifier>(),
                  Set<&PS::main, &PS::MainModule::gravityModifier>())
        .Property("simulationSpeed", Get<&PS::main, &PS::MainModule::simulationSpeed>(),
                  Set<&PS::main, &PS::MainModule::simulationSpeed>())
        .Property("simulationSpace", Get<&PS::main, &PS::MainModule::simulationSpace>(),
                  Set<&PS::main, &PS::MainModule::simulationSpace>())
        .Property("scalingMode", Get<&PS::main, &PS::MainModule::scalingMode>(),
                  Set<&PS::main, &PS::MainModule::scalingMode>())
        .Property("playOnAwake", Get<&PS::main, &PS::MainModule::playOnAwake>(),
                  Set<&PS::main, &PS::MainModule::playOnAwake>())
        .Property("useUnscaledTime", Get<&PS::main, &PS::MainModule::useUnscaledTime>(),
                  Set<&PS::main, &PS::MainModule::useUnscaledTime>())
        .Property("maxParticles", Get<&PS::main, &PS::MainModule::maxParticles>(),
                  Set<&PS::main, &PS::MainModule::maxParticles>())
        .Field("randomSeed", &PS::randomSeed)
        .Field("useAutoRandomSeed", &PS::useAutoRandomSeed)
        .Property("emissionEnabled", Get<&PS::emission, &PS::EmissionModule::enabled>(),
                  Set<&PS::emission, &PS::EmissionModule::enabled>())
        .Property("rateOverTime", Get<&PS::emission, &PS::EmissionModule::rateOverTime>(),
                  Set<&PS::emission, &PS::EmissionModule::rateOverTime>())
        .Property("bursts", Get<&PS::emission, &PS::EmissionModule::bursts>(),
                  Set<&PS::emission, &PS::EmissionModule::bursts>())
        .Property("shapeEnabled", Get<&PS::shape, &PS::ShapeModule::enabled>(),
                  Set<&PS::shape, &PS::ShapeModule::enabled>())
        .Property("shapeType", Get<&PS::shape, &PS::ShapeModule::shapeType>(),
                  Set<&PS::shape, &PS::ShapeModule::shapeType>())
        .Property("shapeAngle", Get<&PS::shape, &PS::ShapeModule::angle>(),
                  Set<&PS::shape, &PS::ShapeModule::angle>())
        .Property("shapeRadius", Get<&PS::shape, &PS::ShapeModule::radius>(),
                  Set<&PS::shape, &PS::ShapeModule::radius>())
        .Property("shapeRadiusThickness", Get<&PS::shape, &PS::ShapeModule::radiusThickness>(),
                  Set<&PS::shape, &PS::ShapeModule::radiusThickness>())
        .Property("shapeArc", Get<&PS::shape, &PS::ShapeModule::arc>(),
                  Set<&PS::shape, &PS::ShapeModule::arc>())
        .Property("shapePosition", Get<&PS::shape, &PS::ShapeModule::position>(),
                  Set<&PS::shape, &PS::ShapeModule::position>())
        .Property("shapeRotation", Get<&PS::shape, &PS::ShapeModule::rotation>(),
                  Set<&PS::shape, &PS::ShapeModule::rotation>())
        .Property("shapeScale", Get<&PS::shape, &PS::ShapeModule::scale>(),
                  Set<&PS::shape, &PS::ShapeModule::scale>())
        .Property("shapeRandomDirectionAmount",
                  Get<&PS::shape, &PS::ShapeModule::randomDirectionAmount>(),
                  Set<&PS::shape, &PS::ShapeModule::randomDirectionAmount>())
        .Property("velocityOverLifetimeEnabled",
                  Get<&PS::velocityOverLifetime, &PS::VelocityOverLifetimeModule::enabled>(),
                  Set<&PS::velocityOverLifetime, &PS::VelocityOverLifetimeModule::enabled>())
        .Property("velocityOverLifetimeX",
                  Get<&PS::velocityOverLifetime, &PS::VelocityOverLifetimeModule::x>(),
                  Set<&PS::velocityOverLifetime, &PS::VelocityOverLifetimeModule::x>())
        .Property("velocityOverLifetimeY",
                  Get<&PS::velocityOverLifetime, &PS::VelocityOverLifetimeModule::y>(),
                  Set<&PS::velocityOverLifetime, &PS::VelocityOverLifetimeModule::y>())
        .Property("velocityOverLifetimeZ",
                  Get<&PS::velocityOverLifetime, &PS::VelocityOverLifetimeModule::z>(),
                  Set<&PS::velocityOverLifetime, &PS::VelocityOverLifetimeModule::z>())
        .Property("colorOverLifetimeEnabled",
                  Get<&PS::colorOverLifetime, &PS::ColorOverLifetimeModule::enabled>(),
                  Set<&PS::colorOverLifetime, &PS::ColorOverLifetimeModule::enabled>())
        .Property("colorOverLifetime",
                  Get<&PS::colorOverLifetime, &PS::ColorOverLifetimeModule::color>(),
                  Set<&PS::colorOverLifetime, &PS::ColorOverLifetimeModule::color>())
        .Property("sizeOverLifetimeEnabled",
                  Get<&PS::sizeOverLifetime, &PS::SizeOverLifetimeModule::enabled>(),
                  Set<&PS::sizeOverLifetime, &PS::SizeOverLifetimeModule::enabled>())
        .Property("sizeOverLifetime",
                  Get<&PS::sizeOverLifetime, &PS::SizeOverLifetimeModule::size>(),
                  Set<&PS::sizeOverLifetime, &PS::SizeOverLifetimeModule::size>())
        .Property("rotationOverLifetimeEnabled",
                  Get<&PS::rotationOverLifetime, &PS::RotationOverLifetimeModule::enabled>(),
                  Set<&PS::rotationOverLifetime, &PS::RotationOverLifetimeModule::enabled>())
        .Property("rotationOverLifetimeZ",
                  Get<&PS::rotationOverLifetime, &PS::RotationOverLifetimeModule::z>(),
                  Set<&PS::rotationOverLifetime, &PS::RotationOverLifetimeModule::z>())
        .Property("textureSheetEnabled",
                  Get<&PS::textureSheetAnimation, &PS::TextureSheetAnimationModule::enabled>(),
                  Set<&PS::textureSheetAnimation, &PS::TextureSheetAnimationModule::enabled>())
        .Property("textureSheetTilesX",
                  Get<&PS::textureSheetAnimation, &PS::TextureSheetAnimationModule::numTilesX>(),
                  Set<&PS::textureSheetAnimation, &PS::TextureSheetAnimationModule::numTilesX>())
        .Property("textureSheetTilesY",
                  Get<&PS::textureSheetAnimation, &PS::TextureSheetAnimationModule::numTilesY>(),
                  Set<&PS::textureSheetAnimation, &PS::TextureSheetAnimationModule::numTilesY>())
        .Property("textureSheetAnimation",
                  Get<&PS::textureSheetAnimation, &PS::TextureSheetAnimationModule::animation>(),
                  Set<&PS::textureSheetAnimation, &PS::TextureSheetAnimationModule::animation>())
        .Property(
            "textureSheetFrameOverTime",
            Get<&PS::textureSheetAnimation, &PS::TextureSheetAnimationModule::frameOverTime>(),
            Set<&PS::textureSheetAnimation, &PS::TextureSheetAnimationModule::frameOverTime>())
        .Property("textureSheetCycleCount",
                  Get<&PS::textureSheetAnimation, &PS::TextureSheetAnimationModule::cycleCount>(),
                  Set<&PS::textureSheetAnimation, &PS::TextureSheetAnimationModule::cycleCount>())
        .Property("textureSheetRowIndex",
                  Get<&PS::textureSheetAnimation, &PS::TextureSheetAnimationModule::rowIndex>(),
                  Set<&PS::textureSheetAnimation, &PS::TextureSheetAnimationModule::rowIndex>())
        .Property("textureSheetRowMode",
                  Get<&PS::textureSheetAnimation, &PS::TextureSheetAnimationModule::rowMode>(),
                  Set<&PS::textureSheetAnimation, &PS::TextureSheetAnimationModule::rowMode>())
        .Property("isPlaying", &PS::isPlaying)
        .Property("isPaused", &PS::isPaused)
        .Property("isStopped", &PS::isStopped)
        .Property("isEmitting", &PS::isEmitting)
        .Property("particleCount", &PS::particleCount)
        .Property("time", &PS::time)
        .Method(
            "Play",
            [](PS& ps, std::optional<bool> withChildren) { ps.Play(withChildren.value_or(true)); },
            {"withChildren"})
        .Method(
            "Pause",
            [](PS& ps, std::optional<bool> withChildren) { ps.Pause(withChildren.value_or(true)); },
            {"withChildren"})
        .Method("Stop",
                [](PS& ps, std::optional<bool> withChildren,
                   std::optional<engine::ParticleSystemStopBehavior> behavior) {
                    // With no arguments this is Stop(true, StopEmitting). The behaviour comes
                    // second, so a script that wants the clearing form writes ps:Stop(true,
                    // ParticleSystemStopBehavior.StopEmittingAndClear).
                    ps.Stop(withChildren.value_or(true),
                            behavior.value_or(engine::ParticleSystemStopBehavior::StopEmitting));
                },
                {"withChildren", "stopBehavior"})
        .Method(
            "Clear",
            [](PS& ps, std::optional<bool> withChildren) { ps.Clear(withChildren.value_or(true)); },
            {"withChildren"})
        .Method("Simulate",
                [](PS& ps, float t, std::optional<bool> withChildren, std::optional<bool> restart,
                   std::optional<bool> fixedTimeStep) {
                    // All three flags default to true, so ps:Simulate(2) passes restart as true. A
                    // script that calls this repeatedly to move on in small steps has to pass
                    // false for restart: ps:Simulate(0.1, true, false).
                    ps.Simulate(t, withChildren.value_or(true), restart.value_or(true),
                                fixedTimeStep.value_or(true));
                },
                {"t", "withChildren", "restart", "fixedTimeStep"})
        .Method("IsAlive",
                [](const PS& ps, std::optional<bool> withChildren) {
                    // Children are included by default, as in Play, Pause, Stop and Clear. A
                    // script that starts an effect and waits for its end with default arguments
                    // thus passes the same withChildren value to both calls.
                    return ps.IsAlive(withChildren.value_or(true));
                },
                {"withChildren"})
        .Method("GetParticles", &LiveParticles);

    // A component apart from the system, with its own handle. Its members are bound as plain
    // fields, so assigning one runs no setter, and code that needs to react to a change must look
    // at the field again.
    reg.Class<ParticleSystemRenderer>("ParticleSystemRenderer", ObjectKind::Handle)
        .Base<engine::Component>()
        .Field("renderMode", &ParticleSystemRenderer::renderMode)
        .Field("lengthScale", &ParticleSystemRenderer::lengthScale)
        .Field("velocityScale", &ParticleSystemRenderer::velocityScale)
        .Field("sharedMaterial", &ParticleSystemRenderer::sharedMaterial)
        .Field("trailMaterial", &ParticleSystemRenderer::trailMaterial)
        .Field("sortingOrder", &ParticleSystemRenderer::sortingOrder);
}

}  // namespace rk::script
