// Frame animations on an image: forward, backward, looping or not, the speed curve, pause and
// play, end callbacks, random starts, missing sprites and missing parts. Time is the virtual
// clock at 0.03 s a frame, so 20 frames a second (0.05 s) step every second frame with no tie.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/engine_fixture.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "support/Golden.h"
#include "ui/UIFrameAnimations.h"

namespace rk::test {
namespace {

using engine::Image;
using engine::RectTransform;
using engine::SceneObject;
using engine::Sprite;

class FrameAnimationTest : public engine::test::EngineTest {
protected:
    void SetUp() override {
        engine.GetClock().SetVirtual(0.03);
        auto tex = std::make_shared<engine::Texture>(64, 16);
        for (int i = 0; i < 4; ++i) {
            auto s = Sprite::Create(tex, {float(i * 16), 0, 16, 16}, {0.5f, 0.5f});
            s->name = std::string(1, char('A' + i));
            sprites.push_back(s);
        }
        atlasObject = SceneObject::Create("atlas");
        atlas = atlasObject->AddComponent<UGUIAtlas>();
        atlas->SetAtlas(tex);
        atlas->SetAllSprites(sprites);
    }
    void TearDown() override { engine::Graphics::SetScreenTarget(nullptr); }

    // An image on a new UI object, then the animation (it starts at the next frame).
    template <class T>
    T* Make(const char* name = "anim") {
        SceneObject* o = SceneObject::Create(name, nullptr, true);
        o->AddComponent<Image>();
        return o->AddComponent<T>();
    }
    UIFrameSpriteAnimation* SpriteAnim(std::vector<int> order) {
        auto* a = Make<UIFrameSpriteAnimation>();
        for (int i : order) a->frames.push_back(sprites[size_t(i)]);
        return a;
    }
    UIFrameAtlasAnimation* AtlasAnim(std::vector<std::string> names) {
        auto* a = Make<UIFrameAtlasAnimation>();
        a->_uiAtlas = atlas;
        a->frames = std::move(names);
        return a;
    }
    // The sprite on screen as its name, "-" for none.
    static std::string Shown(const UIFrameAnimationBase* a) {
        const auto& s = a->sceneObject()->GetComponent<Image>()->sprite();
        return s ? s->name : std::string("-");
    }
    // What is on screen after each of `n` frames, joined.
    std::string Run(const UIFrameAnimationBase* a, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            engine.Frame();
            out += Shown(a);
        }
        return out;
    }

