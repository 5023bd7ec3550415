#pragma once
// Flip-book animations on the image of their scene object: each step swaps the image's sprite.
// UIFrameAtlasAnimation names its frames in a UGUIAtlas, UIFrameSpriteAnimation holds them.
// They run forwards (positive framerate) or backwards, loop or stop at the end (disabling
// themselves), scale their speed by a curve over the frames' nominal times, and raise
// FinishEvent then finishAction each time a run passes its end. At most one step per frame:
// a slow frame slows the animation instead of skipping frames. They play by themselves at their
// first frame. Handlers are guarded (a failure is logged, the next runs). Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/anim/AnimationCurve.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"
#include "script/Callback.h"
#include "ui/UIAssetCollections.h"

namespace rk {

class UIFrameAnimationBase : public engine::Component {
public:
    UIFrameAnimationBase();
    UIFrameAnimationBase(const UIFrameAnimationBase& other);

    int framerate = 20;
    bool ignoreTimeScale = true;
    bool loop = true;
    // Speed factor over the run; never null (a nil from a script restores the constant 1).
    std::shared_ptr<engine::AnimationCurve> curve;
    int currentFrameIndex = 0;
    std::vector<script::OnCallBack> FinishEvent;
    script::OnCallBack finishAction;
    double timer = 0.0;
    engine::Ref<engine::Image> image;

    int Framerate() const { return framerate; }
    void SetFramerate(int rate) { framerate = rate; }
    bool IgnoreTimeScale() const { return ignoreTimeScale; }
    void SetIgnoreTimeScale(bool ignore) { ignoreTimeScale = ignore; }
    bool Loop() const { return loop; }
    void SetLoop(bool l) { loop = l; }
    int CurrentFrameIndex() const { return currentFrameIndex; }
    const std::shared_ptr<engine::AnimationCurve>& Curve() const { return curve; }
    void SetCurve(std::shared_ptr<engine::AnimationCurve> c);

    // The event's handlers: added in order (the same Lua function twice runs twice, as an
    // event's handlers do); Remove takes off the last one added with that function.
    void AddFinishHandler(script::OnCallBack handler);
    void RemoveFinishHandler(const script::OnCallBack& handler);

    void Play();
    void Play(bool showImage);
    void Pause();
    void Pause(bool showImage);
    void ResetToBeginning();
    void SetOnFinish(script::OnCallBack action) { finishAction = std::move(action); }

    // One step: advance, then show (what the frame loop and Play do).
    void DoUpdate();

    virtual int FrameCount() const = 0;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // False when the animation cannot step at all (the atlas variant without an atlas).
    virtual bool CanStep() const { return true; }
    virtual std::shared_ptr<engine::Sprite> SpriteAt(int index) const = 0;
    // Before the first Play: the atlas variant's random start.
    virtual void OnFirstStart() {}

    int Direction() const { return framerate < 0 ? -1 : 1; }
    int FirstFrame() const { return Direction() > 0 ? 0 : FrameCount() - 1; }
    double Now() const;
    engine::Image* FindImage();

private:
    bool m_warnedNoImage = false;
};

class UIFrameAtlasAnimation : public UIFrameAnimationBase {
    RK_COMPONENT(UIFrameAtlasAnimation)

    engine::Ref<UGUIAtlas> _uiAtlas;
    std::vector<std::string> frames;
    bool randomStartFrame = false;
    bool randomRotation = false;

    UGUIAtlas* UIAtlas() const { return _uiAtlas.Get(); }
    void SetUIAtlas(UGUIAtlas* atlas) { _uiAtlas = atlas; }
    const std::vector<std::string>& Frames() const { return frames; }
    void SetFrames(std::vector<std::string> f) { frames = std::move(f); }
    bool RandomStartFrame() const { return randomStartFrame; }
    void SetRandomStartFrame(bool r) { randomStartFrame = r; }
    bool RandomRotation() const { return randomRotation; }
    void SetRandomRotation(bool r) { randomRotation = r; }

    int FrameCount() const override { return static_cast<int>(frames.size()); }
    void RemapReferences(const engine::ReferenceRemap& remap) override;

    // The random start frames and rotations come from one process-wide generator; tests seed it.
    static void SeedRandom(uint32_t seed);

protected:
    bool CanStep() const override { return _uiAtlas.Get() != nullptr; }
    std::shared_ptr<engine::Sprite> SpriteAt(int index) const override;
    void OnFirstStart() override;
};

class UIFrameSpriteAnimation : public UIFrameAnimationBase {
    RK_COMPONENT(UIFrameSpriteAnimation)

    std::vector<std::shared_ptr<engine::Sprite>> frames;

    const std::vector<std::shared_ptr<engine::Sprite>>& Frames() const { return frames; }
    void SetFrames(std::vector<std::shared_ptr<engine::Sprite>> f) { frames = std::move(f); }

    int FrameCount() const override { return static_cast<int>(frames.size()); }

protected:
    std::shared_ptr<engine::Sprite> SpriteAt(int index) const override;
};

}  // namespace rk
