// The encrypted-file readers of the file utilities.
#include "base/AESManager.h"
#include "base/KeyTexts.h"
#include "engine/assets/TextAsset.h"
#include "io/FileManager.h"
#include "io/FileUtils.h"

namespace rk {

namespace {

// Gives no value when there is no record or its state is false. Otherwise the result is whatever
// AESManager::Decrypt returns for the bytes.
std::optional<std::vector<uint8_t>> Decrypted(const std::string& key, const FileRecord& rec) {
    if (!rec || !rec->state) return std::nullopt;
    static const std::vector<uint8_t> kEmpty;
    // A successful record without a buffer is decrypted as zero bytes. Since kEmpty is a static
    // object, both branches yield a reference and the file's bytes are not copied here.
    const std::vector<uint8_t>* bytes = rec->Bytes();
    return AESManager::Decrypt(key, bytes ? *bytes : kEmpty);
}

// Passes a missing result through, so callers can chain a failed read or decryption without
// testing it first.
std::optional<std::string> AsText(std::optional<std::vector<uint8_t>> bytes) {
    if (!bytes) return std::nullopt;
    return FileManager::GetStringByBytes(&*bytes);
}

}  // namespace

std::optional<std::vector<uint8_t>> FileUtils::GetPdAesBytes(const std::string& key,
                                                             const std::string& path) {
    // Checked before the read, so an empty key or path never touches the disk.
    if (key.empty() || path.empty()) return std::nullopt;
    return Decrypted(key, FileManager::ReadAllBytes(path));
}

std::optional<std::string> FileUtils::GetPdAesString(const std::string& key,
                                                     const std::string& path) {
    return AsText(GetPdAesBytes(key, path));
}

std::optional<std::string> FileUtils::GetSaAesString(const std::string& key,
                                                     const std::string& path) {
    if (key.empty() || path.empty()) return std::nullopt;
    return AsText(Decrypted(key, FileManager::ReadStreamingAssets(path)));
}

std::optional<std::string> FileUtils::GetAesStringByTextAsset(
    const std::shared_ptr<engine::TextAsset>& asset) {
    // A missing asset and one without bytes both give no value, before any decryption.
    if (!asset || asset->bytes().empty()) return std::nullopt;
    return AsText(AESManager::Decrypt(KeyTexts::script, asset->bytes()));
}

}  // namespace rk