    std::vector<std::shared_ptr<Sprite>> sprites;
    SceneObject* atlasObject = nullptr;
    UGUIAtlas* atlas = nullptr;
};

TEST_F(FrameAnimationTest, ForwardLoopingStepsEveryIntervalAndFinishesEachCycle) {
    auto* a = AtlasAnim({"A", "B", "C"});
    int finishes = 0, actions = 0;
    std::string atFinish;
    a->AddFinishHandler([&] {
        ++finishes;
        atFinish += Shown(a);
    });
    a->SetOnFinish([&] { ++actions; });
    // Frame 1 starts it (B), then a step on every second frame: C, A, B, C ...
    EXPECT_EQ(Run(a, 11), "BBCCAABBCCA");
    EXPECT_EQ(finishes, 2);
    EXPECT_EQ(actions, 2);
    EXPECT_EQ(atFinish, "CC") << "raised when C is followed by A, before A shows";
    EXPECT_TRUE(a->Enabled());
}

TEST_F(FrameAnimationTest, NotLoopingStopsOnTheLastFrameAndPlayStartsAgain) {
    auto* a = SpriteAnim({0, 1, 2});
    a->loop = false;
    int finishes = 0, actions = 0;
    a->AddFinishHandler([&] { ++finishes; });
    a->SetOnFinish([&] { ++actions; });
    EXPECT_EQ(Run(a, 8), "BBCCCCCC");
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(a->Enabled()) << "disabled itself with C on screen";
    a->Play();
    EXPECT_EQ(Shown(a), "B") << "a finished run starts again";
    EXPECT_TRUE(a->Enabled());
}

TEST_F(FrameAnimationTest, BackwardsFromTheEndAfterResetToBeginning) {
    auto* a = SpriteAnim({0, 1, 2});
    a->framerate = -10;  // 0.1 s: every fourth frame
    a->loop = false;
    int finishes = 0;
    a->AddFinishHandler([&] { ++finishes; });
    engine.Frame();  // the start plays once (index 0 - 1 is the end already)
    a->Pause();
    finishes = 0;
    a->ResetToBeginning();
    EXPECT_EQ(Shown(a), "B");
    a->Play();  // paused, so it resumes with the next frame at once
    EXPECT_EQ(Shown(a), "A");
    EXPECT_EQ(Run(a, 4), "AAAA");
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(a->Enabled()) << "disabled with A on screen";
}

TEST_F(FrameAnimationTest, TheCurveScalesTheInterval) {
    struct Case {
        int framerate;
        float speed;
        int framesPerStep;  // 0.03 s frames until more than the interval has passed
    };
    const Case cases[] = {
        {20, 1.0f, 2},    // 0.05 s
        {20, 2.0f, 1},    // 0.025 s: twice as fast
        {20, 0.5f, 4},    // 0.1 s
        {20, 0.0f, 167},  // 0 becomes 0.01: 5 s
        {-10, 1.0f, 4},   // 0.1 s backwards
        {7, 1.0f, 5},     // 0.142857 s
    };
    for (const auto& c : cases) {
        auto* a = SpriteAnim({0, 1, 2, 3});
        a->framerate = c.framerate;
        a->SetCurve(std::make_shared<engine::AnimationCurve>(
            engine::AnimationCurve::Constant(0, 1, c.speed)));
        engine.Frame();  // starts: one step
        const int first = a->currentFrameIndex;
        int frames = 0;
        while (a->currentFrameIndex == first && frames < 400) {
            engine.Frame();
            ++frames;
        }
        EXPECT_EQ(frames, c.framesPerStep) << c.framerate << " fps at speed " << c.speed;
        engine::DestroyImmediate(a->sceneObject());
    }
}

TEST_F(FrameAnimationTest, TheCurveIsReadAtTheCurrentFramesNominalTime) {
    auto* a = SpriteAnim({0, 1, 2, 3});
    // A step curve: speed 1 before 0.075 s, 4 from then on (frame 2 at 20 per second is 0.1 s).
    a->SetCurve(std::make_shared<engine::AnimationCurve>(engine::AnimationCurve(
        {engine::Keyframe(0, 1, 0, INFINITY), engine::Keyframe(0.075f, 4, 0, 0)})));
    // B (index 1, 0.05 s, speed 1) waits two frames; C and D (speed 4) one; A (0 s) two again.
    EXPECT_EQ(Run(a, 7), "BBCDAAB");
    a->SetCurve(nullptr);
    EXPECT_EQ(a->curve->Evaluate(0.5f), 1.0f) << "nil restores the constant 1";
}

TEST_F(FrameAnimationTest, PauseThenPlayContinuesAtOnce) {
    auto* a = SpriteAnim({0, 1, 2, 3});
    EXPECT_EQ(Run(a, 1), "B");
    a->Pause();
    EXPECT_EQ(Run(a, 5), "BBBBB") << "paused: the frame stays";
    a->Play();
    EXPECT_EQ(Shown(a), "C") << "the next frame without waiting";
    a->Pause(false);
    EXPECT_FALSE(a->sceneObject()->GetComponent<Image>()->Enabled());
    a->Play(true);
    EXPECT_EQ(Shown(a), "D");
    EXPECT_TRUE(a->sceneObject()->GetComponent<Image>()->Enabled());
}

TEST_F(FrameAnimationTest, GameTimeFollowsTheTimeScaleRealTimeDoesNot) {
    engine.GetClock().SetTimeScale(0.5);
    auto* real = SpriteAnim({0, 1, 2, 3});
    EXPECT_EQ(Run(real, 5), "BBCCD");
    engine::DestroyImmediate(real->sceneObject());
    auto* game = SpriteAnim({0, 1, 2, 3});
    game->ignoreTimeScale = false;
    EXPECT_EQ(Run(game, 9), "BBBBCCCCD") << "0.015 s of game time a frame";
}

TEST_F(FrameAnimationTest, ARandomStartShowsTheFrameAfterTheRandomIndex) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        UIFrameAtlasAnimation::SeedRandom(seed);
        std::mt19937 same(seed);
        const int r = std::uniform_int_distribution<int>(0, 3)(same);
        auto* a = AtlasAnim({"A", "B", "C", "D"});
        a->randomStartFrame = true;
        engine.Frame();
        EXPECT_EQ(a->currentFrameIndex, (r + 1) % 4) << "seed " << seed;
        EXPECT_EQ(Shown(a), std::string(1, char('A' + (r + 1) % 4)));
        engine::DestroyImmediate(a->sceneObject());
    }
}

