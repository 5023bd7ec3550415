/*
 * Extracts zip archives, on disk or in memory, to files, callbacks or strings. Reader opens an
 * entry, then pulls its bytes through one decode-and-check path into a sink, so file, stream and
 * string output share the same size, CRC and authentication checks. libzip supplies the entry list
 * and most data; stored or deflated AES entries are located and decrypted here from the raw
 * archive bytes. A background job unpacks a whole archive and publishes atomic counters and a
 * final error, which a per-frame routine polls. Failures travel as exceptions, and a lock guards
 * the replaceable submit and pacing hooks.
 */
#include "io/ZipUtil.h"

#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "base/SystemClock.h"
#include "core/ThreadPool.h"
#include "engine/UniqueFd.h"
#include "io/TextCodec.h"

namespace rk {

namespace {

namespace fs = std::filesystem;

// The hooks; never destroyed, since a worker may still read them while the process exits.
struct Hooks {
    // Guards both hooks. It is held only while they are copied or replaced, never while one of
    // them runs.
    std::mutex lock;
    ZipUtil::Submit submit;
    ZipUtil::Pacing pacing;
};

Hooks& TheHooks() {
    static Hooks* hooks = new Hooks;
    return *hooks;
}

// Returns a snapshot with the gaps filled in, so the stored hooks keep their empty members and a
// later SetPacing does not affect a job that has already taken its copy.
ZipUtil::Pacing CurrentPacing() {
    Hooks& h = TheHooks();
    ZipUtil::Pacing p;
    {
        std::lock_guard lock(h.lock);
        p = h.pacing;
    }
    if (!p.now) p.now = [] { return SystemClock::TimeStamp(false); };
    if (!p.sleep)
        p.sleep = [](int32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    return p;
}

// Copies the hook under the lock but calls it after the lock is released. A hook that runs the job
// at once, or that calls SetSubmit itself, would otherwise deadlock on the non-recursive mutex.
void SubmitJob(std::function<void()> job) {
    Hooks& h = TheHooks();
    ZipUtil::Submit submit;
    {
        std::lock_guard lock(h.lock);
        submit = h.submit;
    }
    if (submit) {
        submit(std::move(job));
    } else {
        ThreadPool::Shared().Submit(std::move(job));
    }
}

// An entry name as it may appear in one log line: control bytes become \xNN.
std::string Shown(const std::string& name) {
    // Bytes from 0x80 up pass through, so UTF-8 names stay readable. A name of "a", line feed, "b"
    // comes out as a\x0ab.
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string LibzipError(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    // The text is copied before zip_error_fini, because the string that strerror returns belongs
    // to the error object.
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

// Reads errno, so it has to be called straight after the failing call, before another library call
// can change it.
[[noreturn]] void ThrowErrno(const std::string& what, const std::string& path) {
    throw ZipError(what + " '" + path + "': " + std::strerror(errno));
}

// Loops because write may accept fewer bytes than asked: if 3000 of 8192 are taken, the next round
// starts at data + 3000 with 5192 left. A signal before any byte is written only repeats the call.
void WriteAll(int fd, const char* data, size_t n, const std::string& target) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("cannot write", target);
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
}

// Closes on the error path, where the result is dropped. Copy releases the handle and closes it
// itself so that it can check that result.
struct ZipFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

bool IsAes(zip_uint16_t method) {
    return method == ZIP_EM_AES_128 || method == ZIP_EM_AES_192 || method == ZIP_EM_AES_256;
}

// Compressed bytes read ahead of inflate; what is inflated goes through the caller's buffer.
constexpr size_t kInSize = 64 * 1024;

// The Le readers assemble values byte by byte, so they work at any alignment and on any host byte
// order. They check no bounds; the caller must have made sure that the bytes exist.
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Le32(const uint8_t* p) {
    // Each byte is widened before the shift: a top byte of 0x80 or more shifted left by 24 as a
    // plain int would reach the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t Le64(const uint8_t* p) {
    return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32;
}

[[noreturn]] void Inconsistent(const std::string& why) {
    throw ZipError(LibzipError(ZIP_ER_INCONS) + ": " + why);
}

// ---- WinZip AES ----
//
// libzip 1.7 decrypts these entries but then checks the CRC of a stored AE-2 entry, which is 0
// by design, and fails every such entry with "CRC error". So the raw bytes are read here from
// the archive: salt, 2-byte password check, AES-CTR cipher text (little-endian block counter
// from 1), 10-byte HMAC-SHA1 of the cipher text; keys from PBKDF2-HMAC-SHA1 (1000 rounds).

using RawRead = std::function<void(uint64_t offset, void* into, size_t n)>;

struct AesInfo {
    int version = 0;   // 1 (AE-1: CRC set) or 2 (AE-2: CRC 0)
    int strength = 0;  // 1, 2, 3: AES-128, -192, -256
};

// What the central directory says of one entry.
struct CentralEntry {
    std::string name;
    uint64_t localHeader = 0;
    uint64_t compressedSize = 0;
    std::optional<AesInfo> aes;
};

// Finds the end record, follows it to the zip64 record if needed, then walks the directory.
// Entries keep directory order, which Open relies on when it looks one up by libzip index. Every
// offset and length is checked against the size before use, and a violation throws.
std::vector<CentralEntry> ReadCentralDirectory(const RawRead& read, uint64_t size) {
    // The end record: 22 bytes and a comment of up to 65535.
    const uint64_t tail = std::min<uint64_t>(size, 22 + 65535);
    std::vector<uint8_t> end(tail);
    read(size - tail, end.data(), end.size());
    size_t at = std::string::npos;
    // Searches backwards, so the last signature in the file wins. The +1 balances the decrement in
    // the condition: with exactly 22 bytes, i starts at 1 and offset 0 is tested. With fewer than
    // 22 the loop never runs and the archive is refused below.
    for (size_t i = end.size() >= 22 ? end.size() - 22 + 1 : 0; i-- > 0;)
        if (Le32(&end[i]) == 0x06054b50) {
            at = i;
            break;
        }
    if (at == std::string::npos) Inconsistent("no end of central directory");
    uint64_t count = Le16(&end[at + 10]), cdSize = Le32(&end[at + 12]),
             cdOffset = Le32(&end[at + 16]);
    const uint64_t endOffset = size - tail + at;
    // A field with all bits set means that the real value is in the zip64 record, whose locator
    // occupies the 20 bytes just before the end record. If no locator signature is there, the
    // short values stand, as in an archive that really has 65535 entries.
    if ((count == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) && endOffset >= 20) {
        uint8_t locator[20];
        read(endOffset - 20, locator, sizeof locator);
        if (Le32(locator) == 0x07064b50) {
            uint8_t zip64[56];
            const uint64_t zip64Offset = Le64(locator + 8);
            // Compares by subtraction after the first test has ruled out a negative result; adding
            // 56 to a huge offset could wrap around and pass.
            if (zip64Offset > size || size - zip64Offset < sizeof zip64)
                Inconsistent("zip64 end record out of range");
            read(zip64Offset, zip64, sizeof zip64);
            if (Le32(zip64) != 0x06064b50) Inconsistent("no zip64 end record");
            count = Le64(zip64 + 32);
            cdSize = Le64(zip64 + 40);
            cdOffset = Le64(zip64 + 48);
        }
    }
    // Subtracting after the first test keeps the sum of offset and size from overflowing.
    if (cdOffset > size || cdSize > size - cdOffset) Inconsistent("central directory out of range");
    // Each record takes at least 46 bytes: an absurd count cannot size an allocation.
    if (count > cdSize / 46) Inconsistent("central directory too small for its entries");
    std::vector<uint8_t> cd(static_cast<size_t>(cdSize));
    read(cdOffset, cd.data(), cd.size());
    std::vector<CentralEntry> entries;
    entries.reserve(static_cast<size_t>(count));
    size_t p = 0;
    for (uint64_t i = 0; i < count; ++i) {
        // p never exceeds cd.size(), since each step forward was checked against the remaining
        // bytes, so this unsigned subtraction cannot wrap.
        if (cd.size() - p < 46 || Le32(&cd[p]) != 0x02014b50)
            Inconsistent("damaged central directory");
        const uint8_t* r = &cd[p];
        const size_t nameLen = Le16(r + 28), extraLen = Le16(r + 30), commentLen = Le16(r + 32);
        if (cd.size() - p - 46 < nameLen + extraLen + commentLen)
            Inconsistent("damaged central directory");
        CentralEntry e;
        e.name.assign(reinterpret_cast<const char*>(r + 46), nameLen);
        e.compressedSize = Le32(r + 20);
        e.localHeader = Le32(r + 42);
        // The uncompressed size is not kept, but whether it is all ones decides where the other
        // values sit in the zip64 field below.
        const bool bigUncompressed = Le32(r + 24) == 0xFFFFFFFF;
        const uint8_t* x = r + 46 + nameLen;
        for (size_t k = 0; k + 4 <= extraLen;) {
            const uint16_t id = Le16(x + k), len = Le16(x + k + 2);
            // An extra field that claims to run past the extra area ends the scan without an
            // error. An AES field lost this way is reported later, when Open needs it.
            if (k + 4 + len > extraLen) break;
            const uint8_t* d = x + k + 4;
            if (id == 0x0001) {
                size_t q = 0;
                // The zip64 field holds only the values whose 32-bit form is all ones, in the
                // fixed order uncompressed size, compressed size, header offset. If only the
                // header offset is marked, it is read from byte 0; if the uncompressed size is
                // marked too, from byte 8. That is why the ignored value must still be consumed.
                auto next = [&](uint64_t& field) {
                    if (q + 8 > len) Inconsistent("damaged zip64 field");
                    field = Le64(d + q);
                    q += 8;
                };
                uint64_t ignored = 0;
                if (bigUncompressed) next(ignored);
                if (e.compressedSize == 0xFFFFFFFF) next(e.compressedSize);
                if (e.localHeader == 0xFFFFFFFF) next(e.localHeader);
            } else if (id == 0x9901 && len >= 7) {
                e.aes = AesInfo{Le16(d), d[4]};
            }
            k += 4 + len;
        }
        entries.push_back(std::move(e));
        p += 46 + nameLen + extraLen + commentLen;
    }
    return entries;
}

// Decrypts one entry as a forward-only stream. The password check comes in the constructor, the
// authentication check only after the last cipher byte, so whatever Read hands out is provisional
// until it has returned 0. A caller that stops early has verified nothing.
class AesDecoder {
public:
    AesDecoder(RawRead read, uint64_t offset, uint64_t size, int strength,
               const std::string& password)
        : m_read(std::move(read)) {
        if (strength < 1 || strength > 3)
            throw ZipError(LibzipError(ZIP_ER_ENCRNOTSUPP) + ": AES strength " +
                           std::to_string(strength));
        if (password.empty()) throw ZipError(LibzipError(ZIP_ER_NOPASSWD));
        // Strength 1, 2 and 3 give salts of 8, 12 and 16 bytes and keys of 16, 24 and 32 bytes.
        // The buffers below are sized for strength 3.
        const size_t saltLen = 4 * (strength + 1), keyLen = 8 * (strength + 1);
        // Must come before m_left is computed, or the unsigned subtraction there would wrap to a
        // huge length.
        if (size < saltLen + 2 + kMacSize) Inconsistent("AES entry too short");
        uint8_t head[16 + 2];
        m_read(offset, head, saltLen + 2);
        // Holds the derived bytes in sequence: AES key, HMAC key, then the 2-byte password check.
        // For strength 3 these are bytes 0 to 31, 32 to 63, and 64 and 65.
        uint8_t keys[2 * 32 + 2];
        if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), head,
                                   static_cast<int>(saltLen), 1000,
                                   static_cast<int>(2 * keyLen + 2), keys) != 1)
            throw ZipError("AES key derivation failed");
        // Two bytes only filter: about one wrong password in 65536 gets past this test and is
        // stopped by the authentication code at the end.
        if (std::memcmp(keys + 2 * keyLen, head + saltLen, 2) != 0)
            throw ZipError(LibzipError(ZIP_ER_WRONGPASSWD));
        m_pos = offset + saltLen + 2;
        // Counts cipher text only. A compressed size of 100 at strength 3 leaves 100 - 16 - 2 - 10
        // = 72 bytes.
        m_left = size - saltLen - 2 - kMacSize;
        // ECB is used to encrypt counter blocks built in Refill, because OpenSSL's own CTR mode
        // counts big-endian while this format counts little-endian. Padding is switched off so
        // that each update returns exactly as many bytes as it was given.
        const EVP_CIPHER* ecb = strength == 1   ? EVP_aes_128_ecb()
                                : strength == 2 ? EVP_aes_192_ecb()
                                                : EVP_aes_256_ecb();
        m_cipher = EVP_CIPHER_CTX_new();
        m_macAlgorithm = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        if (m_macAlgorithm) m_mac = EVP_MAC_CTX_new(m_macAlgorithm);
        char digest[] = "SHA1";
        OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                               OSSL_PARAM_construct_end()};
        if (!m_cipher || !m_mac || EVP_EncryptInit_ex(m_cipher, ecb, nullptr, keys, nullptr) != 1 ||
            EVP_CIPHER_CTX_set_padding(m_cipher, 0) != 1 ||
            EVP_MAC_init(m_mac, keys + keyLen, keyLen, params) != 1) {
            OPENSSL_cleanse(keys, sizeof keys);
            throw ZipError("AES set-up failed");
        }
        OPENSSL_cleanse(keys, sizeof keys);
    }
    ~AesDecoder() {
        EVP_CIPHER_CTX_free(m_cipher);
        EVP_MAC_CTX_free(m_mac);
        EVP_MAC_free(m_macAlgorithm);
        OPENSSL_cleanse(m_stream, sizeof m_stream);
    }
    AesDecoder(const AesDecoder&) = delete;
    AesDecoder& operator=(const AesDecoder&) = delete;

