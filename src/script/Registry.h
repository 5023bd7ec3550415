/*
 * Turns C++ callables into entries a Lua dispatcher can use without knowing their types. A
 * ClassBuilder call deduces the callable's signature, moves the callable into the registry's
 * CallableStore, and adds an Overload holding a raw data pointer, an invoke function made for that
 * exact type, an arity range and a type test. On a call, the invoke function casts the data
 * pointer back, finds self where there is one, reads the arguments through Arg and pushes the
 * result through Result. Registering a class also sets ClassSlot<T>::info, which the conversions
 * use to find it, so a base must be registered before the class that names it.
 */
#pragma once
// The class registry: each framework unit describes its script-visible members in a short table
// of registrations (its <unit>_lua.cpp); the registry installs them into every new environment and
// writes them out as editor annotations.
//
//   reg.Class<Timer>("Timer", ObjectKind::Plain)
//       .Ctor<>()
//       .Method("Start", &Timer::Start)
//       .Property("interval", &Timer::Interval, &Timer::SetInterval)
//       .Static("Now", &Timer::Now);
//
// Overloads: registering a name twice adds an overload, chosen by argument count, then by Lua
// types. Trailing std::optional parameters may be left out by the caller.
#include <lua.hpp>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "script/ClassInfo.h"
#include "script/Traits.h"

