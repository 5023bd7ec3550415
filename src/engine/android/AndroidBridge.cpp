/*
 * Keeps a process-wide registry of class definitions and resolves each static call through it by
 * class and member name. A class handle holds only the name, so a class replaced or removed after
 * the handle was made takes effect at its next call.
 */
#include "engine/android/AndroidBridge.h"

#include "engine/android/DesktopNativeCenter.h"

namespace rk::engine::android {

namespace {

std::unordered_map<std::string, ClassDef>& Classes() {
    static std::unordered_map<std::string, ClassDef> classes;
    static bool installed = false;
    if (!installed) {
        // Set before installing, because InstallDesktopNativeCenter calls RegisterClass, which
        // comes back into Classes(); the flag ends that recursion.
        installed = true;
        InstallDesktopNativeCenter();
    }
    return classes;
}

}  // namespace

Value JavaObject::Invoke(const std::string& member, const std::vector<Value>& args) const {
    auto it = m_members.find(member);
    if (it == m_members.end())
        throw BridgeError("no member " + member + " in Android class " + m_className);
    return it->second(args);
}

void RegisterClass(const std::string& name, ClassDef def) {
    // Replaces an earlier definition of the same name.
    Classes()[name] = std::move(def);
}

void UnregisterClass(const std::string& name) {
    Classes().erase(name);
}

bool HasClass(const std::string& name) {
    return Classes().count(name) != 0;
}

void ResetClasses() {
    Classes().clear();
    InstallDesktopNativeCenter();
}

AndroidJavaClass::AndroidJavaClass(std::string name) : m_name(std::move(name)) {
    if (!HasClass(m_name)) throw BridgeError("Android class not found: " + m_name);
}

Value AndroidJavaClass::CallStaticValue(const std::string& member,
                                        const std::vector<Value>& args) const {
    auto& classes = Classes();
    auto cls = classes.find(m_name);
    // The constructor's check is not enough, since the class may have been unregistered since
    // then.
    if (cls == classes.end()) throw BridgeError("Android class not found: " + m_name);
    auto it = cls->second.statics.find(member);
    if (it == cls->second.statics.end())
        throw BridgeError("no static member " + member + " in Android class " + m_name);
    // A copy: the member may register or remove classes.
    Member fn = it->second;
    return fn(args);
}

}  // namespace rk::engine::android
