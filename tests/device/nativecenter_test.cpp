// NativeCenter through the engine's Android bridge and its desktop stand-in.
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/android/AndroidBridge.h"
#include "engine/android/DesktopNativeCenter.h"
#include "sdk/NativeCenter.h"
#include "support/TestSupport.h"

namespace rk::test {
namespace {

namespace android = engine::android;

class NativeCenterTest : public ::testing::Test {
protected:
    // Static because it runs in the engine's member initialiser. Both paths point at the temporary
    // directory, so storage figures can be compared with that directory's filesystem.
    static engine::Engine::Options Options(const TempDir& root) {
        engine::Engine::Options o;
        o.paths.writableDataPath = root.Str();
        o.paths.appDataPath = root.Str();
        return o;
    }

    TempDir root;
    LogCapture log;
    engine::Engine engine{Options(root)};
    NativeCenter* nc = engine::SceneObject::Create("root")->AddComponent<NativeCenter>();
};

TEST_F(NativeCenterTest, OverriddenFiguresPassThroughUnchanged) {
    auto& o = android::DesktopNativeOverrides();
    o.screenTopMargin = 88;
    // 3 << 32 is 12884901888, which a 32-bit step anywhere on the way would cut to 0.
    o.availableMemory = int64_t{3} << 32;  // above 32 bits: carried as 64-bit
    o.appUsingMemory = 123456789;
    o.availableSpace[0] = 1;
    o.availableSpace[1] = 2;
    o.totalSpace[0] = 30;
    o.totalSpace[1] = int64_t{5} << 40;
    o.busySpace[0] = 4;
    o.busySpace[1] = 5;
    EXPECT_EQ(nc->GetScreenTopMargin(), 88);
    EXPECT_EQ(nc->GetSystemAvailableMemory(), int64_t{3} << 32);
    EXPECT_EQ(nc->GetAppUsingMemory(), 123456789);
    // The flag picks the array slot: false reads index 0 and true reads index 1. The planted
    // values differ, so a swapped flag or a mixed-up figure shows.
    EXPECT_EQ(nc->GetAvailableSpace(false), 1);
    EXPECT_EQ(nc->GetAvailableSpace(true), 2);
    EXPECT_EQ(nc->GetTotalSpace(false), 30);
    EXPECT_EQ(nc->GetTotalSpace(true), int64_t{5} << 40);
    EXPECT_EQ(nc->GetBusySpace(false), 4);
    EXPECT_EQ(nc->GetBusySpace(true), 5);
}

TEST_F(NativeCenterTest, HostFiguresComeFromTheMachine) {
    // The struct keyword is required, because a function of the same name hides the type.
    struct statvfs st {};
    ASSERT_EQ(statvfs(root.Str().c_str(), &st), 0);
    const int64_t total = int64_t(st.f_blocks) * int64_t(st.f_frsize);
    EXPECT_EQ(nc->GetTotalSpace(true), total);
    EXPECT_GT(nc->GetAvailableSpace(true), 0);
    // Bounded and not equal, since a filesystem may hold back blocks that are neither in use nor
    // available to ordinary users. The total, by contrast, is fixed and can be matched exactly.
    EXPECT_LE(nc->GetAvailableSpace(true) + nc->GetBusySpace(true), total);
    EXPECT_GT(nc->GetSystemAvailableMemory(), 0);
    EXPECT_GT(nc->GetAppUsingMemory(), 1 << 20);  // this test program holds more than a MiB
    EXPECT_LT(nc->GetAppUsingMemory(),
              nc->GetSystemAvailableMemory() + nc->GetAppUsingMemory() + 1);
}

TEST_F(NativeCenterTest, TopMarginIsWhatLiesAboveTheSafeAreaAndTheBottomIsAlwaysZero) {
    auto& screen = engine.GetScreen();
    screen.SetResolution(1080, 2340);
    EXPECT_EQ(nc->GetScreenTopMargin(), 0);
    screen.SetSafeArea({0.0f, 60.0f, 1080.0f, 2180.0f});  // from the bottom: 60 below, 100 above
    // 2340 - (60 + 2180) = 100. The 60 pixels below the area are not reported as a bottom margin,
    // which stays 0.
    EXPECT_EQ(nc->GetScreenTopMargin(), 100);
    EXPECT_EQ(nc->GetScreenBottomMargin(), 0);
    EXPECT_EQ(nc->GetTotalReservedMemoryLong(), 0);
    EXPECT_EQ(nc->GetTotalAllocatedMemoryLong(), 0);
    EXPECT_EQ(nc->GetTotalUnusedReservedMemoryLong(), 0);
}

TEST_F(NativeCenterTest, ClipboardRoundTrip) {
    nc->CopyContentToClipBoard("邀请码 ABC-123");
    EXPECT_EQ(nc->AndroidPasteContentFormClipBoard(), "邀请码 ABC-123");
    EXPECT_EQ(android::DesktopClipboard(), "邀请码 ABC-123");
    // An empty string replaces the earlier content instead of being ignored.
    nc->CopyContentToClipBoard("");
    EXPECT_EQ(nc->AndroidPasteContentFormClipBoard(), "");
}

TEST_F(NativeCenterTest, TheSingletonIsFetchedOnceWithNative) {
    std::vector<std::string> asked;
    android::ClassDef def;
    // Records the argument of each fetch, so the test can tell how often the singleton was
    // requested and under which name.
    def.statics["GetInstance"] = [&asked](const std::vector<android::Value>& args) {
        asked.push_back(std::get<std::string>(args.at(0)));
        return android::Value(std::make_shared<android::JavaObject>(
            "x", std::unordered_map<std::string, android::Member>{
                     {"getScreenTopMargin",
                      [](const std::vector<android::Value>&) { return android::Value(7); }},
                     {"GetAvailableMemory", [](const std::vector<android::Value>&) {
                          return android::Value(int64_t{9});
                      }}}));
    };
    // Registered on the class and not on the returned object, because NativeCenter calls this one
    // statically. The two results differ so that the passed flag is visible.
    def.statics["totalSpace"] = [](const std::vector<android::Value>& args) {
        return android::Value(std::get<bool>(args.at(0)) ? int64_t{11} : int64_t{22});
    };
    // The component already exists at this point, yet it uses this class: the singleton is looked
    // up at the first call that needs it, so registration has to come before that call.
    android::RegisterClass(NativeCenter::kAndroidClassName, def);
    EXPECT_EQ(nc->GetScreenTopMargin(), 7);
    EXPECT_EQ(nc->GetSystemAvailableMemory(), 9);
    EXPECT_EQ(nc->GetScreenTopMargin(), 7);
    // Three calls on two different members caused a single fetch, so the object is kept between
    // calls.
    EXPECT_EQ(asked, std::vector<std::string>{"Native"});
    EXPECT_EQ(nc->GetTotalSpace(true), 11);
    EXPECT_EQ(nc->GetTotalSpace(false), 22);
    // A member the class lacks is the bridge's error, raised to the caller.
    EXPECT_THROW(nc->GetAppUsingMemory(), android::BridgeError);
}

TEST_F(NativeCenterTest, AMissingClassRaisesTheBridgeError) {
    android::UnregisterClass(NativeCenter::kAndroidClassName);
    EXPECT_THROW(nc->GetScreenTopMargin(), android::BridgeError);
    EXPECT_THROW(nc->GetTotalSpace(true), android::BridgeError);
    android::ResetClasses();
    EXPECT_EQ(nc->GetScreenBottomMargin(), 0);
    // The same component works once the classes are back, so a failed lookup is not remembered.
    EXPECT_NO_THROW(nc->GetScreenTopMargin());
}

TEST_F(NativeCenterTest, LaunchTimeIsASigned32BitMillisecondCount) {
    const int64_t a = nc->GetLaunchSystemTime();
    const int64_t b = nc->GetLaunchSystemTime();
    EXPECT_GE(a, INT32_MIN);
    EXPECT_LE(a, INT32_MAX);
    // The counter wraps after 2^31 milliseconds, about 24.8 days. If a is 2147483647 and b is
    // -2147483648, the difference is 4294967295, well over 2^31, and is accepted; a small step
    // backwards fails. Holding both in 64 bits keeps the subtraction from overflowing.
    EXPECT_TRUE(b >= a || a - b > (int64_t{1} << 31)) << "monotonic unless it wrapped";
}

}  // namespace
}  // namespace rk::test