namespace rk::script {

namespace detail {

// ---- signatures of callables ----

template <class F>
struct FnSig : FnSig<decltype(&F::operator())> {};
// The other specializations reduce to this one. A functor gets here through its operator(), so a
// generic lambda or one with an overloaded call operator does not compile: it has no single
// signature to take.
template <class R, class... A>
struct FnSig<R (*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
};
// noexcept is part of a function's type, so it needs its own match.
template <class R, class... A>
struct FnSig<R (*)(A...) noexcept> : FnSig<R (*)(A...)> {};
template <class R, class... A>
struct FnSig<R(A...)> : FnSig<R (*)(A...)> {};
// A lambda's call operator: the closure type is not a parameter.
template <class R, class L, class... A>
struct FnSig<R (L::*)(A...) const> : FnSig<R (*)(A...)> {};
// Call operators that are not const, as in a mutable lambda.
template <class R, class L, class... A>
struct FnSig<R (L::*)(A...)> : FnSig<R (*)(A...)> {};

// Member functions as (Self&, A...).
template <class F>
struct MethodSig;
// Self is the class that declares the method, not always the one being registered: &Derived::Run
// has type R (Base::*)() when Run is inherited. SelfAt then looks for Base, so a plain Base must
// be registered and linked with Base<>().
template <class R, class C, class... A>
struct MethodSig<R (C::*)(A...)> {
    using Ret = R;
    using Self = C;
    using Args = std::tuple<A...>;
};
template <class R, class C, class... A>
struct MethodSig<R (C::*)(A...) const> : MethodSig<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct MethodSig<R (C::*)(A...) noexcept> : MethodSig<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct MethodSig<R (C::*)(A...) const noexcept> : MethodSig<R (C::*)(A...)> {};

template <class Tuple>
struct Count;
// Arity and type test of a parameter list, with self already left out.
template <class... A>
struct Count<std::tuple<A...>> {
    static constexpr int kTotal = sizeof...(A);
    // Trailing optional parameters may be omitted.
    static constexpr int Required() {
        // The extra false keeps the array from being empty when there are no parameters. For (int,
        // optional<int>, optional<float>) the loop steps n from 3 down to 1. For (optional<int>,
        // int) it stops at once at 2, since only trailing optionals may be left out.
        constexpr bool opt[] = {Arg<A>::kOptional..., false};
        int n = kTotal;
        while (n > 0 && opt[n - 1]) --n;
        return n;
    }
    static bool Matches(lua_State* L, int first, int count) {
        return MatchEach(L, first, count, std::index_sequence_for<A...>{});
    }
    template <size_t... I>
    static bool MatchEach(lua_State* L, int first, int count, std::index_sequence<I...>) {
        (void)L, (void)first, (void)count;
        // Parameters beyond the given count pass untested, so this alone does not prove that
        // enough arguments came; minArgs and maxArgs carry that. With three parameters and count
        // 1, only the value at first is looked at.
        return ((static_cast<int>(I) >= count || Arg<A>::Is(L, first + static_cast<int>(I))) &&
                ...);
    }
    // Holds functions, not finished texts: a parameter's class may be registered later than this
    // member, and its name can be read only once its ClassSlot is filled.
    static std::vector<std::string (*)()> Names() { return {&Arg<A>::LuaName...}; }
};

template <class T>
decltype(auto) SelfAt(lua_State* L, int index);

// One name per Lua result: none for void, one per element for a tuple.
template <class R>
std::vector<std::string (*)()> ResultNames() {
    if constexpr (std::is_void_v<R>)
        return {};
    else
        return Result<R>::Names();
}

// R is given by the caller, not deduced from call, so that a reference return type reaches Result
// intact. Returns the number of Lua results: 0 for void, 2 for a tuple of two.
template <class R, class Call>
int CallAndPush(lua_State* L, Call&& call) {
    if constexpr (std::is_void_v<R>) {
        call();
        return 0;
    } else {
        return Result<R>::Push(L, call());
    }
}

// Static function or constructor: arguments from argBase.
template <class F>
int InvokeFree(lua_State* L, const Overload& ov, int argBase) {
    using Sig = FnSig<std::decay_t<F>>;
    // F must be the very type that Keep stored, as the void pointer carries no type; AddFree pairs
    // the two.
    auto& f = *static_cast<F*>(ov.data);
    // The null tuple pointer passed below only lets the compiler deduce A...; it is never read.
    return [&]<class... A>(std::tuple<A...>*) {
        return [&]<size_t... I>(std::index_sequence<I...>) {
            // decltype(auto) keeps a returned reference a reference. With plain auto a T& result
            // would become a temporary, and Result would push that temporary's address.
            return CallAndPush<typename Sig::Ret>(L, [&]() -> decltype(auto) {
                return f(Arg<A>::Get(L, argBase + static_cast<int>(I))...);
            });
        }
        (std::index_sequence_for<A...>{});
    }(static_cast<typename Sig::Args*>(nullptr));
}

// Member function pointer: self at 1, arguments from argBase.
template <class F>
int InvokeMember(lua_State* L, const Overload& ov, int argBase) {
    using Sig = MethodSig<F>;
    F f = *static_cast<F*>(ov.data);
    // Self is resolved before any argument is read, so a wrong self is the error reported when
    // both are wrong.
    auto& self = SelfAt<typename Sig::Self>(L, 1);
    return [&]<class... A>(std::tuple<A...>*) {
        return [&]<size_t... I>(std::index_sequence<I...>) {
            return CallAndPush<typename Sig::Ret>(L, [&]() -> decltype(auto) {
                return (self.*f)(Arg<A>::Get(L, argBase + static_cast<int>(I))...);
            });
        }
        (std::index_sequence_for<A...>{});
    }(static_cast<typename Sig::Args*>(nullptr));
}

// A callable whose first parameter is the object (T&, const T& or T*).
template <class F>
int InvokeSelfCallable(lua_State* L, const Overload& ov, int argBase) {
    using Sig = FnSig<std::decay_t<F>>;
    auto& f = *static_cast<F*>(ov.data);
    // Splits the first parameter off as self; a callable without parameters does not match and
    // fails to compile.
    return [&]<class S, class... A>(std::tuple<S, A...>*) {
        using SelfT = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<S>>>;
        auto& self = SelfAt<SelfT>(L, 1);
        return [&]<size_t... I>(std::index_sequence<I...>) {
            return CallAndPush<typename Sig::Ret>(L, [&]() -> decltype(auto) {
                // A pointer parameter never receives null here, because SelfAt throws instead of
                // returning without an object.
                if constexpr (std::is_pointer_v<S>) {
                    return f(&self, Arg<A>::Get(L, argBase + static_cast<int>(I))...);
                } else {
                    return f(self, Arg<A>::Get(L, argBase + static_cast<int>(I))...);
                }
            });
        }
        (std::index_sequence_for<A...>{});
    }(static_cast<typename Sig::Args*>(nullptr));
}

// Removes self from the described parameters: (T&, int) counts as one argument, not two.
template <class Tuple>
struct DropFirst;
template <class S, class... A>
struct DropFirst<std::tuple<S, A...>> {
    using Type = std::tuple<A...>;
};

// Fills an overload's arity, type test and annotation types from its signature.
template <class Ret, class ArgsTuple>
void Describe(Overload& ov) {
    using C = Count<ArgsTuple>;
    // Works from types alone, so the callable may already have been moved away. Parameters (int,
    // std::optional<float>) give minArgs 1 and maxArgs 2.
    ov.minArgs = C::Required();
    ov.maxArgs = C::kTotal;
    ov.matches = &C::Matches;
    ov.paramTypes = C::Names();
    ov.returnTypes = ResultNames<Ret>();
}

// Keeps registered callables alive for the life of the process.
struct CallableStore {
    // A shared_ptr<void> made from a shared_ptr<F> still destroys an F, so callables of different
    // types can share one list.
    std::vector<std::shared_ptr<void>> items;
    template <class F>
    void* Keep(F f) {
        auto sp = std::make_shared<F>(std::move(f));
        void* raw = sp.get();
        items.push_back(std::move(sp));
        // Each callable has its own allocation, so this address stays good when the vector grows.
        return raw;
    }
};

}  // namespace detail

class Registry;

// A short-lived handle for filling one ClassInfo. Each call writes straight through to it and
// returns the builder for chaining; there is no closing step.
template <class T>
class ClassBuilder {
public:
    ClassBuilder(Registry& reg, ClassInfo& cls) : m_reg(reg), m_cls(cls) {}