    // Plain bytes into `into`; 0 at the end, once the authentication code has matched.
    size_t Read(char* into, size_t n) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(n, m_left));
        if (take == 0) {
            if (!m_checked) Check();
            return 0;
        }
        m_read(m_pos, into, take);
        auto* bytes = reinterpret_cast<uint8_t*>(into);
        // The code is computed over cipher text, so this has to happen before the XOR below
        // overwrites the same bytes.
        if (EVP_MAC_update(m_mac, bytes, take) != 1) throw ZipError("HMAC failed");
        for (size_t i = 0; i < take;) {
            // Refills only once the key stream is used up. Leftover bytes carry over to the next
            // Read, which lets callers use buffer sizes that are not multiples of 16.
            if (m_streamPos == m_streamLen) Refill(take - i);
            const size_t k = std::min(take - i, m_streamLen - m_streamPos);
            for (size_t j = 0; j < k; ++j) bytes[i + j] ^= m_stream[m_streamPos + j];
            i += k;
            m_streamPos += k;
        }
        m_pos += take;
        m_left -= take;
        return take;
    }

private:
    static constexpr size_t kMacSize = 10;
    static constexpr size_t kBlocks = 256;

    // The key stream for at least `n` more bytes (up to kBlocks blocks).
    void Refill(size_t n) {
        // Rounds up to whole blocks: 100 bytes need 7 blocks, or 112 bytes of key stream, and 12
        // stay for later. The cap of 256 blocks is 4096 bytes, so a larger Read comes back here
        // several times.
        const size_t blocks = std::min(kBlocks, (n + 15) / 16);
        uint8_t counters[kBlocks * 16] = {};
        for (size_t b = 0; b < blocks; ++b) {
            // Incremented before use, so the first block is encrypted with counter 1.
            ++m_counter;
            // Writes the low byte first; counter 258 becomes 02 01 followed by zeros. The upper 8
            // bytes of each block stay 0 from the initialisation.
            for (int k = 0; k < 8; ++k) counters[b * 16 + k] = uint8_t(m_counter >> (8 * k));
        }
        int out = 0;
        if (EVP_EncryptUpdate(m_cipher, m_stream, &out, counters, static_cast<int>(blocks * 16)) !=
                1 ||
            out != static_cast<int>(blocks * 16))
            throw ZipError("AES failed");
        m_streamLen = blocks * 16;
        m_streamPos = 0;
    }

    void Check() {
        uint8_t stored[kMacSize];
        // All cipher text has been consumed by now, so m_pos points at the stored code. Only the
        // first 10 of the 20 HMAC-SHA1 bytes are stored and compared.
        m_read(m_pos, stored, sizeof stored);
        uint8_t computed[EVP_MAX_MD_SIZE];
        size_t len = 0;
        if (EVP_MAC_final(m_mac, computed, &len, sizeof computed) != 1 || len < kMacSize)
            throw ZipError("HMAC failed");
        if (CRYPTO_memcmp(stored, computed, kMacSize) != 0)
            throw ZipError("authentication code does not match (wrong password or damaged data)");
        // The HMAC can be finalised only once, and Copy asks for more data again after it has
        // already seen the end; this flag makes those later reads plain zeros.
        m_checked = true;
    }

    RawRead m_read;
    uint64_t m_pos = 0, m_left = 0;
    uint64_t m_counter = 0;
    EVP_CIPHER_CTX* m_cipher = nullptr;
    EVP_MAC* m_macAlgorithm = nullptr;
    EVP_MAC_CTX* m_mac = nullptr;
    uint8_t m_stream[kBlocks * 16];
    // Equal values mean that no key stream is left, so the first Read starts with a Refill.
    size_t m_streamPos = 0, m_streamLen = 0;
    bool m_checked = false;
};

}  // namespace

