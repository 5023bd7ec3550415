#pragma once
// An open bundle file (docs/bundle-format.md): the index is read when it opens, each asset's
// bytes when that asset is loaded, nothing else. Loaded assets are kept (a second load of a name
// gives the same object) until the bundle is unloaded or they are unused (AssetStore).
// An asset itself (so it reaches scripts as any loaded object does); asset storage holds every open
// bundle until it is unloaded. Main thread only.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/BundleFormat.h"

namespace rk::engine {

// Random access to the bytes of a bundle file.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Reads exactly out.size() bytes at `offset`; false when the source cannot.
    virtual bool ReadAt(uint64_t offset, std::span<uint8_t> out) = 0;
    uint64_t BytesRead() const { return m_bytesRead; }

protected:
    uint64_t m_bytesRead = 0;
};

// A file (kept open while the bundle is) or, below a zipped package data folder, the entry.
std::unique_ptr<ByteSource> OpenByteSource(const std::string& path, std::string* error);
std::unique_ptr<ByteSource> MemoryByteSource(std::vector<uint8_t> bytes);

class Bundle : public Asset {
public:
    // Reads the header and index found at `offset` of `source`; none with `error` set when
    // the bundle data does not start there, is truncated or damaged.
    static std::shared_ptr<Bundle> Open(std::unique_ptr<ByteSource> source, std::string path,
                                        uint64_t offset, std::string* error);
    ~Bundle() override;
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    // name() is the file name.
    const std::string& path() const { return m_path; }
    uint64_t offset() const { return m_offset; }
    bool IsUnloaded() const { return !m_source; }

    // Names as stored, in index order.
    std::vector<std::string> GetAllAssetNames() const;
    // A name matches, ignoring ASCII case, the stored name, the stored name without its
    // extension, or its last path part with or without extension (the first entry wins).
    const bundle::Entry* Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }

    // Loads (or gives the already loaded) asset; none with `error` set for an unknown name, an
    // unloaded bundle, damaged bytes or an undecodable image.
    std::shared_ptr<Asset> LoadAsset(std::string_view name, std::string* error = nullptr);
    // Closes the file. With `unloadAllLoadedObjects`, the assets it loaded drop their content.
    void Unload(bool unloadAllLoadedObjects);
    // Forgets loaded assets that nobody else holds; returns how many.
    size_t UnloadUnused();
    size_t LoadedCount() const { return m_loaded.size(); }

    // Bytes read from the file since it opened (index and assets).
    uint64_t BytesRead() const { return m_bytesRead; }

private:
    Bundle() = default;
    std::unique_ptr<ByteSource> m_source;
    std::string m_path;
    uint64_t m_offset = 0;
    uint64_t m_dataStart = 0;  // file offset of the first asset byte
    uint64_t m_bytesRead = 0;
    std::vector<bundle::Entry> m_entries;
    std::unordered_map<std::string, size_t> m_byName;  // folded names and aliases
    std::unordered_map<size_t, std::shared_ptr<Asset>> m_loaded;
};

// Decodes an asset of the given type from its bytes; none with `error` set.
std::shared_ptr<Asset> DecodeAsset(const std::string& name, bundle::AssetType type,
                                   std::vector<uint8_t> bytes, std::string* error);

}  // namespace rk::engine
