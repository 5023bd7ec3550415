// Curves, clips and the clip player as scripts see them: Keyframe and AnimationEvent are values,
// AnimationCurve, AnimationClip and AnimationState are shared objects, Animation and
// ScriptBehaviour are components.
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/ComponentRegistry.h"
#include "engine/SceneObject.h"
#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationCurve.h"
#include "script/EngineSurface.h"
#include "script/ScriptBehaviour.h"

namespace rk::script {

using engine::Animation;
using engine::AnimationClip;
using engine::AnimationCurve;
using engine::AnimationEvent;
using engine::AnimationState;
using engine::AnimWrapMode;
using engine::Keyframe;
using engine::WeightedMode;
using CurvePtr = std::shared_ptr<AnimationCurve>;
using ClipPtr = std::shared_ptr<AnimationClip>;

namespace {

// Turns a script's integer into a wrap mode, or throws std::invalid_argument. The accepted values
// have gaps, so they are listed rather than tested as a range: 4 passes, while 3 given to a clip
// throws "AnimationClip.wrapMode: 3 is not a WrapMode". The what argument is the property name
// that opens the message. A new enumerator has to be added to this list as well as to the Lua
// enum, or the setters will refuse it.
AnimWrapMode CheckedWrap(int v, const char* what) {
    if (v == 0 || v == 1 || v == 2 || v == 4 || v == 8) return AnimWrapMode(v);
    throw std::invalid_argument(std::string(what) + ": " + std::to_string(v) +
                                " is not a WrapMode");
}

// The modes run from 0 to 3 without gaps, so a range test is enough: 3 passes, -1 and 4 throw. The
// message names Keyframe.weightedMode outright because that setter is the one caller.
WeightedMode CheckedWeighted(int v) {
    if (v < 0 || v > 3)
        throw std::invalid_argument("Keyframe.weightedMode: " + std::to_string(v) +
                                    " is not a WeightedMode");
    return WeightedMode(v);
}

// Moves a curve returned by value into shared ownership, the form in which this binding hands
// curves to Lua.
CurvePtr Shared(AnimationCurve c) {
    return std::make_shared<AnimationCurve>(std::move(c));
}

}  // namespace

// Names the component types to the engine, then describes the Lua classes. Modes cross as plain
// ints: getters cast the enum, and setters go through CheckedWrap or CheckedWeighted. The check
// runs before the assignment, so a bad number throws and leaves the old mode in place.
void RegisterEngineAnim(Registry& reg) {
    // The same two strings serve again below as Lua class names, so keep both uses in mind when
    // renaming one.
    engine::RegisterEngineComponentType<Animation>("Animation");
    engine::RegisterEngineComponentType<ScriptBehaviour>("ScriptBehaviour");

    // Clamp and Once carry the same number. A script that sets Clamp therefore reads back a value
    // equal to Once and cannot tell them apart.
    reg.Enum("WrapMode")
        .Value("Default", int(AnimWrapMode::Default))
        .Value("Once", int(AnimWrapMode::Once))
        .Value("Clamp", int(AnimWrapMode::Once))
        .Value("Loop", int(AnimWrapMode::Loop))
        .Value("PingPong", int(AnimWrapMode::PingPong))
        .Value("ClampForever", int(AnimWrapMode::ClampForever));
    reg.Enum("WeightedMode")
        .Value("None", int(WeightedMode::None))
        .Value("In", int(WeightedMode::In))
        .Value("Out", int(WeightedMode::Out))
        .Value("Both", int(WeightedMode::Both));

    // No constructor takes weights or a weighted mode; a script sets them on the finished key. The
    // __eq entry makes two separately created keys compare by operator==, where Lua would
    // otherwise compare userdata by identity.
    reg.Class<Keyframe>("Keyframe", ObjectKind::Value)
        .Ctor<>()
        .Ctor<float, float>({"time", "value"})
        .Ctor<float, float, float, float>({"time", "value", "inTangent", "outTangent"})
        .Field("time", &Keyframe::time)
        .Field("value", &Keyframe::value)
        .Field("inTangent", &Keyframe::inTangent)
        .Field("outTangent", &Keyframe::outTangent)
        .Field("inWeight", &Keyframe::inWeight)
        .Field("outWeight", &Keyframe::outWeight)
        .Property(
            "weightedMode", [](const Keyframe& k) { return int(k.weightedMode); },
            [](Keyframe& k, int m) { k.weightedMode = CheckedWeighted(m); })
        .Meta("__eq", [](const Keyframe& a, const Keyframe& b) { return a == b; });

    // Curves are held by shared_ptr, so assigning one to a second Lua variable gives another
    // reference to the same curve, and an AddKey through either shows in both. Copy is the way to
    // get an independent curve.
    reg.Class<AnimationCurve>("AnimationCurve", ObjectKind::Plain)
        .Constructor([] { return std::make_shared<AnimationCurve>(); })
        .Constructor(
            [](std::vector<Keyframe> keys) {
                // The keys arrive as a vector of their own, so changing the script's list
                // afterwards does not alter the curve.
                return std::make_shared<AnimationCurve>(std::move(keys));
            },
            {"keys"})
        .Static(
            "Constant",
            [](float t0, float t1, float v) { return Shared(AnimationCurve::Constant(t0, t1, v)); },
            {"timeStart", "timeEnd", "value"})
        .Static("Linear",
                [](float t0, float v0, float t1, float v1) {
                    // Linear and EaseInOut alternate time and value, whereas Constant takes both
                    // times first and then its single value. Swapped arguments are all floats and
                    // would go unnoticed.
                    return Shared(AnimationCurve::Linear(t0, v0, t1, v1));
                },
                {"timeStart", "valueStart", "timeEnd", "valueEnd"})
        .Static("EaseInOut",
                [](float t0, float v0, float t1, float v1) {
                    return Shared(AnimationCurve::EaseInOut(t0, v0, t1, v1));
                },
                {"timeStart", "valueStart", "timeEnd", "valueEnd"})
        .Method("Evaluate", &AnimationCurve::Evaluate, {"time"})
        .Property(
            "keys",
            [](const AnimationCurve& c) {
                // Returns a copy, so editing a key in the result leaves the curve as it was. A
                // script has to assign the list back to keys or call MoveKey.
                return std::vector<Keyframe>(c.keys().begin(), c.keys().end());
            },
            [](AnimationCurve& c, std::vector<Keyframe> keys) { c.SetKeys(std::move(keys)); })
        .Property("length", &AnimationCurve::length)
        .Method("AddKey", [](AnimationCurve& c, Keyframe k) { return c.AddKey(k); }, {"key"})
        .Method("AddKey", [](AnimationCurve& c, float t, float v) { return c.AddKey(t, v); },
                {"time", "value"})
        .Method("MoveKey", &AnimationCurve::MoveKey, {"index", "key"})
        .Method("RemoveKey", &AnimationCurve::RemoveKey, {"index"})
        .Method("ClearKeys", &AnimationCurve::ClearKeys)
        .Method("SmoothTangents", &AnimationCurve::SmoothTangents, {"index"})
        .Property(
            "preWrapMode", [](const AnimationCurve& c) { return int(c.preWrapMode); },
            [](AnimationCurve& c, int m) {
                c.preWrapMode = CheckedWrap(m, "AnimationCurve.preWrapMode");
            })
        .Property(
            "postWrapMode", [](const AnimationCurve& c) { return int(c.postWrapMode); },
            [](AnimationCurve& c, int m) {
                c.postWrapMode = CheckedWrap(m, "AnimationCurve.postWrapMode");
            })
        .Method("Copy",
                [](const AnimationCurve& c) { return std::make_shared<AnimationCurve>(c); });

    reg.Class<AnimationEvent>("AnimationEvent", ObjectKind::Value)
        .Ctor<>()
        .Constructor(
            [](float time, std::string functionName, std::optional<std::string> text) {
                // Starts from a default event; the float and int parameters keep their defaults,
                // since this constructor has no arguments for them.
                AnimationEvent e;
                e.time = time;
                e.functionName = std::move(functionName);
                // The text is optional for the script, but the field is a plain string and cannot
                // hold nil, so an absent one needs a substitute.
                e.stringParameter = text.value_or("");
                return e;
            },
            {"time", "functionName", "stringParameter"})
        .Field("time", &AnimationEvent::time)
        .Field("functionName", &AnimationEvent::functionName)
        .Field("stringParameter", &AnimationEvent::stringParameter)
        .Field("floatParameter", &AnimationEvent::floatParameter)
        .Field("intParameter", &AnimationEvent::intParameter);

    // A clip is shared between its Lua references like a curve, but has no Copy method. The events
    // property has no setter and its getter returns a copy by value, so changing that list does
    // nothing to the clip; use AddEvent and ClearEvents.
    reg.Class<AnimationClip>("AnimationClip", ObjectKind::Plain)
        .Constructor([] { return std::make_shared<AnimationClip>(); })
        .Field("name", &AnimationClip::name)
        .Field("frameRate", &AnimationClip::frameRate)
        .Property(
            "wrapMode", [](const AnimationClip& c) { return int(c.wrapMode); },
            [](AnimationClip& c, int m) { c.wrapMode = CheckedWrap(m, "AnimationClip.wrapMode"); })
        .Property("length", &AnimationClip::length)
        .Method("SetCurve",
                [](AnimationClip& c, std::string path, std::string property, CurvePtr curve) {
                    // The curve is copied into the call, so later edits to the script's curve do
                    // not reach the clip until SetCurve is called again. A nil curve is replaced
                    // by a default-constructed one, which avoids dereferencing a null pointer.
                    c.SetCurve(std::move(path), property, curve ? *curve : AnimationCurve());
                },
                {"relativePath", "property", "curve"})
        .Method("ClearCurves", &AnimationClip::ClearCurves)
        .Method("AddEvent", [](AnimationClip& c, AnimationEvent e) { c.AddEvent(std::move(e)); },
                {"evt"})
        .Method("ClearEvents", &AnimationClip::ClearEvents)
        .Property("events", [](const AnimationClip& c) { return c.events(); })
        .Method("SampleAnimation",
                [](const AnimationClip& c, engine::SceneObject* target, float time) {
                    // Stops a null target before it reaches the engine and gives the script a
                    // readable error.
                    if (!target) throw std::invalid_argument("SampleAnimation: the object is nil");
                    c.SampleAnimation(target, time);
                },
                {"target", "time"});

    // No constructor is registered, so scripts do not create states; they look them up by name
    // with Animation's GetState. The name, clip and length are read-only here, while time, speed
    // and enabled are written straight to the fields without a check.
    reg.Class<AnimationState>("AnimationState", ObjectKind::Plain)
        .Property("name", [](const AnimationState& s) { return s.name(); })
        .Property("clip", [](const AnimationState& s) { return s.clip(); })
        .Property("length", &AnimationState::length)
        .Field("time", &AnimationState::time)
        .Field("speed", &AnimationState::speed)
        .Field("enabled", &AnimationState::enabled)
        .Property(
            "wrapMode", [](const AnimationState& s) { return int(s.wrapMode); },
            [](AnimationState& s, int m) {
                // State, clip and Animation each have a wrapMode of their own, and this writes the
                // state's alone.
                s.wrapMode = CheckedWrap(m, "AnimationState.wrapMode");
            })
        .Property("normalizedTime", &AnimationState::normalizedTime,
                  &AnimationState::SetNormalizedTime);

    // Play, Stop and Sample are each registered twice, and the argument list tells the overloads
    // apart. The lambdas pick the C++ overload and fix what Lua gets back: both Play forms and the
    // named Sample pass on a result, while Stop, Rewind, RemoveClip and the bare Sample return
    // nothing. The isPlaying property and the IsPlaying method differ only in the case of one
    // letter: the first takes no name, the second asks about a named animation.
    reg.Class<Animation>("Animation", ObjectKind::Handle)
        .Base<engine::Component>()
        .Field("clip", &Animation::clip)
        .Field("playAutomatically", &Animation::playAutomatically)
        .Field("ignoreTimeScale", &Animation::ignoreTimeScale)
        .Property(
            "wrapMode", [](const Animation& a) { return int(a.wrapMode); },
            [](Animation& a, int m) { a.wrapMode = CheckedWrap(m, "Animation.wrapMode"); })
        .Method("AddClip", &Animation::AddClip, {"clip", "newName"})
        .Method("RemoveClip", [](Animation& a, std::string name) { a.RemoveClip(name); }, {"name"})
        .Method("GetClipCount", &Animation::GetClipCount)
        .Method("GetState", [](const Animation& a, std::string name) { return a.GetState(name); },
                {"name"})
        .Method("Play", [](Animation& a) { return a.Play(); })
        .Method("Play", [](Animation& a, std::string name) { return a.Play(name); }, {"animation"})
        .Method("Stop", [](Animation& a) { a.Stop(); })
        .Method("Stop", [](Animation& a, std::string name) { a.Stop(name); }, {"name"})
        .Method("Rewind", [](Animation& a, std::string name) { a.Rewind(name); }, {"name"})
        .Method("IsPlaying", [](const Animation& a, std::string name) { return a.IsPlaying(name); },
                {"name"})
        .Property("isPlaying", &Animation::isPlaying)
        .Method("Sample", [](Animation& a) { a.Sample(); })
        .Method("Sample",
                [](Animation& a, std::string name, float time) { return a.Sample(name, time); },
                {"name", "time"});

    // Beyond what Component gives it, the class exposes only its table, as a direct field.
    reg.Class<ScriptBehaviour>("ScriptBehaviour", ObjectKind::Handle)
        .Base<engine::Component>()
        .Field("table", &ScriptBehaviour::table);
}

}  // namespace rk::script
