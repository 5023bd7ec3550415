/*
 * Gathers figures from the native layer, the engine and the script heap and joins them into
 * labelled text. Memory sizes pass through GetFormatValue, which picks the unit and leaves the
 * digits to Fixed or FloatFixed; storage sizes are cut to whole units by integer division instead.
 * The helpers keep no state and the reports read their sources anew on each call. The device level
 * shown is 0 until DeviceLevelManager::Init has run.
 */
#include "device/DebugHelper.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "device/DeviceLevelManager.h"
#include "engine/DeviceInfo.h"
#include "engine/Engine.h"
#include "script/CurrentEnv.h"
#include "script/LuaEnv.h"
#include "sdk/NativeCenter.h"

namespace rk {

namespace {

// snprintf cuts the text at 63 characters rather than overrunning the buffer. The largest float
// has 39 digits before the point, so the rectangle figures fit.
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.*f", decimals, v);
    return buf;
}

// A float with a fixed number of decimals the way the reports have always shown it: the value is
// first taken to 7 significant digits (what a float holds), then rounded half up at the last
// decimal, so 1.0625 shows as 1.063 and 2^30 as 1073742000.000.
std::string FloatFixed(float v, int decimals) {
    char buf[32];
    // One digit, a point and six more make the 7 significant digits; 1.0625 becomes
    // "1.062500e+00".
    std::snprintf(buf, sizeof(buf), "%.6e", static_cast<double>(v));
    std::string text(buf);
    // The sign is taken off so that the first digit is at index 0 and the point at index 1, which
    // the substr calls below rely on.
    const bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    const size_t e = text.find('e');
    if (e == std::string::npos) return text;  // inf or nan
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    // The exponent plus one is the number of digits before the point: e+00 gives 1, e+09 gives 10.
    int intDigits = std::atoi(text.c_str() + e + 1) + 1;
    // Values below 1 get leading zeros until one digit stands before the point. For 0.0625 the
    // exponent is -2, so intDigits is -1 and two zeros go in front: "006250000", read as
    // 0.06250000.
    if (intDigits <= 0) {
        digits.insert(0, static_cast<size_t>(1 - intDigits), '0');
        intDigits = 1;
    }
    // The number of digits to show. For 1.0625 with 3 decimals it is 4: "1062" stays, the next
    // digit is 5, and the last one kept goes up to give 1.063. If there are no digits beyond it,
    // nothing is rounded.
    const size_t keep = static_cast<size_t>(intDigits + decimals);
    if (keep < digits.size()) {
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        // Carries the one leftwards from the last kept digit: nines turn to zero, and the first
        // other digit takes the carry and ends the loop.
        for (size_t i = keep; up && i-- > 0;) {
            if (digits[i] == '9') {
                digits[i] = '0';
                // Every kept digit was a nine, so the number grows by one place: 9.9996 with 3
                // decimals goes from "9999" to "10000" and shows as 10.000.
                if (i == 0) {
                    digits.insert(0, 1, '1');
                    ++intDigits;
                }
            } else {
                ++digits[i];
                break;
            }
        }
    }
    // Fills up with zeros when the 7 digits end before the last decimal, as for 2^30, whose
    // "1073742" is padded to 13 digits.
    digits.resize(static_cast<size_t>(intDigits + decimals), '0');
    // A negative value that rounds to nothing loses its sign: -0.0001 with 3 decimals shows as
    // 0.000.
    std::string out = negative && digits.find_first_not_of('0') != std::string::npos ? "-" : "";
    out += digits.substr(0, static_cast<size_t>(intDigits));
    if (decimals > 0) out += "." + digits.substr(static_cast<size_t>(intDigits));
    return out;
}

// The shortest text that reads back as the same float ("420", "420.5").
std::string Short(float v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), v);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string RectText(const engine::Rect& r) {
    return "(x:" + Fixed(r.x, 2) + ", y:" + Fixed(r.y, 2) + ", width:" + Fixed(r.width, 2) +
           ", height:" + Fixed(r.height, 2) + ")";
}

const char* Supported(bool yes) {
    return yes ? "supported" : "not supported";
}

// The report's heap figures are the script heap's: its size and its used part are one figure.
int64_t ScriptHeapBytes() {
    // Without a current script environment the heap counts as 0, so the report can still be made.
    script::LuaEnv* env = CurrentScriptEnv();
    return env ? static_cast<int64_t>(env->MemoryInUseBytes()) : 0;
}

}  // namespace

// Both limits belong to the smaller unit: 1024 shows as 1024.00B and 1025 as 1.001KB, 1048576 as
// 1024.000KB. Negative values pass the first test and are shown in bytes.
std::string DebugHelper::GetFormatValue(int64_t value) {
    if (value <= 1024) return Fixed(static_cast<double>(value), 2) + "B";
    if (value <= 1048576) return FloatFixed(static_cast<float>(value) / 1024.0f, 3) + "KB";
    return FloatFixed(static_cast<float>(value) / 1048576.0f, 3) + "MB";
}

