/*
 * Records classes, members and enums, and turns them into metatables, class tables and globals
 * when Install runs on a state. A script access goes from a metatable closure to RunMember, which
 * has Choose pick an overload, invokes it and turns a C++ exception into a Lua error. Objects
 * travel the other way through PushHandle and PushPlain, which share a weak cache so that repeated
 * pushes of an object can give the same userdata. Install fills the registry references in EnvCore
 * that the push functions read, so it must run first. Closures and boxes hold plain pointers into
 * the Registry, which must outlive the state.
 */
#include "script/Registry.h"

#include <map>

#include "engine/Log.h"
#include "script/Callback.h"
#include "script/StackGuard.h"

namespace rk::script {

// ---- metadata ----

MemberInfo& ClassInfo::Member(const std::string& memberName, MemberKind kind) {
    // The key is name plus kind: a second request for the same pair returns the existing entry,
    // while a getter and a setter of one name stay separate.
    for (auto& m : members)
        if (m->name == memberName && m->kind == kind) return *m;
    auto m = std::make_unique<MemberInfo>();
    m->name = memberName;
    m->kind = kind;
    // Error messages show a "__call" member as the class itself, so "Foo" rather than
    // "Foo.__call".
    m->qualifiedName = memberName == "__call" ? name : name + "." + memberName;
    members.push_back(std::move(m));
    return *members.back();
}

const MemberInfo* ClassInfo::Find(const std::string& memberName, MemberKind kind) const {
    for (auto& m : members)
        if (m->name == memberName && m->kind == kind) return m.get();
    return nullptr;
}

Registry& Registry::Global() {
    static Registry* registry = new Registry();  // lives as long as the process
    return *registry;
}

ClassInfo& Registry::NewClass(const std::string& name, ObjectKind kind, std::type_index type) {
    for (auto& c : m_classes)
        if (c->name == name) throw std::logic_error("script class registered twice: " + name);
    // Each ClassInfo has its own allocation, so the raw pointers kept in m_byType, base links and
    // boxes stay valid when the vector grows.
    auto cls = std::make_unique<ClassInfo>();
    cls->name = name;
    cls->kind = kind;
    cls->type = type;
    // The index is the position in m_classes and later selects the slot in metatableRefs, so
    // classes must not be reordered or removed.
    cls->index = static_cast<int>(m_classes.size());
    ClassInfo& ref = *cls;
    m_classes.push_back(std::move(cls));
    // Classes registered as void or StaticTag have no C++ type of their own and would overwrite
    // each other in the type map.
    if (type != std::type_index(typeid(void)) && type != std::type_index(typeid(StaticTag)))
        m_byType[type] = &ref;
    return ref;
}

EnumBuilder Registry::Enum(const std::string& name) {
    auto e = std::make_unique<EnumInfo>();
    e->name = name;
    m_enums.push_back(std::move(e));
    return EnumBuilder(*m_enums.back());
}

const ClassInfo* Registry::FindClass(const std::string& name) const {
    for (auto& c : m_classes)
        if (c->name == name) return c.get();
    return nullptr;
}

const ClassInfo* Registry::ClassOfType(std::type_index type) const {
    // An unregistered type gives null; the push functions then fall back to the class the caller
    // named.
    auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : it->second;
}

// ---- calling members ----

namespace {

const char* KindWord(MemberKind k) {
    switch (k) {
        case MemberKind::Getter:
        case MemberKind::StaticGetter:
            return "reading";
        case MemberKind::Setter:
        case MemberKind::StaticSetter:
            return "setting";
        default:
            return "calling";
    }
}

std::string GivenTypes(lua_State* L, int first, int count) {
    std::string s = "(";
    for (int i = 0; i < count; ++i) {
        if (i) s += ", ";
        s += detail::TypeNameAt(L, first + i);
    }
    return s + ")";
}

std::string Accepted(const Overload& ov) {
    std::string s = "(";
    for (size_t i = 0; i < ov.paramTypes.size(); ++i) {
        if (i) s += ", ";
        s += ov.paramTypes[i]();
    }
    return s + ")";
}

std::string FormatArgError(lua_State* L, const MemberInfo& m, const ArgTypeError& e, int argBase) {
    bool hasSelf = m.kind == MemberKind::Method || m.kind == MemberKind::Getter ||
                   m.kind == MemberKind::Setter;
    // Stack slot 1 is the object for these kinds, so a bad value there is reported as "self" and
    // not as a numbered argument.
    bool isSelf = hasSelf && e.index == 1;
    if (e.destroyed) {
        return std::string("attempt to use a destroyed ") + e.detail + " (" + KindWord(m.kind) +
               " '" + m.qualifiedName + "'" + (isSelf ? "" : " with it as an argument") + ")";
    }
    std::string what;
    if (isSelf)
        what = "self";
    else if (m.kind == MemberKind::Setter || m.kind == MemberKind::StaticSetter)
        what = "value";
    else
        what = "argument #" + std::to_string(e.index - argBase + 1);
    std::string s = "bad " + what + " " + (what == "value" ? "for '" : "to '") + m.qualifiedName +
                    "' (" + e.expected + " expected, got " + detail::TypeNameAt(L, e.index);
    if (!e.detail.empty()) s += "; " + e.detail;
    return s + ")";
}

const Overload* Choose(lua_State* L, const MemberInfo& m, int argBase, int count,
                       std::string& err) {
    // With one overload only the count is checked here. Wrong types are left to invoke, whose
    // ArgTypeError names the exact argument.
    if (m.overloads.size() == 1) {
        const Overload& ov = m.overloads[0];
        if (count >= ov.minArgs && count <= ov.maxArgs) return &ov;
        std::string expected = ov.minArgs == ov.maxArgs ? std::to_string(ov.minArgs)
                                                        : std::to_string(ov.minArgs) + " to " +
                                                              std::to_string(ov.maxArgs);
        err = "wrong number of arguments to '" + m.qualifiedName + "': expected " + expected +
              ", got " + std::to_string(count) + " " + GivenTypes(L, argBase, count);
        if (m.kind == MemberKind::Method && count == ov.maxArgs + 1)
            err += " (called with ':' where '.' was meant?)";
        else if (m.kind == MemberKind::Method && count + 1 == ov.minArgs)
            err += " (called with '.' where ':' was meant?)";
        return nullptr;
    }
    const Overload* byCount = nullptr;
    int countMatches = 0;
    for (const Overload& ov : m.overloads) {
        if (count < ov.minArgs || count > ov.maxArgs) continue;
        ++countMatches;
        if (!byCount) byCount = &ov;
        // The first match in registration order wins, so a narrower overload has to be registered
        // before a wider one that accepts the same values.
        if (ov.matches(L, argBase, count)) return &ov;
    }
    // A single candidate by count reports its own, more precise, argument error.
    if (countMatches == 1) return byCount;
    // Reached when no overload fits the count, or when several do and none matches the types; the
    // message then lists each accepted signature.
    err = "no overload of '" + m.qualifiedName + "' takes " + GivenTypes(L, argBase, count) +
          "; it takes ";
    for (size_t i = 0; i < m.overloads.size(); ++i) {
        if (i) err += " or ";
        err += Accepted(m.overloads[i]);
    }
    return nullptr;
}

// Runs a member with its arguments from argBase. C++ failures are caught here and raised as Lua
// errors only after every C++ object of the call is gone.
int RunMember(lua_State* L, const MemberInfo* m, int argBase) {
    {
        std::string err;
        StackGuard guard(L);
        try {
            // Three stack slots with argBase 2 give two arguments. An empty stack would give 0 - 2
            // + 1 = -1, so negative counts are raised to 0.
            int count = lua_gettop(L) - argBase + 1;
            if (count < 0) count = 0;
            if (const Overload* ov = Choose(L, *m, argBase, count, err)) {
                int results = ov->invoke(L, *ov, argBase);
                guard.Expect(results);
                return results;
            }
        } catch (const ArgTypeError& e) {
            err = FormatArgError(L, *m, e, argBase);
        } catch (const std::exception& e) {
            err = e.what();
        }
        // The message built below stays on the stack for lua_error, so the guard must not hold the
        // stack to its earlier height.
        guard.Disarm();
        // Level 1 is the function that called this one, so the message starts with the script
        // position of the call when Lua knows it.
        luaL_where(L, 1);
        lua_pushlstring(L, err.data(), err.size());
        lua_concat(L, 2);
    }
    return lua_error(L);
}

int CallMember(lua_State* L) {
    // Upvalue 1 is a light userdata, which Lua neither owns nor collects, and upvalue 2 is the
    // stack slot of the first argument.
    auto* m = static_cast<const MemberInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    return RunMember(L, m, static_cast<int>(lua_tointeger(L, lua_upvalueindex(2))));
}

void PushMemberClosure(lua_State* L, const MemberInfo* m, int argBase) {
    lua_pushlightuserdata(L, const_cast<MemberInfo*>(m));
    lua_pushinteger(L, argBase);
    lua_pushcclosure(L, &CallMember, 2);
}

// Reads key (at 2) through the getter table at `getters`; nil when it names no getter.
int ReadThroughGetter(lua_State* L, int getters) {
    // The key is copied because lua_rawget replaces it. An upvalue pseudo-index in getters is
    // unaffected by the push, unlike a relative index.
    lua_pushvalue(L, 2);
    if (lua_rawget(L, getters) == LUA_TLIGHTUSERDATA) {
        auto* m = static_cast<const MemberInfo*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        // The stack holds just the object and the key here, so argBase 3 gives a count of 0 while
        // the getter still finds its object in slot 1.
        return RunMember(L, m, 3);
    }
    lua_pop(L, 1);
    lua_pushnil(L);
    return 1;
}

// __index of instances with properties: methods first, then getters. Upvalues: methods, getters.
int InstanceIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    // A method hit returns the ready-made closure, so a method hides a getter of the same name.
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
    lua_pop(L, 1);
    return ReadThroughGetter(L, lua_upvalueindex(2));
}

// __newindex of instances and class tables. Upvalues: setters, getters, class name, allow-new.
int SetMember(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA) {
        auto* m = static_cast<const MemberInfo*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        // The stack is object, key, value, so argBase 3 passes exactly one argument. An assignment
        // has no result, so whatever the setter returns is dropped.
        RunMember(L, m, 3);
        return 0;
    }
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    // A name without a setter but with a getter is read-only; a name with neither is unknown, or
    // new on a class table.
    bool readOnly = lua_rawget(L, lua_upvalueindex(2)) != LUA_TNIL;
    lua_pop(L, 1);
    if (!readOnly && lua_toboolean(L, lua_upvalueindex(4))) {  // scripts may extend class tables
        // The raw write takes key and value from slots 2 and 3 and bypasses __newindex, which
        // would otherwise call this function again without end.
        lua_rawset(L, 1);
        return 0;
    }
    const char* cls = lua_tostring(L, lua_upvalueindex(3));
    // A non-string key is shown as "?", since lua_tostring gives null for tables and booleans and
    // would change a number key in place.
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "?";
    if (readOnly) return luaL_error(L, "'%s.%s' is read-only", cls, key);
    return luaL_error(L, "'%s' has no member '%s' to set", cls, key);
}

