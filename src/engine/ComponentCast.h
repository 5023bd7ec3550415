#pragma once
// A dynamic_cast from Component to one of its subclasses, remembered per dynamic type: walks
// over a whole UI tree every frame otherwise spend much of their time in the casts. Main thread
// only, like those walks.
#include <array>
#include <cstddef>
#include <type_traits>
#include <typeinfo>

#include "engine/Component.h"

namespace rk::engine {

template <class T>
T* CachedCast(Component* c) {
    static_assert(std::is_base_of_v<Component, T>, "a Component subclass");
    struct Entry {
        const std::type_info* type = nullptr;
        bool is = false;
    };
    static std::array<Entry, 16> cache;
    static size_t next = 0;
    if (!c) return nullptr;
    const std::type_info* type = &typeid(*c);
    for (const Entry& e : cache)
        if (e.type == type) return e.is ? static_cast<T*>(c) : nullptr;
    T* cast = dynamic_cast<T*>(c);
    cache[next++ % cache.size()] = {type, cast != nullptr};
    return cast;
}

}  // namespace rk::engine
