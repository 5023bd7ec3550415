#pragma once
// Component types by name, for AddComponent / GetComponent with a type name (scripts use these).
// Registration is one line per type, e.g. RegisterComponentType<SpinButton>("SpinButton"), made
// at start-up by the unit that owns the type; it is process-wide and survives Engine instances.
// Each type also has a full name: the engine's own types carry kEngineTypePrefix before their
// short name ("rk.engine.Transform"); the framework's are global, so their full name is the name.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "engine/Transform.h"

namespace rk::engine {

// The namespace of the engine's own type names, as in their full names.
inline constexpr std::string_view kEngineTypePrefix = "rk.engine.";

class ComponentRegistry {
public:
    struct Entry {
        std::string name;
        std::string fullName;
        // Null for abstract types and transforms (every object has exactly one).
        std::unique_ptr<Component> (*factory)() = nullptr;
        // True if the component is this type or derives from it.
        bool (*matches)(const Component*) = nullptr;
    };

    // An empty fullName means the short name is the full name.
    template <class T>
    static void Register(std::string_view name, std::string_view fullName = {}) {
        static_assert(std::is_base_of_v<Component, T>);
        Entry e;
        e.name = std::string(name);
        e.fullName = std::string(fullName.empty() ? name : fullName);
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T> &&
                      !std::is_base_of_v<Transform, T>) {
            e.factory = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        }
        e.matches = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
        Add(std::move(e));
    }

    // By short name. Entries may move when types are added: do not keep the pointer.
    static const Entry* Find(std::string_view name);
    static const Entry* FindByFullName(std::string_view fullName);
    static std::vector<std::string> Names();

private:
    static void Add(Entry entry);  // replaces an entry of the same name
};

template <class T>
void RegisterComponentType(std::string_view name) {
    ComponentRegistry::Register<T>(name);
}
// One of the engine's own types: its full name is kEngineTypePrefix + name.
template <class T>
void RegisterEngineComponentType(std::string_view name) {
    ComponentRegistry::Register<T>(name, std::string(kEngineTypePrefix) + std::string(name));
}

}  // namespace rk::engine
