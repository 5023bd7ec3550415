#pragma once
// Component types by name, for AddComponent / GetComponent with a type name (scripts use these).
// Registration is one line per type, e.g. RegisterComponentType<SpinButton>("SpinButton"), made
// at start-up by the unit that owns the type; it is process-wide and survives Engine instances.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "engine/Transform.h"

namespace rk::engine {

class ComponentRegistry {
public:
    struct Entry {
        std::string name;
        // Null for abstract types and transforms (every object has exactly one).
        std::unique_ptr<Component> (*factory)() = nullptr;
        // True if the component is this type or derives from it.
        bool (*matches)(const Component*) = nullptr;
    };

    template <class T>
    static void Register(std::string_view name) {
        static_assert(std::is_base_of_v<Component, T>);
        Entry e;
        e.name = std::string(name);
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T> &&
                      !std::is_base_of_v<Transform, T>) {
            e.factory = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        }
        e.matches = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
        Add(std::move(e));
    }

    static const Entry* Find(std::string_view name);
    static std::vector<std::string> Names();

private:
    static void Add(Entry entry);  // replaces an entry of the same name
};

template <class T>
void RegisterComponentType(std::string_view name) {
    ComponentRegistry::Register<T>(name);
}

}  // namespace rk::engine