    template <class B>
    ClassBuilder& Base() {
        // Throws std::logic_error when B is not registered yet. There is one base slot, so a
        // second call replaces the first.
        m_cls.base = detail::ClassOf<B>();
        // The cast must pass through T*, since a void pointer cannot tell where B lies inside T.
        // If B starts 16 bytes in, 0x1000 becomes 0x1010. CastTo applies one such step per level
        // of the base chain.
        m_cls.toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
        return *this;
    }

    // A constructor taking these argument types: values and plain objects are made by C++,
    // engine classes need Constructor() with a factory.
    template <class... A>
    ClassBuilder& Ctor(std::vector<std::string> names = {}) {
        // Decided at compile time because returning T by value ends in a copy into a ValueBox,
        // which would not compile for a type that cannot be copied. The kind is known only at run
        // time, so copyable types get both factories compiled.
        if constexpr (std::is_copy_constructible_v<T>) {
            if (m_cls.kind == ObjectKind::Value)
                return Constructor([](A... args) { return T(std::move(args)...); },
                                   std::move(names));
        }
        return Constructor([](A... args) { return std::make_shared<T>(std::move(args)...); },
                           std::move(names));
    }
    template <class F>
    ClassBuilder& Constructor(F factory, std::vector<std::string> names = {});

    template <class F>
    ClassBuilder& Static(const std::string& name, F f, std::vector<std::string> names = {});
    template <class F>
    ClassBuilder& Method(const std::string& name, F f, std::vector<std::string> names = {});
    template <class G>
    ClassBuilder& Property(const std::string& name, G getter);
    template <class G, class S>
    ClassBuilder& Property(const std::string& name, G getter, S setter);
    template <class M>
    ClassBuilder& Field(const std::string& name, M T::*member);
    template <class G>
    ClassBuilder& StaticProperty(const std::string& name, G getter);
    template <class G, class S>
    ClassBuilder& StaticProperty(const std::string& name, G getter, S setter);
    // Keeps the pointer, not the value: reads and writes reach the live variable, which must
    // outlast every use by scripts.
    template <class V>
    ClassBuilder& StaticField(const std::string& name, V* variable) {
        return StaticProperty(
            name, [variable]() -> V { return *variable; },
            [variable](V v) { *variable = std::move(v); });
    }
    // The value is captured at registration, and no setter is added.
    template <class V>
    ClassBuilder& Constant(const std::string& name, V value) {
        return StaticProperty(name, [value]() -> V { return value; });
    }
    // Metamethods (__add, __eq, __tostring, ...): a free callable of the operands.
    template <class F>
    ClassBuilder& Meta(const std::string& name, F f);
    ClassBuilder& Doc(std::string text) {
        m_cls.doc = std::move(text);
        return *this;
    }

private:
    template <class F>
    void AddFree(MemberInfo& m, F f, std::vector<std::string> names);
    template <class F>
    void AddMethodLike(MemberInfo& m, F f, std::vector<std::string> names, bool exactArgs);

    // The ClassInfo sits behind a unique_ptr in the registry, so registering further classes does
    // not move it under this reference.
    Registry& m_reg;
    ClassInfo& m_cls;
};

class EnumBuilder {
public:
    explicit EnumBuilder(EnumInfo& e) : m_enum(e) {}
    // Appends in call order without looking for duplicates. A scoped enumerator has to be cast by
    // the caller, as it does not convert to lua_Integer by itself.
    EnumBuilder& Value(const std::string& name, lua_Integer value) {
        m_enum.values.emplace_back(name, value);
        return *this;
    }

private:
    EnumInfo& m_enum;
};

// Owns the class and enum descriptions and the callables their overloads point to, so it must
// outlive every environment that calls into them.
class Registry {
public:
    // The process-wide registry that the framework fills once.
    static Registry& Global();

