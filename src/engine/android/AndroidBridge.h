#pragma once
// The engine's bridge to Android classes, by class name and member name. On a device it would
// reach the Java side; here the classes are stand-ins registered by name (the desktop ones are
// installed by ResetClasses, which every new Engine calls). Values cross as Value; a missing class
// or member, or a result of the wrong kind, throws BridgeError. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

namespace rk::engine::android {

class JavaObject;
using Value =
    std::variant<std::monostate, bool, int32_t, int64_t, std::string, std::shared_ptr<JavaObject>>;
using Member = std::function<Value(const std::vector<Value>& args)>;

class BridgeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An object of a stand-in class: its instance members by name.
class JavaObject {
public:
    JavaObject(std::string className, std::unordered_map<std::string, Member> members)
        : m_className(std::move(className)), m_members(std::move(members)) {}
    const std::string& ClassName() const { return m_className; }
    Value Invoke(const std::string& member, const std::vector<Value>& args) const;

private:
    std::string m_className;
    std::unordered_map<std::string, Member> m_members;
};

// A stand-in class: its static members by name.
struct ClassDef {
    std::unordered_map<std::string, Member> statics;
};

void RegisterClass(const std::string& name, ClassDef def);
void UnregisterClass(const std::string& name);
bool HasClass(const std::string& name);
// Back to the desktop stand-ins with their state cleared.
void ResetClasses();

namespace detail {
template <class R>
R As(const Value& v, const std::string& what) {
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_same_v<R, int64_t>) {
        if (auto* i = std::get_if<int32_t>(&v)) return *i;  // widening is what Java does too
        if (auto* l = std::get_if<int64_t>(&v)) return *l;
        throw BridgeError(what + ": result is not a long");
    } else {
        if (auto* r = std::get_if<R>(&v)) return *r;
        throw BridgeError(what + ": result is of another type");
    }
}
}  // namespace detail

// The class handle: made by name, throws BridgeError when no such class exists.
class AndroidJavaClass {
public:
    explicit AndroidJavaClass(std::string name);
    const std::string& Name() const { return m_name; }
    Value CallStaticValue(const std::string& member, const std::vector<Value>& args) const;
    template <class R, class... A>
    R CallStatic(const std::string& member, A&&... args) const {
        return detail::As<R>(CallStaticValue(member, {Value(std::forward<A>(args))...}),
                             m_name + "." + member);
    }

private:
    std::string m_name;
};

// An object handle as a static call returned it.
class AndroidJavaObject {
public:
    explicit AndroidJavaObject(std::shared_ptr<JavaObject> object) : m_object(std::move(object)) {}
    template <class R, class... A>
    R Call(const std::string& member, A&&... args) const {
        return detail::As<R>(m_object->Invoke(member, {Value(std::forward<A>(args))...}),
                             m_object->ClassName() + "." + member);
    }

private:
    std::shared_ptr<JavaObject> m_object;
};

}  // namespace rk::engine::android
