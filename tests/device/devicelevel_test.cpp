// Device grading: the vendor rules, the iOS table and the device facts it reads.
#include <gtest/gtest.h>

#include <cstdlib>

#include "device/DeviceLevelManager.h"
#include "engine/DeviceInfo.h"
#include "engine/Engine.h"
#include "engine/Settings.h"
#include "support/TestSupport.h"

namespace rk::test {
namespace {

using engine::DevicePlatform;
using D = DeviceLevelManager;

// Checks how a device is graded from 1 (low) to 3 (high), first through the static Grade function
// and then through the DeviceLevelManager singleton. Grade works from its arguments alone:
// platform, vendor, chip, model and the iOS table. Android cases go through this helper, which
// passes an empty model because vendor and chip decide there. The later fixture tests set up
// DeviceInfo, directly or through settings and environment, and then call Init, which copies the
// facts and stores the grade.
int Android(const std::string& vendor, const std::string& chip) {
    return D::Grade(DevicePlatform::Android, vendor, chip, "", D::Instance().iphoneDiviceInfo);
}

TEST(DeviceGrading, AdrenoChips) {
    const struct {
        const char* chip;
        int level;
    } cases[] = {
        {"Adreno (TM) 640", 3},  {"Adreno (TM) 540", 3},  {"Adreno (TM) 610", 2},
        {"Adreno (TM) 605", 1},  {"Adreno (TM) 506", 1},  {"Adreno (TM) 507", 1},
        {"Adreno (TM) 508", 2},  {"Adreno (TM) 539", 2},  {"Adreno (TM) 541", 2},
        {"Adreno (TM) 604", 2},  {"Adreno (TM) 606", 2},  {"Adreno (TM) 614", 2},
        {"Adreno (TM) 615", 3},  {"Adreno (TM) 730", 3},  {"Adreno (TM) abc", 1},
        {"Adreno (TM) 640x", 1}, {"Adreno", 1},           {" 640", 1},
        {"Adreno (TM) 640 ", 1}, {"Adreno (TM) +640", 3}, {"", 1},
    };
    // The cases pin the band edges: up to 507 is 1, 508 to 614 is 2 and 615 upwards is 3, with 540
    // lifted to 3 and 605 dropped to 1. Names without a readable number grade 1, so a stray suffix
    // or trailing blank costs a 640 its 3.
    for (const auto& c : cases) EXPECT_EQ(Android("Qualcomm", c.chip), c.level) << c.chip;
}

TEST(DeviceGrading, AdrenoNumberReading) {
    // The number is what follows the last blank; reading from the first one would hit "(TM)" and
    // fail.
    EXPECT_EQ(D::AdrenoNumber("Adreno (TM) 640"), 640);
    EXPECT_EQ(D::AdrenoNumber("Adreno"), -1);   // no blank
    EXPECT_EQ(D::AdrenoNumber(" 640"), -1);     // the only blank leads
    EXPECT_EQ(D::AdrenoNumber("Adreno x"), 0);  // not a number
    EXPECT_EQ(D::AdrenoNumber("A  650"), 650);  // blanks around are allowed
}

TEST(DeviceGrading, MaliChips) {
    const struct {
        const char* chip;
        int level;
    } cases[] = {
        {"Mali-G76", 3},
        {"Mali-G72", 2},
        {"Mali-G73", 3},
        {"Mali-T880", 1},
        {"Mali-G52 MC2", 2},
        {"Mali-G710", 3},
        {"Mali-400 MP", 2},
        {"Mali-T", 1},
        {"Mali-G", 2},
        {"Mali", 2},
        {"", 2},
    };
    // G chips grade 3 above 72 and 2 up to it, and T chips grade 1 even with no number. Other
    // names under this vendor fall back to 2, unlike unreadable Adreno names, which get 1.
    for (const auto& c : cases) EXPECT_EQ(Android("ARM", c.chip), c.level) << c.chip;
}

TEST(DeviceGrading, PowerVROtherVendorsAndCase) {
    EXPECT_EQ(Android("Imagination Technologies", "PowerVR SGX 544MP"), 1);
    EXPECT_EQ(Android("Imagination Technologies", "PowerVR Rogue GE8320"), 1);
    EXPECT_EQ(Android("Imagination Technologies", "PowerVR Rogue GM9446"), 1);
    EXPECT_EQ(Android("NVIDIA Corporation", "NVIDIA Tegra"), 1);
    EXPECT_EQ(Android("Samsung", "Xclipse 920"), 1);
    // Vendor names compare exactly, case included.
    EXPECT_EQ(Android("qualcomm", "Adreno (TM) 640"), 1);
    EXPECT_EQ(Android("arm", "Mali-G76"), 1);
}

TEST(DeviceGrading, IosTableAndOtherPlatforms) {
    const auto& table = D::Instance().iphoneDiviceInfo;
    EXPECT_EQ(table.size(), 45u);
    int low = 0;
    // The comparison adds 1 for each model graded low, so 36 of the 45 entries are counted.
    for (const auto& [model, level] : table) low += level == 1;
    EXPECT_EQ(low, 36);
    auto ios = [&](const char* model) {
        return D::Grade(DevicePlatform::IPhone, "Apple", "Apple A9 GPU", model, table);
    };
    EXPECT_EQ(ios("iphone3,1"), 1);
    EXPECT_EQ(ios("ipad4,9"), 1);
    EXPECT_EQ(ios("ipad6,8"), 2);
    EXPECT_EQ(ios("iphone8,4"), 2);
    EXPECT_EQ(ios("iphone14,2"), 2);  // newer than the table
    EXPECT_EQ(ios("iPhone3,1"), 2);   // the table is keyed in lower case
    // Vendor and chip are ignored here: the same pair on Android would grade 1.
    EXPECT_EQ(D::Grade(DevicePlatform::Desktop, "ARM", "Mali-T880", "", table), 3);
}

class DeviceInitTest : public ::testing::Test {
protected:
    // Settings outlive a single test, so they are cleared at teardown to keep one test's device
    // description out of the next.
    ~DeviceInitTest() override { engine::Settings::Clear(); }
    TempDir dir;
    LogCapture log;
    engine::Engine engine;
};

TEST_F(DeviceInitTest, InitReadsTheDeviceFactsAndLowerCasesTheModel) {
    // Zero lies outside the grades, so the 2 read after Init has to come from that call and not
    // from an earlier one.
    D::Instance().deviceLevel = 0;
    EXPECT_EQ(D::Instance().GetDeviceLevel(), 0);
    auto& info = engine::DeviceInfo::Current();
    info.platform = DevicePlatform::IPhone;
    info.deviceModel = "iPhone8,1";
    D::Instance().Init();
    EXPECT_EQ(D::Instance().deviceModel, "iphone8,1");
    EXPECT_EQ(D::Instance().GetDeviceLevel(), 2);

    // Init can be called again: it reads the changed platform and replaces the earlier grade.
    // Adreno 650 lies in the band from 615 upwards, hence 3.
    info.platform = DevicePlatform::Android;
    info.graphicsDeviceVendor = "Qualcomm";
    info.graphicsDeviceName = "Adreno (TM) 650";
    D::Instance().Init();
    EXPECT_EQ(D::Instance().graphicsDeviceVendor, "Qualcomm");
    EXPECT_EQ(D::Instance().graphicsDeviceName, "Adreno (TM) 650");
    EXPECT_EQ(D::Instance().GetDeviceLevel(), 3);
}

TEST_F(DeviceInitTest, TheDesktopGradesHigh) {
    D::Instance().Init();
    EXPECT_EQ(engine::DeviceInfo::Current().platform, DevicePlatform::Desktop);
    EXPECT_EQ(D::Instance().GetDeviceLevel(), 3);
    EXPECT_FALSE(engine::DeviceInfo::Current().operatingSystem.empty());
    EXPECT_GT(engine::DeviceInfo::Current().processorCount, 0);
    EXPECT_GT(engine::DeviceInfo::Current().systemMemorySize, 0);
}

TEST_F(DeviceInitTest, SettingsDescribeAnotherDevice) {
    WriteFile(dir.Path() / "reelkit.json",
              R"({"device.platform": "android", "device.graphicsDeviceVendor": "ARM",
                  "device.graphicsDeviceName": "Mali-G76", "device.deviceModel": "SM-G973F",
                  "device.systemMemorySize": "8000", "device.processorCount": "many"})");
    engine::Settings::Load(dir.Str());
    // Order matters: the settings must be loaded before Reset rebuilds the device record from
    // them, and Init then grades that record. Numbers arrive as strings, so "8000" is parsed and
    // "many" is reported in the log.
    engine::DeviceInfo::Reset();
    D::Instance().Init();
    EXPECT_EQ(D::Instance().GetDeviceLevel(), 3);
    EXPECT_EQ(D::Instance().deviceModel, "sm-g973f");
    EXPECT_EQ(engine::DeviceInfo::Current().systemMemorySize, 8000);
    EXPECT_TRUE(log.Contains("device.processorCount: not a whole number: many"));

    // The variable name is the settings key in upper case with the dot as an underscore and a
    // REELKIT_ prefix. Only the chip changes; the vendor still comes from the JSON, so ARM with
    // Mali-T880 grades 1.
    setenv("REELKIT_DEVICE_GRAPHICSDEVICENAME", "Mali-T880", 1);  // the environment wins
    engine::DeviceInfo::Reset();
    D::Instance().Init();
    // Removed before the check so that the override does not stay in the process environment for
    // later tests.
    unsetenv("REELKIT_DEVICE_GRAPHICSDEVICENAME");
    EXPECT_EQ(D::Instance().GetDeviceLevel(), 1);
}

}  // namespace
}  // namespace rk::test
