/*
 * Computes MD5 digests through OpenSSL's EVP interface. OfFile and OfText both borrow the calling
 * thread's one context, restart it with an init, feed it bytes and let Finish turn the result into
 * text. Since the init discards whatever the context held, a digest abandoned by an exception does
 * not affect the next one.
 */
#include "base/Md5.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "engine/UniqueFd.h"

namespace rk::md5 {

namespace {

constexpr size_t kChunk = 256 * 1024;

// The MD5 implementation, fetched once: an implicit fetch inside every init costs a lookup.
const EVP_MD* Md5() {
    // Initialised once even when threads race here; a failed fetch is kept too, so each later call
    // throws again.
    static EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    if (!md) throw std::runtime_error("MD5 is not available from the crypto library");
    return md;
}

struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxFree>;

// The high half of each byte comes first, so 0x0A gives "0a" and MD5's 16 bytes give 32 digits.
std::string Hex(const unsigned char* digest, unsigned int n) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    for (unsigned int i = 0; i < n; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xF];
    }
    return out;
}

std::string Finish(EVP_MD_CTX* ctx) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx, digest, &len) != 1)
        throw std::runtime_error("cannot finish an MD5 digest");
    return Hex(digest, len);
}

// One reusable context per thread: texts are hashed often (key digests, names).
EVP_MD_CTX* ThreadContext() {
    thread_local Ctx ctx{EVP_MD_CTX_new()};
    if (!ctx) throw std::runtime_error("cannot start an MD5 digest");
    return ctx.get();
}

}  // namespace

std::string OfFile(const std::string& path, const std::function<void()>& betweenChunks) {
    engine::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) throw std::runtime_error(std::strerror(errno));
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    EVP_MD_CTX* ctx = ThreadContext();
    if (EVP_DigestInit_ex(ctx, Md5(), nullptr) != 1)
        throw std::runtime_error("cannot start an MD5 digest");
    // Allocated without zero-filling, as read overwrites the part that is used.
    std::unique_ptr<unsigned char[]> buf(new unsigned char[kChunk]);
    for (;;) {
        ssize_t n = ::read(fd.get(), buf.get(), kChunk);
        if (n < 0) {
            // A signal interrupted the read before any data arrived, so the same read is tried
            // again.
            if (errno == EINTR) continue;
            throw std::runtime_error(std::strerror(errno));
        }
        if (n == 0) break;
        // The callback must not hash on this thread: that would restart the context in use here.
        if (betweenChunks) betweenChunks();
        EVP_DigestUpdate(ctx, buf.get(), static_cast<size_t>(n));
    }
    return Finish(ctx);
}

std::string OfText(std::string_view text) {
    EVP_MD_CTX* ctx = ThreadContext();
    if (EVP_DigestInit_ex(ctx, Md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx, text.data(), text.size()) != 1)
        throw std::runtime_error("the MD5 digest failed");
    return Finish(ctx);
}

}  // namespace rk::md5
