// reelhost --screenshot: the frame the cameras drew, at the screen's size, as PNG; a chosen
// frame or the last one; a frame the run never reaches is an error.
#include <gtest/gtest.h>


#include <filesystem>
#include <string>

#include "engine/render/Png.h"
#include "support/TestSupport.h"

namespace rk {
namespace {

namespace fs = std::filesystem;

// Output is appended to `out`, not assigned, so a test that makes several runs clears the string
// between them; otherwise a message from an earlier run could satisfy a later check.
int Reelhost(const std::string& args, std::string* out) {
    test::CommandRun r = test::RunCommand("'" RK_REELHOST "' " + args);
    *out += r.out;
    return r.rc;
}

// Two cameras: red over the left half, then (higher depth) blue over the top-right quarter.
constexpr const char* kScene = R"(
local a = SceneObject("A"):AddComponent("Camera")
a.backgroundColor = Color(1, 0, 0, 1)
a.rect = Rect(0, 0, 0.5, 1)
local b = SceneObject("B"):AddComponent("Camera")
b.backgroundColor = Color(0, 0, 1, 1)
b.rect = Rect(0.5, 0.5, 0.5, 0.5)
b.depth = 1
)";

// Each test gets a fresh fixture object and with it its own folder, so pictures from one test
// cannot be found by another.
class Screenshot : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.Path() / "package");
        test::WriteFile(dir.Path() / "scene.lua", kScene);
    }
    // The arguments that each run shares, with `more` put last. A fixed step of 0.02 s keeps the
    // frames independent of the machine's speed.
    std::string Args(const std::string& more) {
        return "--package '" + (dir.Path() / "package").string() + "' --data '" +
               (dir.Path() / "data").string() + "' --fixed-dt 0.02 --exec '" +
               (dir.Path() / "scene.lua").string() + "' " + more;
    }
    test::TempDir dir;
};

TEST_F(Screenshot, WritesTheCamerasFrameAtTheScreensSize) {
    // The empty string leaves the frame out, so the last of the 5 frames is taken. The scene does
    // not move, so both choices must give the same pixels.
    for (const std::string frameArg : {"--screenshot-frame 3", ""}) {
        const fs::path png = dir.Path() / "shot.png";
        // Removes the first pass's picture, so the second cannot pass by reading the old file.
        fs::remove(png);
        std::string out;
        ASSERT_EQ(
            Reelhost(Args("--frames 5 --screenshot '" + png.string() + "' " + frameArg), &out), 0)
            << out;
        std::string error;
        auto shot = engine::DecodePng(test::ReadBytes(png), &error);
        ASSERT_TRUE(shot) << error;
        // No --screen is given, so this is the default size.
        ASSERT_EQ(shot->width(), 1080);
        ASSERT_EQ(shot->height(), 1920);
        // Stored rows are top-down: row 0 is the top of the screen.
        EXPECT_EQ(shot->GetPixel(10, 10), 0xff0000ffu) << frameArg;
        EXPECT_EQ(shot->GetPixel(10, 1900), 0xff0000ffu) << frameArg;
        // Camera rects count y from the bottom: Rect(0.5, 0.5, 0.5, 0.5) covers columns from 540
        // and the top 960 rows. Pixels read as RGBA, so 0x0000ffff is opaque blue.
        EXPECT_EQ(shot->GetPixel(1000, 10), 0x0000ffffu) << "the later camera, top right";
        EXPECT_EQ(shot->GetPixel(1000, 1900), 0u) << "no camera: transparent";
        // The red camera is 0.5 * 1080 = 540 wide, so column 539 is its last. Row 1000 lies below
        // the blue camera, which ends at row 959, so column 540 is empty there.
        EXPECT_EQ(shot->GetPixel(539, 1000), 0xff0000ffu);
        EXPECT_EQ(shot->GetPixel(540, 1000), 0u);
    }
}

TEST_F(Screenshot, AFrameTheRunNeverReachesIsAnError) {
    const fs::path png = dir.Path() / "never.png";
    std::string out;
    EXPECT_EQ(
        Reelhost(Args("--frames 2 --screenshot '" + png.string() + "' --screenshot-frame 9"), &out),
        1);
    EXPECT_NE(out.find("before screenshot frame 9"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(png));
    out.clear();
    // Options that do not fit together give 2, while a run that started and could not deliver its
    // picture gives 1.
    EXPECT_EQ(Reelhost(Args("--frames 2 --screenshot-frame 1"), &out), 2);
    EXPECT_NE(out.find("--screenshot-frame needs --screenshot"), std::string::npos) << out;
    out.clear();
    // Folders missing from the path are not created; the write fails and the run reports it.
    EXPECT_EQ(Reelhost(Args("--frames 2 --screenshot '" +
                            (dir.Path() / "no/such/dir.png").string() + "'"),
                       &out),
              1);
    EXPECT_NE(out.find("cannot write the screenshot"), std::string::npos) << out;
}

TEST_F(Screenshot, ScreenSizeComesFromTheCommandLine) {
    const fs::path png = dir.Path() / "small.png";
    std::string out;
    ASSERT_EQ(Reelhost(Args("--frames 2 --screen 64x32 --screenshot '" + png.string() + "'"), &out),
              0)
        << out;
    std::string error;
    auto shot = engine::DecodePng(test::ReadBytes(png), &error);
    ASSERT_TRUE(shot) << error;
    EXPECT_EQ(shot->width(), 64);
    EXPECT_EQ(shot->height(), 32);
    EXPECT_EQ(shot->GetPixel(1, 1), 0xff0000ffu) << "the cameras' viewports follow the size";
}

TEST_F(Screenshot, AScreenSizeThatIsNoSizeIsRefused) {
    // One way to be wrong each: a zero side, a missing number or x, a negative, a side too large,
    // an exponent, and text after a valid size.
    for (const char* bad : {"0x10", "10x", "x10", "10", "-5x5", "20000x10", "1e3x10", "12x12x"}) {
        std::string out;
        EXPECT_EQ(Reelhost(Args(std::string("--frames 1 --screen '") + bad + "'"), &out), 2) << bad;
        EXPECT_NE(out.find("--screen needs WIDTHxHEIGHT"), std::string::npos) << bad << ": " << out;
    }
}

}  // namespace
}  // namespace rk
