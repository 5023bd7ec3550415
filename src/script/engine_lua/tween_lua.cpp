// Tweens as scripts see them: the Tweens facility (generic tweens, shortcuts, control by id or
// target), Tween and Sequence handles with chainable settings, and the Ease, LoopType and
// RotateMode enumerations. Every script function a tween calls is guarded: a failure is logged
// with the member's name and the tween goes on.
#include <optional>
#include <string>

#include "engine/Transform.h"
#include "engine/render/Material.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "script/EngineSurface.h"
#include "script/TweenTraits.h"

namespace rk::script {

using engine::CanvasGroup;
using engine::Color;
using engine::Ease;
using engine::Graphic;
using engine::LoopType;
using engine::Material;
using engine::RectTransform;
using engine::RotateMode;
using engine::Sequence;
using engine::Transform;
using engine::Tween;
using engine::TweenId;
using engine::TweenTarget;
using engine::Vector2;
using engine::Vector3;
namespace Tweens = engine::Tweens;

using MaterialPtr = std::shared_ptr<Material>;

namespace {

// The engine holds on to the returned function and may call it after this call has ended, so the
// wrapper owns the script callback and its label by value; a reference to either parameter would
// dangle. The label is the text a failure is logged under, for example "Tween.OnKill". Guarded
// stops a script error here, before it reaches the engine code that made the call.
std::function<void()> Guard(OnCallBack fn, std::string label) {
    // A nil callback becomes an empty std::function, which tests false like a callback that was
    // not set. Wrapping it instead would hand the engine a function that looks set but has nothing
    // to run.
    if (!fn) return {};
    return [fn = std::move(fn), label = std::move(label)] { fn.Guarded(label); };
}

// A failing getter reads as the default value (the tween then runs from there).
template <class V>
std::function<V()> GuardGetter(Callback<V()> get) {
    // Empty in, empty out, the same rule as Guard. To refuses an empty getter before it gets this
    // far.
    if (!get) return {};
    return [get = std::move(get)] {
        // The value is set up before the guarded call because the lambda has to return something
        // even when the script throws. In that case the assignment is skipped and the default goes
        // back: with V = float a failing getter reads as 0, so a tween to 10 that takes its start
        // from this read runs from 0 to 10.
        V v{};
        // The guarded body returns nothing, so the result leaves through v, captured by reference.
        // That is sound here because the body runs before v goes out of scope.
        RunGuarded("Tween getter", [&] { v = get(); });
        return v;
    };
}
// A setter has no result to replace, so the callback's own Guarded is enough and no default value
// is needed. The label is the same for the four value types of To and for the onValue callback of
// Virtual, so the log line does not tell these apart.
template <class V>
std::function<void(V)> GuardSetter(Callback<void(V)> set) {
    if (!set) return {};
    return [set = std::move(set)](V v) { set.Guarded("Tween setter", v); };
}

// One body serves the value types registered under the script name To: float, Vector2, Vector3 and
// Color. A further type needs its own registration below, and it must be default constructible
// because GuardGetter falls back to V{}.
template <class V>
Tween To(Callback<V()> getter, Callback<void(V)> setter, V endValue, float duration) {
    // This must come before the guards are built. GuardGetter and GuardSetter turn an empty
    // callback into an empty std::function without complaint, and calling one of those throws
    // std::bad_function_call inside the engine, far from the script line that left the argument
    // out.
    if (!getter || !setter)
        throw std::invalid_argument("Tweens.To: a getter and a setter are needed");
    // The callbacks are moved on into the wrappers, so getter and setter must not be used after
    // this line. endValue and duration pass through as the script gave them.
    return Tweens::To(GuardGetter(std::move(getter)), GuardSetter(std::move(setter)), endValue,
                      duration);
}

// Scripts pass an ease as a plain number, so the range is checked before the cast. Valid values
// run from 0 to kEaseCount - 1; with the 31 names listed below, 30 is accepted and 31 or -1
// throws.
Ease EaseOf(int v) {
    if (v < 0 || v >= engine::kEaseCount)
        throw std::invalid_argument("Ease " + std::to_string(v) + " is not an Ease");
    return Ease(v);
}
// An omitted loop type counts as 0, and that default goes through the same range check as a number
// from the script.
LoopType LoopTypeOf(std::optional<int> v) {
    const int t = v.value_or(0);
    // The upper bound is the value of Incremental, so the check relies on it being the highest
    // enumerator and on the values having no gaps. A loop type added after it would be refused
    // until this bound is moved.
    if (t < 0 || t > int(LoopType::Incremental))
        throw std::invalid_argument("LoopType " + std::to_string(t) + " is not a LoopType");
    return LoopType(t);
}
// Works like LoopTypeOf: an omitted mode is 0 and the accepted range ends at LocalAxisAdd, which
// therefore has to stay the highest enumerator. DORotate and DOLocalRotate both take their mode
// through here.
RotateMode RotateModeOf(std::optional<int> v) {
    const int m = v.value_or(0);
    if (m < 0 || m > int(RotateMode::LocalAxisAdd))
        throw std::invalid_argument("RotateMode " + std::to_string(m) + " is not a RotateMode");
    return RotateMode(m);
}

// The members Tween and Sequence share; the chainable ones answer the handle's own type.
template <class H>
void TweenMembers(ClassBuilder<H>& c) {
    // The chainable lambdas take the handle by reference but have a deduced return type, which
    // drops the reference, so the script gets a copy of type H to chain on. Kill, Complete,
    // Restart and Goto return nothing and so end a chain. Omitted flags do not share one default:
    // the setting switches, Duration and Elapsed take true, while Kill's complete and Goto's
    // andPlay take false.
    c.Method("SetEase",
             [](H& t, int e) {
                 // EaseOf runs before SetEase is entered, so a bad number throws and leaves the
                 // tween's ease as it was.
                 t.SetEase(EaseOf(e));
                 return t;
             },
             {"ease"})
        .Method("SetDelay",
                [](H& t, float s) {
                    t.SetDelay(s);
                    return t;
                },
                {"seconds"})
        .Method("SetLoops",
                [](H& t, int n, std::optional<int> type) {
                    // The loop type is optional, so SetLoops(3) is the same call as SetLoops(3,
                    // 0). The count is handed to the engine as given; the type is the argument
                    // checked here.
                    t.SetLoops(n, LoopTypeOf(type));
                    return t;
                },
                {"count", "loopType"})
        .Method("SetId",
                [](H& t, TweenId id) {
                    // The id is this lambda's own copy, so it can be moved into the tween.
                    t.SetId(std::move(id));
                    return t;
                },
                {"id"})
        .Method("SetTarget",
                [](H& t, TweenTarget target) {
                    t.SetTarget(target);
                    return t;
                },
                {"target"})
        .Method("SetUnscaled",
                [](H& t, std::optional<bool> u) {
                    // Calling the switch with no argument turns it on, and false has to be passed
                    // to turn it off. SetSnapping and SetRelative follow the same rule;
                    // SetAutoKill differs in that its argument is required.
                    t.SetUnscaled(u.value_or(true));
                    return t;
                },
                {"unscaled"})
        .Method("SetSnapping",
                [](H& t, std::optional<bool> s) {
                    t.SetSnapping(s.value_or(true));
                    return t;
                },
                {"snapping"})
        .Method("SetRelative",
                [](H& t, std::optional<bool> r) {
                    t.SetRelative(r.value_or(true));
                    return t;
                },
                {"relative"})
        .Method("SetAutoKill",
                [](H& t, bool k) {
                    t.SetAutoKill(k);
                    return t;
                },
                {"autoKill"})
        .Method("OnStart",
                [](H& t, OnCallBack fn) {
                    // Passing nil is allowed and hands the engine an empty function. The label
                    // starts with "Tween." for sequences too, because this template is shared, so
                    // a failing OnStart of a Sequence is logged as Tween.OnStart.
                    t.OnStart(Guard(fn, "Tween.OnStart"));
                    return t;
                },
                {"callback"})
        .Method("OnUpdate",
                [](H& t, OnCallBack fn) {
                    t.OnUpdate(Guard(fn, "Tween.OnUpdate"));
                    return t;
                },
                {"callback"})
        .Method("OnStepComplete",
                [](H& t, OnCallBack fn) {
                    t.OnStepComplete(Guard(fn, "Tween.OnStepComplete"));
                    return t;
                },
                {"callback"})
        .Method("OnComplete",
                [](H& t, OnCallBack fn) {
                    t.OnComplete(Guard(fn, "Tween.OnComplete"));
                    return t;
                },
                {"callback"})
        .Method("OnKill",
                [](H& t, OnCallBack fn) {
                    t.OnKill(Guard(fn, "Tween.OnKill"));
                    return t;
                },
                {"callback"})
        .Method("Pause",
                [](H& t) {
                    t.Pause();
                    return t;
                })
        .Method("Play",
                [](H& t) {
                    t.Play();
                    return t;
                })
        .Method("TogglePause",
                [](H& t) {
                    t.TogglePause();
                    return t;
                })
        .Method("Kill",
                [](H& t, std::optional<bool> complete) { t.Kill(complete.value_or(false)); },
                {"complete"})
        .Method("Complete", [](H& t) { t.Complete(); })
        .Method("Restart", [](H& t) { t.Restart(); })
        .Method("Goto",
                [](H& t, float s, std::optional<bool> play) { t.Goto(s, play.value_or(false)); },
                {"seconds", "andPlay"})
        .Method(
            "Duration",
            [](const H& t, std::optional<bool> loops) { return t.Duration(loops.value_or(true)); },
            {"includeLoops"})
        .Method(
            "Elapsed",
            [](const H& t, std::optional<bool> loops) { return t.Elapsed(loops.value_or(true)); },
            {"includeLoops"})
        .Method("IsActive", [](const H& t) { return t.IsActive(); })
        .Method("IsPlaying", [](const H& t) { return t.IsPlaying(); })
        .Method("IsComplete", [](const H& t) { return t.IsComplete(); })
        .Method("CompletedLoops", [](const H& t) { return t.CompletedLoops(); })
        .Property("id", [](const H& t) { return t.Id(); })
        .Property("delay", [](const H& t) { return t.Delay(); })
        .Property("loops", [](const H& t) { return t.Loops(); })
        .Meta("__eq", [](const H& a, const H& b) { return a == b; });
}

}  // namespace

// The numbers published for the enumerations here are the ones EaseOf, LoopTypeOf and RotateModeOf
// take back, so a change to an enumeration has to be made on both sides.
void RegisterEngineTweens(Registry& reg) {
    auto ease = reg.Enum("Ease");
    // The position in this list is the value the script gets: Linear is 0, InSine is 1 and
    // InOutBounce is 30. The order must therefore match the enumerators of engine::Ease, since a
    // name out of place would select another curve.
    const char* names[] = {"Linear",     "InSine",     "OutSine",      "InOutSine", "InQuad",
                           "OutQuad",    "InOutQuad",  "InCubic",      "OutCubic",  "InOutCubic",
                           "InQuart",    "OutQuart",   "InOutQuart",   "InQuint",   "OutQuint",
                           "InOutQuint", "InExpo",     "OutExpo",      "InOutExpo", "InCirc",
                           "OutCirc",    "InOutCirc",  "InBack",       "OutBack",   "InOutBack",
                           "InElastic",  "OutElastic", "InOutElastic", "InBounce",  "OutBounce",
                           "InOutBounce"};
    // Ties the list to the engine's count at build time. With fewer names the loop below would
    // read past the end of the array, and with more the surplus would not be registered. It
    // compares the count and not the order.
    static_assert(std::size(names) == engine::kEaseCount);
    for (int i = 0; i < engine::kEaseCount; ++i) ease.Value(names[i], i);
    // The values are taken from the engine's enumerators instead of being written as numbers, so
    // scripts follow if the engine renumbers them. The range check in LoopTypeOf still expects
    // them to start at 0 and be contiguous.
    reg.Enum("LoopType")
        .Value("Restart", int(LoopType::Restart))
        .Value("Yoyo", int(LoopType::Yoyo))
        .Value("Incremental", int(LoopType::Incremental));
    reg.Enum("RotateMode")
        .Value("Fast", int(RotateMode::Fast))
        .Value("FastBeyond360", int(RotateMode::FastBeyond360))
        .Value("WorldAxisAdd", int(RotateMode::WorldAxisAdd))
        .Value("LocalAxisAdd", int(RotateMode::LocalAxisAdd));

    auto tween = reg.Class<Tween>("Tween", ObjectKind::Value);
    // Registers the shared members with H = Tween, so a chain that starts on a Tween stays a
    // Tween.
    TweenMembers(tween);

    auto seq = reg.Class<Sequence>("Sequence", ObjectKind::Value).Base<Tween>();
    // The shared members are registered again although Tween is the base. Inherited ones would
    // return a Tween, and a chain such as SetEase followed by Append would lose the sequence
    // methods after its first step.
    TweenMembers(seq);
    // Unlike the shared settings, these return whatever the engine call itself returns. The child
    // tween is taken by value, so the sequence method works on a copy of the script's handle.
    seq.Method("Append", [](Sequence& s, Tween t) { return s.Append(t); }, {"tween"})
        .Method("Join", [](Sequence& s, Tween t) { return s.Join(t); }, {"tween"})
        .Method("Insert", [](Sequence& s, float at, Tween t) { return s.Insert(at, t); },
                {"atPosition", "tween"})
        .Method("Prepend", [](Sequence& s, Tween t) { return s.Prepend(t); }, {"tween"})
        .Method("AppendCallback",
                [](Sequence& s, OnCallBack fn) {
                    // The callback gets the same guard as the tween events, under a label of its
                    // own, so a failure inside a sequence step can be told from a failing
                    // OnComplete.
                    return s.AppendCallback(Guard(fn, "Sequence.AppendCallback"));
                },
                {"callback"})
        .Method("InsertCallback",
                [](Sequence& s, float at, OnCallBack fn) {
                    return s.InsertCallback(at, Guard(fn, "Sequence.InsertCallback"));
                },
                {"atPosition", "callback"})
        .Method("AppendInterval", [](Sequence& s, float d) { return s.AppendInterval(d); },
                {"interval"})
        .Method("PrependInterval", [](Sequence& s, float d) { return s.PrependInterval(d); },
                {"interval"});

    // Several names are registered more than once, with different parameter types: To by value
    // type, DOColor and DOFade by target and by the extra property name, and Kill, Pause, Play,
    // Complete and IsTweening by id or by target. A new overload must differ from its namesakes in
    // its parameter types, since the parameter names may be the same.
    reg.StaticClass("Tweens")
        .Static("To", &To<float>, {"getter", "setter", "endValue", "duration"})
        .Static("To", &To<Vector2>, {"getter", "setter", "endValue", "duration"})
        .Static("To", &To<Vector3>, {"getter", "setter", "endValue", "duration"})
        .Static("To", &To<Color>, {"getter", "setter", "endValue", "duration"})
        .Static("Virtual",
                [](float from, float to, float duration, Callback<void(float)> onValue) {
                    // There is no getter because the start value is given outright in from. The
                    // callback is wrapped exactly like To's setter, so a failure in it is logged
                    // and contained in the same way.
                    return Tweens::Virtual(from, to, duration, GuardSetter(std::move(onValue)));
                },
                {"from", "to", "duration", "onValue"})
        .Static("Sequence", [] { return Tweens::NewSequence(); })
        .Static("DOMove",
                [](Transform* t, Vector3 v, float d, std::optional<bool> snap) {
                    // Snapping is off when omitted, here and in the other shortcuts that take it.
                    // This is the reverse of the SetSnapping method, where leaving the argument
                    // out switches it on.
                    return Tweens::DOMove(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOMoveX",
                [](Transform* t, float v, float d, std::optional<bool> snap) {
                    return Tweens::DOMoveX(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOMoveY",
                [](Transform* t, float v, float d, std::optional<bool> snap) {
                    return Tweens::DOMoveY(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOMoveZ",
                [](Transform* t, float v, float d, std::optional<bool> snap) {
                    return Tweens::DOMoveZ(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOLocalMove",
                [](Transform* t, Vector3 v, float d, std::optional<bool> snap) {
                    return Tweens::DOLocalMove(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOLocalMoveX",
                [](Transform* t, float v, float d, std::optional<bool> snap) {
                    return Tweens::DOLocalMoveX(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOLocalMoveY",
                [](Transform* t, float v, float d, std::optional<bool> snap) {
                    return Tweens::DOLocalMoveY(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOLocalMoveZ",
                [](Transform* t, float v, float d, std::optional<bool> snap) {
                    return Tweens::DOLocalMoveZ(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOScale", [](Transform* t, float v, float d) { return Tweens::DOScale(t, v, d); },
                {"target", "endValue", "duration"})
        .Static("DOScale",
                [](Transform* t, Vector3 v, float d) { return Tweens::DOScale(t, v, d); },
                {"target", "endValue", "duration"})
        .Static("DOScaleX", &Tweens::DOScaleX, {"target", "endValue", "duration"})
        .Static("DOScaleY", &Tweens::DOScaleY, {"target", "endValue", "duration"})
        .Static("DOScaleZ", &Tweens::DOScaleZ, {"target", "endValue", "duration"})
        .Static("DORotate",
                [](Transform* t, Vector3 v, float d, std::optional<int> mode) {
                    // The mode is checked while the arguments are evaluated, so a bad number
                    // throws before the engine is asked to make a tween.
                    return Tweens::DORotate(t, v, d, RotateModeOf(mode));
                },
                {"target", "endValue", "duration", "mode"})
        .Static("DOLocalRotate",
                [](Transform* t, Vector3 v, float d, std::optional<int> mode) {
                    return Tweens::DOLocalRotate(t, v, d, RotateModeOf(mode));
                },
                {"target", "endValue", "duration", "mode"})
        .Static("DOAnchorPos",
                [](RectTransform* t, Vector2 v, float d, std::optional<bool> snap) {
                    return Tweens::DOAnchorPos(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOAnchorPosX",
                [](RectTransform* t, float v, float d, std::optional<bool> snap) {
                    return Tweens::DOAnchorPosX(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOAnchorPosY",
                [](RectTransform* t, float v, float d, std::optional<bool> snap) {
                    return Tweens::DOAnchorPosY(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOSizeDelta",
                [](RectTransform* t, Vector2 v, float d, std::optional<bool> snap) {
                    return Tweens::DOSizeDelta(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOJumpAnchorPos",
                [](RectTransform* t, Vector2 v, float power, int jumps, float d,
                   std::optional<bool> snap) {
                    // The jump height and count come before the duration, so the duration is the
                    // fifth argument here and not the third as in the other anchor shortcuts. The
                    // name list has to keep the same order as the lambda's parameters.
                    return Tweens::DOJumpAnchorPos(t, v, power, jumps, d, snap.value_or(false));
                },
                {"target", "endValue", "jumpPower", "numJumps", "duration", "snapping"})
        .Static("DOColor", [](Graphic* g, Color v, float d) { return Tweens::DOColor(g, v, d); },
                {"target", "endValue", "duration"})
        .Static("DOColor", [](MaterialPtr m, Color v, float d) { return Tweens::DOColor(m, v, d); },
                {"target", "endValue", "duration"})
        .Static("DOColor",
                [](MaterialPtr m, Color v, std::string p, float d) {
                    // The property name stands between the end value and the duration. That puts a
                    // string where the three-argument form has its duration, which sets the two
                    // material overloads apart by type as well as by count.
                    return Tweens::DOColor(m, v, p, d);
                },
                {"target", "endValue", "property", "duration"})
        .Static("DOFade", [](Graphic* g, float v, float d) { return Tweens::DOFade(g, v, d); },
                {"target", "endValue", "duration"})
        .Static("DOFade", [](CanvasGroup* g, float v, float d) { return Tweens::DOFade(g, v, d); },
                {"target", "endValue", "duration"})
        .Static("DOFade", [](MaterialPtr m, float v, float d) { return Tweens::DOFade(m, v, d); },
                {"target", "endValue", "duration"})
        .Static("DOFade",
                [](MaterialPtr m, float v, std::string p, float d) {
                    return Tweens::DOFade(m, v, p, d);
                },
                {"target", "endValue", "property", "duration"})
        .Static("DOFloat",
                [](MaterialPtr m, float v, std::string p, float d) {
                    // The property is a required argument here, whereas DOColor and DOFade also
                    // have a form for materials without it.
                    return Tweens::DOFloat(m, v, p, d);
                },
                {"target", "endValue", "property", "duration"})
        .Static(
            "Kill",
            [](TweenId id, std::optional<bool> c) { return Tweens::Kill(id, c.value_or(false)); },
            {"id", "complete"})
        .Static(
            "Kill",
            [](TweenTarget t, std::optional<bool> c) { return Tweens::Kill(t, c.value_or(false)); },
            {"target", "complete"})
        .Static("KillAll", [](std::optional<bool> c) { return Tweens::KillAll(c.value_or(false)); },
                {"complete"})
        .Static("Pause", [](TweenId id) { return Tweens::Pause(id); }, {"id"})
        .Static("Pause", [](TweenTarget t) { return Tweens::Pause(t); }, {"target"})
        .Static("PauseAll", [] { return Tweens::PauseAll(); })
        .Static("Play", [](TweenId id) { return Tweens::Play(id); }, {"id"})
        .Static("Play", [](TweenTarget t) { return Tweens::Play(t); }, {"target"})
        .Static("PlayAll", [] { return Tweens::PlayAll(); })
        .Static("Complete", [](TweenId id) { return Tweens::Complete(id); }, {"id"})
        .Static("Complete", [](TweenTarget t) { return Tweens::Complete(t); }, {"target"})
        .Static("IsTweening",
                [](TweenId id, std::optional<bool> paused) {
                    // With alsoPaused left out, false is passed, and the engine's answer is
                    // returned unchanged. The overload for targets below has the same default.
                    return Tweens::IsTweening(id, paused.value_or(false));
                },
                {"id", "alsoPaused"})
        .Static("IsTweening",
                [](TweenTarget t, std::optional<bool> paused) {
                    return Tweens::IsTweening(t, paused.value_or(false));
                },
                {"target", "alsoPaused"})
        .StaticProperty("activeCount", [] { return Tweens::ActiveCount(); });
}

}  // namespace rk::script
