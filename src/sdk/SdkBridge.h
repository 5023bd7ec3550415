#pragma once
// What the SDK bridge components share: guarded calls of stored callbacks and the texts of
// their log lines.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "script/Callback.h"

namespace rk::sdkbridge {

// Set and still callable: a script function whose environment was disposed (a script restart)
// counts as not set.
template <class Cb>
bool IsLive(const Cb& cb) {
    return cb && (!cb.IsLua() || cb.LuaFunction().IsAlive());
}

// A failing callback is logged under `label` (message and traceback) and goes no further: the
// bridge's own log lines and the SDK's later events still happen.
template <class Cb, class... A>
void Run(std::string_view label, const Cb& cb, A&&... args) {
    if (!IsLive(cb)) return;
    script::RunGuarded(label, [&] { cb(std::forward<A>(args)...); });
}

// Takes the stored callback, empties the field, then calls it when it was set: the callback may
// store a new one of the same kind.
template <class Cb, class... A>
void CallOnce(std::string_view label, Cb& field, A&&... args) {
    Cb cb = std::move(field);
    field = nullptr;
    Run(label, cb, std::forward<A>(args)...);
}

// A kept callback: called when set, stays stored. A copy runs, so replacing it inside is safe.
template <class Cb, class... A>
void CallKept(std::string_view label, const Cb& field, A&&... args) {
    Cb cb = field;
    Run(label, cb, std::forward<A>(args)...);
}

inline const char* BoolText(bool v) {
    return v ? "True" : "False";
}

inline std::string OrNull(const std::optional<std::string>& v) {
    return v ? *v : std::string("null");
}

}  // namespace rk::sdkbridge
