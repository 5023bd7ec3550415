#pragma once
// Conversions between C++ values and Lua values, one Traits<T> per kind of type:
//   numbers, bools, texts and byte strings map to Lua values; 64-bit integers to Lua integers;
//   std::optional<T> is absent as nil; std::vector<T> comes in as a Lua sequence and goes out as a
//   bound list object; engine objects go out as generation-checked handles; plain registered
//   classes as shared or borrowed boxes; value types as copies.
// Get() throws ArgTypeError on a mismatch; Is() answers whether a value fits (overload choice).
#include <lua.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Object.h"
#include "script/ClassInfo.h"
#include "script/EnvCore.h"
#include "script/Errors.h"
#include "script/LuaRef.h"

namespace rk::script {

template <class T, class Enable = void>
struct Traits;

// Class types with a conversion of their own, kept out of the generic object rules below.
template <class T>
struct IsBuiltinClass : std::false_type {};
template <class T>
struct IsBuiltinClass<std::optional<T>> : std::true_type {};
template <class T>
struct IsBuiltinClass<std::vector<T>> : std::true_type {};
template <class T>
struct IsBuiltinClass<std::shared_ptr<T>> : std::true_type {};
template <class K, class V>
struct IsBuiltinClass<std::map<K, V>> : std::true_type {};
template <class K, class V>
struct IsBuiltinClass<std::unordered_map<K, V>> : std::true_type {};
template <class... Ts>
struct IsBuiltinClass<std::tuple<Ts...>> : std::true_type {};
template <>
struct IsBuiltinClass<std::string> : std::true_type {};
template <>
struct IsBuiltinClass<std::string_view> : std::true_type {};
template <>
struct IsBuiltinClass<std::span<const uint8_t>> : std::true_type {};
template <>
struct IsBuiltinClass<LuaRef> : std::true_type {};

namespace detail {

[[noreturn]] inline void Mismatch(int index, std::string expected, std::string detail = {}) {
    throw ArgTypeError{index, std::move(expected), std::move(detail)};
}

// The registered class of T, or a clear error for an unregistered one.
template <class T>
const ClassInfo* ClassOf() {
    const ClassInfo* c = ClassSlot<std::remove_cv_t<T>>::info;
    if (!c)
        throw std::logic_error(std::string("type not registered for scripts: ") + typeid(T).name());
    return c;
}

// Adjusts a box's instance pointer from its class to `target` (a base), or null.
inline void* CastTo(const BoxHeader* h, const ClassInfo* target) {
    void* p = h->ptr;
    for (const ClassInfo* c = h->cls; c; c = c->base) {
        if (c == target) return p;
        if (!c->base) break;
        p = c->toBase ? c->toBase(p) : p;
    }
    return nullptr;
}

void SetClassMetatable(lua_State* L, const ClassInfo* cls);

inline lua_Integer HandleKey(engine::ObjectId id) {
    return static_cast<lua_Integer>((static_cast<uint64_t>(id.generation) << 32) | id.index);
}

// Push the one userdata of an object (made and cached on first push).
void PushHandle(lua_State* L, engine::Object* obj, const ClassInfo* staticCls);
void PushPlain(lua_State* L, void* ptr, std::shared_ptr<void> owner, const ClassInfo* cls);
// A polymorphic object reaches scripts as its registered most-derived class when there is one
// (an asset loaded as "any type" arrives as a texture or a text asset).
void PushPlainDynamic(lua_State* L, void* ptr, void* mostDerived, const std::type_info& dynType,
                      std::shared_ptr<void> owner, const ClassInfo* cls);

const char* TypeNameAt(lua_State* L, int index);

template <class T>
using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

}  // namespace detail

// ---- numbers, bools, texts ---------------------------------------------------------------

template <>
struct Traits<bool> {
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN; }
    static bool Get(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TBOOLEAN) detail::Mismatch(i, "boolean");
        return lua_toboolean(L, i) != 0;
    }
    static std::string LuaName() { return "boolean"; }
};

