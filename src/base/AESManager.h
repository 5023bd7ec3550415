#pragma once
// The cipher of script packages and encrypted files: Rijndael with a 256-bit block and a 256-bit
// key, ECB, PKCS7 padding (every encrypted blob is a non-empty multiple of 32 bytes). A key text
// stands for the 32 ASCII bytes of the lower-case hex MD5 of its UTF-8 bytes; an empty text gives
// an empty digest and so an invalid key. Static and safe on any thread (key caches are per thread).
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rk {

// Every cipher failure: invalid key size, a length that is not a whole number of blocks, bad
// padding (wrong key or damaged data), an offset or length outside the data.
class CipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AESManager {
public:
    static constexpr size_t kBlockSize = 32;
    static constexpr size_t kKeySize = 32;

    static std::vector<uint8_t> Encrypt(const std::string& key,
                                        std::span<const uint8_t> toEncryptArray);
    static std::vector<uint8_t> Encrypt(std::span<const uint8_t> keyArray,
                                        std::span<const uint8_t> toEncryptArray);

    static std::vector<uint8_t> Decrypt(const std::string& key,
                                        std::span<const uint8_t> toEncryptArray);
    static std::vector<uint8_t> Decrypt(std::span<const uint8_t> keyArray,
                                        std::span<const uint8_t> toEncryptArray);
    // Decrypts `length` bytes starting at `offset` of the array.
    static std::vector<uint8_t> Decrypt(const std::string& key,
                                        std::span<const uint8_t> toEncryptArray, int32_t offset,
                                        int32_t length);
    static std::vector<uint8_t> Decrypt(std::span<const uint8_t> keyArray,
                                        std::span<const uint8_t> toEncryptArray, int32_t offset,
                                        int32_t length);

    // The same in the caller's buffer, for large data: nothing is copied, and encrypting grows
    // the buffer by the padding only (within its capacity when it has 32 bytes to spare). After
    // a CipherError the buffer's content is unspecified.
    static void EncryptInPlace(const std::string& key, std::vector<uint8_t>& data);
    static void DecryptInPlace(const std::string& key, std::vector<uint8_t>& data);

    // The key bytes a key text stands for: its lower-case hex MD5 text (empty for an empty text).
    static std::string KeyTextDigest(std::string_view key);
};

}  // namespace rk
