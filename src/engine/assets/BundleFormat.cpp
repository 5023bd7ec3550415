/*
 * Turns bundle bytes into a header and index, and builds the same layout from assets in memory. A
 * reader calls ParseHeader first, since ParseIndex needs the index size, checksum, entry count and
 * data size it returns. The parsers report damage through an empty optional and an error text,
 * while Write throws on a bad name. Both sides apply the same name rules, and numbers are stored
 * lowest byte first.
 */
#include "engine/assets/BundleFormat.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>
#include <unordered_set>

namespace rk::engine::bundle {

namespace {

// Each byte is widened before its shift, because a plain uint8_t promotes to signed int and a top
// byte of 0x80 or more would reach the sign bit at << 24. The caller must have checked that four
// bytes are there.
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint64_t U64(const uint8_t* p) {
    return uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32;
}
// Appends the low `bytes` bytes of v, lowest first, so it mirrors U16, U32 and U64: Put(out,
// 0x0102, 2) appends 02 then 01.
void Put(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// T appears only in the return type, so callers have to name it, as in Fail<Header>. A null
// `error` just drops the text.
template <class T>
std::optional<T> Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
}

}  // namespace

const char* TypeName(AssetType type) {
    switch (type) {
        case AssetType::Text:
            return "text";
        case AssetType::Bytes:
            return "bytes";
        case AssetType::Image:
            return "image";
        case AssetType::Manifest:
            return "manifest";
    }
    return "unknown";
}

// The range has to follow the AssetType values: ParseIndex relies on it before casting a raw byte
// to the enum.
bool KnownType(uint8_t type) {
    return type >= 1 && type <= 4;
}

// The running value is passed back into zlib for each piece, so the result equals one pass over
// the whole span; 2.5 GiB goes in as 1, 1 and 0.5 GiB. An empty span gives 0.
uint32_t Crc32(std::span<const uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes 32-bit lengths: feed large spans in pieces.
    while (!bytes.empty()) {
        size_t n = std::min<size_t>(bytes.size(), 1u << 30);
        crc = crc32(crc, bytes.data(), static_cast<uInt>(n));
        bytes = bytes.subspan(n);
    }
    return static_cast<uint32_t>(crc);
}

// Only A to Z change, whatever the locale, so the bytes of multi-byte UTF-8 characters stay as
// they are: "Icon.PNG" becomes "icon.png".
std::string FoldName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::optional<Header> ParseHeader(std::span<const uint8_t> bytes, uint64_t available,
                                  std::string* error) {
    // Both lengths matter: `bytes` is what gets read here, and `available` must cover the header
    // or the subtraction for `room` would wrap.
    if (bytes.size() < kHeaderSize || available < kHeaderSize)
        return Fail<Header>(error, "no bundle data at the offset (too short)");
    if (std::memcmp(bytes.data(), kMagic, 4) != 0)
        return Fail<Header>(error, "no bundle data at the offset");
    uint32_t version = U32(bytes.data() + 4);
    if (version != kVersion)
        return Fail<Header>(
            error, "bundle format version " + std::to_string(version) + " is not supported");
    Header h;
    h.count = U32(bytes.data() + 8);
    h.indexSize = U32(bytes.data() + 12);
    h.indexCrc = U32(bytes.data() + 16);
    h.dataSize = U64(bytes.data() + 20);
    uint64_t room = available - kHeaderSize;
    if (h.indexSize > room) return Fail<Header>(error, "truncated bundle (index)");
    // Subtracting from `room`, which the line before makes sure cannot go below zero, avoids the
    // overflow that indexSize + dataSize could have with a huge dataSize.
    if (h.dataSize > room - h.indexSize) return Fail<Header>(error, "truncated bundle (data)");
    // Each entry takes at least 24 index bytes, so 10 entries need an indexSize of 240 or more.
    // This also bounds the reserve in ParseIndex by the real index size; the product is taken in
    // 64 bits so a large count cannot wrap.
    if (uint64_t(h.count) * kEntryFixedSize > h.indexSize)
        return Fail<Header>(error, "damaged bundle index (count)");
    return h;
}

std::optional<std::vector<Entry>> ParseIndex(const Header& header, std::span<const uint8_t> index,
                                             std::string* error) {
    using R = std::vector<Entry>;
    if (index.size() != header.indexSize) return Fail<R>(error, "truncated bundle (index)");
    // The checksum shows only that the bytes match the header, so the fields are still checked one
    // by one below.
    if (Crc32(index) != header.indexCrc) return Fail<R>(error, "damaged bundle index (checksum)");
    R entries;
    entries.reserve(header.count);
    std::unordered_set<std::string> seen;
    size_t pos = 0;
    for (uint32_t i = 0; i < header.count; ++i) {
        // pos stays at or below index.size(), so the difference cannot wrap. The entry's fixed
        // part is 24 bytes: type, a zero byte, name length (2), offset (8), size (8) and checksum
        // (4), with the name right after it.
        if (index.size() - pos < kEntryFixedSize)
            return Fail<R>(error, "damaged bundle index (entry " + std::to_string(i) + ")");
        const uint8_t* p = index.data() + pos;
        Entry e;
        uint8_t type = p[0];
        size_t nameLength = U16(p + 2);
        e.offset = U64(p + 4);
        e.size = U64(p + 12);
        // Only carried along here: the asset's bytes are not at hand, so this value is not
        // compared with them in this function.
        e.crc = U32(p + 20);
        pos += kEntryFixedSize;
        if (!KnownType(type) || p[1] != 0)
            return Fail<R>(error, "damaged bundle index (type of entry " + std::to_string(i) + ")");
        e.type = static_cast<AssetType>(type);
        if (nameLength == 0 || nameLength > kMaxNameLength || index.size() - pos < nameLength)
            return Fail<R>(error, "damaged bundle index (name of entry " + std::to_string(i) + ")");
        e.name.assign(reinterpret_cast<const char*>(index.data() + pos), nameLength);
        pos += nameLength;
        if (e.name.find('\0') != std::string::npos)
            return Fail<R>(error, "damaged bundle index (name of entry " + std::to_string(i) + ")");
        // Written without offset + size, which could wrap. With dataSize 100, offset 90 and size
        // 10 pass, while size 11 fails; an empty asset at offset 100 is accepted.
        if (e.offset > header.dataSize || e.size > header.dataSize - e.offset)
            return Fail<R>(error, "damaged bundle index (bounds of " + e.name + ")");
        // Folded names are compared, so "A.txt" and "a.txt" count as the same name.
        if (!seen.insert(FoldName(e.name)).second)
            return Fail<R>(error, "damaged bundle index (" + e.name + " given twice)");
        entries.push_back(std::move(e));
    }
    // Entries must fill the index exactly; leftover bytes mean that count and indexSize disagree.
    if (pos != index.size()) return Fail<R>(error, "damaged bundle index (trailing bytes)");
    return entries;
}

// The index is built first because the header in front of it holds its size and checksum. Assets
// "a" (3 bytes) and "b" (5 bytes) get offsets 0 and 3, an index of 2 * (24 + 1) = 50 bytes and a
// dataSize of 8, so the bundle takes 28 + 50 + 8 = 86 bytes after the prefix.
std::vector<uint8_t> Write(const std::vector<Input>& assets, std::span<const uint8_t> prefix) {
    std::vector<uint8_t> index;
    std::unordered_set<std::string> seen;
    uint64_t offset = 0;
    for (const auto& a : assets) {
        if (a.name.empty() || a.name.size() > kMaxNameLength ||
            a.name.find('\0') != std::string::npos)
            throw std::invalid_argument("bundle asset name is empty, too long or holds NUL: " +
                                        a.name);
        if (!seen.insert(FoldName(a.name)).second)
            throw std::invalid_argument("bundle asset name given twice: " + a.name);
        index.push_back(static_cast<uint8_t>(a.type));
        index.push_back(0);
        Put(index, a.name.size(), 2);
        Put(index, offset, 8);
        Put(index, a.bytes.size(), 8);
        Put(index, Crc32(a.bytes), 4);
        index.insert(index.end(), a.name.begin(), a.name.end());
        // Offsets count from the start of the data area, so the prefix does not shift them. After
        // the loop this is the total written as dataSize.
        offset += a.bytes.size();
    }
    std::vector<uint8_t> out(prefix.begin(), prefix.end());
    out.reserve(out.size() + kHeaderSize + index.size() + offset);
    out.insert(out.end(), kMagic, kMagic + 4);
    Put(out, kVersion, 4);
    Put(out, assets.size(), 4);
    Put(out, index.size(), 4);
    Put(out, Crc32(index), 4);
    Put(out, offset, 8);
    out.insert(out.end(), index.begin(), index.end());
    // Same order as the index loop, without padding, or the stored offsets would point at the
    // wrong bytes.
    for (const auto& a : assets) out.insert(out.end(), a.bytes.begin(), a.bytes.end());
    return out;
}

}  // namespace rk::engine::bundle
