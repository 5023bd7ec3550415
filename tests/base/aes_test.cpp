/*
 * Checks a cipher with 32-byte blocks and the padded encryption built on it. Fixed answers and
 * seeded data go through the portable and hardware block routines, then through the manager, whose
 * output has to survive round trips, decryption from inside a larger buffer, key switching and the
 * in-place forms. Bad keys, lengths, ranges and padding are expected to raise CipherError. When
 * mcrypt is built in, its output is compared as well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/AESManager.h"
#include "base/Rijndael256.h"

#if RK_HAVE_MCRYPT
#include <mcrypt.h>
#endif

namespace rk {
namespace {

using Bytes = std::vector<uint8_t>;
using Impl = Rijndael256::Impl;

// Reads two digits per byte, so "2cc3" becomes 0x2c, 0xc3. The i + 1 bound drops an odd last
// digit, and an empty string gives no bytes.
Bytes FromHex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

Bytes FromText(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// std::mt19937 has a fixed sequence for a given seed, so a failing case repeats with the same
// bytes. Only the low eight bits of each draw are kept.
Bytes Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

// The digest text of "abc", used as key bytes by the published answers below.
const std::string kAbcDigest = "900150983cd24fb0d6963f7d28e17f72";

// Portable is in the list on every machine. Hardware joins only after the availability check, so
// loops over this list do not ask for instructions the processor lacks.
std::vector<Impl> Impls() {
    std::vector<Impl> v{Impl::Portable};
    if (Rijndael256::HardwareAvailable()) v.push_back(Impl::Hardware);
    return v;
}

std::string Name(Impl i) {
    return i == Impl::Portable ? "portable" : "hardware";
}

// Both key and plain must hold 32 bytes: the test wraps key.data() in a fixed 32-byte span and
// handles one whole block, with no size check in between.
struct BlockAnswer {
    const char* what;
    Bytes key;
    Bytes plain;
    const char* cipherHex;
};

TEST(Rijndael256, KnownAnswersForEveryImplementation) {
    Bytes counting(32);
    for (int i = 0; i < 32; ++i) counting[i] = static_cast<uint8_t>(i);
    const BlockAnswer cases[] = {
        {"zero block", FromText(kAbcDigest), Bytes(32, 0),
         "2cc340f91f7c51df4478f97d3ac40aa9758f8f85017ef0c954bf226fd16b5e12"},
        {"bytes 00..1f", FromText(kAbcDigest), counting,
         "5488c8bf7a794239d16cab644453887cbd23304f1d290166c40be8380ce9bc13"},
        {"zero key, zero block", Bytes(32, 0), Bytes(32, 0),
         "c6227e7740b7e53b5cb77865278eab0726f62366d9aabad908936123a1fc8af3"},
    };
    for (const auto& c : cases) {
        Rijndael256 cipher(std::span<const uint8_t, 32>(c.key.data(), 32));
        for (Impl impl : Impls()) {
            SCOPED_TRACE(std::string(c.what) + " / " + Name(impl));
            Bytes out(32);
            cipher.EncryptBlocks(c.plain.data(), out.data(), 1, impl);
            EXPECT_EQ(out, FromHex(c.cipherHex));
            Bytes back(32);
            cipher.DecryptBlocks(out.data(), back.data(), 1, impl);
            EXPECT_EQ(back, c.plain);
        }
    }
}

TEST(Rijndael256, HardwareAndPortableAgreeOnEveryBlockCount) {
    if (!Rijndael256::HardwareAvailable()) GTEST_SKIP() << "no AES round instructions here";
    const Bytes key = Random(32, 7);
    Rijndael256 cipher(std::span<const uint8_t, 32>(key.data(), 32));
    // Counts around the interleave width catch a wrong tail loop.
    for (size_t blocks : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 33u}) {
        SCOPED_TRACE(blocks);
        const Bytes plain = Random(blocks * 32, static_cast<uint32_t>(blocks));
        Bytes a(plain.size()), b(plain.size());
        cipher.EncryptBlocks(plain.data(), a.data(), blocks, Impl::Portable);
        cipher.EncryptBlocks(plain.data(), b.data(), blocks, Impl::Hardware);
        EXPECT_EQ(a, b);
        // Both decryptions read the portable ciphertext, so a wrong hardware encryption cannot
        // cause a mismatch here.
        Bytes da(plain.size()), db(plain.size());
        cipher.DecryptBlocks(a.data(), da.data(), blocks, Impl::Portable);
        cipher.DecryptBlocks(a.data(), db.data(), blocks, Impl::Hardware);
        EXPECT_EQ(da, plain);
        EXPECT_EQ(db, plain);
    }
}

TEST(AESManager, KeyTextIsTheHexDigestOfItsBytes) {
    EXPECT_EQ(AESManager::KeyTextDigest("abc"), kAbcDigest);
    EXPECT_EQ(AESManager::KeyTextDigest(""), "");
    // "hello world" padded with 21 bytes of 0x15, under the key text "abc".
    EXPECT_EQ(AESManager::Encrypt(std::string("abc"), FromText("hello world")),
              FromHex("73c68eb051ad84c10659a74bfe34201584559c38d3a3c160482ff63b5b240c97"));
    // The string overload uses the 32 characters of the digest text as key bytes, not the 16 bytes
    // they spell, so passing those characters as a byte key gives the same result.
    EXPECT_EQ(AESManager::Encrypt(std::string("abc"), FromText("hello world")),
              AESManager::Encrypt(FromText(kAbcDigest), FromText("hello world")));
}

TEST(AESManager, RoundTripsEveryLengthAndPadsToWholeBlocks) {
    const std::string key = "mbtrwqkbv29hyk4076c3xp8291q#$#$)KPOOTLA";
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 97; ++n) lengths.push_back(n);
    for (size_t n : {255u, 256u, 1000u, 4096u, 4103u, 65536u + 5}) lengths.push_back(n);
    for (size_t n : lengths) {
        SCOPED_TRACE(n);
        const Bytes plain = Random(n, static_cast<uint32_t>(n));
        const Bytes enc = AESManager::Encrypt(key, plain);
        // Padding is added even when the data already fill their blocks: 31 bytes give 32, 32 give
        // 64, and 0 give one block of padding alone.
        EXPECT_EQ(enc.size(), (n / 32 + 1) * 32);
        EXPECT_EQ(AESManager::Decrypt(key, enc), plain);
    }
}

TEST(AESManager, DecryptsAnEntryInsideALargerBuffer) {
    const Bytes plain = FromText("print('entry')");
    const Bytes enc = AESManager::Encrypt(std::string("k"), plain);
    Bytes buffer = Random(5, 1);
    buffer.insert(buffer.end(), enc.begin(), enc.end());
    const Bytes tail = Random(9, 2);
    buffer.insert(buffer.end(), tail.begin(), tail.end());
    // The entry starts at 5 and is 32 bytes long, 14 of text plus 18 of padding, inside a buffer
    // of 46. The length has to be a multiple of 32; the offset does not.
    EXPECT_EQ(AESManager::Decrypt(std::string("k"), buffer, 5, static_cast<int32_t>(enc.size())),
              plain);
}

TEST(AESManager, ManyKeysInTurnEachDecryptWithTheirOwn) {
    // More keys than the per-thread cache holds, used round-robin: a stale schedule would show.
    std::vector<Bytes> keys, encs;
    for (uint32_t k = 0; k < 7; ++k) {
        keys.push_back(Random(32, 100 + k));
        encs.push_back(AESManager::Encrypt(keys.back(), FromText("entry " + std::to_string(k))));
    }
    // Going round in the same order means a key comes up again only after the six others have been
    // used.
    for (int pass = 0; pass < 3; ++pass)
        for (uint32_t k = 0; k < 7; ++k)
            EXPECT_EQ(AESManager::Decrypt(keys[k], encs[k]),
                      FromText("entry " + std::to_string(k)));
}

// A ciphertext whose plain block is exactly `block`, so the padding check sees what we chose.
Bytes RawEncrypt(const Bytes& key, const Bytes& block) {
    // No padding is added here, so the block length must be a multiple of 32; the division would
    // drop a remainder and leave those output bytes zero.
    Rijndael256 cipher(std::span<const uint8_t, 32>(key.data(), 32));
    Bytes out(block.size());
    cipher.EncryptBlocks(block.data(), out.data(), block.size() / 32);
    return out;
}

TEST(AESManager, FailuresThrowCipherErrors) {
    const Bytes key = FromText(kAbcDigest);
    const Bytes good = AESManager::Encrypt(key, FromText("some data"));
    // Valid pad bytes run from 1 to 32. padZero claims no padding, pad33 claims more than a block,
    // and padMixed ends in 4, so bytes 28 to 31 would all have to be 4, but byte 29 is 5.
    Bytes padZero(32, 7);
    padZero[31] = 0;
    Bytes pad33(32, 33);
    Bytes padMixed(32, 4);
    padMixed[29] = 5;
    const int32_t size = static_cast<int32_t>(good.size());
    // The fragment tells one rejection from another, since the exception type is the same for all
    // of them.
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* fragment;
    };
    // A length of -32 is still a multiple of 32, so only the range rule can name it "outside".
    // Offset 1 plus 32 bytes passes the end of the 32-byte ciphertext, and the largest int32_t
    // plus 32 would overflow if added in 32 bits. A wrong key shows up as garbled padding.
    const Case cases[] = {
        {"empty key text", [&] { AESManager::Decrypt(std::string(), good); }, "32 bytes"},
        {"16-byte key", [&] { AESManager::Encrypt(Bytes(16, 1), good); }, "32 bytes"},
        {"33-byte key", [&] { AESManager::Decrypt(Bytes(33, 1), good); }, "32 bytes"},
        {"empty data", [&] { AESManager::Decrypt(key, Bytes{}); }, "multiple of 32"},
        {"31 bytes", [&] { AESManager::Decrypt(key, Bytes(31, 0)); }, "multiple of 32"},
        {"33 bytes", [&] { AESManager::Decrypt(key, Bytes(33, 0)); }, "multiple of 32"},
        {"pad byte 0", [&] { AESManager::Decrypt(key, RawEncrypt(key, padZero)); }, "padding"},
        {"pad byte 33", [&] { AESManager::Decrypt(key, RawEncrypt(key, pad33)); }, "padding"},
        {"pad bytes differ", [&] { AESManager::Decrypt(key, RawEncrypt(key, padMixed)); },
         "padding"},
        {"wrong key", [&] { AESManager::Decrypt(std::string("other"), good); }, "padding"},
        {"negative offset", [&] { AESManager::Decrypt(key, good, -1, 32); }, "outside"},
        {"negative length", [&] { AESManager::Decrypt(key, good, 0, -32); }, "outside"},
        {"past the end", [&] { AESManager::Decrypt(key, good, 1, size); }, "outside"},
        {"huge sum",
         [&] { AESManager::Decrypt(key, good, std::numeric_limits<int32_t>::max(), 32); },
         "outside"},
        {"zero length", [&] { AESManager::Decrypt(key, good, 0, 0); }, "multiple of 32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const CipherError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
}

#if RK_HAVE_MCRYPT
// The reference library in ECB mode, no padding of its own.
Bytes Mcrypt(const Bytes& key, Bytes data, bool encrypt) {
    // The library takes non-const pointers, hence the casts here and the key copy below. It works
    // on data in place, so the by-value parameter is both input and result and must be whole
    // 32-byte blocks.
    MCRYPT td = mcrypt_module_open(const_cast<char*>("rijndael-256"), nullptr,
                                   const_cast<char*>("ecb"), nullptr);
    EXPECT_TRUE(td != MCRYPT_FAILED);
    Bytes k = key;
    EXPECT_EQ(mcrypt_generic_init(td, k.data(), static_cast<int>(k.size()), nullptr), 0);
    if (encrypt)
        mcrypt_generic(td, data.data(), static_cast<int>(data.size()));
    else
        mdecrypt_generic(td, data.data(), static_cast<int>(data.size()));
    mcrypt_generic_deinit(td);
    mcrypt_module_close(td);
    return data;
}

TEST(AESManager, MatchesTheReferenceLibrary) {
    for (uint32_t seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        const Bytes key = Random(32, 1000 + seed);
        // Lengths go from 0 to 507 in steps of 13. As 13 and 32 share no factor, the 40 seeds meet
        // every remainder modulo 32.
        const Bytes plain = Random(seed * 13, seed);
        const Bytes ours = AESManager::Encrypt(key, plain);
        Bytes padded = plain;
        // A remainder of 0 gives 32, not 0: 13 bytes get 19 of padding, 416 bytes get 32.
        const size_t pad = 32 - plain.size() % 32;
        padded.insert(padded.end(), pad, static_cast<uint8_t>(pad));
        EXPECT_EQ(ours, Mcrypt(key, padded, true));
        // The library leaves the padding on, so its decryption is compared with padded, not plain.
        EXPECT_EQ(Mcrypt(key, ours, false), padded);
        Rijndael256 cipher(std::span<const uint8_t, 32>(key.data(), 32));
        for (Impl impl : Impls()) {
            Bytes out(padded.size());
            cipher.EncryptBlocks(padded.data(), out.data(), padded.size() / 32, impl);
            EXPECT_EQ(out, ours) << Name(impl);
        }
    }
}
#endif

// The in-place forms give the bytes of the copying ones, and fail the same way.
TEST(AESManager, InPlaceFormsMatchTheCopyingOnes) {
    for (size_t size : {size_t(0), size_t(1), size_t(31), size_t(32), size_t(33), size_t(4096)}) {
        SCOPED_TRACE(size);
        const Bytes plain = Random(size, static_cast<uint32_t>(size) + 3);
        Bytes buffer = plain;
        // The buffer grows to the padded size, so 31 bytes become 32 and 32 become 64; decryption
        // shrinks it back.
        AESManager::EncryptInPlace("key text", buffer);
        EXPECT_EQ(buffer, AESManager::Encrypt(std::string("key text"), plain));
        AESManager::DecryptInPlace("key text", buffer);
        EXPECT_EQ(buffer, plain);
    }
    Bytes enc = AESManager::Encrypt(std::string("right"), FromText("secret"));
    EXPECT_THROW(AESManager::DecryptInPlace("wrong", enc), CipherError);
    Bytes ragged(33, 0);
    EXPECT_THROW(AESManager::DecryptInPlace("right", ragged), CipherError);
    Bytes empty;
    EXPECT_THROW(AESManager::DecryptInPlace("right", empty), CipherError);
}

}  // namespace
}  // namespace rk