// ---- names and folders ----

std::string ZipUtil::EntryTarget(const std::string& folder, const std::string& name,
                                 bool replaceBackslashes) {
    if (name.empty()) throw ZipError("entry without a name in the archive");
    // "\" counts as a separator for the check whatever the writing rule does with it.
    std::string check = name;
    for (char& c : check)
        if (c == '\\') c = '/';
    bool unsafe = check.front() == '/' ||
                  (check.size() >= 2 && std::isalpha(static_cast<unsigned char>(check[0])) &&
                   check[1] == ':');
    // The <= lets the loop look at the empty piece after a trailing "/", which is harmless; start
    // is end + 1 and so passes the size after the last component.
    for (size_t start = 0; !unsafe && start <= check.size();) {
        size_t end = check.find('/', start);
        if (end == std::string::npos) end = check.size();
        if (check.compare(start, end - start, "..") == 0 && end - start == 2) unsafe = true;
        start = end + 1;
    }
    if (unsafe) throw ZipError("entry name leaves the target folder: " + Shown(name));
    std::string target = folder;
    if (!target.empty() && target.back() != '/') target += '/';
    target += name;
    // Applies to the joined path, so backslashes in the folder are converted as well as those in
    // the name.
    if (replaceBackslashes)
        for (char& c : target)
            if (c == '\\') c = '/';
    return target;
}

