// The effect components: hole centres for the nine pivots and the raycast filter of HoleMask,
// the second UV of VertIndexAsUV1, ImageShineCommon's one material copy, UVRemapper's two modes
// and ReplaceShaders.
#include <gtest/gtest.h>

#include <memory>

#include "engine/SceneObject.h"
#include "engine/engine_fixture.h"
#include "engine/render/Camera.h"
#include "engine/render/EffectShaders.h"
#include "engine/render/Material.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Shader.h"
#include "engine/ui/Canvas.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Text.h"
#include "game/CommonUtils.h"
#include "ui/UIEffects.h"
#include "ui/UIImageVariants.h"

namespace rk::test {
namespace {

using engine::Camera;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector4;

// A 400 x 400 overlay canvas and, unless asked not to, a camera named "UICamera" that sees world
// units as screen pixels, so the overlay and the camera agree.
class UiEffects : public engine::test::EngineTest {
protected:
    // The raycaster is part of the canvas because the click test asks it which graphic lies under
    // a point.
    void SetUp() override {
        engine.GetScreen().SetResolution(400, 400);
        canvas = SceneObject::Create("Canvas", nullptr, true);
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::GraphicRaycaster>();
    }
    // Placed at (200, 200) with a half height of 200, the camera covers 0 to 400 vertically, and
    // horizontally too because the screen is square. One world unit is then one pixel.
    Camera* AddUiCamera(const char* name = "UICamera") {
        SceneObject* o = SceneObject::Create(name);
        o->transform()->SetPosition({200, 200, -10});
        auto* cam = o->AddComponent<Camera>();
        cam->orthographic = true;
        cam->orthographicSize = 200;
        return cam;
    }
    // Both anchors are at the parent's lower-left corner, so pos is where the pivot lies, in
    // pixels from that corner. Directly under the canvas this is a screen position; without a
    // parent argument the canvas is used.
    RectTransform* Node(const char* name, Vector2 pos, Vector2 size, Vector2 pivot = {0.5f, 0.5f},
                        SceneObject* parent = nullptr) {
        SceneObject* o = SceneObject::Create(name, (parent ? parent : canvas)->transform(), true);
        auto* rt = dynamic_cast<RectTransform*>(o->transform());
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot(pivot);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }
    // A full-screen mask centred on the screen: its local (0, 0) is screen (200, 200).
    HoleMask* Mask(const char* name = "Mask") {
        RectTransform* rt = Node(name, {200, 200}, {400, 400});
        return rt->sceneObject()->AddComponent<HoleMask>();
    }
    SceneObject* canvas = nullptr;
};

TEST_F(UiEffects, HoleCentresForTheNinePivotsAndOthers) {
    AddUiCamera();
    HoleMask* mask = Mask();
    struct Case {
        Vector2 pivot;
        Vector2 offset;  // from the pivot to the centre of a 200 x 100 target
    };
    // For the nine standard pivots the offset is (0.5 - pivot) * size: pivot (0, 1) gives (0.5 *
    // 200, -0.5 * 100) = (100, -50).
    const Case cases[] = {
        {{0, 0}, {100, 50}},    {{0, 0.5f}, {100, 0}},  {{0, 1}, {100, -50}},
        {{0.5f, 0}, {0, 50}},   {{0.5f, 0.5f}, {0, 0}}, {{0.5f, 1}, {0, -50}},
        {{1, 0}, {-100, 50}},   {{1, 0.5f}, {-100, 0}}, {{1, 1}, {-100, -50}},
        {{0.3f, 0.3f}, {0, 0}},  // not a standard pivot: centred on the pivot itself
    };
    for (const Case& c : cases) {
        // The position stays the same while the pivot changes, so the rectangle itself moves
        // around (250, 220) and the hole has to follow its centre, not its pivot.
        RectTransform* target = Node("Target", {250, 220}, {200, 100}, c.pivot);
        Frames(1);
        mask->SetHoleInfo(target, 1);
        const auto& m = mask->material();
        const Vector4 centre = m->GetVector("_CenterPoint");
        // The pivot sits at screen (250, 220), the mask's origin at (200, 200).
        EXPECT_NEAR(centre.x, 50 + c.offset.x, 1e-3) << c.pivot.x << "," << c.pivot.y;
        // With pivot (1, 0) the centre is (50 - 100, 20 + 50) = (-50, 70) in the mask's space.
        EXPECT_NEAR(centre.y, 20 + c.offset.y, 1e-3) << c.pivot.x << "," << c.pivot.y;
        EXPECT_EQ(m->GetInt("_HoleType"), 1);
        // The radius is half the target's width, 200 / 2, and not half its height.
        EXPECT_FLOAT_EQ(m->GetFloat("_Radius"), 100);
        EXPECT_FLOAT_EQ(m->GetFloat("_Width"), 200);
        EXPECT_FLOAT_EQ(m->GetFloat("_Height"), 100);
        engine::DestroyImmediate(target->sceneObject());
    }
}

TEST_F(UiEffects, WithoutAUiCameraTheTargetIsKeptAndNothingWritten) {
    HoleMask* mask = Mask();
    RectTransform* target = Node("Target", {250, 220}, {200, 100});
    Frames(1);
    mask->SetHoleInfo(target, 2);
    // The target is stored even though the hole cannot be placed without a camera; the material's
    // width stays at its initial 0.
    EXPECT_EQ(mask->target.Get(), target);
    EXPECT_EQ(mask->material()->GetFloat("_Width"), 0.0f);
    // Closing needs no camera: it sets hole type 1 with a radius of 0.
    mask->CloseHole();
    EXPECT_EQ(mask->material()->GetInt("_HoleType"), 1);
    EXPECT_EQ(mask->material()->GetFloat("_Radius"), 0.0f);
}

TEST_F(UiEffects, ClicksInsideTheHolePassOutsideAreBlocked) {
    AddUiCamera();
    RectTransform* button = Node("Button", {100, 100}, {80, 40});
    // The button needs a graphic, as the raycast looks for graphics and an empty node would give
    // no hit.
    button->sceneObject()->AddComponent<engine::Image>();
    HoleMask* mask = Mask();  // drawn over the button
    Frames(1);
    // Returns the topmost object under a screen point, or null for no hit. A mask that lets the
    // point through is missing from the hits, which brings the button to the back of the list.
    auto topAt = [&](Vector2 p) -> SceneObject* {
        std::vector<engine::RaycastResult> hits;
        canvas->GetComponent<engine::GraphicRaycaster>()->Raycast(p, hits);
        return hits.empty() ? nullptr : hits.back().sceneObject.Get();  // back: drawn last
    };
    EXPECT_EQ(topAt({100, 100}), mask->sceneObject()) << "no target: the mask blocks everything";
    mask->SetHoleInfo(button, 2);
    // The button covers x 60 to 140 and y 80 to 120. (135, 115) is still inside near a corner,
    // while (145, 100) is 5 pixels past the right edge.
    EXPECT_EQ(topAt({100, 100}), button->sceneObject()) << "inside the hole";
    EXPECT_EQ(topAt({135, 115}), button->sceneObject()) << "near the hole's corner";
    EXPECT_EQ(topAt({145, 100}), mask->sceneObject()) << "just outside";
    EXPECT_EQ(topAt({300, 300}), mask->sceneObject()) << "far away";
    // Closing only shrinks the drawn hole. The click filter works from the target, which is kept,
    // so the button still gets its clicks.
    mask->CloseHole();
    EXPECT_EQ(topAt({100, 100}), button->sceneObject()) << "a closed hole keeps its target";
}

// Regression: destroying one hole mask cleared the camera every mask shares, so the others wrote
// no hole any more.
TEST_F(UiEffects, DestroyingOneHoleMaskLeavesTheOthersTheirCamera) {
    Camera* cam = AddUiCamera();
    HoleMask* first = Mask("First");
    HoleMask* second = Mask("Second");
    EXPECT_EQ(HoleMask::uiCam(), cam);
    // The camera is reached through a static function and so belongs to no single mask; the second
    // one must still be able to place its hole after the first is gone.
    engine::DestroyImmediate(first->sceneObject());
    RectTransform* target = Node("Target", {250, 220}, {200, 100}, {0, 0});
    Frames(1);
    second->SetHoleInfo(target, 1);
    // With pivot (0, 0) the centre lies half the width to the right of the pivot: 50 + 100 = 150.
    EXPECT_NEAR(second->material()->GetVector("_CenterPoint").x, 150, 1e-3);
    // A destroyed camera is looked up again: the next one of that name takes its place.
    engine::DestroyImmediate(cam->sceneObject());
    // The old camera is destroyed before this one is created, so only one object has the name when
    // the lookup is repeated.
    Camera* next = AddUiCamera();
    EXPECT_EQ(HoleMask::uiCam(), next);
}

TEST_F(UiEffects, ACopiedHoleMaskWritesItsOwnMaterial) {
    HoleMask* mask = Mask();
    SceneObject* copy = SceneObject::Instantiate(*mask->sceneObject(), canvas->transform());
    auto* other = copy->GetComponent<HoleMask>();
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->material(), mask->material());
    // This overload takes the hole as plain numbers, with no target and so no camera. The first
    // mask's hole type staying 0 shows that the copy does not write to a shared material.
    other->SetHoleInfo(2, 1, 2, 3);
    EXPECT_EQ(mask->material()->GetInt("_HoleType"), 0);
    EXPECT_EQ(other->material()->shader()->name(), engine::kShaderUIHoleMask);
}

// The colour is held in two places, the graphic and the material's _Color, and one call has to
// keep them equal. Setting it must not swap the hole shader for another.
TEST_F(UiEffects, SetMaskColorColoursTheGraphicAndTheMaterial) {
    HoleMask* mask = Mask();
    const engine::Color c(0, 0, 0, 0.7f);
    mask->SetMaskColor(c);
    EXPECT_EQ(mask->color(), c);
    EXPECT_EQ(mask->material()->GetColor("_Color"), c);
    EXPECT_EQ(mask->material()->shader()->name(), engine::kShaderUIHoleMask);
}

TEST_F(UiEffects, SecondUvOfTheFirstEightVertices) {
    // A sliced image: nine quads, so more than eight vertices.
    auto tex = std::make_shared<engine::Texture>(12, 12);
    // Borders of 4 on each side cut the 12 x 12 sprite into nine patches, which gives the mesh the
    // eight vertices and more that the test needs.
    auto sprite =
        engine::Sprite::Create(tex, engine::Rect(0, 0, 12, 12), {0.5f, 0.5f}, 100, {4, 4, 4, 4});
    RectTransform* rt = Node("Sliced", {100, 100}, {60, 60});
    auto* img = rt->sceneObject()->AddComponent<engine::Image>();
    img->SetSprite(sprite);
    img->SetType(engine::Image::Type::Sliced);
    Frames(1);
    // Taken as a copy, because adding the component rebuilds the image's mesh and a reference
    // would show the new vertices.
    const std::vector<engine::Vertex> before = img->mesh().vertices();
    rt->sceneObject()->AddComponent<VertIndexAsUV1>();
    Frames(1);
    const auto& after = img->mesh().vertices();
    ASSERT_EQ(after.size(), before.size());
    ASSERT_GE(after.size(), 8u);
    // The first four vertices go round the unit square from (0, 0) to (1, 1) and the next four
    // round the square from (2, 2) to (3, 3), so the second UV tells both the corner and the quad.
    const Vector2 expected[8] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {2, 2}, {2, 3}, {3, 3}, {3, 2}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(after[i].uv1, expected[i]) << "vertex " << i;
        EXPECT_EQ(after[i].position, before[i].position) << "vertex " << i;
        EXPECT_EQ(after[i].uv, before[i].uv) << "vertex " << i;
        EXPECT_EQ(after[i].color, before[i].color) << "vertex " << i;
    }
}

