#pragma once
// Script packages and packed data files. Reads packages into a table of decrypted scripts that
// the script loader serves, unpacks packed data files into folders and decrypts single files.
// One lazily made instance; its data is process-wide. Main thread only.
//
// The key texts (base/KeyTexts) are read when the class is first used.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/KeyTexts.h"
#include "core/Singleton.h"
#include "io/FileCatchData.h"

namespace rk {

class KVPackageManagerEX : public Singleton<KVPackageManagerEX> {
public:
    // The key texts (KeyTexts), under the names scripts know.
    static inline std::string& KEY = KeyTexts::script;
    static inline std::string& KEY2 = KeyTexts::spine;
    static inline std::string& ZipPassword = KeyTexts::zipPassword;
    static constexpr int32_t bundleOffSize = 17;
    static inline std::unordered_map<std::string, std::vector<uint8_t>> luaData;

    KVPackageManagerEX();
    // Reads the three key settings again (tests, or after the settings changed).
    static void LoadKeys();

    bool LoadLuaDataFromSA(const std::string& path);
    bool LoadLuaDataFromPD(const std::string& path);
    bool LoadLuaData(const std::string& path);
    bool LoadLuaDataFromResource(const std::string& path);
    // Parses a script package; throws rk::PackageError for a damaged package or a cipher error
    // for an entry that does not decrypt, keeping the entries read before it.
    bool LoadLua(const std::vector<uint8_t>* packageData);
    const std::vector<uint8_t>* GetLuaDataByName(const std::string& name) const;
    std::shared_ptr<FileCatchData> GetPBData(const std::string& path, bool isSA);
    bool UnPackByteData(const std::string& path, const std::string& sign,
                        const std::string& dataDirectoryPath, const std::string& AssetBundleKey,
                        const std::string& InfoKey);
    bool UnPackByteDataWithVersion(const std::string& path, const std::string& sign,
                                   const std::string& dataDirectoryPath, int32_t version);
    void Clear() { luaData.clear(); }
};

}  // namespace rk
