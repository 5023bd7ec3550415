/*
 * Turns the device facts into a grade from 1 to 3. Init copies the facts into the fields and
 * passes them to Grade, which branches on the platform and, on Android, hands the chip name to the
 * rule for its vendor. The grading functions are static and work from their arguments alone, so
 * they can be called without Init. Until Init has run, the stored level is 0.
 */
#include "device/DeviceLevelManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/AsciiCase.h"

namespace rk {

namespace {

// The whole text as a decimal integer, blanks around it allowed; nothing otherwise.
bool WholeInt(std::string_view s, int& out) {
    // The cast matters: isspace is undefined for a negative char, which a byte outside ASCII can
    // be.
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    // from_chars does not accept a leading plus, so it is removed first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    // On text such as "540x" this writes 540 and the function still returns false, so callers must
    // not use out after a failure.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

std::string Lower(std::string_view s) {
    return engine::AsciiLower(s);
}

}  // namespace

// The keys must be in lower case, because Init lowers the model before the lookup. The entries
// with 2 get the same grade that Grade gives an unlisted model.
DeviceLevelManager::DeviceLevelManager() {
    for (const char* m :
         {"iphone3,1", "iphone3,2", "iphone3,3", "iphone4,1", "iphone5,1", "iphone5,2",
          "iphone5,3", "iphone5,4", "iphone6,1", "iphone6,2", "iphone7,1", "iphone7,2",
          "ipad1,1",   "ipad1,2",   "ipad2,1",   "ipad2,2",   "ipad2,3",   "ipad2,4",
          "ipad2,5",   "ipad2,6",   "ipad2,7",   "ipad3,1",   "ipad3,2",   "ipad3,3",
          "ipad3,4",   "ipad3,5",   "ipad3,6",   "ipad4,1",   "ipad4,2",   "ipad4,3",
          "ipad4,4",   "ipad4,5",   "ipad4,6",   "ipad4,7",   "ipad4,8",   "ipad4,9"})
        iphoneDiviceInfo[m] = 1;
    for (const char* m : {"ipad5,1", "ipad5,2", "ipad5,3", "ipad5,4", "ipad6,7", "ipad6,8",
                          "iphone8,1", "iphone8,2", "iphone8,4"})
        iphoneDiviceInfo[m] = 2;
}

void DeviceLevelManager::Init() {
    const engine::DeviceInfo& d = engine::DeviceInfo::Current();
    graphicsDeviceName = d.graphicsDeviceName;
    deviceModel = Lower(d.deviceModel);
    graphicsDeviceVendor = d.graphicsDeviceVendor;
    deviceLevel =
        Grade(d.platform, graphicsDeviceVendor, graphicsDeviceName, deviceModel, iphoneDiviceInfo);
}

// The fallbacks differ: an unlisted iOS model gets 2, an unknown Android vendor 1, and other
// platforms 3. Vendor names must match exactly, including case.
int DeviceLevelManager::Grade(engine::DevicePlatform platform, const std::string& vendor,
                              const std::string& chipName, const std::string& model,
                              const std::map<std::string, int>& iosTable) {
    using P = engine::DevicePlatform;
    if (platform == P::IPhone) {
        auto it = iosTable.find(model);
        return it == iosTable.end() ? 2 : it->second;
    }
    if (platform != P::Android) return 3;
    if (vendor == "Qualcomm") return AdrenoLevel(chipName);
    if (vendor == "ARM") return MaliLevel(chipName);
    if (vendor == "Imagination Technologies") return PowerVRLevel(chipName);
    return 1;
}

// Reads the last word of the name: "Adreno (TM) 540" gives 540. A last word that is no whole
// number gives 0, and AdrenoLevel grades both 0 and -1 as 1.
int DeviceLevelManager::AdrenoNumber(const std::string& chipName) {
    const size_t blank = chipName.rfind(' ');
    // No blank, or the only blank leads the name: no number.
    if (blank == std::string::npos || blank == 0) return -1;
    int t = 0;
    return WholeInt(std::string_view(chipName).substr(blank), t) ? t : 0;
}

// The order of the tests matters. 605 is caught first, or the range up to 614 would give it 2, and
// 540 is caught before that range for the same reason. From 615 on the level is 3.
int DeviceLevelManager::AdrenoLevel(const std::string& chipName) {
    const int t = AdrenoNumber(chipName);
    if (t < 508 || t == 605) return 1;
    if (t <= 539) return 2;
    if (t == 540) return 3;
    if (t <= 614) return 2;
    return 3;
}

int DeviceLevelManager::MaliLevel(const std::string& chipName) {
    // A name too short for the series letter is graded as an unknown series; one with the letter
    // but nothing after it has the model number 0.
    if (chipName.size() < 6) return 2;
    const char letter = chipName[5];
    int number = 0;
    // The reset is needed because a failed WholeInt may already have stored the leading digits.
    // For the G series, 72 gives level 2 and 76 gives 3.
    if (chipName.size() < 7 || !WholeInt(std::string_view(chipName).substr(6), number)) number = 0;
    if (letter == 'T') return 1;
    if (letter == 'G') return number > 72 ? 3 : 2;
    return 2;
}

int DeviceLevelManager::PowerVRLevel(const std::string& chipName) {
    // Every PowerVR chip grades low, whatever its series.
    (void)chipName;
    return 1;
}

}  // namespace rk
