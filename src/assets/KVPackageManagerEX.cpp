/*
 * Loads encrypted script packages into memory by entry name, decrypts single data files on
 * request, and unpacks packed data files to disk. The script loaders differ only in where the
 * bytes come from; all end in LoadLua, which fills luaData for GetLuaDataByName to search.
 * Unpacking does not use luaData: it reads the layout of the whole file first, then writes each
 * item to the place its target names. Script loading reports an unreadable file by returning false
 * and a bad package by throwing, while unpacking logs a damaged layout and returns false.
 */
#include "assets/KVPackageManagerEX.h"

#include "assets/PackageFormat.h"
#include "base/AESManager.h"
#include "base/KeyTexts.h"
#include "base/PathManager.h"
#include "base/PathUtil.h"
#include "engine/AsciiCase.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Settings.h"
#include "engine/assets/AssetStore.h"
#include "io/FileManager.h"

namespace rk {

namespace Log = engine::Log;

KVPackageManagerEX::KVPackageManagerEX() {
    LoadKeys();
}

void KVPackageManagerEX::LoadKeys() {
    KeyTexts::Load();
}

// False means the file could not be read. A missing key, a failed decryption or a damaged package
// leaves as an exception from LoadLua, so callers have both to handle.
bool KVPackageManagerEX::LoadLuaDataFromSA(const std::string& path) {
    auto rec = FileManager::ReadStreamingAssets(path);
    if (!rec || !rec->state) return false;
    LoadLua(rec->Bytes());
    return true;
}

bool KVPackageManagerEX::LoadLuaDataFromPD(const std::string& path) {
    auto rec = FileManager::ReadAllBytes(path);
    if (!rec || !rec->state) return false;
    LoadLua(rec->Bytes());
    return true;
}

bool KVPackageManagerEX::LoadLuaData(const std::string& path) {
    auto rec = FileManager::ReadAllBytes(path);
    // LoadLuaDataFromPD tests the record's state and may hand LoadLua a null pointer, which counts
    // as success; here a null from SucceededBytes gives false.
    const auto* bytes = SucceededBytes(rec);
    if (!bytes) return false;
    LoadLua(bytes);
    return true;
}

bool KVPackageManagerEX::LoadLuaDataFromResource(const std::string& path) {
    auto name = PathUtil::RemoveResourcePath(path);
    // A path that yields no resource name stops here, before the asset store is asked.
    if (!name || name->empty()) return false;
    auto asset = engine::AssetStore::LoadTextResource(*name);
    if (!asset) return false;
    LoadLua(&asset->bytes());
    return true;
}

namespace {

// An entry name fit for one log line: control bytes become \xNN, long names are cut.
std::string PrintableName(std::string_view name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (char c : name.substr(0, 120)) {
        // Where char is signed, bytes from 0x80 up would be negative, pass the < 0x20 test and
        // give a bad index into kHex. As unsigned values they are copied unchanged, so UTF-8 names
        // stay readable.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            // The high four bits come first: a line feed, 0x0a, gives digits 0 and 10, written as
            // \x0a.
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    if (name.size() > 120) out += "...";
    return out;
}

}  // namespace

bool KVPackageManagerEX::LoadLua(const std::vector<uint8_t>* packageData) {
    if (!packageData) return true;
    std::span<const uint8_t> data(*packageData);
    ScriptPackageRead read = ReadScriptPackage(data);
    // The key is demanded only when there is something to decrypt, and before luaData is touched.
    if (!read.entries.empty() && KEY.empty())
        throw CipherError("no script key: set \"scriptKey\" in reelkit.json or REELKIT_SCRIPTKEY");
    for (const auto& e : read.entries) {
        try {
            // The right side is evaluated first, so when Decrypt throws, no empty entry is added
            // and an older one of that name stays. Entries stored earlier in the loop stay too. A
            // repeated name replaces the previous data.
            luaData[e.name] = AESManager::Decrypt(KEY, data, static_cast<int32_t>(e.offset),
                                                  static_cast<int32_t>(e.length));
        } catch (const CipherError& err) {
            throw CipherError("script entry \"" + PrintableName(e.name) + "\": " + err.what());
        }
    }
    // Thrown only after the loop, so the entries that were read despite the damage are already in
    // luaData when the caller sees the exception.
    if (read.error) throw PackageFormatError("damaged script package: " + *read.error);
    return true;
}

// The name is brought to lower case with dots for slashes before the search, so "UI/Main" looks
// for "ui.main". The result points into luaData: loading an entry of the same name again changes
// the bytes behind it.
const std::vector<uint8_t>* KVPackageManagerEX::GetLuaDataByName(const std::string& name) const {
    std::string key = name;
    for (char& c : key) {
        c = engine::AsciiLower(c);
        if (c == '/') c = '.';
    }
    auto it = luaData.find(key);
    if (it != luaData.end()) return &it->second;
    Log::Info("xxx error cannt find name =  " + key);
    return nullptr;
}

std::shared_ptr<FileCatchData> KVPackageManagerEX::GetPBData(const std::string& path, bool isSA) {
    auto rec = isSA ? FileManager::ReadStreamingAssets(path) : FileManager::ReadAllBytes(path);
    // Only a successful read is decrypted, with the plain bytes replacing the record's data. A
    // failed record goes back as it came, so callers must check it before using the data.
    if (const auto* bytes = SucceededBytes(rec)) rec->data = AESManager::Decrypt(KEY, *bytes);
    return rec;
}

namespace {

// Runs the unpack over a layout read and checked beforehand. Every write of a fixed entry that
// fails removes the data folder; sound entries are written on a best-effort basis.
bool Unpack(const std::string& path, const std::string& sign, const std::string& dataDir,
            PackedVariant variant) {
    // Without a data folder the targets would be "/" + name: the file-system root.
    if (dataDir.empty()) {
        Log::Error("xxx cannot unpack " + path + ": no data folder given");
        return false;
    }
    auto rec = FileManager::ReadAllBytes(path);
    const auto* bytes = SucceededBytes(rec);
    if (!bytes) return false;
    PackedLayout layout = ReadPackedData(*bytes, variant);
    // The whole layout is read before anything is written: a damaged file must not cost the
    // previous unpack.
    if (layout.error) {
        Log::Error("xxx damaged packed data file " + path + ": " + *layout.error +
                   "; nothing was written");
        return false;
    }

    // Starts from an empty folder, so files of an earlier unpack do not mix with the new ones.
    FileManager::DeleteDirectory(dataDir);
    FileManager::CreateDirectory(dataDir);
    const std::string root = PathManager::GetRootDataPath();
    const std::string soundDir = dataDir + "/un_pack_sound";
    // Writes one item straight from its slice of the packed file, without a copy; `bytes` is valid
    // as long as `rec` is held. On failure the data folder is removed and the caller's `return
    // false` ends the unpack.
    auto write = [&](const std::string& target, const PackedItem& item) {
        auto r = FileManager::WriteAllBytes(target, bytes, static_cast<int32_t>(item.offset),
                                            static_cast<int32_t>(item.length));
        if (r && r->state) return true;
        FileManager::DeleteDirectory(dataDir);
        return false;
    };
    for (const PackedItem& item : layout.items) {
        switch (item.target) {
            case PackedTarget::Sign:
                // With dataDir "/data/a" and sign "s1", this item becomes "/data/a/s1" and the
                // next case "/data/a/s1.info".
                if (!write(dataDir + "/" + sign, item)) return false;
                break;
            case PackedTarget::SignInfo:
                if (!write(dataDir + "/" + sign + ".info", item)) return false;
                break;
            case PackedTarget::Info:
                if (!write(dataDir + "/info.info", item)) return false;
                Log::Info("xxx length===" + std::to_string(layout.positionAfterInfo.value_or(0)));
                Log::Info("xxx totleLength===" + std::to_string(layout.totalLength));
                // The sound folder is made when the Info item is reached, so sound items are
                // expected after it in the layout.
                if (layout.soundSection) {
                    FileManager::DeleteDirectory(soundDir);
                    FileManager::CreateDirectory(soundDir);
                }
                break;
            case PackedTarget::Sound:
                if (item.refused) {
                    Log::Error("xxx refused sound entry name in " + path + ": " + *item.refused);
                    // Leaves the switch, not the loop: a refused name costs that one sound, and
                    // the remaining items are still written.
                    break;
                }
                FileManager::WriteAllBytes(soundDir + "/" + item.name, bytes,
                                           static_cast<int32_t>(item.offset),
                                           static_cast<int32_t>(item.length));
                break;
            case PackedTarget::UnpackInfo:
                // This target and the two below go under the root data path, not dataDir, so the
                // folder removal in `write` does not reach them.
                if (!write(root + "/unpack_info.info", item)) return false;
                break;
            case PackedTarget::UnpackData:
                if (!write(root + "/unpack_data", item)) return false;
                break;
            case PackedTarget::UnpackDataInfo:
                if (!write(root + "/unpack_data_info.info", item)) return false;
                break;
        }
    }
    return true;
}

}  // namespace

bool KVPackageManagerEX::UnPackByteData(const std::string& path, const std::string& sign,
                                        const std::string& dataDirectoryPath,
                                        const std::string& AssetBundleKey,
                                        const std::string& InfoKey) {
    // The variant only tells ReadPackedData which layout to expect; checking and writing are the
    // same for both public forms.
    return Unpack(path, sign, dataDirectoryPath, PackedVariant::Plain);
}

bool KVPackageManagerEX::UnPackByteDataWithVersion(const std::string& path, const std::string& sign,
                                                   const std::string& dataDirectoryPath,
                                                   int32_t version) {
    return Unpack(path, sign, dataDirectoryPath, PackedVariant::WithVersion);
}

}  // namespace rk
