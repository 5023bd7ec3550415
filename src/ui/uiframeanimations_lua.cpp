// Script surface of the frame animations. FinishEvent takes handlers as an event does:
// anim:FinishEvent("+", fn) adds one, anim:FinishEvent("-", fn) removes it.
#include <stdexcept>
#include <string>

#include "engine/ComponentRegistry.h"
#include "script/ManagerClass.h"
#include "ui/UIFrameAnimations.h"

namespace rk {

namespace {

// Gives scripts control of two frame animation components. One template registers the playback
// interface they share, and the registration function then adds what differs: an atlas and random
// settings on the one, frames on both. The builder is passed by reference, so shared and specific
// members land on the same class, and T must offer each method named in the template.
template <class T>
void Common(script::ClassBuilder<T>& c) {
    c.template Base<engine::Component>()
        .Property("Framerate", &T::Framerate, &T::SetFramerate)
        .Property("IgnoreTimeScale", &T::IgnoreTimeScale, &T::SetIgnoreTimeScale)
        .Property("Loop", &T::Loop, &T::SetLoop)
        .Property("CurrentFrameIndex", &T::CurrentFrameIndex)
        .Property("curve", &T::Curve, &T::SetCurve)
        .Property("timer", [](const T& a) { return a.timer; })
        .Method("FinishEvent",
                [](T& a, std::string op, script::OnCallBack handler) {
                    // The handler is moved when adding, as it is not needed afterwards, and passed
                    // as it is when removing. Any other operator, such as "add", throws with the
                    // text quoted, so a mistyped call does not pass unnoticed.
                    if (op == "+")
                        a.AddFinishHandler(std::move(handler));
                    else if (op == "-")
                        a.RemoveFinishHandler(handler);
                    else
                        throw std::invalid_argument("FinishEvent: '" + op +
                                                    "' is neither \"+\" nor \"-\"");
                },
                {"op", "handler"})
        .Method("Play", [](T& a) { a.Play(); })
        .Method("Play", [](T& a, bool showImage) { a.Play(showImage); }, {"showImage"})
        .Method("Pause", [](T& a) { a.Pause(); })
        .Method("Pause", [](T& a, bool showImage) { a.Pause(showImage); }, {"showImage"})
        .Method("ResetToBeginning", &T::ResetToBeginning)
        .Method("SetOnFinish", &T::SetOnFinish, {"finishAction"});
}

}  // namespace

void RegisterUIFrameAnimations(script::Registry& reg) {
    engine::RegisterComponentType<UIFrameAtlasAnimation>("UIFrameAtlasAnimation");
    engine::RegisterComponentType<UIFrameSpriteAnimation>("UIFrameSpriteAnimation");

    // The builder needs a named variable because Common takes a non-const reference, which cannot
    // bind to a temporary.
    auto atlas =
        reg.Class<UIFrameAtlasAnimation>("UIFrameAtlasAnimation", script::ObjectKind::Handle);
    Common(atlas);
    // Each setting is an accessor pair, so a script's write goes through the component's setter
    // and never straight into a member.
    atlas.Property("UIAtlas", &UIFrameAtlasAnimation::UIAtlas, &UIFrameAtlasAnimation::SetUIAtlas)
        .Property("Frames", &UIFrameAtlasAnimation::Frames, &UIFrameAtlasAnimation::SetFrames)
        .Property("RandomStartFrame", &UIFrameAtlasAnimation::RandomStartFrame,
                  &UIFrameAtlasAnimation::SetRandomStartFrame)
        .Property("RandomRotation", &UIFrameAtlasAnimation::RandomRotation,
                  &UIFrameAtlasAnimation::SetRandomRotation);

    auto sprites =
        reg.Class<UIFrameSpriteAnimation>("UIFrameSpriteAnimation", script::ObjectKind::Handle);
    Common(sprites);
    // Frames is registered once for each class and not in Common, so each binds the accessors of
    // its own component.
    sprites.Property("Frames", &UIFrameSpriteAnimation::Frames, &UIFrameSpriteAnimation::SetFrames);
}

}  // namespace rk