template <class T>
struct Traits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Push(lua_State* L, T v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
    static bool Is(lua_State* L, int i) { return lua_isinteger(L, i) || IsWholeFloat(L, i); }
    static T Get(lua_State* L, int i) {
        if (lua_isinteger(L, i)) return Narrow(i, lua_tointeger(L, i));
        if (lua_type(L, i) == LUA_TNUMBER) {
            int ok = 0;
            lua_Integer v = lua_tointegerx(L, i, &ok);
            if (ok) return Narrow(i, v);
            detail::Mismatch(i, "integer", "number has no integer representation");
        }
        detail::Mismatch(i, "integer");
    }
    static std::string LuaName() { return "integer"; }

private:
    // A value that does not fit the C++ type is an error, never silently cut down.
    static T Narrow(int i, lua_Integer v) {
        if constexpr (sizeof(T) < sizeof(lua_Integer)) {
            if (!std::in_range<T>(v))
                detail::Mismatch(i, "integer",
                                 "number is outside the range of a " +
                                     std::to_string(sizeof(T) * 8) + "-bit integer");
        }
        return static_cast<T>(v);
    }

    static bool IsWholeFloat(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TNUMBER) return false;
        int ok = 0;
        lua_tointegerx(L, i, &ok);
        return ok != 0;
    }
};

// Enumerations travel as integers; any integer is accepted, named or not.
template <class T>
struct Traits<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static void Push(lua_State* L, T v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
    static bool Is(lua_State* L, int i) { return Traits<U>::Is(L, i); }
    static T Get(lua_State* L, int i) { return static_cast<T>(Traits<U>::Get(L, i)); }
    static std::string LuaName() { return "integer"; }
};

template <class T>
struct Traits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
    static T Get(lua_State* L, int i) {
        int ok = 0;
        lua_Number v = lua_tonumberx(L, i, &ok);
        if (!ok || lua_type(L, i) != LUA_TNUMBER) detail::Mismatch(i, "number");
        return static_cast<T>(v);
    }
    static std::string LuaName() { return "number"; }
};

template <>
struct Traits<std::string> {
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static std::string Get(lua_State* L, int i) {
        int t = lua_type(L, i);
        if (t == LUA_TSTRING) {
            size_t n = 0;
            const char* s = lua_tolstring(L, i, &n);
            return std::string(s, n);
        }
        if (t == LUA_TNUMBER) {  // Lua's own rule: numbers convert to texts
            lua_pushvalue(L, i);
            size_t n = 0;
            const char* s = lua_tolstring(L, -1, &n);
            std::string out(s, n);
            lua_pop(L, 1);
            return out;
        }
        detail::Mismatch(i, "string");
    }
    static std::string LuaName() { return "string"; }
};

template <>
struct Traits<std::string_view> {
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    // The view stays valid while the argument is on the stack, i.e. for the bound call.
    static std::string_view Get(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TSTRING) detail::Mismatch(i, "string");
        size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        return {s, n};
    }
    static std::string LuaName() { return "string"; }
};

template <>
struct Traits<const char*> {
    static void Push(lua_State* L, const char* v) {
        if (v)
            lua_pushstring(L, v);
        else
            lua_pushnil(L);
    }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static const char* Get(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TSTRING) detail::Mismatch(i, "string");
        return lua_tostring(L, i);
    }
    static std::string LuaName() { return "string"; }
};

// Byte arrays are Lua strings.
template <>
struct Traits<std::vector<uint8_t>> {
    static void Push(lua_State* L, const std::vector<uint8_t>& v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static std::vector<uint8_t> Get(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TSTRING) detail::Mismatch(i, "string (bytes)");
        size_t n = 0;
        auto* s = reinterpret_cast<const uint8_t*>(lua_tolstring(L, i, &n));
        return std::vector<uint8_t>(s, s + n);
    }
    static std::string LuaName() { return "string"; }
};

template <>
struct Traits<std::span<const uint8_t>> {
    static void Push(lua_State* L, std::span<const uint8_t> v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static std::span<const uint8_t> Get(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TSTRING) detail::Mismatch(i, "string (bytes)");
        size_t n = 0;
        auto* s = reinterpret_cast<const uint8_t*>(lua_tolstring(L, i, &n));
        return {s, n};
    }
    static std::string LuaName() { return "string"; }
};

// Absent is nil.
template <class T>
struct Traits<std::optional<T>> {
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v)
            Traits<T>::Push(L, *v);
        else
            lua_pushnil(L);
    }
    static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || Traits<T>::Is(L, i); }
    static std::optional<T> Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return std::nullopt;
        return Traits<T>::Get(L, i);
    }
    static std::string LuaName() { return Traits<T>::LuaName() + "?"; }
};

// Any Lua value, kept by reference.
template <>
struct Traits<LuaRef> {
    static void Push(lua_State* L, const LuaRef& v) { v.Push(L); }
    static bool Is(lua_State*, int) { return true; }
    static LuaRef Get(lua_State* L, int i) {
        if (lua_isnone(L, i)) return {};
        return LuaRef::FromStack(L, i);
    }
    static std::string LuaName() { return "any"; }
};

// ---- lists and maps ------------------------------------------------------------------------

