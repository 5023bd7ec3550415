#include "base/AESManager.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "base/Md5.h"
#include "base/Rijndael256.h"

namespace rk {

namespace {

// Key texts turn into key bytes through their digest text; an empty key text has an empty one,
// as the file utilities' text digest gives.
std::string Md5Hex(std::string_view text) {
    return text.empty() ? std::string() : md5::OfText(text);
}

// Many small entries under one key are the common load, so the last few expanded keys are kept
// per thread; a key is compared in full before reuse.
class KeyCache {
public:
    const Rijndael256& Get(std::span<const uint8_t> key) {
        if (key.size() != AESManager::kKeySize)
            throw CipherError("AES key must be 32 bytes, got " + std::to_string(key.size()));
        for (size_t i = 0; i < m_used; ++i) {
            if (std::memcmp(m_slots[i].key.data(), key.data(), AESManager::kKeySize) == 0) {
                if (i) std::swap(m_slots[i], m_slots[0]);
                return *m_slots[0].cipher;
            }
        }
        if (m_used < kSlots) ++m_used;
        std::rotate(m_slots.begin(), m_slots.begin() + (m_used - 1), m_slots.begin() + m_used);
        Slot& s = m_slots[0];
        std::memcpy(s.key.data(), key.data(), AESManager::kKeySize);
        s.cipher = std::make_unique<Rijndael256>(key.first<Rijndael256::kKeySize>());
        return *s.cipher;
    }

private:
    static constexpr size_t kSlots = 4;
    struct Slot {
        std::array<uint8_t, AESManager::kKeySize> key{};
        std::unique_ptr<Rijndael256> cipher;
    };
    std::array<Slot, kSlots> m_slots;
    size_t m_used = 0;
};

const Rijndael256& CipherFor(std::span<const uint8_t> key) {
    thread_local KeyCache cache;
    return cache.Get(key);
}

// The digest of the last key text, per thread: the same text comes with every entry of a package.
const std::string& DigestFor(const std::string& key) {
    thread_local std::string lastText;
    thread_local std::string lastDigest;
    thread_local bool valid = false;
    if (!valid || key != lastText) {
        lastDigest = Md5Hex(key);
        lastText = key;
        valid = true;
    }
    return lastDigest;
}

std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace

std::string AESManager::KeyTextDigest(std::string_view key) {
    return Md5Hex(key);
}

std::vector<uint8_t> AESManager::Encrypt(const std::string& key,
                                         std::span<const uint8_t> toEncryptArray) {
    return Encrypt(Bytes(DigestFor(key)), toEncryptArray);
}

std::vector<uint8_t> AESManager::Encrypt(std::span<const uint8_t> keyArray,
                                         std::span<const uint8_t> toEncryptArray) {
    const Rijndael256& cipher = CipherFor(keyArray);
    const size_t n = toEncryptArray.size();
    const size_t pad = kBlockSize - n % kBlockSize;  // 1..32: a whole block when already aligned
    std::vector<uint8_t> out(n + pad);
    if (n) std::memcpy(out.data(), toEncryptArray.data(), n);
    std::memset(out.data() + n, static_cast<int>(pad), pad);
    cipher.EncryptBlocks(out.data(), out.data(), out.size() / kBlockSize);
    return out;
}

std::vector<uint8_t> AESManager::Decrypt(const std::string& key,
                                         std::span<const uint8_t> toEncryptArray) {
    return Decrypt(Bytes(DigestFor(key)), toEncryptArray);
}

namespace {

void CheckLength(size_t n) {
    if (n == 0 || n % AESManager::kBlockSize)
        throw CipherError("AES data length " + std::to_string(n) +
                          " is not a positive multiple of 32");
}

// Decrypts whole blocks where they lie and drops the padding.
void DecryptBuffer(const Rijndael256& cipher, std::vector<uint8_t>& out) {
    const size_t n = out.size();
    cipher.DecryptBlocks(out.data(), out.data(), n / AESManager::kBlockSize);
    const uint8_t pad = out.back();
    bool ok = pad >= 1 && pad <= AESManager::kBlockSize;
    // Checked without an early exit, so the time taken says nothing of where it failed.
    uint8_t diff = 0;
    if (ok)
        for (size_t i = n - pad; i < n; ++i) diff |= static_cast<uint8_t>(out[i] ^ pad);
    if (!ok || diff) throw CipherError("AES padding is invalid (wrong key or damaged data)");
    out.resize(n - pad);
}

}  // namespace

std::vector<uint8_t> AESManager::Decrypt(std::span<const uint8_t> keyArray,
                                         std::span<const uint8_t> toEncryptArray) {
    const Rijndael256& cipher = CipherFor(keyArray);
    CheckLength(toEncryptArray.size());
    // Copied, then decrypted in place: one pass fewer over the output than zero-filling it.
    std::vector<uint8_t> out(toEncryptArray.begin(), toEncryptArray.end());
    DecryptBuffer(cipher, out);
    return out;
}

void AESManager::DecryptInPlace(const std::string& key, std::vector<uint8_t>& data) {
    const Rijndael256& cipher = CipherFor(Bytes(DigestFor(key)));
    CheckLength(data.size());
    DecryptBuffer(cipher, data);
}

void AESManager::EncryptInPlace(const std::string& key, std::vector<uint8_t>& data) {
    const Rijndael256& cipher = CipherFor(Bytes(DigestFor(key)));
    const size_t pad = kBlockSize - data.size() % kBlockSize;
    data.resize(data.size() + pad, static_cast<uint8_t>(pad));
    cipher.EncryptBlocks(data.data(), data.data(), data.size() / kBlockSize);
}

std::vector<uint8_t> AESManager::Decrypt(const std::string& key,
                                         std::span<const uint8_t> toEncryptArray, int32_t offset,
                                         int32_t length) {
    return Decrypt(Bytes(DigestFor(key)), toEncryptArray, offset, length);
}

std::vector<uint8_t> AESManager::Decrypt(std::span<const uint8_t> keyArray,
                                         std::span<const uint8_t> toEncryptArray, int32_t offset,
                                         int32_t length) {
    if (offset < 0 || length < 0 ||
        static_cast<uint64_t>(offset) + static_cast<uint64_t>(length) > toEncryptArray.size())
        throw CipherError("AES offset " + std::to_string(offset) + " and length " +
                          std::to_string(length) + " are outside data of " +
                          std::to_string(toEncryptArray.size()) + " bytes");
    return Decrypt(
        keyArray, toEncryptArray.subspan(static_cast<size_t>(offset), static_cast<size_t>(length)));
}

}  // namespace rk
