#pragma once
// Rijndael with a 256-bit block and a 256-bit key (14 rounds), raw ECB blocks without padding.
// Two implementations: portable lookup tables, and the AES round instructions (picked at run time
// when the processor has them). An expanded key is immutable and may be shared across threads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace rk {

class Rijndael256 {
public:
    static constexpr size_t kBlockSize = 32;
    static constexpr size_t kKeySize = 32;
    static constexpr int kRounds = 14;

    enum class Impl { Auto, Portable, Hardware };

    // Expands a 32-byte key (the caller checks the size).
    explicit Rijndael256(std::span<const uint8_t, kKeySize> key);

    // Whole blocks, in place allowed (in == out). Hardware falls back to Portable when missing.
    void EncryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks,
                       Impl impl = Impl::Auto) const;
    void DecryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks,
                       Impl impl = Impl::Auto) const;

    // Whether this processor has the AES round instructions (and the byte shuffles they need).
    static bool HardwareAvailable();

    // Round keys as bytes: 15 encryption keys, then the decryption keys of the equivalent
    // inverse cipher (reversed, inner ones through InvMixColumns).
    struct Schedule {
        alignas(16) std::array<uint8_t, (kRounds + 1) * kBlockSize> enc;
        alignas(16) std::array<uint8_t, (kRounds + 1) * kBlockSize> dec;
    };
    const Schedule& Keys() const { return m_keys; }

private:
    Schedule m_keys;
};

namespace detail {
// The hardware path (Rijndael256Hw.cpp); only called when HardwareAvailable().
void HwEncryptBlocks(const Rijndael256::Schedule& ks, const uint8_t* in, uint8_t* out,
                     size_t blocks);
void HwDecryptBlocks(const Rijndael256::Schedule& ks, const uint8_t* in, uint8_t* out,
                     size_t blocks);
bool HwSupported();
}  // namespace detail

}  // namespace rk