// Type-erased access to a std::vector<T> behind a bound list object.
struct ListOps {
    size_t (*count)(const void* vec);
    void (*pushAt)(lua_State* L, const void* vec, size_t i);
    std::string (*elementName)();
};

struct ListBox {
    BoxHeader h;
    std::shared_ptr<void> owner;
    const ListOps* ops;
};

const ClassInfo* ListClass();
void PushList(lua_State* L, std::shared_ptr<void> vec, const void* raw, const ListOps* ops);
// For a list that lives on in C++ and is handed out again: the same userdata each time while
// scripts still hold it, so == between two answers holds.
void PushSharedList(lua_State* L, std::shared_ptr<void> vec, const void* raw, const ListOps* ops);

template <class T>
struct Traits<std::vector<T>, std::enable_if_t<!std::is_same_v<T, uint8_t>>> {
    static inline const ListOps kOps{
        [](const void* v) { return static_cast<const std::vector<T>*>(v)->size(); },
        [](lua_State* L, const void* v, size_t i) {
            Traits<T>::Push(L, (*static_cast<const std::vector<T>*>(v))[i]);
        },
        [] { return Traits<T>::LuaName(); }};

    static void Push(lua_State* L, const std::vector<T>& v) {
        auto copy = std::make_shared<std::vector<T>>(v);
        const void* raw = copy.get();
        PushList(L, std::move(copy), raw, &kOps);
    }
    static void Push(lua_State* L, std::vector<T>&& v) {
        auto moved = std::make_shared<std::vector<T>>(std::move(v));
        const void* raw = moved.get();
        PushList(L, std::move(moved), raw, &kOps);
    }
    static bool Is(lua_State* L, int i) {
        if (lua_type(L, i) == LUA_TTABLE) return true;
        BoxHeader* h = ToBox(L, i);
        return h && h->cls == ListClass() && reinterpret_cast<ListBox*>(h)->ops == &kOps;
    }
    // A Lua sequence (1..#t) or a bound list of the same element type.
    static std::vector<T> Get(lua_State* L, int i) {
        if (BoxHeader* h = ToBox(L, i); h && h->cls == ListClass()) {
            auto* box = reinterpret_cast<ListBox*>(h);
            if (box->ops == &kOps) return *static_cast<const std::vector<T>*>(h->ptr);
        }
        if (lua_type(L, i) != LUA_TTABLE) detail::Mismatch(i, "table (sequence)");
        int abs = lua_absindex(L, i);
        lua_Integer n = luaL_len(L, abs);
        std::vector<T> out;
        out.reserve(static_cast<size_t>(n));
        for (lua_Integer k = 1; k <= n; ++k) {
            lua_geti(L, abs, k);
            try {
                out.push_back(Traits<T>::Get(L, -1));
            } catch (const ArgTypeError& e) {
                lua_pop(L, 1);
                throw ArgTypeError{abs, "table (sequence)",
                                   "element " + std::to_string(k) + " is not " + e.expected};
            }
            lua_pop(L, 1);
        }
        return out;
    }
    static std::string LuaName() { return "List|" + Traits<T>::LuaName() + "[]"; }
};

template <class M>
struct MapTraits {
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    static void Push(lua_State* L, const M& m) {
        lua_createtable(L, 0, static_cast<int>(m.size()));
        for (auto& [k, v] : m) {
            Traits<K>::Push(L, k);
            Traits<V>::Push(L, v);
            lua_rawset(L, -3);
        }
    }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
    static M Get(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TTABLE) detail::Mismatch(i, "table");
        int abs = lua_absindex(L, i);
        M out;
        lua_pushnil(L);
        while (lua_next(L, abs)) {
            try {
                out.emplace(Traits<K>::Get(L, -2), Traits<V>::Get(L, -1));
            } catch (const ArgTypeError& e) {
                lua_pop(L, 2);
                throw ArgTypeError{abs, "table", "an entry is not " + e.expected};
            }
            lua_pop(L, 1);
        }
        return out;
    }
    static std::string LuaName() {
        return "table<" + Traits<K>::LuaName() + ", " + Traits<V>::LuaName() + ">";
    }
};
template <class K, class V>
struct Traits<std::map<K, V>> : MapTraits<std::map<K, V>> {};
template <class K, class V>
struct Traits<std::unordered_map<K, V>> : MapTraits<std::unordered_map<K, V>> {};

// ---- objects ---------------------------------------------------------------------------------