TEST_F(FrameAnimationTest, ARandomRotationIsAWholeDegreeAboutTheViewAxis) {
    UIFrameAtlasAnimation::SeedRandom(7);
    auto* a = AtlasAnim({"A", "B"});
    a->randomRotation = true;
    engine.Frame();
    const engine::Vector3 e = a->transform()->LocalEulerAngles();
    EXPECT_NEAR(e.x, 0.0f, 1e-3f);
    EXPECT_NEAR(e.y, 0.0f, 1e-3f);
    EXPECT_NEAR(e.z, std::round(e.z), 2e-2f);
    EXPECT_GE(e.z, 0.0f);
    EXPECT_LT(e.z, 360.0f);
}

TEST_F(FrameAnimationTest, AMissingSpriteNameShowsNothingAndGoesOn) {
    auto* a = AtlasAnim({"A", "nope", "C"});
    EXPECT_EQ(Run(a, 5), "--CCA");
}

TEST_F(FrameAnimationTest, WithoutAnAtlasItNeverStepsOrFinishes) {
    auto* a = AtlasAnim({"A", "B"});
    a->_uiAtlas = nullptr;
    int finishes = 0;
    a->AddFinishHandler([&] { ++finishes; });
    EXPECT_EQ(Run(a, 6), "------");
    EXPECT_EQ(finishes, 0);
    EXPECT_EQ(a->currentFrameIndex, 0);
    a->_uiAtlas = atlas;
    engine::DestroyImmediate(atlasObject);
    EXPECT_EQ(Run(a, 3), "---") << "a destroyed atlas is no atlas";
}

TEST_F(FrameAnimationTest, NoFramesPlaysNothingAndDisablesOnTheNextFrame) {
    auto* a = SpriteAnim({});
    a->Play();
    EXPECT_EQ(Shown(a), "-");
    engine.Frame();
    EXPECT_FALSE(a->Enabled());
    a->Play();
    EXPECT_FALSE(a->Enabled()) << "Play does nothing without frames";
}

TEST_F(FrameAnimationTest, NoImageIsReportedOnceAndTheRunGoesOn) {
    SceneObject* o = SceneObject::Create("bare", nullptr, true);
    auto* a = o->AddComponent<UIFrameSpriteAnimation>();
    a->frames = {sprites[0], sprites[1]};
    for (int i = 0; i < 6; ++i) engine.Frame();
    EXPECT_EQ(a->currentFrameIndex, 1);
    size_t reports = 0;
    for (const auto& l : log.Lines())
        reports += l.message.find("has no Image") != std::string::npos ? 1 : 0;
    EXPECT_EQ(reports, 1u);
}

TEST_F(FrameAnimationTest, FramerateZeroNeverStepsByTime) {
    auto* a = SpriteAnim({0, 1, 2});
    a->framerate = 0;
    EXPECT_EQ(Run(a, 10), "BBBBBBBBBB");
    a->Play();
    EXPECT_EQ(Shown(a), "C") << "Play still steps, forwards";
}

TEST_F(FrameAnimationTest, HandlersAreAddedAndRemovedAndAFailingOneIsLogged) {
    auto* a = SpriteAnim({0, 1});
    int first = 0;
    a->AddFinishHandler([] { throw std::runtime_error("handler broke"); });
    a->AddFinishHandler([&] { ++first; });
    Run(a, 3);  // B, then A after the end
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(log.Contains("UIFrameSpriteAnimation.FinishEvent"));
    EXPECT_TRUE(log.Contains("handler broke"));
}