// Regression: the shine copied its material whenever the names differed, and a copy that lost
// the name made a new material every frame.
TEST_F(UiEffects, ShineMakesOneMaterialCopyThatKeepsTheName) {
    RectTransform* rt = Node("Shiny", {100, 100}, {60, 60});
    auto* img = rt->sceneObject()->AddComponent<engine::Image>();
    auto* shine = rt->sceneObject()->AddComponent<ImageShineCommon>();
    // Adding the shine brings in the component that numbers the vertices, so callers need not add
    // it themselves.
    EXPECT_NE(rt->sceneObject()->GetComponent<VertIndexAsUV1>(), nullptr) << "added on creation";
    auto shared = std::make_shared<engine::Material>(engine::kShaderUIShine);
    shared->name = "ShineShared";
    shine->m_ShareMaterial = shared;
    // The copy is made during a frame and not when the field is assigned, so the image's material
    // is read only after this.
    Frames(1);
    const std::shared_ptr<engine::Material> copy = img->material();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, shared) << "the image gets its own copy";
    EXPECT_EQ(copy->name, "ShineShared");
    for (int f = 0; f < 5; ++f) {
        shine->Percent = 0.2f * float(f);
        Frames(1);
        // Comparing the pointers over several frames shows that the copy is kept and only its
        // values are rewritten, even while Percent changes.
        EXPECT_EQ(img->material(), copy) << "frame " << f;
        EXPECT_FLOAT_EQ(copy->GetFloat("_percent"), 0.2f * float(f));
    }
    // These are plain public fields; the component writes them to the copy in its next frame, so
    // no call is needed after a change.
    shine->Angel = 30;
    shine->Width = 3;
    shine->ShineColor = engine::Color(1, 0.9f, 0.5f, 1);
    Frames(1);
    EXPECT_FLOAT_EQ(copy->GetFloat("_angle"), 30);
    EXPECT_FLOAT_EQ(copy->GetFloat("_width"), 3);
    EXPECT_EQ(copy->GetColor("_shineColor"), engine::Color(1, 0.9f, 0.5f, 1));
    // Other images may use the shared material, so the shine's values must reach the copy alone.
    EXPECT_FLOAT_EQ(shared->GetFloat("_percent"), 0) << "the shared material is left alone";
    // Another shared material of another name: one new copy.
    auto other = std::make_shared<engine::Material>(engine::kShaderUIShine);
    other->name = "Other";
    shine->m_ShareMaterial = other;
    // A shared material with a different name is what makes the shine replace its copy.
    Frames(2);
    EXPECT_EQ(img->material()->name, "Other");
    EXPECT_NE(img->material(), copy);
}

