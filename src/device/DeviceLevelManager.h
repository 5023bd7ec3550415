#pragma once
// Three-level device grading (1 low, 2 middle, 3 high) from the graphics chip's vendor and name on
// Android, the model on iOS, and 3 elsewhere. Made on first use with its iOS model table; start-up
// calls Init once. The device facts come from the engine's DeviceInfo. Main thread.
#include <map>
#include <string>

#include "core/Singleton.h"
#include "engine/DeviceInfo.h"

namespace rk {

class DeviceLevelManager : public Singleton<DeviceLevelManager> {
public:
    DeviceLevelManager();

    // Reads the device facts and grades them.
    void Init();
    int GetDeviceLevel() const { return deviceLevel; }

    // The rules, on their own.
    static int Grade(engine::DevicePlatform platform, const std::string& vendor,
                     const std::string& chipName, const std::string& model,
                     const std::map<std::string, int>& iosTable);
    static int AdrenoNumber(const std::string& chipName);
    static int AdrenoLevel(const std::string& chipName);
    static int MaliLevel(const std::string& chipName);
    static int PowerVRLevel(const std::string& chipName);

    std::string graphicsDeviceName;
    std::string deviceModel;
    std::string graphicsDeviceVendor;
    int deviceLevel = 0;
    std::map<std::string, int> iphoneDiviceInfo;
};

}  // namespace rk
