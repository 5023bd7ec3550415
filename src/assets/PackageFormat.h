#pragma once
// In-memory readers and writers of the two container formats built from the buffer encoding
// (signed 32-bit little-endian integers; texts as such a byte count and the bytes):
//
//   script package:   count, then count x (name text, length, length encrypted bytes);
//                     whatever follows the last entry is ignored.
//   packed data file: two texts, then entries (name text, length, bytes) for sign, sign + ".info"
//                     and "info.info", then, while bytes remain, the sound section (flag; when 1:
//                     text, int, count, count entries), "unpack_info.info" and the entries of
//                     "unpack_data" and "unpack_data_info.info" (each behind a flag in the plain
//                     variant, bare in the with-version variant).
//
// Readers never read past the buffer: a count or length beyond the data or a negative one ends
// the read with an error text, keeping what was read before. Results point into the source by
// offset and length. No file I/O here; pure functions, safe on any thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rk {

// A writer given something the format cannot hold (a size over 2^31 - 1, an impossible mix).
class PackageFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- script packages ----

struct ScriptPackageEntry {
    std::string name;  // exactly as stored
    size_t offset;     // of the encrypted bytes in the source
    size_t length;
};

struct ScriptPackageRead {
    int32_t count = 0;                        // as stored (0 when even that was missing)
    std::vector<ScriptPackageEntry> entries;  // read before any error
    std::optional<std::string> error;         // a format error; entries before it are kept
    size_t end = 0;                           // read position after the last entry read
};

ScriptPackageRead ReadScriptPackage(std::span<const uint8_t> data);

struct ScriptPackageInput {
    std::string_view name;
    std::span<const uint8_t> encrypted;
};
std::vector<uint8_t> WriteScriptPackage(std::span<const ScriptPackageInput> entries);

// ---- packed data files ----

enum class PackedVariant {
    Plain,        // the unpack with a sound section and flagged last two entries
    WithVersion,  // no sound section, bare last two entries
};

enum class PackedTarget {
    Sign,            // data folder / sign
    SignInfo,        // data folder / sign + ".info"
    Info,            // data folder / "info.info"
    Sound,           // data folder / "un_pack_sound" / name
    UnpackInfo,      // root data folder / "unpack_info.info"
    UnpackData,      // root data folder / "unpack_data"
    UnpackDataInfo,  // root data folder / "unpack_data_info.info"
};

// The file name a fixed target is written under; for SignInfo the suffix ".info" of the caller's
// sign; "" for Sign and Sound (named by the sign and by the entry).
std::string_view PackedTargetFile(PackedTarget target);

struct PackedItem {
    PackedTarget target;
    std::string name;  // the stored entry name: the file name for Sound, ignored for the others
    size_t offset;     // of the entry's bytes in the source
    size_t length;
    // Set for a Sound entry whose name would leave the folder (separator, "..", absolute,
    // empty): write nothing for it.
    std::optional<std::string> refused;
};

struct PackedLayout {
    PackedVariant variant = PackedVariant::Plain;
    std::vector<PackedItem> items;  // in file order, read before any error
    std::optional<std::string> error;
    size_t totalLength = 0;
    size_t end = 0;  // read position where reading stopped (bytes after it are not read)
    // The read position after entry 5 ("xxx length==="), once the first three entries are read.
    std::optional<size_t> positionAfterInfo;
    // Plain variant: bytes remained after entry 5, so the sound folder is reset; its flag when
    // it could be read.
    bool soundSection = false;
    std::optional<int32_t> soundFlag;
    // Plain variant: the flags of the last two entries when read (an entry follows only on 1).
    std::optional<int32_t> unpackDataFlag;
    std::optional<int32_t> unpackDataInfoFlag;
};

PackedLayout ReadPackedData(std::span<const uint8_t> data, PackedVariant variant);

// Empty or "." or "..", a "/" or "\" in it, a drive prefix or a NUL: the reason, else nothing.
std::optional<std::string> RefuseEntryName(std::string_view name);

struct PackedFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

struct PackedDataInput {
    std::string lead1, lead2;  // the two leading texts, read and ignored by the unpack
    std::vector<uint8_t> sign, signInfo, info;
    // Plain variant only. Absent: no section (a flag of 0 is written if later entries follow).
    std::optional<std::vector<PackedFile>> sound;
    std::string soundText;
    int32_t soundValue = 0;
    std::optional<std::vector<uint8_t>> unpackInfo;
    std::optional<std::vector<uint8_t>> unpackData;      // needs unpackInfo
    std::optional<std::vector<uint8_t>> unpackDataInfo;  // needs unpackInfo
};
// Throws PackageFormatError for what the variant cannot express (a sound section in the
// with-version variant, the last entries without unpackInfo, only one of the last two in the
// with-version variant, a refused sound name).
std::vector<uint8_t> WritePackedData(const PackedDataInput& input, PackedVariant variant);

}  // namespace rk
