/*
 * Steps an index through a list of frames and puts the matching sprite on the object's image. The
 * base class owns timing, stepping and the end of a run; the derived classes supply the frame
 * count, the sprite for an index and, for atlas frames, a random start. Start calls OnFirstStart
 * and then Play, Update decides from the clock when a step is due, and DoUpdate takes it and
 * restarts the timer. Running and stopped are simply the component's enabled state, which Play,
 * Pause and the end of a run switch.
 */
#include "ui/UIFrameAnimations.h"

#include <cmath>
#include <random>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ReferenceRemap.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "script/LuaIdentity.h"

namespace rk {

namespace {

std::shared_ptr<engine::AnimationCurve> ConstantOne() {
    return std::make_shared<engine::AnimationCurve>(
        engine::AnimationCurve::Constant(0.0f, 1.0f, 1.0f));
}

std::mt19937& Generator() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

int RandomInt(int lo, int hi) {
    // Both ends are included, so callers pass the last valid index, not the size.
    return std::uniform_int_distribution<int>(lo, hi)(Generator());
}

}  // namespace

UIFrameAnimationBase::UIFrameAnimationBase() : curve(ConstantOne()) {}

UIFrameAnimationBase::UIFrameAnimationBase(const UIFrameAnimationBase& other)
    : Component(other),
      framerate(other.framerate),
      ignoreTimeScale(other.ignoreTimeScale),
      loop(other.loop),
      // The copy's curve is its own, as the copy's other values are.
      curve(std::make_shared<engine::AnimationCurve>(other.curve ? *other.curve : *ConstantOne())),
      currentFrameIndex(other.currentFrameIndex),
      FinishEvent(other.FinishEvent),
      finishAction(other.finishAction),
      timer(other.timer) {}  // the image is the copy's own, found on first need

void UIFrameAnimationBase::SetCurve(std::shared_ptr<engine::AnimationCurve> c) {
    curve = c ? std::move(c) : ConstantOne();
}

void UIFrameAnimationBase::AddFinishHandler(script::OnCallBack handler) {
    if (handler) FinishEvent.push_back(std::move(handler));
}

void UIFrameAnimationBase::RemoveFinishHandler(const script::OnCallBack& handler) {
    for (size_t i = FinishEvent.size(); i-- > 0;) {
        // Searches from the back and stops at the first match: with handlers A, B, A, removing A
        // leaves A, B.
        if (script::SameCallback(FinishEvent[i], handler)) {
            FinishEvent.erase(FinishEvent.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

double UIFrameAnimationBase::Now() const {
    const auto& clock = engine::Engine::Current().GetClock();
    return ignoreTimeScale ? clock.UnscaledTime() : clock.Time();
}

engine::Image* UIFrameAnimationBase::FindImage() {
    // The image is looked up once and kept while it lives. Steps call this repeatedly, so a
    // missing image is logged once per component rather than on each step.
    if (engine::Image* i = image.Get()) return i;
    image = sceneObject() ? sceneObject()->GetComponent<engine::Image>() : nullptr;
    if (!image && !m_warnedNoImage) {
        m_warnedNoImage = true;
        engine::Log::Error(std::string(TypeName()) + " on '" + sceneObject()->Name() +
                           "' has no Image to show its frames on");
    }
    return image.Get();
}

void UIFrameAnimationBase::DoUpdate() {
    if (!CanStep()) return;
    const int count = FrameCount();
    int next = currentFrameIndex + Direction();
    if (next < 0 || next >= count) {
        // Copies: a handler may replace the handlers, or destroy this component or its object.
        engine::Ref<engine::Component> self(this);
        // The null test on self comes first: once the component is gone, no member may be touched.
        // It is asked again after each round of callbacks.
        auto going = [&] { return !self || IsDestroyed() || sceneObject()->IsDestroyed(); };
        const auto handlers = FinishEvent;
        for (const auto& h : handlers) h.Guarded(std::string(TypeName()) + ".FinishEvent");
        if (going()) return;
        const auto action = finishAction;
        action.Guarded(std::string(TypeName()) + ".finishAction");
        if (going()) return;
        if (!loop) {
            // The index stays on the last frame, which is how Play later recognises a finished
            // run.
            SetEnabled(false);
            return;
        }
        // The frame list may have shrunk under a running animation: wrap all the way in.
        if (count <= 0) return;
        // With 5 frames, 5 wraps to 0 and -1 wraps to 4. With the list cut to 3 frames, an index
        // of 8 becomes 2. Adding count handles the negative remainder C++ gives for a negative
        // index.
        next = ((next % count) + count) % count;
    }
    currentFrameIndex = next;
    if (engine::Image* img = FindImage()) img->SetSprite(SpriteAt(next));
    // Restarts the wait from now, so time lost in a slow frame is not made up by later steps.
    timer = Now();
}

void UIFrameAnimationBase::Update() {
    if (FrameCount() == 0) {
        SetEnabled(false);
        return;
    }
    // No rate means no timed steps, and it keeps the divisions below away from zero. The component
    // stays enabled.
    if (framerate == 0) return;
    // The curve is read at the frame's nominal time in seconds: frame 10 at framerate 20 reads it
    // at 0.5.
    float speed =
        curve
            ? curve->Evaluate(static_cast<float>(currentFrameIndex) / static_cast<float>(framerate))
            : 1.0f;
    if (std::isnan(speed)) speed = 1.0f;  // a broken curve plays at the nominal rate
    // Avoids a division by zero; at framerate 20 the frame then lasts 1 / (0.01 * 20) = 5 seconds.
    if (speed == 0.0f) speed = 0.01f;
    // The absolute value is needed because a negative framerate means backwards, not a negative
    // wait. Framerate 20 at speed 2 gives 0.025 seconds.
    const double interval = std::fabs(1.0 / (double(speed) * double(framerate)));
    if (Now() - timer > interval) DoUpdate();
}

void UIFrameAnimationBase::Play() {
    const int count = FrameCount();
    if (count == 0) return;
    // framerate 0 tests its end with -1 (it steps with +1).
    const int endDirection = framerate > 0 ? 1 : -1;
    const int after = currentFrameIndex + endDirection;
    // Rewinds only a stopped, non-looping run that stands at its end, such as index 4 of 5 going
    // forwards. A run paused midway goes on from where it was.
    if (!Enabled() && !loop && (after < 0 || after >= count)) currentFrameIndex = FirstFrame();
    SetEnabled(true);
    DoUpdate();
}

void UIFrameAnimationBase::Play(bool showImage) {
    Play();
    if (engine::Image* img = FindImage()) img->SetEnabled(showImage);
}

void UIFrameAnimationBase::Pause() {
    SetEnabled(false);
}

void UIFrameAnimationBase::Pause(bool showImage) {
    Pause();
    if (engine::Image* img = FindImage()) img->SetEnabled(showImage);
}

void UIFrameAnimationBase::ResetToBeginning() {
    currentFrameIndex = FirstFrame();
    DoUpdate();
}

void UIFrameAnimationBase::Start() {
    // Must come before Play, whose first step starts from the index chosen here.
    OnFirstStart();
    Play();
}

void UIFrameAnimationBase::OnDestroy() {
    FinishEvent.clear();
    finishAction.Reset();
}

// --- atlas frames ------------------------------------------------------------------------------

void UIFrameAtlasAnimation::SeedRandom(uint32_t seed) {
    Generator().seed(seed);
}

void UIFrameAtlasAnimation::RemapReferences(const engine::ReferenceRemap& remap) {
    remap(_uiAtlas);
}

std::shared_ptr<engine::Sprite> UIFrameAtlasAnimation::SpriteAt(int index) const {
    UGUIAtlas* atlas = _uiAtlas.Get();
    // The range check matters because a finish handler may replace the frames after DoUpdate has
    // read their count; such an index yields no sprite.
    if (!atlas || index < 0 || index >= FrameCount()) return nullptr;
    return atlas->GetSprite(frames[static_cast<size_t>(index)]);
}

void UIFrameAtlasAnimation::OnFirstStart() {
    if (randomStartFrame && !frames.empty())
        currentFrameIndex = RandomInt(0, static_cast<int>(frames.size()) - 1);
    if (randomRotation) {
        const float degrees = static_cast<float>(RandomInt(0, 359));
        transform()->SetLocalRotation(engine::Quaternion::Euler(0.0f, 0.0f, degrees));
    }
}

// --- sprite frames -----------------------------------------------------------------------------

std::shared_ptr<engine::Sprite> UIFrameSpriteAnimation::SpriteAt(int index) const {
    // An index outside the list yields no sprite, as in the atlas variant.
    if (index < 0 || index >= FrameCount()) return nullptr;
    return frames[static_cast<size_t>(index)];
}

}  // namespace rk
