/*
 * Holds the process-wide list of component types and looks them up by linear search over short or
 * full names.
 */
#include "engine/ComponentRegistry.h"

namespace rk::engine {

namespace {
std::vector<ComponentRegistry::Entry>& Entries() {
    // Built on the first call, so types can register during static initialisation whatever order
    // the units run in.
    static std::vector<ComponentRegistry::Entry> entries;
    return entries;
}
}  // namespace

void ComponentRegistry::Add(Entry entry) {
    for (auto& e : Entries()) {
        if (e.name == entry.name) {
            // Replaced in place, so the entry keeps its position in Names().
            e = std::move(entry);
            return;
        }
    }
    Entries().push_back(std::move(entry));
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view name) {
    for (const auto& e : Entries()) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

const ComponentRegistry::Entry* ComponentRegistry::FindByFullName(std::string_view fullName) {
    for (const auto& e : Entries()) {
        if (e.fullName == fullName) return &e;
    }
    return nullptr;
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> names;
    for (const auto& e : Entries()) names.push_back(e.name);
    return names;
}

}  // namespace rk::engine