// __index of class tables: static getters. Upvalue: getters.
int ClassIndex(lua_State* L) {
    return ReadThroughGetter(L, lua_upvalueindex(1));
}

int NoConstructor(lua_State* L) {
    return luaL_error(L, "'%s' cannot be constructed from scripts",
                      lua_tostring(L, lua_upvalueindex(1)));
}

int BoxGc(lua_State* L) {
    BoxHeader* h = ToBox(L, 1);
    if (!h) return 0;
    // A Plain box drops its share of the owner, and a Value box is destroyed through its class. A
    // Handle holds only an id, so collecting it leaves the engine object alone.
    if (h->kind == ObjectKind::Plain) {
        reinterpret_cast<PlainBox*>(h)->owner.reset();
    } else if (h->kind == ObjectKind::Value && h->cls->destroy) {
        h->cls->destroy(h);
    }
    // Other finalizers of the same collection can still reach this userdata, so it is marked as
    // spent once its contents are released.
    h->magic = 0;
    return 0;
}

int BoxToString(lua_State* L) {
    BoxHeader* h = ToBox(L, 1);
    if (!h) return 0;
    if (h->kind == ObjectKind::Handle) {
        // The id is resolved at each call, so a handle kept after its object is gone prints
        // "(destroyed)". A live one prints index and generation, such as "Foo: 12:3".
        if (!engine::ObjectTable::Resolve(h->id)) {
            lua_pushfstring(L, "%s (destroyed)", h->cls->name.c_str());
        } else {
            lua_pushfstring(L, "%s: %d:%d", h->cls->name.c_str(), static_cast<int>(h->id.index),
                            static_cast<int>(h->id.generation));
        }
    } else {
        lua_pushfstring(L, "%s: %p", h->cls->name.c_str(), h->ptr);
    }
    return 1;
}

