// The hardware path: the 256-bit state lives in two 128-bit registers (columns 0-3 and 4-7). The
// AES round instruction shifts rows within one register only, so before each round a blend
// swaps the bytes that cross between the halves and a shuffle moves them to where the 128-bit
// row shift will put them at the 8-column offsets (0, 1, 3, 4). The substitution is per byte, so
// permuting first gives the same result. Decryption does the same for the inverse row shift.
// Compiled with a target attribute so the build needs no special flags; only called after CPUID.
#include "base/Rijndael256.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define RK_HW_X86 1
#endif

namespace rk::detail {

#if RK_HW_X86

bool HwSupported() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool aes = c & (1u << 25), sse41 = c & (1u << 19), ssse3 = c & (1u << 9);
    return aes && sse41 && ssse3;
}

namespace {

#define RK_HW_TARGET __attribute__((target("aes,sse4.1,ssse3")))

// Interleaving independent blocks hides the latency of the round instruction.
constexpr size_t kLanes = 4;

template <bool kEncrypt, size_t N>
RK_HW_TARGET inline void Blocks(const uint8_t* keys, const uint8_t* in, uint8_t* out) {
    // Byte i of the blend mask set: that byte comes from the other half (high bit picks it).
    const __m128i blend =
        kEncrypt
            ? _mm_setr_epi8(0, -128, -128, -128, 0, 0, -128, -128, 0, 0, -128, -128, 0, 0, 0, -128)
            : _mm_setr_epi8(0, 0, 0, -128, 0, 0, -128, -128, 0, 0, -128, -128, 0, -128, -128, -128);
    const __m128i shuf = kEncrypt
                             ? _mm_setr_epi8(0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2, 3)
                             : _mm_setr_epi8(0, 1, 14, 15, 4, 5, 2, 3, 8, 9, 6, 7, 12, 13, 10, 11);
    auto key = [keys](int i) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(keys + 16 * i));
    };
    __m128i lo[N], hi[N];
    const __m128i k0 = key(0), k1 = key(1);
    for (size_t n = 0; n < N; ++n) {
        lo[n] = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32 * n)), k0);
        hi[n] =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32 * n + 16)), k1);
    }
    for (int round = 1; round <= Rijndael256::kRounds; ++round) {
        const __m128i ka = key(2 * round), kb = key(2 * round + 1);
        for (size_t n = 0; n < N; ++n) {
            __m128i a = _mm_shuffle_epi8(_mm_blendv_epi8(lo[n], hi[n], blend), shuf);
            __m128i b = _mm_shuffle_epi8(_mm_blendv_epi8(hi[n], lo[n], blend), shuf);
            if (round < Rijndael256::kRounds) {
                lo[n] = kEncrypt ? _mm_aesenc_si128(a, ka) : _mm_aesdec_si128(a, ka);
                hi[n] = kEncrypt ? _mm_aesenc_si128(b, kb) : _mm_aesdec_si128(b, kb);
            } else {
                lo[n] = kEncrypt ? _mm_aesenclast_si128(a, ka) : _mm_aesdeclast_si128(a, ka);
                hi[n] = kEncrypt ? _mm_aesenclast_si128(b, kb) : _mm_aesdeclast_si128(b, kb);
            }
        }
    }
    for (size_t n = 0; n < N; ++n) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32 * n), lo[n]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32 * n + 16), hi[n]);
    }
}

template <bool kEncrypt>
RK_HW_TARGET void Run(const uint8_t* keys, const uint8_t* in, uint8_t* out, size_t blocks) {
    size_t b = 0;
    for (; b + kLanes <= blocks; b += kLanes)
        Blocks<kEncrypt, kLanes>(keys, in + 32 * b, out + 32 * b);
    for (; b < blocks; ++b) Blocks<kEncrypt, 1>(keys, in + 32 * b, out + 32 * b);
}

}  // namespace

void HwEncryptBlocks(const Rijndael256::Schedule& ks, const uint8_t* in, uint8_t* out,
                     size_t blocks) {
    Run<true>(ks.enc.data(), in, out, blocks);
}

void HwDecryptBlocks(const Rijndael256::Schedule& ks, const uint8_t* in, uint8_t* out,
                     size_t blocks) {
    Run<false>(ks.dec.data(), in, out, blocks);
}

#else

bool HwSupported() {
    return false;
}
void HwEncryptBlocks(const Rijndael256::Schedule&, const uint8_t*, uint8_t*, size_t) {}
void HwDecryptBlocks(const Rijndael256::Schedule&, const uint8_t*, uint8_t*, size_t) {}

#endif

}  // namespace rk::detail
