#pragma once
// reelkit's bundle container (docs/bundle-format.md): a header, an index of named assets, then
// the assets' bytes. Everything here works on bytes already read, so a reader can fetch the
// header, then the index, then one asset, and nothing else. Any thread; no shared state.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rk::engine::bundle {

inline constexpr uint8_t kMagic[4] = {'R', 'K', 'B', 'N'};
inline constexpr uint32_t kVersion = 1;
inline constexpr size_t kHeaderSize = 28;
inline constexpr size_t kEntryFixedSize = 24;
inline constexpr size_t kMaxNameLength = 1024;

enum class AssetType : uint8_t {
    Text = 1,      // loads as a TextAsset
    Bytes = 2,     // loads as a TextAsset (raw bytes, no text expected)
    Image = 3,     // PNG bytes, loads as a Texture
    Manifest = 4,  // JSON dependency manifest, loads as a BundleManifest
};
const char* TypeName(AssetType type);
bool KnownType(uint8_t type);

struct Header {
    uint32_t count = 0;
    uint32_t indexSize = 0;
    uint32_t indexCrc = 0;
    uint64_t dataSize = 0;
    // Bytes from the start of the bundle data to the first asset byte.
    uint64_t DataStart() const { return kHeaderSize + uint64_t(indexSize); }
};

struct Entry {
    std::string name;
    AssetType type = AssetType::Bytes;
    uint64_t offset = 0;  // from the start of the data area
    uint64_t size = 0;
    uint32_t crc = 0;
};

// `available`: bytes of the file from the bundle's start to its end, so a header that claims more
// than the file holds is refused before anything else is read.
std::optional<Header> ParseHeader(std::span<const uint8_t> bytes, uint64_t available,
                                  std::string* error);
// Checks the index checksum, every entry's bounds and that names are unique (ignoring case).
std::optional<std::vector<Entry>> ParseIndex(const Header& header, std::span<const uint8_t> index,
                                             std::string* error);

uint32_t Crc32(std::span<const uint8_t> bytes);
// Lower-case ASCII form used to look names up.
std::string FoldName(std::string_view name);

struct Input {
    std::string name;
    AssetType type = AssetType::Bytes;
    std::vector<uint8_t> bytes;
};
// A whole bundle file: `prefix` first (its bytes are not read back), then the bundle data.
// Throws std::invalid_argument on an empty, over-long or repeated name.
std::vector<uint8_t> Write(const std::vector<Input>& assets, std::span<const uint8_t> prefix);

}  // namespace rk::engine::bundle
