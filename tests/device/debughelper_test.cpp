// The diagnostics reports, text for text.
#include <gtest/gtest.h>

#include "device/DebugHelper.h"
#include "device/DeviceLevelManager.h"
#include "engine/DeviceInfo.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/android/DesktopNativeCenter.h"
#include "sdk/NativeCenter.h"
#include "support/TestSupport.h"

namespace rk::test {
namespace {

// Pins the wording and number formats of the diagnostics text that DebugHelper builds: a byte
// formatter checked on its own, then the memory and device reports. The report fixture plants
// known figures in the desktop native overrides, and the tests fill in the shared DeviceInfo
// record. A NativeCenter component has to exist before the planted figures reach a report; without
// one they print as 0. The device report also needs DeviceLevelManager initialised after the
// device fields are set, because its first line is the grade.
TEST(DebugHelperFormat, ByteCounts) {
    const struct {
        int64_t value;
        const char* text;
    } cases[] = {
        {0, "0.00B"},
        {1, "1.00B"},
        {1024, "1024.00B"},
        {1025, "1.001KB"},
        {1536, "1.500KB"},
        {1048576, "1024.000KB"},
        {1048577, "1.000MB"},
        {1572864, "1.500MB"},
        {int64_t{3} << 30, "3072.000MB"},
        {-5, "-5.00B"},
        // A float's 7 significant digits first, then half up at the third decimal.
        {1088, "1.063KB"},
        {1022998, "999.022KB"},
        {1048575, "1023.999KB"},
        {1114112, "1.063MB"},
        {int64_t{1} << 50, "1073742000.000MB"},
    };
    // The next unit starts only above 1024, so 1024 stays 1024.00B while 1025 becomes 1.001KB. MB
    // is the largest unit, so 3 GiB reads 3072.000MB. Two-step rounding shows at 1022998: divided
    // by 1024 it is 999.021484, which is 999.0215 at seven digits and then 999.022, where rounding
    // straight to three decimals would give 999.021.
    for (const auto& c : cases) EXPECT_EQ(DebugHelper::GetFormatValue(c.value), c.text) << c.value;
}

class DebugReportTest : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so the figures are planted once the engine
    // already exists.
    DebugReportTest() {
        auto& o = engine::android::DesktopNativeOverrides();
        o.screenTopMargin = 96;
        o.availableMemory = 1572864;  // 1.5 MiB
        o.appUsingMemory = 1536;
        o.totalSpace[1] = int64_t{64} * 1048576 + 1048575;  // whole mebibytes, rounded down
        o.busySpace[1] = int64_t{40} * 1048576;
        // One byte short of a mebibyte, so the whole-mebibyte figure in the report is 0MB.
        o.availableSpace[1] = 1048575;
        o.totalSpace[0] = 1;  // internal storage is not reported
    }
    LogCapture log;
    engine::Engine engine;
};

TEST_F(DebugReportTest, MemoryReport) {
    // These two figures come from DeviceInfo and not from the native side, so they appear in both
    // reports below: 2048 as 2.000KB and 4 MiB as 4.000MB.
    engine::DeviceInfo::Current().graphicsDriverAllocatedMemory = 2048;
    engine::DeviceInfo::Current().tempAllocatorSize = 4 * 1048576;
    EXPECT_EQ(DebugHelper::GetMemory(),
              "系统可用内存：0.00B App已使用内存：0.00B\n"
              "GPU分配内存：2.000KB  Lua堆大小：0.00B\n"
              "Lua堆已用：0.00B  临时分配器的内存：4.000MB\n"
              "系统总共空间大小：0MB  系统已用空间大小：0MB\n"
              "系统可用空间大小：0MB  ")
        << "without a NativeCenter the figures are 0";

    engine::SceneObject::Create("root")->AddComponent<NativeCenter>();
    // With the component present the same call picks up the planted figures. Memory goes through
    // the byte formatter, while storage is cut to whole mebibytes: 64 MiB plus 1048575 bytes still
    // prints 64MB.
    EXPECT_EQ(DebugHelper::GetMemory(),
              "系统可用内存：1.500MB App已使用内存：1.500KB\n"
              "GPU分配内存：2.000KB  Lua堆大小：0.00B\n"
              "Lua堆已用：0.00B  临时分配器的内存：4.000MB\n"
              "系统总共空间大小：64MB  系统已用空间大小：40MB\n"
              "系统可用空间大小：0MB  ");
}

TEST_F(DebugReportTest, DeviceReport) {
    engine::SceneObject::Create("root")->AddComponent<NativeCenter>();
    auto& screen = engine.GetScreen();
    screen.SetResolution(1080, 2340);
    // The area starts at the bottom edge and is 2244 high, leaving 2340 - 2244 = 96 pixels above
    // it, the same value the fixture plants as the top margin.
    screen.SetSafeArea({0.0f, 0.0f, 1080.0f, 2244.0f});
    screen.SetDpi(440.5f);
    auto& d = engine::DeviceInfo::Current();
    // Starts from default values so that host facts cannot leak into the expected text; the
    // features not set below must print as not supported.
    d = engine::DeviceInfo{};
    d.platform = engine::DevicePlatform::Android;
    d.deviceModel = "Xiaomi M2012K11AC";
    d.deviceName = "phone";
    d.deviceType = engine::DeviceType::Handheld;
    d.deviceUniqueIdentifier = "abc123";
    d.operatingSystem = "Android OS 12 / API-31";
    d.systemMemorySize = 7652;
    d.processorType = "ARM64 FP ASIMD AES";
    d.processorCount = 8;
    d.graphicsDeviceName = "Adreno (TM) 650";
    d.graphicsDeviceVendor = "Qualcomm";
    d.graphicsDeviceType = "OpenGLES3";
    d.graphicsMemorySize = 2048;
    d.graphicsDeviceID = 0;
    d.graphicsDeviceVendorID = 20803;
    d.graphicsMultiThreaded = true;
    d.maxTextureSize = 16384;
    d.maxCubemapSize = 16384;
    d.refreshRate = 120;
    d.supportsAccelerometer = true;
    d.supportsGyroscope = true;
    d.supportsInstancing = true;
    d.supportsCubemapArrayTextures = true;
    d.productName = "Slots";
    d.identifier = "com.example.slots";
    d.version = "2.3.1";
    d.companyName = "Example";
    d.engineVersion = "reelkit engine 0.1.0";
    // Must follow the field assignments, since it grades from them: Qualcomm with Adreno 650 gives
    // the 3 in the first line.
    DeviceLevelManager::Instance().Init();
    EXPECT_EQ(DebugHelper::GetSystemInfo(),
              "设备分级(1-3)：3\n"
              "SafeArea ：(x:0.00, y:0.00, width:1080.00, height:2244.00)\n"
              "ScreenTopMargin ：96\n"
              "DPI：440.5\n"
              "分辨率：1080 x 2340 @ 120Hz\n"
              "操作系统：Android OS 12 / API-31\n"
              "系统内存：7652MB \n"
              "处理器：ARM64 FP ASIMD AES\n"
              "处理器数量：8\n"
              "显卡：Adreno (TM) 650\n"
              "显卡类型：OpenGLES3\n"
              "显存：2048MB \n"
              "显卡标识：0\n"
              "显卡供应商：Qualcomm\n"
              "显卡供应商标识码：20803\n"
              "设备模式：Xiaomi M2012K11AC\n"
              "设备名称：phone\n"
              "设备类型：Handheld\n"
              "设备标识：abc123\n \n"
              "项目名称：Slots\n"
              "项目ID：com.example.slots\n"
              "项目版本：2.3.1\n"
              "引擎版本：reelkit engine 0.1.0\n"
              "公司名称：Example multi-threaded\n"
              "Max Texture Size: 16384\n"
              "Max Cubemap Size: 16384\n"
              "Accelerometer: supported\n"
              "Gyro: supported\n"
              "Location Service: not supported\n"
              "Compute Shaders: not supported\n"
              "Shadows: not supported\n"
              "Instancing: supported\n"
              "Motion Vectors: not supported\n"
              "3D Textures: not supported\n"
              "3D Render Textures: not supported\n"
              "2D Array Textures: not supported\n"
              "Cubemap Array Textures: supported");
}

TEST_F(DebugReportTest, SingleThreadedGraphicsEndTheCompanyLineAtOnce) {
    engine::DeviceInfo::Current().companyName = "Co";
    engine::DeviceInfo::Current().graphicsMultiThreaded = false;
    const std::string s = DebugHelper::GetSystemInfo();
    // With the flag off, the line break follows the company name directly, where the
    // multi-threaded report puts a suffix in between.
    EXPECT_NE(s.find("\n公司名称：Co\nMax Texture Size: "), std::string::npos);
    EXPECT_NE(s.find("ScreenTopMargin ：0\n"), std::string::npos) << "no NativeCenter: 0";
}

}  // namespace
}  // namespace rk::test