    template <class T>
    ClassBuilder<T> Class(const std::string& name, ObjectKind kind) {
        ClassInfo& cls = NewClass(name, kind, typeid(T));
        // There is one slot per C++ type: registering T again under another name makes conversions
        // use the newer entry.
        ClassSlot<T>::info = &cls;
        // Lua frees a userdata's memory without running C++ destructors, so value boxes whose T
        // needs one get this hook. It ends the box's life in place and must not free the memory,
        // which belongs to Lua.
        if constexpr (std::is_destructible_v<T> && !std::is_trivially_destructible_v<T> &&
                      !std::is_abstract_v<T>) {
            if (kind == ObjectKind::Value) {
                cls.destroy = [](BoxHeader* h) {
                    reinterpret_cast<ValueBox<T>*>(h)->~ValueBox<T>();
                };
            }
        }
        return ClassBuilder<T>(*this, cls);
    }
    // A class with static members only, not tied to a C++ type.
    struct StaticTag {};
    // Sets no ClassSlot, so there is no self to find: such a class is meant for Static,
    // StaticProperty, StaticField and Constant.
    ClassBuilder<StaticTag> StaticClass(const std::string& name) {
        return ClassBuilder<StaticTag>(*this, NewClass(name, ObjectKind::Static, typeid(void)));
    }
    EnumBuilder Enum(const std::string& name);

    const std::vector<std::unique_ptr<ClassInfo>>& Classes() const { return m_classes; }
    const std::vector<std::unique_ptr<EnumInfo>>& Enums() const { return m_enums; }
    const ClassInfo* FindClass(const std::string& name) const;
    const ClassInfo* ClassOfType(std::type_index type) const;

    // Creates the globals of every class and enumeration in an environment's state.
    void Install(lua_State* L) const;
    // Lua language-server annotations of the whole surface.
    std::string DumpAnnotations() const;

    detail::CallableStore& Store() { return m_store; }

private:
    ClassInfo& NewClass(const std::string& name, ObjectKind kind, std::type_index type);