// Engine objects: handles that go dead when the object is destroyed. nil is a null pointer.
template <class T>
struct Traits<T*, std::enable_if_t<std::is_base_of_v<engine::Object, T>>> {
    using U = std::remove_cv_t<T>;
    static void Push(lua_State* L, T* obj) {
        if (!obj) {
            lua_pushnil(L);
            return;
        }
        detail::PushHandle(L, const_cast<U*>(obj), detail::ClassOf<U>());
    }
    static bool Is(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return true;
        BoxHeader* h = ToBox(L, i);
        return h && h->kind == ObjectKind::Handle && h->cls->DerivesFrom(ClassSlot<U>::info);
    }
    static T* Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return nullptr;
        BoxHeader* h = ToBox(L, i);
        const ClassInfo* want = ClassSlot<U>::info;
        const char* wantName = want ? want->name.c_str() : "object";
        if (!h || h->kind != ObjectKind::Handle) detail::Mismatch(i, wantName);
        engine::Object* obj = engine::ObjectTable::Resolve(h->id);
        if (!obj) throw ArgTypeError{i, wantName, h->cls->name, true};
        if (want && h->cls->DerivesFrom(want)) return static_cast<T*>(obj);
        if (auto* cast = dynamic_cast<T*>(obj)) return cast;
        detail::Mismatch(i, wantName);
    }
    static std::string LuaName() {
        return ClassSlot<U>::info ? ClassSlot<U>::info->name : "userdata";
    }
};

// Plain registered classes by pointer: borrowed (the object must outlive its use by scripts, as
// managers do). nil is a null pointer.
template <class T>
struct Traits<T*, std::enable_if_t<std::is_class_v<T> && !std::is_base_of_v<engine::Object, T>>> {
    using U = std::remove_cv_t<T>;
    static void Push(lua_State* L, T* p) {
        if (!p) {
            lua_pushnil(L);
            return;
        }
        detail::PushPlain(L, const_cast<U*>(p), nullptr, detail::ClassOf<U>());
    }
    static bool Is(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return true;
        BoxHeader* h = ToBox(L, i);
        return h && h->ptr && h->cls->DerivesFrom(ClassSlot<U>::info);
    }
    static T* Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return nullptr;
        BoxHeader* h = ToBox(L, i);
        const ClassInfo* want = detail::ClassOf<U>();
        if (!h || !h->ptr) detail::Mismatch(i, want->name.c_str());
        void* p = detail::CastTo(h, want);
        if (!p) detail::Mismatch(i, want->name.c_str());
        return static_cast<T*>(p);
    }
    static std::string LuaName() {
        return ClassSlot<U>::info ? ClassSlot<U>::info->name : "userdata";
    }
};

// Plain objects shared between C++ holders and Lua's collector.
template <class T>
struct Traits<std::shared_ptr<T>> {
    static void Push(lua_State* L, const std::shared_ptr<T>& p) {
        if (!p) {
            lua_pushnil(L);
            return;
        }
        void* raw = const_cast<std::remove_cv_t<T>*>(p.get());
        if constexpr (std::is_polymorphic_v<T>) {
            detail::PushPlainDynamic(L, raw, const_cast<void*>(dynamic_cast<const void*>(p.get())),
                                     typeid(*p), std::const_pointer_cast<std::remove_cv_t<T>>(p),
                                     detail::ClassOf<std::remove_cv_t<T>>());
        } else {
            detail::PushPlain(L, raw, std::const_pointer_cast<std::remove_cv_t<T>>(p),
                              detail::ClassOf<std::remove_cv_t<T>>());
        }
    }
    static bool Is(lua_State* L, int i) { return Traits<T*>::Is(L, i); }
    static std::shared_ptr<T> Get(lua_State* L, int i) {
        T* p = Traits<T*>::Get(L, i);
        if (!p) return nullptr;
        auto* box = reinterpret_cast<PlainBox*>(ToBox(L, i));
        // Aliasing keeps the box's owner alive; a borrowed object gets a non-owning pointer.
        return std::shared_ptr<T>(box->owner, p);
    }
    static std::string LuaName() { return Traits<T*>::LuaName(); }
};

