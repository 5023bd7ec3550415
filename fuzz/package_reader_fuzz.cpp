// The script package reader on arbitrary bytes: it never reads past the buffer, keeps entries in
// file order inside it, and either reads all `count` entries or reports why not. A few entries
// are also decrypted, so the cipher sees arbitrary lengths and contents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "assets/PackageFormat.h"
#include "base/AESManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const rk::ScriptPackageRead r = rk::ReadScriptPackage(bytes);
    size_t pos = size >= 4 ? 4 : 0;
    for (const auto& e : r.entries) {
        // Each entry follows the previous one: name text, length, data.
        if (e.offset != pos + 8 + e.name.size() || e.offset + e.length > size) std::abort();
        pos = e.offset + e.length;
    }
    if (r.end > size || (!r.entries.empty() && r.end != pos)) std::abort();
    if (!r.error && static_cast<size_t>(r.count) != r.entries.size()) std::abort();
    if (r.error && r.error->empty()) std::abort();
    int decrypted = 0;
    for (const auto& e : r.entries) {
        if (++decrypted > 4) break;
        try {
            auto plain =
                rk::AESManager::Decrypt(std::string("k"), bytes, static_cast<int32_t>(e.offset),
                                        static_cast<int32_t>(e.length));
            if (plain.size() >= e.length) std::abort();  // padding always removes a byte
        } catch (const rk::CipherError&) {
        }
    }
    return 0;
}