// Members of a class and its bases, the most derived definition winning.
std::map<std::string, const MemberInfo*> Collect(const ClassInfo* cls, MemberKind kind) {
    std::map<std::string, const MemberInfo*> out;
    // The walk starts at the class itself and emplace keeps the first entry for a name, so base
    // definitions cannot replace derived ones. "__call" is left out because Install sets the
    // constructor separately.
    for (const ClassInfo* c = cls; c; c = c->base)
        for (auto& m : c->members)
            if (m->kind == kind && m->name != "__call") out.emplace(m->name, m.get());
    return out;
}

void PushNameTable(lua_State* L, const std::map<std::string, const MemberInfo*>& members) {
    lua_createtable(L, 0, static_cast<int>(members.size()));
    for (auto& [name, m] : members) {
        // The values are bare member pointers, not closures: ReadThroughGetter and SetMember test
        // for light userdata and run the member directly.
        lua_pushlightuserdata(L, const_cast<MemberInfo*>(m));
        lua_setfield(L, -2, name.c_str());
    }
}

// The __newindex closure over setters and getters (SetMember's upvalues).
void PushSetMember(lua_State* L, const std::map<std::string, const MemberInfo*>& setters,
                   const std::map<std::string, const MemberInfo*>& getters, const std::string& cls,
                   bool allowNew) {
    // The push order fixes the upvalue numbers SetMember reads: setters 1, getters 2, class name
    // 3, allow-new 4.
    PushNameTable(L, setters);
    PushNameTable(L, getters);
    lua_pushstring(L, cls.c_str());
    lua_pushboolean(L, allowNew);
    lua_pushcclosure(L, &SetMember, 4);
}

