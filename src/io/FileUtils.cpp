#include "io/FileUtils.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "core/ThreadPool.h"
#include "engine/Log.h"
#include "io/FileManager.h"
#include "io/TextCodec.h"

namespace rk {

namespace {

namespace fs = std::filesystem;

constexpr size_t kChunk = 256 * 1024;

// The MD5 implementation, fetched once: an implicit fetch inside every init costs a lookup.
const EVP_MD* Md5() {
    static EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    if (!md) throw std::runtime_error("MD5 is not available from the crypto library");
    return md;
}

struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxFree>;

constexpr char kHex[] = "0123456789abcdef";

void AppendHex(std::string& out, const unsigned char* digest, unsigned int n) {
    for (unsigned int i = 0; i < n; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xF];
    }
}

// The class-wide digest objects of GetStringMD5, made on first use, one caller at a time.
struct SharedDigest {
    std::mutex mutex;
    Ctx _reusableMd5Computer{EVP_MD_CTX_new()};
    std::string _reusableStringBuilder;
};

SharedDigest& Shared() {
    static SharedDigest shared;
    return shared;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

[[noreturn]] void PastEnd(size_t need, int64_t at, size_t size) {
    throw std::out_of_range("buffer read past the end: " + std::to_string(need) +
                            " bytes at offset " + std::to_string(at) + " of a buffer of " +
                            std::to_string(size));
}

void Put(std::ostream& out, const void* bytes, size_t n) {
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(n));
    if (!out) throw std::runtime_error("FileUtils: the stream cannot be written");
}

}  // namespace

// ---- digests ----

std::optional<std::string> FileUtils::GetMD5HashFromFile(const std::string& filePath) {
    if (!FileManager::FileExist(filePath)) return std::nullopt;
    try {
        int fd = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error(std::strerror(errno));
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        Ctx ctx(EVP_MD_CTX_new());
        if (!ctx || EVP_DigestInit_ex(ctx.get(), Md5(), nullptr) != 1)
            throw std::runtime_error("cannot start an MD5 digest");
        // Streamed in chunks: the file is never held whole.
        std::unique_ptr<unsigned char[]> buf(new unsigned char[kChunk]);
        for (;;) {
            ssize_t n = ::read(fd, buf.get(), kChunk);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw std::runtime_error(std::strerror(errno));
            }
            if (n == 0) break;
            if (ThreadPool::JobCancelled()) throw std::runtime_error("stopped: the process exits");
            EVP_DigestUpdate(ctx.get(), buf.get(), static_cast<size_t>(n));
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        if (EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1)
            throw std::runtime_error("cannot finish an MD5 digest");
        std::string out;
        out.reserve(32);
        AppendHex(out, digest, len);
        return out;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("GetMD5HashFromFile() fail,error:") + e.what());
        return std::nullopt;
    }
}

std::string FileUtils::GetStringMD5(const std::string& myString) {
    if (myString.empty()) return std::string();
    SharedDigest& s = Shared();
    std::lock_guard lock(s.mutex);
    EVP_MD_CTX* ctx = s._reusableMd5Computer.get();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!ctx || EVP_DigestInit_ex(ctx, Md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx, myString.data(), myString.size()) != 1 ||
        EVP_DigestFinal_ex(ctx, digest, &len) != 1)
        throw std::runtime_error("GetStringMD5: the MD5 digest failed");
    s._reusableStringBuilder.clear();
    AppendHex(s._reusableStringBuilder, digest, len);
    return s._reusableStringBuilder;
}

bool FileUtils::CheckFileMD5Equal(const std::string& zipPath, const std::string& md5) {
    if (zipPath.empty() || md5.empty()) return false;
    std::string computed = GetMD5HashFromFile(zipPath).value_or("");
    if (!computed.empty() && Lower(computed) == Lower(md5)) return true;
    engine::Log::Info("xxx md5 not right 1=" + computed + "  2==" + md5);
    return false;
}

// ---- sizes ----

int64_t FileUtils::GetFileLength(const std::string& filePath) {
    if (filePath.empty()) return 0;
    struct stat st {};
    if (::stat(filePath.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t FileUtils::GetFileSize(const std::string& filePath) {
    if (filePath.empty() || !FileManager::FileExist(filePath)) return 0;
    try {
        return static_cast<int64_t>(fs::file_size(filePath));
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("GetFileSize() fail,error:") + e.what());
    }
}

// ---- buffer encoding ----

int32_t FileUtils::GetBufferInt(std::span<const uint8_t> buffer, int32_t& cursor) {
    if (cursor < 0 || static_cast<uint64_t>(cursor) + 4 > buffer.size())
        PastEnd(4, cursor, buffer.size());
    const uint8_t* p = buffer.data() + cursor;
    uint32_t v =
        uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    cursor += 4;
    return static_cast<int32_t>(v);
}

std::string FileUtils::GetBufferString(std::span<const uint8_t> buffer, int32_t& cursor) {
    int32_t n = GetBufferInt(buffer, cursor);
    if (n < 0)
        throw std::out_of_range("buffer string of negative length " + std::to_string(n) +
                                " at offset " + std::to_string(cursor - 4));
    if (static_cast<uint64_t>(cursor) + static_cast<uint64_t>(n) > buffer.size())
        PastEnd(static_cast<size_t>(n), cursor, buffer.size());
    std::string text = Utf8Repair(buffer.subspan(static_cast<size_t>(cursor), n));
    cursor += n;
    return text;
}

std::optional<std::string> FileUtils::GetBufferString(const std::vector<uint8_t>* buffer,
                                                      int32_t& cursor) {
    if (!buffer) return std::nullopt;
    return GetBufferString(std::span<const uint8_t>(*buffer), cursor);
}

int32_t FileUtils::GetBufferInt(const std::vector<uint8_t>* buffer, int32_t& cursor) {
    if (!buffer) return 0;
    return GetBufferInt(std::span<const uint8_t>(*buffer), cursor);
}

void FileUtils::WriteInt(std::ostream* fileStream, int32_t data) {
    if (!fileStream) return;
    auto v = static_cast<uint32_t>(data);
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    Put(*fileStream, bytes, 4);
}

void FileUtils::WriteString(std::ostream* fileStream, const std::string& data) {
    if (!fileStream) return;
    if (data.size() > static_cast<size_t>(INT32_MAX))
        throw std::length_error("WriteString: the text is longer than a buffer string holds");
    WriteInt(fileStream, static_cast<int32_t>(data.size()));
    Put(*fileStream, data.data(), data.size());
}

// ---- package data ----

void FileUtils::CopyFromSaToPD(const std::string& fromPath, const std::string& toPath) {
    auto r = FileManager::ReadStreamingAssets(fromPath);
    if (!r || !r->state) return;
    if (const auto* bytes = r->Bytes()) FileManager::WriteAllBytes(toPath, bytes);
}

}  // namespace rk
