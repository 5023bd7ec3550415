#pragma once
// What the SDK bridge components share: one-shot calls of stored callbacks and the texts of
// their log lines.
#include <optional>
#include <string>
#include <utility>

namespace rk::sdkbridge {

// Takes the stored callback, empties the field, then calls it when it was set: the callback may
// store a new one of the same kind.
template <class Cb, class... A>
void CallOnce(Cb& field, A&&... args) {
    Cb cb = std::move(field);
    field = nullptr;
    if (cb) cb(std::forward<A>(args)...);
}

// A kept callback: called when set, stays stored. A copy runs, so replacing it inside is safe.
template <class Cb, class... A>
void CallKept(const Cb& field, A&&... args) {
    Cb cb = field;
    if (cb) cb(std::forward<A>(args)...);
}

inline const char* BoolText(bool v) {
    return v ? "True" : "False";
}

inline std::string OrNull(const std::optional<std::string>& v) {
    return v ? *v : std::string("null");
}

}  // namespace rk::sdkbridge
