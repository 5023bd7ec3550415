#pragma once
// What the device says about itself: platform, model, processor, graphics chip and its
// capabilities, and the app's own identity. Headless, so the values are the desktop host's
// (uname, /proc, the software renderer), each overridable by a "device.*" setting in
// reelkit.json (see docs/settings.md) and by tests, which assign fields of Current() directly.
// Built on first read after each Reset (every new Engine resets). Main thread.
#include <cstdint>
#include <string>

namespace rk::engine {

enum class DevicePlatform : int { Desktop = 0, Android = 1, IPhone = 2 };
enum class DeviceType : int { Unknown = 0, Handheld = 1, Console = 2, Desktop = 3 };

struct DeviceInfo {
    DevicePlatform platform = DevicePlatform::Desktop;
    std::string deviceModel;
    std::string deviceName;
    DeviceType deviceType = DeviceType::Desktop;
    std::string deviceUniqueIdentifier;
    std::string operatingSystem;
    int systemMemorySize = 0;  // MB
    std::string processorType;
    int processorCount = 0;

    std::string graphicsDeviceName;
    std::string graphicsDeviceVendor;
    std::string graphicsDeviceType;  // the graphics interface's name
    int graphicsMemorySize = 0;      // MB
    int graphicsDeviceID = 0;
    int graphicsDeviceVendorID = 0;
    bool graphicsMultiThreaded = false;
    int maxTextureSize = 0;
    int maxCubemapSize = 0;
    int refreshRate = 60;  // Hz of the current resolution

    bool supportsAccelerometer = false;
    bool supportsGyroscope = false;
    bool supportsLocationService = false;
    bool supportsComputeShaders = false;
    bool supportsShadows = false;
    bool supportsInstancing = false;
    bool supportsMotionVectors = false;
    bool supports3DTextures = false;
    bool supports3DRenderTextures = false;
    bool supports2DArrayTextures = false;
    bool supportsCubemapArrayTextures = false;

    // Memory the engine reserves for itself, in bytes (none in the headless engine).
    int64_t graphicsDriverAllocatedMemory = 0;
    int64_t tempAllocatorSize = 0;

    std::string productName;
    std::string identifier;
    std::string version;
    std::string companyName;
    std::string engineVersion;

    // The facts, built on first use (host values, then settings).
    static DeviceInfo& Current();
    // The next Current() rebuilds from the host and the settings.
    static void Reset();
    // Host values without settings.
    static DeviceInfo FromHost();
    // Applies the "device.*" settings over `info`; an unreadable number is ignored with a warning.
    static void ApplySettings(DeviceInfo& info);
};

const char* DeviceTypeName(DeviceType t);

}  // namespace rk::engine
