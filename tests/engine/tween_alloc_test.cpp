// A frame that advances running tweens allocates nothing once they have started: shortcuts,
// generic tweens with callbacks, loops and a sequence, on live targets.
#include <gtest/gtest.h>

#include "../../bench/allocation_counter.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine_fixture.h"

namespace rk::engine::test {
namespace {

class TweenAllocTest : public EngineTest {};

TEST_F(TweenAllocTest, RunningFramesAllocateNothing) {
    float value = 0.0f;
    int updates = 0;
    for (int i = 0; i < 200; ++i) {
        SceneObject* o = SceneObject::Create("t", nullptr, true);
        auto* rt = dynamic_cast<RectTransform*>(o->transform());
        auto* img = o->AddComponent<Image>();
        auto* group = o->AddComponent<CanvasGroup>();
        Tweens::DOScale(rt, 2.0f, 100.0f).SetEase(Ease(i % kEaseCount));
        Tweens::DOLocalRotate(rt, {0, 0, 90}, 100.0f).SetLoops(-1, LoopType::Yoyo);
        Tweens::DOAnchorPos(rt, {10, 10}, 100.0f, true);
        Tweens::DOColor(img, Color(0, 0, 0, 0), 100.0f).SetUnscaled();
        Tweens::DOFade(group, 0.0f, 100.0f).SetLoops(-1, LoopType::Incremental);
    }
    Tweens::To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 100.0f).OnUpdate([&] {
        ++updates;
    });
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::Virtual(0, 1, 50.0f, [&](float v) { value = v; }))
        .AppendCallback([&] { ++updates; })
        .SetLoops(-1);
    Frames(2);  // every tween has started and read its start value

    const int64_t before = g_allocations.load();
    Frames(20);
    const int64_t allocations = g_allocations.load() - before;
    EXPECT_EQ(allocations, 0);
    EXPECT_GE(updates, 20);
    EXPECT_EQ(Tweens::ActiveCount(), 200 * 5 + 3);
}

}  // namespace
}  // namespace rk::engine::test
