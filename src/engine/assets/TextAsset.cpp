/*
 * Builds a dependency manifest from JSON and answers questions about it. FromJson checks the shape
 * while it fills a map from bundle name to dependency list, and the three getters read that map
 * and return copies. Names are matched exactly, case included.
 */
#include "engine/assets/TextAsset.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <set>
#include <stdexcept>

#include "engine/JsonInput.h"

namespace rk::engine {

BundleManifest BundleManifest::FromJson(std::string name, std::string_view json) {
    std::string why;
    std::optional<nlohmann::json> parsed = ParseOutsideJson(json, &why);
    if (!parsed || !parsed->is_object())
        throw std::invalid_argument("manifest " + name + " is not a JSON object" +
                                    (why.empty() ? std::string() : " (" + why + ")"));
    nlohmann::json& doc = *parsed;
    auto it = doc.find("bundles");
    if (it == doc.end() || !it->is_object())
        throw std::invalid_argument("manifest " + name + " has no \"bundles\" object");
    // `name` is moved away here, so the messages further down use only the bundle's name.
    BundleManifest m(std::move(name));
    for (const auto& [bundle, deps] : it->items()) {
        if (!deps.is_array())
            throw std::invalid_argument("manifest entry " + bundle + " is not a list");
        // Creates the entry even for an empty list, so a bundle without dependencies still shows
        // up in GetAllAssetBundles.
        auto& list = m.m_deps[bundle];
        for (const auto& d : deps) {
            if (!d.is_string())
                throw std::invalid_argument("manifest entry " + bundle + " holds a non-text");
            list.push_back(d.get<std::string>());
        }
    }
    return m;
}

std::vector<std::string> BundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    for (const auto& [name, deps] : m_deps) out.push_back(name);
    return out;
}

std::vector<std::string> BundleManifest::GetDirectDependencies(const std::string& bundle) const {
    auto it = m_deps.find(bundle);
    return it == m_deps.end() ? std::vector<std::string>{} : it->second;
}

// A breadth-first walk: with a: [b, c], b: [d], c: [d] and d: [a], asking for a gives b, c, d.
std::vector<std::string> BundleManifest::GetAllDependencies(const std::string& bundle) const {
    std::vector<std::string> out;
    // Starting with the bundle itself in `seen` keeps it out of its own result when a cycle leads
    // back to it.
    std::set<std::string> seen{bundle};
    std::deque<std::string> queue{bundle};
    while (!queue.empty()) {
        std::string next = std::move(queue.front());
        queue.pop_front();
        auto it = m_deps.find(next);
        // A name that is only listed as a dependency has no entry of its own; it stays in the
        // result but leads no further.
        if (it == m_deps.end()) continue;
        for (const auto& d : it->second)
            if (seen.insert(d).second) {
                out.push_back(d);
                queue.push_back(d);
            }
    }
    return out;
}

}  // namespace rk::engine