void ZipUtil::MakeFolder(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return;
    // Creates missing parents too, and sets ec afresh, so an error left by the is_directory test
    // does not count.
    fs::create_directories(path, ec);
    if (ec) throw ZipError("cannot create folder '" + path + "': " + ec.message());
}

std::string ZipUtil::Message(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// ---- the reader ----

struct ZipUtil::Reader::Inflater {
    Inflater() {
        // Negative window bits select raw deflate, which is how zip stores it: no zlib header or
        // trailer, hence the CRC check in Copy.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw ZipError("Zlib error: cannot start");
    }
    ~Inflater() { inflateEnd(&z); }
    // Zeroed before the constructor body runs, as inflateInit2 reads the allocator fields; null
    // there means zlib's default allocators.
    z_stream z{};
    std::vector<char> in = std::vector<char>(kInSize);
};

// State of one open entry. After Open, exactly one of file and aes is set. It depends on the
// Reader that opened it and must not outlive it.
struct ZipUtil::Reader::Entry {
    std::unique_ptr<zip_file_t, ZipFileClose> file;  // absent for AES entries read here
    std::unique_ptr<AesDecoder> aes;
    zip_stat_t st;
    bool raw = false;      // stored or deflated bytes, decoded and checked here
    bool checkCrc = true;  // false for AE-2, whose CRC field is 0
};

struct ZipUtil::Reader::Directory {
    std::vector<CentralEntry> entries;
};

ZipUtil::Reader::Reader(const std::string& path, const std::string& password,
                        const std::function<void()>& fileOpened)
    : m_path(path), m_password(password) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) ThrowErrno("cannot open archive", path);
    // A constructor that throws gets no destructor call, so the descriptor has to be closed here.
    // This also covers an exception from fileOpened.
    try {
        struct stat st {};
        bool empty = ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
        if (fileOpened) fileOpened();
        // libzip takes an empty file for an empty archive; a zero-length download is no archive.
        if (empty)
            throw ZipError("cannot open archive '" + path + "': " + LibzipError(ZIP_ER_NOZIP));
        int err = 0;
        m_zip = zip_open(path.c_str(), ZIP_RDONLY, &err);
        if (!m_zip) throw ZipError("cannot open archive '" + path + "': " + LibzipError(err));
    } catch (...) {
        ::close(m_fd);
        m_fd = -1;
        throw;
    }
    if (!password.empty()) zip_set_default_password(m_zip, password.c_str());
    zip_int64_t n = zip_get_num_entries(m_zip, 0);
    m_count = n < 0 ? 0 : n;
}

