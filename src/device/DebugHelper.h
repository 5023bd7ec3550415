#pragma once
// The two text reports of the scripts' diagnostics view: memory and storage, and the device with
// its graphics capabilities. Figures come from NativeCenter (0 when there is none), the device
// grading, the screen and the engine's DeviceInfo. Main thread.
#include <cstdint>
#include <string>

namespace rk {

class DebugHelper {
public:
    // A byte count as "1024.00B", "1.500KB" or "1.500MB".
    static std::string GetFormatValue(int64_t value);
    static std::string GetMemory();
    static std::string GetSystemInfo();
};

}  // namespace rk
