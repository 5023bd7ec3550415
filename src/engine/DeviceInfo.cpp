/*
 * Builds one shared description of the device on demand. Current fills it from the host through
 * FromHost, then lets ApplySettings overwrite fields with "device.*" settings, and keeps the
 * result until Reset. The small readers return an empty string when a file or key is absent, and
 * the setting helpers leave a field alone when its setting is absent or unreadable.
 */
#include "engine/DeviceInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "engine/Log.h"
#include "engine/Settings.h"

namespace rk::engine {

namespace {

// Null until the first Current() and again after Reset.
std::unique_ptr<DeviceInfo> g_info;

std::string Trim(std::string s) {
    const char* ws = " \t\r\n";
    // For a string of blanks the search gives npos, so this erases everything; the next line then
    // gets npos + 1, which is 0, and erases nothing more.
    s.erase(0, s.find_first_not_of(ws));
    s.erase(s.find_last_not_of(ws) + 1);
    return s;
}

// The value of the first "key : value" line of a /proc file.
std::string ProcField(const char* file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first colon, so a value may contain further colons.
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (Trim(line.substr(0, colon)) == key) return Trim(line.substr(colon + 1));
    }
    return {};
}

std::string FirstLine(const char* file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return Trim(line);
}

void Text(const char* key, std::string& field) {
    // A setting that is present but empty still replaces the field.
    if (auto v = Settings::Get(std::string("device.") + key)) field = *v;
}

void Int(const char* key, int& field) {
    auto v = Settings::Get(std::string("device.") + key);
    if (!v) return;
    try {
        size_t used = 0;
        const int n = std::stoi(*v, &used);
        // stoi stops at the first character it can't use, so "12abc" parses as 12 with used at 2
        // and is refused here. Text with no number, or one too large for int, throws and ends at
        // the same warning.
        if (used == v->size()) {
            field = n;
            return;
        }
    } catch (...) {
    }
    Log::Warning("device." + std::string(key) + ": not a whole number: " + *v);
}

void Bool(const char* key, bool& field) {
    auto v = Settings::Get(std::string("device.") + key);
    if (!v) return;
    // The match is exact and case-sensitive: "True" is warned about and the field keeps its value.
    if (*v == "true" || *v == "1") {
        field = true;
    } else if (*v == "false" || *v == "0") {
        field = false;
    } else {
        Log::Warning("device." + std::string(key) + ": not a boolean: " + *v);
    }
}

}  // namespace

const char* DeviceTypeName(DeviceType t) {
    switch (t) {
        case DeviceType::Handheld:
            return "Handheld";
        case DeviceType::Console:
            return "Console";
        case DeviceType::Desktop:
            return "Desktop";
        default:
            return "Unknown";
    }
}

DeviceInfo& DeviceInfo::Current() {
    if (!g_info) {
        g_info = std::make_unique<DeviceInfo>(FromHost());
        ApplySettings(*g_info);
    }
    return *g_info;
}

void DeviceInfo::Reset() {
    // Destroys the object, so a reference kept from an earlier Current() must not be used
    // afterwards.
    g_info.reset();
}

DeviceInfo DeviceInfo::FromHost() {
    DeviceInfo d;
    struct utsname u {};
    if (uname(&u) == 0) {
        d.operatingSystem = std::string(u.sysname) + " " + u.release;
        d.deviceModel = u.machine;
        d.deviceName = u.nodename;
    }
    const std::string pretty = ProcField("/etc/os-release", "PRETTY_NAME");
    if (!pretty.empty()) d.operatingSystem = "Linux " + pretty;
    d.deviceUniqueIdentifier = FirstLine("/etc/machine-id");
    // "MemTotal: 16314660 kB"
    const std::string memTotal = ProcField("/proc/meminfo", "MemTotal");
    // strtoll stops at the space before "kB", so 16314660 becomes 15932 MB after whole-number
    // division. An empty field gives 0.
    d.systemMemorySize = static_cast<int>(std::strtoll(memTotal.c_str(), nullptr, 10) / 1024);
    d.processorType = ProcField("/proc/cpuinfo", "model name");
    // The standard lets this be 0 when the count can't be determined.
    d.processorCount = static_cast<int>(std::thread::hardware_concurrency());
    // The engine's own renderer: software, headless, one thread.
    d.graphicsDeviceName = "reelkit software renderer";
    d.graphicsDeviceVendor = "reelkit";
    d.graphicsDeviceType = "Software";
    d.maxTextureSize = 8192;
    d.maxCubemapSize = 8192;
    d.productName = "reelkit";
    d.identifier = "com.reelkit.app";
    d.version = "0.1.0";
    d.companyName = "reelkit";
    d.engineVersion = "reelkit engine 0.1.0";
    return d;
}

void DeviceInfo::ApplySettings(DeviceInfo& d) {
    // Comes first so that the platform also sets the device type; an unknown name changes neither.
    if (auto p = Settings::Get("device.platform")) {
        if (*p == "android") {
            d.platform = DevicePlatform::Android;
            d.deviceType = DeviceType::Handheld;
        } else if (*p == "ios") {
            d.platform = DevicePlatform::IPhone;
            d.deviceType = DeviceType::Handheld;
        } else if (*p == "desktop") {
            // The device type is left as it was, which is Desktop for a freshly built object.
            d.platform = DevicePlatform::Desktop;
        } else {
            Log::Warning("device.platform: expected android, ios or desktop: " + *p);
        }
    }
    Text("deviceModel", d.deviceModel);
    Text("deviceName", d.deviceName);
    Text("deviceUniqueIdentifier", d.deviceUniqueIdentifier);
    Text("operatingSystem", d.operatingSystem);
    Int("systemMemorySize", d.systemMemorySize);
    Text("processorType", d.processorType);
    Int("processorCount", d.processorCount);
    Text("graphicsDeviceName", d.graphicsDeviceName);
    Text("graphicsDeviceVendor", d.graphicsDeviceVendor);
    Text("graphicsDeviceType", d.graphicsDeviceType);
    Int("graphicsMemorySize", d.graphicsMemorySize);
    Int("graphicsDeviceID", d.graphicsDeviceID);
    Int("graphicsDeviceVendorID", d.graphicsDeviceVendorID);
    Bool("graphicsMultiThreaded", d.graphicsMultiThreaded);
    Int("maxTextureSize", d.maxTextureSize);
    Int("maxCubemapSize", d.maxCubemapSize);
    Text("productName", d.productName);
    Text("identifier", d.identifier);
    Text("version", d.version);
    Text("companyName", d.companyName);
}

}  // namespace rk::engine