// Neither this object nor libzip copies or frees the bytes (the 0 means no ownership), so the
// caller must keep them alive as long as the reader is used. No password is set, so AES entries
// fail for want of one.
ZipUtil::Reader::Reader(std::span<const uint8_t> bytes) : m_bytes(bytes) {
    if (bytes.empty()) throw ZipError(LibzipError(ZIP_ER_NOZIP));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (src) {
        m_zip = zip_open_from_source(src, ZIP_RDONLY, &error);
        // A successful open takes over the source; after a failed one it still belongs to us.
        if (!m_zip) zip_source_free(src);
    }
    if (!m_zip) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw ZipError(text);
    }
    zip_error_fini(&error);
    zip_int64_t n = zip_get_num_entries(m_zip, 0);
    m_count = n < 0 ? 0 : n;
}

ZipUtil::Reader::~Reader() {
    Close();
}

uint64_t ZipUtil::Reader::RawSize() const {
    if (m_fd < 0) return m_bytes.size();
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) ThrowErrno("cannot read archive", m_path);
    return static_cast<uint64_t>(st.st_size);
}

// Delivers exactly n bytes or throws. pread leaves the file position alone, so AES reads at
// scattered offsets need no seeking.
void ZipUtil::Reader::ReadRaw(uint64_t offset, void* into, size_t n) const {
    auto* out = static_cast<char*>(into);
    if (m_fd < 0) {
        if (offset > m_bytes.size() || n > m_bytes.size() - offset)
            Inconsistent("data out of range");
        std::memcpy(out, m_bytes.data() + offset, n);
        return;
    }
    while (n > 0) {
        ssize_t got = ::pread(m_fd, out, n, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("cannot read archive", m_path);
        }
        if (got == 0) Inconsistent("the archive ends early");
        out += got;
        offset += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
}

std::string ZipUtil::Reader::Name(int64_t index) const {
    const char* name = zip_get_name(m_zip, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
    if (!name) throw ZipError(zip_error_strerror(zip_get_error(m_zip)));
    return name;
}

// Chooses how the entry is decoded. Stored or deflated AES entries get an AesDecoder, other stored
// or deflated ones come from libzip still compressed, and any other method is decompressed by
// libzip. Password errors surface here, before a caller has touched its output.
ZipUtil::Reader::Entry ZipUtil::Reader::Open(int64_t index) {
    Entry e;
    auto i = static_cast<zip_uint64_t>(index);
    zip_stat_init(&e.st);
    if (zip_stat_index(m_zip, i, 0, &e.st) != 0)
        throw ZipError(zip_error_strerror(zip_get_error(m_zip)));
    e.raw = (e.st.valid & ZIP_STAT_COMP_METHOD) &&
            (e.st.comp_method == ZIP_CM_STORE || e.st.comp_method == ZIP_CM_DEFLATE);
    if (e.raw && (e.st.valid & ZIP_STAT_ENCRYPTION_METHOD) && IsAes(e.st.encryption_method)) {
        // Captures this, so the decoder reads through the Reader and is valid only while that
        // stays open.
        RawRead read = [this](uint64_t offset, void* into, size_t n) { ReadRaw(offset, into, n); };
        // Parsed on the first AES entry and kept, so an archive with many of them is scanned once.
        if (!m_directory) {
            m_directory = std::make_unique<Directory>();
            m_directory->entries = ReadCentralDirectory(read, RawSize());
        }
        if (static_cast<uint64_t>(index) >= m_directory->entries.size())
            Inconsistent("entry " + std::to_string(index) + " is not in the central directory");
        const CentralEntry& c = m_directory->entries[static_cast<size_t>(index)];
        const char* name = zip_get_name(m_zip, i, ZIP_FL_ENC_RAW);
        // Confirms that libzip's index and the directory parsed here mean the same entry. The raw
        // name is requested because a converted one could differ from the stored bytes.
        if (!name || c.name != name) Inconsistent("central directory out of step");
        const int strength = e.st.encryption_method == ZIP_EM_AES_128   ? 1
                             : e.st.encryption_method == ZIP_EM_AES_192 ? 2
                                                                        : 3;
        if (!c.aes || c.aes->strength != strength) Inconsistent("AES field of " + Shown(c.name));
        uint8_t local[30];
        read(c.localHeader, local, sizeof local);
        if (Le32(local) != 0x04034b50) Inconsistent("no local header for " + Shown(c.name));
        // The lengths come from the local header, since its extra field may differ from the
        // directory's. With a name of 8 and an extra field of 11 bytes, data starts 49 bytes after
        // the header.
        const uint64_t data = c.localHeader + 30 + Le16(local + 26) + Le16(local + 28);
        e.aes = std::make_unique<AesDecoder>(std::move(read), data, c.compressedSize, strength,
                                             m_password);
        e.checkCrc = c.aes->version != 2;
        return e;
    }
    // Raw: decrypted by libzip (traditional PKWARE), not decompressed.
    e.file.reset(zip_fopen_index(m_zip, i, e.raw ? ZIP_FL_COMPRESSED : 0));
    if (!e.file) throw ZipError(zip_error_strerror(zip_get_error(m_zip)));
    return e;
}

// Pushes the decoded entry through the sink in chunks of at most the buffer size, which must not
// be 0. Size, CRC and authentication are final only at the end, so a sink may have received bytes
// of an entry that then throws; callers must discard them.
void ZipUtil::Reader::Copy(Entry& e, std::span<char> buffer,
                           const std::function<void(const char*, size_t)>& sink) {
    zip_file_t* f = e.file.get();
    auto read = [&](char* into, size_t n) {
        if (e.aes) return e.aes->Read(into, n);
        zip_int64_t got = zip_fread(f, into, n);
        if (got < 0) throw ZipError(zip_error_strerror(zip_file_get_error(f)));
        return static_cast<size_t>(got);
    };
    const bool sized = e.st.valid & ZIP_STAT_SIZE;
    uLong crc = crc32(0, Z_NULL, 0);
    uint64_t total = 0;
    auto emit = [&](const char* p, size_t n) {
        if (n == 0) return;
        // Tested before the sink sees the chunk, so output never exceeds the declared size. total
        // never passes st.size, so the subtraction cannot wrap.
        if (sized && n > e.st.size - total) throw ZipError(LibzipError(ZIP_ER_INCONS));
        if (ThreadPool::JobCancelled()) throw ZipError("unzip stopped: the process exits");
        // Only for data decoded here; for other methods libzip does the decompression.
        if (e.raw) crc = crc32_z(crc, reinterpret_cast<const Bytef*>(p), n);
        total += n;
        sink(p, n);
    };
    if (!e.raw || e.st.comp_method == ZIP_CM_STORE) {
        while (size_t n = read(buffer.data(), buffer.size())) emit(buffer.data(), n);
    } else {
        if (!m_inflater) m_inflater = std::make_unique<Inflater>();
        std::vector<char>& in = m_inflater->in;
        z_stream& z = m_inflater->z;
        // The inflater is shared by all entries of the reader, and an earlier one may have failed
        // midway, so its state is cleared first.
        inflateReset(&z);
        bool ended = false;
        while (!ended) {
            size_t n = read(in.data(), in.size());
            if (n == 0) throw ZipError("Zlib error: the compressed data ends early");
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = static_cast<uInt>(n);
            do {
                z.next_out = reinterpret_cast<Bytef*>(buffer.data());
                z.avail_out = static_cast<uInt>(buffer.size());
                int rc = inflate(&z, Z_NO_FLUSH);
                // Z_BUF_ERROR is no failure here: when output fills the buffer exactly as the
                // input runs out, the next call makes no progress, emits 0 bytes and leaves the
                // inner loop to fetch more input.
                if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                    throw ZipError(std::string("Zlib error: ") + (z.msg ? z.msg : zError(rc)));
                emit(buffer.data(), buffer.size() - z.avail_out);
                if (rc == Z_STREAM_END) ended = true;
            } while (!ended && z.avail_out == 0);
        }
    }
    // The authentication code covers every cipher byte, also any after the deflate stream.
    if (e.aes)
        while (read(buffer.data(), buffer.size()) > 0) {
        }
    if (e.raw) {
        if ((e.st.valid & ZIP_STAT_CRC) && e.checkCrc && crc != e.st.crc)
            throw ZipError(LibzipError(ZIP_ER_CRC));
        if (sized && total != e.st.size) throw ZipError(LibzipError(ZIP_ER_INCONS));
    }
    if (!e.file) return;
    // release comes first so that the deleter cannot close the handle a second time.
    int rc = zip_fclose(e.file.release());
    if (rc != 0) throw ZipError(LibzipError(rc));
}

void ZipUtil::Reader::ExtractFile(int64_t index, const std::string& target,
                                  std::span<char> buffer) {
    // The stream is opened first: a wrong password leaves an existing target alone.
    Entry entry = Open(index);
    fs::path parent = fs::path(target).parent_path();
    if (!parent.empty()) MakeFolder(parent.string());
    // Removing the old file and creating with O_EXCL makes a new file each time: a symbolic link
    // at the target is replaced rather than written through, and other hard links keep their
    // content. A missing target is fine.
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) ThrowErrno("cannot replace", target);
    engine::UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd) ThrowErrno("cannot create", target);
    try {
        Copy(entry, buffer, [&](const char* p, size_t n) { WriteAll(fd.get(), p, n, target); });
        // Closed explicitly because some write errors are reported only at close; a failure here
        // also removes the file.
        if (fd.Close() != 0) ThrowErrno("cannot write", target);
    } catch (...) {
        // Any failure deletes the partial file. The previous target is already gone by then, so it
        // is not restored.
        fd.Reset();
        ::unlink(target.c_str());
        throw;
    }
}

