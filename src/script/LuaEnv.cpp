// The script environment; see LuaEnv.h.