// Regression: a script that shortened the frame list under a looping animation made the next
// step index past the end of the list.
TEST_F(FrameAnimationTest, AShortenedFrameListWrapsIntoRange) {
    auto* a = SpriteAnim({0, 1, 2, 3});
    Run(a, 5);  // D on screen, index 3
    ASSERT_EQ(a->currentFrameIndex, 3);
    a->frames.resize(2);
    Run(a, 2);
    EXPECT_GE(a->currentFrameIndex, 0);
    EXPECT_LT(a->currentFrameIndex, 2);
    EXPECT_EQ(Shown(a), a->currentFrameIndex == 0 ? "A" : "B");
}

// Regression: a speed curve giving NaN made every interval test false, so the animation froze.
TEST_F(FrameAnimationTest, ANaNSpeedPlaysAtTheNominalRate) {
    auto* a = SpriteAnim({0, 1, 2, 3});
    a->SetCurve(std::make_shared<engine::AnimationCurve>(
        engine::AnimationCurve::Constant(0, 1, std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(Run(a, 5), "BBCCD");
}

// Regression: a finish handler that destroyed the object left the step writing to it; the
// event's other handlers still run, as an event's handlers do.
TEST_F(FrameAnimationTest, AFinishHandlerDestroyingTheObjectIsSafe) {
    auto* a = SpriteAnim({0, 1});
    SceneObject* o = a->sceneObject();
    int later = 0;
    a->AddFinishHandler([o] { engine::Destroy(o); });
    a->AddFinishHandler([&] { ++later; });
    a->SetOnFinish([&] { ADD_FAILURE() << "the step stops once its object is going"; });
    Frames(4);  // the object, and the animation with it, are gone after frame 3
    EXPECT_EQ(later, 1);
    EXPECT_EQ(SceneObject::Find("anim"), nullptr);
}

// The golden strip: four coloured frames with a white bar moving right, played forwards at
// 10 per second and captured every 0.12 s (one step each): B C D A, then backwards: D C B A.
TEST_F(FrameAnimationTest, GoldenStripOfAFrameAnimationAtFixedTimes) {
    engine.GetScreen().SetResolution(16, 16);
    engine::FrameRenderer renderer(engine);
    auto tex = std::make_shared<engine::Texture>(64, 16);
    const uint32_t colours[] = {0xd03030ffu, 0x30a040ffu, 0x3060d0ffu, 0xd0a020ffu};
    for (int i = 0; i < 4; ++i)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool bar = x >= 1 + i * 4 && x < 3 + i * 4 && y >= 2 && y < 14;
                tex->SetPixel(i * 16 + x, y, bar ? 0xffffffffu : colours[i]);
            }
    tex->filterMode = engine::FilterMode::Point;
    std::vector<std::shared_ptr<Sprite>> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(Sprite::Create(tex, {float(i * 16), 0, 16, 16}, {0.5f, 0.5f}));

    SceneObject* canvas = SceneObject::Create("Canvas", nullptr, true);
    canvas->AddComponent<engine::Canvas>();
    SceneObject* o = SceneObject::Create("anim", canvas->transform(), true);
    dynamic_cast<RectTransform*>(o->transform())->SetSizeDelta({16, 16});
    o->AddComponent<Image>();
    auto* a = o->AddComponent<UIFrameSpriteAnimation>();
    a->frames = frames;
    a->framerate = 10;

    engine::Texture strip(8 * 16, 16);
    auto capture = [&](int cell) {
        engine.RequestRender();
        engine.Frame();
        auto shot = renderer.Compose();
        ASSERT_NE(shot, nullptr);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) strip.SetPixel(cell * 16 + x, y, shot->GetPixel(x, y));
    };
    for (int cell = 0; cell < 8; ++cell) {
        if (cell == 4) a->framerate = -10;
        capture(cell);
        for (int i = 0; i < 3; ++i) engine.Frame();
    }
    EXPECT_EQ(a->currentFrameIndex, 0);
    EXPECT_EQ(strip.GetPixel(8, 8), colours[1]) << "the first capture shows B";
    EXPECT_TRUE(MatchesGolden(strip, "ui_frame_animation_strip"));
}

}  // namespace
}  // namespace rk::test
