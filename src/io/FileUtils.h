#pragma once
// File utilities beside the file store: MD5 digests of files (streamed) and texts, file sizes
// under three failure conventions, the length-prefixed buffer encoding, and copying a file out
// of the package data folder. All static; any thread (the digests come from base/Md5).
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "engine/Routine.h"

namespace rk::script {
template <class Sig>
class Callback;
}
namespace rk::engine {
class TextAsset;
}

namespace rk {

class FileUtils {
public:
    // Digest texts are 32 lower-case hexadecimal digits.
    // None for an empty path or no file there; an unreadable file logs
    // "GetMD5HashFromFile() fail,error:..." and gives none.
    static std::optional<std::string> GetMD5HashFromFile(const std::string& filePath);
    // "" for an empty text (not the digest of "").
    static std::string GetStringMD5(const std::string& myString);
    // Case-insensitive comparison; a mismatch logs "xxx md5 not right 1=...  2==...".
    static bool CheckFileMD5Equal(const std::string& zipPath, const std::string& md5);

    // Empty path 0; missing file -1; any other error -1.
    static int64_t GetFileLength(const std::string& filePath);
    // Empty path 0; missing file 0; other errors throw "GetFileSize() fail,error:...".
    static int64_t GetFileSize(const std::string& filePath);

    // Buffer encoding: a signed 32-bit little-endian integer; a text as its byte count N in
    // that form, then N bytes of UTF-8 (ill-formed sequences read as U+FFFD).
    // A null buffer gives none / 0 and leaves the cursor alone. A read past the end throws
    // std::out_of_range; a negative or too large N throws after the cursor moved past N only.
    static std::optional<std::string> GetBufferString(const std::vector<uint8_t>* buffer,
                                                      int32_t& cursor);
    static int32_t GetBufferInt(const std::vector<uint8_t>* buffer, int32_t& cursor);
    // The same over a view of the bytes.
    static std::string GetBufferString(std::span<const uint8_t> buffer, int32_t& cursor);
    static int32_t GetBufferInt(std::span<const uint8_t> buffer, int32_t& cursor);
    // A null stream does nothing; a stream that fails throws std::runtime_error.
    static void WriteInt(std::ostream* fileStream, int32_t data);
    static void WriteString(std::ostream* fileStream, const std::string& data);

    // Copies a package data file to `toPath` when FileManager.ReadStreamingAssets reads it with
    // state true (the target folder must exist); nothing otherwise.
    static void CopyFromSaToPD(const std::string& fromPath, const std::string& toPath);

    // Encrypted-file readers (key text, path): none for an empty key or path or a failed read;
    // otherwise the file decrypted with AESManager. Cipher errors (wrong key, damaged data) reach
    // the caller as CipherError. The Sa form reads through ReadStreamingAssets.
    static std::optional<std::vector<uint8_t>> GetPdAesBytes(const std::string& key,
                                                             const std::string& path);
    static std::optional<std::string> GetPdAesString(const std::string& key,
                                                     const std::string& path);
    static std::optional<std::string> GetSaAesString(const std::string& key,
                                                     const std::string& path);

    // ---- zip archives (FileUtilsZip.cpp; see ZipUtil.h for names and passwords) ----
    using ProgressGetter = script::Callback<void(int, int)>;
    using ErrorCallback = script::Callback<void(std::string)>;
    using DoneCallback = script::Callback<void(bool, std::string)>;
    // Asynchronous unpack: a worker unpacks while a routine on CoroutineHelper::Instance()
    // reports progress(unZipNum, totalNum) once a frame; an error goes to onError (and the
    // error log); then callback(true or false, ""). Empty or equal (ignoring case) paths give
    // callback(false, " params is error ") at once. Without the routine host it throws.
    static void UnZip(const std::string& zipFile, const std::string& outFolder,
                      const ProgressGetter& progressGetter, const ErrorCallback& onError,
                      const DoneCallback& callback, const std::string& password);
    // The routine behind UnZip.
    static engine::Routine DecompressZipNew(std::string zipFile, std::string outFolder,
                                            std::string password, ProgressGetter progressGetter,
                                            ErrorCallback onError, DoneCallback callback);
    // Synchronous unpack into outFolder (made if missing). Any error is logged at information
    // level as "<error>file:<zipFile>" and gives false; files written before it stay.
    static bool DecompressZip(const std::string& _zipFile, const std::string& outFolder,
                              const std::string& password);
    // Packs every file below fromDirPath into a new archive at targetZIPPath (deflate at level
    // 1 to 9, stored at 0; AES-256 for a non-empty password). Entry names are the paths relative
    // to fromDirPath with "/" separators. False for empty paths; other errors throw.
    static bool CompressZip(const std::string& fromDirPath, const std::string& targetZIPPath,
                            int32_t level, const std::string& password);
    // Does nothing: an unpack once started runs to its end.
    static void UnZipAbort() {}
    // A loaded text asset's bytes decrypted with the script package key KVPackageManagerEX::KEY;
    // none for no asset or one without bytes.
    static std::optional<std::string> GetAesStringByTextAsset(
        const std::shared_ptr<engine::TextAsset>& asset);
};

}  // namespace rk
