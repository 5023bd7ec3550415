#pragma once
// Metadata of the script-visible surface: classes, their members and overloads. Filled once by the
// units' registration functions, installed into each new environment, and dumped as annotations.
#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/Object.h"

namespace rk::script {

// How instances of a class reach scripts.
enum class ObjectKind : uint8_t {
    Static,  // no instances (static members only)
    Plain,   // plain C++ objects: shared with Lua's collector, or borrowed long-lived singletons
    Value,   // value types copied into and out of Lua (vectors, colours)
    Handle,  // engine-owned objects reached through generation-checked handles
};

struct Overload {
    // Reads the arguments from argBase (self, when there is one, is at 1), calls, pushes results.
    int (*invoke)(lua_State* L, const Overload& self, int argBase) = nullptr;
    void* data = nullptr;  // the stored callable
    int minArgs = 0;       // script-side arguments, self excluded
    int maxArgs = 0;
    bool (*matches)(lua_State* L, int firstArg, int count) = nullptr;
    // For the annotation dump: parameter types and names, return types.
    std::vector<std::string (*)()> paramTypes;
    std::vector<std::string> paramNames;
    std::vector<std::string (*)()> returnTypes;
    std::string doc;
};

struct BoxHeader;

enum class MemberKind : uint8_t {
    Method,
    Static,
    Getter,
    Setter,
    StaticGetter,
    StaticSetter,
    Meta
};

struct MemberInfo {
    std::string name;
    MemberKind kind;
    std::string qualifiedName;  // "Class.Member", used in error texts
    std::vector<Overload> overloads;
};

struct ClassInfo {
    std::string name;
    int index = 0;  // dense, for per-environment tables
    ObjectKind kind = ObjectKind::Static;
    const ClassInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr;  // adjusts an instance pointer to the base class
    std::type_index type = typeid(void);
    std::vector<std::unique_ptr<MemberInfo>> members;
    MemberInfo* constructor = nullptr;
    std::string doc;
    void (*destroy)(BoxHeader*) = nullptr;  // value boxes: runs the value's destructor

    MemberInfo& Member(const std::string& memberName, MemberKind kind);
    const MemberInfo* Find(const std::string& memberName, MemberKind kind) const;
    bool DerivesFrom(const ClassInfo* other) const {
        for (const ClassInfo* c = this; c; c = c->base)
            if (c == other) return true;
        return false;
    }
};

struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, lua_Integer>> values;
};

// Every script-visible userdata starts with this header.
struct BoxHeader {
    static constexpr uint32_t kMagic = 0x524b4258;  // "RKBX"
    uint32_t magic = kMagic;
    ObjectKind kind = ObjectKind::Plain;
    const ClassInfo* cls = nullptr;
    void* ptr = nullptr;  // the instance (plain and value kinds)
    engine::ObjectId id;  // handle kind
};

// A plain object's box: the header plus the owner that keeps the object alive (empty if borrowed).
struct PlainBox {
    BoxHeader h;
    std::shared_ptr<void> owner;
};

template <class T>
struct ValueBox {
    BoxHeader h;
    T value;
};

// Returns the header of one of our userdata at `index`, or null.
inline BoxHeader* ToBox(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
    if (lua_rawlen(L, index) < sizeof(BoxHeader)) return nullptr;
    auto* h = static_cast<BoxHeader*>(lua_touserdata(L, index));
    return h->magic == BoxHeader::kMagic ? h : nullptr;
}

// Where a C++ type's registered class is kept.
template <class T>
struct ClassSlot {
    static inline ClassInfo* info = nullptr;
};

}  // namespace rk::script
