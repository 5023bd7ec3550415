// The desktop stand-in of the app's Android class (see DesktopNativeCenter.h).
#include <sys/statvfs.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/Engine.h"
#include "engine/Paths.h"
#include "engine/android/AndroidBridge.h"
#include "engine/android/DesktopNativeCenter.h"

namespace rk::engine::android {

namespace {

// The registered members read this state when called, so an override applies at once, even through
// an object handed out earlier.
NativeOverrides g_overrides;
std::string g_clipboard;

// A "Name:   123 kB" line of a /proc file, in bytes; 0 when absent.
int64_t ProcKiB(const char* file, const std::string& name) {
    // If the file cannot be opened, the loop never runs and the result is 0.
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // The colon must follow the name directly, so a longer name with the same beginning does
        // not match: "Mem" would not find "MemTotal:".
        if (line.compare(0, name.size(), name) != 0 || line.size() <= name.size() ||
            line[name.size()] != ':')
            continue;
        // Starts after the colon; the extraction skips the spaces and stops at the unit. "VmRSS:
        // 123 kB" gives 123, returned as 125952 bytes.
        std::istringstream fields(line.substr(name.size() + 1));
        int64_t kib = 0;
        fields >> kib;
        return kib * 1024;
    }
    return 0;
}

const std::string& StorageFolder(bool external) {
    const Paths& p = CurrentPaths();
    return external ? p.writableDataPath : p.appDataPath;
}

bool Stat(bool external, struct statvfs& st) {
    const std::string& folder = StorageFolder(external);
    // An empty folder path falls back to the current directory.
    return statvfs(folder.empty() ? "." : folder.c_str(), &st) == 0;
}

bool Flag(const std::vector<Value>& args) {
    // The type must be exactly bool; an integer 0 or 1 is refused, not converted.
    if (args.size() != 1 || !std::holds_alternative<bool>(args[0]))
        throw BridgeError("expected one boolean argument (isExternalStorage)");
    return std::get<bool>(args[0]);
}

int32_t TopMargin() {
    if (g_overrides.screenTopMargin) return *g_overrides.screenTopMargin;
    if (!Engine::Exists()) return 0;
    // The safe area's y counts from the bottom edge, so the cut-out at the top is what lies above
    // its upper edge.
    const Screen& s = Engine::Current().GetScreen();
    const Rect a = s.SafeArea();
    // With a screen height of 2400 and a safe area at y 100 of height 2200, the margin is 2400 -
    // 2300 = 100.
    const float margin = static_cast<float>(s.Height()) - (a.y + a.height);
    return margin > 0.0f ? static_cast<int32_t>(std::lround(margin)) : 0;
}

// Builds one storage member: Field picks the override pair at compile time and host supplies the
// figure when no override is set.
template <std::optional<int64_t> (NativeOverrides::*Field)[2]>
Member Storage(int64_t (*host)(bool)) {
    return [host](const std::vector<Value>& args) -> Value {
        // Checked before the override is looked at, so wrong arguments throw in both cases.
        const bool external = Flag(args);
        const auto& fixed = (g_overrides.*Field)[external ? 1 : 0];
        return fixed ? *fixed : host(external);
    };
}

// The members capture nothing and work on the globals above, so an object kept across a reset sees
// the cleared state.
std::shared_ptr<JavaObject> MakeInstance() {
    std::unordered_map<std::string, Member> m;
    m["getScreenTopMargin"] = [](const std::vector<Value>&) -> Value { return TopMargin(); };
    m["CopyContentToClipBoard"] = [](const std::vector<Value>& args) -> Value {
        if (args.size() != 1 || !std::holds_alternative<std::string>(args[0]))
            throw BridgeError("CopyContentToClipBoard: expected one text argument");
        g_clipboard = std::get<std::string>(args[0]);
        // An empty Value stands for a void result, which a CallStatic or Call of type void
        // ignores.
        return {};
    };
    m["PasteContentFormClipBoard"] = [](const std::vector<Value>&) -> Value { return g_clipboard; };
    m["GetAvailableMemory"] = [](const std::vector<Value>&) -> Value {
        // value_or evaluates its argument first, so the host figure is read even when an override
        // is set.
        return g_overrides.availableMemory.value_or(HostAvailableMemory());
    };
    m["GetAppUsingMemory"] = [](const std::vector<Value>&) -> Value {
        return g_overrides.appUsingMemory.value_or(HostAppUsingMemory());
    };
    return std::make_shared<JavaObject>(kNativeCenterClass, std::move(m));
}

}  // namespace

NativeOverrides& DesktopNativeOverrides() {
    return g_overrides;
}

const std::string& DesktopClipboard() {
    return g_clipboard;
}

int64_t HostAvailableMemory() {
    return ProcKiB("/proc/meminfo", "MemAvailable");
}

int64_t HostAppUsingMemory() {
    return ProcKiB("/proc/self/status", "VmRSS");
}

int64_t HostTotalSpace(bool external) {
    struct statvfs st {};
    if (!Stat(external, st)) return 0;
    // statvfs counts blocks in units of f_frsize. Both factors are widened first, so the product
    // is computed in 64 bits.
    return static_cast<int64_t>(st.f_blocks) * static_cast<int64_t>(st.f_frsize);
}

int64_t HostAvailableSpace(bool external) {
    struct statvfs st {};
    if (!Stat(external, st)) return 0;
    // f_bavail leaves out blocks reserved for privileged users, so this can be less than the free
    // space.
    return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

int64_t HostBusySpace(bool external) {
    struct statvfs st {};
    if (!Stat(external, st)) return 0;
    // Uses f_bfree, which includes the reserved blocks, so busy and available need not add up to
    // the total: of 1000 blocks with 300 free and 250 available, 700 are busy and the two sum to
    // 950.
    return static_cast<int64_t>(st.f_blocks - st.f_bfree) * static_cast<int64_t>(st.f_frsize);
}

void InstallDesktopNativeCenter() {
    g_overrides = {};
    g_clipboard.clear();
    ClassDef def;
    // One object per class, as the app's own singleton is.
    auto instance = std::make_shared<std::shared_ptr<JavaObject>>();
    // The lambda captures a pointer to the holder, so copies of the member share one instance;
    // CallStaticValue calls such a copy, and an instance kept in the copy itself would be lost.
    def.statics["GetInstance"] = [instance](const std::vector<Value>& args) -> Value {
        if (args.size() != 1 || !std::holds_alternative<std::string>(args[0]))
            throw BridgeError("GetInstance: expected one text argument");
        // Made on first request; the text argument is required but does not affect the result. A
        // new install brings a new holder and so a new object.
        if (!*instance) *instance = MakeInstance();
        return *instance;
    };
    def.statics["availableSpace"] = Storage<&NativeOverrides::availableSpace>(&HostAvailableSpace);
    def.statics["totalSpace"] = Storage<&NativeOverrides::totalSpace>(&HostTotalSpace);
    def.statics["busySpace"] = Storage<&NativeOverrides::busySpace>(&HostBusySpace);
    RegisterClass(kNativeCenterClass, std::move(def));
}

}  // namespace rk::engine::android
