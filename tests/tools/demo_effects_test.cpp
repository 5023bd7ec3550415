// The effects over the demo's machine screen, drawn by the runner at 1280x720 from the demo's own
// script modules: a tutorial hole over the spin control, and the win shine part-way across the
// middle row. Each compared with a small golden picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo_fixture.h"
#include "engine/render/Png.h"
#include "engine/render/Texture.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

namespace rk {
namespace {

namespace fs = std::filesystem;

// The screen with a dimming mask whose round hole sits over the spin control. The camera named
// "UICamera" sees world units as screen pixels, as the demo's overlay canvas does.
constexpr const char* kHoleScene = R"(
local MachineScreen = require("AppLogic.MachineScreen")
local screen = MachineScreen.new({ "Cherry", "Bell", "Bar", "Seven", "Lemon" })
screen:ShowLine({ "Seven", "Seven", "Bell" })
screen:SetCoins(120, 200)
local camObject = SceneObject("UICamera")
camObject.transform.position = Vector3(640, 360, -10)
local cam = camObject:AddComponent("Camera")
cam.orthographic = true
cam.orthographicSize = 360
local o = SceneObject("Tutorial", "RectTransform")
o.transform:SetParent(screen.root.transform, false)
o.transform.anchorMin = Vector2(0, 0)
o.transform.anchorMax = Vector2(1, 1)
o.transform.sizeDelta = Vector2(0, 0)
local mask = o:AddComponent("HoleMask")
mask:SetMaskColor(Color(0, 0, 0, 0.65))
CoroutineHelper.Instance:StartWaitForNextFrame(function()
    mask:SetHoleInfo(screen.spinButton.transform, 1)
    print(string.format("hole at %.1f, %.1f", mask.material:GetVector("_CenterPoint").x,
        mask.material:GetVector("_CenterPoint").y))
    CoroutineHelper.Instance:StartWaitForFrame(function() Host.Quit(0) end, 2)
end)
)";

// A winning line and the sweep ten frames (0.2 s of 0.45 s) after it started.
constexpr const char* kShineScene = R"(
local MachineScreen = require("AppLogic.MachineScreen")
local WinShine = require("AppLogic.WinShine")
local screen = MachineScreen.new({ "Cherry", "Bell", "Bar", "Seven", "Lemon" })
screen:ShowLine({ "Seven", "Seven", "Seven" })
WinShine.Play(screen)
CoroutineHelper.Instance:StartWaitForFrame(function()
    print(string.format("shine at %.2f", screen.winShine.Percent))
    Host.Quit(0)
end, 10)
)";

std::optional<engine::Texture> Shoot(const std::string& scene, std::string* out) {
    test::TempDir dir;
    test::WriteFile(dir.Path() / "scene.lua", scene);
    const fs::path png = dir.Path() / "screen.png";
    if (test::RunDemoScene(dir.Path(), 50, "--screenshot '" + png.string() + "'", out) != 0)
        return std::nullopt;
    std::string error;
    auto shot = engine::DecodePng(test::ReadBytes(png), &error);
    if (!shot) *out += error;
    return shot;
}

TEST(DemoEffects, HoleMaskOverTheScreen) {
    std::string out;
    auto shot = Shoot(kHoleScene, &out);
    ASSERT_TRUE(shot) << out;
    // The spin control's centre is screen (640, 72); the mask's origin is the screen's centre.
    EXPECT_NE(out.find("hole at 0.0, -288.0"), std::string::npos) << out;
    ASSERT_EQ(shot->width(), 1280);
    // Screen (x, y) with y up.
    auto at = [&](int x, int y) { return shot->GetPixel(x, 719 - y); };
    const uint32_t face = at(640, 72), corner = at(20, 700);
    EXPECT_GT((face >> 16) & 0xff, 0x80u) << "the spin face stays bright green in the hole";
    EXPECT_LT((corner >> 8) & 0xff, 0x20u) << "the rest is dimmed";
    EXPECT_TRUE(test::MatchesGolden(test::Shrink(*shot, 4, 0, 0, 1280, 720), "demo_hole_mask"));
}

TEST(DemoEffects, ShineFrameAcrossTheWinningRow) {
    std::string out;
    auto shot = Shoot(kShineScene, &out);
    ASSERT_TRUE(shot) << out;
    EXPECT_NE(out.find("shine at 0.4"), std::string::npos) << out;
    // The middle row: x 262..1018, y 310..410 on screen; stored rows from the top.
    EXPECT_TRUE(
        test::MatchesGolden(test::Shrink(*shot, 2, 256, 720 - 416, 768, 112), "demo_shine"));
}

}  // namespace
}  // namespace rk
