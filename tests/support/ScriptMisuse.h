#pragma once
// Calls members of a registry the wrong way from a Lua state: every registered class and member
// kind (constructors, statics, static properties, methods, properties, metamethods), with selves
// and arguments drawn from a list of values (nil, wrong kinds, an object of another class, a
// destroyed handle, and a real instance where one can be had). Shared by the misuse test and the
// misuse fuzz target; every call is protected, so a misuse must come back as a Lua error.
#include <lua.hpp>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "script/EnvCore.h"
#include "script/Registry.h"
#include "script/Traits.h"

namespace rk::test {

class ScriptMisuse {
public:
    struct Target {
        const script::ClassInfo* cls;
        const script::MemberInfo* member;
    };
    struct Outcome {
        bool ok = false;
        std::string error;  // the Lua error as text when !ok
        bool balanced = true;
    };

    // Values are Lua expressions evaluated once in the state (a failing one reads as nil).
    // "DEAD" names a handle of a destroyed scene object, made here.
    ScriptMisuse(lua_State* L, const script::Registry& reg, std::vector<std::string> values)
        : m_L(L), m_names(std::move(values)) {
        for (auto& cls : reg.Classes())
            for (auto& m : cls->members)
                if (Callable(*m)) m_targets.push_back({cls.get(), m.get()});
        lua_newtable(L);
        m_table = luaL_ref(L, LUA_REGISTRYINDEX);
        MakeDeadHandle();
        for (size_t i = 0; i < m_names.size(); ++i) {
            Eval("return " + m_names[i]);
            Store(static_cast<int>(i + 1));
        }
        // Instances, one per class where a script can get one: Class.Instance, or Class().
        m_instanceBase = static_cast<int>(m_names.size()) + 1;
        for (auto& cls : reg.Classes()) {
            const std::string& n = cls->name;
            Eval("local c = rawget(_G, '" + n + "'); if c == nil then return nil end " +
                 "local ok, v = pcall(function() return c.Instance end) " +
                 "if ok and v ~= nil then return v end " +
                 "ok, v = pcall(c) if ok then return v end return nil");
            Store(m_instanceBase + cls->index);
        }
    }
    ~ScriptMisuse() { luaL_unref(m_L, LUA_REGISTRYINDEX, m_table); }
    ScriptMisuse(const ScriptMisuse&) = delete;
    ScriptMisuse& operator=(const ScriptMisuse&) = delete;

    const std::vector<Target>& Targets() const { return m_targets; }
    size_t ValueCount() const { return m_names.size(); }
    const std::string& ValueName(size_t i) const { return m_names[i]; }
    // A self choice is a value index, or ValueCount() for the class's own instance (nil if none).
    size_t SelfChoices() const { return m_names.size() + 1; }
    bool HasInstance(const Target& t) {
        PushSelf(t, ValueCount());
        bool has = !lua_isnil(m_L, -1);
        lua_pop(m_L, 1);
        return has;
    }

    static bool TakesSelf(const Target& t) {
        using script::MemberKind;
        auto k = t.member->kind;
        return k == MemberKind::Method || k == MemberKind::Getter || k == MemberKind::Setter ||
               k == MemberKind::Meta;
    }
    static int MaxArgs(const Target& t) {
        int n = 0;
        for (auto& ov : t.member->overloads) n = std::max(n, ov.maxArgs);
        return n;
    }
    static std::string Describe(const Target& t) {
        return t.member->qualifiedName + " (" + KindName(t.member->kind) + ")";
    }

