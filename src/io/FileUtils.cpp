/*
 * Computes MD5 digests and sizes of files, reads and writes length-prefixed little-endian data,
 * and copies package files out through FileManager. No state is shared: the read position lives in
 * the caller's cursor, so values must be read in the order they were written. The pointer
 * overloads settle null and hand on to the span versions, and the text forms use the integer forms
 * for their prefix.
 */
#include "io/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "base/Md5.h"
#include "core/ThreadPool.h"
#include "engine/AsciiCase.h"
#include "engine/Log.h"
#include "io/FileManager.h"
#include "io/TextCodec.h"

namespace rk {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void PastEnd(size_t need, int64_t at, size_t size) {
    throw std::out_of_range("buffer read past the end: " + std::to_string(need) +
                            " bytes at offset " + std::to_string(at) + " of a buffer of " +
                            std::to_string(size));
}

void Put(std::ostream& out, const void* bytes, size_t n) {
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(n));
    // Streams by default record a failure in their state instead of throwing, so this test is what
    // makes it visible.
    if (!out) throw std::runtime_error("FileUtils: the stream cannot be written");
}

}  // namespace

// ---- digests ----

std::optional<std::string> FileUtils::GetMD5HashFromFile(const std::string& filePath) {
    if (!FileManager::FileExist(filePath)) return std::nullopt;
    try {
        // A worker pool that shuts down (the process exits) stops the digest between chunks.
        return md5::OfFile(filePath, [] {
            // The throw ends in the catch below, so a cancelled digest is logged and gives none,
            // like a read error.
            if (ThreadPool::JobCancelled()) throw std::runtime_error("stopped: the process exits");
        });
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("GetMD5HashFromFile() fail,error:") + e.what());
        return std::nullopt;
    }
}

std::string FileUtils::GetStringMD5(const std::string& myString) {
    if (myString.empty()) return std::string();
    return md5::OfText(myString);
}

bool FileUtils::CheckFileMD5Equal(const std::string& zipPath, const std::string& md5) {
    if (zipPath.empty() || md5.empty()) return false;
    // A missing or unreadable file becomes an empty text, which never counts as a match, and the
    // log shows nothing after "1=".
    std::string computed = GetMD5HashFromFile(zipPath).value_or("");
    if (!computed.empty() && engine::EqualsNoCase(computed, md5)) return true;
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
        // Still throws if the file vanishes after the existence test above.
        return static_cast<int64_t>(fs::file_size(filePath));
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("GetFileSize() fail,error:") + e.what());
    }
}

// ---- buffer encoding ----

int32_t FileUtils::GetBufferInt(std::span<const uint8_t> buffer, int32_t& cursor) {
    // The sign needs its own test: a cursor of -1 would wrap to 3 in this 64-bit sum and pass.
    if (cursor < 0 || static_cast<uint64_t>(cursor) + 4 > buffer.size())
        PastEnd(4, cursor, buffer.size());
    const uint8_t* p = buffer.data() + cursor;
    // Bytes 2C 01 00 00 give 0x2C + 0x01 * 256 = 300.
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
    // Advances by the stored byte count, not text.size(), since repair can change the length. For
    // 02 00 00 00 68 69 read from 0, the cursor goes to 4, then 6, and the text is "hi".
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
    // Unsigned, so that the shifts work on the two's complement bits: -2 is written as FE FF FF
    // FF.
    auto v = static_cast<uint32_t>(data);
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    Put(*fileStream, bytes, 4);
}

void FileUtils::WriteString(std::ostream* fileStream, const std::string& data) {
    if (!fileStream) return;
    // A larger size would not fit the signed prefix. Testing before WriteInt means a refused text
    // leaves nothing in the stream.
    if (data.size() > static_cast<size_t>(INT32_MAX))
        throw std::length_error("WriteString: the text is longer than a buffer string holds");
    WriteInt(fileStream, static_cast<int32_t>(data.size()));
    Put(*fileStream, data.data(), data.size());
}

// ---- package data ----

void FileUtils::CopyFromSaToPD(const std::string& fromPath, const std::string& toPath) {
    auto r = FileManager::ReadStreamingAssets(fromPath);
    // A refused or failed read returns here, before an existing file at toPath could be touched.
    if (!r || !r->state) return;
    if (const auto* bytes = r->Bytes()) FileManager::WriteAllBytes(toPath, bytes);
}

}  // namespace rk