// Class types by value: registered value types are copied; plain classes are copied into a new
// shared box. Reading accepts any box of the class or a derived one.
template <class T>
struct Traits<T, std::enable_if_t<std::is_class_v<T> && !std::is_base_of_v<engine::Object, T> &&
                                  !IsBuiltinClass<T>::value>> {
    static void Push(lua_State* L, const T& v) {
        const ClassInfo* cls = detail::ClassOf<T>();
        if (cls->kind == ObjectKind::Value) {
            void* mem = lua_newuserdatauv(L, sizeof(ValueBox<T>), 0);
            auto* box = new (mem) ValueBox<T>{BoxHeader{}, v};
            box->h.kind = ObjectKind::Value;
            box->h.cls = cls;
            box->h.ptr = &box->value;
            detail::SetClassMetatable(L, cls);
        } else {
            auto sp = std::make_shared<T>(v);
            void* raw = sp.get();
            detail::PushPlain(L, raw, std::move(sp), cls);
        }
    }
    static bool Is(lua_State* L, int i) {
        BoxHeader* h = ToBox(L, i);
        return h && h->ptr && ClassSlot<T>::info && h->cls->DerivesFrom(ClassSlot<T>::info);
    }
    static const T& Get(lua_State* L, int i) {
        const ClassInfo* want = detail::ClassOf<T>();
        BoxHeader* h = ToBox(L, i);
        if (!h || !h->ptr) detail::Mismatch(i, want->name.c_str());
        void* p = detail::CastTo(h, want);
        if (!p) detail::Mismatch(i, want->name.c_str());
        return *static_cast<const T*>(p);
    }
    static std::string LuaName() {
        return ClassSlot<T>::info ? ClassSlot<T>::info->name : "userdata";
    }
};

// ---- argument and result adapters used by the binder -------------------------------------------

// How a parameter of type P is read.
template <class P>
struct Arg {
    using B = detail::Bare<P>;
    static constexpr bool kOptional = false;
    static decltype(auto) Get(lua_State* L, int i) {
        if constexpr (std::is_lvalue_reference_v<P> &&
                      !std::is_const_v<std::remove_reference_t<P>> && std::is_class_v<B>) {
            // A mutable reference to an object: never null.
            B* p = Traits<B*>::Get(L, i);
            if (!p) detail::Mismatch(i, Traits<B*>::LuaName());
            return static_cast<B&>(*p);
        } else {
            return Traits<B>::Get(L, i);
        }
    }
    static bool Is(lua_State* L, int i) {
        if constexpr (std::is_lvalue_reference_v<P> &&
                      !std::is_const_v<std::remove_reference_t<P>> && std::is_class_v<B>) {
            return !lua_isnoneornil(L, i) && Traits<B*>::Is(L, i);
        } else {
            return Traits<B>::Is(L, i);
        }
    }
    static std::string LuaName() {
        if constexpr (std::is_lvalue_reference_v<P> &&
                      !std::is_const_v<std::remove_reference_t<P>> && std::is_class_v<B>) {
            return Traits<B*>::LuaName();
        } else {
            return Traits<B>::LuaName();
        }
    }
};
template <class T>
struct Arg<std::optional<T>> {
    static constexpr bool kOptional = true;
    static std::optional<T> Get(lua_State* L, int i) { return Traits<std::optional<T>>::Get(L, i); }
    static bool Is(lua_State* L, int i) { return Traits<std::optional<T>>::Is(L, i); }
    static std::string LuaName() { return Traits<std::optional<T>>::LuaName(); }
};
template <class T>
struct Arg<const std::optional<T>&> : Arg<std::optional<T>> {};

// How a result of type R is pushed; returns the number of Lua results.
template <class R>
struct Result {
    using B = detail::Bare<R>;
    template <class V>
    static int Push(lua_State* L, V&& v) {
        if constexpr (std::is_lvalue_reference_v<R> && std::is_class_v<B> &&
                      !std::is_const_v<std::remove_reference_t<R>>) {
            Traits<B*>::Push(L, &v);  // a mutable reference names an object, not a copy
        } else {
            Traits<B>::Push(L, std::forward<V>(v));
        }
        return 1;
    }
    static std::vector<std::string (*)()> Names() {
        if constexpr (std::is_lvalue_reference_v<R> && std::is_class_v<B> &&
                      !std::is_const_v<std::remove_reference_t<R>>) {
            return {&Traits<B*>::LuaName};
        } else {
            return {&Traits<B>::LuaName};
        }
    }
};
template <class... Ts>
struct Result<std::tuple<Ts...>> {
    template <class V>
    static int Push(lua_State* L, V&& v) {
        std::apply([L](auto&&... e) { (Traits<detail::Bare<decltype(e)>>::Push(L, e), ...); }, v);
        return sizeof...(Ts);
    }
    static std::vector<std::string (*)()> Names() {
        return {&Traits<detail::Bare<Ts>>::LuaName...};
    }
};

}  // namespace rk::script

// Callbacks convert like any other argument kind wherever conversions are seen, so their traits
// come with this header (CallbackLua.h includes this one first).
#include "script/CallbackLua.h"  // IWYU pragma: export