    // One call: self (ignored for static kinds) and arguments by value index.
    Outcome Call(const Target& t, size_t self, std::span<const size_t> args) {
        using script::MemberKind;
        lua_State* L = m_L;
        int top = lua_gettop(L);
        Outcome out;
        int nargs = 0;
        switch (t.member->kind) {
            case MemberKind::Method: {
                PushInstanceMember(t, "__index", t.member->name);
                PushSelf(t, self);
                nargs = 1 + PushArgs(args);
                break;
            }
            case MemberKind::Getter:
                PushMetaField(t.cls, "__index");
                PushSelf(t, self);
                lua_pushstring(L, t.member->name.c_str());
                nargs = 2;
                break;
            case MemberKind::Setter:
                PushMetaField(t.cls, "__newindex");
                PushSelf(t, self);
                lua_pushstring(L, t.member->name.c_str());
                PushValue(args.empty() ? 0 : args[0]);
                nargs = 3;
                break;
            case MemberKind::Meta:
                PushMetaField(t.cls, t.member->name.c_str());
                PushSelf(t, self);
                nargs = 1 + PushArgs(args.first(std::min<size_t>(args.size(), 1)));
                break;
            case MemberKind::Static:
                lua_getglobal(L, t.cls->name.c_str());
                if (t.member->name == "__call") {
                    nargs = PushArgs(args);  // the class table itself is called
                } else {
                    lua_getfield(L, -1, t.member->name.c_str());
                    lua_remove(L, -2);
                    nargs = PushArgs(args);
                }
                break;
            case MemberKind::StaticGetter:
                Eval("return function(c, k) return c[k] end");
                lua_getglobal(L, t.cls->name.c_str());
                lua_pushstring(L, t.member->name.c_str());
                nargs = 2;
                break;
            case MemberKind::StaticSetter:
                Eval("return function(c, k, v) c[k] = v end");
                lua_getglobal(L, t.cls->name.c_str());
                lua_pushstring(L, t.member->name.c_str());
                PushValue(args.empty() ? 0 : args[0]);
                nargs = 3;
                break;
        }
        if (lua_pcall(L, nargs, 0, 0) == LUA_OK) {
            out.ok = true;
        } else {
            size_t n = 0;
            const char* s = luaL_tolstring(L, -1, &n);
            out.error.assign(s, n);
            lua_pop(L, 2);
        }
        out.balanced = lua_gettop(L) == top;
        lua_settop(L, top);
        return out;
    }

private:
    // Collector hooks would free objects still in use, and QuitGame ends the process by design.
    static bool Callable(const script::MemberInfo& m) {
        return m.name != "__gc" && m.name != "__close" && m.qualifiedName != "CommonUtils.QuitGame";
    }
    static const char* KindName(script::MemberKind k) {
        using script::MemberKind;
        switch (k) {
            case MemberKind::Method:
                return "method";
            case MemberKind::Getter:
                return "getter";
            case MemberKind::Setter:
                return "setter";
            case MemberKind::Meta:
                return "metamethod";
            case MemberKind::Static:
                return "static";
            case MemberKind::StaticGetter:
                return "static getter";
            case MemberKind::StaticSetter:
                return "static setter";
        }
        return "?";
    }

    void Eval(const std::string& code) {
        if (luaL_loadstring(m_L, code.c_str()) != LUA_OK || lua_pcall(m_L, 0, 1, 0) != LUA_OK) {
            lua_pop(m_L, 1);
            lua_pushnil(m_L);
        }
    }
    void Store(int slot) {  // pops the top into the value table
        lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_table);
        lua_insert(m_L, -2);
        lua_rawseti(m_L, -2, slot);
        lua_pop(m_L, 1);
    }
    void PushSlot(int slot) {
        lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_table);
        lua_rawgeti(m_L, -1, slot);
        lua_remove(m_L, -2);
    }
    void PushValue(size_t i) {
        if (i < m_names.size())
            PushSlot(static_cast<int>(i + 1));
        else
            lua_pushnil(m_L);
    }
    void PushSelf(const Target& t, size_t self) {
        if (self >= m_names.size() && t.cls->index >= 0)
            PushSlot(m_instanceBase + t.cls->index);
        else
            PushValue(self);
    }
    int PushArgs(std::span<const size_t> args) {
        for (size_t a : args) PushValue(a);
        return static_cast<int>(args.size());
    }
    // The class's instance metatable field (nil for classes without instances).
    void PushMetaField(const script::ClassInfo* cls, const char* field) {
        auto* core = script::EnvCore::From(m_L);
        auto i = static_cast<size_t>(cls->index);
        if (cls->kind == script::ObjectKind::Static || i >= core->metatableRefs.size()) {
            lua_pushnil(m_L);
            return;
        }
        lua_rawgeti(m_L, LUA_REGISTRYINDEX, core->metatableRefs[i]);
        lua_getfield(m_L, -1, field);
        lua_remove(m_L, -2);
    }
    // A method closure: the __index table, or the first upvalue of the __index function.
    void PushInstanceMember(const Target& t, const char* field, const std::string& name) {
        PushMetaField(t.cls, field);
        if (lua_type(m_L, -1) == LUA_TFUNCTION) {
            if (!lua_getupvalue(m_L, -1, 1)) lua_pushnil(m_L);
            lua_remove(m_L, -2);
        }
        if (lua_type(m_L, -1) == LUA_TTABLE) {
            lua_getfield(m_L, -1, name.c_str());
            lua_remove(m_L, -2);
        }
    }
    void MakeDeadHandle() {
        if (!engine::Engine::Exists()) return;
        auto* o = engine::SceneObject::Create("misuse-dead");
        script::Traits<engine::SceneObject*>::Push(m_L, o);
        lua_setglobal(m_L, "DEAD");
        engine::DestroyImmediate(o);
    }

    lua_State* m_L;
    std::vector<std::string> m_names;
    std::vector<Target> m_targets;
    int m_table = LUA_NOREF;
    int m_instanceBase = 0;
};

}  // namespace rk::test
