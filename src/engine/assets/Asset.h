#pragma once
// Base of every loadable asset (text assets, textures, bundle manifests). Plain objects shared
// through std::shared_ptr: asset storage keeps what it loaded until it is unloaded, scripts and
// widgets keep what they hold. Main thread only.
#include <cstddef>
#include <string>

namespace rk::engine {

class Asset {
public:
    virtual ~Asset() = default;
    const std::string& name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    // Bytes of content held (for unloading decisions and reports).
    virtual size_t ByteSize() const { return 0; }
    // Drops the content: used when a bundle is unloaded together with what it loaded.
    virtual void Release() {}

protected:
    Asset() = default;
    explicit Asset(std::string name) : m_name(std::move(name)) {}
    Asset(const Asset&) = default;
    Asset(Asset&&) = default;
    Asset& operator=(const Asset&) = default;
    Asset& operator=(Asset&&) = default;

private:
    std::string m_name;
};

}  // namespace rk::engine
