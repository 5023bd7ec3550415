// The shortcuts write what they name: positions, rotations in each mode, rectangles, colours,
// alphas and material properties. Frames are 0.05 s; every tween here is linear.
#include <gtest/gtest.h>

#include <memory>

#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine_fixture.h"
#include "vector_expect.h"

namespace rk::engine::test {
namespace {

// Starts shortcut tweens on transforms, rectangles, graphics, canvas groups and materials, and
// reads the result back through the target's own getters. Many of the tweens last 0.1 s, so one
// frame shows the halfway value and the second shows the end. Halfway checks catch a wrong start
// value or path, which a look at the end alone would miss. The last tests cover targets that
// vanish or were null from the start.
class TweenShortcutTest : public EngineTest {
protected:
    // The third argument asks for an object with a RectTransform, which the cast depends on; with
    // a plain Transform it would give null.
    RectTransform* Rect(const char* name) {
        return dynamic_cast<RectTransform*>(SceneObject::Create(name, nullptr, true)->transform());
    }
};

TEST_F(TweenShortcutTest, WorldMoveFollowsTheParent) {
    Transform* parent = SceneObject::Create("p")->transform();
    parent->SetLocalPosition({100, 0, 0});
    Transform* child = SceneObject::Create("c", parent)->transform();
    // The child starts at world x 100, taken from its parent, so half way to 110 is 105 in world
    // space and 5 in local space.
    Tweens::DOMove(child, Vector3(110, 10, 0), 0.1f).SetEase(Ease::Linear);
    Tweens::DOLocalMoveY(parent, 0.0f, 0.1f);  // stays put
    Frames(1);
    EXPECT_NEAR(child->Position().x, 105.0f, 1e-3);
    EXPECT_NEAR(child->LocalPosition().x, 5.0f, 1e-3);
    Frames(1);
    EXPECT_NEAR(child->Position().y, 10.0f, 1e-3);
}

TEST_F(TweenShortcutTest, RotateModes) {
    // For the two add modes `to` is an amount to turn by, while for the others it is the final
    // angle.
    struct Case {
        RotateMode mode;
        Vector3 from, to;
        Vector3 halfway;  // Euler angles at half time
    };
    const Case cases[] = {
        // The short way through 0 rather than back across 180.
        {RotateMode::Fast, {0, 0, 350}, {0, 0, 10}, {0, 0, 0}},
        // As given: 0 to 270 passes 135.
        {RotateMode::FastBeyond360, {0, 0, 0}, {0, 0, 270}, {0, 0, 135}},
        // Added to the start: 30 plus half of 90.
        {RotateMode::LocalAxisAdd, {0, 0, 30}, {0, 0, 90}, {0, 0, 75}},
        {RotateMode::WorldAxisAdd, {0, 0, 30}, {0, 0, 90}, {0, 0, 75}},
    };
    for (const Case& c : cases) {
        Transform* t = SceneObject::Create("r")->transform();
        t->SetLocalEulerAngles(c.from);
        Tweens::DOLocalRotate(t, c.to, 0.1f, c.mode).SetEase(Ease::Linear);
        Frames(1);
        // Compares rotations by the angle between them, since equal rotations can have different
        // Euler angles: 360 and 0 about z are the same.
        const float angle = Quaternion::Angle(t->LocalRotation(), Quaternion::Euler(c.halfway));
        EXPECT_NEAR(angle, 0.0f, 0.05f) << "mode " << int(c.mode);
        Frames(1);
        // An add mode ends at the start turned by `to`, here 30 + 90 = 120 degrees. Both turns are
        // about z, so their order does not matter and one product serves both modes.
        const Quaternion end =
            c.mode == RotateMode::LocalAxisAdd || c.mode == RotateMode::WorldAxisAdd
                ? Quaternion::Euler(c.from) * Quaternion::Euler(c.to)
                : Quaternion::Euler(c.to);
        EXPECT_NEAR(Quaternion::Angle(t->LocalRotation(), end), 0.0f, 0.05f)
            << "mode " << int(c.mode);
    }
}

TEST_F(TweenShortcutTest, FastBeyond360TurnsTwiceForSevenTwenty) {
    Transform* t = SceneObject::Create("r")->transform();
    // Counts the drops of the z angle, which come once per full turn. A frame adds 36 degrees, so
    // z climbs to 324 and falls back at 360 and at 720. A tween that took the short way would not
    // turn, as 720 equals 0.
    int halfTurns = 0;
    float last = 0.0f;
    Tweens::DORotate(t, {0, 0, 720}, 1.0f, RotateMode::FastBeyond360)
        .SetEase(Ease::Linear)
        .OnUpdate([&] {
            const float z = t->EulerAngles().z;
            if (z < last) ++halfTurns;  // wrapped past 360
            last = z;
        });
    Frames(20);
    EXPECT_EQ(halfTurns, 2);
}

TEST_F(TweenShortcutTest, RectanglesAnchorAndSize) {
    RectTransform* r = Rect("r");
    r->SetAnchoredPosition({0, 0});
    r->SetSizeDelta({100, 100});
    // Two tweens write the same anchored position at once, so each must leave the other's axis as
    // it finds it.
    Tweens::DOAnchorPosX(r, 40, 0.1f).SetEase(Ease::Linear);
    Tweens::DOAnchorPosY(r, -20, 0.1f).SetEase(Ease::Linear);
    Tweens::DOSizeDelta(r, {200, 50}, 0.1f).SetEase(Ease::Linear);
    Frames(1);
    EXPECT_NEAR(r->AnchoredPosition().x, 20.0f, 1e-4);
    EXPECT_NEAR(r->AnchoredPosition().y, -10.0f, 1e-4);
    EXPECT_NEAR(r->SizeDelta().x, 150.0f, 1e-4);
    Frames(1);
    EXPECT_EQ(r->AnchoredPosition(), Vector2(40, -20));
    EXPECT_EQ(r->SizeDelta(), Vector2(200, 50));
    // The final true turns on rounding to whole numbers. The tween starts from (40, -20), so half
    // way is (40.6, -10) before rounding.
    Tweens::DOAnchorPos(r, {41.2f, 0}, 0.1f, true).SetEase(Ease::Linear);
    Frames(1);
    EXPECT_EQ(r->AnchoredPosition(), Vector2(41, -10));  // 40.6 and -10, snapped
}

TEST_F(TweenShortcutTest, GraphicColourAndAlpha) {
    RectTransform* r = Rect("img");
    auto* img = r->sceneObject()->AddComponent<Image>();
    img->SetColor(Color(1, 1, 1, 1));
    Tweens::DOColor(img, Color(0, 0.5f, 1, 0), 0.1f).SetEase(Ease::Linear);
    Frames(1);
    EXPECT_NEAR(img->color().r, 0.5f, 1e-5);
    EXPECT_NEAR(img->color().g, 0.75f, 1e-5);
    EXPECT_NEAR(img->color().a, 0.5f, 1e-5);
    EXPECT_TRUE(img->IsDirty());
    // Ends the colour tween first; otherwise both tweens would write alpha. Alpha is 0 after this
    // frame, which makes the fade's halfway value 0.5.
    Frames(1);
    Tweens::DOFade(img, 1.0f, 0.1f).SetEase(Ease::Linear);
    Frames(1);
    EXPECT_NEAR(img->color().a, 0.5f, 1e-5);
    EXPECT_NEAR(img->color().b, 1.0f, 1e-5);  // the fade leaves the colour alone
}

TEST_F(TweenShortcutTest, CanvasGroupAlpha) {
    auto* group = Rect("g")->sceneObject()->AddComponent<CanvasGroup>();
    Tweens::DOFade(group, 0.0f, 0.1f).SetEase(Ease::Linear);
    Frames(1);
    // Half way to 0 is 0.5 because a new group starts at alpha 1.
    EXPECT_NEAR(group->alpha(), 0.5f, 1e-5);
    Frames(1);
    EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
}

TEST_F(TweenShortcutTest, MaterialColourFloatAndAlpha) {
    // A copy, so the tweens do not change the shared default material.
    auto mat = std::make_shared<Material>(*Graphic::DefaultMaterial());
    mat->SetMainColor(Color(1, 0, 0, 1));
    mat->SetFloat("_Shine", 0.0f);
    Tweens::DOColor(mat, Color(0, 0, 1, 1), 0.1f).SetEase(Ease::Linear);
    Tweens::DOFloat(mat, 2.0f, "_Shine", 0.1f).SetEase(Ease::Linear);
    // Fades the alpha of a named colour property. The main colour still ends with alpha 1 below,
    // so the two are separate values.
    Tweens::DOFade(mat, 0.0f, "_Tint", 0.1f).SetEase(Ease::Linear);
    Frames(1);
    EXPECT_NEAR(mat->color().r, 0.5f, 1e-5);
    EXPECT_NEAR(mat->color().b, 0.5f, 1e-5);
    EXPECT_NEAR(mat->GetFloat("_Shine"), 1.0f, 1e-5);
    Frames(1);
    EXPECT_EQ(mat->color(), Color(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(mat->GetColor("_Tint").a, 0.0f);
    // Kill returns how many tweens it ended; finished ones no longer count.
    EXPECT_EQ(Tweens::Kill(TweenTarget(mat)), 0);  // all done
}

TEST_F(TweenShortcutTest, DroppedMaterialEndsItsTweenQuietly) {
    auto mat = std::make_shared<Material>(*Graphic::DefaultMaterial());
    int kills = 0;
    Tweens::DOFloat(mat, 1.0f, "_X", 1.0f).OnKill([&] { ++kills; });
    Frames(1);
    // Drops the last owning pointer. The running tween does not keep the material alive, and it
    // ends at the next frame with its OnKill still run.
    mat.reset();
    Frames(1);
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenShortcutTest, NullTargetEndsAtItsFirstStep) {
    // The cast gives the null a type for overload choice. Creation succeeds and the tween counts
    // as active until a frame steps it.
    Tween t = Tweens::DOScale(static_cast<Transform*>(nullptr), 2.0f, 1.0f);
    EXPECT_TRUE(t.IsActive());
    Frames(1);
    EXPECT_FALSE(t.IsActive());
}

}  // namespace
}  // namespace rk::engine::test
