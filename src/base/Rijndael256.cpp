/*
 * Encrypts and decrypts 32-byte blocks, either with lookup tables built at compile time or through
 * the hardware functions. The constructor expands the key once into two byte schedules, one for
 * each direction, and nothing changes them afterwards. Each block call picks the path; the
 * portable one loads its schedule into words and runs PortableBlock on one block after another.
 * The decryption keys are stored in the order of use, so both directions walk their schedule
 * upwards.
 */
#include "base/Rijndael256.h"

#include <cstring>

namespace rk {

namespace {

// State and round keys are 8 column words; byte r of a column (row r) sits at bits 8r..8r+7,
// which is the byte order of the block in memory read little-endian.
constexpr uint8_t Xtime(uint8_t x) {
    // Doubles in GF(2^8): when the top bit is shifted out, 0x1b folds it back into the byte, so
    // 0x80 becomes 0x1b.
    return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

// Shift-and-add multiplication in the same field, where adding is xor: Mul(s, 3) is s ^ Xtime(s).
constexpr uint8_t Mul(uint8_t a, uint8_t b) {
    uint8_t r = 0;
    while (b) {
        if (b & 1) r ^= a;
        a = Xtime(a);
        b >>= 1;
    }
    return r;
}

// Each te or td entry joins the byte substitution with the column mix for one input byte. Table k
// is table 0 rotated by k bytes, so a round looks up a row k byte directly in table k.
struct Tables {
    uint8_t sbox[256];
    uint8_t inv[256];
    uint32_t te[4][256];
    uint32_t td[4][256];
};

constexpr uint32_t Rotl(uint32_t v, int n) {
    // n must be 1 to 31, since a shift by 32 is undefined; MakeTables therefore handles k = 0
    // apart.
    return (v << n) | (v >> (32 - n));
}

constexpr Tables MakeTables() {
    Tables t{};
    // Walk the field by powers of 3 (p) and of its inverse (q), so q = 1/p at every step; the
    // S-box is the affine map of the inverse. Cheap enough for any compiler's constexpr limits.
    uint8_t p = 1, q = 1;
    // 3 generates all 255 nonzero field elements, so p returns to 1 only after each of them got
    // its entry. Zero has no inverse and is set after the loop.
    do {
        p = static_cast<uint8_t>(p ^ Xtime(p));
        // These steps divide q by 3. In the first pass 1 becomes 3, 0x0f, 0xff and then 0xf6, and
        // 3 times 0xf6 is 1 in the field.
        q = static_cast<uint8_t>(q ^ (q << 1));
        q = static_cast<uint8_t>(q ^ (q << 2));
        q = static_cast<uint8_t>(q ^ (q << 4));
        if (q & 0x80) q ^= 0x09;
        auto rot = [](uint8_t v, int n) { return static_cast<uint8_t>((v << n) | (v >> (8 - n))); };
        const uint8_t x = q ^ rot(q, 1) ^ rot(q, 2) ^ rot(q, 3) ^ rot(q, 4);
        t.sbox[p] = static_cast<uint8_t>(x ^ 0x63);
    } while (p != 1);
    t.sbox[0] = 0x63;
    for (int x = 0; x < 256; ++x) t.inv[t.sbox[x]] = static_cast<uint8_t>(x);
    for (int x = 0; x < 256; ++x) {
        uint8_t s = t.sbox[x];
        // The factors 2, 1, 1, 3 are the first column of the MixColumns matrix with row 0 in the
        // low byte; d below holds the inverse factors 14, 9, 13, 11.
        uint32_t e =
            uint32_t(Mul(s, 2)) | uint32_t(s) << 8 | uint32_t(s) << 16 | uint32_t(Mul(s, 3)) << 24;
        uint8_t i = t.inv[x];
        uint32_t d = uint32_t(Mul(i, 14)) | uint32_t(Mul(i, 9)) << 8 | uint32_t(Mul(i, 13)) << 16 |
                     uint32_t(Mul(i, 11)) << 24;
        for (int k = 0; k < 4; ++k) {
            t.te[k][x] = k ? Rotl(e, 8 * k) : e;
            t.td[k][x] = k ? Rotl(d, 8 * k) : d;
        }
    }
    return t;
}

constexpr Tables kT = MakeTables();

// Building the word byte by byte works for unaligned input and gives the same value on any host
// byte order.
inline uint32_t Load(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void Store(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline uint8_t B(uint32_t w, int r) {
    return uint8_t(w >> (8 * r));
}

constexpr int kWords = 8;

uint32_t SubWord(uint32_t w) {
    return uint32_t(kT.sbox[B(w, 0)]) | uint32_t(kT.sbox[B(w, 1)]) << 8 |
           uint32_t(kT.sbox[B(w, 2)]) << 16 | uint32_t(kT.sbox[B(w, 3)]) << 24;
}

uint32_t InvMixColumn(uint32_t w) {
    // td includes the inverse S-box, so feed it S(x) to get InvMixColumns alone.
    return kT.td[0][kT.sbox[B(w, 0)]] ^ kT.td[1][kT.sbox[B(w, 1)]] ^ kT.td[2][kT.sbox[B(w, 2)]] ^
           kT.td[3][kT.sbox[B(w, 3)]];
}

// Row r of output column j comes from column j + shift[r] (ShiftRows of an 8-column block).
constexpr int kShift[4] = {0, 1, 3, 4};

// s and t must be different arrays, as each output column reads four input columns. The & 7 wraps
// the column number: for j = 6, row 3 comes from (6 + 4) & 7 = 2.
inline void EncRound(const uint32_t* s, uint32_t* t, const uint32_t* k) {
    for (int j = 0; j < kWords; ++j)
        t[j] = kT.te[0][B(s[j], 0)] ^ kT.te[1][B(s[(j + kShift[1]) & 7], 1)] ^
               kT.te[2][B(s[(j + kShift[2]) & 7], 2)] ^ kT.te[3][B(s[(j + kShift[3]) & 7], 3)] ^
               k[j];
}

inline void DecRound(const uint32_t* s, uint32_t* t, const uint32_t* k) {
    for (int j = 0; j < kWords; ++j)
        t[j] = kT.td[0][B(s[j], 0)] ^ kT.td[1][B(s[(j - kShift[1]) & 7], 1)] ^
               kT.td[2][B(s[(j - kShift[2]) & 7], 2)] ^ kT.td[3][B(s[(j - kShift[3]) & 7], 3)] ^
               k[j];
}

// Rounds alternate between two state arrays: 13 middle rounds, then the final one from t.
template <bool kEncrypt>
void PortableBlock(const uint32_t* rk, const uint8_t* in, uint8_t* out) {
    uint32_t s[kWords], t[kWords];
    // The whole block is read here and written only after the last round, which is what allows in
    // == out.
    for (int j = 0; j < kWords; ++j) s[j] = Load(in + 4 * j) ^ rk[j];
    // Runs rounds 1 to 12 in pairs, so the state is back in s for round 13, which leaves it in t.
    // This pairing needs an even kRounds.
    for (int round = 1; round < Rijndael256::kRounds - 1; round += 2) {
        if constexpr (kEncrypt) {
            EncRound(s, t, rk + round * kWords);
            EncRound(t, s, rk + (round + 1) * kWords);
        } else {
            DecRound(s, t, rk + round * kWords);
            DecRound(t, s, rk + (round + 1) * kWords);
        }
    }
    if constexpr (kEncrypt)
        EncRound(s, t, rk + (Rijndael256::kRounds - 1) * kWords);
    else
        DecRound(s, t, rk + (Rijndael256::kRounds - 1) * kWords);
    const uint32_t* k = rk + Rijndael256::kRounds * kWords;
    // The final round has no column mix, so it uses the plain substitution box instead of te or
    // td.
    const uint8_t* box = kEncrypt ? kT.sbox : kT.inv;
    for (int j = 0; j < kWords; ++j) {
        const int d = kEncrypt ? 1 : -1;
        uint32_t v = uint32_t(box[B(t[j], 0)]) |
                     uint32_t(box[B(t[(j + d * kShift[1]) & 7], 1)]) << 8 |
                     uint32_t(box[B(t[(j + d * kShift[2]) & 7], 2)]) << 16 |
                     uint32_t(box[B(t[(j + d * kShift[3]) & 7], 3)]) << 24;
        Store(out + 4 * j, v ^ k[j]);
    }
}

void ToWords(const uint8_t* bytes, uint32_t* words, size_t n) {
    for (size_t i = 0; i < n; ++i) words[i] = Load(bytes + 4 * i);
}

constexpr size_t kScheduleWords = (Rijndael256::kRounds + 1) * kWords;

}  // namespace

Rijndael256::Rijndael256(std::span<const uint8_t, kKeySize> key) {
    uint32_t w[kScheduleWords];
    for (int i = 0; i < kWords; ++i) w[i] = Load(key.data() + 4 * i);
    uint8_t rcon = 1;
    for (size_t i = kWords; i < kScheduleWords; ++i) {
        uint32_t temp = w[i - 1];
        if (i % kWords == 0) {
            // Rotates the word by one byte before substituting; rcon goes into the low byte, row
            // 0.
            temp = SubWord((temp >> 8) | (temp << 24)) ^ rcon;
            rcon = Xtime(rcon);
        } else if (i % kWords == 4) {
            // With a 256-bit key the middle word of each group of eight gets an extra
            // substitution, without rotation or rcon.
            temp = SubWord(temp);
        }
        w[i] = w[i - kWords] ^ temp;
    }
    for (size_t i = 0; i < kScheduleWords; ++i) Store(m_keys.enc.data() + 4 * i, w[i]);
    for (int round = 0; round <= kRounds; ++round) {
        const uint32_t* src = w + (kRounds - round) * kWords;
        for (int j = 0; j < kWords; ++j) {
            // DecRound adds its key after the inverse column mix, so the inner keys must go
            // through that mix too. The first and last keys are added where no mix happens and
            // stay as they are.
            uint32_t v = (round == 0 || round == kRounds) ? src[j] : InvMixColumn(src[j]);
            Store(m_keys.dec.data() + (round * kWords + j) * 4, v);
        }
    }
}

bool Rijndael256::HardwareAvailable() {
    // The static local asks the processor once; later calls reuse the answer.
    static const bool has = detail::HwSupported();
    return has;
}

void Rijndael256::EncryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks, Impl impl) const {
    // Auto and Hardware take the same branch, so only Portable forces the tables.
    if (impl != Impl::Portable && HardwareAvailable()) {
        detail::HwEncryptBlocks(m_keys, in, out, blocks);
        return;
    }
    uint32_t rk[kScheduleWords];
    ToWords(m_keys.enc.data(), rk, kScheduleWords);
    for (size_t b = 0; b < blocks; ++b)
        PortableBlock<true>(rk, in + b * kBlockSize, out + b * kBlockSize);
}

void Rijndael256::DecryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks, Impl impl) const {
    if (impl != Impl::Portable && HardwareAvailable()) {
        detail::HwDecryptBlocks(m_keys, in, out, blocks);
        return;
    }
    uint32_t dk[kScheduleWords];
    ToWords(m_keys.dec.data(), dk, kScheduleWords);
    for (size_t b = 0; b < blocks; ++b)
        PortableBlock<false>(dk, in + b * kBlockSize, out + b * kBlockSize);
}

}  // namespace rk
