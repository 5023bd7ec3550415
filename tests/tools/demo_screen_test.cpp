// The demo's machine screen as `make demo` draws it: built by the demo's own script module in the
// runner at 1280x720, compared at a quarter of its size with tests/golden/demo_screen.png.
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

// A fixed line and purse, then two frames so the screenshot shows the built screen.
constexpr const char* kScene = R"(
local MachineScreen = require("AppLogic.MachineScreen")
local screen = MachineScreen.new({ "Cherry", "Bell", "Bar", "Seven", "Lemon" })
screen:ShowLine({ "Seven", "Seven", "Bell" })
screen:SetCoins(120, 200)
local button = SceneObject.Find("MachineScreen/SpinButton")
assert(button and button:GetComponent("Image"), "the spin control is an image named SpinButton")
assert(button:GetComponent("UIButton"), "and a button")
print("demo screen built")
CoroutineHelper.Instance:StartWaitForFrame(function() Host.Quit(0) end, 2)
)";

TEST(DemoScreen, MatchesTheGolden) {
    test::TempDir dir;
    test::WriteFile(dir.Path() / "scene.lua", kScene);
    const fs::path png = dir.Path() / "screen.png";
    std::string out;
    ASSERT_EQ(test::RunDemoScene(dir.Path(), 50, "--screenshot '" + png.string() + "'", &out), 0)
        << out;
    EXPECT_NE(out.find("demo screen built"), std::string::npos) << out;
    std::string error;
    auto shot = engine::DecodePng(test::ReadBytes(png), &error);
    ASSERT_TRUE(shot) << error;
    ASSERT_EQ(shot->width(), 1280);
    ASSERT_EQ(shot->height(), 720);
    // Opaque everywhere: the background covers the whole screen.
    for (int y = 0; y < 720; y += 37)
        for (int x = 0; x < 1280; x += 41)
            ASSERT_EQ(shot->GetPixel(x, y) & 0xff, 0xffu) << x << "," << y;
    EXPECT_TRUE(test::MatchesGolden(test::Shrink(*shot, 4), "demo_screen"));
}

// A press and release over the spin control, through the runner's input timeline: the control
// shrinks while held and the click spins.
TEST(DemoScreen, AClickOnTheSpinControlReachesTheGame) {
    test::TempDir dir;
    test::WriteFile(dir.Path() / "scene.lua", R"(
local MachineScreen = require("AppLogic.MachineScreen")
local screen = MachineScreen.new({ "Cherry", "Bell", "Bar", "Seven", "Lemon" })
local clicks = 0
screen:OnSpin(function()
    clicks = clicks + 1
    print("spin clicked " .. clicks)
end)
local control = SceneObject.Find("MachineScreen/SpinButton").transform
local function scaleAt(frame, label, after)
    local function poll()
        if Time.frameCount < frame then
            CoroutineHelper.Instance:StartWaitForNextFrame(poll)
            return
        end
        print(string.format("%s scale %.3f", label, control.localScale.x))
        if after then after() end
    end
    poll()
end
scaleAt(8, "held", function()
    scaleAt(14, "released", function() Host.Quit(0) end)
end)
)");
    // The control's centre is at (640, 72), held from frame 4 to 9 (0.1 s: still a click); a
    // press beside it, on the bet panel, is no click.
    test::WriteFile(dir.Path() / "clicks.input",
                    "4 pointer 640 72\n4 button 0 down\n9 button 0 up\n"
                    "11 pointer 200 72\n11 button 0 down\n12 button 0 up\n");
    std::string out;
    ASSERT_EQ(test::RunDemoScene(dir.Path(), 50,
                                 "--input '" + (dir.Path() / "clicks.input").string() + "'", &out),
              0)
        << out;
    EXPECT_NE(out.find("spin clicked 1"), std::string::npos) << out;
    EXPECT_EQ(out.find("spin clicked 2"), std::string::npos) << out;
    EXPECT_NE(out.find("held scale 0.950"), std::string::npos) << out;
    EXPECT_NE(out.find("released scale 1.000"), std::string::npos) << out;
}

// A winning spin's coin shower: the same screen shot with and without it, 0.5 s after it began;
// the shower adds gold coins over the reels.
TEST(DemoScreen, AWinningSpinShowersCoinsOverTheReels) {
    auto shoot = [&](bool shower) {
        test::TempDir dir;
        test::WriteFile(dir.Path() / "scene.lua",
                        std::string(R"(
local MachineScreen = require("AppLogic.MachineScreen")
local CoinShower = require("AppLogic.CoinShower")
local screen = MachineScreen.new({ "Cherry", "Bell", "Bar", "Seven", "Lemon" })
local coins = CoinShower.new(screen.root, 640, 110)
if )") + (shower ? "true" : "false") + R"( then coins:Play() end
CoroutineHelper.Instance:StartWaitForFrame(function()
    print("coins in the air: " .. coins.system.particleCount)
    Host.Quit(0)
end, 25)
)");
        const fs::path png = dir.Path() / "screen.png";
        std::string out;
        EXPECT_EQ(test::RunDemoScene(dir.Path(), 60, "--screenshot '" + png.string() + "'", &out),
                  0)
            << out;
        std::string error;
        auto shot = engine::DecodePng(test::ReadBytes(png), &error);
        EXPECT_TRUE(shot) << error;
        return std::make_pair(std::move(shot), out);
    };
    auto [plain, plainOut] = shoot(false);
    auto [showered, showerOut] = shoot(true);
    ASSERT_TRUE(plain && showered);
    EXPECT_NE(plainOut.find("coins in the air: 0"), std::string::npos) << plainOut;
    EXPECT_EQ(showerOut.find("coins in the air: 0"), std::string::npos) << showerOut;
    // Pixels that turned coin-gold between the two shots.
    int gold = 0;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            const uint32_t a = plain->GetPixel(x, y), b = showered->GetPixel(x, y);
            const int r = int(b >> 24), g = int((b >> 16) & 0xff), bl = int((b >> 8) & 0xff);
            if (a != b && r > 200 && g > 150 && bl < 120) ++gold;
        }
    EXPECT_GT(gold, 5000) << "the shower covers a good part of the screen";
}

}  // namespace
}  // namespace rk