TEST_F(UiEffects, ShineWithoutMaterialWritesNothing) {
    RectTransform* rt = Node("Plain", {100, 100}, {60, 60});
    auto* img = rt->sceneObject()->AddComponent<engine::Image>();
    rt->sceneObject()->AddComponent<ImageShineCommon>();
    Frames(2);
    EXPECT_EQ(img->material(), nullptr);
    // An image without a material draws with the default one, which other graphics use as well.
    // Writing the shine's values there would affect them, so it has to stay untouched.
    EXPECT_FLOAT_EQ(engine::Graphic::DefaultMaterial()->GetFloat("_percent"), 0);
}

TEST_F(UiEffects, UvRemapScreenModeClampsAndSpriteModeGivesTheWindow) {
    Camera* cam = AddUiCamera("Cam");
    // The camera is called "Cam", not "UICamera": the remapper finds it by the UI layer, unlike
    // the hole mask, which goes by name.
    cam->sceneObject()->SetLayer(engine::Layers::kUI);
    // Half off the left edge: x -50..50 of 400, y 100..200.
    RectTransform* rt = Node("Remapped", {0, 150}, {100, 100});
    auto* img = rt->sceneObject()->AddComponent<UIImage>();
    auto* remap = rt->sceneObject()->AddComponent<UVRemapper>();
    EXPECT_EQ(remap->uiImage(), img) << "found when first enabled";
    Frames(1);
    remap->RemapUV(true);  // no material of its own: nothing written
    EXPECT_EQ(img->material(), nullptr);
    auto mat = std::make_shared<engine::Material>(engine::kShaderUIScreenUVRemap);
    img->SetMaterial(mat);
    remap->RemapUV(true);
    EXPECT_EQ(remap->uiCamera(), cam) << "the camera on the UI layer";
    const Vector4 r = mat->GetVector("_UVRect");
    EXPECT_NEAR(r.x, 0, 1e-5);
    EXPECT_NEAR(r.y, 50.0f / 400, 1e-5);
    EXPECT_NEAR(r.z, 100.0f / 400, 1e-5);
    EXPECT_NEAR(r.w, 200.0f / 400, 1e-5);

    auto page = std::make_shared<engine::Texture>(64, 32);
    img->SetSprite(engine::Sprite::Create(page, engine::Rect(16, 8, 32, 16), {0.5f, 0.5f}));
    remap->RemapUV(false);
    const Vector4 s = mat->GetVector("_UVRect");
    // Sprite mode gives the sprite's window on its texture as minimum and maximum: 16 / 64 and 8 /
    // 32 are 0.25, (16 + 32) / 64 and (8 + 16) / 32 are 0.75. No camera is involved.
    EXPECT_EQ(s, (Vector4{0.25f, 0.25f, 0.75f, 0.75f}));
    EXPECT_EQ(mat->GetVector("_UVScale"), (Vector4{1, 1, 0, 0}));

    const engine::Rect cut =
        UVRemapper::RectTransformToScreenSpace(*Node("Odd", {10.7f, 20.6f}, {5, 5}), cam, true);
    // The centred 5 x 5 rect starts at 10.7 - 2.5 = 8.2 and 20.6 - 2.5 = 18.1; with `true` as the
    // last argument the fractions are dropped.
    EXPECT_EQ(cut.x, 8.0f);
    EXPECT_EQ(cut.y, 18.0f);
}

