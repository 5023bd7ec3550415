// The cut-out shapes drawn by a canvas: a rounded-corner raw image, a hexagon and a trapezoid
// of one checked texture, side by side (one golden picture).
#include <gtest/gtest.h>

#include <memory>

#include "engine/SceneObject.h"
#include "engine/engine_fixture.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "support/Golden.h"
#include "ui/UIImageVariants.h"

namespace rk::test {
namespace {

using engine::RectTransform;
using engine::SceneObject;
using engine::Vector2;

class CutOutGolden : public engine::test::EngineTest {
protected:
    void SetUp() override { engine.GetScreen().SetResolution(96, 64); }
    void TearDown() override { engine::Graphics::SetScreenTarget(nullptr); }
};

// 16 x 16: 4-pixel cells of orange and blue, a white bottom-left cell to show orientation.
std::shared_ptr<engine::Texture> Checker() {
    auto t = std::make_shared<engine::Texture>(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool odd = ((x / 4) + (y / 4)) % 2 == 1;
            t->SetPixel(x, y, odd ? 0x2050d0ffu : 0xf08020ffu);
        }
    for (int y = 12; y < 16; ++y)
        for (int x = 0; x < 4; ++x) t->SetPixel(x, y, 0xffffffffu);  // rows are stored top-down
    t->filterMode = engine::FilterMode::Point;
    return t;
}

TEST_F(CutOutGolden, RoundedCornersHexagonAndTrapezoid) {
    engine::FrameRenderer renderer(engine);
    auto tex = Checker();
    SceneObject* root = SceneObject::Create("Canvas", nullptr, true);
    root->AddComponent<engine::Canvas>();
    auto add = [&](const char* name, float x, Vector2 size) {
        SceneObject* o = SceneObject::Create(name, root->transform(), true);
        auto* rt = dynamic_cast<RectTransform*>(o->transform());
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition({x, 0});
        auto* raw = o->AddComponent<UIRawImage>();
        raw->SetTexture(tex);
        return raw;
    };
    UIRawImage* rounded = add("rounded", -31, {28, 40});
    rounded->cutOutType = CutOutType::RoundCorner;
    rounded->allCornerRadius = {10, 4, 4, 10};
    UIRawImage* hexagon = add("hexagon", 0, {28, 28});
    hexagon->cutOutType = CutOutType::Polygon;
    UIRawImage* trapezoid = add("trapezoid", 31, {28, 28});
    trapezoid->cutOutType = CutOutType::Customize;
    trapezoid->SetOffset(8, 0, 8, 0);

    engine.RequestRender();
    Frames(1);
    auto shot = renderer.Compose();
    ASSERT_NE(shot, nullptr);
    // Screen (x, y) with y up; the texture's stored rows are top-down.
    auto at = [&](int x, int y) { return shot->GetPixel(x, 63 - y); };
    EXPECT_EQ(at(48, 32), 0x2050d0ffu) << "hexagon centre";
    // The rounded image spans x 3..30, y 12..51; the trapezoid x 65..92, y 18..45.
    EXPECT_EQ(at(1, 32), 0u) << "left of everything stays clear";
    EXPECT_EQ(at(3, 12), 0u) << "the small bottom-left radius cuts the very corner";
    EXPECT_EQ(at(5, 49), 0u) << "the large top-left radius cuts deeper";
    EXPECT_NE(at(5, 14), 0u) << "but not beside the small one";
    EXPECT_EQ(at(7, 16), 0xffffffffu) << "the bottom-left cell of the texture: white";
    EXPECT_EQ(at(66, 45), 0u) << "the trapezoid's top-left corner moved in";
    EXPECT_NE(at(66, 19), 0u) << "its bottom-left corner did not";
    EXPECT_TRUE(MatchesGolden(*shot, "ui_cutout_shapes"));
}

}  // namespace
}  // namespace rk::test
