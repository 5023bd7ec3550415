// Script surface of the cipher. Lua strings carry both key texts and byte arrays, so a string key
// is always a key text; a raw 32-byte key goes through the ...WithKeyBytes forms.
#include "base/AESManager.h"
#include "script/ManagerClass.h"

namespace rk {

void RegisterAES(script::Registry& reg) {
    using A = AESManager;
    using Bytes = std::span<const uint8_t>;
    reg.StaticClass("AESManager")
        .Static("Encrypt", [](const std::string& key, Bytes data) { return A::Encrypt(key, data); },
                {"key", "toEncryptArray"})
        .Static("Decrypt", [](const std::string& key, Bytes data) { return A::Decrypt(key, data); },
                {"key", "toEncryptArray"})
        .Static("Decrypt",
                [](const std::string& key, Bytes data, int32_t offset, int32_t length) {
                    return A::Decrypt(key, data, offset, length);
                },
                {"key", "toEncryptArray", "offset", "length"})
        .Static("EncryptWithKeyBytes", [](Bytes key, Bytes data) { return A::Encrypt(key, data); },
                {"keyArray", "toEncryptArray"})
        .Static("DecryptWithKeyBytes", [](Bytes key, Bytes data) { return A::Decrypt(key, data); },
                {"keyArray", "toEncryptArray"})
        .Static("DecryptWithKeyBytes",
                [](Bytes key, Bytes data, int32_t offset, int32_t length) {
                    return A::Decrypt(key, data, offset, length);
                },
                {"keyArray", "toEncryptArray", "offset", "length"});
}

}  // namespace rk