// Without a UIImage on the object the lookup answers false, and both modes return without effect,
// so callers need no check of their own.
TEST_F(UiEffects, UvRemapperWithoutImageDoesNothing) {
    RectTransform* rt = Node("Lonely", {0, 150}, {100, 100});
    auto* remap = rt->sceneObject()->AddComponent<UVRemapper>();
    EXPECT_FALSE(remap->TrtGetUIImage());
    remap->RemapUV(true);
    remap->RemapUV(false);
    EXPECT_EQ(remap->uiImage(), nullptr);
}

// A program registered under the name of one already in use.
class SwapShader final : public engine::Shader {
public:
    explicit SwapShader(std::string name) : Shader(std::move(name), {}) {}
};

// A material keeps the shader object it was given, so registering another program under the same
// name does not reach it. ReplaceShaders looks the name up again for each material it finds under
// a root.
TEST_F(UiEffects, ReplaceShadersRebindsByName) {
    auto first = std::make_shared<SwapShader>("Test/Swap");
    engine::Shader::Register(first);
    auto mat = std::make_shared<engine::Material>("Test/Swap");
    auto hidden = std::make_shared<engine::Material>("Test/Swap");
    RectTransform* rt = Node("Root", {100, 100}, {10, 10});
    RectTransform* child = Node("Child", {0, 0}, {10, 10}, {0.5f, 0.5f}, rt->sceneObject());
    rt->sceneObject()->AddComponent<engine::Image>()->SetMaterial(mat);
    child->sceneObject()->AddComponent<engine::RawImage>()->SetMaterial(hidden);
    // The child is switched off, and the label created below it is inactive with it, so a search
    // over active objects alone would miss both of their materials.
    child->sceneObject()->SetActive(false);
    auto textMat = std::make_shared<engine::Material>("Test/Swap");
    auto particleMat = std::make_shared<engine::Material>("Test/Swap");
    auto trailMat = std::make_shared<engine::Material>("Test/Swap");
    RectTransform* label = Node("Label", {0, 0}, {10, 10}, {0.5f, 0.5f}, child->sceneObject());
    label->sceneObject()->AddComponent<engine::Text>()->SetMaterial(textMat);
    SceneObject* sparks = SceneObject::Create("Sparks", rt);
    // A particle renderer is not a UI graphic and holds two materials, one for the particles and
    // one for the trail; both have to be visited.
    auto* renderer = sparks->AddComponent<engine::ParticleSystemRenderer>();
    renderer->sharedMaterial = particleMat;
    renderer->trailMaterial = trailMat;
    auto second = std::make_shared<SwapShader>("Test/Swap");
    engine::Shader::Register(second);
    // Registration alone changes nothing for a material in use, so the new shader seen below can
    // only come from ReplaceShaders.
    EXPECT_EQ(mat->shader(), first);
    CommonUtils::ReplaceShaders(rt->sceneObject());
    EXPECT_EQ(mat->shader(), second);
    EXPECT_EQ(hidden->shader(), second) << "inactive descendants too";
    EXPECT_EQ(textMat->shader(), second) << "text";
    EXPECT_EQ(particleMat->shader(), second) << "particle renderer";
    EXPECT_EQ(trailMat->shader(), second) << "its trail";

    auto loose = std::make_shared<engine::Material>("Test/Swap");
    engine::Shader::Register(std::make_shared<SwapShader>("Test/Swap"));
    // The overload for a single material, used here for one that is attached to no object.
    CommonUtils::ReplaceShaders(loose.get());
    EXPECT_EQ(loose->shader(), engine::Shader::Find("Test/Swap"));
    // The casts choose the overload, since a bare nullptr would fit more than one pointer type.
    // Null is accepted by both, and the calls need only return.
    CommonUtils::ReplaceShaders(static_cast<engine::Material*>(nullptr));
    CommonUtils::ReplaceShaders(static_cast<engine::SceneObject*>(nullptr));
    CommonUtils::ReplaceShaders(first.get());
}

}  // namespace
}  // namespace rk::test
