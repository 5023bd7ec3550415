#pragma once
// A text or raw-bytes asset: a bundle entry of type text or bytes, or a built-in resource. The
// bytes are kept exactly as stored; text() reads them as UTF-8 (no byte-order mark handling).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"

namespace rk::engine {

class TextAsset : public Asset {
public:
    TextAsset(std::string name, std::vector<uint8_t> bytes)
        : Asset(std::move(name)), m_bytes(std::move(bytes)) {}
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::string text() const { return std::string(m_bytes.begin(), m_bytes.end()); }
    size_t ByteSize() const override { return m_bytes.size(); }
    void Release() override {
        m_bytes.clear();
        m_bytes.shrink_to_fit();
    }

private:
    std::vector<uint8_t> m_bytes;
};

// The dependency manifest of a set of bundles: for each bundle name, the bundles it needs.
// Stored in a bundle as JSON: {"bundles": {"name": ["dependency", ...], ...}}.
class BundleManifest : public Asset {
public:
    // Throws std::invalid_argument when the JSON does not have that shape.
    static BundleManifest FromJson(std::string name, std::string_view json);

    std::vector<std::string> GetAllAssetBundles() const;
    std::vector<std::string> GetDirectDependencies(const std::string& bundle) const;
    // Every bundle reached through dependencies, nearest first, each once; cycles are cut.
    std::vector<std::string> GetAllDependencies(const std::string& bundle) const;
    void Release() override { m_deps.clear(); }

private:
    using Asset::Asset;
    std::map<std::string, std::vector<std::string>> m_deps;
};

}  // namespace rk::engine