std::string DebugHelper::GetMemory() {
    NativeCenter* nc = NativeCenter::Instance();
    const engine::DeviceInfo& d = engine::DeviceInfo::Current();
    // Read once, so the two heap lines below show the same number.
    const int64_t heap = ScriptHeapBytes();
    constexpr int64_t kMiB = 1048576;
    std::string s;
    s += "系统可用内存：" + GetFormatValue(nc ? nc->GetSystemAvailableMemory() : 0) + " ";
    s += "App已使用内存：" + GetFormatValue(nc ? nc->GetAppUsingMemory() : 0) + "\n";
    s += "GPU分配内存：" + GetFormatValue(d.graphicsDriverAllocatedMemory) + "  ";
    s += "Lua堆大小：" + GetFormatValue(heap) + "\n";
    s += "Lua堆已用：" + GetFormatValue(heap) + "  ";
    s += "临时分配器的内存：" + GetFormatValue(d.tempAllocatorSize) + "\n";
    // Integer division drops the fraction: 1572864 bytes show as 1MB here, where GetFormatValue
    // would give 1.500MB. The used and free figures may therefore add up to less than the total.
    s += "系统总共空间大小：" + std::to_string((nc ? nc->GetTotalSpace(true) : 0) / kMiB) + "MB  ";
    s += "系统已用空间大小：" + std::to_string((nc ? nc->GetBusySpace(true) : 0) / kMiB) + "MB\n";
    s += "系统可用空间大小：" + std::to_string((nc ? nc->GetAvailableSpace(true) : 0) / kMiB) +
         "MB  ";
    return s;
}

std::string DebugHelper::GetSystemInfo() {
    const engine::DeviceInfo& d = engine::DeviceInfo::Current();
    const engine::Screen& screen = engine::Engine::Current().GetScreen();
    NativeCenter* nc = NativeCenter::Instance();
    auto line = [](std::string& s, const char* label, const std::string& value) {
        s += label;
        s += value;
        s += "\n";
    };
    std::string s;
    line(s, "设备分级(1-3)：", std::to_string(DeviceLevelManager::Instance().GetDeviceLevel()));
    line(s, "SafeArea ：", RectText(screen.SafeArea()));
    line(s, "ScreenTopMargin ：", std::to_string(nc ? nc->GetScreenTopMargin() : 0));
    line(s, "DPI：", Short(screen.Dpi()));
    line(s, "分辨率：",
         std::to_string(screen.Width()) + " x " + std::to_string(screen.Height()) + " @ " +
             std::to_string(d.refreshRate) + "Hz");
    line(s, "操作系统：", d.operatingSystem);
    // Written out instead of using line, because the unit and a blank stand between the value and
    // the line break.
    s += "系统内存：" + std::to_string(d.systemMemorySize) + "MB \n";
    line(s, "处理器：", d.processorType);
    line(s, "处理器数量：", std::to_string(d.processorCount));
    line(s, "显卡：", d.graphicsDeviceName);
    line(s, "显卡类型：", d.graphicsDeviceType);
    s += "显存：" + std::to_string(d.graphicsMemorySize) + "MB \n";
    line(s, "显卡标识：", std::to_string(d.graphicsDeviceID));
    line(s, "显卡供应商：", d.graphicsDeviceVendor);
    line(s, "显卡供应商标识码：", std::to_string(d.graphicsDeviceVendorID));
    line(s, "设备模式：", d.deviceModel);
    line(s, "设备名称：", d.deviceName);
    line(s, "设备类型：", engine::DeviceTypeName(d.deviceType));
    s += "设备标识：" + d.deviceUniqueIdentifier + "\n \n";
    line(s, "项目名称：", d.productName);
    line(s, "项目ID：", d.identifier);
    line(s, "项目版本：", d.version);
    line(s, "引擎版本：", d.engineVersion);
    s += "公司名称：" + d.companyName + (d.graphicsMultiThreaded ? " multi-threaded\n" : "\n");
    line(s, "Max Texture Size: ", std::to_string(d.maxTextureSize));
    line(s, "Max Cubemap Size: ", std::to_string(d.maxCubemapSize));
    // The rows appear in the report in this order; a new capability needs just another row, as the
    // loop takes its length from the array.
    const std::pair<const char*, bool> caps[] = {
        {"Accelerometer: ", d.supportsAccelerometer},
        {"Gyro: ", d.supportsGyroscope},
        {"Location Service: ", d.supportsLocationService},
        {"Compute Shaders: ", d.supportsComputeShaders},
        {"Shadows: ", d.supportsShadows},
        {"Instancing: ", d.supportsInstancing},
        {"Motion Vectors: ", d.supportsMotionVectors},
        {"3D Textures: ", d.supports3DTextures},
        {"3D Render Textures: ", d.supports3DRenderTextures},
        {"2D Array Textures: ", d.supports2DArrayTextures},
        {"Cubemap Array Textures: ", d.supportsCubemapArrayTextures},
    };
    for (size_t i = 0; i < std::size(caps); ++i) {
        s += caps[i].first;
        s += Supported(caps[i].second);
        // The break goes between rows and not after the last, so the report ends without one.
        if (i + 1 < std::size(caps)) s += "\n";
    }
    return s;
}

}  // namespace rk
