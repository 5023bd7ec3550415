#pragma once
// The desktop stand-in for the app's Android class "com.android.android.NativeCenter": the
// figures come from the host (/proc/meminfo, /proc/self/status, statvfs of the data folders, the
// screen's safe area), the clipboard is a text kept in the process. Any figure can be fixed for
// tests through DesktopNativeOverrides(); ResetClasses clears the overrides and the clipboard.
// Main thread.
#include <cstdint>
#include <optional>
#include <string>

namespace rk::engine::android {

inline constexpr const char* kNativeCenterClass = "com.android.android.NativeCenter";

struct NativeOverrides {
    std::optional<int32_t> screenTopMargin;
    std::optional<int64_t> availableMemory;  // bytes
    std::optional<int64_t> appUsingMemory;   // bytes
    // Indexed by isExternalStorage (0 internal, 1 external); bytes.
    std::optional<int64_t> availableSpace[2];
    std::optional<int64_t> totalSpace[2];
    std::optional<int64_t> busySpace[2];
};

NativeOverrides& DesktopNativeOverrides();
// The stand-in's clipboard text.
const std::string& DesktopClipboard();

// Registers the stand-in class (AndroidBridge does it; tests may call it after removing it).
void InstallDesktopNativeCenter();

// Host figures, as the stand-in reports them without overrides. Storage: external is the
// writable data folder, internal the app data folder; 0 when the folder cannot be queried.
int64_t HostAvailableMemory();
int64_t HostAppUsingMemory();
int64_t HostTotalSpace(bool isExternalStorage);
int64_t HostAvailableSpace(bool isExternalStorage);
int64_t HostBusySpace(bool isExternalStorage);

}  // namespace rk::engine::android
