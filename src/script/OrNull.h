#pragma once
// An engine-object parameter for calls that do nothing for an absent object: a destroyed object
// arrives as null instead of raising "attempt to use a destroyed ...". Plain Traits<T*> stays the
// rule everywhere else.
#include "script/Traits.h"

namespace rk::script {

template <class T>
struct OrNull {
    T* ptr = nullptr;
};

template <class T>
struct IsBuiltinClass<OrNull<T>> : std::true_type {};

template <class T>
struct Traits<OrNull<T>> {
    static bool Is(lua_State* L, int i) { return Traits<T*>::Is(L, i); }
    static OrNull<T> Get(lua_State* L, int i) {
        BoxHeader* h = ToBox(L, i);
        if (h && h->kind == ObjectKind::Handle && !engine::ObjectTable::Resolve(h->id)) return {};
        return {Traits<T*>::Get(L, i)};
    }
    static std::string LuaName() { return Traits<T*>::LuaName() + "?"; }
};

}  // namespace rk::script