    // Held by pointer because ClassSlot, m_byType and derived classes' base fields keep raw
    // ClassInfo addresses.
    std::vector<std::unique_ptr<ClassInfo>> m_classes;
    std::vector<std::unique_ptr<EnumInfo>> m_enums;
    std::unordered_map<std::type_index, ClassInfo*> m_byType;
    detail::CallableStore m_store;
};

// ---- builder implementation ----

namespace detail {

template <class T>
decltype(auto) SelfAt(lua_State* L, int index) {
    // Engine objects are reached through handles, so a destroyed one throws from Get. Get returns
    // null only for nil or a missing value, which the next check turns into the hint about the
    // colon.
    if constexpr (std::is_base_of_v<engine::Object, T>) {
        T* p = Traits<T*>::Get(L, index);
        if (!p) Mismatch(index, Traits<T*>::LuaName(), "self is nil (call it as obj:Member(...))");
        return static_cast<T&>(*p);
    } else {
        BoxHeader* h = ToBox(L, index);
        const ClassInfo* want = ClassOf<T>();
        // Accepts the class itself or a derived one, with the pointer adjusted to T on the way. An
        // empty box, another class or a value that is no box all end in the same error.
        void* p = h && h->ptr ? CastTo(h, want) : nullptr;
        if (!p) Mismatch(index, want->name, "self is not one (call it as obj:Member(...))");
        return *static_cast<T*>(p);
    }
}

}  // namespace detail

template <class T>
template <class F>
void ClassBuilder<T>::AddFree(MemberInfo& m, F f, std::vector<std::string> names) {
    using Sig = detail::FnSig<std::decay_t<F>>;
    Overload ov;
    ov.data = m_reg.Store().Keep(std::move(f));
    // Must be instantiated with the same F that was handed to Keep, or the cast in InvokeFree
    // would read the wrong type.
    ov.invoke = &detail::InvokeFree<F>;
    detail::Describe<typename Sig::Ret, typename Sig::Args>(ov);
    ov.paramNames = std::move(names);
    m.overloads.push_back(std::move(ov));
}

template <class T>
template <class F>
void ClassBuilder<T>::AddMethodLike(MemberInfo& m, F f, std::vector<std::string> names,
                                    bool exactArgs) {
    Overload ov;
    // Member pointers already keep the class apart from the parameters; other callables carry self
    // as their first parameter, which DropFirst takes off.
    if constexpr (std::is_member_function_pointer_v<F>) {
        using Sig = detail::MethodSig<F>;
        ov.data = m_reg.Store().Keep(f);
        ov.invoke = &detail::InvokeMember<F>;
        detail::Describe<typename Sig::Ret, typename Sig::Args>(ov);
    } else {
        using Sig = detail::FnSig<std::decay_t<F>>;
        ov.data = m_reg.Store().Keep(std::move(f));
        ov.invoke = &detail::InvokeSelfCallable<F>;
        detail::Describe<typename Sig::Ret, typename detail::DropFirst<typename Sig::Args>::Type>(
            ov);
    }
    // Property accessors take every parameter, even optional ones. A setter (T&,
    // std::optional<int>) would have the range 0 to 1 and becomes exactly 1, so an assigned nil
    // arrives as an argument.
    if (exactArgs) ov.minArgs = ov.maxArgs;
    ov.paramNames = std::move(names);
    m.overloads.push_back(std::move(ov));
}

template <class T>
template <class F>
ClassBuilder<T>& ClassBuilder<T>::Constructor(F factory, std::vector<std::string> names) {
    MemberInfo& m = m_cls.Member("__call", MemberKind::Static);
    // Keeps the address of the member entry, so that entry must stay in place while more members
    // are added.
    m_cls.constructor = &m;
    AddFree(m, std::move(factory), std::move(names));
    return *this;
}

template <class T>
template <class F>
ClassBuilder<T>& ClassBuilder<T>::Static(const std::string& name, F f,
                                         std::vector<std::string> names) {
    AddFree(m_cls.Member(name, MemberKind::Static), std::move(f), std::move(names));
    return *this;
}

template <class T>
template <class F>
ClassBuilder<T>& ClassBuilder<T>::Method(const std::string& name, F f,
                                         std::vector<std::string> names) {
    AddMethodLike(m_cls.Member(name, MemberKind::Method), std::move(f), std::move(names), false);
    return *this;
}

template <class T>
template <class G>
ClassBuilder<T>& ClassBuilder<T>::Property(const std::string& name, G getter) {
    AddMethodLike(m_cls.Member(name, MemberKind::Getter), std::move(getter), {}, true);
    return *this;
}

template <class T>
template <class G, class S>
ClassBuilder<T>& ClassBuilder<T>::Property(const std::string& name, G getter, S setter) {
    // Getter and setter are separate members under one name, told apart by kind; a read-only
    // property simply has no Setter entry.
    AddMethodLike(m_cls.Member(name, MemberKind::Getter), std::move(getter), {}, true);
    AddMethodLike(m_cls.Member(name, MemberKind::Setter), std::move(setter), {"value"}, true);
    return *this;
}

// The getter returns a copy of the member. For a struct field, a script that changes the returned
// value must assign it back for the object to change.
template <class T>
template <class M>
ClassBuilder<T>& ClassBuilder<T>::Field(const std::string& name, M T::*member) {
    return Property(
        name, [member](const T& self) -> M { return self.*member; },
        [member](T& self, M v) { self.*member = std::move(v); });
}

template <class T>
template <class G>
ClassBuilder<T>& ClassBuilder<T>::StaticProperty(const std::string& name, G getter) {
    AddFree(m_cls.Member(name, MemberKind::StaticGetter), std::move(getter), {});
    return *this;
}

template <class T>
template <class G, class S>
ClassBuilder<T>& ClassBuilder<T>::StaticProperty(const std::string& name, G getter, S setter) {
    AddFree(m_cls.Member(name, MemberKind::StaticGetter), std::move(getter), {});
    AddFree(m_cls.Member(name, MemberKind::StaticSetter), std::move(setter), {"value"});
    return *this;
}

// Operands are ordinary parameters with no self, so overloads can cover both orders: __mul may be
// registered once for (const T&, float) and once for (float, const T&).
template <class T>
template <class F>
ClassBuilder<T>& ClassBuilder<T>::Meta(const std::string& name, F f) {
    AddFree(m_cls.Member(name, MemberKind::Meta), std::move(f), {});
    return *this;
}

}  // namespace rk::script