void ZipUtil::Reader::Stream(int64_t index, std::span<char> buffer,
                             const std::function<void(const char*, size_t)>& sink) {
    Entry entry = Open(index);
    Copy(entry, buffer, sink);
}

std::string ZipUtil::Reader::ReadAll(int64_t index, std::span<char> buffer, uint64_t maxBytes) {
    Entry entry = Open(index);
    auto tooLarge = [&] {
        return ZipError("entry '" + Shown(Name(index)) +
                        "' is larger than the in-memory limit of " + std::to_string(maxBytes) +
                        " bytes");
    };
    // The declared size refuses a bomb before any byte is inflated; the running count covers
    // entries that declare none.
    if ((entry.st.valid & ZIP_STAT_SIZE) && entry.st.size > maxBytes) throw tooLarge();
    std::string out;
    Copy(entry, buffer, [&](const char* p, size_t n) {
        // out never grows past maxBytes, so the subtraction cannot wrap.
        if (n > maxBytes - out.size()) throw tooLarge();
        out.append(p, n);
    });
    return out;
}

// May be called repeatedly, as the destructor calls it again after an explicit Close. The entry
// count is left as it was.
void ZipUtil::Reader::Close() {
    if (m_zip) zip_discard(m_zip);
    m_zip = nullptr;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

// ---- the worker job ----

ZipUtil::ThreadUnZip::ThreadUnZip(std::string zipFile, std::string directory, std::string password)
    : _zipFile(std::move(zipFile)),
      _directory(std::move(directory)),
      _password(std::move(password)) {}

std::shared_ptr<ZipUtil::ThreadUnZip> ZipUtil::ThreadUnZip::Create(std::string zipFile,
                                                                   std::string directory,
                                                                   std::string password) {
    std::shared_ptr<ThreadUnZip> job(
        new ThreadUnZip(std::move(zipFile), std::move(directory), std::move(password)));
    // The lambda holds its own reference, so the job stays alive until ExecUnZip has returned even
    // if the caller drops the result.
    SubmitJob([job] { job->ExecUnZip(); });
    return job;
}

// Runs on the worker and lets no exception out; an error is stored for the watcher. Entries are
// unpacked in order and the first failure ends the run, leaving the files already written in
// place.
void ZipUtil::ThreadUnZip::ExecUnZip() {
    try {
        Pacing pacing = CurrentPacing();
        std::vector<char> buffer(kBufferSize);
        Reader reader(_zipFile, _password);
        m_unZipCount.store(0, std::memory_order_release);
        m_allZipCount.store(reader.Count(), std::memory_order_release);
        // Zero marks that no time slice is running; the next entry then starts one.
        _startTimeStamp = 0;
        for (int64_t i = 0; i < reader.Count(); ++i) {
            if (ThreadPool::JobCancelled()) throw ZipError("unzip stopped: the process exits");
            if (_startTimeStamp == 0) _startTimeStamp = pacing.now();
            std::string name = reader.Name(i);
            // Folders join like files do: a folder given without a trailing "/" must not
            // turn "sub/" into a sibling "foldersub/".
            std::string target = EntryTarget(_directory, name, false);
            // back() is valid because EntryTarget has already thrown for an empty name.
            if (name.back() == '/') {
                MakeFolder(target);
            } else {
                reader.ExtractFile(i, target, buffer);
                std::memset(buffer.data(), 0, buffer.size());
            }
            // Follows the store of the total, so a thread that acquires this count also sees the
            // total.
            m_unZipCount.store(i + 1, std::memory_order_release);
            // Checked between entries only, so one large entry can run past the slice before the
            // worker pauses.
            if (pacing.now() - _startTimeStamp >= kSliceMilliseconds) {
                _startTimeStamp = 0;
                pacing.sleep(kPauseMilliseconds);
            }
        }
        reader.Close();
    } catch (...) {
        m_unZipException = std::current_exception();
    }
    // Must stay last: the release store publishes m_unZipException, which is not atomic itself. It
    // is set after failure as well as success, or the watcher would wait forever.
    m_execExit.store(true, std::memory_order_release);
}

// ---- the watching routine ----

namespace {
void Report(const ZipUtil::ProgressAction& progressGetter, const ZipUtil::ThreadUnZip& job) {
    if (!progressGetter) return;
    int64_t done = job.UnZipCount();  // first: see ThreadUnZip
    progressGetter(done, job.AllZipCount());
}
}  // namespace

// Starts the job and polls it once per frame until it exits. Parameters are taken by value because
// the coroutine goes on after the caller's arguments are gone. A failure reaches the caller only
// through onError, at most once; without that callback it is dropped.
RK_COROUTINE_NO_FUNCTION_CHECK
engine::Routine ZipUtil::UnzipThread(std::string zipFile, std::string directory,
                                     std::string password, ProgressAction progressGetter,
                                     ErrorAction onError) {
    std::shared_ptr<ThreadUnZip> job =
        ThreadUnZip::Create(std::move(zipFile), std::move(directory), std::move(password));
    unzip = job;
    co_await engine::WaitForNextFrame{};
    Report(progressGetter, *job);
    co_await engine::WaitForNextFrame{};
    for (;;) {
        // The exit flag is tested before the exception is read, matching the order in which the
        // worker writes them.
        if (job->ExecExit()) {
            std::exception_ptr error = job->UnZipException();
            if (error && onError) onError(error);
            co_return;
        }
        Report(progressGetter, *job);
        co_await engine::WaitForNextFrame{};
    }
}

// ---- the whole-archive readers ----

std::string ZipUtil::Unzip(std::span<const uint8_t> buffer) {
    Reader reader(buffer);
    if (reader.Count() == 0) return {};
    std::vector<char> chunk(kBufferSize);
    std::string bytes = reader.ReadAll(0, chunk, kMaxInMemoryBytes);
    return Utf8Repair(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// Unpacks everything on the calling thread, without password, pacing or progress. The first error
// is thrown to the caller, and files extracted before it remain.
void ZipUtil::Unzip(const std::string& zipFile, const std::string& directory) {
    Reader reader(zipFile, std::string());
    std::vector<char> buffer(2048);
    for (int64_t i = 0; i < reader.Count(); ++i) {
        std::string name = reader.Name(i);
        std::string target = EntryTarget(directory, name, false);
        if (name.back() == '/') {
            MakeFolder(target);
        } else {
            reader.ExtractFile(i, target, buffer);
        }
    }
    reader.Close();
}

// ---- hooks ----

void ZipUtil::SetSubmit(Submit submit) {
    std::lock_guard lock(TheHooks().lock);
    TheHooks().submit = std::move(submit);
}

// Either member may be left empty; CurrentPacing then supplies the default for that one.
void ZipUtil::SetPacing(Pacing pacing) {
    std::lock_guard lock(TheHooks().lock);
    TheHooks().pacing = std::move(pacing);
}

}  // namespace rk