// A table of name -> closure calling the member with its arguments from argBase.
void PushClosureTable(lua_State* L, const std::map<std::string, const MemberInfo*>& members,
                      int argBase) {
    lua_createtable(L, 0, static_cast<int>(members.size()));
    for (auto& [name, m] : members) {
        PushMemberClosure(L, m, argBase);
        lua_setfield(L, -2, name.c_str());
    }
}

// ---- bound lists ----

ListBox* ToList(lua_State* L, int index) {
    BoxHeader* h = ToBox(L, index);
    // There is a single ListClass object, so comparing pointers is enough to tell a ListBox from
    // other boxes. The cast relies on the header being the first member of ListBox.
    return h && h->cls == ListClass() ? reinterpret_cast<ListBox*>(h) : nullptr;
}

int ListIndex(lua_State* L) {
    ListBox* list = ToList(L, 1);
    size_t n = list->ops->count(list->h.ptr);
    if (lua_isinteger(L, 2)) {
        lua_Integer i = lua_tointeger(L, 2);
        // The sign is tested before the cast to an unsigned type. With three elements the valid
        // indexes are 0 to 2, and list[3] or list[-1] gives nil.
        if (i >= 0 && static_cast<size_t>(i) < n) {
            list->ops->pushAt(L, list->h.ptr, static_cast<size_t>(i));
            return 1;
        }
        lua_pushnil(L);
        return 1;
    }
    // "Count" is the one named field; other keys read as nil and raise no error.
    if (lua_type(L, 2) == LUA_TSTRING && std::string_view(lua_tostring(L, 2)) == "Count") {
        lua_pushinteger(L, static_cast<lua_Integer>(n));
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

int ListLen(lua_State* L) {
    ListBox* list = ToList(L, 1);
    // This is the number of elements, so the last valid index is #list - 1.
    lua_pushinteger(L, static_cast<lua_Integer>(list->ops->count(list->h.ptr)));
    return 1;
}

// Iterator over a bound list: indexes are 0-based, as list[i] is.
int ListNext(lua_State* L) {
    ListBox* list = ToList(L, 1);
    // The control value is the previous index: ListPairs starts it at -1, so the first step reads
    // element 0.
    lua_Integer i = lua_tointeger(L, 2) + 1;
    // The count is read again at each step, so a list that shrinks during the loop ends at its new
    // length. Returning nothing gives a nil index, which stops the loop; a nil element does not.
    if (!list || i < 0 || static_cast<size_t>(i) >= list->ops->count(list->h.ptr)) return 0;
    lua_pushinteger(L, i);
    list->ops->pushAt(L, list->h.ptr, static_cast<size_t>(i));
    return 2;
}

int ListPairs(lua_State* L) {
    lua_pushcfunction(L, &ListNext);
    lua_pushvalue(L, 1);
    lua_pushinteger(L, -1);
    return 3;
}

int ListToString(lua_State* L) {
    ListBox* list = ToList(L, 1);
    lua_pushfstring(L, "List<%s>(Count=%d)", list->ops->elementName().c_str(),
                    static_cast<int>(list->ops->count(list->h.ptr)));
    return 1;
}

int ListGc(lua_State* L) {
    if (ListBox* list = ToList(L, 1)) {
        // Lists need their own finalizer because the owner is a member of ListBox, not of
        // PlainBox. Dropping it releases this box's share of the vector.
        list->owner.reset();
        list->h.magic = 0;
    }
    return 0;
}

// ipairs that also walks bound lists; other values go to Lua's own. Upvalue: the original.
int IPairs(lua_State* L) {
    if (ToList(L, 1)) return ListPairs(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    // Moves the original function below the arguments, as lua_call expects. For ipairs(t) the
    // stack becomes function, t, so gettop - 1 passes one argument.
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// ---- native closures ----

using NativeFn = std::function<int(lua_State*)>;

int NativeClosureCall(lua_State* L) {
    {
        std::string err;
        try {
            auto* fn = static_cast<NativeFn*>(lua_touserdata(L, lua_upvalueindex(1)));
            // The callable sees the script's arguments from slot 1 and returns how many results it
            // pushed.
            return (*fn)(L);
        } catch (const ArgTypeError& e) {
            err = std::string("bad argument #") + std::to_string(e.index) + " to callback (" +
                  e.expected + " expected, got " + detail::TypeNameAt(L, e.index) + ")";
        } catch (const std::exception& e) {
            err = e.what();
        }
        // As in RunMember, the message is copied to the Lua stack inside this block, so err is
        // destroyed before lua_error jumps out.
        luaL_where(L, 1);
        lua_pushlstring(L, err.data(), err.size());
        lua_concat(L, 2);
    }
    return lua_error(L);
}

int NativeClosureGc(lua_State* L) {
    // The callable was built by placement new, so its destructor is called by hand; the memory
    // itself belongs to Lua.
    static_cast<NativeFn*>(lua_touserdata(L, 1))->~NativeFn();
    return 0;
}

// ---- protected calls ----

int ErrorHandler(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    // An error value that is not a string or number is turned into text, through its __tostring if
    // it has one.
    if (!msg) msg = luaL_tolstring(L, 1, nullptr);
    lua_createtable(L, 2, 0);
    lua_pushstring(L, msg);
    lua_rawseti(L, -2, 1);
    // The handler runs before the stack unwinds, which is the last moment the failing frames can
    // be listed. Level 1 leaves the handler itself out.
    luaL_traceback(L, L, nullptr, 1);
    lua_rawseti(L, -2, 2);
    // The marker field lets ErrorAt tell this table from a table that a script raised itself.
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, "__reelkit_error");
    return 1;
}

}  // namespace

int PushErrorHandler(lua_State* L) {
    EnvCore* core = EnvCore::From(L);
    // The returned position is absolute, so it can be given to lua_pcall as the message handler
    // even after the function and arguments are pushed. The caller removes the handler afterwards.
    lua_rawgeti(L, LUA_REGISTRYINDEX, core->tracebackRef);
    return lua_gettop(L);
}

ScriptError ErrorAt(lua_State* L, int index) {
    // A relative index such as -1 would point elsewhere after the pushes below.
    index = lua_absindex(L, index);
    if (lua_type(L, index) == LUA_TTABLE) {
        lua_getfield(L, index, "__reelkit_error");
        bool ours = lua_toboolean(L, -1);
        lua_pop(L, 1);
        if (ours) {
            lua_rawgeti(L, index, 1);
            lua_rawgeti(L, index, 2);
            // The error is built before the pop, while both strings are still held by the stack. A
            // missing part becomes an empty string.
            ScriptError e(lua_tostring(L, -2) ? lua_tostring(L, -2) : "",
                          lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
            lua_pop(L, 2);
            return e;
        }
    }
    // Values that did not pass through ErrorHandler are turned into text and carry no traceback.
    // luaL_tolstring pushes its result, hence the pop.
    const char* msg = luaL_tolstring(L, index, nullptr);
    ScriptError e(msg ? msg : "error");
    lua_pop(L, 1);
    return e;
}

void LogScriptFailure(std::string_view label, const ScriptError& error) {
    // Message and traceback go out as one log entry, so other output cannot come between them.
    std::string line(label);
    line += " : ";
    line += error.what();
    line += "\n ";
    line += error.Traceback();
    engine::Log::Error(line);
}

void ThrowOffMainThread() {
    // A Lua state has no locking of its own, so such a call is refused instead of run.
    throw std::logic_error("a script callback was called off the main thread");
}

void PushNativeClosure(lua_State* L, std::function<int(lua_State*)> fn) {
    EnvCore* core = EnvCore::From(L);
    void* mem = lua_newuserdatauv(L, sizeof(NativeFn), 0);
    // The callable is constructed before the metatable is attached, so __gc cannot meet raw
    // memory. The closure then holds the userdata as its upvalue, and the callable lives as long
    // as the closure.
    new (mem) NativeFn(std::move(fn));
    lua_rawgeti(L, LUA_REGISTRYINDEX, core->closureMetatableRef);
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, &NativeClosureCall, 1);
}

// ---- pushing objects ----

namespace detail {

const char* TypeNameAt(lua_State* L, int index) {
    if (BoxHeader* h = ToBox(L, index)) return h->cls->name.c_str();
    // Integers are named apart from floats, so passing 1.5 reads "got number" and passing 1 reads
    // "got integer".
    if (lua_isinteger(L, index)) return "integer";
    return luaL_typename(L, index);
}

void SetClassMetatable(lua_State* L, const ClassInfo* cls) {
    EnvCore* core = EnvCore::From(L);
    // Applies to the value on top of the stack. The class must belong to the installed registry:
    // ListClass, with index -1, has no slot and makes at() throw.
    lua_rawgeti(L, LUA_REGISTRYINDEX, core->metatableRefs.at(static_cast<size_t>(cls->index)));
    lua_setmetatable(L, -2);
}

namespace {
// Looks up the cache (left below the result); on a hit the cached userdata is on top.
bool CacheLookup(lua_State* L, const void* light, lua_Integer key, bool useInt) {
    EnvCore* core = EnvCore::From(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, core->cacheRef);
    // Handles use integer keys and plain objects use light userdata keys, so both kinds share one
    // table without clashing. On a miss the cache table stays on the stack for the caller to store
    // into and then remove.
    int t = useInt ? lua_rawgeti(L, -1, key) : lua_rawgetp(L, -1, light);
    if (t == LUA_TUSERDATA) return true;
    lua_pop(L, 1);
    return false;
}

// A more specific class than the cached one upgrades the cached box.
void Upgrade(lua_State* L, BoxHeader* h, const ClassInfo* requested) {
    // A box first pushed as a base gains the derived members once it is pushed as the derived
    // class. A later push as the base changes nothing, so a box never loses members.
    if (requested != h->cls && requested->DerivesFrom(h->cls)) {
        h->cls = requested;
        SetClassMetatable(L, requested);
    }
}
}  // namespace

void PushHandle(lua_State* L, engine::Object* obj, const ClassInfo* staticCls) {
    // The key comes from the object's id and not its address, so memory reused by a new object
    // does not bring back the old handle.
    lua_Integer key = HandleKey(obj->Id());
    if (CacheLookup(L, nullptr, key, true)) {
        Upgrade(L, ToBox(L, -1), staticCls);
        lua_remove(L, -2);
        return;
    }
    const ClassInfo* cls = staticCls;
    if (const Registry* reg = EnvCore::From(L)->registry) {
        // The object's real type picks the class if it is registered and derives from staticCls;
        // otherwise scripts see the class the caller named.
        const ClassInfo* dyn = reg->ClassOfType(typeid(*obj));
        if (dyn && dyn->DerivesFrom(staticCls)) cls = dyn;
    }
    void* mem = lua_newuserdatauv(L, sizeof(BoxHeader), 0);
    auto* h = new (mem) BoxHeader{};
    h->kind = ObjectKind::Handle;
    h->cls = cls;
    h->id = obj->Id();
    SetClassMetatable(L, cls);
    // One copy goes into the cache and one stays as the result; removing the cache table beneath
    // leaves exactly one new value on the stack.
    lua_pushvalue(L, -1);
    lua_rawseti(L, -3, key);
    lua_remove(L, -2);
}

void PushPlain(lua_State* L, void* ptr, std::shared_ptr<void> owner, const ClassInfo* cls) {
    if (CacheLookup(L, ptr, 0, false)) {
        BoxHeader* h = ToBox(L, -1);
        // The cache key is an address, and addresses are reused, so a hit counts only if the two
        // classes are related in either direction.
        if (h && h->kind == ObjectKind::Plain &&
            (cls->DerivesFrom(h->cls) || h->cls->DerivesFrom(cls))) {
            auto* box = reinterpret_cast<PlainBox*>(h);
            // A box first made without an owner takes one over when a later push brings it, and
            // from then on keeps the object alive. An owner already held is not replaced.
            if (owner && !box->owner) box->owner = std::move(owner);
            Upgrade(L, h, cls);
            lua_remove(L, -2);
            return;
        }
        lua_pop(L, 1);  // an unrelated object now lives at that address: box it anew
    }
    void* mem = lua_newuserdatauv(L, sizeof(PlainBox), 0);
    auto* box = new (mem) PlainBox{};
    box->h.kind = ObjectKind::Plain;
    box->h.cls = cls;
    box->h.ptr = ptr;
    box->owner = std::move(owner);
    SetClassMetatable(L, cls);
    lua_pushvalue(L, -1);
    // Replaces a stale entry for this address, if there was one; the older box still exists for
    // scripts that hold it.
    lua_rawsetp(L, -3, ptr);
    lua_remove(L, -2);
}

void PushPlainDynamic(lua_State* L, void* ptr, void* mostDerived, const std::type_info& dynType,
                      std::shared_ptr<void> owner, const ClassInfo* cls) {
    if (const Registry* reg = EnvCore::From(L)->registry) {
        const ClassInfo* dyn = reg->ClassOfType(dynType);
        if (dyn && dyn != cls && dyn->DerivesFrom(cls))
            return PushPlain(L, mostDerived, std::move(owner), dyn);
    }
    PushPlain(L, ptr, std::move(owner), cls);
}

}  // namespace detail

const ClassInfo* ListClass() {
    static ClassInfo* cls = [] {
        auto* c = new ClassInfo();
        c->name = "List";
        c->kind = ObjectKind::Plain;
        // The list class is in no Registry, so it has no slot in metatableRefs; PushList uses
        // listMetatableRef instead.
        c->index = -1;
        return c;
    }();
    return cls;
}

void PushList(lua_State* L, std::shared_ptr<void> vec, const void* raw, const ListOps* ops) {
    EnvCore* core = EnvCore::From(L);
    // Each call makes a new userdata, so two pushes of one vector are different values in Lua.
    // PushSharedList is the variant that keeps identity.
    void* mem = lua_newuserdatauv(L, sizeof(ListBox), 0);
    auto* box = new (mem) ListBox{};
    box->h.kind = ObjectKind::Plain;
    box->h.cls = ListClass();
    box->h.ptr = const_cast<void*>(raw);
    // The box keeps the vector alive through vec, while element access goes through raw and ops.
    box->owner = std::move(vec);
    box->ops = ops;
    lua_rawgeti(L, LUA_REGISTRYINDEX, core->listMetatableRef);
    lua_setmetatable(L, -2);
}

void PushSharedList(lua_State* L, std::shared_ptr<void> vec, const void* raw, const ListOps* ops) {
    EnvCore* core = EnvCore::From(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, core->cacheRef);
    if (lua_rawgetp(L, -1, raw) == LUA_TUSERDATA) {
        BoxHeader* h = ToBox(L, -1);
        // The ops must match too, so a box made for another element type at the same address is
        // not reused.
        if (h && h->cls == ListClass() && reinterpret_cast<ListBox*>(h)->ops == ops) {
            lua_remove(L, -2);
            return;
        }
    }
    // Drops the nil or unsuitable entry and keeps the cache table, which the store below needs.
    lua_pop(L, 1);
    PushList(L, std::move(vec), raw, ops);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, raw);
    lua_remove(L, -2);
}

// ---- installing ----

void Registry::Install(lua_State* L) const {
    StackGuard guard(L);
    EnvCore* core = EnvCore::From(L);
    core->registry = this;
    // Slots are filled by class index further down; Static classes have no instances, and their
    // slots stay LUA_NOREF.
    core->metatableRefs.assign(m_classes.size(), LUA_NOREF);

    lua_newtable(L);  // weak-valued cache: one userdata per object
    lua_createtable(L, 0, 1);
    // Weak values let unused boxes be collected. Lua clears such an entry before it runs the box's
    // finalizer, so a lookup cannot return a finalized box.
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    core->cacheRef = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_pushcfunction(L, &ErrorHandler);
    core->tracebackRef = luaL_ref(L, LUA_REGISTRYINDEX);

    // One metatable serves lists of all element types; what differs between them is the ops
    // pointer in each box.
    lua_createtable(L, 0, 6);
    lua_pushcfunction(L, &ListIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &ListLen);
    lua_setfield(L, -2, "__len");
    lua_pushcfunction(L, &ListPairs);
    lua_setfield(L, -2, "__pairs");
    lua_pushcfunction(L, &ListToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushcfunction(L, &ListGc);
    lua_setfield(L, -2, "__gc");
    lua_pushstring(L, "List");
    lua_setfield(L, -2, "__name");
    core->listMetatableRef = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_createtable(L, 0, 1);
    // Lua marks an object for finalization when its metatable is attached, so __gc must be in
    // place before the first closure is pushed.
    lua_pushcfunction(L, &NativeClosureGc);
    lua_setfield(L, -2, "__gc");
    core->closureMetatableRef = luaL_ref(L, LUA_REGISTRYINDEX);

    // The original function becomes the wrapper's upvalue, so the base library has to be open
    // before Install runs.
    lua_getglobal(L, "ipairs");
    lua_pushcclosure(L, &IPairs, 1);
    lua_setglobal(L, "ipairs");

    // Instance metatables first, so class tables and constructors can refer to any class.
    for (auto& clsPtr : m_classes) {
        const ClassInfo* cls = clsPtr.get();
        if (cls->kind == ObjectKind::Static) continue;
        auto methods = Collect(cls, MemberKind::Method);
        auto getters = Collect(cls, MemberKind::Getter);
        auto setters = Collect(cls, MemberKind::Setter);
        auto metas = Collect(cls, MemberKind::Meta);

        lua_createtable(L, 0, 8);
        // Methods take their arguments from slot 2, after the object. The table also serves as
        // __index itself or as InstanceIndex's first upvalue.
        PushClosureTable(L, methods, 2);
        if (getters.empty()) {
            lua_setfield(L, -2, "__index");  // plain table: the fastest method lookup
        } else {
            PushNameTable(L, getters);
            lua_pushcclosure(L, &InstanceIndex, 2);
            lua_setfield(L, -2, "__index");
        }
        // Instances are userdata and have no fields of their own, so unknown names raise an error
        // instead of being stored.
        PushSetMember(L, setters, getters, cls->name, false);
        lua_setfield(L, -2, "__newindex");
        lua_pushcfunction(L, &BoxGc);
        lua_setfield(L, -2, "__gc");
        lua_pushcfunction(L, &BoxToString);
        lua_setfield(L, -2, "__tostring");
        // Registered metamethods are set after the built-in ones, so a class's own "__tostring"
        // replaces BoxToString. Their arguments start at slot 1, because an operator's object can
        // be either operand.
        for (auto& [name, m] : metas) {
            PushMemberClosure(L, m, 1);
            lua_setfield(L, -2, name.c_str());
        }
        lua_pushstring(L, cls->name.c_str());
        lua_setfield(L, -2, "__name");
        lua_pushstring(L, "locked");  // getmetatable() from scripts sees this, not the table
        lua_setfield(L, -2, "__metatable");
        core->metatableRefs[static_cast<size_t>(cls->index)] = luaL_ref(L, LUA_REGISTRYINDEX);
    }

    for (auto& clsPtr : m_classes) {
        const ClassInfo* cls = clsPtr.get();
        auto statics = Collect(cls, MemberKind::Static);
        auto sgetters = Collect(cls, MemberKind::StaticGetter);
        auto ssetters = Collect(cls, MemberKind::StaticSetter);

        // Static functions are real entries of the class table and are found without __index, so
        // only names missing there reach the static getters.
        PushClosureTable(L, statics, 1);
        lua_createtable(L, 0, 4);
        PushNameTable(L, sgetters);
        lua_pushcclosure(L, &ClassIndex, 1);
        lua_setfield(L, -2, "__index");
        // New names may be stored here. __newindex runs only for absent keys, so assigning to an
        // existing static function replaces it directly.
        PushSetMember(L, ssetters, sgetters, cls->name, true);
        lua_setfield(L, -2, "__newindex");
        if (cls->constructor) {
            // Lua passes the called class table in slot 1, so constructor arguments start at 2.
            // The constructor is not looked up in base classes.
            PushMemberClosure(L, cls->constructor, 2);
        } else {
            lua_pushstring(L, cls->name.c_str());
            lua_pushcclosure(L, &NoConstructor, 1);
        }
        lua_setfield(L, -2, "__call");
        lua_pushstring(L, cls->name.c_str());
        lua_setfield(L, -2, "__name");
        lua_setmetatable(L, -2);
        lua_setglobal(L, cls->name.c_str());
    }

    for (auto& e : m_enums) {
        // Enums become plain tables of integers. They are set after the classes, so an enum with a
        // class's name would take over that global.
        lua_createtable(L, 0, static_cast<int>(e->values.size()));
        for (auto& [name, value] : e->values) {
            lua_pushinteger(L, value);
            lua_setfield(L, -2, name.c_str());
        }
        lua_setglobal(L, e->name.c_str());
    }
}

}  // namespace rk::script

namespace rk::script {

bool IsNull(const LuaRef& value) {
    lua_State* L = value.State();
    // State() is null for an empty or dead reference and also while a close is pending, so all of
    // these count as null.
    if (!L || value.Type() == LUA_TNIL) return true;
    value.Push(L);
    bool dead = false;
    // Only a handle can outlast its object this way; other kinds of value are not null once they
    // exist.
    if (BoxHeader* h = ToBox(L, -1); h && h->kind == ObjectKind::Handle)
        dead = engine::ObjectTable::Resolve(h->id) == nullptr;
    lua_pop(L, 1);
    return dead;
}

}  // namespace rk::script
